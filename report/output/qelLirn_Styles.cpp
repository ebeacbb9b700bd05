#include "report/output/qelLirn_Styles.h"

#include "report/output/qelLirn_CellMarkup.h"

#include <array>

#include "platform/rtl/format.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

namespace {

struct TLineStyleWords {
  const char* Css;
  const char* Ods;
  const char* Rtf;
};

constexpr std::array<TLineStyleWords, lsEngrave + 1> LineStyleWordTable = {{
    {"solid ", "solid ", "s"},                          // lsNone
    {"solid ", "solid ", "s"},                          // lsSolid
    {"hairline ", "dotted ", "dot"},                    // lsHair
    {"dotted ", "dashed ", "dash"},                     // lsDotted
    {"dot-dot-dash ", "dash-dot-dot ", "dashdd"},       // lsDotDotDash
    {"dot-dash ", "dash-dot ", "dashd"},                // lsDotDash
    {"dashed ", "fine-dashed ", "dashsm"},              // lsDashed
    {"dot-dash-slanted ", "double-thin ", "dashdotstr"},  // lsDotDashSlanted
    {"double ", "double-thin ", "db"},                  // lsDouble
    {"dotted ", "dotted ", "wavy"},                     // lsWave
    {"dashed ", "double-thin ", "wavydb"},              // lsDoubleWave
    {"double ", "double-thin ", "triple"},              // lsTriple
    {"double ", "double-thin ", "tnthsg"},              // lsThickThin
    {"double ", "double-thin ", "thtnsg"},              // lsThinThick
    {"double ", "double-thin ", "tnthtnsg"},            // lsThinThickThin
    {"double ", "double-thin ", "tnthlg"},              // lsThickSpaceThin
    {"double ", "double-thin ", "thtnlg"},              // lsThinSpaceThick
    {"double ", "double-thin ", "tnthtnlg"},            // lsThinSpaceThickSpaceThin
    {"double ", "double-thin ", "emboss"},              // lsEmboss
    {"double ", "double-thin ", "engrave"},             // lsEngrave
}};

const TLineStyleWords& WordsOfLineStyle(TLineStyle style) {
  const auto index = static_cast<size_t>(style);
  return LineStyleWordTable[index < LineStyleWordTable.size() ? index : 0];
}

const char* const CellSideNames[4] = {"left", "top", "right", "bottom"};

std::string StyleQuoted(const std::string& text) { return "\"" + text + "\""; }

void AppendCssBorder(std::string& out, const TCellProp& props, int side) {
  out += "border-";
  out += CellSideNames[side];
  out += ':';
  if (props.BorderWidth[side] < 1) {
    out += "none;";
    return;
  }
  out += CssLineStyle(props.BorderStyle[side]);
  const std::int32_t color = props.BorderColor[side];
  out += color == NoColor ? std::string("Black ") : "#" + ColorToHexRGB(color) + " ";
  AppendMeasure(out, props.BorderWidth[side], muTwip, muPoint, 0);
  out += ';';
}

std::string OdsBorderAttr(const TCellProp& props, int side) {
  std::string attr = "fo:border-" + std::string(CellSideNames[side]) + "=\"";
  if (props.BorderWidth[side] < 1) return attr + "none\"";
  AppendMeasure(attr, props.BorderWidth[side], muTwip, muPoint, 0);
  attr += ' ';
  attr += props.BorderStyle[side] == lsNone ? "solid" : OdsLineStyle(props.BorderStyle[side]);
  const std::int32_t color = props.BorderColor[side];
  attr += color == NoColor ? std::string(" #000000") : " #" + ColorToHexRGB(color);
  return attr + "\"";
}

}  // namespace

const char* LineStyleToRTF(TLineStyle style) { return WordsOfLineStyle(style).Rtf; }
const char* CssLineStyle(TLineStyle style) { return WordsOfLineStyle(style).Css; }
const char* OdsLineStyle(TLineStyle style) { return WordsOfLineStyle(style).Ods; }

void AppendMeasure(std::string& out, double value, TMeasUnit from, TMeasUnit to,
                   std::int32_t charWidth) {
  out += FloatToStrDot(ConvertMeasure(from, to, charWidth, value));
  out += MeasUnitWords[to];
}

std::string EscapeOdsAttribute(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void CellStyleCss(std::string& out, const TCellProp& props) {
  out += "text-align:";
  out += props.HAlign == haCenter ? "center;" : props.HAlign == haRight ? "right;" : "left;";
  out += "vertical-align:";
  out += props.VAlign == vaMiddle ? "Middle;" : props.VAlign == vaBottom ? "Bottom;" : "Top;";
  for (int side = 0; side < 4; ++side) AppendCssBorder(out, props, side);
  out += "padding:";
  // Top, right, bottom, left.
  for (const int side : {1, 2, 3, 0}) {
    AppendMeasure(out, props.Margin[side], muTwip, muPoint, 0);
    out += side == 0 ? ';' : ' ';
  }
  out += "font-family:" + props.FontName + ";";
  out += "font-size:" + std::to_string(props.FontSize / 2) + "pt;";
  out += props.FontColor == NoColor ? std::string("color:windowtext;")
                                        : "color:#" + ColorToHexRGB(props.FontColor) + ";";
  out += props.BgColor == NoColor ? std::string("background:window;")
                                      : "background:#" + ColorToHexRGB(props.BgColor) + ";";
  if (props.StyleGiven) {
    out += (props.FontStyle & 1) ? "font-weight:700;" : "font-weight:400;";
    out += (props.FontStyle & 2) ? "font-style:italic;" : "font-style:normal;";
    out += (props.FontStyle & 8) ? "text-decoration:underline;text-underline-style:single;"
                               : "text-decoration:none;";
  }
  if (!props.NumberFormat.empty()) out += "mso-number-format:" + StyleQuoted(props.NumberFormat) + ";";
  if (props.Wrap == wWrap) out += "white-space:normal;";
  if (props.Wrap == wNoWrap) out += "white-space:nowrap;";
  if (props.Rotation != -32768 && props.Rotation != 0)
    out += "mso-rotate:" + std::to_string(props.Rotation) + ";";
}

std::string OdsTextProperties(const TCellProp& props) {
  std::string attrs;
  if (!props.FontName.empty())
    AddWord(attrs, "style:font-name=" + StyleQuoted(EscapeOdsAttribute(props.FontName)));
  if (props.FontSize > 0)
    AddWord(attrs, "fo:font-size=" + StyleQuoted(FloatToStrDot(props.FontSize / 2.0) + "pt"));
  if (props.FontColor != NoColor)
    AddWord(attrs, "fo:color=" + StyleQuoted("#" + ColorToHexRGB(props.FontColor)));
  if (props.StyleGiven) {
    AddWord(attrs, (props.FontStyle & 1) ? "fo:font-weight=\"bold\"" : "fo:font-weight=\"normal\"");
    AddWord(attrs, (props.FontStyle & 2) ? "fo:font-style=\"italic\"" : "fo:font-style=\"normal\"");
    AddWord(attrs, props.FontStyle & 8
                       ? "style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
                         "style:text-underline-color=\"font-color\""
                       : "style:text-underline-style=\"none\"");
  }
  return attrs.empty() ? std::string() : "<style:text-properties " + attrs + "/>";
}

std::string OdsTextStyle(const std::string& name, const TCellProp& props) {
  return "<style:style style:name=" + StyleQuoted(name) + " style:family=\"text\">" +
         OdsTextProperties(props) + "</style:style>";
}

std::string OdsCellStyle(const std::string& name, const TCellProp& props) {
  std::string start;
  if (name != "Default") start = " style:parent-style-name=\"Default\"";
  // The blank before the data style is there even without a parent style:
  // the attribute would otherwise run into the family's closing quote.
  if (!props.NumberFormat.empty())
    start += " style:data-style-name=" + StyleQuoted(EscapeOdsAttribute(props.NumberFormat));
  std::string out = "<style:style style:name=" + StyleQuoted(name) + " style:family=\"table-cell\"" +
                    start + ">" + OdsTextProperties(props);
  std::string attrs;
  for (int side = 0; side < 4; ++side) AddWord(attrs, OdsBorderAttr(props, side));
  if (props.BgColor != NoColor)
    AddWord(attrs, "fo:background-color=" + StyleQuoted("#" + ColorToHexRGB(props.BgColor)));
  if (props.VAlign > vaNone)
    AddWord(attrs, std::string("style:vertical-align=") +
                       (props.VAlign == vaMiddle   ? "\"middle\""
                        : props.VAlign == vaBottom ? "\"bottom\""
                                                   : "\"top\""));
  if (props.Wrap != wNoSet)
    AddWord(attrs, props.Wrap == wWrap ? "fo:wrap-option=\"wrap\"" : "fo:wrap-option=\"no-wrap\"");
  if (props.Rotation != -32768 && props.Rotation != 0)
    AddWord(attrs, "style:rotation-angle=" + StyleQuoted(std::to_string(props.Rotation)));
  if (!attrs.empty()) out += "<style:table-cell-properties " + attrs + "/>";
  if (props.HAlign > haNone)
    out += std::string("<style:paragraph-properties fo:text-align=") +
           (props.HAlign == haCenter ? "\"center\"" : props.HAlign == haRight ? "\"end\"" : "\"left\"") +
           "/>";
  return out + "</style:style>";
}

void OdsRowStyle(std::string& out, const std::string& name, double heightMM, bool pageBreak) {
  out += "<style:style style:name=" + StyleQuoted(name) +
         " style:family=\"table-row\"><style:table-row-properties ";
  if (heightMM >= 0) out += "style:row-height=" + StyleQuoted(FloatToStrDot(heightMM) + "mm") + " ";
  if (pageBreak) out += "fo:break-before=\"page\" ";
  out += "style:use-optimal-row-height=\"true\"/></style:style>";
}

// ---- TRepStyles ----------------------------------------------------------------------

namespace {

std::string TextWithoutStyleNames(std::string text) {
  RemoveAttribute(text, "style:name");
  RemoveAttribute(text, "style:apply-style-name");
  return text;
}

}  // namespace

TRepStyle* TRepStyles::AddStyle(TRepStyleType kind, const std::string& name,
                                const std::string& text, bool isClass) {
  auto* style = static_cast<TRepStyle*>(Add());
  style->Kind = kind;
  style->Name = name;
  style->Text = text;
  style->IsClass = isClass;
  return style;
}

TRepStyle* TRepStyles::AddCalc(const TCellProp& props, const std::string& prefix) {
  for (int i = 0; i < Count(); ++i)
    if (CellPropsEqual(GetItem(i)->Props, props)) return GetItem(i);
  TRepStyle* style = AddStyle(rstCalc, prefix + IntToHex(Count(), 1), "", true);
  style->Props = props;
  return style;
}

TRepStyle* TRepStyles::FindCalc(const TCellProp& props) {
  for (int i = 0; i < Count(); ++i) {
    TRepStyle* style = GetItem(i);
    if (style->Kind == rstCalc && CellPropsEqual(style->Props, props)) return style;
  }
  return AddCalc(props, "r");
}

TRepStyle* TRepStyles::AddFix(const std::string& name, const std::string& text, bool isClass) {
  return AddStyle(rstFix, name, text, isClass);
}

TRepStyle* TRepStyles::AddFrame(const std::string& name, const std::string& text, bool isClass) {
  return AddStyle(rstFrame, name, text, isClass);
}

std::string TRepStyles::FindByText(const std::string& text) const {
  const std::string wanted = TextWithoutStyleNames(text);
  for (int i = 0; i < Count(); ++i)
    if (TextWithoutStyleNames(GetItem(i)->Text) == wanted) return GetItem(i)->Name;
  return "";
}

int TRepStyles::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Name == name) return i;
  return -1;
}

void TRepStyles::DeleteNonFrame() {
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->Kind != rstFrame) Delete(i);
}

QEL_RTTI(TRepStyle) {}

QEL_RTTI(TRepStyles) {}

}  // namespace qel
