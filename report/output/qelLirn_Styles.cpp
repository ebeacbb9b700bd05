/*
 * Turns the cell properties of a report into the style text of its documents: CSS rules for HTML
 * and Excel-HTML, style elements for flat ODS, font numbers and a font table for RTF. A style list
 * hands out one shared style for equal properties, and WriteStyleSheet later turns the whole list
 * into text. Measured fonts stand in a separate list whose order gives the RTF font numbers. The
 * run owns these lists, which are made at first use; the start-up code at the end hooks their
 * lookup, clearing and freeing into the services of the engine.
 */
#include "report/output/qelLirn_Styles.h"

#include "report/output/qelLirn_CellMarkup.h"
#include "report/output/qelLirn_RepClasses.h"
#include "report/output/qelLirn_FlatODS.h"

#include <algorithm>
#include <array>

#include "core/qelunits.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/format.h"
#include "platform/ui/graphics.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/engine/qelLirn_Values.h"
#include "report/output/qelLirn_RepClasses.h"

namespace qel {

namespace {

// One line style in the three output languages. The CSS and ODS words carry a trailing blank
// because the next part of the border value follows them directly; the RTF words carry none.
struct TLineStyleWords {
  const char* Css;
  const char* Ods;
  const char* Rtf;
};

// The row is picked by the number of the TLineStyle value, so the rows must stay in the order of
// the enumeration. A new style needs its row at the same place: a row left out at the end would
// hold null pointers. lsNone reads as a solid line because the border width, not the style,
// decides whether a border is drawn.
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

// A value outside the table falls back to row 0, the solid line. The cast makes a negative value a
// huge index, so the one comparison catches both ends.
const TLineStyleWords& WordsOfLineStyle(TLineStyle style) {
  const auto index = static_cast<size_t>(style);
  return LineStyleWordTable[index < LineStyleWordTable.size() ? index : 0];
}

// The index is the side number that BorderWidth, BorderStyle, BorderColor and Margin share: 0
// left, 1 top, 2 right, 3 bottom.
const char* const CellSideNames[4] = {"left", "top", "right", "bottom"};

std::string StyleQuoted(const std::string& text) { return "\"" + text + "\""; }

// Writes one complete border declaration. A width below 1 twip gives "none" whatever the style and
// colour say; otherwise style, colour and width follow in this order, with 20 twips to the point
// and black for a colour that is not set.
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

// The ODS counterpart of AppendCssBorder returns a whole attribute and puts the width first, then
// the style, then the colour. The blank before "#" belongs to the colour, so the plain "solid" of
// lsNone needs none of its own.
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

// Appends to the text instead of returning a string, and puts the unit word right after the
// number, as both CSS and ODS lengths need it.
void AppendMeasure(std::string& out, double value, TMeasUnit from, TMeasUnit to,
                   std::int32_t charWidth) {
  out += FloatToStrDot(ConvertMeasure(from, to, charWidth, value));
  out += MeasUnitWords[to];
}

// Makes a text fit for an attribute in double quotes; ">" and the apostrophe may stand there as
// they are. The cast to unsigned matters: where char is signed, the bytes of a UTF-8 letter are
// negative and would be dropped as control characters.
std::string EscapeOdsAttribute(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // XML allows no other control characters than these.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
    }
  }
  return out;
}

// Appends the declarations without the selector and the braces, which WriteCssStyleSheet adds.
// Alignment, borders, padding, font and colours are written even when they are not set, with left,
// top, windowtext and window as the fallbacks; font style, number format, wrapping and rotation
// appear only when given.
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
    // The left side comes last in this order, so side 0 ends the declaration and the other three
    // are followed by a blank.
    out += side == 0 ? ';' : ' ';
  }
  out += "font-family:" + CssFontName(props.FontName) + ";";
  // FontSize counts half points: 24 is written as 12pt.
  out += "font-size:" + std::to_string(props.FontSize / 2) + "pt;";
  out += props.FontColor == NoColor ? std::string("color:windowtext;")
                                        : "color:#" + ColorToHexRGB(props.FontColor) + ";";
  out += props.BgColor == NoColor ? std::string("background:window;")
                                      : "background:#" + ColorToHexRGB(props.BgColor) + ";";
  // Bit 1 is bold, bit 2 italic and bit 8 underline. A given style also writes the normal values,
  // so that a cleared bit switches off what the cell would otherwise inherit.
  if (props.StyleGiven) {
    out += (props.FontStyle & 1) ? "font-weight:700;" : "font-weight:400;";
    out += (props.FontStyle & 2) ? "font-style:italic;" : "font-style:normal;";
    out += (props.FontStyle & 8) ? "text-decoration:underline;text-underline-style:single;"
                               : "text-decoration:none;";
  }
  // Here NumberFormat is the format text itself, while OdsCellStyle takes the same field as the
  // name of a data style.
  if (!props.NumberFormat.empty()) out += "mso-number-format:" + StyleQuoted(props.NumberFormat) + ";";
  if (props.Wrap == wWrap) out += "white-space:normal;";
  if (props.Wrap == wNoWrap) out += "white-space:nowrap;";
  if (props.Rotation != -32768 && props.Rotation != 0)
    out += "mso-rotate:" + std::to_string(props.Rotation) + ";";
}

// Unlike the CSS writer, this one leaves out what is not set, so that the parent style can supply
// it. With nothing set the result is empty and no bare element gets into the style.
std::string OdsTextProperties(const TCellProp& props) {
  std::string attrs;
  if (!props.FontName.empty())
    AddWord(attrs, "style:font-name=" + StyleQuoted(EscapeOdsAttribute(props.FontName)));
  // Dividing by 2.0 keeps the half point: a FontSize of 21 gives 10.5pt.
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

// The name goes into the attribute unescaped, so it must hold no quotes or markup characters. The
// generated names, a prefix and a hexadecimal number, meet this.
std::string OdsTextStyle(const std::string& name, const TCellProp& props) {
  return "<style:style style:name=" + StyleQuoted(name) + " style:family=\"text\">" +
         OdsTextProperties(props) + "</style:style>";
}

// Puts the text, cell and paragraph properties into one table-cell style. Each style but "Default"
// names "Default" as its parent and takes from it what is not written here; "Default" itself must
// not be its own parent.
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
  // All four sides are written, "none" included, so a cell without borders does not pick up those
  // of the parent style.
  for (int side = 0; side < 4; ++side) AddWord(attrs, OdsBorderAttr(props, side));
  if (props.BgColor != NoColor)
    AddWord(attrs, "fo:background-color=" + StyleQuoted("#" + ColorToHexRGB(props.BgColor)));
  // Only values above vaNone count as set; what is neither middle nor bottom then becomes top.
  // HAlign is treated the same way below, with left as the remaining case.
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

// A negative height leaves the height attribute out, while 0 is written as a height. The page
// break is one before the row that uses the style, not after it.
void OdsRowStyle(std::string& out, const std::string& name, double heightMM, bool pageBreak) {
  out += "<style:style style:name=" + StyleQuoted(name) +
         " style:family=\"table-row\"><style:table-row-properties ";
  if (heightMM >= 0) out += "style:row-height=" + StyleQuoted(FloatToStrDot(heightMM) + "mm") + " ";
  if (pageBreak) out += "fo:break-before=\"page\" ";
  out += "style:use-optimal-row-height=\"true\"/></style:style>";
}

// ---- TRepStyles ----------------------------------------------------------------------

namespace {

// Takes the text by value because RemoveAttribute changes it in place. Two styles that differ only
// in the names they carry become equal this way.
std::string TextWithoutStyleNames(std::string text) {
  RemoveAttribute(text, "style:name");
  RemoveAttribute(text, "style:apply-style-name");
  return text;
}

}  // namespace

// One thread makes the stamps; the counter cannot run over in a process.
std::uint64_t TRepStyles::NewMemberStamp() {
  // The counter is shared by all style lists, so no two stamps are equal even across lists. The
  // first stamp is 1; 0 is never given out.
  static std::uint64_t stamps = 0;
  return ++stamps;
}

// Adding leaves the stamp alone because styles already handed out stay valid. Each other change
// renews it, so an unchanged stamp tells the holder of a style pointer that no style has left the
// list since.
void TRepStyles::Notify(TCollectionItem* item, TCollectionNotification action) {
  TCollection::Notify(item, action);
  if (action != cnAdded) FMemberStamp = NewMemberStamp();
}

// Appends without looking for a style of the same name or text; finding duplicates is up to the
// callers. The cast relies on the list creating TRepStyle items.
TRepStyle* TRepStyles::AddStyle(TRepStyleType kind, const std::string& name,
                                const std::string& text, bool isClass) {
  auto* style = static_cast<TRepStyle*>(Add());
  style->Kind = kind;
  style->Name = name;
  style->Text = text;
  style->IsClass = isClass;
  return style;
}

// Looks for equal properties first, so that cells of the same look share one style and the sheet
// stays short. The search is linear over the list.
TRepStyle* TRepStyles::AddCalc(const TCellProp& props, const std::string& prefix) {
  for (int i = 0; i < Count(); ++i)
    if (CellPropsEqual(GetItem(i)->Props, props)) return GetItem(i);
  // The name is built before the item is added, so the number is the count of the styles so far:
  // the first style gets 0, and the eleventh, with a count of 10, gets "rA" under the prefix "r".
  TRepStyle* style = AddStyle(rstCalc, prefix + IntToHex(Count(), 1), "", true);
  style->Props = props;
  return style;
}

// Does not return null: when no calculated style has these properties, AddCalc supplies one.
TRepStyle* TRepStyles::FindCalc(const TCellProp& props) {
  for (int i = 0; i < Count(); ++i) {
    TRepStyle* style = GetItem(i);
    if (style->Kind == rstCalc && CellPropsEqual(style->Props, props)) return style;
  }
  return AddCalc(props, "r");
}

// A fixed style carries ready text and leaves Props at their defaults. The sheet writers copy its
// text as it stands, so it must already be in the language of the document.
TRepStyle* TRepStyles::AddFix(const std::string& name, const std::string& text, bool isClass) {
  return AddStyle(rstFix, name, text, isClass);
}

// Differs from a fixed style only in its kind, which lets it survive DeleteNonFrame.
TRepStyle* TRepStyles::AddFrame(const std::string& name, const std::string& text, bool isClass) {
  return AddStyle(rstFrame, name, text, isClass);
}

// Returns the name of the first style whose text is equal apart from the style names, or an empty
// string. Calculated styles keep an empty Text and so do not match a text that has content left
// after the names are removed.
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

// Runs from the end because a deletion moves the later items down; going forward would skip the
// item after each deleted one.
void TRepStyles::DeleteNonFrame() {
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->Kind != rstFrame) Delete(i);
}

// ---- Style sheets ------------------------------------------------------------------

namespace {

// Replaces the content of out, and leaves it empty for an empty list. The comment marks keep a
// reader that does not know the style element from showing the rules as text.
void WriteCssStyleSheet(const TRepStyles& styles, std::string& out) {
  out.clear();
  if (styles.Count() == 0) return;
  out = "<style><!--";
  for (int i = 0; i < styles.Count(); ++i) {
    const TRepStyle* style = styles.GetItem(i);
    // A class gets the dot of a class selector, as in ".r0{"; the others stand as they are, as the
    // element name "table" and the rule "@page" of AddPageStyles must.
    if (style->IsClass) out += '.';
    out += style->Name + "{";
    if (style->Kind == rstCalc)
      CellStyleCss(out, style->Props);
    else
      out += style->Text;
    out += "}\n";
  }
  out += "--></style>";
}

// Writes bare style elements, one to a line, without an enclosing element: WriteOdsCellStyleSheet
// places them inside its automatic styles.
void WriteOdsTextStyleSheet(const TRepStyles& styles, std::string& out) {
  out.clear();
  for (int i = 0; i < styles.Count(); ++i) {
    const TRepStyle* style = styles.GetItem(i);
    out += style->Kind == rstCalc ? OdsTextStyle(style->Name, style->Props) : style->Text;
    out += "\n";
  }
}

// An inch has 1440 twips, so 720 twips give half an inch.
std::string TwipsInInches(std::int32_t twips) { return FloatToStrDot(twips / 1440.0) + "in"; }

// A data value in Excel's header or footer text, which stands in a quoted
// string of the page style: "&" starts a header code, so it is doubled;
// the quote, the backslash and the markup characters are written as the
// style's hexadecimal escapes, which Excel reads with four digits; a line
// break is Excel's line break of a header.
std::string ExcelHeaderDataText(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '&': out += "&&"; break;
      case '"': out += "\\0022"; break;
      case '\\': out += "\\005C"; break;
      case '<': out += "\\003C"; break;
      case '>': out += "\\003E"; break;
      case '\r':
        // Steps over the line feed of a CR LF pair, so that the pair gives one line break and not
        // two.
        if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
        out += "\\000A";
        break;
      case '\n': out += "\\000A"; break;
      default: out += c;
    }
  }
  return out;
}

// The header or footer as the page style quotes it: the script's own text
// as written, its data values as text.
std::string ExcelHeaderData(const std::string& text) {
  return StyleQuoted(PlaceMarkedData(text, ExcelHeaderDataText));
}

// Collects only the settings that are given; negative measures count as not set. An empty result
// tells AddPageStyles to write no "@page" rule at all.
std::string ExcelPageText(const THLirnPageSettings& page) {
  std::string text;
  const auto& m = page.Margins;  // left, top, right, bottom
  // The CSS shorthand needs all four values, so one missing margin drops them all. It also wants
  // top, right, bottom, left, while the array starts at the left: {720, 1440, 360, 2880} comes out
  // as 1, 0.25, 2 and 0.5 inches.
  if (m[0] >= 0 && m[1] >= 0 && m[2] >= 0 && m[3] >= 0)
    text += "margin:" + TwipsInInches(m[1]) + " " + TwipsInInches(m[2]) + " " +
            TwipsInInches(m[3]) + " " + TwipsInInches(m[0]) + ";";
  if (!page.HeaderText.empty()) text += "mso-header-data:" + ExcelHeaderData(page.HeaderText) + ";";
  if (!page.FooterText.empty()) text += "mso-footer-data:" + ExcelHeaderData(page.FooterText) + ";";
  if (page.HeaderSpace >= 0) text += "mso-header-margin:" + TwipsInInches(page.HeaderSpace) + ";";
  if (page.FooterSpace >= 0) text += "mso-footer-margin:" + TwipsInInches(page.FooterSpace) + ";";
  if (page.Landscape) text += "mso-page-orientation:landscape;";
  return text;
}

}  // namespace

namespace {

// A line added as the text lists of the documents add them: a line feed
// before it unless the text is still empty.
void AddSheetLine(std::string& out, const std::string& line) {
  if (!out.empty()) out += "\n";
  out += line;
}

// A null list adds nothing. Only the font in Props is seen: fonts named inside the ready text of a
// fixed or frame style have to come in through ExtraFontNames.
void AddFontNamesOf(const TRepStyles* styles, std::vector<std::string>& names) {
  if (!styles) return;
  for (int i = 0; i < styles->Count(); ++i)
    if (!styles->GetItem(i)->Props.FontName.empty()) names.push_back(styles->GetItem(i)->Props.FontName);
}

// Declares each font once, under its own name as both the style name and the family, which is what
// the style:font-name attribute of OdsTextProperties refers to. Without any names the whole
// element is left out.
std::string OdsFontFaces(const TRepStyles& styles, const TOdsSheetParts& parts) {
  std::vector<std::string> names;
  if (parts.ExtraFontNames)
    for (int i = 0; i < parts.ExtraFontNames->Count(); ++i)
      if (!(*parts.ExtraFontNames)[i].empty()) names.push_back((*parts.ExtraFontNames)[i]);
  AddFontNamesOf(&styles, names);
  AddFontNamesOf(parts.TextStyles, names);
  std::sort(names.begin(), names.end());
  // unique removes only equal neighbours, so it depends on the sort before it.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.empty()) return "";
  std::string faces = "<office:font-face-decls>\n";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) faces += "\n";
    const std::string name = StyleQuoted(EscapeOdsAttribute(names[i]));
    faces += "<style:font-face style:name=" + name + " svg:font-family=" + name + "/>\n";
  }
  return faces + "</office:font-face-decls>\n";
}

// Sheet n gets the master page "mpn", which refers to the page layout "pmn"; the ready texts in
// PageLayouts have to define those names. Headers and Footers count from 0 and may be shorter than
// the number of sheets. Their content goes in as markup, and the enclosing element is written even
// when there are no sheet names.
void AddOdsMasterPages(std::string& out, const TOdsSheetParts& parts) {
  AddSheetLine(out, "<office:master-styles>");
  if (parts.HasSheetNames)
    for (int n = 1; n <= parts.SheetCount; ++n) {
      const std::string number = std::to_string(n);
      AddSheetLine(out, "<style:master-page style:name=\"mp" + number +
                            "\" style:page-layout-name=\"pm" + number + "\">");
      const size_t i = static_cast<size_t>(n - 1);
      if (i < parts.Headers.size() && !parts.Headers[i].empty())
        AddSheetLine(out, "<style:header>" + parts.Headers[i] + "</style:header>");
      if (i < parts.Footers.size() && !parts.Footers[i].empty())
        AddSheetLine(out, "<style:footer>" + parts.Footers[i] + "</style:footer>");
      AddSheetLine(out, "</style:master-page>");
    }
  AddSheetLine(out, "</office:master-styles>");
}

}  // namespace

// Builds the style part in the order that the OpenDocument format sets: font faces, automatic
// styles, master styles. Inside the automatic styles come columns, rows, cells, texts, frames and
// page layouts.
void WriteOdsCellStyleSheet(const TRepStyles& styles, std::string& out,
                            const TOdsSheetParts& parts) {
  std::string columns;
  if (parts.Cols) OdsColumnStyles(columns, *parts.Cols, parts.NoTableMode);
  out.clear();
  // Without column styles and cell styles the whole block is skipped, text styles, frame styles
  // and page layouts included; the master styles are still written.
  if (!columns.empty() || styles.Count() > 0) {
    out = OdsFontFaces(styles, parts);
    out += "<office:automatic-styles>" + columns + "\n";
    // Two row styles that are there in each such sheet, whatever the report holds: a height of -1
    // leaves the height open, and only the first one breaks the page.
    OdsRowStyle(out, "rowPageBreak", -1, true);
    out += "\n";
    OdsRowStyle(out, "RD", -1, false);
    out += "\n";
    for (int i = 0; i < styles.Count(); ++i) {
      const TRepStyle* style = styles.GetItem(i);
      out += style->Kind == rstCalc ? OdsCellStyle(style->Name, style->Props) : style->Text;
      out += "\n";
    }
    if (parts.TextStyles) {
      std::string text;
      WriteOdsTextStyleSheet(*parts.TextStyles, text);
      if (!text.empty()) out += text + "\n";
    }
    if (parts.FrameStyles && parts.FrameStyles->Count() > 0) {
      for (int i = 0; i < parts.FrameStyles->Count(); ++i) {
        if (i > 0) out += "\n";
        out += parts.FrameStyles->GetItem(i)->Text;
      }
      out += "\n";
    }
    for (const std::string& layout : parts.PageLayouts) AddSheetLine(out, layout);
    AddSheetLine(out, "</office:automatic-styles>");
  }
  AddOdsMasterPages(out, parts);
}

// Chooses the writer by the document type. RTF leaves out as the caller passed it, since its fonts
// go through the font table instead; a type without a case empties it.
void WriteStyleSheet(const TRepStyles& styles, std::string& out, TRepType type,
                     const TOdsSheetParts* odsParts) {
  switch (type) {
    case rtHTML:
    case rtHExcel:
      WriteCssStyleSheet(styles, out);
      return;
    case rtRTF:
      return;
    case rtFlatODS:
      // A list flagged as text styles gives only its own elements, without font faces, columns or
      // master pages.
      if (styles.TextStyles) {
        WriteOdsTextStyleSheet(styles, out);
        return;
      }
      WriteOdsCellStyleSheet(styles, out, odsParts ? *odsParts : TOdsSheetParts{});
      return;
    default:
      break;
  }
  out.clear();
}

// Adds the rules that do not come from cells. AddFix does not look for duplicates, so a second
// call on the same list would write them twice; the list has to be cleared between documents.
void AddPageStyles(TRepStyles& styles, const THLirnPageSettings& page,
                   const std::string& defFontName, std::int32_t defFontSize) {
  styles.AddFix("table",
                "mso-displayed-decimal-separator:\"\\,\";mso-displayed-thousand-separator:\" \";",
                false);
  const std::string pageText = ExcelPageText(page);
  if (!pageText.empty()) styles.AddFix("@page", pageText, false);
  styles.AddFix("style0",
                "mso-number-format:General;text-align:general;vertical-align:top;"
                "white-space:nowrap;mso-rotate:0;mso-background-source:auto;mso-pattern:auto;"
                "color:windowtext;font-size:" +
                    FloatToStrDot(defFontSize / 2.0) +
                    "pt;font-weight:400;font-style:normal;text-decoration:none;font-family:" +
                    StyleQuoted(CssFontName(defFontName)) +
                    ";mso-generic-font-family:auto;mso-font-charset:204;border:none;"
                    "mso-protection:locked visible;mso-style-name:Обычный;mso-style-id:0;",
                true);
}

// ---- Columns of a flat ODS table -------------------------------------------------

namespace {

// The dollar signs of an absolute reference would not count as column letters: "$B" becomes "B".
std::string WithoutDollars(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (c != '$') out += c;
  return out;
}

// The first and last 1-based print-title columns; 0, 0 for none.
void PrintTitleColumns(const std::string& range, std::int32_t colCount, std::int32_t& first,
                       std::int32_t& last) {
  first = last = 0;
  if (range.empty()) return;
  const size_t colon = range.find(':');
  // Without a colon, find gives npos and substr takes the whole text. "$B" yields 2 and 2, "$B:$D"
  // yields 2 and 4.
  first = ExcelColNum(WithoutDollars(range.substr(0, colon)), 0);
  if (colon == std::string::npos) {
    last = first;
  } else {
    const std::string lastLetters = WithoutDollars(range.substr(colon + 1));
    // An open end such as "$B:" gives 0, which the check below turns into no print titles, as it
    // does a range that runs backwards.
    last = lastLetters.empty() ? 0 : ExcelColNum(lastLetters, 0);
  }
  if (first < 1 || last < first) {
    first = last = 0;
    return;
  }
  // B to F over a table of four columns ends at 4. Without this cut OdsTableColumns would not
  // reach the last title column and would leave the header element open.
  if (last > colCount) last = colCount;
}

}  // namespace

// Column n, counted from 0, gets the style "rcon"; OdsTableColumns builds the same name, so both
// must number alike. A column with a negative width still gets a style, but no width in it and no
// reference to it.
void OdsColumnStyles(std::string& out, const TMaskSubCols& cols, bool noTableMode) {
  if (noTableMode) return;
  for (int n = 0; n < cols.Count(); ++n) {
    if (n > 0) out += "\n";
    out += "<style:style style:name=\"rco" + std::to_string(n) +
           "\" style:family=\"table-column\"><style:table-column-properties";
    const std::int32_t width = cols.GetItem(n)->Width;
    if (width >= 0)
      out += " style:column-width=\"" + OdsMillimetres(width) + "mm\"";
    out += "/></style:style>";
  }
}

// Writes the column elements and nests them in groups by outline level. print titles are counted
// from 1 and the columns from 0, hence the n + 1 in the comparisons.
void OdsTableColumns(std::string& out, const TMaskSubCols& cols, const std::string& printTitleCols,
                     bool noTableMode) {
  if (noTableMode) return;
  std::int32_t first = 0, last = 0;
  PrintTitleColumns(printTitleCols, cols.Count(), first, last);
  std::int32_t openLevel = 0;
  for (int n = 0; n < cols.Count(); ++n) {
    const TMaskSubCol* col = cols.GetItem(n);
    std::string attrs;
    if (!col->Visible) attrs = "table:visibility=\"collapse\"";
    if (col->Width >= 0) AddWord(attrs, "table:style-name=\"rco" + std::to_string(n) + "\"");
    const std::int32_t level = col->OutlineLevel < 0 ? 0 : col->OutlineLevel;
    // The two loops bring the number of open groups to the level of this column; at most one of
    // them runs. Levels 0, 1, 2, 0 open one group before the second column and one before the
    // third, and close both before the fourth.
    for (; openLevel < level; ++openLevel) out += "<table:table-column-group>";
    for (; openLevel > level; --openLevel) out += "</table:table-column-group>";
    if (n + 1 == first) out += "<table:table-header-columns>";
    out += "<table:table-column" + (attrs.empty() ? std::string() : " " + attrs) + "/>";
    if (n + 1 == last) out += "</table:table-header-columns>";
  }
  // Closes the groups that are still open after the last column, which would otherwise stay
  // unbalanced when the table ends on an outlined one.
  for (; openLevel > 0; --openLevel) out += "</table:table-column-group>";
}

// ---- Measured fonts --------------------------------------------------------------

namespace {

// Uses the same bits as the style writers, 1, 2 and 8, so that a text is measured in the look it
// is written with.
TFontStyles FontStylesOfBits(std::int32_t bits) {
  TFontStyles styles;
  if (bits & 1) styles.Include(fsBold);
  if (bits & 2) styles.Include(fsItalic);
  if (bits & 8) styles.Include(fsUnderline);
  return styles;
}

// Decides which entries get a line in the RTF font table. A font measured in several sizes or
// styles has several entries, and only the one that was not marked as a duplicate takes a number.
// ListedNumber and GetFontTableRTF must both use this test, or the numbers in the rows would miss
// their fonts.
bool IsListedTextSize(const TTextSize& entry) { return entry.NameOnly || !entry.ListedDuplicate; }

}  // namespace

// Finds an entry by name, size and style, or by name alone for a name-only one, and adds it when
// it is missing. The returned pointer stays valid while the list grows or is reordered, because
// the list moves the owning pointers and not the entries.
TTextSize* TTextSizes::FindOrAdd(const std::string& name, std::int32_t size, std::int32_t style,
                                 bool nameOnly, bool inFront) {
  bool nameSeen = false;
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    TTextSize& entry = **it;
    if (entry.FontName != name) continue;
    nameSeen = true;
    if (entry.NameOnly != nameOnly) continue;
    if (!nameOnly && (entry.FontSize != size || entry.FontStyle != style)) continue;
    // Taken before the rotation, after which the iterator refers to another entry.
    TTextSize* found = it->get();
    if (inFront && it != FItems.begin()) {
      // Moves this one entry to the front and the ones before it back by one place: A, B, C
      // becomes C, A, B. The font numbers follow the order, so the list needs a new stamp.
      std::rotate(FItems.begin(), it, it + 1);
      FListStamp = NewListStamp();
    }
    return found;
  }
  auto entry = std::make_unique<TTextSize>();
  entry->FontName = name;
  entry->FontSize = size;
  entry->FontStyle = style;
  entry->NameOnly = nameOnly;
  // A further size or style of a font already in the list takes no number of its own; a name-only
  // entry is listed in any case.
  entry->ListedDuplicate = nameSeen && !nameOnly;
  // Leaves the measuring to a later call of Measurer, so adding an entry costs no canvas work. The
  // function holds this, so the list must stay at its address for as long as its entries are in
  // use.
  if (!nameOnly) entry->Measurer = [this](TTextSize& added) { Measure(added); };
  TTextSize* added = entry.get();
  FItems.insert(inFront ? FItems.begin() : FItems.end(), std::move(entry));
  FListStamp = NewListStamp();
  return added;
}

// One thread makes the stamps; the counter cannot run over in a process.
std::uint64_t TTextSizes::NewListStamp() {
  static std::uint64_t stamps = 0;
  return ++stamps;
}

// Every one-byte text is measured once here, so that the widths of cell
// texts are sums over the table and never reach the canvas again.
void TTextSizes::Measure(TTextSize& entry) {
  // Without a canvas the entry keeps the widths and the height it had.
  if (!FCanvas) return;
  TFont* font = FCanvas->Font();
  // The font belongs to the canvas and is shared with its other users, so its settings are kept
  // here and put back at the end.
  TFont saved;
  saved.Assign(font);
  font->SetName(entry.FontName);
  font->SetSize(entry.FontSize / 2);
  font->SetStyle(FontStylesOfBits(entry.FontStyle));
  // The widths are stored at twenty times the canvas width, but Height below keeps the canvas
  // unit; the two must not be mixed without scaling.
  for (int code = 0; code < 256; ++code)
    entry.Widths[code] = FCanvas->TextWidth(std::string(1, static_cast<char>(code))) * 20;
  entry.Height = FCanvas->TextHeight("A");
  font->Assign(&saved);
}

// Counts only listed entries, and gives -1 for an unknown name. With A in size 20, A in size 24
// and then B, the second A is passed over and B gets number 1.
std::int32_t TTextSizes::ListedNumber(const std::string& name) const {
  std::int32_t number = 0;
  // Compared without a call: an RTF row asks for the number of every cell.
  for (const auto& entry : FItems) {
    if (!IsListedTextSize(*entry)) continue;
    if (SameBytes(entry->FontName, name)) return number;
    ++number;
  }
  return -1;
}

// Numbers the fonts in list order from 0. Rows written before an entry was put in front carry the
// old numbers, so the table fits only rows made with the same order; the list stamp shows whether
// it has changed.
std::string TTextSizes::GetFontTableRTF() const {
  std::string table = "{\\fonttbl";
  std::int32_t number = 0;
  for (const auto& entry : FItems) {
    if (!IsListedTextSize(*entry)) continue;
    table += "\\f" + std::to_string(number++) + " " + RTFFontTableName(entry->FontName) + ";";
  }
  return table + "}";
}

// An unknown font gives an empty text, so the caller can tell it from font 0.
std::string TTextSizes::FontIndexRTF(const std::string& name) const {
  const std::int32_t number = ListedNumber(name);
  return number < 0 ? std::string() : std::to_string(number);
}

// Here a null entry or an unknown name falls back to 0, the first font of the table, so the result
// can always be written as a number.
std::int32_t TTextSizes::FontNumberRTF(const TTextSize* entry) const {
  if (!entry) return 0;
  const std::int32_t number = ListedNumber(entry->FontName);
  return number < 0 ? 0 : number;
}

QEL_RTTI(TRepStyle) {}

QEL_RTTI(TRepStyles) {}

// ---- Start-up -------------------------------------------------------------------

TTextSizes* RunTextSizes(TRF* run) {
  if (!run->FTextSizes) run->FTextSizes = new TTextSizes(run->Canvas());
  return run->FTextSizes;
}

TRepStyles* RunCellStyles(TRF* run) {
  if (!run->FStyles) run->FStyles = new TRepStyles(run->FRepType);
  // Set on each call and not only at creation, because the list outlives a change of the report
  // type of the run.
  run->FStyles->RepType = run->FRepType;
  return run->FStyles;
}

namespace {

// Takes the pointer by reference so that a new list lands in the field of the run. The TextStyles
// flag sends these lists through the text style branch of WriteStyleSheet.
TRepStyles* RunFlaggedStyles(TRF* run, TRepStyles*& styles) {
  if (!styles) {
    styles = new TRepStyles(run->FRepType);
    styles->TextStyles = true;
  }
  styles->RepType = run->FRepType;
  return styles;
}

}  // namespace

TRepStyles* RunTextStyles(TRF* run) { return RunFlaggedStyles(run, run->FStyles2); }
TRepStyles* RunFrameStyles(TRF* run) { return RunFlaggedStyles(run, run->FStyles3); }

TStringList* RunExtraFontNames(TRF* run) {
  if (!run->FStyleNames) run->FStyleNames = new TStringList;
  return run->FStyleNames;
}

TRepColors* RunColors(TRF* run) {
  if (!run->FColors) run->FColors = new TRepColors;
  return run->FColors;
}

// Collects what the run itself knows. Sheet names, headers and footers keep their defaults, so a
// caller that needs master pages has to pass parts of its own to WriteRunStyleSheet.
TOdsSheetParts RunOdsSheetParts(TRF* run) {
  TOdsSheetParts parts;
  parts.ExtraFontNames = RunExtraFontNames(run);
  parts.Cols = run->FMaskSubCols;
  parts.NoTableMode = run->FNoTableMode;
  parts.TextStyles = RunTextStyles(run);
  parts.FrameStyles = RunFrameStyles(run);
  parts.PageLayouts = run->FODSPageLayouts;
  return parts;
}

// Only a flat ODS document without given parts needs them built from the run; the other types
// ignore them.
void WriteRunStyleSheet(TRF* run, std::string& out, const TOdsSheetParts* odsParts) {
  if (run->FRepType != rtFlatODS || odsParts) {
    WriteStyleSheet(*RunCellStyles(run), out, run->FRepType, odsParts);
    return;
  }
  const TOdsSheetParts parts = RunOdsSheetParts(run);
  WriteStyleSheet(*RunCellStyles(run), out, run->FRepType, &parts);
}

// Without page objects the default settings apply. The rules go into the same list as the cell
// styles and are lost when that list is cleared, so they must be added again for each document.
void AddRunPageStyles(TRF* run) {
  const THLirnPageSettings settings = run->FHPages ? run->FHPages->Settings : THLirnPageSettings{};
  AddPageStyles(*RunCellStyles(run), settings, run->FDefFontName, run->FDefFontSize);
}

namespace {

// A new document starts with no styles, colours or inserted font names.
void ClearLirnRunStyles(TRF* run) {
  if (run->FStyles) run->FStyles->Clear();
  if (run->FStyles2) run->FStyles2->Clear();
  if (run->FStyles3) run->FStyles3->Clear();
  if (run->FStyleNames) run->FStyleNames->Clear();
  if (run->FColors) run->FColors->Clear();
}

// Setting the pointers to null lets a later request make a new list and makes a second call
// harmless.
void FreeLirnRunStyles(TRF* run) {
  delete run->FStyles;
  delete run->FStyles2;
  delete run->FStyles3;
  delete run->FStyleNames;
  delete run->FColors;
  run->FStyles = run->FStyles2 = run->FStyles3 = nullptr;
  run->FStyleNames = nullptr;
  run->FColors = nullptr;
}

// The entries stay until the context goes, even over a reset of the run:
// cell records of the columns point at them.
void InitializeQelLirnStyles() {
  TLirnServices& services = LirnServices();
  services.FindOrAddTextSize = [](TRF* run, const std::string& name, std::int32_t size,
                                  std::int32_t style, bool nameOnly, bool inFront) {
    return RunTextSizes(run)->FindOrAdd(name, size, style, nameOnly, inFront);
  };
  services.AddFontName = [](TRF* run, const std::string& name) {
    RunTextSizes(run)->AddFontName(name);
  };
  // Other units free their own objects through the same entry.
  services.ClearRunStyles = [next = services.ClearRunStyles](TRF* run) {
    ClearLirnRunStyles(run);
    if (next) next(run);
  };
  services.FreeRunObjects = [next = services.FreeRunObjects](TRF* run) {
    delete run->FTextSizes;
    run->FTextSizes = nullptr;
    FreeLirnRunStyles(run);
    if (next) next(run);
  };
}

// The constant exists for its initializer, which registers the start-up function before main runs;
// nothing here reads it, so the attribute keeps the compiler quiet.
[[maybe_unused]] const bool qelLirnStylesRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_Styles", &InitializeQelLirnStyles, nullptr});

}  // namespace

}  // namespace qel
