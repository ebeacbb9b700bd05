#include <gtest/gtest.h>

#include <string>

#include "forms/qeldsgnf.h"
#include "platform/classes/component.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/exceptions.h"

namespace qel {

QEL_ENUM(TDsgnShade, dsLight, dsDark, dsDim)
QEL_SET(TDsgnShades, TDsgnShade)

// A component with one published property of every kind the designer shows.
class TDsgnSample : public TComponent {
  QEL_CLASS(TDsgnSample, TComponent)

public:
  explicit TDsgnSample(TComponent* owner) : TComponent(owner), lines(new TStringList) {}
  ~TDsgnSample() override { delete lines; }
  void Clicked(TObject*) {}
  void SetSecret(const std::string& value) { secret = value; }

  bool flag = true;
  TDsgnShade shade = dsDark;
  TDsgnShades shades;
  double ratio = 1234.5;
  std::string title = "Окно";
  Integer count = 7;
  TNotifyEvent onClick;
  TStrings* lines;
  TObject* nothing = nullptr;
  std::string secret;
};

QEL_RTTI(TDsgnSample) {
  c.Property("Flag", &TDsgnSample::flag, &TDsgnSample::flag);
  c.Property("Shade", &TDsgnSample::shade, &TDsgnSample::shade);
  c.Property("Shades", &TDsgnSample::shades, &TDsgnSample::shades);
  c.Property("Ratio", &TDsgnSample::ratio, &TDsgnSample::ratio);
  c.Property("Title", &TDsgnSample::title, &TDsgnSample::title);
  c.Property("Count", &TDsgnSample::count, &TDsgnSample::count);
  c.Property("OnClick", &TDsgnSample::onClick, &TDsgnSample::onClick);
  c.Property("Lines", &TDsgnSample::lines);
  c.Property("Nothing", &TDsgnSample::nothing);
  c.WriteOnlyProperty("Secret", &TDsgnSample::SetSecret);
  c.Method<&TDsgnSample::Clicked>("Clicked");
}

namespace {

const TPropInfo& Prop(TObject* object, const char* name) {
  const TPropInfo* prop = GetPropInfo(object, name);
  EXPECT_NE(prop, nullptr) << name;
  return *prop;
}

TEST(Designer, PropertyTexts) {
  TDsgnSample sample(nullptr);
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"Flag", "1"},
      {"Shade", "dsDark"},
      {"Shades", "(TDsgnShades)"},
      {"Ratio", "1,234.50"},
      {"Title", "'Окно'"},
      {"Count", "7"},
      {"OnClick", "(TNotifyEvent) = nil"},
      {"Lines", "(TStrings) <> nil"},
      {"Nothing", "(TObject) = nil"},
      {"Secret", "Write Only !!! (AnsiString)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DesignerPropText(&sample, Prop(&sample, c.name)), c.text) << c.name;
  sample.onClick = EventOf<&TDsgnSample::Clicked>(&sample);
  EXPECT_EQ(DesignerPropText(&sample, Prop(&sample, "OnClick")), "(TNotifyEvent) <> nil");
}

TEST(Designer, WritingByKind) {
  TDsgnSample sample(nullptr);
  TCollection items(TPropValue::StaticClass());
  auto* value = static_cast<TPropValue*>(items.Add());
  value->Bind(&sample, &Prop(&sample, "Flag"));
  EXPECT_EQ(value->EditText(), "1");
  value->Write("0");
  EXPECT_FALSE(sample.flag);
  EXPECT_EQ(value->Text(), "0");
  DesignerWritePropText(&sample, Prop(&sample, "Shade"), "2");
  EXPECT_EQ(sample.shade, dsDim);
  DesignerWritePropText(&sample, Prop(&sample, "Title"), "Новое");
  EXPECT_EQ(sample.title, "Новое");
  DesignerWritePropText(&sample, Prop(&sample, "Ratio"), "2.5");
  EXPECT_DOUBLE_EQ(sample.ratio, 2.5);
  // Kinds that cannot be edited are left alone.
  DesignerWritePropText(&sample, Prop(&sample, "Shades"), "[dsLight]");
  EXPECT_TRUE(sample.shades.Empty());
  EXPECT_EQ(DesignerPropEditText(&sample, Prop(&sample, "Lines")), "");
  // A text that is no number raises and changes nothing.
  value->Bind(&sample, &Prop(&sample, "Count"));
  EXPECT_THROW(value->Write("семь"), EConvertError);
  EXPECT_EQ(sample.count, 7);
  EXPECT_EQ(value->Text(), "7");
  EXPECT_THROW(DesignerWritePropText(&sample, Prop(&sample, "Ratio"), "x"), EConvertError);
  EXPECT_DOUBLE_EQ(sample.ratio, 2.5);
}

}  // namespace
}  // namespace qel
