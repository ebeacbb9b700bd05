#include "report/output/qelLirn_CellFormats.h"

#include <cctype>

#include "core/qelunits.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_ColLookup.h"
#include "report/output/qelLirn_FormatString.h"
#include "report/output/qelLirn_Styles.h"

namespace qel {

namespace {

const char CellFormatsQ = '"';

// Literal text of a style: the markup characters escaped, so that a "<" or
// "&" in a picture or a description cannot break the document, then UTF-8.
std::string CellFormatsLiteral(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else
      escaped += c;
  }
  return "<number:text>" + Cp1251ToUtf8(escaped) + "</number:text>";
}

// An attribute of a style: its value is text, whatever a description holds.
std::string CellFormatsQuoted(const std::string& name, const std::string& value) {
  return " " + name + "=" + CellFormatsQ + Cp1251ToUtf8(EscapeOdsAttribute(value)) + CellFormatsQ;
}

// The value of "key=value" found anywhere in a section without regard to
// case, up to the next comma; false when the key is missing.
bool CellFormatsSectionValue(const std::string& section, const std::string& key,
                             std::string& value, bool trim) {
  const std::string upper = UpperCase(section);
  const std::string upperKey = UpperCase(key);
  for (size_t at = upper.find(upperKey); at != std::string::npos;
       at = upper.find(upperKey, at + 1)) {
    size_t pos = at + upperKey.size();
    while (pos < section.size() && section[pos] == ' ') ++pos;
    if (pos >= section.size() || section[pos] != '=') continue;
    const size_t end = section.find(',', pos + 1);
    value = section.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
    if (trim) value = Trim(value);
    return true;
  }
  return false;
}

std::string CellFormatsDateElement(char letter, int count) {
  const std::string longAttr = std::string("number:style=") + CellFormatsQ + "long" + CellFormatsQ + " ";
  const std::string textualAttr =
      std::string("number:textual=") + CellFormatsQ + "true" + CellFormatsQ + " ";
  std::string name, attrs;
  switch (letter) {
    case 'Y':
      name = "year";
      if (count > 3) attrs = longAttr;
      break;
    case 'M':
      name = "month";
      if ((count - 1) & 1) attrs += longAttr;
      if ((count - 1) & 2) attrs += textualAttr;
      break;
    case 'D': name = "day"; break;
    case 'h': name = "hours"; break;
    case 'n': name = "minutes"; break;
    default: name = "seconds"; break;
  }
  if (letter != 'Y' && letter != 'M' && count > 1) attrs = longAttr;
  return "<number:" + name + " " + attrs + "/>";
}

bool CellFormatsIsDateLetter(char c) {
  return c == 'Y' || c == 'M' || c == 'D' || c == 'h' || c == 'n' || c == 's';
}

}  // namespace

std::string RegisterNumberStyle(TRepStyles& registry, const std::string& body,
                                const std::string& kind, const std::string& fixedName) {
  if (body.empty()) return std::string();
  const std::string open = "<number:" + kind + "-style";
  const std::string close = "</number:" + kind + "-style>";
  const std::string compared = fixedName.empty() ? open + " >" + body + close : body;
  const std::string existing = registry.FindByText(compared);
  if (!existing.empty()) return existing;
  if (!fixedName.empty()) {
    registry.AddFix(fixedName, body, false);
    return fixedName;
  }
  const std::string name = "cf" + std::to_string(registry.Count());
  registry.AddFix(name,
                  open + " style:name=" + CellFormatsQ + name + CellFormatsQ + ">" + body + close,
                  false);
  return name;
}

std::string MakeDateStyle(TRepStyles& registry, const std::string& picture) {
  std::string body, literal;
  char letter = 0;
  int count = 0;
  const auto closeElement = [&] {
    if (count > 0) body += CellFormatsDateElement(letter, count);
    count = 0;
    letter = 0;
  };
  const auto closeLiteral = [&] {
    if (!literal.empty()) body += CellFormatsLiteral(literal);
    literal.clear();
  };
  for (size_t i = 0; i < picture.size(); ++i) {
    const char c = picture[i];
    if (c == '\'') {
      closeElement();
      // A quoted section is literal; two quotes inside it give one.
      for (++i; i < picture.size(); ++i) {
        if (picture[i] != '\'') {
          literal += picture[i];
        } else if (i + 1 < picture.size() && picture[i + 1] == '\'') {
          literal += '\'';
          ++i;
        } else {
          break;
        }
      }
      continue;
    }
    if (CellFormatsIsDateLetter(c)) {
      if (c != letter) {
        closeElement();
        closeLiteral();
        letter = c;
      }
      ++count;
      continue;
    }
    closeElement();
    literal += c;
  }
  closeElement();
  closeLiteral();
  return RegisterNumberStyle(registry, body, "date", "");
}

std::string BuildNumberSection(const std::string& section, const std::string& styleName,
                               bool wrap, bool force) {
  if (section.empty() && !force) return std::string();
  std::string elements, value;
  if (CellFormatsSectionValue(section, "color", value, true))
    elements += "<style:text-properties fo:color=" + std::string(1, CellFormatsQ) + "#" +
                ColorToHexRGB(ColorByName(value)) + CellFormatsQ + "/>";
  if (CellFormatsSectionValue(section, "textBefore", value, false))
    elements += CellFormatsLiteral(value);
  std::string num;
  if (!CellFormatsSectionValue(section, "num", num, true) || num != "0") {
    std::string leadZero = "1", dec, sep;
    CellFormatsSectionValue(section, "leadZero", leadZero, true);
    const bool decGiven = CellFormatsSectionValue(section, "dec", dec, true);
    const bool sepGiven = CellFormatsSectionValue(section, "sep", sep, true);
    const bool decSet = decGiven || leadZero != "1" || sepGiven;
    if (!decGiven && decSet) dec = "0";
    elements += "<number:number" + CellFormatsQuoted("number:min-integer-digits", leadZero);
    if (decSet)
      elements += CellFormatsQuoted("number:decimal-places", dec) +
                  CellFormatsQuoted("loext:min-decimal-places", dec);
    if (sep == "1") elements += CellFormatsQuoted("number:grouping", "true");
    elements += "/>";
  }
  if (CellFormatsSectionValue(section, "textAfter", value, false))
    elements += CellFormatsLiteral(value);
  if (wrap && (!elements.empty() || force))
    return "<number:number-style style:name=" + std::string(1, CellFormatsQ) + styleName +
           CellFormatsQ + ">" + elements + "</number:number-style>";
  return elements;
}

std::string MakeNumberStyle(TRepStyles& registry, const std::string& description) {
  if (description.empty()) return std::string();
  const std::string name = "cf" + std::to_string(registry.Count());
  std::string sections[4];
  int pos = 1;
  for (int i = 0; i < 4; ++i)
    if (!NextEscapedItem(sections[i], description, pos, '|')) break;
  static const char* const suffixes[3] = {"P", "N", "Z"};
  static const char* const conditions[3] = {"value()&gt;0", "value()&lt;0", "value()=0"};
  std::string main = BuildNumberSection(sections[3], name, false, false);
  std::string result;
  for (int i = 0; i < 3; ++i) {
    const std::string condition =
        BuildNumberSection(sections[i], name + suffixes[i], true, i == 2);
    if (condition.empty()) continue;
    main += "<style:map style:condition=" + std::string(1, CellFormatsQ) + conditions[i] +
            CellFormatsQ + " style:apply-style-name=" + CellFormatsQ + name + suffixes[i] +
            CellFormatsQ + "/>";
    result += (result.empty() ? "" : "\n") + condition;
  }
  if (!main.empty())
    result += (result.empty() ? "" : "\n") + std::string("<number:text-style style:name=") +
              CellFormatsQ + name + CellFormatsQ + ">" + main + "</number:text-style>";
  return RegisterNumberStyle(registry, result, "number", name);
}

namespace {

enum TCellFormatKind { cfkExcel, cfkXml, cfkFormat };

TCellFormatKind CellFormatKindOf(std::string& value) {
  for (const auto& [prefix, kind] : {std::pair<const char*, TCellFormatKind>{"EXCEL:", cfkExcel},
                                     {"XML:", cfkXml},
                                     {"FORMAT:", cfkFormat}}) {
    if (AnsiStartsText(prefix, value)) {
      value.erase(0, std::char_traits<char>::length(prefix));
      return kind;
    }
  }
  return cfkExcel;
}

// The format a "FORMAT:" value names; false when the value is passed over.
bool CellFormatsFromDescription(TRepStyles& registry, const std::string& value,
                                std::string& format) {
  const size_t open = value.find('(');
  if (open == std::string::npos) return false;
  const std::string word = UpperCase(Trim(value.substr(0, open)));
  if (word.rfind("DATE", 0) == 0) {
    const size_t close = value.find(')', open + 1);
    if (close == std::string::npos) return false;
    format = MakeDateStyle(registry, value.substr(open + 1, close - open - 1));
    return true;
  }
  if (word.rfind("FLOAT", 0) == 0) {
    std::string description = Trim(value.substr(open + 1));
    if (!description.empty() && description.back() == ')') description.pop_back();
    format = MakeNumberStyle(registry, description);
    return true;
  }
  return false;
}

// The style an "XML:" value names, registered under its name unless the
// registry holds it under that name already; "" without a comma.
std::string CellFormatsFromXml(TRepStyles& registry, const std::string& value) {
  const size_t comma = value.find(',');
  if (comma == std::string::npos) return std::string();
  const std::string name = value.substr(0, comma);
  const std::string text = value.substr(comma + 1);
  if (registry.FindByText(text) != name) registry.AddFix(name, text, false);
  return name;
}

// What the cells of a date-time column show of their values: a date, a
// time of day, both, or the date and, when the value has one, its time.
enum TDateShown { dsDate, dsTime, dsDateAndTime, dsDateAndTimeOfDay };

// What a date display format shows: its letters outside quotes, an "m"
// after an hour standing for minutes as the format reads it; dsDateAndTimeOfDay
// for a format of no such letters.
TDateShown DateShownByFormat(const std::string& format) {
  bool date = false;
  bool time = false;
  char quote = 0;
  char last = 0;  // the last letter that stands for a part
  for (const char raw : format) {
    if (quote) {
      if (raw == quote) quote = 0;
      continue;
    }
    if (raw == '"' || raw == '\'') {
      quote = raw;
      continue;
    }
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
    switch (c) {
      case 'c':
        date = time = true;
        break;
      case 'd':
      case 'y':
      case 'e':
      case 'g':
        date = true;
        break;
      case 'm':
        (last == 'h' ? time : date) = true;
        break;
      case 'h':
      case 'n':
      case 's':
      case 'z':
      case 't':
        time = true;
        break;
      default:
        continue;
    }
    last = c;
  }
  if (date && time) return dsDateAndTime;
  if (time) return dsTime;
  return date ? dsDate : dsDateAndTimeOfDay;
}

// A date-time column shows what its display format shows; without one, as
// its text shows the value: a date field its date, a time field its time
// of day, any other (a time stamp, a calculated date) the date and the time
// of day when there is one.
TDateShown DateShownOf(const TCol& col) {
  if (!col.DisplayFormat.empty()) return DateShownByFormat(col.DisplayFormat);
  const TFieldType type = col.SourceField ? col.SourceField->DataType : ftDateTime;
  if (type == ftDate) return dsDate;
  if (type == ftTime) return dsTime;
  return dsDateAndTimeOfDay;
}

constexpr const char* kDatePicture = "DD.MM.YYYY";
constexpr const char* kTimePicture = "hh:nn:ss";
constexpr const char* kDateTimePicture = "DD.MM.YYYY hh:nn:ss";

// The data style of a date-time column's cells. A column that shows the
// time of day only where there is one is marked with its date style; the
// style with the time is made when a cell first needs it
// (OdsDateTimeStyleOf), so that a document of dates alone has none.
std::string DefaultDateStyle(TRepStyles& registry, TCol& col) {
  switch (DateShownOf(col)) {
    case dsDate: return MakeDateStyle(registry, kDatePicture);
    case dsTime: return MakeDateStyle(registry, kTimePicture);
    case dsDateAndTime: return MakeDateStyle(registry, kDateTimePicture);
    case dsDateAndTimeOfDay: break;
  }
  col.OdsDateStyle = MakeDateStyle(registry, kDatePicture);
  col.OdsDateTimeStyle.clear();
  return col.OdsDateStyle;
}

void CellFormatsDefault(TCellProp& props, TRepStyles& registry, TCol& col, bool ods,
                        std::int32_t layer, std::int32_t typeBit) {
  if (!ods) {
    if (layer == FlagHead)
      props.NumberFormat = "\\@";
    else if (typeBit == FlagInteger)
      props.NumberFormat = "0";
    else if (typeBit == FlagFloat)
      props.NumberFormat = "General";
    else
      props.NumberFormat = "\\@";
    return;
  }
  // A head cell holds the column's title, a text. The integer style has no
  // text section, and a spreadsheet shows a text through such a style as
  // nothing at all: the head keeps no style of its type, as the workbook's
  // head is text whatever the type. A CELLFORMAT naming the head still
  // applies.
  if (layer == FlagHead) return;
  if (typeBit == FlagInteger)
    props.NumberFormat =
        MakeNumberStyle(registry, "dec=0,sep=1|dec=0,sep=1,textBefore=-,color=Red");
  else if (typeBit == FlagDateTime)
    props.NumberFormat = DefaultDateStyle(registry, col);
}

}  // namespace

void SetCellNumberFormat(TCellProp& props, TRF* run, TCol& col, std::int32_t layer,
                         std::int32_t typeBit) {
  props.NumberFormat.clear();
  if (run->FRepType != rtHExcel && run->FRepType != rtFlatODS) return;
  const bool ods = run->FRepType == rtFlatODS;
  TRepStyles& registry = *RunFrameStyles(run);
  std::string value;
  for (int n = 0;
       GetColPrepKeyArg(run, col.Alias, col.FieldName, keyCellFormat, n, value, layer | typeBit);
       ++n) {
    const TCellFormatKind kind = CellFormatKindOf(value);
    if ((kind == cfkExcel) == ods) continue;
    if (kind == cfkExcel) {
      props.NumberFormat = EscapeCssString(value);
      return;
    }
    if (kind == cfkXml) {
      // An "XML:" value is the document's markup: only the script's own
      // text may write it.
      if (run->FPrepArgsKeys[static_cast<size_t>(run->FLastPrepArgsIndex)].FromData)
        LirnError(run, recGeneralError,
                  {Variant("формат XML ячейки поля " + col.FieldName +
                           " взят из данных, а разметку документа пишет только сам сценарий; "
                           "отчет не построен")},
                  false);
      props.NumberFormat = CellFormatsFromXml(registry, value);
      return;
    }
    std::string format;
    if (CellFormatsFromDescription(registry, value, format)) {
      props.NumberFormat = format;
      return;
    }
  }
  CellFormatsDefault(props, registry, col, ods, layer, typeBit);
}

const std::string& OdsDateTimeStyleOf(TRF* run, TCol& col) {
  if (col.OdsDateTimeStyle.empty())
    col.OdsDateTimeStyle = MakeDateStyle(*RunFrameStyles(run), kDateTimePicture);
  return col.OdsDateTimeStyle;
}

namespace {

void InitializeQelLirnCellFormats() {
  TLirnServices& services = LirnServices();
  services.SetCellNumberFormat = [](TRF* run, TCellProp& props, TCol& col, std::int32_t layer,
                                    std::int32_t typeBit) {
    SetCellNumberFormat(props, run, col, layer, typeBit);
  };
  services.AddCalcStyle = [](TRF* run, const TCellProp& props, const std::string& prefix) {
    RunCellStyles(run)->AddCalc(props, prefix);
  };
  services.ResolveFormatRefs = [](TRF* run) { ResolveFormatRefs(run); };
  services.FormatsRunFormulas = [](TRF* run) { return FormatsRunFormulas(run); };
  services.FormatIsFragment = [](const TFormatCommands* format) {
    return format && format->Fragment;
  };
  services.AppendFormatText = [](TRF* run, TFormatCommands* format, const std::string& text) {
    if (format) AppendFormatText(format, text, run, false);
  };
  services.FormatCommandCount = [](const TFormatCommands* format) {
    return format ? static_cast<std::int32_t>(format->Items.size()) : 0;
  };
}

[[maybe_unused]] const bool qelLirnCellFormatsRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_CellFormats", &InitializeQelLirnCellFormats, nullptr});

}  // namespace
}  // namespace qel
