/*
 * Keeps the fixed table of report keys and, beside it, a table of the handlers that run for them.
 * A row's position is its identity: the same number indexes KeyDefs and Handlers and is what link
 * rows store, so inserting or moving a row means renumbering the links that point past it.
 * Handlers start empty, are filled through RegisterKeyHandlers, which checks each request against
 * the row's Slots, and are read elsewhere through KeyHandlers. KeysMissingHandlers compares the
 * two tables once registration is done. Code that walks the parameters of a key uses IsLinkRow and
 * ResolveKeyLink to follow rows that borrow their parameters from another place in the table.
 */
#include "report/engine/qelLirn_KeyDefs.h"

#include <string>

#include "platform/rtl/exceptions.h"
#include "report/engine/qelLirn_ArgCodes.h"

namespace qel {

// Word, Level, ArgCount, argument descriptors, handler slots. Link rows have
// an empty word and a negative ArgCount: -(10000 + n) lends row n with its
// parameters; -n lends row n and the rows after it at its level.
const std::array<TKeyDef, KeyCount> KeyDefs = {{
    // data sources, queries and totals (report model)
    {"DB",             0,       3, nullptr,                     khsKey},  // 0 keyDB
    {"DBQ",            0,       1, nullptr,                     khsKey},  // 1 keyDBQ
    // messages, debugging and variables
    {"VER",            0,       1, nullptr,                     khsKey},  // 2 keyVER
    {"WHATVER",        0,       0, nullptr,                     khsKey},  // 3 keyWHATVER
    {"ONERR",          0,       1, nullptr,                     khsKey},  // 4 keyONERR
    {"ONEXIT",         0,       1, nullptr,                     khsKey},  // 5 keyOnExit
    {"LISTVARS",       0,       0, nullptr,                     khsKey},  // 6 keyListVars
    {"PAUSE",          0,       0, nullptr,                     khsKey},  // 7 keyPAUSE
    {"STOP",           0,       0, &KeyArgs_keySTOP,            khsKey},  // 8 keySTOP
    {"SLEEP",          0,       1, nullptr,                     khsKey},  // 9 keySleep
    {"DEBUG",          0,       0, nullptr,                     khsKey},  // 10 keyDEBUG
    {"MODE",           1,       1, nullptr,                     khsKey},  // 11 keyDebugMode
    {"OUT",            0,       1, nullptr,                     khsKey},  // 12 keyOUT
    {"SCREEN",         1,       0, nullptr,                     khsKey},  // 13 parSCREEN
    {"ONDOING",        0,       1, nullptr,                     khsKey},  // 14 keyONDOING
    {"ONTRYEXEC",      0,       1, nullptr,                     khsKey},  // 15 keyONTRYEXEC
    {"ONSQL",          0,       1, nullptr,                     khsKey},  // 16 keyONSQL
    {"ONFILE",         0,       1, nullptr,                     khsKey},  // 17 keyONFILE
    {"ONOK",           0,       1, nullptr,                     khsKey},  // 18 keyONOK
    {"ONSUCCESS",      0,       1, nullptr,                     khsKey},  // 19 keyONSUCCESS
    {"ONPREPARE",      0,       2, nullptr,                     khsKey},  // 20 keyONPREPARE
    {"PROGRESS",       0,       1, &KeyArgs_keyProgress,        khsKey},  // 21 keyProgress
    {"CLS",            0,       0, nullptr,                     khsKey},  // 22 keyCls
    {"MES",            0,       1, nullptr,                     khsKey},  // 23 keyMES
    {"SHOWING",        0,       1, nullptr,                     khsKey},  // 24 keySHOWING
    {"FORM",           0,       1, nullptr,                     khsKey},  // 25 keyForm
    {"DEF",            0,       1, nullptr,                     khsKey},  // 26 keyDEF
    {"SET",            0,       2, nullptr,                     khsKey},  // 27 keySET
    {"LET",            0,       2, nullptr,                     khsKey},  // 28 keyLet
    {"SYN",            0,       2, nullptr,                     khsKey},  // 29 keySyn
    {"REPLACEINVAR",   0,       3, nullptr,                     khsKey},  // 30 keyReplaceInVar
    // frames, pages and width constraints
    {"FRAME",          0,       3, nullptr,                     khsKey},  // 31 keyFrame
    {"FRAMECOVER",     0,       3, nullptr,                     khsKey},  // 32 keyFrameCover
    {"FRAMENO",        0,       3, nullptr,                     khsKey},  // 33 keyFrameNo
    {"FRAMECOVERNO",   0,       3, nullptr,                     khsKey},  // 34 keyFrameCoverNo
    {"CHARWIDTH",      0,       1, nullptr,                     khsKey},  // 35 keyCharWidth
    {"PAGE",           0,       0, nullptr,                     khsEnd},  // 36 keyPAGE
    {"WIDTH",          1,       1, nullptr,                     khsKey},  // 37 parWIDTH
    {"CONSTRAINT",     1,       1, nullptr,                     khsKey},  // 38 parConstrain
    {"PAPER",          1,       1, nullptr,                     khsKey},  // 39 parPaper
    {"PAPERWIDTH",     1,       1, nullptr,                     khsKey},  // 40 parPaperWidth
    {"PAPERHEIGHT",    1,       1, nullptr,                     khsKey},  // 41 parPaperHeight
    {"LANDSCAPE",      1,       1, nullptr,                     khsKey},  // 42 parPaperLandscape
    {"THROUGH",        1,       1, nullptr,                     khsKey},  // 43 parTHROUGH
    {"EMPTY",          1,       2, nullptr,                     khsKey},  // 44 parEMPTY
    {"TOGETHER",       1,       1, nullptr,                     khsKey},  // 45 parTOGETHER
    {"MIRROR",         1,       0, nullptr,                     khsKey},  // 46 parMirror
    {"HEADER",         1,       1, nullptr,                     khsKeyEnd},  // 47 parPageHeader
    {"FOR",            2,       1, nullptr,                     khsKey},  // 48 parPageHeaderFor
    {"SPACE",          2,       1, nullptr,                     khsKey},  // 49 parPageHeaderSpace
    {"FOOTER",         1,       1, nullptr,                     khsKeyEnd},  // 50 parPageFooter
    {"FOR",            2,       1, nullptr,                     khsKey},  // 51 parPageFooterFor
    {"SPACE",          2,       1, nullptr,                     khsKey},  // 52 parPageFooterSpace
    {"",               1,  -10332, nullptr,                     khsNone},  // 53 parPageMarg
    {"CONSTRAINT",     0,       0, nullptr,                     khsNone},  // 54 keyConstraint
    {"MAXWIDTH",       1,       2, nullptr,                     khsKey},  // 55 parConstraintMaxWidth
    {"MAXCOLS",        1,       2, nullptr,                     khsKey},  // 56 parConstraintMaxCols
    {"MAXMASKCOLS",    1,       2, nullptr,                     khsKey},  // 57 parConstraintMaxMaskCols
    {"ASCII",          0,       0, nullptr,                     khsKey},  // 58 keyASCII
    // heads and tails
    {"HEAD",           0,       0, nullptr,                     khsKey},  // 59 keyHEAD
    {"SHOWING",        1,       1, &KeyArgs_parHeadShowing,     khsKey},  // 60 parHeadShowing
    {"HIDE",           1,       0, nullptr,                     khsKey},  // 61 parNOSHOWHEAD
    {"ROWSLESS",       1,       2, nullptr,                     khsKeyEnd},  // 62 parHeadRowsLess
    {"FORROWS",        2,       1, nullptr,                     khsKey},  // 63 parHeadRowsLessForRows
    {"FORPARTS",       2,       1, nullptr,                     khsKey},  // 64 parHeadRowsLessForParts
    {"SHOWINGTOTAL",   1,       1, &KeyArgs_parHeadShowingTotal, khsKey},  // 65 parHeadShowingTotal
    {"SHOWTOTAL",      1,       0, nullptr,                     khsKey},  // 66 parHeadShowTotal
    {"SEPS",           1,       2, nullptr,                     khsKey},  // 67 parHeadSEPS
    {"TEXTS",          1,       2, nullptr,                     khsKeyEnd},  // 68 parHeadTEXTS
    {"HFIRST",         2,       0, nullptr,                     khsKey},  // 69 parHeadTextsHFirst
    {"HSEQUEL",        2,       0, nullptr,                     khsKey},  // 70 parHeadTextsHSequel
    {"HLAST",          2,       0, nullptr,                     khsKey},  // 71 parHeadTextsHLast
    {"FRAMES",         1,       2, nullptr,                     khsKeyEnd},  // 72 parHeadFrames
    {"",               2,     -69, nullptr,                     khsKey},  // 73 parHeadFramesHeadTextsHFirst
    {"SHOWINGGROUP",   1,       1, &KeyArgs_parShowingGroup,    khsKey},  // 74 parShowingGroup
    {"SHOWGROUP",      1,       0, nullptr,                     khsKey},  // 75 parSHOWGROUP
    {"HIDEGROUP",      1,       0, nullptr,                     khsKey},  // 76 parHideGROUP
    {"USETOTAL",       1,       1, nullptr,                     khsKey},  // 77 parHeadUseTotal
    {"COLOR",          1,       2, nullptr,                     khsKey},  // 78 parHeadColor
    {"BGCOLOR",        1,       2, nullptr,                     khsKey},  // 79 parHeadBgColor
    {"FONT",           1,       2, nullptr,                     khsKey},  // 80 parHeadFont
    {"SIZE",           1,       2, nullptr,                     khsKey},  // 81 parHeadSize
    {"STYLE",          1,       2, nullptr,                     khsKey},  // 82 parHeadStyle
    {"ROTATE",         1,       2, nullptr,                     khsKey},  // 83 parHeadRotate
    {"BORDER",         1,       2, nullptr,                     khsKeyEnd},  // 84 parHeadBorder
    {"LEFT",           2,       0, nullptr,                     khsKey},  // 85 parHeadBorderLeft
    {"TOP",            2,       0, nullptr,                     khsKey},  // 86 parHeadBorderTop
    {"RIGHT",          2,       0, nullptr,                     khsKey},  // 87 parHeadBorderRight
    {"BOTTOM",         2,       0, nullptr,                     khsKey},  // 88 parHeadBorderBottom
    {"BORDERCOLOR",    1,       2, nullptr,                     khsKeyEnd},  // 89 parHeadBorderColor
    {"",               2,     -85, nullptr,                     khsNone},  // 90 parHeadBorderColorBorderLeft
    {"BORDERSTYLE",    1,       2, nullptr,                     khsKeyEnd},  // 91 parHeadBorderStyle
    {"",               2,     -85, nullptr,                     khsNone},  // 92 parHeadBorderStyleBorderLeft
    {"MARG",           1,       2, nullptr,                     khsKeyEnd},  // 93 parHeadMarg
    {"",               2,     -85, nullptr,                     khsNone},  // 94 parHeadMargBorderLeft
    // column numbering and total legends
    {"NUMCOLS",        1,       0, nullptr,                     khsKeyEnd},  // 95 parHeadNumCols
    {"NCSEPS",         2,       2, nullptr,                     khsKey},  // 96 parHeadNumColsSeps
    {"NCCOLOR",        2,       1, nullptr,                     khsKey},  // 97 parHeadNumColsColor
    {"NCBGCOLOR",      2,       1, nullptr,                     khsKey},  // 98 parHeadNumColsBgColor
    {"NCFONT",         2,       1, nullptr,                     khsKey},  // 99 parHeadNumColsFont
    {"NCSIZE",         2,       1, nullptr,                     khsKey},  // 100 parHeadNumColsSize
    {"NCSTYLE",        2,       1, nullptr,                     khsKey},  // 101 parHeadNumColsStyle
    {"NCROTATE",       2,       1, nullptr,                     khsKey},  // 102 parHeadNumColsRotate
    {"NCBORDER",       2,       1, nullptr,                     khsKeyEnd},  // 103 parHeadNumColsBorder
    {"",               3,    -642, nullptr,                     khsNone},  // 104 parHeadNumColsBorderLeft
    {"NCBORDERCOLOR",  2,       1, nullptr,                     khsKeyEnd},  // 105 parHeadNumColsBorderColor
    {"",               3,    -642, nullptr,                     khsNone},  // 106 parHeadNumColsBorderColorBorderLeft
    {"NCBORDERSTYLE",  2,       1, nullptr,                     khsKeyEnd},  // 107 parHeadNumColsBorderStyle
    {"",               3,    -642, nullptr,                     khsNone},  // 108 parHeadNumColsBorderStyleBorderLeft
    {"NCMARG",         2,       1, nullptr,                     khsKeyEnd},  // 109 parHeadNumColsMarg
    {"",               3,    -642, nullptr,                     khsNone},  // 110 parHeadNumColsMargLeft
    // heads and tails
    {"TAIL",           0,       0, nullptr,                     khsKeyEnd},  // 111 keyTAIL
    {"SHOWING",        1,       1, &KeyArgs_parTailShowing,     khsKey},  // 112 parTailShowing
    {"HIDE",           1,       0, nullptr,                     khsKey},  // 113 parTailHide
    {"ROWSLESS",       1,       2, nullptr,                     khsKeyEnd},  // 114 parTailRowsLess
    {"",               2,     -63, nullptr,                     khsNone},  // 115 parTailRowsLessForParts
    {"COLOR",          1,       2, nullptr,                     khsKey},  // 116 parTailColor
    {"BGCOLOR",        1,       2, nullptr,                     khsKey},  // 117 parTailBgColor
    {"FONT",           1,       2, nullptr,                     khsKey},  // 118 parTailFont
    {"SIZE",           1,       2, nullptr,                     khsKey},  // 119 parTailSize
    {"STYLE",          1,       2, nullptr,                     khsKey},  // 120 parTailStyle
    {"ROTATE",         1,       2, nullptr,                     khsKey},  // 121 parTailRotate
    {"BORDER",         1,       2, nullptr,                     khsKeyEnd},  // 122 parTailBorder
    {"",               2,     -85, nullptr,                     khsNone},  // 123 parTailBorderLeft
    {"BORDERCOLOR",    1,       2, nullptr,                     khsKeyEnd},  // 124 parTailBorderColor
    {"",               2,     -85, nullptr,                     khsNone},  // 125 parTailBorderColorBorderLeft
    {"BORDERSTYLE",    1,       2, nullptr,                     khsKeyEnd},  // 126 parTailBorderStyle
    {"",               2,     -85, nullptr,                     khsNone},  // 127 parTailBorderStyleBorderLeft
    {"MARG",           1,       2, nullptr,                     khsKeyEnd},  // 128 parTailMarg
    {"",               2,     -85, nullptr,                     khsNone},  // 129 parTailMargBorderLeft
    // column numbering and total legends
    {"LEGEND",         1,       1, nullptr,                     khsKey},  // 130 parLEGEND
    {"FROM",           2,       1, nullptr,                     khsKey},  // 131 parLegendFrom
    {"TO",             2,       1, nullptr,                     khsKey},  // 132 parLegendTo
    {"LEGCOLOR",       2,       1, nullptr,                     khsKey},  // 133 parLEGENDColor
    {"LEGBGCOLOR",     2,       1, nullptr,                     khsKey},  // 134 parLEGENDBgColor
    {"LEGALIGN",       2,       1, nullptr,                     khsKey},  // 135 parLEGENDAlign
    {"LEGWRAP",        2,       1, nullptr,                     khsKey},  // 136 parLEGENDWrap
    {"LEGFONT",        2,       1, nullptr,                     khsKey},  // 137 parLegendFont
    {"LEGSIZE",        2,       1, nullptr,                     khsKey},  // 138 parLegendSize
    {"LEGSTYLE",       2,       1, nullptr,                     khsKey},  // 139 parLegendStyle
    {"LEGROTATE",      2,       1, nullptr,                     khsKey},  // 140 parLegendRotate
    {"LEGBORDER",      2,       1, nullptr,                     khsKeyEnd},  // 141 parLegendBorder
    {"",               3,    -642, nullptr,                     khsNone},  // 142 parLegendBorderLeft
    {"LEGBORDERCOLOR", 2,       1, nullptr,                     khsKeyEnd},  // 143 parLegendBorderColor
    {"",               3,    -642, nullptr,                     khsNone},  // 144 parLegendBorderColorLeft
    {"LEGBORDERSTYLE", 2,       1, nullptr,                     khsKeyEnd},  // 145 parLegendBorderStyle
    {"",               3,    -642, nullptr,                     khsNone},  // 146 parLegendBorderStyleLeft
    {"LEGMARG",        2,       1, nullptr,                     khsKeyEnd},  // 147 parLegendMarg
    {"",               3,    -642, nullptr,                     khsNone},  // 148 parLegendMargLeft
    // heads and tails
    {"SEPS",           1,       2, nullptr,                     khsKey},  // 149 parTailSEPS
    {"TEXTS",          1,       2, nullptr,                     khsKeyEnd},  // 150 parTailTEXTS
    {"",               2,     -69, nullptr,                     khsNone},  // 151 parTailHeadTextsHFirst
    {"FRAMES",         1,       2, nullptr,                     khsKeyEnd},  // 152 parTailFrames
    {"",               2,     -69, nullptr,                     khsNone},  // 153 parTailFramesHeadTextsHFirst
    {"SHOWINGHEAD",    1,       1, &KeyArgs_parTailShowingHead, khsKey},  // 154 parTailShowingHead
    {"SHOWHEAD",       1,       0, nullptr,                     khsKey},  // 155 parTailSHOWHEAD
    // parameter dialog and marks (report output)
    {"MARK",           0,       1, nullptr,                     khsKeyEnd},  // 156 keyMark
    {"FOR",            1,       1, nullptr,                     khsKey},  // 157 parMarkFor
    {"FORLEVEL",       1,       1, nullptr,                     khsKey},  // 158 parMarkForLevel
    {"CASE",           1,       2, nullptr,                     khsKey},  // 159 parMarkCase
    {"COLOR",          2,       1, nullptr,                     khsKey},  // 160 parMarkColor
    {"BGCOLOR",        2,       1, nullptr,                     khsKey},  // 161 parMarkBgColor
    {"FONT",           2,       1, nullptr,                     khsKey},  // 162 parMarkFont
    {"SIZE",           2,       1, nullptr,                     khsKey},  // 163 parMarkSize
    {"STYLE",          2,       1, nullptr,                     khsKey},  // 164 parMarkStyle
    {"ROTATE",         2,       1, nullptr,                     khsKey},  // 165 parMarkRotate
    {"ROW",            2,       1, nullptr,                     khsKey},  // 166 parMarkRow
    {"BORDER",         2,       1, nullptr,                     khsKeyEnd},  // 167 parMarkBorder
    {"",               3,    -642, nullptr,                     khsNone},  // 168 parMarkBorderLeft
    {"BORDERCOLOR",    2,       1, nullptr,                     khsKeyEnd},  // 169 parMarkBorderColor
    {"",               3,    -642, nullptr,                     khsNone},  // 170 parMarkBorderColorBorderLeft
    {"BORDERSTYLE",    2,       1, nullptr,                     khsKeyEnd},  // 171 parMarkBorderStyle
    {"",               3,    -642, nullptr,                     khsNone},  // 172 parMarkBorderStyleBorderLeft
    {"MARG",           2,       1, nullptr,                     khsKeyEnd},  // 173 parMarkMarg
    {"",               3,    -642, nullptr,                     khsNone},  // 174 parMarkMargBorderLeft
    {"ELSE",           1,       1, nullptr,                     khsKey},  // 175 parMarkElse
    {"",               2,    -160, nullptr,                     khsNone},  // 176 parMarkElseCaseColor
    // control flow and external commands
    {"IF",             0,       1, nullptr,                     khsKey},  // 177 keyIf
    {"ELSE",           0,       0, nullptr,                     khsKey},  // 178 keyElse
    {"END",            0,       0, nullptr,                     khsNone},  // 179 keyEnd
    {"SWITCH",         0,       1, nullptr,                     khsKey},  // 180 keySwitch
    {"CASE",           0,       1, nullptr,                     khsKey},  // 181 keyCase
    {"CASEELSE",       0,       0, nullptr,                     khsKey},  // 182 keyCaseElse
    {"SWITCHEND",      0,       0, nullptr,                     khsNone},  // 183 keySwitchEnd
    {"WHILE",          0,       1, nullptr,                     khsKey},  // 184 keyWhile
    {"WHILEBREAK",     0,       0, nullptr,                     khsKey},  // 185 keyWhileBreak
    {"WHILEEND",       0,       0, nullptr,                     khsKey},  // 186 keyWhileEnd
    {"SUBBEGIN",       0,       1, nullptr,                     khsKey},  // 187 keySubBegin
    {"SUBEND",         0,       0, nullptr,                     khsKey},  // 188 keySubEnd
    {"SUB",            0,       1, nullptr,                     khsKey},  // 189 keySUB
    {"LABEL",          0,       1, nullptr,                     khsNone},  // 190 keyLabel
    {"GOTO",           0,       1, nullptr,                     khsKey},  // 191 keyGoTo
    {"DO",             0,       2, nullptr,                     khsKey},  // 192 keyDO
    {"DIR",            1,       1, nullptr,                     khsNone},  // 193 parDIR
    {"NOWAIT",         1,       0, nullptr,                     khsNone},  // 194 parNOWAIT
    {"DOS",            1,       0, nullptr,                     khsNone},  // 195 parDOS
    {"HIDE",           1,       0, nullptr,                     khsNone},  // 196 parHIDE
    {"OPER",           1,       1, nullptr,                     khsNone},  // 197 parOPER
    // data sources, queries and totals (report model)
    {"OPEN",           0,       2, nullptr,                     khsKeyEnd},  // 198 keyOPEN
    {"CASH",           1,       1, nullptr,                     khsKey},  // 199 parOpenCash
    {"ORDERED",        2,       1, nullptr,                     khsKey},  // 200 parOpenOrdered
    {"DESC",           3,       0, nullptr,                     khsKey},  // 201 parOpenOrderedDesc
    {"",               1,    -354, nullptr,                     khsNone},  // 202 parOpenFields
    {"CLOSE",          0,       1, nullptr,                     khsKey},  // 203 keyClose
    {"EXEC",           0,       1, nullptr,                     khsKeyEnd},  // 204 keyEXEC
    {"SAVETOFILE",     1,       1, nullptr,                     khsKey},  // 205 parExecSaveTo
    {"TRYEXEC",        0,       1, nullptr,                     khsKeyEnd},  // 206 keyTRYEXEC
    {"SAVETOFILE",     1,       1, nullptr,                     khsKey},  // 207 parTryExecSaveTo
    {"REC",            0,       2, &KeyArgs_keyRec,             khsKey},  // 208 keyRec
    {"SQLTIMEOUT",     0,       1, nullptr,                     khsKey},  // 209 keySQLTimeOut
    // calculated fields and report files
    {"PP",             0,       1, nullptr,                     khsKeyEnd},  // 210 keyPP
    {"NAME",           1,       1, nullptr,                     khsKey},  // 211 parNAME
    {"TYPE",           1,       1, nullptr,                     khsKey},  // 212 parTYPE
    {"FORMULA",        1,       1, nullptr,                     khsKey},  // 213 parFORMULA
    {"FORROWS",        1,       1, nullptr,                     khsKey},  // 214 parPPForRows
    {"CAP",            1,       1, nullptr,                     khsKey},  // 215 parPPCap
    {"ALIGN",          1,       1, nullptr,                     khsKey},  // 216 parALIGN
    {"LEADZERO",       1,       1, nullptr,                     khsKey},  // 217 parLEADZERO
    {"GP",             0,       1, nullptr,                     khsKeyEnd},  // 218 keyGP
    {"",               1,    -211, nullptr,                     khsNone},  // 219 parGPPP
    {"CALCFIELD",      0,       3, nullptr,                     khsKey},  // 220 keyCALCFIELD
    {"FOREACHREC",     1,       0, nullptr,                     khsKey},  // 221 parCalcFieldForEachRec
    {"FORALLROW",      1,       0, nullptr,                     khsKey},  // 222 parCalcFieldForAllRow
    {"AFTERALL",       1,       0, nullptr,                     khsKey},  // 223 parCalcFieldAfterAll
    {"REPOPEN",        0,       0, nullptr,                     khsKey},  // 224 keyREPOPEN
    {"OPENBYEXT",      0,       1, nullptr,                     khsKey},  // 225 keyOpenByExt
    {"REPDEL",         0,       1, &KeyArgs_keyREPDEL,          khsKey},  // 226 keyREPDEL
    {"REPPRINT",       0,       0, nullptr,                     khsKey},  // 227 keyREPPRINT
    {"REPFORMAT",      0,       1, nullptr,                     khsKey},  // 228 keyREPFORMAT
    {"TAG",            0,       3, nullptr,                     khsKey},  // 229 keyTag
    {"UPPER",          0,       0, nullptr,                     khsKey},  // 230 keyUPPER
    {"LOWER",          0,       0, nullptr,                     khsKey},  // 231 keyLOWER
    // crosses
    {"CROSS",          0,       2, nullptr,                     khsKeyEnd},  // 232 keyCross
    {"",               1,    -235, nullptr,                     khsNone},  // 233 parCrossHor
    {"HORIZONTAL",     0,       2, nullptr,                     khsKeyEnd},  // 234 keyHORIZONTAL
    {"MAINHEADCOUNT",  1,       1, nullptr,                     khsKey},  // 235 parCrossMainHeadCount
    {"FORMULA",        1,       1, nullptr,                     khsKey},  // 236 parCrossFormula
    {"ARRANGE",        1,       1, nullptr,                     khsKey},  // 237 parARRANGE
    {"ORDERBY",        1,       1, &KeyArgs_parCrossOrderBy,    khsKey},  // 238 parCrossOrderBy
    {"ORDER",          1,       1, &KeyArgs_parCrossOrder,      khsKey},  // 239 parCrossOrder
    {"FIXCOLSCOUNT",   1,       1, nullptr,                     khsKey},  // 240 parCrossFixColsCount
    {"FIXROWSCOUNT",   1,       1, nullptr,                     khsKey},  // 241 parCrossFixRowsCount
    {"MINCOLSCOUNT",   1,       1, nullptr,                     khsKey},  // 242 parCrossMinColsCount
    {"MAXCOLSCOUNT",   1,       1, nullptr,                     khsKey},  // 243 parCrossMaxColsCount
    {"MINROWSCOUNT",   1,       1, nullptr,                     khsKey},  // 244 parCrossMinRowsCount
    {"MAXROWSCOUNT",   1,       1, nullptr,                     khsKey},  // 245 parCrossMaxRowsCount
    {"DIRECTION",      1,       1, nullptr,                     khsKey},  // 246 parCrossDirection
    {"FILLEMPTY",      1,       1, nullptr,                     khsKey},  // 247 parCrossFillEmpty
    {"CASE",           1,       2, nullptr,                     khsKey},  // 248 parCrossCase
    {"CASESBYTABLE",   1,       3, &KeyArgs_parCrossCasesByTable, khsKey},  // 249 parCrossCasesByTable
    {"ELSE",           1,       1, &KeyArgs_parELSE,            khsKey},  // 250 parELSE
    // packs and more-lines rules
    {"PACKVAR",        0,       1, nullptr,                     khsKey},  // 251 keyPACKVAR
    {"SUM",            1,       0, nullptr,                     khsKey},  // 252 parSUM
    {"AVERAGE",        1,       0, nullptr,                     khsKey},  // 253 parAVERAGE
    {"INVERSE",        1,       0, nullptr,                     khsKey},  // 254 parINVERSE
    {"START",          1,       1, nullptr,                     khsKey},  // 255 parSTART
    {"BETWEEN",        1,       2, nullptr,                     khsKey},  // 256 parBETWEEN
    {"FINAL",          1,       1, nullptr,                     khsKey},  // 257 parFINAL
    {"EQUALHIDE",      1,       1, &KeyArgs_parEqualHide,       khsKey},  // 258 parEqualHide
    {"EMPTYHIDE",      1,       0, nullptr,                     khsKey},  // 259 parEmptyHide
    {"FIRSTANDLAST",   1,       0, nullptr,                     khsKey},  // 260 parFIRSTANDLAST
    {"RANGE",          1,       1, nullptr,                     khsKey},  // 261 parRANGE
    {"INRANGEBETWEEN", 1,       1, nullptr,                     khsKey},  // 262 parINRANGEBETWEEN
    {"FORMAT",         1,       1, nullptr,                     khsKey},  // 263 parFORMAT
    {"CLEARBY",        1,       1, nullptr,                     khsKey},  // 264 parClearBy
    {"COL",            1,       1, nullptr,                     khsKey},  // 265 parCOL
    {"PACK",           0,       1, nullptr,                     khsKey},  // 266 keyPACK
    {"",               1,    -252, nullptr,                     khsNone},  // 267 parPack
    {"IFMORELINES",    0,       1, nullptr,                     khsKey},  // 268 keyIFMORELINES
    {"HORSEP",         1,       3, nullptr,                     khsKey},  // 269 parIfMoreLinesHorSep
    {"VERSEP",         1,       3, nullptr,                     khsKey},  // 270 parIfMoreLinesVerSep
    // widths, heights and cell formats
    {"AUTOWIDTH",      0,       2, nullptr,                     khsKey},  // 271 keyAUTOWIDTH
    {"EXCLUDE",        1,       1, &KeyArgs_parAutoWidthExclude, khsKey},  // 272 parAutoWidthExclude
    {"STYLE",          1,       1, &KeyArgs_parAutoWidthStyle,  khsKey},  // 273 parAutoWidthStyle
    {"WIDTH",          0,       2, nullptr,                     khsNone},  // 274 keyWIDTH
    {"MINWIDTH",       0,       2, nullptr,                     khsNone},  // 275 keyMINWIDTH
    {"MAXWIDTH",       0,       2, nullptr,                     khsNone},  // 276 keyMAXWIDTH
    {"MAXLINES",       0,       2, nullptr,                     khsNone},  // 277 keyMAXLINES
    {"ROWHEIGHT",      0,       3, nullptr,                     khsKeyEnd},  // 278 keyRowHeight
    {"FOR",            1,       1, nullptr,                     khsKey},  // 279 parRowHeightFor
    {"COLTITLE",       0,       2, nullptr,                     khsNone},  // 280 keyCOLTITLE
    {"CAP",            0,       2, nullptr,                     khsNone},  // 281 keyCap
    {"ADDWIDTH",       0,       2, nullptr,                     khsKey},  // 282 keyADDWIDTH
    {"ALIGN",          0,       1, nullptr,                     khsKeyEnd},  // 283 keyAlign
    {"",               1,    -620, nullptr,                     khsNone},  // 284 parAlignColorHead
    {"",               1,    -642, nullptr,                     khsNone},  // 285 parAlignBorderLeft
    {"CENTER",         1,       0, nullptr,                     khsKey},  // 286 parAlignCenter
    {"MIDDLE",         1,       0, nullptr,                     khsKey},  // 287 parAlignVCenter
    {"CELLFORMULA",    0,       2, nullptr,                     khsKeyEnd},  // 288 keyCellFormula
    {"",               1,    -620, nullptr,                     khsNone},  // 289 parCellFormulaColorHead
    {"CELLFORMAT",     0,       2, nullptr,                     khsKeyEnd},  // 290 keyCellFormat
    {"",               1,    -620, nullptr,                     khsNone},  // 291 parCellFormatColorHead
    {"STRING",         1,       0, nullptr,                     khsKey},  // 292 parCellFormatString
    {"FLOAT",          1,       0, nullptr,                     khsKey},  // 293 parCellFormatFloat
    {"INTEGER",        1,       0, nullptr,                     khsKey},  // 294 parCellFormatInteger
    {"BOOLEAN",        1,       0, nullptr,                     khsKey},  // 295 parCellFormatBoolean
    {"DATETIME",       1,       0, nullptr,                     khsKey},  // 296 parCellFormatDateTime
    {"CELLWRAP",       0,       2, nullptr,                     khsKeyEnd},  // 297 keyCellWrap
    {"",               1,    -291, nullptr,                     khsNone},  // 298 keyCellWrapPars
    {"CELLSPLIT",      0,       3, nullptr,                     khsKeyEnd},  // 299 keyCellSplit
    {"",               1,    -291, nullptr,                     khsNone},  // 300 keyCellSplitPars
    {"TEXTSPLIT",      0,       2, nullptr,                     khsKey},  // 301 keyTextSplit
    {"FORMAT",         0,       2, nullptr,                     khsKeyEnd},  // 302 keyFormat
    {"",               1,    -621, nullptr,                     khsNone},  // 303 parFormatColorTotal
    // masks and spans
    {"NEWHEADBY",      0,       1, nullptr,                     khsKey},  // 304 keyNEWHEADBY
    {"MASKWIDTHES",    0,       1, nullptr,                     khsKey},  // 305 keyMaskWidthes
    {"MASKLEVELS",     0,       2, &KeyArgs_keyMaskLevels,      khsKey},  // 306 keyMaskLevels
    {"MASKCOLS",       0,       2, &KeyArgs_keyMaskCols,        khsKey},  // 307 keyMaskCols
    {"MASKSPAN",       0,       2, nullptr,                     khsNone},  // 308 keyMaskSpan
    {"COLSPAN",        0,       2, nullptr,                     khsKey},  // 309 keyCOLSPAN
    {"SUBROWS",        1,       1, &KeyArgs_parColSpanSubRows,  khsKey},  // 310 parColSpanSubRows
    {"SEP",            1,       1, nullptr,                     khsKey},  // 311 parSEP
    {"WRAP",           1,       0, nullptr,                     khsKey},  // 312 parWRAP
    {"CUT",            1,       0, nullptr,                     khsKey},  // 313 parNOWRAP
    {"LEFT",           1,       0, nullptr,                     khsKey},  // 314 parLEFT
    {"RIGHT",          1,       0, nullptr,                     khsKey},  // 315 parRIGHT
    {"CENTER",         1,       0, nullptr,                     khsKey},  // 316 parCENTER
    {"TOP",            1,       0, nullptr,                     khsKey},  // 317 parColSpanTop
    {"BOTTOM",         1,       0, nullptr,                     khsKey},  // 318 parColSpanBottom
    {"MIDDLE",         1,       0, nullptr,                     khsKey},  // 319 parColSpanMiddle
    {"COLOR",          1,       1, nullptr,                     khsKey},  // 320 parColSpanCOLOR
    {"BGCOLOR",        1,       1, nullptr,                     khsKey},  // 321 parColSpanBGCOLOR
    {"FONT",           1,       1, nullptr,                     khsKey},  // 322 parColSpanFont
    {"SIZE",           1,       1, nullptr,                     khsKey},  // 323 parColSpanSize
    {"STYLE",          1,       1, nullptr,                     khsKey},  // 324 parColSpanStyle
    {"ROTATE",         1,       1, nullptr,                     khsKey},  // 325 parColSpanRotate
    {"BORDER",         1,       1, nullptr,                     khsKeyEnd},  // 326 parColSpanBorder
    {"",               2,    -642, nullptr,                     khsNone},  // 327 parColSpanBorderLeft
    {"BORDERCOLOR",    1,       1, nullptr,                     khsKeyEnd},  // 328 parColSpanBorderColor
    {"",               2,    -642, nullptr,                     khsNone},  // 329 parColSpanBorderColorLeft
    {"BORDERSTYLE",    1,       1, nullptr,                     khsKeyEnd},  // 330 parColSpanBorderStyle
    {"",               2,    -642, nullptr,                     khsNone},  // 331 parColSpanBorderStyleLeft
    {"MARG",           1,       1, nullptr,                     khsKeyEnd},  // 332 parColSpanMarg
    {"",               2,    -642, nullptr,                     khsNone},  // 333 parColSpanMargLeft
    {"ROWSPAN",        0,       2, nullptr,                     khsKeyEnd},  // 334 keyRowSpan
    {"HIDDENTEXT",     1,       1, nullptr,                     khsKey},  // 335 parRowSpanHiddenText
    {"CHANGETEXT",     2,       1, nullptr,                     khsKey},  // 336 parRowSpanHiddenTextChangeText
    {"ALIGN",          2,       1, nullptr,                     khsKey},  // 337 parRowSpanHiddenTextAlign
    {"WRAP",           2,       1, nullptr,                     khsKey},  // 338 parRowSpanHiddenTextWRAP
    {"COLOR",          2,       1, nullptr,                     khsKey},  // 339 parRowSpanHiddenTextColor
    {"BGCOLOR",        2,       1, nullptr,                     khsKey},  // 340 parRowSpanHiddenTextBgColor
    {"FONT",           2,       1, nullptr,                     khsKey},  // 341 parRowSpanHiddenTextFont
    {"SIZE",           2,       1, nullptr,                     khsKey},  // 342 parRowSpanHiddenTextSize
    {"STYLE",          2,       1, nullptr,                     khsKey},  // 343 parRowSpanHiddenTextStyle
    {"ROTATE",         2,       1, nullptr,                     khsKey},  // 344 parRowSpanHiddenTextRotate
    {"",               2,  -10326, nullptr,                     khsNone},  // 345 parRowSpanHiddenTextLegendBorder
    {"",               2,  -10328, nullptr,                     khsNone},  // 346 parRowSpanHiddenTextLegendBorderColor
    {"",               2,  -10330, nullptr,                     khsNone},  // 347 parRowSpanHiddenTextLegendBorderStyle
    {"",               2,  -10332, nullptr,                     khsNone},  // 348 parRowSpanHiddenTextLegendMarg
    {"TERMINATE",      1,       1, nullptr,                     khsKey},  // 349 parRowSpanTerminate
    {"EQUAL",          1,       1, nullptr,                     khsKey},  // 350 parRowSpanEqual
    {"INCLUDE",        1,       1, &KeyArgs_parRowSpanInclude,  khsKey},  // 351 parRowSpanInclude
    // data sources, queries and totals (report model)
    {"LINK",           0,       2, nullptr,                     khsKey},  // 352 keyLINK
    {"REPQ",           0,       1, nullptr,                     khsKeyEnd},  // 353 keyREPQ
    {"FIELDS",         1,       1, nullptr,                     khsKey},  // 354 parRepQFields
    {"VALS",           2,       1, nullptr,                     khsKey},  // 355 parRepQVals
    {"FIELDSOFTABLE",  1,       1, nullptr,                     khsKey},  // 356 parRepQFieldsOfTable
    {"",               2,    -355, nullptr,                     khsNone},  // 357 parRepQFieldsOfTableVals
    {"FIELDSFROM",     1,       1, nullptr,                     khsKeyEnd},  // 358 parRepQFieldsFrom
    {"NAME",           2,       1, nullptr,                     khsKey},  // 359 parRepQFieldsFromName
    {"TYPE",           2,       1, nullptr,                     khsKey},  // 360 parRepQFieldsFromType
    {"NULLABLE",       2,       1, nullptr,                     khsKey},  // 361 parRepQFieldsFromNullAble
    {"VALUELEN",       2,       1, nullptr,                     khsKey},  // 362 parRepQFieldsFromValueLen
    {"FILTER",         2,       1, nullptr,                     khsKey},  // 363 parRepQFieldsFromFilter
    {"",               2,    -355, nullptr,                     khsNone},  // 364 parRepQFieldsFromVals
    {"SAVETOFILE",     1,       1, nullptr,                     khsKey},  // 365 parRepQSaveTo
    {"FIXED",          1,       1, nullptr,                     khsNone},  // 366 parRepQFixed
    {"SKIPRECORDS",    1,       1, nullptr,                     khsKey},  // 367 parRepQSkipRecs
    {"REFRESHBY",      1,       1, nullptr,                     khsKey},  // 368 parRepQRefreshBy
    {"READFILE",       1,       1, nullptr,                     khsKeyEnd},  // 369 parRQRF
    {"FILEFORMAT",     2,       1, nullptr,                     khsKey},  // 370 parRQRFFileFormat
    {"THROUGHFIELDS",  2,       1, nullptr,                     khsKey},  // 371 parRQRFThroughFields
    {"MUSTFIELDS",     2,       1, nullptr,                     khsKey},  // 372 parRQRFMustFields
    {"FIELDSORDERED",  2,       1, nullptr,                     khsKey},  // 373 parRQRFFieldsOrdered
    {"CELLS",          2,       0, nullptr,                     khsNone},  // 374 parRQRFCells
    {"FORMAT",         3,       2, nullptr,                     khsKeyEnd},  // 375 parRQRFCellsFormat
    {"FOR",            4,       1, nullptr,                     khsKey},  // 376 parRQRFCellsFormatFor
    {"FORMATBYTYPE",   3,       2, nullptr,                     khsKeyEnd},  // 377 parRQRFCellsFormatByType
    {"FOR",            4,       1, nullptr,                     khsKey},  // 378 parRQRFCellsFormatByTypeFor
    {"NULLFORMAT",     3,       2, nullptr,                     khsKeyEnd},  // 379 parRQRFCellsNullFormat
    {"FOR",            4,       1, nullptr,                     khsKey},  // 380 parRQRFCellsNullFormatFor
    {"NULLFORMATBYTYPE", 3,       2, nullptr,                     khsKeyEnd},  // 381 parRQRFCellsNullFormatByType
    {"FOR",            4,       1, nullptr,                     khsKey},  // 382 parRQRFCellsNullFormatByTypeFor
    {"RELATION",       3,       1, nullptr,                     khsKey},  // 383 parRQRFCellsRelation
    {"REPLACEIN",      3,       3, nullptr,                     khsKey},  // 384 parRQRFCellsReplaceIn
    {"LENBYTES",       3,       2, nullptr,                     khsKeyEnd},  // 385 parRQRFCellsLenBytes
    {"FOR",            4,       1, nullptr,                     khsKey},  // 386 parRQRFCellsLenBytesFor
    {"LENBYTESBYTYPE", 3,       2, nullptr,                     khsKeyEnd},  // 387 parRQRFCellsLenBytesByType
    {"FOR",            4,       1, nullptr,                     khsKey},  // 388 parRQRFCellsLenBytesByTypeFor
    {"VALUELEN",       3,       2, nullptr,                     khsKeyEnd},  // 389 parRQRFCellsValueLen
    {"FOR",            4,       1, nullptr,                     khsKey},  // 390 parRQRFCellsValueLenFor
    {"VALUELENBYTYPE", 3,       2, nullptr,                     khsKeyEnd},  // 391 parRQRFCellsValueLenByType
    {"FOR",            4,       1, nullptr,                     khsKey},  // 392 parRQRFCellsValueLenByTypeFor
    {"DATAENCODING",   3,       2, nullptr,                     khsKeyEnd},  // 393 parRQRFCellsDataEncoding
    {"FOR",            4,       1, nullptr,                     khsKey},  // 394 parRQRFCellsDataEncodingFor
    {"SEPARATORDECIMAL", 4,       1, nullptr,                     khsKey},  // 395 parRQRFCellsDataEncodingSeparatorDecimal
    {"SEPARATORDATE",  4,       1, nullptr,                     khsKey},  // 396 parRQRFCellsDataEncodingSeparatorDate
    {"SEPARATORTIME",  4,       1, nullptr,                     khsKey},  // 397 parRQRFCellsDataEncodingSeparatorTime
    {"DATETYPE",       4,       1, nullptr,                     khsKey},  // 398 parRQRFCellsDataEncodingDateType
    {"DATEFORMAT",     4,       1, nullptr,                     khsKey},  // 399 parRQRFCellsDataEncodingDateFormat
    {"DATEZERO",       4,       1, nullptr,                     khsKey},  // 400 parRQRFCellsDataEncodingDateZero
    {"DATEBINARYFORMAT", 4,       1, nullptr,                     khsKey},  // 401 parRQRFCellsDataEncodingDateBinaryFormat
    {"DATAENCODINGBYTYPE", 3,       2, nullptr,                     khsKeyEnd},  // 402 parRQRFCellsDataEncodingByType
    {"",               4,    -394, nullptr,                     khsNone},  // 403 parRQRFCellsDataEncodingByTypeSeparatorDecimal
    {"TOP",            2,       1, nullptr,                     khsKey},  // 404 parRQRFTop
    {"INSERT",         0,       2, nullptr,                     khsKey},  // 405 keyInsert
    {"INSERTINTOTABLE", 0,       2, nullptr,                     khsKeyEnd},  // 406 keyInsertIntoTable
    {"DESTFIELDS",     1,       1, nullptr,                     khsKey},  // 407 parInsertIntoTableDestFields
    {"SOURCEFIELDS",   1,       1, nullptr,                     khsKey},  // 408 parInsertIntoTableSourceFields
    {"FORMAT",         1,       2, nullptr,                     khsKey},  // 409 parInsertIntoTableFormat
    // build and samples
    {"REPBUILD",       0,       0, nullptr,                     khsKeyEnd},  // 410 keyREPBUILD
    {"NOLAST",         1,       0, nullptr,                     khsKey},  // 411 parRepBuildNoLast
    {"CONTINUED",      1,       1, nullptr,                     khsKey},  // 412 parRepBuildContinued
    {"FILE",           0,       1, nullptr,                     khsKey},  // 413 keyFILE
    {"LIMIT",          1,       1, nullptr,                     khsKey},  // 414 parFileLimit
    {"ONSAMPLE",       0,       1, nullptr,                     khsKeyEnd},  // 415 keyONSAMPLE
    {"NOEXIT",         1,       0, nullptr,                     khsKey},  // 416 parNOEXIT
    {"SAMPLE",         0,       1, nullptr,                     khsKey},  // 417 keySAMPLE
    {"REPLACEREP",     0,       1, nullptr,                     khsKey},  // 418 keyReplaceRep
    {"TEXT",           1,       1, nullptr,                     khsKey},  // 419 parReplaceRepText
    {"REPLACE",        0,       3, nullptr,                     khsNone},  // 420 keyReplace
    {"COLORDER",       0,       1, nullptr,                     khsKey},  // 421 keyCOLORDER
    {"ADDCOLS",        1,       1, nullptr,                     khsKey},  // 422 parColOrderAddCols
    // data sources, queries and totals (report model)
    {"TOTAL",          0,       2, &KeyArgs_keyTotal,           khsKey},  // 423 keyTotal
    // column visibility, key fields and options
    {"NOTOTAL",        0,       1, &KeyArgs_keyNOTOTAL,         khsNone},  // 424 keyNOTOTAL
    // data sources, queries and totals (report model)
    {"TOTALLEVEL",     0,       2, &KeyArgs_keyTotalLevel,      khsKey},  // 425 keyTotalLevel
    // column visibility, key fields and options
    {"HIDE",           0,       1, nullptr,                     khsKey},  // 426 keyHide
    {"COLS",           0,       2, nullptr,                     khsKey},  // 427 keyCols
    {"COLSIF",         0,       3, &KeyArgs_keyColsIf,          khsKey},  // 428 keyColsIf
    // data sources, queries and totals (report model)
    {"LEVEL",          1,       1, &KeyArgs_parColsIfLevel,     khsKey},  // 429 parColsIfLevel
    // column visibility, key fields and options
    {"COLSLEVEL",      0,       2, nullptr,                     khsKey},  // 430 keyColsLevel
    {"NOVISIBLE",      0,       1, nullptr,                     khsKey},  // 431 keyNOVISIBLE
    {"KEYFIELDS",      0,       1, nullptr,                     khsKey},  // 432 keyKEYFIELDS
    {"NOKEYFIELDS",    0,       1, nullptr,                     khsKey},  // 433 keyNoKeyFields
    {"NORED",          0,       1, nullptr,                     khsNone},  // 434 keyNORED
    {"OPTIONS",        0,       0, nullptr,                     khsNone},  // 435 keyOptions
    {"GRID",           1,       1, nullptr,                     khsKey},  // 436 parOptionsGrid
    {"HEADINGS",       1,       1, nullptr,                     khsKey},  // 437 parOptionsHeadings
    {"LEVELS",         1,       1, nullptr,                     khsKey},  // 438 parOptionsLevels
    {"TABS",           1,       1, nullptr,                     khsKey},  // 439 parOptionsTabs
    {"SCROLL",         1,       1, nullptr,                     khsKey},  // 440 parOptionsScroll
    {"FIT",            1,       2, nullptr,                     khsKey},  // 441 parOptionsFit
    {"PRINTSCALE",     1,       1, nullptr,                     khsKey},  // 442 parOptionsPrintScale
    {"ZOOM",           1,       1, nullptr,                     khsKey},  // 443 parOptionsZoom
    {"BLACKANDWHITE",  1,       1, nullptr,                     khsKey},  // 444 parOptionsBlack
    {"VIEW",           1,       1, nullptr,                     khsKey},  // 445 parOptionsView
    {"TITLE",          1,       1, nullptr,                     khsKey},  // 446 parOptionsTitle
    {"FREEZECOLS",     1,       1, nullptr,                     khsKey},  // 447 parOptionsFreezeCols
    {"FREEZEROWS",     1,       1, nullptr,                     khsKey},  // 448 parOptionsFreezeRows
    {"THROUGHCOLS",    1,       1, nullptr,                     khsKey},  // 449 parOptionsThroughCols
    {"THROUGHROWS",    1,       1, nullptr,                     khsKey},  // 450 parOptionsThroughRows
    {"PROTECT",        1,       1, &KeyArgs_parOptionsProtect,  khsKey},  // 451 parOptionsProtect
    // breaks and grouping
    {"BREAK",          0,       2, &KeyArgs_keyBreak,           khsKey},  // 452 keyBreak
    {"BREAKPAGE",      0,       1, &KeyArgs_keyBreakPage,       khsKey},  // 453 keyBreakPage
    {"MIN",            0,       2, &KeyArgs_keyMin,             khsKey},  // 454 keyMin
    {"GROUPBY",        0,       1, nullptr,                     khsKey},  // 455 keyGroupBy
    {"",               1,    -463, nullptr,                     khsNone},  // 456 parGroupByLevel
    {"",               1,  -10059, nullptr,                     khsNone},  // 457 parGroupByHead
    {"",               1,  -10111, nullptr,                     khsNone},  // 458 parGroupByTail
    {"",               1,  -10452, nullptr,                     khsNone},  // 459 parGroupByBreak
    {"",               1,  -10454, nullptr,                     khsNone},  // 460 parGroupByMin
    {"MAX",            1,       3, &KeyArgs_parGroupByMax,      khsKey},  // 461 parGroupByMax
    {"CONTINUE",       1,       1, &KeyArgs_parGroupByContinue, khsKey},  // 462 parGroupByContinue
    {"LEVEL",          0,       0, nullptr,                     khsKey},  // 463 keyLevel
    {"ROWS",           1,       1, nullptr,                     khsKey},  // 464 parLevelRows
    {"ROWSIF",         1,       1, nullptr,                     khsKey},  // 465 parLevelRowsIf
    {"INLEVEL",        2,       2, nullptr,                     khsKey},  // 466 parLevelRowsIfInLevel
    {"HIDE",           1,       0, nullptr,                     khsKey},  // 467 parLevelHide
    {"FROM",           1,       1, nullptr,                     khsKey},  // 468 parLevelFrom
    {"TO",             1,       1, nullptr,                     khsKey},  // 469 parLevelTo
    {"NOCOL",          0,       0, nullptr,                     khsKey},  // 470 keyNOCOL
    // composition, separators and value formats
    {"REPNEW",         0,       0, nullptr,                     khsKeyEnd},  // 471 keyREPNEW
    {"NOCLOSE",        1,       0, nullptr,                     khsKey},  // 472 parRepNewNoClose
    {"APPEND",         0,       0, nullptr,                     khsKey},  // 473 keyAPPEND
    {"UNDERLINE",      0,       2, nullptr,                     khsKey},  // 474 keyUNDERLINE
    {"SEPARATORDECIMAL", 0,       1, nullptr,                     khsKey},  // 475 keySeparatorDecimal
    {"SEPARATORTHOUSAND", 0,       1, nullptr,                     khsKey},  // 476 keySeparatorThousand
    {"SEPSTR",         0,       1, nullptr,                     khsKey},  // 477 keySEPSTR
    {"SEPLEFT",        0,       2, nullptr,                     khsNone},  // 478 keySEPLEFT
    {"SEPRIGHT",       0,       2, nullptr,                     khsNone},  // 479 keySEPRIGHT
    {"SEPBOTTOM",      0,       2, nullptr,                     khsNone},  // 480 keySepBottom
    {"STICK",          0,       1, nullptr,                     khsKey},  // 481 keyStick
    {"DATE",           0,       2, nullptr,                     khsNone},  // 482 keyDATE
    {"FLOAT",          0,       2, nullptr,                     khsNone},  // 483 keyFLOAT
    {"TRUE",           0,       2, nullptr,                     khsNone},  // 484 keyTRUE
    {"FALSE",          0,       2, nullptr,                     khsNone},  // 485 keyFALSE
    {"SKIPNULL",       0,       1, nullptr,                     khsNone},  // 486 keySkipNull
    {"NULL",           0,       2, nullptr,                     khsKeyEnd},  // 487 keyNULL
    {"STRING",         1,       0, nullptr,                     khsKey},  // 488 parNullString
    {"FLOAT",          1,       0, nullptr,                     khsKey},  // 489 parNullFloat
    {"INTEGER",        1,       0, nullptr,                     khsKey},  // 490 parNullInteger
    {"BOOLEAN",        1,       0, nullptr,                     khsKey},  // 491 parNullBoolean
    {"DATETIME",       1,       0, nullptr,                     khsKey},  // 492 parNullDateTime
    {"EXIT",           0,       0, nullptr,                     khsKey},  // 493 keyEXIT
    // parameter dialog and marks (report output)
    {"DIALOGSHOWING",  0,       1, nullptr,                     khsKey},  // 494 keyDialogShowing
    {"DIALOG",         0,       0, nullptr,                     khsKey},  // 495 keyDialog2
    {"",               1,    -498, nullptr,                     khsNone},  // 496 parDialog2
    {"?",              0,       0, nullptr,                     khsKey},  // 497 keyDialog
    {"FORM",           1,       0, nullptr,                     khsKeyEnd},  // 498 parFORM
    {"STYLE",          2,       1, nullptr,                     khsKey},  // 499 parrSTYLE
    {"CAP",            2,       1, nullptr,                     khsKey},  // 500 parrFormCAP
    {"COLOR",          2,       1, nullptr,                     khsKey},  // 501 parrFormColor
    {"BGCOLOR",        2,       1, nullptr,                     khsKey},  // 502 parrFormBgColor
    {"CAPCOLOR",       2,       1, nullptr,                     khsKey},  // 503 parrFormCapColor
    {"SIZE",           2,       1, nullptr,                     khsKey},  // 504 parrFormSIZE
    {"FONT",           2,       1, nullptr,                     khsKey},  // 505 parrFormFONT
    {"BOLD",           2,       0, nullptr,                     khsKey},  // 506 parrFormBOLD
    {"NOBOLD",         2,       0, nullptr,                     khsKey},  // 507 parrFormNOBOLD
    {"WIDTH",          2,       1, nullptr,                     khsKey},  // 508 parrFormWIDTH
    {"MINWIDTH",       2,       1, nullptr,                     khsKey},  // 509 parrMINWIDTH
    {"MAXWIDTH",       2,       1, nullptr,                     khsKey},  // 510 parrFormMAXWIDTH
    {"MARGTOP",        2,       1, nullptr,                     khsKey},  // 511 parrMARGTOP
    {"MARGBOTTOM",     2,       1, nullptr,                     khsKey},  // 512 parrMARGBOTTOM
    {"MARGLEFT",       2,       1, nullptr,                     khsKey},  // 513 parrMARGLEFT
    {"MARGRIGHT",      2,       1, nullptr,                     khsKey},  // 514 parrMARGRIGHT
    {"DATEHINT",       2,       0, nullptr,                     khsKey},  // 515 parrFormDATEHINT
    {"NODATEHINT",     2,       0, nullptr,                     khsKey},  // 516 parrFormNODATEHINT
    {"SPACE",          2,       1, nullptr,                     khsKey},  // 517 parrFormSPACE
    {"ALIGN",          2,       1, nullptr,                     khsKey},  // 518 parrFormALIGN
    {"ALIGNMENT",      2,       1, nullptr,                     khsKey},  // 519 parrFormAlignment
    {"WRAP",           2,       1, nullptr,                     khsKey},  // 520 parrFormWrap
    {"EDIT",           1,       0, nullptr,                     khsKey},  // 521 parEDIT
    {"CAP",            2,       1, nullptr,                     khsKey},  // 522 parrEditCAP
    {"CAPPLACE",       2,       1, nullptr,                     khsKey},  // 523 parrCAPPLACE
    {"SPACE",          2,       1, nullptr,                     khsKey},  // 524 parrEditSPACE
    {"ALIGN",          2,       1, nullptr,                     khsKey},  // 525 parrALIGN
    {"ALIGNMENT",      2,       1, nullptr,                     khsKey},  // 526 parrAlignMent
    {"WRAP",           2,       1, nullptr,                     khsKey},  // 527 parrWrap
    {"MASK",           2,       1, nullptr,                     khsKey},  // 528 parrMASK
    {"DEF",            2,       1, nullptr,                     khsKey},  // 529 parrDEF
    {"DEFTEST",        2,       1, nullptr,                     khsKey},  // 530 parrDefTest
    {"DEFHISTORY",     2,       1, nullptr,                     khsKey},  // 531 parrDefHistory
    {"DEFHISTORYCLEAR", 2,       1, nullptr,                     khsKey},  // 532 parrDefHistoryClear
    {"TYPE",           2,       1, nullptr,                     khsKey},  // 533 parrTYPE
    {"VAR",            2,       1, nullptr,                     khsKey},  // 534 parrVAR
    {"INVVAR",         2,       1, nullptr,                     khsKey},  // 535 parrINVVAR
    {"REPLACE",        2,       2, nullptr,                     khsKey},  // 536 parrREPLACE
    {"INVREPLACE",     2,       2, nullptr,                     khsKey},  // 537 parrINVREPLACE
    {"RESULT",         2,       1, nullptr,                     khsKey},  // 538 parrRESULT
    {"MAY",            2,       1, nullptr,                     khsKey},  // 539 parrMAY
    {"NOMAY",          2,       1, nullptr,                     khsKey},  // 540 parrNOMAY
    {"COLS",           2,       1, nullptr,                     khsKey},  // 541 parrCOLS
    {">",              2,       2, nullptr,                     khsKey},  // 542 parrMark
    {"ITEM",           2,       2, nullptr,                     khsKey},  // 543 parDlgItem
    {"ITEMSPACE",      2,       1, nullptr,                     khsKey},  // 544 parrEditItemSpace
    {"ITEMINDEX",      2,       1, nullptr,                     khsKey},  // 545 parrItemIndex
    {"TABLE",          2,       3, nullptr,                     khsKey},  // 546 parrTable
    {"HINT",           2,       1, nullptr,                     khsKey},  // 547 parrHint
    {"MODE",           2,       1, nullptr,                     khsKey},  // 548 parrMode
    {"WIDTH",          2,       1, nullptr,                     khsKey},  // 549 parrEditWIDTH
    {"HEIGHT",         2,       1, nullptr,                     khsKey},  // 550 parrHEIGHT
    {"MAXWIDTH",       2,       1, nullptr,                     khsKey},  // 551 parrEditMAXWIDTH
    {"MAXHEIGHT",      2,       1, nullptr,                     khsKey},  // 552 parrMAXHEIGHT
    {"FONT",           2,       1, nullptr,                     khsKey},  // 553 parrEditFONT
    {"BORDER",         2,       1, nullptr,                     khsKey},  // 554 parrEditBorder
    {"COLOR",          2,       1, nullptr,                     khsKey},  // 555 parrEditColor
    {"BGCOLOR",        2,       1, nullptr,                     khsKey},  // 556 parrEditBgColor
    {"CAPCOLOR",       2,       1, nullptr,                     khsKey},  // 557 parrEditCapColor
    {"SIZE",           2,       1, nullptr,                     khsKey},  // 558 parrEditSIZE
    {"BOLD",           2,       0, nullptr,                     khsKey},  // 559 parrEditBOLD
    {"NOBOLD",         2,       0, nullptr,                     khsKey},  // 560 parrEditNOBOLD
    {"CAPFONT",        2,       1, nullptr,                     khsKey},  // 561 parrCAPFONT
    {"CAPSIZE",        2,       1, nullptr,                     khsKey},  // 562 parrCAPSIZE
    {"CAPBOLD",        2,       0, nullptr,                     khsKey},  // 563 parrCAPBOLD
    {"CAPNOBOLD",      2,       0, nullptr,                     khsKey},  // 564 parrCAPNOBOLD
    {"DEFDATE",        2,       1, nullptr,                     khsKey},  // 565 parrDEFDATE
    {"MONTH",          2,       0, nullptr,                     khsKey},  // 566 parrMONTH
    {"DATEHINT",       2,       0, nullptr,                     khsKey},  // 567 parrDATEHINT
    {"NODATEHINT",     2,       0, nullptr,                     khsKey},  // 568 parrNODATEHINT
    {"ENABLE",         2,       1, nullptr,                     khsKey},  // 569 parrEnable
    {"ENABLES",        2,       1, nullptr,                     khsKey},  // 570 parrEnables
    {"DISABLES",       2,       1, nullptr,                     khsKey},  // 571 parrDisables
    {"RESTOREVAL",     2,       1, nullptr,                     khsKey},  // 572 parDlgEditRestoreVal
    {"ONCHANGE",       2,       0, nullptr,                     khsKey},  // 573 parrOnChange
    {"WHEN",           3,       1, nullptr,                     khsKey},  // 574 parrWhen
    {"SETVAL",         4,       2, nullptr,                     khsKey},  // 575 parrWhenSetVal
    {"SETENABLE",      4,       2, nullptr,                     khsKey},  // 576 parrWhenSetEnable
    {"SETENABLES",     4,       2, nullptr,                     khsKey},  // 577 parrWhenSetEnables
    {"SETDISABLES",    4,       2, nullptr,                     khsKey},  // 578 parrWhenSetDisables
    {"WHENELSE",       3,       0, nullptr,                     khsKey},  // 579 parrWhenElse
    {"",               4,    -575, nullptr,                     khsNone},  // 580 parrWhenElseFor
    {"OPENFILE",       2,       1, nullptr,                     khsKey},  // 581 parrOpenFile
    {"OPENTYPE",       3,       1, nullptr,                     khsKey},  // 582 parrOpenFileOpenType
    {"OPENRESULT",     3,       1, nullptr,                     khsKey},  // 583 parrOpenFileOpenResult
    {"OPENWIDTH",      3,       1, nullptr,                     khsKey},  // 584 parrOpenFileOpenWidth
    {"OPENHEIGHT",     3,       1, nullptr,                     khsKey},  // 585 parrOpenFileOpenHeight
    {"OPENFLAT",       3,       1, nullptr,                     khsKey},  // 586 parrOpenFileOpenFlat
    {"OPENHINT",       3,       1, nullptr,                     khsKey},  // 587 parrOpenFileOpenHint
    {"DEFAULTEXT",     3,       1, nullptr,                     khsKey},  // 588 parrOpenFileDefaultExt
    {"FILENAME",       3,       1, nullptr,                     khsKey},  // 589 parrOpenFileFileName
    {"FILTER",         3,       1, nullptr,                     khsKey},  // 590 parrOpenFileFilter
    {"FILTERINDEX",    3,       1, nullptr,                     khsKey},  // 591 parrOpenFileFilterIndex
    {"INITIALDIR",     3,       1, nullptr,                     khsKey},  // 592 parrOpenFileInitialDir
    {"OPTION",         3,       1, nullptr,                     khsKey},  // 593 parrOpenFileOption
    {"LOOKUPLISTID",   2,       1, nullptr,                     khsKey},  // 594 parrLookupListID
    {"PARAMS",         3,       1, nullptr,                     khsKey},  // 595 parrLookupParams
    {"CAPTION",        3,       1, nullptr,                     khsKey},  // 596 parrLookupCaption
    {"VARFIELD",       3,       2, nullptr,                     khsKey},  // 597 parrVarField
    {"FIELDS",         3,       2, nullptr,                     khsKey},  // 598 parrLookupFields
    {"RADIOGROUP",     1,       0, nullptr,                     khsKey},  // 599 parRADIOGROUP
    {"",               2,    -522, nullptr,                     khsNone},  // 600 parRadioGroupEdit
    {"COMBOBOX",       1,       0, nullptr,                     khsKey},  // 601 parComboBox
    {"",               2,    -522, nullptr,                     khsNone},  // 602 parComboBoxEdit
    {"CHECKLISTBOX",   1,       0, nullptr,                     khsKey},  // 603 parCheckListBox
    {"",               2,    -522, nullptr,                     khsNone},  // 604 parCheckListBoxEdit
    {"TEXT",           1,       0, nullptr,                     khsKey},  // 605 parTEXT
    {"",               2,    -522, nullptr,                     khsNone},  // 606 parTextEdit
    {"SEPARATOR",      1,       0, nullptr,                     khsKey},  // 607 parSeparator
    {"",               2,    -522, nullptr,                     khsNone},  // 608 parSeparatorEdit
    {"CLOSE",          1,       0, nullptr,                     khsKey},  // 609 parDlgClose
    {"SHOW",           1,       0, nullptr,                     khsKeyEnd},  // 610 parSHOW
    {"LAST",           2,       0, nullptr,                     khsKey},  // 611 parrLAST
    {"BACK",           2,       0, nullptr,                     khsKey},  // 612 parrBACK
    {"NOBACK",         2,       0, nullptr,                     khsKey},  // 613 parrNOBACK
    {"NOFORWARD",      2,       0, nullptr,                     khsKey},  // 614 parrNoForward
    {"NOEXIT",         2,       0, nullptr,                     khsKey},  // 615 parrDlgShowNoExit
    {"KIND",           2,       1, &KeyArgs_parrShowKind,       khsKey},  // 616 parrShowKind
    // composition, separators and value formats
    {"TEST",           0,       0, nullptr,                     khsKeyEnd},  // 617 keyTest
    {"MODE",           1,       1, &KeyArgs_parTestMode,        khsKey},  // 618 parTestMode
    // styles
    {"COLOR",          0,       2, nullptr,                     khsKeyEnd},  // 619 keyColor
    {"HEAD",           1,       0, nullptr,                     khsKey},  // 620 parColorHead
    {"TOTAL",          1,       0, nullptr,                     khsKey},  // 621 parColorTotal
    {"BODY",           1,       0, nullptr,                     khsKey},  // 622 parColorBody
    {"BGCOLOR",        0,       2, nullptr,                     khsKeyEnd},  // 623 keyBgColor
    {"",               1,    -620, nullptr,                     khsNone},  // 624 parBgColorColor
    {"DEFFONT",        0,       1, nullptr,                     khsKey},  // 625 keyDefFont
    {"DEFSIZE",        0,       1, nullptr,                     khsKey},  // 626 keyDefSize
    {"DEFSTYLE",       0,       1, nullptr,                     khsKey},  // 627 keyDefStyle
    {"FONT",           0,       2, nullptr,                     khsKeyEnd},  // 628 keyFont
    {"",               1,    -620, nullptr,                     khsNone},  // 629 parFontColor
    {"SIZE",           0,       2, nullptr,                     khsKeyEnd},  // 630 keySize
    {"",               1,    -620, nullptr,                     khsNone},  // 631 parSizeColor
    {"STYLE",          0,       2, nullptr,                     khsKeyEnd},  // 632 keyStyle
    {"",               1,    -620, nullptr,                     khsNone},  // 633 parStyleColor
    {"ROTATE",         0,       2, nullptr,                     khsKeyEnd},  // 634 keyRotate
    {"",               1,    -620, nullptr,                     khsNone},  // 635 parRotateColor
    {"BORDERCOLOR",    0,       2, nullptr,                     khsKeyEnd},  // 636 keyBorderColor
    {"",               1,    -641, nullptr,                     khsNone},  // 637 parBorderColorBorderColor
    {"BORDERSTYLE",    0,       2, nullptr,                     khsKeyEnd},  // 638 keyBorderStyle
    {"",               1,    -641, nullptr,                     khsNone},  // 639 parBorderStyleBorderColor
    {"BORDER",         0,       2, nullptr,                     khsKeyEnd},  // 640 keyBorder
    {"",               1,    -620, nullptr,                     khsNone},  // 641 parBorderColor
    {"LEFT",           1,       0, nullptr,                     khsKey},  // 642 parBorderLeft
    {"TOP",            1,       0, nullptr,                     khsKey},  // 643 parBorderTop
    {"RIGHT",          1,       0, nullptr,                     khsKey},  // 644 parBorderRight
    {"BOTTOM",         1,       0, nullptr,                     khsKey},  // 645 parBorderBottom
    {"MARG",           0,       2, nullptr,                     khsKeyEnd},  // 646 keyMarg
    {"",               1,    -641, nullptr,                     khsNone},  // 647 keyMargBorder
    // copies, interface and file operations
    {"COPY",           0,       1, nullptr,                     khsKey},  // 648 keyCopy
    {"DOWN",           1,       1, nullptr,                     khsKey},  // 649 parCopyDown
    {"TEXTFIRST",      1,       1, nullptr,                     khsKey},  // 650 parCopyTextFirst
    {"TEXTBETWEEN",    1,       1, nullptr,                     khsKey},  // 651 parCopyTextBetween
    {"TEXTLAST",       1,       1, nullptr,                     khsKey},  // 652 parCopyTextLast
    {"INTERFACE",      0,       0, nullptr,                     khsNone},  // 653 keyInterface
    {"REPSHOWING",     1,       1, &KeyArgs_parInterfaceRepShowing, khsKey},  // 654 parInterfaceRepShowing
    {"PARAM",          1,       2, &KeyArgs_parInterfaceParam,  khsKey},  // 655 parInterfaceParam
    {"COLUMN",         1,       1, nullptr,                     khsNone},  // 656 parInterfaceColumn
    {"TYPE",           2,       1, nullptr,                     khsNone},  // 657 parInterfaceColumnType
    {"REFERENCE",      1,       1, nullptr,                     khsNone},  // 658 parInterfaceRef
    {"ALIAS",          2,       1, nullptr,                     khsNone},  // 659 parrInterfaceAlias
    {"TYPE",           2,       1, nullptr,                     khsNone},  // 660 parrInterfaceType
    {"TABLE",          2,       1, nullptr,                     khsNone},  // 661 parrInterfaceTable
    {"REMARK",         2,       1, nullptr,                     khsNone},  // 662 parrInterfaceRemark
    {"DB",             2,       1, nullptr,                     khsNone},  // 663 parrInterfaceDB
    {"SQLALIAS",       2,       1, nullptr,                     khsNone},  // 664 parrInterfaceSQLAlias
    {"ARGUMENT",       2,       1, nullptr,                     khsNone},  // 665 parrInterfaceArg
    {"SYNONYM",        3,       1, nullptr,                     khsNone},  // 666 parrInterfaceArgSynonym
    {"CAP",            3,       1, nullptr,                     khsNone},  // 667 parrInterfaceArgCap
    {"DEFVAL",         3,       1, nullptr,                     khsNone},  // 668 parrInterfaceArgDefVal
    {"REMARK",         3,       1, nullptr,                     khsNone},  // 669 parrInterfaceArgRemark
    {"FIELD",          2,       1, nullptr,                     khsNone},  // 670 parrInterfaceField
    {"SYNONYM",        3,       1, nullptr,                     khsNone},  // 671 parrInterfaceFieldSynonym
    {"CAP",            3,       1, nullptr,                     khsNone},  // 672 parrInterfaceFieldCap
    {"DIALOGCAP",      3,       1, nullptr,                     khsNone},  // 673 parrInterfaceFieldDialogCap
    {"REMARK",         3,       1, nullptr,                     khsNone},  // 674 parrInterfaceFieldRemark
    {"RUNNINGTITLE",   1,       3, nullptr,                     khsNone},  // 675 parInterfaceRunningTitle
    {"STARTTEXT",      1,       2, nullptr,                     khsNone},  // 676 parInterfaceStartText
    {"HIDE",           1,       0, nullptr,                     khsNone},  // 677 parInterfaceHide
    {"PROPS",          2,       0, nullptr,                     khsNone},  // 678 parrInterfaceHideProps
    {"MASTER",         0,       0, nullptr,                     khsNone},  // 679 keyMaster
    {"MANUAL",         0,       0, nullptr,                     khsNone},  // 680 keyManual
    {"PARAMFILE",      0,       1, nullptr,                     khsNone},  // 681 keyParamFile
    {"SAVETOFILE",     0,       2, nullptr,                     khsKey},  // 682 keySaveToFile
    {"SAVEVARTOFILE",  0,       2, nullptr,                     khsKey},  // 683 keySaveVarToFile
    {"DELETEFILES",    0,       2, &KeyArgs_keyDeleteFiles,     khsKey},  // 684 keyDeleteFiles
    {"COPYFILES",      0,       2, &KeyArgs_keyCopyFiles,       khsKey},  // 685 keyCopyFiles
}};

namespace {

// Zero until the handler units register; constant-initialized, so handler
// units may register from their own start-up code in any order.
TKeyProcArray Handlers{};

// Tells whether a row with the given slots takes a handler of one kind: the OnEnd kind when end is
// true, the OnKey kind otherwise. Both Install, which refuses a handler the table has no place
// for, and KeysMissingHandlers, which looks for places left empty, ask this one function. That
// keeps the two in agreement: what may be registered is also what is reported as missing. A new
// TKeyHandlerSlots value has to be added here, or both will treat it as a row without handlers.
bool SlotAllowed(TKeyHandlerSlots slots, bool end) {
  // khsKeyEnd appears in both branches because such a row takes the two handlers, while khsNone
  // appears in neither and so gives false for either kind. PAGE (row 36) is khsEnd: it gives true
  // for end and false for the key kind. HEADER (row 47) is khsKeyEnd and gives true twice. END
  // (row 179) is khsNone and gives false twice, so no handler can be registered for it.
  return end ? (slots == khsEnd || slots == khsKeyEnd) : (slots == khsKey || slots == khsKeyEnd);
}

// Puts one handler into one slot after checking it against the key table and against what the slot
// already holds. The slot is passed by reference and belongs to the caller's working copy, so a
// throw from here does not reach the shared table. The key must already be a valid row number,
// because it indexes KeyDefs without a check of its own; RegisterKeyHandlers tests the range
// first. The end flag has to match the slot passed: true with OnEnd, false with OnKey.
void Install(TKeyHandler& slot, TKeyHandler handler, TKeys key, bool end) {
  // A null handler means "nothing to register for this kind", not "clear the slot". This test has
  // to come before the slot check: a caller registering a plain key such as DB (row 0, khsKey)
  // passes null for onEnd, and without the early return that call would be refused because the row
  // has no end slot. It also means that a handler, once registered, cannot be taken out again
  // through this path.
  if (handler == nullptr) return;
  // The kind is turned into text once, since both error messages below need it to say which of the
  // two handlers was refused.
  const char* what = end ? "OnEnd" : "OnKey";
  // The table decides which handlers a key may have, so a handler offered for a kind the row does
  // not list is an error and is not quietly stored. For STOP (row 8, khsKey) an OnKey handler
  // passes and an OnEnd handler throws; for PAGE (row 36, khsEnd) it is the other way round. To
  // give a key a new kind of handler, change its Slots value in KeyDefs first and register
  // afterwards.
  if (!SlotAllowed(KeyDefs[static_cast<size_t>(key)].Slots, end))
    throw EArgumentException(std::string("The key table gives ") + KeyName(key) + " no " + what + " handler");
  // A slot holds one handler, and the first one registered stays. Offering the same handler again
  // passes, so a repeated registration does no harm, but a different one throws instead of
  // replacing the first. With h1 in the slot, h1 is accepted and h2 is refused; with an empty slot
  // either is accepted. Because of this the outcome does not depend on which of two competing
  // units happens to start first: whichever comes second raises the error.
  if (slot != nullptr && slot != handler)
    throw EArgumentException(std::string("A second ") + what + " handler for " + KeyName(key));
  // Reached when the slot was empty or already held this same handler, so the assignment either
  // fills the slot or changes nothing. It does not overwrite another handler.
  slot = handler;
}

}  // namespace

// The read-only view of the handler table for code outside this unit; changes go through
// RegisterKeyHandlers so that its checks apply. It is a reference to the table and not a copy, so
// handlers registered later show up through it at once. Slots may still be null, either because
// the row has no such slot or because nothing was registered yet, so a reader has to test a slot
// before calling it.
const TKeyProcArray& KeyHandlers = Handlers;

// Registers the handlers of one key, where either argument may be null if the key has no handler
// of that kind or if it is registered by a separate call. Calls for the same key add up: for
// HEADER (row 47, khsKeyEnd) one call may supply onKey with a null onEnd and a later call the
// reverse, and the row ends up with both. It raises EArgumentException for a number that is not a
// row, a kind the row does not take, or a second, different handler. No lock is taken, so
// registration must not run while other threads read the table.
void RegisterKeyHandlers(TKeys key, TKeyHandler onKey, TKeyHandler onEnd) {
  // The range has to be tested before the casts to size_t below, since a negative key would turn
  // into a very large index. KeyCount itself is one past the last row and is refused as well. The
  // message prints the bare number, because a value outside the table has no row from which a name
  // could be taken.
  if (key < 0 || key >= KeyCount)
    throw EArgumentException("RegisterKeyHandlers: no key row " + std::to_string(static_cast<int>(key)));
  // A reference into the shared table, so the assignment at the end of the function writes the
  // real row. The probe made from it is a separate copy that starts with whatever is already
  // registered; this is what lets Install notice a second handler, and what keeps the handler from
  // an earlier call when this one supplies only the other kind.
  TKeyProc& proc = Handlers[static_cast<size_t>(key)];
  // Check both before changing either, so a refused call leaves nothing half done.
  TKeyProc probe = proc;
  // Works on the probe, not on the table. Suppose STOP (row 8, khsKey) is registered with both an
  // OnKey and an OnEnd handler: this call puts the first into the probe, the next one throws
  // because the row takes no end handler, and Handlers[8] is still as it was. Passing proc.OnKey
  // here instead would leave the first handler registered although the whole request was refused.
  Install(probe.OnKey, onKey, key, false);
  // The same checks for the end handler, with end set to true so that both the slot test and the
  // error text refer to OnEnd. When both handlers of a call are unacceptable, the caller sees the
  // error about OnKey, as that one is checked first.
  Install(probe.OnEnd, onEnd, key, true);
  // The single place where the shared table changes, reached after both handlers have passed. Both
  // slots are written together, and a slot for which null was passed gets back the value it had.
  // If both arguments were null, the row is written back unchanged.
  proc = probe;
}

// Lists the keys whose row asks for a handler that nobody has registered, in table order. An empty
// result means that each slot the table calls for is filled. The answer describes the moment of
// the call: before the handler units have registered, it contains the rows of their keys, so a
// completeness check belongs after start-up. It changes nothing and raises no error of its own
// about a gap; what to do with the list is up to the caller.
std::vector<TKeys> KeysMissingHandlers() {
  std::vector<TKeys> missing;
  // The loop counts with an int because a plain enum has no increment operator; the number is
  // turned back into a TKeys value when it goes into the result. Counting through KeyCount covers
  // link rows too, and they are judged by their Slots like other rows: those marked khsNone drop
  // out by themselves.
  for (int k = 0; k < KeyCount; ++k) {
    // The same index k is used for the definition here and for the handlers on the next line. The
    // two arrays have no other connection, so they must stay the same length and in the same
    // order.
    const TKeyHandlerSlots slots = KeyDefs[static_cast<size_t>(k)].Slots;
    const TKeyProc& proc = Handlers[static_cast<size_t>(k)];
    // Each half asks first whether the row takes that kind of handler, and looks at the pointer
    // just for those that do; a null in a slot the row does not have is normal and is not
    // reported. PAGE (row 36, khsEnd) is judged by OnEnd alone, DB (row 0, khsKey) by OnKey alone,
    // and END (row 179, khsNone) is not listed. HEADER (row 47, khsKeyEnd) is listed if either
    // handler is absent, and the "or" between the halves makes it appear once even when both are,
    // so the result does not say which one is missing.
    if ((SlotAllowed(slots, false) && proc.OnKey == nullptr) || (SlotAllowed(slots, true) && proc.OnEnd == nullptr))
      missing.push_back(static_cast<TKeys>(k));
  }
  // The keys come out in ascending row order without duplicates, as the loop visits each row once
  // and adds it at most once.
  return missing;
}

// Tells whether a number is a row that stands for parameters defined elsewhere in the table. It
// takes a plain integer and answers false for numbers outside the table, so a caller stepping from
// row to row may ask about the position just past the end without a range test of its own.
// ResolveKeyLink relies on the same answer as its guard before it indexes the table.
bool IsLinkRow(std::int32_t key) {
  // The range tests stand first so that the table is read just for a valid index. The sign of
  // ArgCount is the whole criterion; the empty word is not looked at. Zero is an ordinary count,
  // as for PAUSE (row 7), which takes no arguments, so the comparison must be strictly below zero.
  // A consequence is that an ordinary key cannot use a negative count for a meaning of its own,
  // such as an open number of arguments.
  return key >= 0 && key < KeyCount && KeyDefs[static_cast<size_t>(key)].ArgCount < 0;
}

// Replaces the number of a link row with the number of the row it borrows from, and reports how
// much is borrowed: with single true just that row with its own parameters, otherwise that row and
// those following at its level. key is both input and output, while single and level are set by a
// successful call. Row 151, found under TEXTS of TAIL, holds -69: the call gives key 69 (HFIRST),
// single false and level 2, and rows 70 and 71 (HSEQUEL and HLAST) follow at that level. TAIL thus
// shares the parameters written out for HEAD.
bool ResolveKeyLink(std::int32_t& key, bool& single, std::int32_t& level) {
  // For an ordinary row or a number outside the table, the function returns before touching its
  // arguments: key keeps its value, and single and level hold whatever the caller had in them. A
  // caller should therefore read those two after a true result, or set them beforehand.
  if (!IsLinkRow(key)) return false;
  // The link is copied out before key is overwritten, since the row it sits in is found through
  // the old key. Turning the sign round gives the code in positive form: -69 becomes 69 and -10332
  // becomes 10332. IsLinkRow has already made sure that the count is negative, so the result is at
  // least 1.
  const int link = -KeyDefs[static_cast<size_t>(key)].ArgCount;
  // The offset of 10000 lets one number carry both the target row and the kind of link. This works
  // as long as row numbers stay below 10000; the rows listed here end at 685. The comparison
  // includes 10000 itself, which would be a single link to row 0. The plain form cannot point to
  // row 0, because a count of -0 is just 0 and marks an ordinary key without arguments.
  single = link >= 10000;
  // Row 53, under PAGE, holds -10332: the link is 10332, single is true, and key becomes 332, the
  // MARG row of COLSPAN. Row 104, under NCBORDER, holds -642: single is false and key becomes 642,
  // the LEFT row of BORDER. The target is not compared with KeyCount, so a link row added to the
  // table must name an existing row, or the next line reads outside the array.
  key = single ? link - 10000 : link;
  // This has to follow the change of key, since it is the level of the target that is wanted and
  // not that of the link row. The two often differ: row 104 stands at level 3, but its target, row
  // 642, and the rows 643 to 645 after it stand at level 1. A caller comparing those rows with
  // level 3 would find none of them. Row 457 is at level 1 and borrows HEAD (row 59) from level 0,
  // so the difference also occurs with single links.
  level = KeyDefs[static_cast<size_t>(key)].Level;
  // One call follows one link, and the row reached may be a link itself. Row 298, under CELLWRAP,
  // leads to row 291, which in turn leads to row 620, so a caller has to test the new key again.
  // Such a chain also combines lists: row 298 lends rows 291 to 296, where row 291 stands for
  // HEAD, TOTAL and BODY (620 to 622) and the others are STRING to DATETIME. Links must not be
  // arranged in a circle, because a caller that repeats the call until it gets false would then
  // not finish.
  return true;
}

}  // namespace qel
