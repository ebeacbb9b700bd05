// Enumerations shared by the report engine, the report model and the document
// writers: alignments, wraps, splits, spans, row actions, line styles, group
// layers, dialog moves and report types, and the report-type table. The
// numbers of the members are their positions and are stored as 32-bit values.
#pragma once

#include <array>

namespace qel {

enum THAlign { haNoSet, haNone, haLeft, haCenter, haRight };
enum TVAlign { vaNoSet, vaNone, vaTop, vaMiddle, vaBottom };
enum TWrap { wNoSet, wWrap, wNoWrap };
enum TCellSplitType { cstNoSet, cstNone, cstBreak, cstWrap };
enum TRowSpanType { rstNone, rstSpan, rstHideText, rstNoSet };
enum TRowHideType { rhtNone, rhtHide, rhtDelIfCantHide, rhtDel, rhtShow };
enum TRowExistKind { rekNone, rekAll, rekExist, rekVisible };
enum TLineStyle {
  lsNone, lsSolid, lsHair, lsDotted, lsDotDotDash, lsDotDash, lsDashed, lsDotDashSlanted,
  lsDouble, lsWave, lsDoubleWave, lsTriple, lsThickThin, lsThinThick, lsThinThickThin,
  lsThickSpaceThin, lsThinSpaceThick, lsThinSpaceThickSpaceThin, lsEmboss, lsEngrave,
};
enum TGroupLayer {
  glHText1, glHHead, glHNumCols, glHTotal, glHText2, glBody,
  glTText1, glTHead, glTNumCols, glTTotal, glTText2, glNone,
};
enum TRestoreValKind { rvkAllways, rvkOnlyBack, rvkOnlyForward, rvkNo };
// Length units, in the order of their suffixes "CH", "TW", "PT", "MM", "CM", "IN".
enum TMeasUnit { muChar, muTwip, muPoint, muMM, muCM, muInch };

enum TRepType { rtNone, rtExcel, rtLirn, rtText, rtHTML, rtRTF, rtHExcel, rtFlatODS };
constexpr int RepTypeCount = rtFlatODS + 1;

// One row of the report-type table.
struct TPropRepType {
  const char* Caption;
  bool CanHide;        // the document can carry hidden rows and columns
  bool SecondFlag;
  const char* KeyWord; // the word that selects the type, upper case
  const char* Ext;     // file extension without the point ("RepExt")
  const char* SecondExt;
  TRepType WriterType; // the type the key word selects
  const char* FormatName;  // "RepFormat"
};

extern const std::array<TPropRepType, RepTypeCount> RepTypeDefs;

}  // namespace qel
