// Frames made by a stored script at run time, on the server's tree
// fixture: a script run for a page control puts each group-box frame it
// makes on a tab of its own, named by the frame's caption.
#include <gtest/gtest.h>

#include "tests/forms/objdm_fixture.h"

#include "forms/qeldbgbfr.h"
#include "forms/qeltabfr.h"
#include "platform/classes/actions.h"
#include "platform/ui/comctrls.h"

namespace qel::test {
namespace {

const char* const framesScriptSql = R"(
INSERT INTO scripts (rootid, name, script)
SELECT '..ВкладкиФреймов', 'Фреймы на вкладках', $script$
.
object ListFrame: TGroupBoxFrame
  Caption = 'Список'
  CloseDataSets = True
end
object DataFrame: TDBGroupBoxFrame
  Caption = 'Данные'
  ShortCut = 'Ctrl+F2'
end
$script$
WHERE NOT EXISTS (SELECT 1 FROM scripts WHERE rootid = '..ВкладкиФреймов');
)";

class StoredFrames : public ObjDMTest {
protected:
  void SetUp() override {
    if (!pgtest::ConnectionString().empty()) treefixture::Exec(framesScriptSql);
    ObjDMTest::SetUp();
    if (IsSkipped()) return;
    RegisterClasses({TGroupBoxFrame::StaticClass(), TDBGroupBoxFrame::StaticClass()});
    RegisterScriptClasses({TGroupBoxFrame::StaticClass(), TDBGroupBoxFrame::StaticClass()});
  }
};

TEST_F(StoredFrames, AScriptRunForAPageControlPutsEachFrameOnATabOfItsOwn) {
  if (IsSkipped()) return;
  auto* pages = Create<TPageControl>(window);
  pages->SetParent(window);
  pages->SetAlign(alClient);
  app_->RunScript(pages, "..ВкладкиФреймов");
  ASSERT_TRUE(boxes_.empty()) << boxes_[0].text;
  ASSERT_EQ(pages->PageCount(), 2);
  auto* list = dynamic_cast<TGroupBoxFrame*>(pages->Pages(0)->Controls(0));
  auto* data = dynamic_cast<TDBGroupBoxFrame*>(pages->Pages(1)->Controls(0));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(pages->Pages(0)->Caption(), "Список");
  EXPECT_EQ(pages->Pages(1)->Caption(), "Данные");
  EXPECT_TRUE(list->CloseDataSets());
  EXPECT_EQ(data->ViewFrameAction->ShortCut(), TextToShortCut("Ctrl+F2"));
  for (TGroupBoxFrame* frame : {list, static_cast<TGroupBoxFrame*>(data)}) {
    EXPECT_EQ(frame->GroupBox->FilterCaption(), "&");
    EXPECT_FALSE(frame->ViewFrameAction->Visible());
    EXPECT_EQ(frame->Owner(), window);  // the page control's owner
  }
}

}  // namespace
}  // namespace qel::test
