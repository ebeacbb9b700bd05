// The framework's data source: its data set open exactly while clients are
// attached, and the actions that withhold deleting, editing and inserting.
#include "data/qeldatasource.h"

#include <gtest/gtest.h>

#include "platform/classes/actions.h"
#include "platform/db/memdataset.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

using datatest::MakeTable;

// Every object a test makes is owned, directly or not, by owner_, so deleting owner_ in TearDown
// frees the table, the source, the cards and the actions together.
class DataSourceTest : public ::testing::Test {
protected:
  // The record goes in while the table is open and the table is closed again afterwards, so a test
  // starts with a closed data set and no clients.
  void SetUp() override {
    owner_ = Create<TComponent>(nullptr);
    table_ = MakeTable({{"NAME", ftString, 20}}, owner_);
    table_->AppendRecord({Variant("a")});
    table_->Close();
    source_ = Create<TQELDataSource>(owner_);
    source_->SetDataSet(table_);
  }
  void TearDown() override { delete owner_; }

  TComponent* Card(const char* name) {
    auto* card = Create<TComponent>(owner_);
    card->SetName(name);
    return card;
  }

  TComponent* owner_ = nullptr;
  TMemDataSet* table_ = nullptr;
  TQELDataSource* source_ = nullptr;
};

TEST_F(DataSourceTest, TheDataSetIsOpenWhileClientsAreAttached) {
  TComponent* card = Card("Card");
  TComponent* other = Card("Other");
  source_->AttachClient(card);
  EXPECT_TRUE(table_->Active());
  // Attachments are counted, not merged by client. The list goes card, card (2), card (1), card
  // and other (2), other (1), then none, and only the last step closes the table.
  source_->AttachClient(card);
  source_->DetachClient(card);
  EXPECT_TRUE(table_->Active()) << "attached twice, detached once";
  source_->SetClientAttached(other, true);
  source_->DetachClient(card);
  EXPECT_TRUE(table_->Active());
  source_->SetClientAttached(other, false);
  EXPECT_FALSE(table_->Active());
  EXPECT_EQ(source_->ClientCount(), 0);
  // Nil attaches nothing but sets Active from the count.
  table_->Open();
  source_->AttachClient(nullptr);
  EXPECT_FALSE(table_->Active());
  source_->AttachClient(card);
  // The table is closed behind the source's back while one client is still counted, so the next
  // attach call, even with nil, opens it again.
  table_->Close();
  source_->AttachClient(nullptr);
  EXPECT_TRUE(table_->Active());
  EXPECT_EQ(source_->ClientCount(), 1);
}

TEST_F(DataSourceTest, DetachingBeforeAnyAttachClosesTheDataSet) {
  table_->Open();
  // Detaching a client that was never attached still sets Active from the count, here 0, which
  // closes a table opened by hand.
  source_->DetachClient(Card("Card"));
  EXPECT_FALSE(table_->Active());
  // The routines for a data source that may be nil.
  AttachDataSourceClient(nullptr, owner_);
  DetachDataSourceClient(nullptr, owner_);
  AttachDataSourceClient(source_, owner_);
  EXPECT_TRUE(table_->Active());
  DetachDataSourceClient(source_, owner_);
  EXPECT_FALSE(table_->Active());
}

TEST_F(DataSourceTest, AFreedClientDropsOutAndLeavesTheDataSetAsItIs) {
  TComponent* card = Card("Card");
  source_->AttachClient(card);
  // Freeing a client only removes it from the count. Active is not set again until the next attach
  // or detach call.
  delete card;
  EXPECT_EQ(source_->ClientCount(), 0);
  EXPECT_TRUE(table_->Active());
  source_->DetachClient(owner_);  // not attached: nothing to remove
  EXPECT_FALSE(table_->Active());
}

TEST_F(DataSourceTest, ActionsWithholdWhatTheDataSetWouldAllow) {
  table_->Open();
  auto* edit = Create<TAction>(owner_);
  source_->SetEditAction(edit);
  EXPECT_TRUE(SourceCanEdit(source_));
  // A disabled action withholds editing through the source alone; the table and the other two
  // operations are unaffected.
  edit->SetEnabled(false);
  EXPECT_FALSE(SourceCanEdit(source_));
  EXPECT_TRUE(DataSetCanEdit(table_));
  EXPECT_TRUE(SourceCanDelete(source_));
  EXPECT_TRUE(SourceCanInsert(source_));
  auto* insert = Create<TAction>(owner_);
  insert->SetVisible(false);
  source_->SetInsertAction(insert);
  EXPECT_FALSE(SourceCanInsert(source_)) << "enabled but hidden";
  auto* remove = Create<TAction>(owner_);
  remove->SetEnabled(false);
  source_->SetDeleteAction(remove);
  EXPECT_FALSE(SourceCanDelete(source_));
  // The source must drop its pointer when the action is freed. With no action left, deleting is
  // again up to the data set.
  delete remove;
  EXPECT_EQ(source_->DeleteAction(), nullptr);
  EXPECT_TRUE(SourceCanDelete(source_));
}

}  // namespace
}  // namespace qel
