// The vocabulary of the report key language as types: the key enumeration
// (one value per row of the key table, its ordinal the row number), the row
// record, the argument descriptors with their vocabularies of coded words, and
// the handler procedures that the executor calls for a row.
#pragma once

#include <array>
#include <cstdint>

namespace qel {

// The header needs the run context only as a pointer parameter of TKeyHandler, so a forward
// declaration is enough. A unit that reaches into the run, as the flag handlers do through
// run->FPars, has to include the full definition itself.
class TRF;

// One value per row of the key table. Level-0 rows are named key..., parameter
// rows par... or parr...; the name is descriptive and need not equal the word.
enum TKeys : std::int32_t {
  // 0-1: data sources, queries and totals (report model)
  keyDB,                                           // 0
  // No enumerator has an initializer, so position alone gives the ordinal: keyDB is 0, this one 1,
  // and so on. The numbers at the line ends are plain comments that the compiler doesn't check, so
  // they have to be renumbered by hand when a row is added or removed.
  keyDBQ,                                          // 1
  // 2-30: messages, debugging and variables
  keyVER,                                          // 2
  // A row inserted here would raise the ordinal of everything below it by one. The same row then
  // has to go into the key table at the same place, or each later enumerator names its neighbour's
  // row. A link row whose target is written as a plain number has to be raised too, if that target
  // lies below the insertion.
  keyWHATVER,                                      // 3
  // The enumeration is unscoped with a fixed 32-bit type, so a value converts to std::int32_t by
  // itself and can index KeyDefs or KeyHandlers directly. The way back needs a cast, and the cast
  // checks nothing: a number outside 0 to KeyCount - 1 is still accepted as a TKeys and would
  // index past the table.
  keyONERR,                                        // 4
  keyOnExit,                                       // 5
  keyListVars,                                     // 6
  keyPAUSE,                                        // 7
  keySTOP,                                         // 8
  keySleep,                                        // 9
  keyDEBUG,                                        // 10
  keyDebugMode,                                    // 11
  keyOUT,                                          // 12
  // Parameters come directly after the row they belong to, because the table is a tree written
  // depth-first. Moving a parameter row elsewhere in this list, and with it in the table, makes it
  // a parameter of whichever row of lower level then comes before it.
  parSCREEN,                                       // 13
  keyONDOING,                                      // 14
  keyONTRYEXEC,                                    // 15
  keyONSQL,                                        // 16
  keyONFILE,                                       // 17
  keyONOK,                                         // 18
  keyONSUCCESS,                                    // 19
  keyONPREPARE,                                    // 20
  keyProgress,                                     // 21
  keyCls,                                          // 22
  keyMES,                                          // 23
  keySHOWING,                                      // 24
  keyForm,                                         // 25
  keyDEF,                                          // 26
  keySET,                                          // 27
  keyLet,                                          // 28
  keySyn,                                          // 29
  keyReplaceInVar,                                 // 30
  // 31-58: frames, pages and width constraints
  keyFrame,                                        // 31
  keyFrameCover,                                   // 32
  keyFrameNo,                                      // 33
  keyFrameCoverNo,                                 // 34
  keyCharWidth,                                    // 35
  keyPAGE,                                         // 36
  // The stretch of a key runs up to the next level-0 row, here from 37 to 53, as row 54 begins
  // another key. A new parameter of the page key has to be added inside that stretch. Placed after
  // row 54 it would belong to that key instead, and nothing at compile time would tell.
  parWIDTH,                                        // 37
  parConstrain,                                    // 38
  parPaper,                                        // 39
  parPaperWidth,                                   // 40
  parPaperHeight,                                  // 41
  parPaperLandscape,                               // 42
  parTHROUGH,                                      // 43
  parEMPTY,                                        // 44
  parTOGETHER,                                     // 45
  parMirror,                                       // 46
  parPageHeader,                                   // 47
  parPageHeaderFor,                                // 48
  parPageHeaderSpace,                              // 49
  parPageFooter,                                   // 50
  parPageFooterFor,                                // 51
  parPageFooterSpace,                              // 52
  parPageMarg,                                     // 53
  keyConstraint,                                   // 54
  parConstraintMaxWidth,                           // 55
  parConstraintMaxCols,                            // 56
  parConstraintMaxMaskCols,                        // 57
  keyASCII,                                        // 58
  // 59-94: heads and tails
  keyHEAD,                                         // 59
  parHeadShowing,                                  // 60
  parNOSHOWHEAD,                                   // 61
  parHeadRowsLess,                                 // 62
  parHeadRowsLessForRows,                          // 63
  parHeadRowsLessForParts,                         // 64
  parHeadShowingTotal,                             // 65
  parHeadShowTotal,                                // 66
  parHeadSEPS,                                     // 67
  parHeadTEXTS,                                    // 68
  parHeadTextsHFirst,                              // 69
  parHeadTextsHSequel,                             // 70
  parHeadTextsHLast,                               // 71
  parHeadFrames,                                   // 72
  parHeadFramesHeadTextsHFirst,                    // 73
  parShowingGroup,                                 // 74
  parSHOWGROUP,                                    // 75
  parHideGROUP,                                    // 76
  parHeadUseTotal,                                 // 77
  parHeadColor,                                    // 78
  parHeadBgColor,                                  // 79
  parHeadFont,                                     // 80
  parHeadSize,                                     // 81
  parHeadStyle,                                    // 82
  parHeadRotate,                                   // 83
  parHeadBorder,                                   // 84
  parHeadBorderLeft,                               // 85
  parHeadBorderTop,                                // 86
  parHeadBorderRight,                              // 87
  parHeadBorderBottom,                             // 88
  parHeadBorderColor,                              // 89
  parHeadBorderColorBorderLeft,                    // 90
  parHeadBorderStyle,                              // 91
  parHeadBorderStyleBorderLeft,                    // 92
  parHeadMarg,                                     // 93
  parHeadMargBorderLeft,                           // 94
  // 95-110: column numbering and total legends
  parHeadNumCols,                                  // 95
  parHeadNumColsSeps,                              // 96
  parHeadNumColsColor,                             // 97
  parHeadNumColsBgColor,                           // 98
  parHeadNumColsFont,                              // 99
  parHeadNumColsSize,                              // 100
  parHeadNumColsStyle,                             // 101
  parHeadNumColsRotate,                            // 102
  parHeadNumColsBorder,                            // 103
  parHeadNumColsBorderLeft,                        // 104
  parHeadNumColsBorderColor,                       // 105
  parHeadNumColsBorderColorBorderLeft,             // 106
  parHeadNumColsBorderStyle,                       // 107
  parHeadNumColsBorderStyleBorderLeft,             // 108
  parHeadNumColsMarg,                              // 109
  parHeadNumColsMargLeft,                          // 110
  // 111-129: heads and tails
  keyTAIL,                                         // 111
  parTailShowing,                                  // 112
  parTailHide,                                     // 113
  parTailRowsLess,                                 // 114
  parTailRowsLessForParts,                         // 115
  parTailColor,                                    // 116
  parTailBgColor,                                  // 117
  parTailFont,                                     // 118
  parTailSize,                                     // 119
  parTailStyle,                                    // 120
  parTailRotate,                                   // 121
  parTailBorder,                                   // 122
  parTailBorderLeft,                               // 123
  parTailBorderColor,                              // 124
  parTailBorderColorBorderLeft,                    // 125
  parTailBorderStyle,                              // 126
  parTailBorderStyleBorderLeft,                    // 127
  parTailMarg,                                     // 128
  parTailMargBorderLeft,                           // 129
  // 130-148: column numbering and total legends
  parLEGEND,                                       // 130
  parLegendFrom,                                   // 131
  parLegendTo,                                     // 132
  parLEGENDColor,                                  // 133
  parLEGENDBgColor,                                // 134
  parLEGENDAlign,                                  // 135
  parLEGENDWrap,                                   // 136
  parLegendFont,                                   // 137
  parLegendSize,                                   // 138
  parLegendStyle,                                  // 139
  parLegendRotate,                                 // 140
  parLegendBorder,                                 // 141
  parLegendBorderLeft,                             // 142
  parLegendBorderColor,                            // 143
  parLegendBorderColorLeft,                        // 144
  parLegendBorderStyle,                            // 145
  parLegendBorderStyleLeft,                        // 146
  parLegendMarg,                                   // 147
  // The next heading does not end the stretch that began at keyTAIL. The group headings sort rows
  // by subject, while the order follows the tree, so the parameters after row 111 go on through
  // the legend rows and the rows 149 to 155, up to keyMark at 156. The head is split the same way:
  // its rows go from 60 to 110 across two headings. A level-0 row put in at such a heading would
  // take over the parameters that follow it.
  parLegendMargLeft,                               // 148
  // 149-155: heads and tails
  parTailSEPS,                                     // 149
  parTailTEXTS,                                    // 150
  parTailHeadTextsHFirst,                          // 151
  parTailFrames,                                   // 152
  parTailFramesHeadTextsHFirst,                    // 153
  parTailShowingHead,                              // 154
  parTailSHOWHEAD,                                 // 155
  // 156-176: parameter dialog and marks (report output)
  keyMark,                                         // 156
  parMarkFor,                                      // 157
  parMarkForLevel,                                 // 158
  parMarkCase,                                     // 159
  parMarkColor,                                    // 160
  parMarkBgColor,                                  // 161
  parMarkFont,                                     // 162
  parMarkSize,                                     // 163
  parMarkStyle,                                    // 164
  parMarkRotate,                                   // 165
  parMarkRow,                                      // 166
  parMarkBorder,                                   // 167
  parMarkBorderLeft,                               // 168
  parMarkBorderColor,                              // 169
  parMarkBorderColorBorderLeft,                    // 170
  parMarkBorderStyle,                              // 171
  parMarkBorderStyleBorderLeft,                    // 172
  parMarkMarg,                                     // 173
  parMarkMargBorderLeft,                           // 174
  parMarkElse,                                     // 175
  parMarkElseCaseColor,                            // 176
  // 177-197: control flow and external commands
  keyIf,                                           // 177
  // The opening, middle and closing rows of a block are separate entries in the enumeration, and
  // the row tree records only which parameters belong to a row. Which end closes which beginning
  // in a report is therefore not something the table can answer. Adding a block word here does not
  // by itself pair it with another one.
  keyElse,                                         // 178
  keyEnd,                                          // 179
  keySwitch,                                       // 180
  keyCase,                                         // 181
  keyCaseElse,                                     // 182
  keySwitchEnd,                                    // 183
  keyWhile,                                        // 184
  keyWhileBreak,                                   // 185
  keyWhileEnd,                                     // 186
  keySubBegin,                                     // 187
  keySubEnd,                                       // 188
  keySUB,                                          // 189
  keyLabel,                                        // 190
  keyGoTo,                                         // 191
  keyDO,                                           // 192
  parDIR,                                          // 193
  parNOWAIT,                                       // 194
  parDOS,                                          // 195
  parHIDE,                                         // 196
  parOPER,                                         // 197
  // 198-209: data sources, queries and totals (report model)
  keyOPEN,                                         // 198
  parOpenCash,                                     // 199
  parOpenOrdered,                                  // 200
  parOpenOrderedDesc,                              // 201
  parOpenFields,                                   // 202
  keyClose,                                        // 203
  keyEXEC,                                         // 204
  parExecSaveTo,                                   // 205
  keyTRYEXEC,                                      // 206
  parTryExecSaveTo,                                // 207
  keyRec,                                          // 208
  keySQLTimeOut,                                   // 209
  // 210-231: calculated fields and report files
  keyPP,                                           // 210
  parNAME,                                         // 211
  parTYPE,                                         // 212
  parFORMULA,                                      // 213
  parPPForRows,                                    // 214
  parPPCap,                                        // 215
  parALIGN,                                        // 216
  parLEADZERO,                                     // 217
  keyGP,                                           // 218
  parGPPP,                                         // 219
  keyCALCFIELD,                                    // 220
  parCalcFieldForEachRec,                          // 221
  parCalcFieldForAllRow,                           // 222
  parCalcFieldAfterAll,                            // 223
  keyREPOPEN,                                      // 224
  keyOpenByExt,                                    // 225
  keyREPDEL,                                       // 226
  keyREPPRINT,                                     // 227
  keyREPFORMAT,                                    // 228
  keyTag,                                          // 229
  keyUPPER,                                        // 230
  keyLOWER,                                        // 231
  // 232-250: crosses
  keyCross,                                        // 232
  parCrossHor,                                     // 233
  // This name begins with key although it stands among the par rows of the cross. The prefix
  // decides nothing at run time; a row's depth is the Level in its table entry. Look that up
  // before adding a row here, because it settles whether the rows that follow are parameters of
  // this row, of row 232 or of a row between them.
  keyHORIZONTAL,                                   // 234
  parCrossMainHeadCount,                           // 235
  parCrossFormula,                                 // 236
  parARRANGE,                                      // 237
  parCrossOrderBy,                                 // 238
  parCrossOrder,                                   // 239
  parCrossFixColsCount,                            // 240
  parCrossFixRowsCount,                            // 241
  parCrossMinColsCount,                            // 242
  parCrossMaxColsCount,                            // 243
  parCrossMinRowsCount,                            // 244
  parCrossMaxRowsCount,                            // 245
  parCrossDirection,                               // 246
  parCrossFillEmpty,                               // 247
  parCrossCase,                                    // 248
  parCrossCasesByTable,                            // 249
  parELSE,                                         // 250
  // 251-270: packs and more-lines rules
  keyPACKVAR,                                      // 251
  parSUM,                                          // 252
  parAVERAGE,                                      // 253
  parINVERSE,                                      // 254
  parSTART,                                        // 255
  parBETWEEN,                                      // 256
  parFINAL,                                        // 257
  parEqualHide,                                    // 258
  parEmptyHide,                                    // 259
  parFIRSTANDLAST,                                 // 260
  parRANGE,                                        // 261
  parINRANGEBETWEEN,                               // 262
  parFORMAT,                                       // 263
  parClearBy,                                      // 264
  parCOL,                                          // 265
  keyPACK,                                         // 266
  parPack,                                         // 267
  keyIFMORELINES,                                  // 268
  parIfMoreLinesHorSep,                            // 269
  parIfMoreLinesVerSep,                            // 270
  // 271-303: widths, heights and cell formats
  keyAUTOWIDTH,                                    // 271
  parAutoWidthExclude,                             // 272
  parAutoWidthStyle,                               // 273
  keyWIDTH,                                        // 274
  keyMINWIDTH,                                     // 275
  keyMAXWIDTH,                                     // 276
  keyMAXLINES,                                     // 277
  keyRowHeight,                                    // 278
  parRowHeightFor,                                 // 279
  keyCOLTITLE,                                     // 280
  keyCap,                                          // 281
  keyADDWIDTH,                                     // 282
  // An alignment uses the side bits 0x8 to 0x40 for its direction words and adds CENTER 0x80 and
  // MIDDLE 0x100. CENTER and MIDDLE together are 0x180, which no longer fits in a byte, so code
  // that copies these flags has to keep the full integer width.
  keyAlign,                                        // 283
  parAlignColorHead,                               // 284
  parAlignBorderLeft,                              // 285
  parAlignCenter,                                  // 286
  parAlignVCenter,                                 // 287
  keyCellFormula,                                  // 288
  parCellFormulaColorHead,                         // 289
  // The key ends through KeyCellFormatEnd, which fills two groups separately. With no parameter
  // the flags go from 0 to 0x6 for the layers and then to 0xFE with the types. With HEAD and FLOAT
  // they are already 0x11, both groups are occupied and nothing is added. A word of one group
  // never stops the default of the other.
  keyCellFormat,                                   // 290
  parCellFormatColorHead,                          // 291
  // RegisterLirnKeyFlags gives rows 292 to 296 the bits 0x8, 0x10, 0x20, 0x40 and 0x80. The bits
  // come from the template argument of each handler and not from the row number, so reordering the
  // rows would not change them. Several words add up: STRING and FLOAT give 0x18, and because the
  // type group is then occupied, the other three types stay out.
  parCellFormatString,                             // 292
  parCellFormatFloat,                              // 293
  parCellFormatInteger,                            // 294
  parCellFormatBoolean,                            // 295
  // Its bit 0x80 is the top one of FlagTypes. A sixth type word would need a bit beyond it and a
  // wider FlagTypes as well. With 0x100 and the mask still 0xF8, the group would look empty in
  // DefaultKeyFlags, and all five older types would be added to give 0x1F8.
  parCellFormatDateTime,                           // 296
  // KeyMarkAndStore, the key handler it shares with CELLFORMAT, stores the arguments through
  // OnKeyTotal instead of skipping them with SkipKeyArgs. Adding a skip there in the manner of the
  // other mark handlers would mix two ways of dealing with the same arguments.
  keyCellWrap,                                     // 297
  keyCellWrapPars,                                 // 298
  // KeyMarkOnly starts this key without parsing hot references, so KeyCellSplitEnd only completes
  // the bits and binds nothing. Without parameters the result is 0x7 for the layers and then 0xFF
  // with the types, one bit more than a cell format gets, because HEAD is among the default layers
  // here.
  keyCellSplit,                                    // 299
  keyCellSplitPars,                                // 300
  keyTextSplit,                                    // 301
  keyFormat,                                       // 302
  parFormatColorTotal,                             // 303
  // 304-351: masks and spans
  keyNEWHEADBY,                                    // 304
  keyMaskWidthes,                                  // 305
  keyMaskLevels,                                   // 306
  keyMaskCols,                                     // 307
  keyMaskSpan,                                     // 308
  keyCOLSPAN,                                      // 309
  parColSpanSubRows,                               // 310
  parSEP,                                          // 311
  parWRAP,                                         // 312
  parNOWRAP,                                       // 313
  parLEFT,                                         // 314
  parRIGHT,                                        // 315
  parCENTER,                                       // 316
  parColSpanTop,                                   // 317
  parColSpanBottom,                                // 318
  parColSpanMiddle,                                // 319
  parColSpanCOLOR,                                 // 320
  parColSpanBGCOLOR,                               // 321
  parColSpanFont,                                  // 322
  parColSpanSize,                                  // 323
  parColSpanStyle,                                 // 324
  parColSpanRotate,                                // 325
  parColSpanBorder,                                // 326
  parColSpanBorderLeft,                            // 327
  parColSpanBorderColor,                           // 328
  parColSpanBorderColorLeft,                       // 329
  parColSpanBorderStyle,                           // 330
  parColSpanBorderStyleLeft,                       // 331
  parColSpanMarg,                                  // 332
  parColSpanMargLeft,                              // 333
  keyRowSpan,                                      // 334
  parRowSpanHiddenText,                            // 335
  parRowSpanHiddenTextChangeText,                  // 336
  parRowSpanHiddenTextAlign,                       // 337
  parRowSpanHiddenTextWRAP,                        // 338
  parRowSpanHiddenTextColor,                       // 339
  parRowSpanHiddenTextBgColor,                     // 340
  parRowSpanHiddenTextFont,                        // 341
  parRowSpanHiddenTextSize,                        // 342
  parRowSpanHiddenTextStyle,                       // 343
  parRowSpanHiddenTextRotate,                      // 344
  parRowSpanHiddenTextLegendBorder,                // 345
  parRowSpanHiddenTextLegendBorderColor,           // 346
  parRowSpanHiddenTextLegendBorderStyle,           // 347
  parRowSpanHiddenTextLegendMarg,                  // 348
  parRowSpanTerminate,                             // 349
  parRowSpanEqual,                                 // 350
  parRowSpanInclude,                               // 351
  // 352-409: data sources, queries and totals (report model)
  keyLINK,                                         // 352
  keyREPQ,                                         // 353
  parRepQFields,                                   // 354
  parRepQVals,                                     // 355
  parRepQFieldsOfTable,                            // 356
  parRepQFieldsOfTableVals,                        // 357
  parRepQFieldsFrom,                               // 358
  parRepQFieldsFromName,                           // 359
  parRepQFieldsFromType,                           // 360
  parRepQFieldsFromNullAble,                       // 361
  parRepQFieldsFromValueLen,                       // 362
  parRepQFieldsFromFilter,                         // 363
  parRepQFieldsFromVals,                           // 364
  parRepQSaveTo,                                   // 365
  parRepQFixed,                                    // 366
  parRepQSkipRecs,                                 // 367
  parRepQRefreshBy,                                // 368
  parRQRF,                                         // 369
  parRQRFFileFormat,                               // 370
  parRQRFThroughFields,                            // 371
  parRQRFMustFields,                               // 372
  parRQRFFieldsOrdered,                            // 373
  parRQRFCells,                                    // 374
  parRQRFCellsFormat,                              // 375
  parRQRFCellsFormatFor,                           // 376
  parRQRFCellsFormatByType,                        // 377
  parRQRFCellsFormatByTypeFor,                     // 378
  parRQRFCellsNullFormat,                          // 379
  parRQRFCellsNullFormatFor,                       // 380
  parRQRFCellsNullFormatByType,                    // 381
  parRQRFCellsNullFormatByTypeFor,                 // 382
  parRQRFCellsRelation,                            // 383
  parRQRFCellsReplaceIn,                           // 384
  parRQRFCellsLenBytes,                            // 385
  parRQRFCellsLenBytesFor,                         // 386
  parRQRFCellsLenBytesByType,                      // 387
  parRQRFCellsLenBytesByTypeFor,                   // 388
  parRQRFCellsValueLen,                            // 389
  parRQRFCellsValueLenFor,                         // 390
  parRQRFCellsValueLenByType,                      // 391
  parRQRFCellsValueLenByTypeFor,                   // 392
  parRQRFCellsDataEncoding,                        // 393
  parRQRFCellsDataEncodingFor,                     // 394
  parRQRFCellsDataEncodingSeparatorDecimal,        // 395
  parRQRFCellsDataEncodingSeparatorDate,           // 396
  parRQRFCellsDataEncodingSeparatorTime,           // 397
  parRQRFCellsDataEncodingDateType,                // 398
  parRQRFCellsDataEncodingDateFormat,              // 399
  parRQRFCellsDataEncodingDateZero,                // 400
  parRQRFCellsDataEncodingDateBinaryFormat,        // 401
  parRQRFCellsDataEncodingByType,                  // 402
  parRQRFCellsDataEncodingByTypeSeparatorDecimal,  // 403
  parRQRFTop,                                      // 404
  keyInsert,                                       // 405
  keyInsertIntoTable,                              // 406
  parInsertIntoTableDestFields,                    // 407
  parInsertIntoTableSourceFields,                  // 408
  parInsertIntoTableFormat,                        // 409
  // 410-422: build and samples
  keyREPBUILD,                                     // 410
  parRepBuildNoLast,                               // 411
  parRepBuildContinued,                            // 412
  keyFILE,                                         // 413
  parFileLimit,                                    // 414
  keyONSAMPLE,                                     // 415
  parNOEXIT,                                       // 416
  keySAMPLE,                                       // 417
  keyReplaceRep,                                   // 418
  parReplaceRepText,                               // 419
  keyReplace,                                      // 420
  keyCOLORDER,                                     // 421
  parColOrderAddCols,                              // 422
  // 423: data sources, queries and totals (report model)
  keyTotal,                                        // 423
  // 424: column visibility, key fields and options
  keyNOTOTAL,                                      // 424
  // 425: data sources, queries and totals (report model)
  keyTotalLevel,                                   // 425
  // 426-428: column visibility, key fields and options
  keyHide,                                         // 426
  // KeyHotArgsOnly, which HIDE, COLSLEVEL and NOVISIBLE use too, registers the references and
  // skips the arguments but does not touch the flags. These keys therefore have no group to fill
  // at their end, and a parameter that sets a bit would have no counterpart among the end handlers
  // that apply defaults.
  keyCols,                                         // 427
  // Row 429 follows directly although it stands under another heading, since a parameter has to
  // come right after its key whatever subject it is sorted under. A new key between the two would
  // take that parameter over.
  keyColsIf,                                       // 428
  // 429: data sources, queries and totals (report model)
  parColsIfLevel,                                  // 429
  // 430-451: column visibility, key fields and options
  keyColsLevel,                                    // 430
  keyNOVISIBLE,                                    // 431
  keyKEYFIELDS,                                    // 432
  keyNoKeyFields,                                  // 433
  keyNORED,                                        // 434
  keyOptions,                                      // 435
  parOptionsGrid,                                  // 436
  parOptionsHeadings,                              // 437
  parOptionsLevels,                                // 438
  parOptionsTabs,                                  // 439
  parOptionsScroll,                                // 440
  parOptionsFit,                                   // 441
  parOptionsPrintScale,                            // 442
  parOptionsZoom,                                  // 443
  parOptionsBlack,                                 // 444
  parOptionsView,                                  // 445
  parOptionsTitle,                                 // 446
  parOptionsFreezeCols,                            // 447
  parOptionsFreezeRows,                            // 448
  parOptionsThroughCols,                           // 449
  parOptionsThroughRows,                           // 450
  parOptionsProtect,                               // 451
  // 452-470: breaks and grouping
  keyBreak,                                        // 452
  keyBreakPage,                                    // 453
  keyMin,                                          // 454
  keyGroupBy,                                      // 455
  parGroupByLevel,                                 // 456
  parGroupByHead,                                  // 457
  parGroupByTail,                                  // 458
  parGroupByBreak,                                 // 459
  parGroupByMin,                                   // 460
  parGroupByMax,                                   // 461
  parGroupByContinue,                              // 462
  keyLevel,                                        // 463
  parLevelRows,                                    // 464
  parLevelRowsIf,                                  // 465
  parLevelRowsIfInLevel,                           // 466
  parLevelHide,                                    // 467
  parLevelFrom,                                    // 468
  parLevelTo,                                      // 469
  keyNOCOL,                                        // 470
  // 471-493: composition, separators and value formats
  keyREPNEW,                                       // 471
  parRepNewNoClose,                                // 472
  keyAPPEND,                                       // 473
  keyUNDERLINE,                                    // 474
  keySeparatorDecimal,                             // 475
  keySeparatorThousand,                            // 476
  keySEPSTR,                                       // 477
  keySEPLEFT,                                      // 478
  keySEPRIGHT,                                     // 479
  keySepBottom,                                    // 480
  keyStick,                                        // 481
  keyDATE,                                         // 482
  keyFLOAT,                                        // 483
  keyTRUE,                                         // 484
  keyFALSE,                                        // 485
  keySkipNull,                                     // 486
  keyNULL,                                         // 487
  // The null-text types use the bits 0x1 to 0x10, while the cell-format types of the same names
  // use 0x8 to 0x80. Rows 488 to 492 can't be replaced by links to rows 292 to 296: STRING would
  // then set 0x8, which in the null-text group means BOOLEAN, and DATETIME would set 0x80, which
  // lies outside FlagNullTypes altogether.
  parNullString,                                   // 488
  parNullFloat,                                    // 489
  parNullInteger,                                  // 490
  parNullBoolean,                                  // 491
  // With this row's bit 0x10 the null-text group is complete at 0x1F. Its lowest three bits are
  // the same as the layer bits, so a key whose flags hold null-text types has no room for layers
  // in them. KeyNullEnd accordingly fills the types alone.
  parNullDateTime,                                 // 492
  keyEXIT,                                         // 493
  // 494-616: parameter dialog and marks (report output)
  keyDialogShowing,                                // 494
  keyDialog2,                                      // 495
  parDialog2,                                      // 496
  keyDialog,                                       // 497
  parFORM,                                         // 498
  // Several parr names differ from a par name by a single letter: parrTYPE is 533 and parTYPE is
  // 212, parrALIGN is 525 and parALIGN is 216. Both spellings are valid TKeys values, so a slip
  // compiles. RegisterKeyHandlers notices it only when the wrong row lacks the slot or already has
  // a different handler; otherwise the intended row turns up in KeysMissingHandlers.
  parrSTYLE,                                       // 499
  parrFormCAP,                                     // 500
  parrFormColor,                                   // 501
  parrFormBgColor,                                 // 502
  parrFormCapColor,                                // 503
  parrFormSIZE,                                    // 504
  parrFormFONT,                                    // 505
  parrFormBOLD,                                    // 506
  parrFormNOBOLD,                                  // 507
  parrFormWIDTH,                                   // 508
  parrMINWIDTH,                                    // 509
  parrFormMAXWIDTH,                                // 510
  parrMARGTOP,                                     // 511
  parrMARGBOTTOM,                                  // 512
  parrMARGLEFT,                                    // 513
  parrMARGRIGHT,                                   // 514
  parrFormDATEHINT,                                // 515
  parrFormNODATEHINT,                              // 516
  parrFormSPACE,                                   // 517
  parrFormALIGN,                                   // 518
  parrFormAlignment,                               // 519
  parrFormWrap,                                    // 520
  parEDIT,                                         // 521
  parrEditCAP,                                     // 522
  parrCAPPLACE,                                    // 523
  parrEditSPACE,                                   // 524
  parrALIGN,                                       // 525
  parrAlignMent,                                   // 526
  parrWrap,                                        // 527
  parrMASK,                                        // 528
  parrDEF,                                         // 529
  parrDefTest,                                     // 530
  parrDefHistory,                                  // 531
  parrDefHistoryClear,                             // 532
  parrTYPE,                                        // 533
  parrVAR,                                         // 534
  parrINVVAR,                                      // 535
  parrREPLACE,                                     // 536
  parrINVREPLACE,                                  // 537
  parrRESULT,                                      // 538
  parrMAY,                                         // 539
  parrNOMAY,                                       // 540
  parrCOLS,                                        // 541
  parrMark,                                        // 542
  parDlgItem,                                      // 543
  parrEditItemSpace,                               // 544
  parrItemIndex,                                   // 545
  parrTable,                                       // 546
  parrHint,                                        // 547
  parrMode,                                        // 548
  parrEditWIDTH,                                   // 549
  parrHEIGHT,                                      // 550
  parrEditMAXWIDTH,                                // 551
  parrMAXHEIGHT,                                   // 552
  parrEditFONT,                                    // 553
  parrEditBorder,                                  // 554
  parrEditColor,                                   // 555
  parrEditBgColor,                                 // 556
  parrEditCapColor,                                // 557
  parrEditSIZE,                                    // 558
  parrEditBOLD,                                    // 559
  parrEditNOBOLD,                                  // 560
  parrCAPFONT,                                     // 561
  parrCAPSIZE,                                     // 562
  parrCAPBOLD,                                     // 563
  parrCAPNOBOLD,                                   // 564
  parrDEFDATE,                                     // 565
  parrMONTH,                                       // 566
  parrDATEHINT,                                    // 567
  parrNODATEHINT,                                  // 568
  parrEnable,                                      // 569
  parrEnables,                                     // 570
  parrDisables,                                    // 571
  parDlgEditRestoreVal,                            // 572
  parrOnChange,                                    // 573
  parrWhen,                                        // 574
  parrWhenSetVal,                                  // 575
  parrWhenSetEnable,                               // 576
  parrWhenSetEnables,                              // 577
  parrWhenSetDisables,                             // 578
  parrWhenElse,                                    // 579
  parrWhenElseFor,                                 // 580
  parrOpenFile,                                    // 581
  parrOpenFileOpenType,                            // 582
  parrOpenFileOpenResult,                          // 583
  parrOpenFileOpenWidth,                           // 584
  parrOpenFileOpenHeight,                          // 585
  parrOpenFileOpenFlat,                            // 586
  parrOpenFileOpenHint,                            // 587
  parrOpenFileDefaultExt,                          // 588
  parrOpenFileFileName,                            // 589
  parrOpenFileFilter,                              // 590
  parrOpenFileFilterIndex,                         // 591
  parrOpenFileInitialDir,                          // 592
  parrOpenFileOption,                              // 593
  parrLookupListID,                                // 594
  parrLookupParams,                                // 595
  parrLookupCaption,                               // 596
  parrVarField,                                    // 597
  parrLookupFields,                                // 598
  parRADIOGROUP,                                   // 599
  parRadioGroupEdit,                               // 600
  parComboBox,                                     // 601
  parComboBoxEdit,                                 // 602
  parCheckListBox,                                 // 603
  parCheckListBoxEdit,                             // 604
  parTEXT,                                         // 605
  parTextEdit,                                     // 606
  parSeparator,                                    // 607
  parSeparatorEdit,                                // 608
  parDlgClose,                                     // 609
  parSHOW,                                         // 610
  parrLAST,                                        // 611
  parrBACK,                                        // 612
  parrNOBACK,                                      // 613
  parrNoForward,                                   // 614
  parrDlgShowNoExit,                               // 615
  parrShowKind,                                    // 616
  // 617-618: composition, separators and value formats
  keyTest,                                         // 617
  parTestMode,                                     // 618
  // 619-647: styles
  keyColor,                                        // 619
  // The layer words of the cell-property keys lead to this row and the two after it, so one
  // registration of 0x1, 0x2 and 0x4 serves them all. A link can lend the three as a run, written
  // -620, or this one alone, written -10620. If another row of the same level joined the run,
  // every key that links the run would accept its word too.
  parColorHead,                                    // 620
  parColorTotal,                                   // 621
  // BODY is the default that KeyLayersBodyEnd chooses: flags 0 become 0x4. A written layer
  // replaces the default instead of adding to it, so HEAD alone stays 0x1 and leaves the body out.
  // A report that wants both has to name both, which gives 0x5.
  parColorBody,                                    // 622
  keyBgColor,                                      // 623
  parBgColorColor,                                 // 624
  keyDefFont,                                      // 625
  keyDefSize,                                      // 626
  keyDefStyle,                                     // 627
  keyFont,                                         // 628
  parFontColor,                                    // 629
  keySize,                                         // 630
  parSizeColor,                                    // 631
  keyStyle,                                        // 632
  parStyleColor,                                   // 633
  keyRotate,                                       // 634
  parRotateColor,                                  // 635
  keyBorderColor,                                  // 636
  parBorderColorBorderColor,                       // 637
  keyBorderStyle,                                  // 638
  parBorderStyleBorderColor,                       // 639
  keyBorder,                                       // 640
  parBorderColor,                                  // 641
  // Rows 642 to 645 set the bits 0x8, 0x10, 0x20 and 0x40, the same numbers as the cell-format
  // types STRING to BOOLEAN. A flags value can therefore be read only together with the key that
  // produced it, and a key must not offer sides and cell-format types at once. For a border, LEFT
  // and BOTTOM give 0x48, and KeyBorderEnd adds the empty layer group to make 0x4F.
  parBorderLeft,                                   // 642
  parBorderTop,                                    // 643
  parBorderRight,                                  // 644
  // The four sides together are FlagSides, 0x78. Naming all four gives the same bits as naming
  // none, since KeyBorderEnd fills an empty side group with exactly that value. Repeating a side
  // changes nothing either, because its handler only ORs the bit in.
  parBorderBottom,                                 // 645
  keyMarg,                                         // 646
  keyMargBorder,                                   // 647
  // 648-685: copies, interface and file operations
  keyCopy,                                         // 648
  parCopyDown,                                     // 649
  parCopyTextFirst,                                // 650
  parCopyTextBetween,                              // 651
  parCopyTextLast,                                 // 652
  keyInterface,                                    // 653
  parInterfaceRepShowing,                          // 654
  parInterfaceParam,                               // 655
  parInterfaceColumn,                              // 656
  parInterfaceColumnType,                          // 657
  parInterfaceRef,                                 // 658
  parrInterfaceAlias,                              // 659
  parrInterfaceType,                               // 660
  parrInterfaceTable,                              // 661
  parrInterfaceRemark,                             // 662
  parrInterfaceDB,                                 // 663
  parrInterfaceSQLAlias,                           // 664
  parrInterfaceArg,                                // 665
  parrInterfaceArgSynonym,                         // 666
  parrInterfaceArgCap,                             // 667
  parrInterfaceArgDefVal,                          // 668
  parrInterfaceArgRemark,                          // 669
  parrInterfaceField,                              // 670
  parrInterfaceFieldSynonym,                       // 671
  parrInterfaceFieldCap,                           // 672
  parrInterfaceFieldDialogCap,                     // 673
  parrInterfaceFieldRemark,                        // 674
  parInterfaceRunningTitle,                        // 675
  parInterfaceStartText,                           // 676
  parInterfaceHide,                                // 677
  parrInterfaceHideProps,                          // 678
  keyMaster,                                       // 679
  keyManual,                                       // 680
  keyParamFile,                                    // 681
  keySaveToFile,                                   // 682
  keySaveVarToFile,                                // 683
  keyDeleteFiles,                                  // 684
  keyCopyFiles,                                    // 685
};
// The last ordinal is 685, so there are 686 rows. A row added after keyCopyFiles has to be named
// here in its place, or KeyDefs and TKeyProcArray stay one entry short and the new ordinal indexes
// past their end. If the table has fewer entries than this, C++ fills the rest with zeros without
// complaint, and those rows have a null Word.
constexpr int KeyCount = keyCopyFiles + 1;

// What an argument holds (documentation of the argument; only vocabularies are read).
enum TKeyArgType {
  // The first kind has the value 0, so a descriptor left zero-initialized claims to be a plain
  // string without a vocabulary. Changing the kind of an argument does not change which words it
  // accepts; for that its Vocab has to be changed.
  katStr, katStrRun, katFloat, katInt, katBool, katUnit, katCodeInt, katCodeBool, katCodeOrInt,
  katCodeOrStr, katCodeOrUnit, katCodeOrPref, katCodes, katPascal, katPascalRun, katFields,
  katField, katFieldOrInt, katColor, katExcelFormat, katLayers,
};

// How the entries of a vocabulary answer a match: their index (code lists and
// code sets), their Value (switches, codes or integers), or their Value with the
// rest of the word after a prefix entry.
enum TArgVocabKind { avkCodeInt, avkCodes, avkCodeBool, avkCodeOrInt, avkCodeOrPref };

// One coded word. An empty Word matches only an empty argument; a Prefix entry
// matches every word that begins with it.
struct TArgCodeItem {
  // The record keeps only the pointer, so the text has to stay alive as long as the vocabulary is
  // used. A string literal does, as it lives for the whole run of the program. An empty word is
  // written as an empty literal, which is not the same as a null pointer.
  const char* Word;
  // Counts only in the kinds that answer with it. In a code list or code set the place in Items is
  // the answer, so inserting a word in front changes the result of all the words behind it,
  // whatever their Value says. In a switch or a list of integer codes the entries can be reordered
  // and each word keeps its answer.
  std::int32_t Value;
  // A prefix entry AB matches AB12 and leaves 12 as the rest. It also matches ABC12, so if AB and
  // ABC are both prefix entries, such a word fits two of them. Keep prefixes from beginning with
  // one another, or check the order in which the lookup tries them.
  bool Prefix;
};

// The coded words of one argument; Default is an entry index (code lists and
// switches) or the value itself (integers and prefixes), as the lookups say.
struct TArgVocab {
  // Decides how Value, Default and the order of Items are to be read, so it can't be changed on
  // its own. Turning a code list into integer codes, for example, makes answers come from Value
  // instead of the index, and Default stops being an index as well.
  TArgVocabKind Kind;
  // The number of entries behind Items, which as a bare pointer doesn't know its length. Too small
  // a count hides the last words, and too large a count lets a lookup read past the end of the
  // array.
  std::int32_t Count;
  // A 2 here means Items[2] in a code list or switch, so the list needs at least three entries and
  // inserting a word in front of that entry silently changes the default. With integers or
  // prefixes it is the value 2 itself, which need not occur in Items at all.
  std::int32_t Default;
  // Points to entries that the vocabulary does not own or free. They have to live as long as the
  // vocabulary does, which a constant array at namespace scope fulfils.
  const TArgCodeItem* Items;
};

// Describes one argument position. The vocabulary is held by pointer, so several arguments can use
// the same one, and a word added to it is then accepted by all of them. Check who else points to a
// vocabulary before changing it for one key.
struct TPropKeyArg {
  bool Flag;  // the argument holds a separated list
  TKeyArgType Kind;
  const TArgVocab* Vocab;  // nil for arguments without coded words
};

// The descriptors of a row's arguments, entry i for argument i + 1.
struct TPropKeyArgs {
  // Stands beside ArgCount in TKeyDef, and nothing in these types makes the two agree. When an
  // argument is added to a row, both have to be adjusted. An index into Items is valid only from 0
  // to Count - 1.
  std::int32_t Count;
  // Report arguments are numbered from 1 and this array from 0, so the third argument is described
  // by Items[2] and needs a Count of at least 3. As the entries are only pointed to, rows with the
  // same arguments can use one array.
  const TPropKeyArg* Items;
};

// Which handler procedures a row has; the handler units fill them at start-up.
enum TKeyHandlerSlots { khsNone, khsKey, khsEnd, khsKeyEnd };

// One row of the key table. ArgCount is negative in link rows (empty Word):
// -(10000 + n) lends row n alone, -n the run of rows from n at its level.
struct TKeyDef {
  // A link row leaves this empty, since the word is that of the row it lends. Code that compares
  // or prints words has to go through ResolveKeyLink first, or it will find no text for such a
  // parameter.
  const char* Word;  // upper case, as written after "-" (keys) or bare (parameters)
  // Together with the row order this is the whole tree, as there are no parent pointers. With
  // levels 0, 1, 2, 1, 0 the second and fourth rows are parameters of the first, the third belongs
  // to the second, and the fifth starts a new key. The level may rise by only one from a row to
  // the next, because a jump from 0 to 2 would leave a row without a parent one level up.
  std::int8_t Level; // 0 key, 1 to 4 parameter depth
  // For a target 620, -10620 lends that row alone and -620 the run starting there. The two forms
  // stay apart only while row numbers are below 10000; the lowest value now possible is -10685,
  // well within 16 bits. Row 0 can be lent alone as -10000 but can't start a run, because -0 is 0
  // and reads as a plain row without arguments. In a link row this field holds no count, so the
  // number of arguments has to be taken from the target.
  std::int16_t ArgCount;
  const TPropKeyArgs* Args;
  // States which handlers the row is meant to have, and RegisterKeyHandlers checks against it. The
  // row of parColorHead, for example, has to give the key slot, because RegisterLirnKeyFlags
  // registers a handler there and null for the end. When a row gains an end handler, this value
  // has to change along with the registration, or start-up raises EArgumentException.
  TKeyHandlerSlots Slots;
};

// A key handler takes the run context of the report run as its only argument.
using TKeyHandler = void (*)(TRF* run);

// The two procedures of one row, held in TKeyProcArray under the row's ordinal. Either may be
// null, as the end of the layer words is, and calling a null function pointer is undefined, so the
// caller has to know that the slot is filled. KeysMissingHandlers lists the rows whose promised
// handlers are still absent.
struct TKeyProc {
  // Runs before the parameters, which makes it the place to reset state that they add to. The mark
  // handlers set the flags to 0 here; doing so in OnEnd would erase the bits that the parameters
  // had just set.
  TKeyHandler OnKey;  // when the key or parameter is met
  // Only at this point is it known which parameters were written, so defaults that depend on a
  // missing parameter belong here. Filled in any earlier, the default bits would mix with the
  // chosen ones: BODY by default and then HEAD would give 0x5 instead of 0x1.
  TKeyHandler OnEnd;  // after its parameters
};

using TKeyProcArray = std::array<TKeyProc, KeyCount>;

// The enumeration name of a row ("keyDB"), for messages; "?" outside the table.
const char* KeyName(std::int32_t key);

}  // namespace qel
