#include "report/engine/qelLirn_KeysFlow.h"

#include "core/qelunits.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

namespace {

TLirnPars& FlowPars(TRF* run) { return *run->FPars; }

std::int32_t FlowKeyAt(const TLirnPars& pars, std::int32_t index) {
  const TLirnPar* par = pars.GetPar(index);
  // Arguments and unknown words carry Key 0 too: only key tokens count.
  return par && par->Kind >= 0 ? par->Key : -1;
}

bool IsLastToken(const TLirnPars& pars) { return pars.Cursor >= pars.Count() - 1; }

// Reads the condition, evaluates it as a format string and then as a formula.
bool ConditionHolds(TRF* run) {
  std::string text;
  run->NextArg(text);
  Variant value;
  EvalFormula(value, run, text);
  return value.AsBoolean();
}

// Scans forward to the key that closes an opened one at depth 0 (another
// opener deepens the scan), or to the last token. With stopAtElse an ELSE at
// depth 0 also ends the scan.
void ScanForwardTo(TLirnPars& pars, std::int32_t opener, std::int32_t closer, bool stopAtElse) {
  std::int32_t depth = 0;
  while (!IsLastToken(pars)) {
    ++pars.Cursor;
    const std::int32_t key = FlowKeyAt(pars, pars.Cursor);
    if (depth == 0 && (key == closer || (stopAtElse && key == keyElse))) return;
    if (key == opener) ++depth;
    if (key == closer) --depth;
  }
}

// The first token of the kind whose following token names the same, in upper
// case; -1 when none.
std::int32_t FindNamedKey(const TLirnPars& pars, std::int32_t key, const std::string& upperName) {
  for (std::int32_t i = 0; i + 1 < pars.Count(); ++i)
    if (FlowKeyAt(pars, i) == key && AnsiUpperCase(pars.GetText(i + 1)) == upperName) return i;
  return -1;
}

// The value of the name argument in the platform's upper case.
std::string UpperNameArg(TRF* run) {
  std::string name;
  run->NextArg(name);
  return AnsiUpperCase(name);
}

}  // namespace

void KeyIf(TRF* run) {
  if (ConditionHolds(run)) return;
  ScanForwardTo(FlowPars(run), keyIf, keyEnd, true);
}

void KeyElse(TRF* run) { ScanForwardTo(FlowPars(run), keyIf, keyEnd, false); }

void KeyWhile(TRF* run) {
  if (ConditionHolds(run)) return;
  ScanForwardTo(FlowPars(run), keyWhile, keyWhileEnd, false);
}

void KeyWhileBreak(TRF* run) { ScanForwardTo(FlowPars(run), keyWhile, keyWhileEnd, false); }

void KeyWhileEnd(TRF* run) {
  TLirnPars& pars = FlowPars(run);
  std::int32_t depth = 0;
  for (std::int32_t i = pars.Cursor - 1; i >= 0; --i) {
    const std::int32_t key = FlowKeyAt(pars, i);
    if (key == keyWhileEnd) {
      ++depth;
    } else if (key == keyWhile) {
      if (depth == 0) {
        pars.Cursor = i - 1;  // the executor runs the WHILE again
        return;
      }
      --depth;
    }
  }
  // Scanning on would run off the start of the tokens.
  LirnError(run, recGeneralError, {Variant("Не найдено начало цикла -While для -WhileEnd")}, false);
}

void KeySwitch(TRF* run) {
  TLirnPars& pars = FlowPars(run);
  std::string value;
  run->NextArg(value);
  std::int32_t depth = 0;
  for (;;) {
    if (pars.Cursor >= pars.Count() - 1) LirnError(run, recNoSequelSwitch, {}, false);
    ++pars.Cursor;
    const std::int32_t key = FlowKeyAt(pars, pars.Cursor);
    if (depth > 0) {
      if (key == keySwitchEnd) --depth;
      if (key == keySwitch) ++depth;
      continue;
    }
    if (key == keySwitch) {
      depth = 1;
      ++pars.Cursor;  // its value
    } else if (key == keyCase) {
      std::string list;
      run->NextArg(list);
      int pos = 1;
      std::string item;
      bool more = true;
      while (more) {
        more = NextEscapedItem(item, list, pos, ',');
        if (item == value) return;
      }
    } else if (key == keyCaseElse || key == keySwitchEnd) {
      return;
    }
  }
}

void KeyCase(TRF* run) {
  TLirnPars& pars = FlowPars(run);
  std::int32_t depth = 0;
  for (;;) {
    if (pars.Cursor >= pars.Count() - 1) LirnError(run, recNoSequelSwitch, {}, false);
    ++pars.Cursor;
    const std::int32_t key = FlowKeyAt(pars, pars.Cursor);
    if (key == keySwitch) ++depth;
    if (key == keySwitchEnd) {
      if (depth <= 0) return;
      --depth;
    }
  }
}

void KeySubBegin(TRF* run) {
  TLirnPars& pars = FlowPars(run);
  std::int32_t depth = 0;
  while (!IsLastToken(pars)) {
    ++pars.Cursor;
    const std::int32_t key = FlowKeyAt(pars, pars.Cursor);
    if (key == keySubEnd) {
      if (depth == 0) return;
      --depth;
    } else if (key == keySubBegin) {
      ++depth;
      if (!IsLastToken(pars)) ++pars.Cursor;  // its name
    }
  }
}

void KeySub(TRF* run) {
  TLirnPars& pars = FlowPars(run);
  const std::string name = UpperNameArg(run);
  if (run->FSubDepth > 998) LirnError(run, recSubLimit, {Variant(name)}, false);
  const std::int32_t found = FindNamedKey(pars, keySubBegin, name);
  if (found < 0) return;
  ++run->FSubDepth;
  run->FSubStack[static_cast<size_t>(run->FSubDepth - 1)] = pars.Cursor;
  pars.Cursor = found + 1;
}

void KeySubEnd(TRF* run) {
  if (run->FSubDepth <= 0) return;
  FlowPars(run).Cursor = run->FSubStack[static_cast<size_t>(run->FSubDepth - 1)];
  --run->FSubDepth;
}

void KeyGoTo(TRF* run) {
  TLirnPars& pars = FlowPars(run);
  const std::string label = UpperNameArg(run);
  const std::int32_t found = FindNamedKey(pars, keyLabel, label);
  if (found < 0) LirnError(run, recNoLabel, {Variant(label)}, false);
  pars.Cursor = found + 1;
}

// ---- -Do ----------------------------------------------------------------------------

namespace {

// The lines of a text; a text without line breaks is one line, an empty
// one none.
std::vector<std::string> DoArgLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Splits "program rest" at the first blank outside double quotes; the
// quotes stay part of the program.
void SplitProgram(const std::string& text, std::string& program, std::string& rest) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ' ' && !quoted) {
      program = text.substr(0, i);
      rest = text.substr(i + 1);
      return;
    }
  }
  program = text;
  rest.clear();
}

}  // namespace

void KeyDo(TRF* run) {
  TLirnPars& pars = FlowPars(run);
  std::string command, params;
  run->NextArg(command);
  run->NextArg(params);
  bool dosMode = false;
  std::string folder;
  std::string word;
  // HIDE is accepted and ignored (no hidden-window request exists here);
  // NOWAIT and OPER are consumed, and the program is never waited for.
  for (;;) {
    if (pars.Cursor + 1 >= pars.Count()) break;
    run->NextArg(word);
    const std::string upper = UpperStr(word);
    if (upper == "HIDE" || upper == "NOWAIT") continue;
    if (upper == "DOS") {
      dosMode = true;
    } else if (upper == "DIR") {
      run->NextArg(folder);
    } else if (upper == "OPER") {
      run->SkipArgs(1);
    } else {
      --pars.Cursor;  // the next word the executor looks at
      break;
    }
  }
  std::string program;
  std::vector<std::string> args;
  if (dosMode) {
    // The script's explicit request for the shell.
    program = "sh";
    args = {"-c", command + " " + params};
  } else if (command.empty()) {
    std::string rest;
    SplitProgram(params, program, rest);
    if (!rest.empty()) args = DoArgLines(rest);
  } else {
    program = command;
    args = DoArgLines(params);
  }
  // Detached, so that no exited child is left behind while the program runs.
  ExecuteProcess(program, args, folder, false);
}

void RegisterLirnFlowKeys() {
  RegisterKeyHandlers(keyIf, &KeyIf, nullptr);
  RegisterKeyHandlers(keyElse, &KeyElse, nullptr);
  RegisterKeyHandlers(keySwitch, &KeySwitch, nullptr);
  RegisterKeyHandlers(keyCase, &KeyCase, nullptr);
  RegisterKeyHandlers(keyCaseElse, &KeyCase, nullptr);
  RegisterKeyHandlers(keyWhile, &KeyWhile, nullptr);
  RegisterKeyHandlers(keyWhileBreak, &KeyWhileBreak, nullptr);
  RegisterKeyHandlers(keyWhileEnd, &KeyWhileEnd, nullptr);
  RegisterKeyHandlers(keySubBegin, &KeySubBegin, nullptr);
  RegisterKeyHandlers(keySubEnd, &KeySubEnd, nullptr);
  RegisterKeyHandlers(keySUB, &KeySub, nullptr);
  RegisterKeyHandlers(keyGoTo, &KeyGoTo, nullptr);
  RegisterKeyHandlers(keyDO, &KeyDo, nullptr);
}

namespace {
[[maybe_unused]] const bool qelLirnKeysFlowRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysFlow", &RegisterLirnFlowKeys, nullptr});
}  // namespace

}  // namespace qel
