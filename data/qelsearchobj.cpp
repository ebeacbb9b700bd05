/*
 * Keeps a list's saved conditions in order and tracks which are selected. AddOrSelect and
 * SelectByText both clear the whole selection first, then compare conditions by their exact text,
 * so a failed search leaves nothing selected. A newly stored or found-by-text condition then goes
 * through MoveToRecent.
 */
#include "data/qelsearchobj.h"

namespace qel {

QEL_RTTI(TQELSearchObjectCell) {
  c.Property("ItemIndex", &TQELSearchObjectCell::ItemIndex, &TQELSearchObjectCell::SetItemIndex);
  c.Property("VectorIndex", &TQELSearchObjectCell::VectorIndex, &TQELSearchObjectCell::SetVectorIndex);
  c.Property("CellText", &TQELSearchObjectCell::CellText, &TQELSearchObjectCell::SetCellText);
  c.Property("FieldName", &TQELSearchObjectCell::FieldName, &TQELSearchObjectCell::SetFieldName);
}
QEL_RTTI(TQELSearchObjectCells) {}
QEL_RTTI(TQELSearchObject) {
  c.Property("Selected", &TQELSearchObject::Selected, &TQELSearchObject::SetSelected);
  c.Property("Fixed", &TQELSearchObject::Fixed, &TQELSearchObject::SetFixed);
  c.Property("DisplayText", &TQELSearchObject::DisplayText, &TQELSearchObject::SetDisplayText);
  c.Property("Condition", &TQELSearchObject::Condition, &TQELSearchObject::SetCondition);
  c.Property("StateFlags", &TQELSearchObject::StateFlags, &TQELSearchObject::SetStateFlags);
}
QEL_RTTI(TQELSearchObjects) {
  c.Property("SaveFilter", &TQELSearchObjects::SaveFilter, &TQELSearchObjects::SetSaveFilter);
  c.Property("HasListConditions", &TQELSearchObjects::HasListConditions,
             &TQELSearchObjects::SetHasListConditions);
}

TQELSearchObject::TQELSearchObject(TCollection* collection)
    : TCollectionItem(collection), cells_(std::make_unique<TQELSearchObjectCells>()) {}

TQELSearchObject::~TQELSearchObject() = default;

TQELSearchObjects::TQELSearchObjects(TDBListDesc* listDesc, TClass itemClass)
    : TCollection(itemClass), listDesc_(listDesc) {}

TQELSearchObject* TQELSearchObjects::FindSelected() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Selected()) return GetItem(i);
  return nullptr;
}

void TQELSearchObjects::UnselectAll() {
  for (int i = 0; i < Count(); ++i) GetItem(i)->SetSelected(false);
}

void TQELSearchObjects::MoveToRecent(TQELSearchObject* item) {
  // A single item has no index 1 to go to and stays at 0. With A, B, C, moving C gives A, C, B.
  if (Count() > 1) item->SetIndex(1);
}

TQELSearchObject* TQELSearchObjects::AddOrSelect(TQELSearchObject* obj) {
  UnselectAll();
  for (int i = 0; i < Count(); ++i) {
    TQELSearchObject* stored = GetItem(i);
    // Skipping obj itself keeps the delete below from freeing an item that is also the match.
    if (stored == obj || stored->Condition() != obj->Condition()) continue;
    // From here the caller's pointer is dead; only the returned item may be used.
    delete obj;
    stored->SetSelected(true);
    return stored;
  }
  obj->SetSelected(true);
  // Hands obj over to this collection, which owns it from now on. It must come before
  // MoveToRecent, which needs the item to have an index here.
  obj->SetCollection(this);
  MoveToRecent(obj);
  return obj;
}

TQELSearchObject* TQELSearchObjects::SelectByText(const std::string& text) {
  UnselectAll();
  TQELSearchObject* result = nullptr;
  for (int i = 0; i < Count(); ++i) {
    // The scan goes on after a match, so duplicates are all selected. With matches at 1 and 3,
    // item 3 ends up at index 1 and the other shifts to 2, so FindSelected gives the same item as
    // this call.
    if (GetItem(i)->Condition() != text) continue;
    result = GetItem(i);
    result->SetSelected(true);
  }
  // Moved only after the loop, so that indexes do not shift during the scan.
  if (result) MoveToRecent(result);
  return result;
}

}  // namespace qel
