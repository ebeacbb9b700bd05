#include "report/engine/qelLirn_KeysCalc.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/qelmessages.h"
#include "core/qelunits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_ArgCodes.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

TFieldType FieldTypeByName(TRF* run, const std::string& word) {
  const std::string upper = UpperStr(word);
  if (upper == "DATE") return ftDateTime;
  if (upper == "FLOAT") return ftFloat;
  if (upper == "INTEGER") return ftInteger;
  if (upper == "BOOLEAN") return ftBoolean;
  if (upper == "STRING") return ftString;
  LirnError(run, recBadFieldType, {Variant(word)}, true);
  return ftFloat;
}

std::string& LirnOpenProgram() {
  static std::string program = "xdg-open";
  return program;
}

namespace {

[[noreturn]] void RaiseOpenError(const std::string& program, int code) {
  throw EOSError("Failed to execute \"" + program + "\", error code: " + std::to_string(code),
                 code);
}

}  // namespace

bool LirnOpenProgramFound() {
  const std::string program = LirnOpenProgram();
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry of the search path is the current folder.
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    if (::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

void OpenFileExternally(const std::string& fileName) {
  const std::string program = LirnOpenProgram();
  int code = 0;
  try {
    code = ExecuteProcessIdle(program, {fileName}, "", [] {
      if (Application) Application->ProcessMessages();
    });
  } catch (const EOSError&) {
    RaiseOpenError(program, -1);
  }
  // The shell's convention: 127 is a program that could not be run.
  if (code == 127) RaiseOpenError(program, 127);
}

namespace {

std::string CalcArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

std::string CalcRawArg(TRF* run) {
  std::string text;
  run->NextArgRaw(text);
  return text;
}

[[noreturn]] void CalcMissingService(const char* name) {
  throw EInvalidOperation(std::string("The report service ") + name + " is not installed");
}

// ---- Calculated fields -----------------------------------------------------------

// A calculated field computed at the moment given; each moment sets its
// part's flag, since the passes compute only the moments whose flag is set.
void AddCalcFieldAt(TRF* run, const std::string& name, const std::string& typeWord,
                    const std::string& formula, TTypeSource moment) {
  TReportPart* part = run->FCurPart;
  part->FHasCalcFields = true;
  TCalcFieldKind item;
  item.Name = name.starts_with("@.") ? name.substr(2) : name;
  item.FieldType = FieldTypeByName(run, typeWord);
  item.Formula = formula;
  item.Moment = moment;
  part->FCalcKinds[moment == tsCalcLast ? 0 : 1] = true;
  run->FCalcFieldKinds.push_back(std::move(item));
}

// A number that counts only existing or visible rows must wait until the
// marks have hidden or deleted rows, so it is computed last.
void AddCalcField(TRF* run, const std::string& name, const std::string& typeWord,
                  const std::string& formula, TRowExistKind rowsKind) {
  AddCalcFieldAt(run, name, typeWord, formula,
                 rowsKind == rekAll ? tsCalcForAllRow_AfterGroup : tsCalcLast);
}

// The formula of a row number: P(n) numbers rows within level n, G(n)
// numbers the groups of level n; the rows counted are chosen by FORROWS.
std::string BuildPPFormula(TRF* run, bool composite) {
  const char* rowFn = "ExistPP";
  const char* groupFn = "ExistGP";
  if (run->FPPRowsKind == rekAll) {
    rowFn = "PP";
    groupFn = "GP";
  } else if (run->FPPRowsKind == rekVisible) {
    rowFn = "VisiblePP";
    groupFn = "VisibleGP";
  }
  if (!composite) {
    std::string formula = std::string(rowFn) + "(" + run->FPPLevels + ")";
    if (!run->FPPLeadZero.empty()) {
      formula = "LeadZero(" + IntToStr(StrToInt(run->FPPLeadZero)) + "," + formula + ")";
      run->FPPType = "STRING";
    }
    return formula;
  }
  // Each level but the last gives its group number and a point; the last
  // gives the row number. A single level gives both from itself.
  std::string digits = run->FPPLeadZero;
  const bool leadZero = !Trim(digits).empty();
  std::string digitCount;
  const auto opening = [&] {
    if (!leadZero) return std::string("IntToStr(");
    if (!Trim(digits).empty()) CutEscapedToken(digitCount, digits, ',');
    return "LeadZero(" + digitCount + ",";
  };
  std::string levels = run->FPPLevels;
  std::string level;
  std::string formula;
  bool anyComma = false;
  while (CutEscapedToken(level, levels, ',')) {
    anyComma = true;
    formula += opening() + groupFn + "(" + level + "))+'.'+";
  }
  if (!anyComma) formula += opening() + groupFn + "(" + level + "))+'.'+";
  formula += opening() + rowFn + "(" + level + "))";
  return formula;
}

void KeyPP(TRF* run) {
  run->FPPLevels = CalcArg(run);
  if (run->FPars->CurKey == keyGP) {
    run->FPPType = "STRING";
    run->FPPName = "GP";
    std::string levels = run->FPPLevels;
    std::string level;
    bool more = true;
    while (more) {
      more = CutEscapedToken(level, levels, ',');
      run->FPPName += level;
    }
  } else {
    run->FPPType = "INTEGER";
    run->FPPName = "PP" + run->FPPLevels;
  }
  run->FPPCaption = "П/п";
  run->FPPHAlign = "LEFT";
  run->FPPVAlign = "TOP";
  run->FPPLeadZero.clear();
  run->FPPFormula.clear();
  run->FPPRowsKind = rekExist;
}

void KeyPPEnd(TRF* run) {
  if (run->FPPFormula.empty())
    run->FPPFormula = BuildPPFormula(run, run->FPars->CurKey == keyGP);
  // A row number, over all rows too, is taken once the row is counted, so
  // that every kind of row numbers from 1; taken with the other calculated
  // fields it would read the count of the rows before it.
  AddCalcFieldAt(run, run->FPPName, run->FPPType, run->FPPFormula, tsCalcLast);
  run->FPPDefs += "@." + run->FPPName + ",";
  run->FPPCols.push_back(
      {"@." + run->FPPName, run->FPPCaption, HAlignByName(run->FPPHAlign),
       VAlignByName(run->FPPVAlign)});
}

void KeyPPName(TRF* run) { run->FPPName = CalcArg(run); }
void KeyPPType(TRF* run) { run->FPPType = CalcArg(run); }
void KeyPPFormula(TRF* run) { run->FPPFormula = CalcArg(run); }
void KeyPPCap(TRF* run) { run->FPPCaption = CalcArg(run); }
void KeyPPLeadZero(TRF* run) { run->FPPLeadZero = CalcArg(run); }

void KeyPPForRows(TRF* run) {
  const TRowExistKind kind = RowsKindByName(CalcArg(run));
  run->FPPRowsKind = kind == rekNone ? rekExist : kind;
}

void KeyPPAlign(TRF* run) {
  const std::string word = UpperStr(CalcArg(run));
  if (word == "LEFT" || word == "CENTER" || word == "RIGHT")
    run->FPPHAlign = word;
  else if (word == "TOP" || word == "MIDDLE" || word == "BOTTOM")
    run->FPPVAlign = word;
}

void KeyCalcField(TRF* run) {
  const std::string name = CalcRawArg(run);
  const std::string type = CalcRawArg(run);
  const std::string formula = CalcRawArg(run);
  AddCalcField(run, name, type, formula, rekAll);
}

TCalcFieldKind* LastCalcField(TRF* run) {
  return run->FCalcFieldKinds.empty() ? nullptr : &run->FCalcFieldKinds.back();
}

// The part's flags of the calculation moments, in the order of FCalcKinds.
void SetCalcMoment(TRF* run, TTypeSource moment, int kindFlag) {
  if (TCalcFieldKind* field = LastCalcField(run)) field->Moment = moment;
  run->FCurPart->FCalcKinds[static_cast<size_t>(kindFlag)] = true;
}

void KeyCalcForEachRec(TRF* run) { SetCalcMoment(run, tsCalcInternal, 3); }
void KeyCalcForAllRow(TRF* run) { SetCalcMoment(run, tsCalcForAllRow_BeforeGroup, 2); }
void KeyCalcAfterAll(TRF* run) { SetCalcMoment(run, tsCalcLast, 0); }

// ---- Report files ----------------------------------------------------------------

bool OpensAsDocument(TRepType type) {
  return type == rtText || type == rtHTML || type == rtRTF || type == rtHExcel ||
         type == rtFlatODS;
}

void KeyRepOpen(TRF* run) {
  const std::uint64_t start = GetTickCount64();
  if (!run->FRepFile.empty() && FileExists(run->FRepFile) && OpensAsDocument(run->FRepType)) {
    try {
      // An opener missing from the desktop is what the shell reports as 127.
      if (!LirnOpenProgramFound()) RaiseOpenError(LirnOpenProgram(), 127);
      OpenFileExternally(run->FRepFile);
    } catch (const EOSError& e) {
      // The run ends with the opener's error; the document is written all
      // the same, so the error says where, and the caller that shows the
      // run's errors learns which document stayed unopened. A box here
      // would stop a job nobody watches.
      run->FRepOpenTime += static_cast<std::int32_t>(GetTickCount64() - start);
      run->FUnopenedRepFile = run->FRepFile;
      throw EOSError(e.Message() + "\r\nДокумент сохранён в файле: " + run->FRepFile, e.ErrorCode);
    }
    const TLirnServices& services = LirnServices();
    if (services.MarkLastReportOpened) services.MarkLastReportOpened(run);
  }
  run->FRepOpenTime += static_cast<std::int32_t>(GetTickCount64() - start);
}

void KeyOpenByExt(TRF* run) {
  const std::string fileName = CalcArg(run);
  if (!fileName.empty() && FileExists(fileName)) OpenFileExternally(fileName);
}

void KeyRepDel(TRF* run) {
  const std::int32_t code = KeyArgCodeOrInt(keyREPDEL, 0, CalcArg(run));
  const TLirnServices& services = LirnServices();
  const std::int32_t count = services.ReportCount ? services.ReportCount(run) : 0;
  if (count < 1) return;
  if (!services.DeleteReportFiles) CalcMissingService("DeleteReportFiles");
  std::int32_t first = 0;
  std::int32_t last = -1;
  switch (code) {
    case -1: first = last = count - 1; break;
    case -2: last = count - 1; break;
    case -3: last = count - 2; break;
    case -4: break;
    default: first = last = code - 1; break;
  }
  for (std::int32_t index = std::max(first, 0); index <= std::min(last, count - 1); ++index)
    services.DeleteReportFiles(run, index);
}

void KeyRepPrint(TRF*) {}

void KeyRepFormat(TRF* run) {
  const std::string word = CalcArg(run);
  run->SetRepType(RepTypeByName(word));
  ResetMarkupForType(run);
  switch (run->FRepType) {
    case rtText:
    case rtRTF:
      break;
    case rtHTML:
    case rtHExcel:
    case rtFlatODS:
      run->FTitleTag.clear();
      run->FCurPart->FHeadTag.clear();
      run->FCurPart->FBodyTag = "LeftMargin=0 TopMargin=0";
      break;
    default:
      run->SetRepType(rtText);
      LirnError(run, recBadRepFormat, {Variant(word)}, false);
      break;
  }
  run->SetUnitsMode();
  run->FDefFontName = run->FRepType == rtFlatODS ? "Liberation Sans" : "Times";
  run->AddDefaultFont();
}

// The title is text of the document: it keeps its data values marked for
// the writer to escape. The other tags take markup, where data may stand
// only as a plain word.
void KeyTag(TRF* run) {
  const std::string tag = UpperStr(CalcArg(run));
  const std::string mode = UpperStr(CalcArg(run));
  TReportPart* part = run->FCurPart;
  std::string* target = nullptr;
  if (tag == "HEAD")
    target = &part->FHeadTag;
  else if (tag == "BODY")
    target = &part->FBodyTag;
  else if (tag == "TITLE")
    target = &run->FTitleTag;
  else if (tag == "TABLE")
    target = &part->FTableAttrs;
  if (!target) {
    run->SkipArgs(1);
    return;
  }
  std::string text;
  run->NextMarkedArg(text);
  if (target != &run->FTitleTag) text = PlainMarkupOfMarked(run, text, "в значении TAG " + tag);
  ApplyTagValue(*target, mode, text);
}

void KeyUpper(TRF* run) { run->FCurPart->FCaseConv = 1; }
void KeyLower(TRF* run) { run->FCurPart->FCaseConv = -1; }

}  // namespace

void RegisterLirnCalcKeys() {
  RegisterKeyHandlers(keyPP, &KeyPP, &KeyPPEnd);
  RegisterKeyHandlers(keyGP, &KeyPP, &KeyPPEnd);
  RegisterKeyHandlers(parNAME, &KeyPPName, nullptr);
  RegisterKeyHandlers(parTYPE, &KeyPPType, nullptr);
  RegisterKeyHandlers(parFORMULA, &KeyPPFormula, nullptr);
  RegisterKeyHandlers(parPPForRows, &KeyPPForRows, nullptr);
  RegisterKeyHandlers(parPPCap, &KeyPPCap, nullptr);
  RegisterKeyHandlers(parALIGN, &KeyPPAlign, nullptr);
  RegisterKeyHandlers(parLEADZERO, &KeyPPLeadZero, nullptr);
  RegisterKeyHandlers(keyCALCFIELD, &KeyCalcField, nullptr);
  RegisterKeyHandlers(parCalcFieldForEachRec, &KeyCalcForEachRec, nullptr);
  RegisterKeyHandlers(parCalcFieldForAllRow, &KeyCalcForAllRow, nullptr);
  RegisterKeyHandlers(parCalcFieldAfterAll, &KeyCalcAfterAll, nullptr);
  RegisterKeyHandlers(keyREPOPEN, &KeyRepOpen, nullptr);
  RegisterKeyHandlers(keyOpenByExt, &KeyOpenByExt, nullptr);
  RegisterKeyHandlers(keyREPDEL, &KeyRepDel, nullptr);
  RegisterKeyHandlers(keyREPPRINT, &KeyRepPrint, nullptr);
  RegisterKeyHandlers(keyREPFORMAT, &KeyRepFormat, nullptr);
  RegisterKeyHandlers(keyTag, &KeyTag, nullptr);
  RegisterKeyHandlers(keyUPPER, &KeyUpper, nullptr);
  RegisterKeyHandlers(keyLOWER, &KeyLower, nullptr);
}

namespace {
[[maybe_unused]] const bool qelLirnKeysCalcRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysCalc", &RegisterLirnCalcKeys, nullptr});
}  // namespace

}  // namespace qel
