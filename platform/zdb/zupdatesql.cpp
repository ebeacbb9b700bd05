/*
 * Stores three SQL texts and a parameter list in objects it owns, publishes them as properties
 * under string names, and hands out one text by kind of change.
 */
#include "platform/zdb/zupdatesql.h"

#include "platform/classes/stringlist.h"
#include "platform/db/params.h"
#include "platform/rtl/strutils.h"

namespace qel {

QEL_RTTI(TZUpdateSQL) {
  c.Property("DeleteSQL", &TZUpdateSQL::DeleteSQL, &TZUpdateSQL::SetDeleteSQL);
  c.Property("InsertSQL", &TZUpdateSQL::InsertSQL, &TZUpdateSQL::SetInsertSQL);
  c.Property("ModifySQL", &TZUpdateSQL::ModifySQL, &TZUpdateSQL::SetModifySQL);
  c.Property("Params", &TZUpdateSQL::Params, &TZUpdateSQL::SetParams);
}

namespace {
[[maybe_unused]] const bool updateSQLRegistered = [] {
  RegisterClasses({TZUpdateSQL::StaticClass()});
  return true;
}();
}  // namespace

TZUpdateSQL::TZUpdateSQL(TComponent* owner)
    : TComponent(owner),
      insertSQL_(std::make_unique<TStringList>()),
      modifySQL_(std::make_unique<TStringList>()),
      deleteSQL_(std::make_unique<TStringList>()),
      params_(std::make_unique<TParams>(this)) {}

// Defined here, where TStrings and TParams are complete types, as the unique_ptr members need to
// delete them.
TZUpdateSQL::~TZUpdateSQL() = default;

// The contents go into the list already owned, so pointers taken from the getter stay valid; null
// or that same list changes nothing.
void TZUpdateSQL::SetInsertSQL(TStrings* value) {
  if (value && value != insertSQL_.get()) insertSQL_->Assign(value);
}

void TZUpdateSQL::SetModifySQL(TStrings* value) {
  if (value && value != modifySQL_.get()) modifySQL_->Assign(value);
}

void TZUpdateSQL::SetDeleteSQL(TStrings* value) {
  if (value && value != deleteSQL_.get()) deleteSQL_->Assign(value);
}

void TZUpdateSQL::SetParams(TParams* value) {
  if (value && value != params_.get()) params_->Assign(value);
}

// Any kind other than ukInsert and ukModify gets the delete text; trimming makes a text of blanks
// alone count as empty.
std::string TZUpdateSQL::SQLOf(TUpdateKind kind) const {
  const TStrings* text = kind == ukInsert ? insertSQL_.get()
                         : kind == ukModify ? modifySQL_.get()
                                            : deleteSQL_.get();
  return Trim(text->Text());
}

}  // namespace qel
