// The number format of a column's cells in a run: chosen by CELLFORMAT keys
// that suit the report type, else by the column's type.
#include "report/output/qelLirn_CellFormats.h"

#include <gtest/gtest.h>

#include <string>

#include "core/qelunits.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_Main.h"
#include "report/output/qelLirn_Styles.h"

namespace qel {
namespace {

class LirnCellFormatsRun : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    if (!UnitsInitialized()) InitializeUnits();
    run_ = Create<TRF>(nullptr);
    col_.Alias = "A";
    col_.FieldName = "SUM";
  }
  void TearDown() override { delete run_; }

  // A CELLFORMAT key as its handler stores it.
  void CellFormat(const std::string& cols, const std::string& value,
                  std::int32_t mask = FlagTotal | FlagBody | FlagTypes) {
    TprepArgsKey key;
    key.Key = keyCellFormat;
    key.Args = {cols, value, ""};
    key.Value = mask;
    run_->FPrepArgsKeys.push_back(key);
  }
  std::string Format(TRepType type, std::int32_t layer, std::int32_t typeBit) {
    run_->FRepType = type;
    TCellProp props;
    props.NumberFormat = "old";
    SetCellNumberFormat(props, run_, col_, layer, typeBit);
    return props.NumberFormat;
  }
  std::string FrameStyleText(const std::string& name) {
    TRepStyles& styles = *RunFrameStyles(run_);
    const int index = styles.IndexOfName(name);
    return index < 0 ? "-" : styles.GetItem(index)->Text;
  }

  TRF* run_ = nullptr;
  TCol col_;
};

TEST_F(LirnCellFormatsRun, EachReportTypeTakesTheKeyThatSuitsIt) {
  for (const bool excelFirst : {true, false}) {
    run_->FPrepArgsKeys.clear();
    RunFrameStyles(run_)->Clear();
    if (excelFirst) CellFormat("Sum", "#,##0.00\"р\"");
    CellFormat("Sum", "format:Float(dec=2)");
    if (!excelFirst) CellFormat("Sum", "Excel:#,##0.00\"р\"");
    EXPECT_EQ(Format(rtHExcel, FlagBody, FlagFloat), "\\#\\,\\#\\#0\\.00\\0022р\\0022") << excelFirst;
    EXPECT_EQ(Format(rtFlatODS, FlagBody, FlagFloat), "cf0") << excelFirst;
    EXPECT_NE(FrameStyleText("cf0").find("decimal-places"), std::string::npos);
    // No other report type has number formats.
    EXPECT_EQ(Format(rtHTML, FlagBody, FlagFloat), "");
  }
}

TEST_F(LirnCellFormatsRun, DefaultsByTypeAndLayer) {
  struct Case {
    TRepType type;
    std::int32_t layer, typeBit;
    const char* format;
  } cases[] = {
      {rtHExcel, FlagBody, FlagInteger, "0"},     {rtHExcel, FlagTotal, FlagFloat, "General"},
      {rtHExcel, FlagBody, FlagString, "\\@"},    {rtHExcel, FlagBody, FlagDateTime, "\\@"},
      {rtHExcel, FlagBody, FlagBoolean, "\\@"},   {rtHExcel, FlagHead, FlagInteger, "\\@"},
      {rtFlatODS, FlagBody, FlagFloat, ""},       {rtFlatODS, FlagBody, FlagString, ""},
      {rtFlatODS, FlagBody, FlagBoolean, ""},
      // A head is the column's title: a number style without a text section
      // would show it as nothing, so the head keeps no style of its type.
      {rtFlatODS, FlagHead, FlagInteger, ""},     {rtFlatODS, FlagHead, FlagDateTime, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(c.type, c.layer, c.typeBit), c.format) << c.type << " " << c.typeBit;
  // A key without layer parameters does not reach the head.
  CellFormat("Sum", "0.0");
  EXPECT_EQ(Format(rtHExcel, FlagHead, FlagFloat), "\\@");
  EXPECT_EQ(Format(rtHExcel, FlagTotal, FlagFloat), "0\\.0");
  run_->FPrepArgsKeys.clear();
  const std::string integer = Format(rtFlatODS, FlagBody, FlagInteger);
  EXPECT_NE(FrameStyleText(integer).find("number:grouping=\"true\""), std::string::npos);
  EXPECT_NE(FrameStyleText(integer).find("fo:color=\"#FF0000\""), std::string::npos);
  const std::string date = Format(rtFlatODS, FlagBody, FlagDateTime);
  EXPECT_NE(FrameStyleText(date).find("<number:day number:style=\"long\" />"), std::string::npos);
  EXPECT_EQ(Format(rtFlatODS, FlagBody, FlagDateTime), date);  // registered once
  // A key that names the head still formats it.
  CellFormat("Sum", "FORMAT:DATE(YYYY)", FlagHead | FlagTypes);
  EXPECT_NE(Format(rtFlatODS, FlagHead, FlagInteger), "");
  EXPECT_EQ(Format(rtFlatODS, FlagBody, FlagInteger), integer);
}

TEST_F(LirnCellFormatsRun, XmlStylesAndFaultyDescriptions) {
  // Passed over: an unclosed date picture and an unknown word; the key
  // before them applies.
  CellFormat("Sum", "XML:my,<number:number-style style:name=\"my\"/>");
  CellFormat("Sum", "FORMAT:FOO(x)");
  CellFormat("Sum", "FORMAT:DATE(DD");
  EXPECT_EQ(Format(rtFlatODS, FlagBody, FlagFloat), "my");
  EXPECT_EQ(FrameStyleText("my"), "<number:number-style style:name=\"my\"/>");
  EXPECT_EQ(Format(rtFlatODS, FlagBody, FlagFloat), "my");
  EXPECT_EQ(RunFrameStyles(run_)->Count(), 1);
  // Without a comma nothing is registered and there is no format.
  CellFormat("Sum", "XML:lonely");
  EXPECT_EQ(Format(rtFlatODS, FlagBody, FlagFloat), "");
  EXPECT_EQ(RunFrameStyles(run_)->Count(), 1);
  // A type-class bit the key does not have.
  CellFormat("Sum", "FORMAT:DATE(YYYY)", FlagBody | FlagDateTime);
  EXPECT_EQ(Format(rtFlatODS, FlagBody, FlagFloat), "");
  EXPECT_NE(Format(rtFlatODS, FlagBody, FlagDateTime), "");
}

}  // namespace
}  // namespace qel
