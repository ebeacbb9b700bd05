// Cell styles of report documents: the style words that the writers put
// into their documents, and the CSS and OpenDocument texts of a cell record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/collection.h"

#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_RunState.h"
#include "report/engine/qelLirn_Types.h"

namespace qel {

class TCanvas;
class TStrings;

// The suffix of the RTF border control word ("\brdr" + word) of a line
// style; no line writes as a solid one.
const char* LineStyleToRTF(TLineStyle style);
// The CSS and OpenDocument words of a line style, each ending in a blank.
const char* CssLineStyle(TLineStyle style);
const char* OdsLineStyle(TLineStyle style);

// Appends the length converted from one unit to the other, with "." as the
// decimal separator, followed by the unit word of the target ("PT" ...).
void AppendMeasure(std::string& out, double value, TMeasUnit from, TMeasUnit to,
                   std::int32_t charWidth);

// Appends the CSS declarations of a record: the body of its class in an
// HTML or Excel-HTML style sheet.
void CellStyleCss(std::string& out, const TCellProp& props);

// OpenDocument styles of a flat ODS document. Font and data-style names are
// escaped for the attribute they stand in.
std::string OdsTextProperties(const TCellProp& props);
std::string OdsTextStyle(const std::string& name, const TCellProp& props);
std::string OdsCellStyle(const std::string& name, const TCellProp& props);
// A table-row style; a negative height leaves the height to the reader.
void OdsRowStyle(std::string& out, const std::string& name, double heightMM, bool pageBreak);

// "&", "<" and double quotes as entities, for a text inside an XML
// attribute value.
std::string EscapeOdsAttribute(const std::string& text);

// ---- Measured fonts of a run ---------------------------------------------------------

// The fonts of one report run: measured entries give the widths of texts
// without touching the canvas again, and the listed entries make the RTF
// font table. An entry is listed when it is name-only or the first measured
// entry of its name. Entries live as long as the table; cell records point
// at them.
class TTextSizes {
public:
  // The canvas measures the fonts; it is not owned.
  explicit TTextSizes(TCanvas* canvas) : FCanvas(canvas), FListStamp(NewListStamp()) {}
  TTextSizes(const TTextSizes&) = delete;
  TTextSizes& operator=(const TTextSizes&) = delete;

  // The entry of the font (size in half points, style bits 1, 2, 8), added
  // when missing, to be measured on the canvas when first asked
  // (TTextSize::MeasureOnce); a name-only entry matches by name alone.
  // inFront moves the entry, found or new, to the first place.
  TTextSize* FindOrAdd(const std::string& name, std::int32_t size, std::int32_t style,
                       bool nameOnly, bool inFront);
  TTextSize* AddFontName(const std::string& name) { return FindOrAdd(name, 0, 0, true, false); }

  // "{\fonttbl\f0 Name;\f1 Name;}" over the listed entries.
  std::string GetFontTableRTF() const;
  // The RTF font number of the first listed entry of the name, as text; ""
  // when no entry has the name.
  std::string FontIndexRTF(const std::string& name) const;
  // The same number as a number; -1 when no entry has the name.
  std::int32_t FontNumberOfName(const std::string& name) const { return ListedNumber(name); }
  // The same number for an entry; 0 when its name is not listed.
  std::int32_t FontNumberRTF(const TTextSize* entry) const;

  int Count() const { return static_cast<int>(FItems.size()); }
  TTextSize* Items(int index) const { return FItems[index].get(); }
  void Clear() {
    FItems.clear();
    FListStamp = NewListStamp();
  }
  // What the font numbers were found in: a stamp that no other table and no
  // other order or number of this table's entries has had in the process,
  // so that a number found once under it holds while the stamp stays.
  std::uint64_t ListStamp() const { return FListStamp; }

private:
  static std::uint64_t NewListStamp();
  void Measure(TTextSize& entry);
  // The position of the name among the listed entries, -1 when none.
  std::int32_t ListedNumber(const std::string& name) const;

  TCanvas* FCanvas;
  std::vector<std::unique_ptr<TTextSize>> FItems;
  std::uint64_t FListStamp;
};

// The run's text sizes, made on first use for the run's window canvas; the
// run frees them when it goes.
TTextSizes* RunTextSizes(TRF* run);

// ---- Named styles of a run ----------------------------------------------------------

enum TRepStyleType : std::int32_t {
  rstFix,    // a fixed text, written unchanged
  rstFrame,  // taken over from an inserted text
  rstCalc,   // computed from a cell record
};

class TRepStyle : public TCollectionItem {
  QEL_CLASS(TRepStyle, TCollectionItem)

public:
  explicit TRepStyle(TCollection* collection) : TCollectionItem(collection) {}

  TRepStyleType Kind = rstCalc;
  std::string Name;
  TCellProp Props;          // of a calculated style
  std::string NewName;      // while inserted styles are merged
  bool IsClass = false;     // written with a leading "." in CSS
  std::string Text;         // the body: CSS declarations or an OpenDocument element
  std::int32_t NamePos = 0; // where the name stands in Text
};

class TRepStyles : public TCollection {
  QEL_CLASS(TRepStyles, TCollection)

public:
  explicit TRepStyles(TRepType type)
      : TCollection(TRepStyle::StaticClass()), RepType(type), FMemberStamp(NewMemberStamp()) {}

  TRepStyle* GetItem(int index) const { return static_cast<TRepStyle*>(Items(index)); }
  // A stamp that no other collection of styles has had in the process and
  // that this one changes whenever a style leaves it: a style found under
  // the stamp is still one of the collection's while the stamp stays.
  std::uint64_t MemberStamp() const { return FMemberStamp; }

  // The first style of any kind that makes the same style as the record,
  // else a new calculated class style named prefix + the number of styles
  // before it in upper-case hexadecimal ("r9", "rA", "r10").
  TRepStyle* AddCalc(const TCellProp& props, const std::string& prefix);
  // The first calculated style of the record, else AddCalc with "r".
  TRepStyle* FindCalc(const TCellProp& props);
  TRepStyle* AddFix(const std::string& name, const std::string& text, bool isClass);
  TRepStyle* AddFrame(const std::string& name, const std::string& text, bool isClass);
  // The name of the first style whose text is the given one once the
  // "style:name" and "style:apply-style-name" attributes are left out of
  // both; "" when none.
  std::string FindByText(const std::string& text) const;
  int IndexOfName(const std::string& name) const;
  // Keeps only the frame styles.
  void DeleteNonFrame();

  TRepType RepType;
  bool TextStyles = false;

protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

private:
  static std::uint64_t NewMemberStamp();
  TRepStyle* AddStyle(TRepStyleType kind, const std::string& name, const std::string& text,
                      bool isClass);

  std::uint64_t FMemberStamp;
};

// ---- Style sheets -------------------------------------------------------------------

// The style sheet of the styles for the report type: for HTML and
// Excel-HTML a "<style>" element of the classes (nothing without styles);
// for flat ODS text styles (TextStyles set) their elements line by line.
// RTF leaves out as it was; any other type makes it empty.
struct TOdsSheetParts;
void WriteStyleSheet(const TRepStyles& styles, std::string& out, TRepType type,
                     const TOdsSheetParts* odsParts = nullptr);

// What the style sheet of a flat ODS document takes from its run besides
// the cell styles.
struct TOdsSheetParts {
  const TStrings* ExtraFontNames = nullptr;  // of inserted texts
  const TMaskSubCols* Cols = nullptr;        // of the horizontal page
  bool NoTableMode = false;
  const TRepStyles* TextStyles = nullptr;
  const TRepStyles* FrameStyles = nullptr;
  std::vector<std::string> PageLayouts;
  // One master page a sheet name, when the run has its sheet names; the
  // header and footer of sheet n (index n - 1), "" for none.
  bool HasSheetNames = false;
  int SheetCount = 0;
  std::vector<std::string> Headers;
  std::vector<std::string> Footers;
};

// The font faces, automatic styles and master pages of a flat ODS document.
void WriteOdsCellStyleSheet(const TRepStyles& styles, std::string& out,
                            const TOdsSheetParts& parts);

// The fixed styles of an Excel-HTML document: the table's separators, the
// page's margins, header and footer, and the normal style "style0" in the
// default font (size in half points).
void AddPageStyles(TRepStyles& styles, const THLirnPageSettings& page,
                   const std::string& defFontName, std::int32_t defFontSize);

// ---- The styles of a run -----------------------------------------------------------

class TRepColors;
class TStringList;

// The run's style collections and colour table, made on first use and
// freed with the run; a reset of the run empties them. The cell styles
// always answer for the run's current report type.
TRepStyles* RunCellStyles(TRF* run);
// Styles of inline text spans ("t" names) and the frame styles that a flat
// ODS style sheet writes unchanged.
TRepStyles* RunTextStyles(TRF* run);
TRepStyles* RunFrameStyles(TRF* run);
// Font names of inserted OpenDocument texts, written as font faces.
TStringList* RunExtraFontNames(TRF* run);
TRepColors* RunColors(TRF* run);

// What a flat ODS style sheet takes from the run: the extra font names, the
// output columns, the no-table mode, the text and frame styles and the page
// layouts. The sheets' master pages are the document writer's to add.
TOdsSheetParts RunOdsSheetParts(TRF* run);
// The style sheet of the run's cell styles for its report type.
void WriteRunStyleSheet(TRF* run, std::string& out, const TOdsSheetParts* odsParts = nullptr);
// The Excel-HTML page styles from the run's page settings and default font.
void AddRunPageStyles(TRF* run);

// The column styles "rco0".."rcoN" of the page's output columns, one a line,
// a width only for columns that have one; nothing in the no-table mode.
void OdsColumnStyles(std::string& out, const TMaskSubCols& cols, bool noTableMode);
// The table-column elements of a flat ODS table: hidden columns collapsed,
// outline levels as column groups, and the print-title range ("$A:$C", "B")
// as the header columns; nothing in the no-table mode.
void OdsTableColumns(std::string& out, const TMaskSubCols& cols, const std::string& printTitleCols,
                     bool noTableMode);

}  // namespace qel
