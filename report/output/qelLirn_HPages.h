// Horizontal pages: the columns of a part that do not fit the paper or the
// CONSTRAINT limits are cut into pages, through columns repeated on each;
// every page gets its row templates over its output sub-columns and its own
// output lines, and the pages are joined into one stream when a table or
// the document ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TVirRow;

// ---- Output lines -----------------------------------------------------------------

struct TRepLine {
  std::string Text;
  bool LineBreak = true;  // a line end follows when the lines are saved
};

// The output lines of a page, in order, each with its line-break flag, and
// the head insertion point: document heads are written last and land in
// front of the body already collected. A long document never sits in
// memory whole: past a bound the body lines go to an unnamed temporary file
// (gone with the process), keeping only the last line, the one the writers
// reach back to. The file holds the lines as the saved document will, each
// with its line end, so that saving copies it whole instead of line by line.
class TRepLines {
public:
  // The bound is small enough for the lines held to stay in the processor's
  // cache between their writing and their spooling.
  // A body spooled past headRoomAfter bytes may move behind room for the
  // head (see LeaveRoomForHead).
  explicit TRepLines(std::size_t spoolBound = 256u << 10,
                     std::uint64_t headRoomAfter = std::uint64_t{16} << 20);
  ~TRepLines();
  TRepLines(const TRepLines&) = delete;
  TRepLines& operator=(const TRepLines&) = delete;

  void Add(const std::string& text, bool lineBreak);
  // The same, taking the text's memory: text is left with a spare buffer to
  // write the next line over (holding a line already saved), or empty.
  void Take(std::string& text, bool lineBreak);
  // At the head insertion point, which moves past the new line.
  void InsertHead(const std::string& text, bool lineBreak);
  void ClearLastBreak();
  // Nothing left; the insertion point goes back to 0.
  void Clear();

  std::int32_t Count() const;
  std::int32_t HeadPoint() const { return static_cast<std::int32_t>(FHead.size()); }
  // The last line, nil while there is none.
  const TRepLine* Last() const;
  // The lines of other (its head first) appended here; other is left empty.
  void AppendFrom(TRepLines& other);
  // The lines as a saved document holds them: a line with its flag ends
  // with the line end.
  std::string SavedText() const;
  // The saved text written to an open file from its current position;
  // false, with errno telling why, when a write fails.
  bool WriteSaved(int file) const;
  // The same, the lines left empty (also when a write fails): the spooled
  // body is copied a piece at a time and each piece's room given back.
  bool WriteSavedAndClear(int file);
  // The temporary file is made in the folder of the named file when it can
  // be (the name is read when the file is made, and must outlive the lines),
  // else in the system's temporary folder.
  void SpoolBeside(const std::string* fileName);
  // The same with the name asked for when the file is made: a document is
  // often named only when it is saved, its folder known long before.
  void SpoolBeside(std::function<std::string()> fileName) { FSpoolNear = std::move(fileName); }
  // Whether body lines are held in the temporary file.
  bool Spooled() const { return FSpoolCount > 0; }
  // How a line with its break flag ends in the saved document: a line feed,
  // or what lineEnd tells when the lines are written (a text document's
  // CR LF); the lines of one document all end alike.
  void EndLinesWith(std::function<std::string_view()> lineEnd) { FLineEnd = std::move(lineEnd); }
  std::string_view LineEnd() const { return FLineEnd ? FLineEnd() : std::string_view("\n"); }
  // What a document asks of the room for its head: the size the head would
  // take now (0: no room), and whether the body must follow the head with
  // nothing between them, the room then being exactly that size.
  struct TRepHeadRoom {
    std::size_t Size = 0;
    bool Exact = false;
  };
  // For a document whose head may still grow while its body is written (an
  // XML document): once a body spooled beside its file passes the bound, it
  // moves behind room for the head, what headSize tells the head will take
  // (0: no room) and whole blocks more for what it may add, so that saving
  // writes the head into the room and the spool becomes the file instead of
  // being copied into it. The blocks the head leaves are taken out of the
  // file then. On a file system that cannot take blocks out of a file (a
  // memory file system) the room is the size told alone, as an exact room
  // is; wherever the head does not fill its room to the byte, the body is
  // copied behind the head, so that the head is always followed by its body
  // with no blanks between.
  void LeaveRoomForHead(std::function<std::size_t()> headSize) {
    FHeadRoom = [size = std::move(headSize)] { return TRepHeadRoom{size(), false}; };
  }
  // The same, the document telling which room it takes. An exact room is
  // left as soon as the body first spools beside its file, and asked again
  // when the body passes the bound, moving the body once should the head
  // have changed its size meanwhile: a document whose head only lists what
  // its first rows use (an RTF document's colour and font tables) then
  // keeps its body where it was first written.
  void LeaveRoomForHead(std::function<TRepHeadRoom()> headRoom) { FHeadRoom = std::move(headRoom); }
  // Saves the lines under the file's system name that way: the head in
  // what is left of the room, the body held in memory behind the spool, and
  // the spool linked under the name; a body spooled beside the file without
  // a head is saved so without room. True when saved, the lines left empty;
  // false, the lines as they were, without room, when the head does not
  // fill what is left of the room exactly (it outgrew it; in an exact room,
  // it takes other than its size; otherwise it leaves room that cannot be
  // taken out), or when the file may not take the name's place (see
  // RepLinesLinkAs).
  bool SaveInPlace(const std::string& systemName);

private:
  bool OpenSpool();
  // The first count body lines to the file; the rest move to the front.
  void SpoolOut(std::size_t count);
  void AppendSpoolOf(const TRepLines& other);
  void Added(std::size_t size);
  bool WriteSavedBy(int file, bool releaseSpool) const;
  void MakeRoomForHead();
  bool GiveBackSpareRoom(std::size_t headSize);
  void LeaveExactRoomAtStart();

  std::vector<TRepLine> FHead;
  // After the spooled lines, the first FBodyCount slots (the last line is
  // always here); the slots past them keep their memory for the next lines.
  std::vector<TRepLine> FBody;
  std::size_t FBodyCount = 0;
  std::FILE* FSpool = nullptr;  // written and read through its descriptor only
  bool FSpoolBeside = false;    // in the folder of the named file
  std::size_t FSpoolCount = 0;  // lines in the file
  std::uint64_t FSpoolBase = 0;  // where they start: the room left for the head
  std::uint64_t FSpoolBytes = 0;
  std::size_t FBodyBytes = 0;
  std::size_t FBound;
  std::function<std::string()> FSpoolNear;
  std::function<std::string_view()> FLineEnd;
  std::string FSpoolPlace;  // the name the spool was made beside
  std::function<TRepHeadRoom()> FHeadRoom;
  std::uint64_t FHeadRoomAfter;
  bool FHeadRoomAsked = false;
  bool FHeadRoomExact = false;  // the body follows the head with nothing between
};

// ---- Group row templates ----------------------------------------------------------

// The templates of one grouping level on one page; each may be absent.
struct TGrpRow {
  std::unique_ptr<TVirRow> HeadRow;
  std::unique_ptr<TVirRow> NumColsRow;
  std::unique_ptr<TVirRow> TotalsRow;
};

// What a part keeps per page besides its body and text rows: one TGrpRow per
// grouping level, and the texts its templates show that no column holds
// (the text row's text, united headers, numbers, the legend).
class TGrpRows {
public:
  TGrpRows();
  ~TGrpRows();
  std::vector<TGrpRow> Items;
  std::string TextRowText;
  std::string LegendText;
  TCellProp LegendProps;  // the legend cell's, merged as each totals row is written
  std::deque<std::string> Texts;  // stable addresses for the cells
  std::deque<TCellProp> Props;
};

// ---- Pages ------------------------------------------------------------------------

// What ends the lines of a document of the type: CR LF in a text document,
// as its rows' lines are joined, a line feed in every other.
std::string_view DocumentLineEnd(TRepType type);
// Whether the text holds a line break other than lineEnd: a lone CR or LF,
// or a CR LF pair in a document of line feeds.
bool HasOtherLineBreaks(const std::string& text, std::string_view lineEnd);
// The text with every line break in it (CR LF, a lone CR or LF) made lineEnd.
std::string WithLineEnds(const std::string& text, std::string_view lineEnd);

// A new last page with its table closed and its lines; every page but the
// first defers its first table open. Every part gets its page-row record.
THLirnPage& AddHPage(TRF* run);
TRepLines& PageLines(TRF* run, std::int32_t page);  // 0-based
// The group rows of the current part on a page (made on first use).
TGrpRows& PageGrpRows(TRF* run, std::int32_t page);

// The through mark of every column from the THROUGH masks, and its empty
// values from the EMPTY lists.
void MarkThroughAndEmptyCols(TRF* run);

// One column as the distribution sees it: its width with separators, its
// sub-columns, and the marks that decide where it goes.
struct TDistCol {
  std::int32_t Width = 0;
  std::int32_t SubCols = 1;
  bool Visible = true;
  bool Through = false;
  std::int32_t Together = 0;
};

struct TDistLimits {
  std::int32_t MaxWidth = -1;
  std::int32_t MaxCols = -1;
  std::int32_t MaxMaskCols = -1;
};

// Puts the columns on pages: pages gets each column's page (1-based; 0 for
// through and invisible columns), widths each page's width. Answers the
// number of pages (at least 1).
std::int32_t DistributeWidths(const std::vector<TDistCol>& cols, const TDistLimits& limits,
                              std::vector<std::int32_t>& pages,
                              std::vector<std::int32_t>& widths);

// A width over count sub-columns; given holds the fixed widths of some of
// them (below 0: none), the rest share what is left, the first of them
// taking the remainder.
std::vector<std::int32_t> SplitSubColWidths(std::int32_t width, std::int32_t count,
                                            const std::vector<std::int32_t>& given);

// The steps of the layout, and the layout itself.
void FitToMaskGrid(TRF* run);
void DistributeColumns(TRF* run);
void StretchColumns(TRF* run);
void LayoutPages(TRF* run);

// The visible-column numbers a level's totals legend covers: those given
// with the legend, else from the first column up to the one before the first
// column that shows a total. False when the level has no legend or the range
// is empty.
bool PickLegendCols(TRF* run, const TGroupBy& level, std::int32_t& from, std::int32_t& to);

// Joins every later page's lines to the first page's and deletes them; with
// finish the document is ended too.
void FlushPages(TRF* run, bool finish);

}  // namespace qel
