// The calculated-field and report-file keys run end to end: the column
// descriptions they leave in the run, the document settings, and what they
// do with the produced report files.
#include "platform/db/fieldtypes.h"
#include "report/engine/qelLirn_KeysCalc.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel {
namespace {

using LirnCalcKeysTest = test::LirnPageRunTest;

TEST_F(LirnCalcKeysTest, FieldTypeWordsAndTheReportedUnknownWord) {
  TRF* run = Run("");
  const std::pair<const char*, TFieldType> words[] = {
      {"date", ftDateTime}, {"Float", ftFloat},   {"INTEGER", ftInteger},
      {"boolean", ftBoolean}, {"String", ftString},
  };
  for (const auto& [word, type] : words) EXPECT_EQ(FieldTypeByName(run, word), type) << word;
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(FieldTypeByName(run, "Text"), ftFloat);
  EXPECT_TRUE(LirnRunFailed);
  ASSERT_FALSE(pars_->Errs.empty());
  EXPECT_EQ(pars_->Errs.back().Text, "Не верный тип поля: Text");
}

}  // namespace
}  // namespace qel
