#include "report/output/qelLirn_CellMarkup.h"

#include "core/qelunits.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

namespace {

// Calls each for every character of the text, with the break text in place
// of CR LF, a lone LF or a lone CR.
template <typename Each>
std::string EscapeMarkupText(const std::string& text, const std::string& lineBreak, Each each) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += lineBreak;
    } else {
      each(out, c);
    }
  }
  return out;
}

}  // namespace

std::string HTMLEscapeText(const std::string& text, const std::string& lineBreak,
                           bool blankAsNbsp) {
  return EscapeMarkupText(text, lineBreak, [blankAsNbsp](std::string& out, char c) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == ' ' && blankAsNbsp)
      out += "&nbsp;";
    else
      out += c;
  });
}

std::string RTFEscapeText(const std::string& text) {
  return EscapeMarkupText(text, "\\par ", [](std::string& out, char c) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  });
}

void FixCutEntity(std::string& text) {
  const size_t size = text.size();
  const size_t stop = size > 5 ? size - 5 : 0;
  for (size_t i = size; i-- > stop;) {
    if (text[i] == ';') return;
    if (text[i] != '&') continue;
    const char kind = i + 1 < size ? text[i + 1] : '\0';
    text.resize(i);
    if (kind == 'a')
      text += "&amp;";
    else if (kind == 'l')
      text += "&lt;";
    else if (kind == 'n')
      text += "&nbsp;";
    return;
  }
}

void RemoveAttribute(std::string& text, const std::string& name) {
  const std::string pattern = AnsiUpperCase(name + "=\"");
  std::string upper = AnsiUpperCase(text);
  std::string out;
  size_t from = 0;
  for (size_t at = upper.find(pattern); at != std::string::npos; at = upper.find(pattern, from)) {
    out.append(text, from, at - from);
    const size_t close = text.find('"', at + pattern.size());
    from = close == std::string::npos ? text.size() : close + 1;
  }
  if (from == 0) return;
  out.append(text, from, std::string::npos);
  text = std::move(out);
}

void GetLineBreakMarkup(TRepType type, bool allowed, bool& markup, std::string& lineBreak,
                        bool& isHtml) {
  markup = allowed &&
           (type == rtHTML || type == rtRTF || type == rtHExcel || type == rtFlatODS);
  isHtml = markup && type != rtFlatODS;
  lineBreak = !markup ? std::string() : isHtml ? "<br/>" : "</text:p><text:p>";
}

namespace {

void InitializeQelLirnCellMarkup() {
  TLirnServices& services = LirnServices();
  services.HTMLEscapeText = &HTMLEscapeText;
  services.RTFEscapeText = &RTFEscapeText;
  // Cell texts always allow markup; the HTML kinds also keep their blanks
  // as no-break spaces.
  services.GetLineBreakMarkup = [](TRF* run, bool& escape, std::string& lineBreak,
                                   bool& blankAsNbsp) {
    GetLineBreakMarkup(run->FRepType, true, escape, lineBreak, blankAsNbsp);
  };
}

[[maybe_unused]] const bool qelLirnCellMarkupRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_CellMarkup", &InitializeQelLirnCellMarkup, nullptr});

}  // namespace

}  // namespace qel
