// Services every part of the report engine calls the same way. For now: the
// error codes of a report run and their message texts, which the tokenizer
// and the run's error reporting share.
#pragma once

#include <array>
#include <cstdint>

namespace qel {

// The codes of report errors; their numbers are stored with each error.
enum TLirnErrCode : std::int32_t {
  recNoPrepareScript,
  recNoKnowKey,
  recBadGroupFieldName,
  recBadRefreshByGroupNum,
  recNoBasicTable,
  recNoFieldsInHor,
  recNoFieldInHor,
  recNoFieldInHorOrderBy,
  recBadFieldInHorOrderBy,
  recBadDetermineCrossPar,
  recNoCreateDir,
  recNoCreateFile,
  recOccupyRepFile,
  recNoOpenRepQ,
  recNoOpenFile,
  recBadColSpan,
  recNoSequelSwitch,
  recSubLimit,
  recBadRepFormat,
  recBadTypeForField,
  recGeneralError,
  recBadFieldType,
  recNoFieldInFmtStr,
  recNoConstrInFormula,
  recNoStartForAnd,
  recNoAlias,
  recErrInFormula,
  recNoFile,
  recNoLabel,
  recNoFieldInSchemeBody,
  recBadNumInCross,
  recBadBodyColInCross,
};
constexpr int LirnErrCodeCount = recBadBodyColInCross + 1;

// One format text per code; "%s" and "%d" take the error's arguments.
extern const std::array<const char*, LirnErrCodeCount> LirnErrorTexts;

}  // namespace qel
