// The fixed parts of the documents of bench/report_road's report, as the
// road's peer writes them around the rows (bench/report_peer.h): the head
// of each type with its style sheet (the text type has none). Texts are
// windows-1251 (the source's narrow literals are compiled so), those of
// flat ODS plain ASCII.
#pragma once

#include <string>
#include <string_view>

namespace bench::peer {

// The text stops inside an open table, so the rows come straight after it, and whoever writes the
// document must close the table, BODY and HTML elements at the end. The class numbers r0 to r8 are
// the contract with the row markup: renumbering one here changes the look of the cells that name
// it. Classes r3 to r6 and r8 leave out the top edge, the left edge or both. With cellspacing=0
// and no border-collapse, two touching 0.5PT edges would show as 1PT, so such cells rely on the
// neighbour above or to the left for the missing line.
constexpr std::string_view kHtmlHead =
    "<HTML>\n"
    "<HEAD>\n"
    "<META http-equiv=Content-Type CONTENT=\"text/html; charset=windows-1251\">\n"
    "<style><!--.r0{text-align:center;vertical-align:Top;border-left:solid Black 0.5PT;"
    "border-top:solid Black 0.5PT;border-right:solid Black 0.5PT;border-bottom:solid Black "
    "0.5PT;padding:0.5PT 0.5PT 0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;"
    "background:window;font-weight:400;font-style:normal;text-decoration:none;}\n"
    ".r1{text-align:left;vertical-align:Top;border-left:solid Black 0.5PT;border-top:solid "
    "Black 0.5PT;border-right:solid Black 0.5PT;border-bottom:solid Black 0.5PT;"
    "padding:0.5PT 0.5PT 0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;"
    "background:window;font-weight:400;font-style:normal;text-decoration:none;}\n"
    ".r2{text-align:right;vertical-align:Top;border-left:solid Black 0.5PT;border-top:solid "
    "Black 0.5PT;border-right:solid Black 0.5PT;border-bottom:solid Black 0.5PT;"
    "padding:0.5PT 0.5PT 0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;"
    "background:window;font-weight:400;font-style:normal;text-decoration:none;}\n"
    ".r3{text-align:left;vertical-align:Top;border-left:solid Black 0.5PT;border-top:none;"
    "border-right:solid Black 0.5PT;border-bottom:solid Black 0.5PT;padding:0.5PT 0.5PT "
    "0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;background:window;"
    "font-weight:400;font-style:normal;text-decoration:none;}\n"
    ".r4{text-align:center;vertical-align:Top;border-left:none;border-top:solid Black 0.5PT;"
    "border-right:solid Black 0.5PT;border-bottom:solid Black 0.5PT;padding:0.5PT 0.5PT "
    "0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;background:window;"
    "font-weight:400;font-style:normal;text-decoration:none;}\n"
    ".r5{text-align:left;vertical-align:Top;border-left:none;border-top:none;"
    "border-right:solid Black 0.5PT;border-bottom:solid Black 0.5PT;padding:0.5PT 0.5PT "
    "0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;background:window;"
    "font-weight:400;font-style:normal;text-decoration:none;}\n"
    ".r6{text-align:right;vertical-align:Top;border-left:none;border-top:none;"
    "border-right:solid Black 0.5PT;border-bottom:solid Black 0.5PT;padding:0.5PT 0.5PT "
    "0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;background:window;"
    "font-weight:400;font-style:normal;text-decoration:none;}\n"
    ".r7{text-align:left;vertical-align:Middle;border-left:none;border-top:none;"
    "border-right:none;border-bottom:none;padding:0PT 0.5PT 0PT 0.5PT;font-family:Times;"
    "font-size:10pt;color:#000000;background:#FFFFFF;font-weight:400;font-style:normal;"
    "text-decoration:none;}\n"
    ".r8{text-align:right;vertical-align:Top;border-left:solid Black 0.5PT;border-top:none;"
    "border-right:solid Black 0.5PT;border-bottom:solid Black 0.5PT;padding:0.5PT 0.5PT "
    "0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;background:window;"
    "font-weight:400;font-style:normal;text-decoration:none;}\n"
    "--></style>\n"
    "</HEAD>\n"
    "<BODY LeftMargin=0 TopMargin=0>\n"
    "<table style=\"border:none\" border=1 cellspacing=0 cellpadding=0 BorderColor=Black>\n";

// The class numbers mean other things here than in kHtmlHead: the borderless class is r4 here and
// r7 there, and r3 here is a right-aligned number with the format 0. Rows written for one head
// therefore can't be put under the other. The classes r6, r7 and r8 leave out their inner side
// edges, so cells r6, r7, r8 standing next to each other look like one box. The format written as
// \@ marks a cell as text, which keeps Excel from turning digits into numbers. The seven col
// elements at the end go with rows of seven columns.
constexpr std::string_view kExcelHead =
    "<HTML xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\n"
    "<HEAD>\n"
    "<META http-equiv=Content-Type CONTENT=\"text/html; charset=windows-1251\">\n"
    "<style><!--.r0{text-align:center;vertical-align:Top;border-left:solid Black 0.5PT;"
    "border-top:solid Black 0.5PT;border-right:solid Black 0.5PT;border-bottom:solid Black "
    "0.5PT;padding:0.5PT 0.5PT 0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;"
    "background:window;font-weight:400;font-style:normal;text-decoration:none;"
    "mso-number-format:\"\\@\";white-space:normal;}\n"
    ".r1{text-align:left;vertical-align:Top;border-left:solid Black 0.5PT;border-top:solid "
    "Black 0.5PT;border-right:solid Black 0.5PT;border-bottom:solid Black 0.5PT;"
    "padding:0.5PT 0.5PT 0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;"
    "background:window;font-weight:400;font-style:normal;text-decoration:none;"
    "mso-number-format:\"\\@\";white-space:nowrap;}\n"
    ".r2{text-align:right;vertical-align:Top;border-left:solid Black 0.5PT;border-top:solid "
    "Black 0.5PT;border-right:solid Black 0.5PT;border-bottom:solid Black 0.5PT;"
    "padding:0.5PT 0.5PT 0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;"
    "background:window;font-weight:400;font-style:normal;text-decoration:none;"
    "mso-number-format:\"General\";white-space:nowrap;}\n"
    ".r3{text-align:right;vertical-align:Top;border-left:solid Black 0.5PT;border-top:solid "
    "Black 0.5PT;border-right:solid Black 0.5PT;border-bottom:solid Black 0.5PT;"
    "padding:0.5PT 0.5PT 0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;"
    "background:window;font-weight:400;font-style:normal;text-decoration:none;"
    "mso-number-format:\"0\";white-space:nowrap;}\n"
    ".r4{text-align:left;vertical-align:Middle;border-left:none;border-top:none;"
    "border-right:none;border-bottom:none;padding:0PT 0.5PT 0PT 0.5PT;font-family:Times;"
    "font-size:10pt;color:#000000;background:#FFFFFF;font-weight:400;font-style:normal;"
    "text-decoration:none;}\n"
    ".r5{text-align:left;vertical-align:Top;border-left:solid Black 0.5PT;border-top:solid "
    "Black 0.5PT;border-right:solid Black 0.5PT;border-bottom:solid Black 0.5PT;"
    "padding:0.5PT 0.5PT 0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;"
    "background:window;font-weight:400;font-style:normal;text-decoration:none;"
    "mso-number-format:\"\\@\";white-space:normal;}\n"
    ".r6{text-align:right;vertical-align:Top;border-left:solid Black 0.5PT;border-top:solid "
    "Black 0.5PT;border-right:none;border-bottom:solid Black 0.5PT;padding:0.5PT 0.5PT 0.5PT "
    "0.5PT;font-family:Times;font-size:10pt;color:windowtext;background:window;"
    "font-weight:400;font-style:normal;text-decoration:none;mso-number-format:\"\\@\";"
    "white-space:nowrap;}\n"
    ".r7{text-align:right;vertical-align:Top;border-left:none;border-top:solid Black 0.5PT;"
    "border-right:none;border-bottom:solid Black 0.5PT;padding:0.5PT 0.5PT 0.5PT 0.5PT;"
    "font-family:Times;font-size:10pt;color:windowtext;background:window;font-weight:400;"
    "font-style:normal;text-decoration:none;mso-number-format:\"\\@\";white-space:nowrap;"
    "}\n"
    ".r8{text-align:right;vertical-align:Top;border-left:none;border-top:solid Black 0.5PT;"
    "border-right:solid Black 0.5PT;border-bottom:solid Black 0.5PT;padding:0.5PT 0.5PT "
    "0.5PT 0.5PT;font-family:Times;font-size:10pt;color:windowtext;background:window;"
    "font-weight:400;font-style:normal;text-decoration:none;mso-number-format:\"\\@\";"
    "white-space:nowrap;}\n"
    "table{mso-displayed-decimal-separator:\"\\,\";mso-displayed-thousand-separator:\" \";"
    "}\n"
    ".style0{mso-number-format:General;text-align:general;vertical-align:top;"
    "white-space:nowrap;mso-rotate:0;mso-background-source:auto;mso-pattern:auto;"
    "color:windowtext;font-size:10pt;font-weight:400;font-style:normal;text-decoration:none;"
    "font-family:\"Times\";mso-generic-font-family:auto;mso-font-charset:204;border:none;"
    "mso-protection:locked visible;mso-style-name:Обычный;mso-style-id:0;}\n"
    "--></style>\n"
    "<!--[if gte mso 9]><xml>\n"
    "<x:ExcelWorkbook><x:ExcelWorksheets><x:ExcelWorksheet><x:Name>Лист</x:Name>\n"
    "<x:WorksheetOptions><x:Print><x:ValidPrinterInfo/></x:Print>"
    "<x:NoSummaryRowsBelowDetail/><x:NoSummaryColumnsRightDetail/><x:Panes><x:Pane><x:Number>"
    "3</x:Number><x:ActiveRow>0</x:ActiveRow><x:ActiveCol>0</x:ActiveCol></x:Pane></x:Panes>"
    "<x:ProtectContents>False</x:ProtectContents><x:ProtectObjects>False</x:ProtectObjects>"
    "<x:ProtectScenarios>False</x:ProtectScenarios></x:WorksheetOptions>\n"
    "</x:ExcelWorksheet></x:ExcelWorksheets><x:HideWorkbookTabs/><x:ProtectStructure>"
    "False</x:ProtectStructure><x:ProtectWindows>False</x:ProtectWindows></x:ExcelWorkbook>\n"
    "</xml><![endif]-->\n"
    "</HEAD>\n"
    "<BODY LeftMargin=0 TopMargin=0>\n"
    "<table style=\"border:none\" cellspacing=0 cellpadding=0 BorderColor=Black><col><col>"
    "<col><col><col><col><col>\n";

// Three groups are opened here and two are closed (the empty colour table and the font table), so
// the outer rtf1 group stays open and the finished document needs one more closing brace after its
// rows. The ansicpg1251 word tells a reader how to decode bytes above 127 in the text that
// follows. Font f0 is the one entry of the font table, so rows can select no other number. RTF
// readers skip bare line breaks; the blank line adds to the bytes, not to the look.
constexpr std::string_view kRtfHead =
    "{\\rtf1\\ansi\\ansicpg1251 {\\colortbl}{\\fonttbl\\f0 Times;}\n"
    "\n";

// This part ends inside office:automatic-styles, which is where the cell styles have to go; it
// isn't well-formed XML until kOdsHeadEnd closes that element and the rest of the document closes
// the root. Prefixes used further on must be declared on this root element, such as loext, which
// the number styles of kOdsHeadEnd need. The view settings are tied to their table by the name
// "Sheet 1", so that name must stay the same as table:name in kOdsHeadEnd. The row styles RD and
// rowPageBreak differ in that the second starts a new page before its row.
constexpr std::string_view kOdsHeadStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
    "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\" "
    "xmlns:dr3d=\"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0\" "
    "xmlns:math=\"http://www.w3.org/1998/Math/MathML\" "
    "xmlns:form=\"urn:oasis:names:tc:opendocument:xmlns:form:1.0\" "
    "xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\" "
    "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" "
    "xmlns:ooo=\"http://openoffice.org/2004/office\" "
    "xmlns:ooow=\"http://openoffice.org/2004/writer\" "
    "xmlns:oooc=\"http://openoffice.org/2004/calc\" "
    "xmlns:dom=\"http://www.w3.org/2001/xml-events\" "
    "xmlns:xforms=\"http://www.w3.org/2002/xforms\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:rpt=\"http://openoffice.org/2005/report\" "
    "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
    "xmlns:xhtml=\"http://www.w3.org/1999/xhtml\" "
    "xmlns:grddl=\"http://www.w3.org/2003/g/data-view#\" "
    "xmlns:tableooo=\"http://openoffice.org/2009/table\" "
    "xmlns:drawooo=\"http://openoffice.org/2010/draw\" "
    "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
    "xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\" "
    "xmlns:field=\"urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0\" "
    "xmlns:formx=\"urn:openoffice:names:experimental:ooxml-odf-interop:xmlns:form:1.0\" "
    "xmlns:css3t=\"http://www.w3.org/TR/css3-text/\" office:version=\"1.2\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n"
    "<office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
    "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
    "<config:config-item-map-named config:name=\"Tables\">\n"
    "<config:config-item-map-entry config:name=\"Sheet 1\">\n"
    "<config:config-item config:name=\"ShowGrid\" config:type=\"boolean\">"
    "true</config:config-item>\n"
    "</config:config-item-map-entry>\n"
    "\n"
    "</config:config-item-map-named>\n"
    "<config:config-item config:name=\"HasSheetTabs\" config:type=\"boolean\">"
    "false</config:config-item>\n"
    "<config:config-item config:name=\"HasColumnRowHeaders\" config:type=\"boolean\">"
    "true</config:config-item>\n"
    "<config:config-item config:name=\"ShowPageBreakPreview\" config:type=\"boolean\">"
    "false</config:config-item>\n"
    "</config:config-item-map-entry></config:config-item-map-indexed>"
    "</config:config-item-set></office:settings>\n"
    "<office:font-face-decls>\n"
    "<style:font-face style:name=\"Liberation Sans\" svg:font-family=\"Liberation Sans\"/>"
    "\n"
    "</office:font-face-decls>\n"
    "<office:automatic-styles>\n"
    "<style:style style:name=\"rowPageBreak\" style:family=\"table-row\">"
    "<style:table-row-properties fo:break-before=\"page\" "
    "style:use-optimal-row-height=\"true\"/></style:style>\n"
    "<style:style style:name=\"RD\" style:family=\"table-row\"><style:table-row-properties "
    "style:use-optimal-row-height=\"true\"/></style:style>\n";

// The caption's cell style, without borders.
constexpr std::string_view kOdsCaptionStyle =
    "<style:style style:name=\"r5\" style:family=\"table-cell\" "
    "style:parent-style-name=\"Default\"><style:text-properties style:font-name=\"Liberation "
    "Sans\" fo:font-size=\"10pt\" fo:color=\"#000000\" fo:font-weight=\"normal\" "
    "fo:font-style=\"normal\" style:text-underline-style=\"none\"/>"
    "<style:table-cell-properties fo:border-left=\"none\" fo:border-top=\"none\" "
    "fo:border-right=\"none\" fo:border-bottom=\"none\" fo:background-color=\"#FFFFFF\" "
    "style:vertical-align=\"middle\"/><style:paragraph-properties fo:text-align=\"left\"/>"
    "</style:style>\n";

// A cell style of the body: bordered, aligned to the top, with its data
// style (if any), its wrapping and its alignment.
struct OdsCellStyle {
  // All four are views and own nothing, so the text behind them must outlive the struct; the table
  // in OdsHead uses literals, which do. They are filled by position and share one type, so
  // swapping two of them compiles without a word and gives a wrong style sheet. Name is what cells
  // refer to, DataStyle may be empty, and Wrap and Align go out as the values of fo:wrap-option
  // and fo:text-align.
  std::string_view Name, DataStyle, Wrap, Align;
};

// Adds one complete style element to the end of out and keeps what is there, so repeated calls
// build up a list. The fields are copied as they are, without XML escaping, so they must already
// be fit for a double-quoted attribute value. For r2 the variable parts come out as
// style:name="r2", style:data-style-name="cf0", fo:wrap-option="no-wrap" and fo:text-align="left".
inline void AppendOdsCellStyle(std::string& out, const OdsCellStyle& style) {
  out += "<style:style style:name=\"";
  out += style.Name;
  out += "\" style:family=\"table-cell\" style:parent-style-name=\"Default\"";
  // With no data style the whole attribute is left out, as an empty one would be a reference to a
  // style with no name. So r0 goes from the parent style directly to the closing bracket, while r4
  // gets style:data-style-name="cf1" in between. The names cf0 and cf1 are defined later, in
  // kOdsHeadEnd; the link is by name, so the definition may follow its use.
  if (!style.DataStyle.empty()) {
    out += " style:data-style-name=\"";
    out += style.DataStyle;
    out += '"';
  }
  // The leading bracket ends the start tag that was left open above, so further attributes of
  // style:style have to be added before this point. The font name must match the font-face
  // declared in kOdsHeadStart. The literal breaks off just after the opening quote of
  // fo:wrap-option.
  out += "><style:text-properties style:font-name=\"Liberation Sans\" fo:font-size=\"10pt\" "
         "fo:font-weight=\"normal\" fo:font-style=\"normal\" style:text-underline-style=\"none\"/>"
         "<style:table-cell-properties fo:border-left=\"0.5PT solid #000000\" "
         "fo:border-top=\"0.5PT solid #000000\" fo:border-right=\"0.5PT solid #000000\" "
         "fo:border-bottom=\"0.5PT solid #000000\" style:vertical-align=\"top\" fo:wrap-option=\"";
  // Wrap completes the quoted value begun above, and the next literal closes that quote and opens
  // the one for Align. The order of these appends is therefore the syntax of the element: moving
  // or dropping one leaves broken XML.
  out += style.Wrap;
  out += "\"/><style:paragraph-properties fo:text-align=\"";
  out += style.Align;
  out += "\"/></style:style>\n";
}

// Holds the data styles that the cell styles name, then closes the style sheet and opens the
// table, leaving table, spreadsheet, body and root for the end of the document. Style cf0 shows 5
// March 2024 as 05.03.2024. Style cf1 picks by sign: 1234 goes to cf1P, grouped and without
// decimals; -5 goes to cf1N, which is red and writes its minus as literal text; 0 goes to cf1Z and
// shows as 0. The names ta1, mp1 and pm1 form a chain from table to master page to page layout, so
// they must be renamed together.
constexpr std::string_view kOdsHeadEnd =
    "<number:date-style style:name=\"cf0\"><number:day number:style=\"long\" /><number:text>"
    ".</number:text><number:month number:style=\"long\" /><number:text>.</number:text>"
    "<number:year number:style=\"long\" /></number:date-style>\n"
    "<number:number-style style:name=\"cf1P\"><number:number number:min-integer-digits=\"1\" "
    "number:decimal-places=\"0\" loext:min-decimal-places=\"0\" number:grouping=\"true\"/>"
    "</number:number-style>\n"
    "<number:number-style style:name=\"cf1N\"><style:text-properties fo:color=\"#FF0000\"/>"
    "<number:text>-</number:text><number:number number:min-integer-digits=\"1\" "
    "number:decimal-places=\"0\" loext:min-decimal-places=\"0\" number:grouping=\"true\"/>"
    "</number:number-style>\n"
    "<number:number-style style:name=\"cf1Z\"><number:number "
    "number:min-integer-digits=\"1\"/></number:number-style>\n"
    "<number:text-style style:name=\"cf1\"><style:map style:condition=\"value()&gt;0\" "
    "style:apply-style-name=\"cf1P\"/><style:map style:condition=\"value()&lt;0\" "
    "style:apply-style-name=\"cf1N\"/><style:map style:condition=\"value()=0\" "
    "style:apply-style-name=\"cf1Z\"/></number:text-style>\n"
    "\n"
    "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"mp1\">"
    "</style:style><style:page-layout style:name=\"pm1\">\n"
    "<style:page-layout-properties />\n"
    "</style:page-layout>\n"
    "\n"
    "</office:automatic-styles>\n"
    "<office:master-styles>\n"
    "<style:master-page style:name=\"mp1\" style:page-layout-name=\"pm1\">\n"
    "</style:master-page>\n"
    "</office:master-styles>\n"
    "<office:body><office:spreadsheet>\n"
    "<table:calculation-settings table:automatic-find-labels=\"false\" /><table:table "
    "table:name=\"Sheet 1\" table:style-name=\"ta1\">\n";

// The head of flat ODS: its start, the cell styles r0 to r7 (r5 the
// caption's), and the rest of its style sheet up to the table.
inline const std::string& OdsHead() {
  // The text is put together on the first call and kept for the life of the program; later calls
  // return the same string, and the language makes the first call run once even when threads race
  // for it. Callers get a const reference, so a document that goes on with rows must start from a
  // copy.
  static const std::string head = [] {
    // Array order is the order of the styles in the output. Styles r6 and r7 are the wrapping
    // twins of r1 and r2. The r5 row holds its place in the sequence: its empty fields are never
    // written, because the loop puts kOdsCaptionStyle there instead.
    constexpr OdsCellStyle kBody[] = {
        {"r0", "", "wrap", "center"},   {"r1", "", "no-wrap", "left"},
        {"r2", "cf0", "no-wrap", "left"}, {"r3", "", "no-wrap", "end"},
        {"r4", "cf1", "no-wrap", "end"},  {"r5", "", "", ""},
        {"r6", "", "wrap", "left"},     {"r7", "cf0", "wrap", "left"},
    };
    std::string text(kOdsHeadStart);
    for (const OdsCellStyle& style : kBody) {
      // The views are compared by content, not by address. The caption can't go through
      // AppendOdsCellStyle, which always draws four borders and aligns to the top. The name r5 is
      // also written inside kOdsCaptionStyle, so both must change together; if just the array
      // entry were renamed, it would take the other branch and produce empty wrap and alignment
      // values.
      if (style.Name == "r5")
        text += kOdsCaptionStyle;
      else
        AppendOdsCellStyle(text, style);
    }
    // This has to come after the loop, since it closes office:automatic-styles and ends inside the
    // table; a style added later would land among the rows.
    text += kOdsHeadEnd;
    return text;
  }();
  return head;
}

}  // namespace bench::peer
