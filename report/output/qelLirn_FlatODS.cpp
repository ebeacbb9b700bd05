/*
 * Writes a report as one flat OpenDocument spreadsheet, a single XML document. Each table is
 * opened and closed through the PageTableMarkup entry, and closing it adds its view settings, page
 * layout, header and footer to lists kept on the run. The head is built from those lists and put
 * in front of the body, so the tables have to be closed first. A table's number, the count of
 * sheet names so far, ties it to its styles. A page break marks the next row, while a sheet break
 * closes the table so that the next row opens another.
 */
#include "report/output/qelLirn_FlatODS.h"

#include <cmath>
#include <cstdlib>

#include "core/qelunits.h"
#include "platform/rtl/codepages.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_RepClasses.h"
#include "report/engine/qelLirn_Values.h"
#include "report/output/qelLirn_HPages.h"
#include "report/output/qelLirn_PrintRows.h"
#include "report/output/qelLirn_Styles.h"

namespace qel {

namespace {

// Pairs of prefix and namespace name, written on the root element by OdsHeadLines. A prefix used
// anywhere in the document has to be listed here, and readers compare the names character by
// character.
constexpr const char* odsNamespaces[][2] = {
    {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
    {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
    {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"xlink", "http://www.w3.org/1999/xlink"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
    {"number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
    {"presentation", "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"},
    {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {"chart", "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"},
    {"dr3d", "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"},
    {"math", "http://www.w3.org/1998/Math/MathML"},
    {"form", "urn:oasis:names:tc:opendocument:xmlns:form:1.0"},
    {"script", "urn:oasis:names:tc:opendocument:xmlns:script:1.0"},
    {"config", "urn:oasis:names:tc:opendocument:xmlns:config:1.0"},
    {"ooo", "http://openoffice.org/2004/office"},
    {"ooow", "http://openoffice.org/2004/writer"},
    {"oooc", "http://openoffice.org/2004/calc"},
    {"dom", "http://www.w3.org/2001/xml-events"},
    {"xforms", "http://www.w3.org/2002/xforms"},
    {"xsd", "http://www.w3.org/2001/XMLSchema"},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
    {"rpt", "http://openoffice.org/2005/report"},
    {"of", "urn:oasis:names:tc:opendocument:xmlns:of:1.2"},
    {"xhtml", "http://www.w3.org/1999/xhtml"},
    {"grddl", "http://www.w3.org/2003/g/data-view#"},
    {"tableooo", "http://openoffice.org/2009/table"},
    {"drawooo", "http://openoffice.org/2010/draw"},
    {"calcext", "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"},
    {"loext", "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0"},
    {"field", "urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0"},
    {"formx", "urn:openoffice:names:experimental:ooxml-odf-interop:xmlns:form:1.0"},
    {"css3t", "http://www.w3.org/TR/css3-text/"},
};

// Adds the quotes and escapes nothing, so the text has to be fit for an attribute already.
std::string OdsQuoted(const std::string& text) { return "\"" + text + "\""; }

// The value goes in unescaped, which suits the booleans and numbers that the two helpers below
// pass.
std::string OdsConfigItem(const std::string& name, const char* type, const std::string& value) {
  return "<config:config-item config:name=" + OdsQuoted(name) + " config:type=" +
         OdsQuoted(type) + ">" + value + "</config:config-item>";
}
std::string OdsBoolItem(const std::string& name, bool value) {
  return OdsConfigItem(name, "boolean", value ? "true" : "false");
}
std::string OdsIntItem(const std::string& name, const char* type, std::int32_t value) {
  return OdsConfigItem(name, type, std::to_string(value));
}

void AddOdsSetting(std::string& settings, const std::string& item) {
  // The line break goes between items, so the list neither starts nor ends with one.
  if (!settings.empty()) settings += "\n";
  settings += item;
}

std::int32_t OdsTableCount(const TRF* run) {
  // While a table is open this is also its number, because its name joins the list before its
  // start tag is built.
  return run->FSheetNames ? run->FSheetNames->Count() : 0;
}

// Sheet names can come from data, so their XML specials are escaped: a
// bare "&" or "<" makes the whole document unloadable.
std::string OdsNameUtf8(const std::string& name) { return Cp1251ToUtf8(EscapeOdsAttribute(name)); }

// A header or footer text holding no markup is escaped and made the
// paragraph the format requires there; one holding "<" is markup the
// script wrote on purpose and goes as it is.
// A text as XML content: the markup characters escaped and the characters
// XML does not allow dropped.
std::string OdsHeaderFooterText(const std::string& text) {
  std::string out;
  // The ">" is replaced after the other escapes are in place, so the "&" of "&gt;" is not escaped
  // a second time.
  for (const char c : EscapeOdsAttribute(text)) {
    if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// A header or footer holding a "<" of the script's own is the script's
// markup, into which its data values go as text; any other is a paragraph of
// text.
std::string OdsHeaderFooterUtf8(const std::string& text) {
  // No text gives no paragraph at all, not an empty one.
  if (text.empty()) return "";
  bool markup = false;
  // A "<" that comes from data does not make the text markup. The script's text "Total " with the
  // data value "<5" stays plain and becomes a paragraph in which the "<" is escaped.
  ForEachMarkedPiece(text, [&markup](const std::string& piece, bool data) {
    markup = markup || (!data && piece.find('<') != std::string::npos);
  });
  if (markup) return Cp1251ToUtf8(PlaceMarkedData(text, OdsHeaderFooterText));
  return "<text:p>" + Cp1251ToUtf8(OdsHeaderFooterText(WithoutDataMarks(text))) + "</text:p>";
}

std::string OdsHeaderFooterStyle(const char* kind, const char* side, const std::string& text,
                                 std::int32_t space) {
  // The style element is written even without a text, but then with no properties.
  if (text.empty()) return std::string("<style:") + kind + "-style/>";
  // The side is the edge facing the table, bottom for a header and top for a footer, and the space
  // becomes the gap there. A negative space counts as 0.
  return std::string("<style:") + kind +
         "-style><style:header-footer-properties fo:min-height=\"4.99mm\" fo:margin-left=\"0mm\" "
         "fo:margin-right=\"0mm\" fo:margin-" + side + "=" +
         OdsQuoted(OdsMillimetres(std::max(space, 0)) + "mm") + "/></style:" + kind + "-style>";
}

std::string OdsTableName(TRF* run, std::int32_t level) {
  // The list is made with the first table and belongs to the run until FreeDocumentObjects deletes
  // it.
  if (!run->FSheetNames) run->FSheetNames = new TSheetNames();
  TGroupBys* levels = run->FCurPart ? &run->FCurPart->FGroupBys : nullptr;
  // A negative level stands for the deepest one. With no levels at all it stays negative, and the
  // numbered name below is used.
  if (level < 0 && levels) level = levels->Count() - 1;
  std::string name;
  const TLirnServices& services = LirnServices();
  // The level's own format needs both a valid level and a filled ExecuteFormat entry. Otherwise
  // the name is numbered: with two names in the list the next is "Sheet 3".
  if (levels && level >= 0 && level < levels->Count() && levels->GetItem(level)->SheetNameFormat &&
      services.ExecuteFormat)
    name = services.ExecuteFormat(run, levels->GetItem(level)->SheetNameFormat, 10, 10, 10, 0,
                                  nullptr, -1);
  else
    name = "Sheet " + std::to_string(run->FSheetNames->Count() + 1);
  // Two groups can yield the same name, and table names have to differ within a document.
  return run->FSheetNames->AddUnique(name);
}

bool OdsLastTitleLayerIsCurrent(const TRF* run) {
  // Layer and level both have to match, and a negative current level counts as 0. The layer is set
  // to glNone once its tag is written, so the tag is not written twice.
  return run->FPrintTitleLastLayer != glNone && run->FPrintTitleLastLayer == run->FCurLayer &&
         run->FPrintTitleLastLevel == std::max<std::int32_t>(run->FCurLayerLevel, 0);
}

bool OdsFirstTitleLayerIsCurrent(const TRF* run) {
  return run->FPrintTitleFirstLayer != glNone && run->FPrintTitleFirstLayer == run->FCurLayer &&
         run->FPrintTitleFirstLevel == std::max<std::int32_t>(run->FCurLayerLevel, 0);
}

// Something written since the start, the last break or a new sheet.
bool OdsWrittenSinceBreak(const TRF* run) {
  // These are the same three kinds that DocsWrittenSinceBreak tests; the two have to stay alike
  // for breaks to behave the same across report types.
  return run->FLastOutputKind != pltStart && run->FLastOutputKind != pltBreak &&
         run->FLastOutputKind != pltRTFSectionOrNewFile;
}

// The number of rows a row start tag stands for.
std::int32_t OdsRepeatedRows(const std::string& text, size_t start, size_t tagEnd) {
  static const std::string attr = "table:number-rows-repeated=\"";
  const size_t at = text.find(attr, start);
  // A match past the end of this tag belongs to a later row, so this one stands for a single row.
  if (at == std::string::npos || at > tagEnd) return 1;
  // A count that is zero, negative or not a number is taken as 1, so the row numbering always
  // moves on.
  const std::int32_t count = std::atoi(text.c_str() + at + attr.size());
  return count > 0 ? count : 1;
}

// The next table-row start tag at or after from (row groups and header-row
// elements are not rows); npos when there is none.
size_t OdsNextRowStart(const std::string& text, size_t from) {
  static const std::string tag = "<table:table-row";
  for (size_t at = text.find(tag, from); at != std::string::npos; at = text.find(tag, at + 1)) {
    // The character after the name tells a row from longer names such as "table:table-row-group".
    // Text that ends right after the name holds no complete tag and does not count.
    const char next = at + tag.size() < text.size() ? text[at + tag.size()] : '\0';
    if (next == ' ' || next == '>' || next == '/') return at;
  }
  return std::string::npos;
}

// Just past the end of the row whose start tag is at start.
size_t OdsRowEnd(const std::string& text, size_t start, size_t tagEnd) {
  // A self-closed row ends with its start tag: the "/" stands just before the ">" at tagEnd.
  if (tagEnd > start && text[tagEnd - 1] == '/') return tagEnd + 1;
  static const std::string end = "</table:table-row>";
  // Takes the first closing tag, which is the right one as long as no row holds another row. If it
  // is missing, the row runs to the end of the text.
  const size_t at = text.find(end, tagEnd);
  return at == std::string::npos ? text.size() : at + end.size();
}

void OdsMarkHeaderRowNumbers(TRF* run, std::string& text) {
  // Numbering goes on from FirstPageRows. With 2 rows there, title rows 3 to 4 and two single rows
  // in the text, the first row is number 3 and gets the opening tag before it; the second is
  // number 4 and gets the closing tag after it.
  std::int32_t number = run->FHPages ? run->FHPages->FirstPageRows : 0;
  for (size_t start = OdsNextRowStart(text, 0); start != std::string::npos;) {
    const size_t tagEnd = text.find('>', start);
    if (tagEnd == std::string::npos) return;
    const std::int32_t first = number + 1;
    number += OdsRepeatedRows(text, start, tagEnd);
    size_t end = OdsRowEnd(text, start, tagEnd);
    // A repeated row covers the range first to number. If it stands for rows 3 to 5 and the titles
    // start at row 4, the opening tag goes before the whole element, as it cannot be split.
    if (run->FPrintTitleRowFirst >= first && run->FPrintTitleRowFirst <= number) {
      static const std::string open = "<table:table-header-rows>";
      text.insert(start, open);
      // The inserted tag moves the row's end by its own length; without this the closing tag or
      // the next search would land inside the row.
      end += open.size();
      // Zero marks the opening as done. If the last title row is not in this text,
      // FPrintTitleRowLast stays set, and a later text gets the closing tag.
      run->FPrintTitleRowFirst = 0;
    }
    if (run->FPrintTitleRowLast >= first && run->FPrintTitleRowLast <= number) {
      text.insert(end, "</table:table-header-rows>");
      run->FPrintTitleRowLast = 0;
      return;
    }
    start = OdsNextRowStart(text, end);
  }
}

}  // namespace

std::string OdsMillimetres(double twips) {
  // A millimetre is about 56.6929 twips, and the result is rounded to two decimals: 1134 twips
  // give 20.0025 and so 20 mm.
  const double mm = std::round(twips / 56.6929 * 100.0) / 100.0;
  // A tiny negative value rounds to minus zero, which equals 0 and is replaced here so that no
  // sign is printed.
  return FloatToStrDot(mm == 0 ? 0.0 : mm);
}

// ---- Head and end ----------------------------------------------------------------------

std::vector<std::string> OdsHeadLines(TRF* run) {
  // Builds everything that stands before the first table in document order: settings, styles, then
  // the opening of the body. It changes none of the collected lists, so it can also be called just
  // to measure the head.
  std::vector<std::string> lines;
  lines.emplace_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  std::string start = "<office:document";
  for (const auto& ns : odsNamespaces)
    start += std::string(" xmlns:") + ns[0] + "=" + OdsQuoted(ns[1]);
  start += " office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">";
  lines.push_back(std::move(start));

  lines.emplace_back(
      "<office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
      "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
      "<config:config-item-map-named config:name=\"Tables\">");
  // Each entry is one closed table's view settings, complete with its map entry tags, as
  // AddOdsTableStyles made it.
  for (const std::string& entry : run->FODSTableSettings) lines.push_back(entry);
  lines.emplace_back("</config:config-item-map-named>");
  const TDocOptions& options = run->FDocOptions;
  // The script's choice wins; without one, tabs are shown from the second table on.
  const bool tabs = options.TabsGiven ? options.TabsShown : OdsTableCount(run) > 1;
  lines.push_back(OdsBoolItem("HasSheetTabs", tabs) + "\n" +
                  OdsBoolItem("HasColumnRowHeaders", options.HeadingsShown) + "\n" +
                  OdsBoolItem("ShowPageBreakPreview", options.View == 1 /* VIEW Print */));
  lines.emplace_back(
      "</config:config-item-map-entry></config:config-item-map-indexed>"
      "</config:config-item-set></office:settings>");

  TOdsSheetParts parts = RunOdsSheetParts(run);
  parts.HasSheetNames = true;
  parts.SheetCount = OdsTableCount(run);
  // The list holds header and footer in turn, so entries 0 and 1 are the first table's and 2 and 3
  // the second's. The bound keeps a pair without its footer from being read.
  for (size_t i = 0; i + 1 < run->FODSHeaderFooters.size(); i += 2) {
    parts.Headers.push_back(run->FODSHeaderFooters[i]);
    parts.Footers.push_back(run->FODSHeaderFooters[i + 1]);
  }
  std::string sheet;
  WriteRunStyleSheet(run, sheet, &parts);
  lines.push_back(std::move(sheet));
  lines.emplace_back("<office:body><office:spreadsheet>");
  // A script's texts in the head (its headers, styles and cell formats) end
  // their lines as the document does.
  for (std::string& line : lines)
    if (HasOtherLineBreaks(line, DocumentLineEnd(rtFlatODS)))
      line = WithLineEnds(line, DocumentLineEnd(rtFlatODS));
  return lines;
}

std::size_t OdsHeadSize(TRF* run) {
  // Each line counts one more for its line end: lines of 10 and 20 characters make 32. The whole
  // head is built for this, so a call costs as much as writing it.
  std::size_t size = 0;
  for (const std::string& line : OdsHeadLines(run)) size += line.size() + 1;
  return size;
}

// The table being written adds its settings, page layout, header and footer
// to the head when it closes: they are counted as if it had closed now.
std::size_t OdsHeadSizeOnceClosed(TRF* run) {
  // Without an open table there is nothing to add, and the plain size is right.
  const bool open = run->FHPages && run->FHPages->Count() > 0 && run->FHPages->Pages[0].TableOpen;
  if (!open) return OdsHeadSize(run);
  // The sizes are noted so that the trial entries can be cut off again. AddOdsTableStyles appends
  // to just these three lists; if it came to change anything else, that would have to be restored
  // here too.
  const size_t settings = run->FODSTableSettings.size();
  const size_t layouts = run->FODSPageLayouts.size();
  const size_t headersFooters = run->FODSHeaderFooters.size();
  AddOdsTableStyles(run);
  const std::size_t size = OdsHeadSize(run);
  // Without this the table would appear twice in the head once it really closes.
  run->FODSTableSettings.resize(settings);
  run->FODSPageLayouts.resize(layouts);
  run->FODSHeaderFooters.resize(headersFooters);
  return size;
}

void WriteOdsHead(TRF* run) {
  TRepLines& lines = PageLines(run, 0);
  // The lines are handed over in document order and have to keep it, since an XML declaration is
  // valid only at the very start.
  for (const std::string& line : OdsHeadLines(run)) lines.InsertHead(line, true);
}

// Closes the three elements that OdsHeadLines leaves open, innermost first. WriteDocumentEnd holds
// the same text of its own, so a change to one has to be made in both.
const char* OdsDocumentEnd() { return "</office:spreadsheet></office:body></office:document>"; }

// ---- Tables ------------------------------------------------------------------------------

std::string OdsTableStart(TRF* run, std::int32_t, std::int32_t level) {
  const std::string attrs = run->FCurPart ? run->FCurPart->FTableAttrs : std::string();
  std::string out = "<table:calculation-settings table:automatic-find-labels=\"false\" " + attrs + "/>";
  // The name has to be taken before the style number is built below, because it raises the count:
  // the first table gets "ta1".
  const std::string name = OdsTableName(run, level);
  // Kept in its escaped form until the table closes, when its settings entry is written under it.
  // A reader matches the two by name, so both have to come from this one value.
  run->FODSTableName = OdsNameUtf8(name);
  out += "<table:table table:name=" + OdsQuoted(run->FODSTableName) + " table:style-name=\"ta" +
         std::to_string(OdsTableCount(run)) + "\">";
  // Columns are declared before any row, as the format requires; without a column mask none are
  // written.
  if (run->FMaskSubCols)
    OdsTableColumns(out, *run->FMaskSubCols, run->FPrintTitleCols, run->FNoTableMode);
  return out;
}

std::string OdsTableEnd(TRF* run) {
  std::string out;
  // Title rows whose last layer is still current were not closed by a later text, so they are
  // closed here. Elements have to end from the inside out: header rows, then row groups, then the
  // table.
  if (OdsLastTitleLayerIsCurrent(run)) {
    out += "</table:table-header-rows>";
    run->FPrintTitleLastLayer = glNone;
  }
  for (std::int32_t i = 0; i < run->FODSGroupDepth; ++i) out += "</table:table-row-group>\n";
  out += "</table:table>";
  // Has to run while this table's name and number are still the current ones, before the next
  // table start replaces them.
  AddOdsTableStyles(run);
  return out;
}

// ---- Per-table styles --------------------------------------------------------------------

std::string OdsTableSettings(const TRF* run) {
  const TDocOptions& options = run->FDocOptions;
  std::string settings = OdsBoolItem("ShowGrid", options.GridShown);
  // A zoom of 0 or less is not written, which leaves the choice to the reader.
  if (options.Zoom > 0) AddOdsSetting(settings, OdsIntItem("ZoomValue", "int", options.Zoom));
  // Split position and first column of the right pane are the same number because columns count
  // from 0: with 2 frozen, columns 0 and 1 stay and the right pane starts at 2. The rows below
  // work the same way.
  if (run->FFreezeCols > 0) {
    AddOdsSetting(settings, OdsIntItem("HorizontalSplitMode", "short", 2));
    AddOdsSetting(settings, OdsIntItem("HorizontalSplitPosition", "int", run->FFreezeCols));
    AddOdsSetting(settings, OdsIntItem("PositionRight", "int", run->FFreezeCols));
  }
  if (options.FreezeRows > 0) {
    AddOdsSetting(settings, OdsIntItem("VerticalSplitMode", "short", 2));
    AddOdsSetting(settings, OdsIntItem("VerticalSplitPosition", "int", options.FreezeRows));
    AddOdsSetting(settings, OdsIntItem("PositionBottom", "int", options.FreezeRows));
  }
  return settings;
}

std::string OdsPageLayoutProps(const THLirnPageSettings& page, const TDocOptions& options) {
  std::string props;
  const auto add = [&props](const std::string& attr) {
    // The space goes between attributes only, so the result stays empty when nothing is set;
    // AddOdsTableStyles relies on that.
    if (!props.empty()) props += ' ';
    props += attr;
  };
  // A fixed print scale takes precedence, and the fit to pages is then not written at all.
  if (options.PrintScale > 0) {
    add("style:scale-to=" + OdsQuoted(std::to_string(options.PrintScale)));
  } else {
    if (options.FitWidth > 0) add("loext:scale-to-X=" + OdsQuoted(std::to_string(options.FitWidth)));
    if (options.FitHeight > 0)
      add("loext:scale-to-Y=" + OdsQuoted(std::to_string(options.FitHeight)));
  }
  // The margins are kept left, top, right, bottom.
  static constexpr struct {
    const char* Side;
    int Index;
  } margins[] = {{"top", 1}, {"bottom", 3}, {"left", 0}, {"right", 2}};
  // The index picks the side out of Margins, whose order differs from the one written here.
  for (const auto& margin : margins) {
    const std::int32_t twips = page.Margins[static_cast<size_t>(margin.Index)];
    // A margin of 0 is a real value and is written; a negative one means not given. For the paper
    // sizes below, 0 already means not given.
    if (twips >= 0)
      add(std::string("fo:margin-") + margin.Side + "=" + OdsQuoted(OdsMillimetres(twips) + "mm"));
  }
  if (page.Landscape) add("style:print-orientation=\"landscape\"");
  if (page.PaperWidth > 0) add("fo:page-width=" + OdsQuoted(OdsMillimetres(page.PaperWidth) + "mm"));
  if (page.PaperHeight > 0)
    add("fo:page-height=" + OdsQuoted(OdsMillimetres(page.PaperHeight) + "mm"));
  return props;
}

void AddOdsTableStyles(TRF* run) {
  // The entry carries the name exactly as the table's start tag does, already escaped and in
  // UTF-8.
  run->FODSTableSettings.push_back("<config:config-item-map-entry config:name=" +
                                   OdsQuoted(run->FODSTableName) + ">\n" +
                                   OdsTableSettings(run) + "\n</config:config-item-map-entry>\n");
  // Without page settings an empty set is used, so each table still gets its entries and the lists
  // stay in step.
  const THLirnPageSettings page = run->FHPages ? run->FHPages->Settings : THLirnPageSettings{};
  const std::string props = OdsPageLayoutProps(page, run->FDocOptions);
  std::string headerFooter;
  // Header and footer styles are added only if the page layout has at least one property of its
  // own.
  if (!props.empty())
    headerFooter = OdsHeaderFooterStyle("header", "bottom", page.HeaderText, page.HeaderSpace) +
                   OdsHeaderFooterStyle("footer", "top", page.FooterText, page.FooterSpace);
  // The number links the parts: table 2 has style "ta2", which names master page "mp2", and its
  // layout is "pm2". The numbers have to run without gaps in the order the tables close.
  const std::string n = std::to_string(OdsTableCount(run));
  run->FODSPageLayouts.push_back(
      "<style:style style:name=\"ta" + n + "\" style:family=\"table\" style:master-page-name=\"mp" +
      n + "\"></style:style><style:page-layout style:name=\"pm" + n + "\">\n" +
      "<style:page-layout-properties " + props + "/>\n" + headerFooter + "</style:page-layout>\n");
  // Header at even, footer at odd places: one pair a table.
  run->FODSHeaderFooters.push_back(OdsHeaderFooterUtf8(page.HeaderText));
  // An empty header or footer still takes its place, or the texts of later tables would move to
  // the wrong side.
  run->FODSHeaderFooters.push_back(OdsHeaderFooterUtf8(page.FooterText));
}

// ---- Header rows -----------------------------------------------------------------------

void UpdateOdsHeaderRows(TRF* run, std::string& text) {
  // One call does one of these steps. If the titles start and end in the same layer, this text
  // gets just the opening tag; the next text of that layer gets the closing one, or OdsTableEnd
  // writes it if the layer is still current.
  if (OdsFirstTitleLayerIsCurrent(run)) {
    text.insert(0, "<table:table-header-rows>");
    run->FPrintTitleFirstLayer = glNone;
  } else if (OdsLastTitleLayerIsCurrent(run)) {
    text += "</table:table-header-rows>";
    run->FPrintTitleLastLayer = glNone;
  } else if (run->FPrintTitleRowFirst > 0 || run->FPrintTitleRowLast > 0) {
    OdsMarkHeaderRowNumbers(run, text);
  }
}

// ---- Breaks ------------------------------------------------------------------------------

void OdsPageBreak(TRF* run, TGroupBy*, bool) {
  if (!OdsWrittenSinceBreak(run)) return;
  // Once the part is finished no row of it follows to carry the style, so an empty row with that
  // style makes the break.
  if (run->FODSPartFinished) {
    WriteToPage(run, 0, "<table:table-row table:style-name=\"rowPageBreak\"></table:table-row>",
                pltBreak);
    return;
  }
  // The next row written carries the page-break style.
  run->FODSBreakPending = true;
  // Nothing is written here, so the kind is set by hand; a second break before the next row then
  // does nothing.
  run->FLastOutputKind = pltBreak;
}

void NewOdsTableBreak(TRF* run, TGroupBy*, bool) {
  if (!OdsWrittenSinceBreak(run)) return;
  // The next row opens the next table under the next name.
  ClosePageTable(run, 0);
  // Closing the table writes an end tag for each open row group from this depth, so it may be set
  // to 0 only afterwards. Left as it was, the next table would close groups it never opened.
  run->FODSGroupDepth = 0;
  const auto& reset = LirnServices().ResetSheetState;
  // Gives the next table its frozen and title settings back and marks the output as a new sheet,
  // so that another break at once writes nothing.
  if (reset) reset(run);
}

// ---- Start-up ----------------------------------------------------------------------------

void InitializeQelLirnFlatODS() {
  TLirnServices& services = LirnServices();
  // The document frame's head and break steps for flat ODS.
  services.WriteOdsHead = &WriteOdsHead;
  services.OdsPageBreak = &OdsPageBreak;
  services.NewOdsTableBreak = &NewOdsTableBreak;
  // The tables of flat ODS pages; Excel-HTML keeps what another unit gives.
  services.PageTableMarkup = [next = services.PageTableMarkup](TRF* run, std::int32_t page,
                                                               bool open) -> std::string {
    // The entry set before is kept in next and called for the other report types, so the order in
    // which units start does not lose a handler.
    if (run->FRepType != rtFlatODS) return next ? next(run, page, open) : std::string();
    return open ? OdsTableStart(run, page, run->FTableOpenLevel) : OdsTableEnd(run);
  };
  // The collected tables go with the document.
  services.FreeDocumentObjects = [next = services.FreeDocumentObjects](TRF* run) {
    delete run->FSheetNames;
    // Set to null so that OdsTableName makes a new list for the next document and its numbering
    // starts again at 1.
    run->FSheetNames = nullptr;
    run->FODSTableName.clear();
    run->FODSTableSettings.clear();
    run->FODSPageLayouts.clear();
    run->FODSHeaderFooters.clear();
    // The earlier handler runs too, whatever the report type, since it may have objects of its own
    // to free.
    if (next) next(run);
  };
}

namespace {
// Registers the start-up step by its side effect; the value itself is not used, hence the
// attribute.
[[maybe_unused]] const bool qelLirnFlatODSRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_FlatODS", &InitializeQelLirnFlatODS, nullptr});
}  // namespace

}  // namespace qel
