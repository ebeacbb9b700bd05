/*
 * Feeds canned answers to the two confirmation dialogs and checks both the recorded boxes and the
 * log lines they leave.
 */
#include <gtest/gtest.h>

#include "core/qelmessages.h"
#include "tests/core/messages_fixture.h"

namespace qel {
namespace {

using test::MessagesTest;

TEST_F(MessagesTest, ConfirmationDialogsLogTheirOwnCaption) {
  nextAnswer_ = mrNo;
  EXPECT_EQ(AskYesNoDlg("Сохранить?"), mrNo);
  nextAnswer_ = mrCancel;
  EXPECT_EQ(AskYesNoCancelDlg("Сохранить?"), mrCancel);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].kind, TModalKind::MessageDialog);
  EXPECT_EQ(boxes_[0].text, "Сохранить?");
  EXPECT_EQ(boxes_[0].dialogType, mtConfirmation);
  EXPECT_EQ(boxes_[0].flags, (1 << mbYes) | (1 << mbNo));
  EXPECT_EQ(boxes_[1].flags, (1 << mbYes) | (1 << mbNo) | (1 << mbCancel));
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  const std::string caption = boxes_[0].caption;
  EXPECT_EQ(caption, "Подтверждение");
  // The dialog's button bits stay out of the log: its flags are written as 0, followed by the
  // numeric answer, 7 for mrNo and 2 for mrCancel.
  EXPECT_EQ(Tail(lines[0]), caption + " : Сохранить? (0 -> 7)");
  EXPECT_EQ(Tail(lines[1]), caption + " : Сохранить? (0 -> 2)");
}

}  // namespace
}  // namespace qel
