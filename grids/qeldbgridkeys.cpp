// The data-bound grid at work: what keys, mouse and wheel do, when the user
// may edit, insert and delete, the multi-selection, type-ahead in lookup
// columns and the refresh that keeps the place. Every move goes through
// MoveBy, so the record window and the fast scrolling see all of them; every
// bracket opened here (layout lock, disabled controls) closes in all cases.
#include <cstdint>
#include <utility>
#include <vector>

#include "application/qelaccessquery.h"
#include "core/qelmessages.h"
#include "data/qeldbintf.h"
#include "data/qeldblistctrls.h"
#include "data/qelfieldutil.h"
#include "grids/qeldbgrid.h"
#include "platform/classes/shortcuts.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/process.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"

namespace qel {

namespace {

// Type-ahead texts end after this pause, and are never longer than this.
constexpr std::uint64_t kDbGridKeysTypePause = 2000;
constexpr std::size_t kDbGridKeysMaxTyped = 32;

// The time of the last type-ahead key in any grid's lookup column.
std::uint64_t dbGridKeysLastLookupTick = 0;

}  // namespace

// ---- Rights -------------------------------------------------------------------------------------

bool TQELCustomDBGrid::AccessAllowed(Integer kind) {
  return IsAccessAllowed(this, accessIdent_, kind);
}

bool TQELCustomDBGrid::CanInsert() {
  TDataSet* dataSet = DataSet();
  return SourceCanInsert(DataSource()) && dataSet && dataSet->CanModify() && !GetReadOnly() &&
         Options().Contains(dgEditing);
}

// Unlike CanInsert, this doesn't look at dgEditing, but it needs a record to delete and the
// kAccessDelete right.
bool TQELCustomDBGrid::CanDelete() {
  TDataSet* dataSet = DataSet();
  return SourceCanDelete(DataSource()) && !GetReadOnly() && dataSet && !dataSet->IsEmpty() && dataSet->CanModify() &&
         AccessAllowed(kAccessDelete);
}

// More than a question: on success the data set has been put into edit state and the link marked
// as modified. The list control learns the changed field before Edit is called, and a data set
// that did not enter editing gives false.
bool TQELCustomDBGrid::CanEditCell() {
  if (!TQELCustomGrid::CanEditCell() || dataLink_->ReadOnly() || !AccessAllowed(kAccessEdit)) return false;
  if (IrListControl* control = GetListControl(DataSet())) control->SetChangedField(SelectedField());
  DataSource()->Edit();
  if (!dataLink_->Editing()) return false;
  dataLink_->SetModified(true);
  return true;
}

// Without DLGC_WANTTAB a dialog would use Tab to move the focus, and KeyDownPlain would not get it
// for going from cell to cell.
LRESULT TQELCustomDBGrid::WantedKeys() const { return TQELCustomGrid::WantedKeys() | DLGC_WANTTAB; }

Integer TQELCustomDBGrid::GetEditLimit() {
  TQELDBVector* vector = SelectedVector();
  return vector ? vector->GetEditLimit() : 0;
}

bool TQELCustomDBGrid::CanAcceptKey(char key) {
  if (TQELCustomGrid::CanAcceptKey(key)) return true;
  if (TField* field = SelectedField()) {
    std::string caption;
    GetFieldCaption(caption, field);
    ShowWarning("Символ «" + std::string(1, key) + "» нельзя ввести в поле «" + caption + "»");
  }
  return false;
}

namespace {

// "символа" after "не больше 1", "21", …; "символов" after the others.
std::string CharactersAfterAtMost(Integer count) {
  // 1, 21 and 101 take the first form; 11 and 111 end in 1 too, but the test of the last two
  // digits gives them the second.
  return count % 10 == 1 && count % 100 != 11 ? "символа" : "символов";
}

}  // namespace

// Refuses in every case: it tells the user the field and its limit, then answers false. Without a
// selected field the caption in the message is empty.
bool TQELCustomDBGrid::EditorTakesCutPaste(Integer limit) {
  TField* field = SelectedField();
  const std::string caption = field ? FieldCaptionForUser(field) : std::string();
  ShowWarning("Текст из буфера обмена не вставлен: он длиннее, чем вмещает поле «" + caption + "» (не больше " +
              std::to_string(limit) + " " + CharactersAfterAtMost(limit) + ")");
  return false;
}

// CanEditCell is called here for its effect, which is to start editing and mark the link as
// modified; its answer isn't used.
void TQELCustomDBGrid::SetEditText(Integer col, Integer row, const std::string& value) {
  TQELCustomGrid::SetEditText(col, row, value);
  // Deleting characters types none, yet it changes the cell as typing does.
  if (EditorShowing() && !dataLink_->Modified() && EditTextChanged()) CanEditCell();
}

// With no bookmarks the current record is the one to go, so counts 0 and 1 both get the question
// in the singular. Without dgConfirmDelete nothing is asked.
bool TQELCustomDBGrid::ConfirmDeleteRows() {
  if (!Options().Contains(dgConfirmDelete)) return true;
  const char* question = bookmarks_->Count() < 2 ? "Удалить элемент?" : "Удалить элементы?";
  return AskYesNo(question) != mrNo;
}

void TQELCustomDBGrid::ResetSelection() {
  if (!Options().Contains(dgMultiSelect)) return;
  bookmarks_->Clear();
  selecting_ = false;
}

void TQELCustomDBGrid::DataKeyDown() {
  TDataSet* dataSet = DataSet();
  if (dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert)) dataSet->Post();
}

// A data set already in edit or insert state is left alone, so a new record stays a new record.
void TQELCustomDBGrid::EditRecord() {
  TDataSet* dataSet = DataSet();
  if (dataSet && dataSet->State() != dsEdit && dataSet->State() != dsInsert) dataSet->Edit();
}

// ---- Moving ---------------------------------------------------------------------------------------

void TQELCustomDBGrid::DoSelection(bool select, int direction) {
  LockLayout();
  ScopeExit unlock([&] { UnlockLayout(); });
  // Set when the row reached by the move has to be selected. It cannot be done before MoveBy,
  // because the bookmark list works on the current row.
  bool addAfter = false;
  if (Options().Contains(dgMultiSelect) && IsDataActive()) {
    if (!select || !shiftHeld_) ResetSelection();
    else if (selecting_) {
      // Tells growing from shrinking. With the anchor at row 5 and the current row 7, Compare
      // gives 1: moving down (direction 1) differs from -1, so row 8 is added; moving up
      // (direction -1) matches 1, so row 7 is deselected and row 6 stays selected. On the anchor
      // itself the result is 0 and the selection grows.
      if (bookmarks_->Compare(bookmarks_->CurrentBookmark(), anchor_) != -direction)
        addAfter = true;
      else
        bookmarks_->SetCurrentRowSelected(false);
    } else {
      // The first move with Shift fixes the anchor at the row it starts from, and that row belongs
      // to the selection.
      anchor_ = bookmarks_->CurrentBookmark();
      bookmarks_->SetCurrentRowSelected(true);
      selecting_ = true;
      addAfter = true;
    }
  }
  MoveBy(direction);
  if (addAfter) bookmarks_->SetCurrentRowSelected(true);
}

void TQELCustomDBGrid::MovePrior(bool select) {
  TDataSet* dataSet = DataSet();
  // A new record at the end in which nothing was entered is dropped instead of posted. The cancel
  // takes the place of the move, so DoSelection is not called.
  if (dataSet->State() == dsInsert && !dataSet->Modified() && dataSet->Eof() && !dataLink_->Modified()) {
    dataSet->Cancel();
    return;
  }
  DoSelection(select, -1);
}

void TQELCustomDBGrid::MoveNext(bool select) {
  TDataSet* dataSet = DataSet();
  // An untouched new record is not left by posting it: at the end the grid stays on it and returns
  // to the first column, elsewhere it is cancelled.
  if (dataSet->State() == dsInsert && !dataSet->Modified() && !dataLink_->Modified()) {
    if (dataSet->Eof())
      SetDataVector(0);
    else
      dataSet->Cancel();
  } else {
    DoSelection(select, 1);
  }
  // A data set reports Eof once a move has tried to pass its last record, so going down from the
  // last row opens a new one. The state test keeps a record already being inserted from being
  // followed by another.
  if (dataSet->Eof() && dataSet->State() != dsInsert && CanInsert()) dataSet->Append();
}

void TQELCustomDBGrid::TabToVector(bool forward) {
  LockLayout();
  ScopeExit unlock([&] { UnlockLayout(); });
  const Integer count = Columns()->Count();
  // Past either edge the move goes on in the neighbouring record: with 4 columns, forward from
  // index 3 gives 4, so MoveNext runs and the target becomes 0; backward from 0 gives -1, so
  // MovePrior runs and the target becomes 3.
  Integer target = DataVector() + (forward ? 1 : -1);
  if (target >= count) {
    MoveNext(false);
    target = 0;
  } else if (target < 0) {
    MovePrior(false);
    target = count - 1;
  }
  if (target != DataVector()) SetDataVector(target);
}

void TQELCustomDBGrid::DeleteRecords() {
  TDataSet* dataSet = DataSet();
  if (bookmarks_->Count() == 0) {
    // The place on the screen, counted from one, must be noted before Delete changes the current
    // record; RestoreRowPosition follows once the record is gone.
    savedRow_ = DataItem() + 1;
    dataSet->Delete();
    RestoreRowPosition();
    return;
  }
  dataSet->DisableControls();
  ScopeExit enable([&] { dataSet->EnableControls(); });
  // From the last one, so that the earlier bookmarks stay valid.
  for (int i = bookmarks_->Count() - 1; i >= 0; --i) {
    const std::string bookmark = bookmarks_->Items(i);
    // A bookmark whose record no longer exists is passed over, and the remaining ones are still
    // deleted.
    if (bookmarks_->BookmarkValid(bookmark)) bookmarks_->DeleteBookmark(bookmark);
  }
  bookmarks_->Clear();
  selecting_ = false;
}

// A mode of 1 selects every record, 0 deselects them and -1 inverts the selection. Inverting needs
// the old marks, so the selection is reset just for the other two.
void TQELCustomDBGrid::SelectAllRecords(int mode) {
  if (mode >= 0) ResetSelection();
  TDataSet* dataSet = DataSet();
  dataSet->First();
  dataSet->DisableControls();
  // The walk ends at Eof; going back to the first record before the controls are enabled lets them
  // show that record and not the end.
  ScopeExit enable([&] {
    dataSet->First();
    dataSet->EnableControls();
  });
  while (!dataSet->Eof()) {
    const bool now = bookmarks_->CurrentRowSelected();
    bookmarks_->SetCurrentRowSelected(mode < 0 ? !now : mode > 0);
    dataSet->Next();
  }
}

void TQELCustomDBGrid::RefreshKeepingPosition(bool reload) {
  TDataSet* dataSet = DataSet();
  if (!dataSet) return;
  // A data set without IPrimaryKeyControl is not refreshed at all, because its place could not be
  // found again by key.
  TIntfRef<IPrimaryKeyControl> keys = IntfOf<IPrimaryKeyControl>(dataSet);
  if (!keys) return;
  if (reload && dataSet->Active()) keys->Reserved();
  savedRow_ = 0;
  // Controls are enabled at the end only if they were disabled here, so a caller that disabled
  // them earlier keeps its own bracket.
  const bool disable = !dataSet->ControlsDisabled();
  if (disable) dataSet->DisableControls();
  ScopeExit enable([&] {
    if (disable) dataSet->EnableControls();
  });
  const std::string keyFields = keys->GetUniqueKeyFields();
  Variant keyValue;
  // The key has to be read before Refresh and the reopening, which may move the current record;
  // Locate uses it afterwards, while the controls are still disabled, so the grid doesn't show the
  // steps between.
  if (!keyFields.empty()) keyValue = keys->GetKeyValue();
  if (dataSet->Active()) dataSet->Refresh();
  keys->ReopenKeepingPosition();
  if (!keyFields.empty() && !VarIsEmpty(keyValue)) dataSet->Locate(keyFields, keyValue, {});
}

// ---- Keys -----------------------------------------------------------------------------------------

void TQELCustomDBGrid::OpenEditorOnKey() {
  TQELDBVector* vector = SelectedVector();
  if (vector && !vector->ReadOnly() && CanEdit()) SetEditorMode(true);
}

void TQELCustomDBGrid::KeyDown(Word& key, TShiftState shift) {
  // The event comes first and may set key to 0 to keep the grid from acting on it.
  if (OnKeyDown) OnKeyDown(this, key, shift);
  if (key == 0 || !IsDataActive()) return;
  // DoSelection reads this flag to decide whether a move extends the selection. It holds for this
  // one key, and the guard clears it on every way out.
  shiftHeld_ = shift.Contains(ssShift);
  ScopeExit shiftDone([&] { shiftHeld_ = false; });
  if (key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_UP || key == VK_DOWN)
    lookupText_.clear();
  // Tested before the split into Ctrl and plain keys: otherwise Shift+Insert would insert a
  // record. The shift state is passed on, since Ctrl+Shift+V and Ctrl+Alt+V paste differently. In
  // a read-only grid the key is swallowed without effect.
  if ((key == VK_INSERT && shift.Contains(ssShift)) || (key == 'V' && shift.Contains(ssCtrl))) {
    if (!GetReadOnly()) PasteFromClipboard(shift);
    key = 0;
    return;
  }
  if (shift.Contains(ssCtrl))
    KeyDownCtrl(key, shift);
  else
    KeyDownPlain(key, shift);
}

void TQELCustomDBGrid::KeyDownPlain(Word& key, TShiftState shift) {
  const bool rowSelect = Options().Contains(dgRowSelect);
  // A case that ends with break counts as handled and key becomes 0 below; one that returns leaves
  // the key for others.
  switch (key) {
    case VK_TAB:
      if (shift.Contains(ssAlt)) return;
      TabToVector(!shift.Contains(ssShift));
      break;
    case VK_RETURN:
      // Without TabOnReturn the key is left as it is, and Return is dealt with as a character in
      // KeyPress.
      if (!TabOnReturn()) return;
      TabToVector(!shift.Contains(ssShift));
      break;
    case VK_ESCAPE:
      dataLink_->Reset();
      ResetSelection();
      if (!Options().Contains(dgAlwaysShowEditor)) HideEditor();
      break;
    case VK_PRIOR:
    case VK_NEXT:
      ResetSelection();
      MoveBy(key == VK_PRIOR ? -VisibleItemCount() : VisibleItemCount());
      break;
    case VK_END:
      // The first End goes to the last column, and a second one from there to the last record.
      // With whole rows selected the column has no meaning, so it goes to the last record at once.
      if (DataVector() == Columns()->Count() - 1 || rowSelect) {
        ResetSelection();
        DataSet()->Last();
      } else {
        SetDataVector(Columns()->Count() - 1);
      }
      break;
    case VK_HOME:
      // Home differs from End: with several columns it stays in the record even when already in
      // the first column. The first record is reached with a single column or with row selection.
      if (Columns()->Count() != 1 && !rowSelect) {
        SetDataVector(0);
      } else {
        ResetSelection();
        DataSet()->First();
      }
      break;
    case VK_LEFT:
    case VK_RIGHT: {
      const bool forward = key == VK_RIGHT;
      if (rowSelect) {
        if (forward) MoveNext(false);
        else MovePrior(false);
      } else {
        const Integer target = DataVector() + (forward ? 1 : -1);
        // At the first and last column the arrows stop, whereas Tab goes on into the next record.
        if (target >= 0 && target < Columns()->Count()) SetDataVector(target);
      }
      break;
    }
    // True lets Shift extend the selection during this move; Tab and the sideways arrows pass
    // false and so reset it.
    case VK_UP: MovePrior(true); break;
    case VK_DOWN:
      if (shift.Contains(ssAlt))
        OpenEditorOnKey();
      else
        MoveNext(true);
      break;
    case VK_INSERT:
      // The key counts as handled even if inserting isn't allowed.
      if (CanInsert()) {
        ResetSelection();
        DataSet()->Insert();
      }
      break;
    case VK_F2: OpenEditorOnKey(); break;
    default: return;
  }
  key = 0;
}

void TQELCustomDBGrid::KeyDownCtrl(Word& key, TShiftState shift) {
  TDataSet* dataSet = DataSet();
  // These jumps pass over rows without marking them, so they drop a selection instead of extending
  // it, even with Shift held.
  if (key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_UP || key == VK_DOWN)
    ResetSelection();
  const bool multi = Options().Contains(dgMultiSelect);
  switch (key) {
    case VK_PRIOR:
    // Moves within the rows on screen: with 10 buffered rows and the active one at 3, up moves by
    // -3 to row 0 and down by 10 - 3 - 1 = 6 to row 9.
    case VK_UP: MoveBy(-dataLink_->ActiveRecord()); break;
    case VK_NEXT:
    case VK_DOWN: MoveBy(dataLink_->BufferCount() - dataLink_->ActiveRecord() - 1); break;
    case VK_END: dataSet->Last(); break;
    case VK_HOME: dataSet->First(); break;
    case VK_LEFT: SetDataVector(0); break;
    case VK_RIGHT: SetDataVector(Columns()->Count() - 1); break;
    case VK_INSERT:
    // Copies the selected cell alone, whatever rows are selected; the separator passed here isn't
    // used for a single cell.
    case 'C': CopyToClipboard(false, false, '.', false); break;
    case VK_DELETE:
      // The right is checked before the question, so a user who may not delete isn't asked.
      if (CanDelete() && ConfirmDeleteRows()) DeleteRecords();
      break;
    case 'A':
      if (multi) SelectAllRecords(1);
      break;
    case 'I':
      if (multi) SelectAllRecords(-1);
      break;
    case 'O':
      if (multi) SelectAllRecords(0);
      break;
    case 'D':
      // The same flags as Ctrl+Alt+V, so the clipboard text fills the column from the current
      // record down.
      if (!GetReadOnly()) PasteFromClipboard(TShiftState{ssAlt, ssCtrl});
      break;
    case 'S': DataKeyDown(); break;
    default: return;
  }
  (void)shift;
  key = 0;
}

void TQELCustomDBGrid::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
  if (key == 0) return;
  // The event has run; the base grids below must not run it again.
  TKeyPressEvent onKeyPress = std::move(OnKeyPress);
  OnKeyPress = {};
  ScopeExit restore([&] { OnKeyPress = std::move(onKeyPress); });
  TQELDBVector* vector = SelectedVector();
  // In a read-only column typed characters go to the search instead of an editor, and an editor
  // that is open is closed.
  if (vector && vector->ReadOnly()) {
    SearchKeyPress(key);
    key = 0;
    SetEditorMode(false);
    return;
  }
  // Keys typed into the open editor are its text, a name looked up when the
  // cell is written; with the editor closed they look a name up at once.
  TField* field = SelectedField();
  if (field && field->FieldKind() == fkLookup && field->DataType() == ftString && !NotKeyLocate() &&
      !EditorShowing()) {
    // Keeps the letters that matched before this key. If "Be" found a name and "x" then finds
    // none, the editor opens with "Bex", so the user sees and can correct the whole text.
    const std::string found = lookupText_;
    if (LookupTypeAhead(key, field)) return;
    // A letter that finds no name goes on the letters that found one: the
    // editor shows all of them, and writing the cell refuses what it names.
    if (!found.empty() && static_cast<unsigned char>(key) >= 32 && CanEdit()) {
      lookupText_.clear();
      ShowEditorText(found + key);
      if (EditorShowing()) {
        key = 0;
        return;
      }
    }
  }
  if (!CanEdit()) {
    key = 0;
    SetEditorMode(false);
    return;
  }
  if (key == '\r' && !Options().Contains(dgAlwaysShowEditor)) {
    // The link takes over the pending cell text before the editor is closed and the grid moves on.
    dataLink_->RunUpdateData();
    if (TabOnReturn()) {
      // With the editor open, Return has yet to move, so KeyDown is called to go to the next cell.
      // With it closed, KeyDownPlain has already moved for this key press, and the character is
      // just swallowed to avoid a second step.
      if (EditorMode()) {
        SetEditorMode(false);
        Word enter = VK_RETURN;
        KeyDown(enter, {});
      }
      key = 0;
      return;
    }
  }
  TQELCustomGrid::KeyPress(key);
}

// Returns true when the key has been used up by a match. On false KeyPress goes on with the same
// key, which may then open the editor.
bool TQELCustomDBGrid::LookupTypeAhead(char key, TField* field) {
  const unsigned char code = static_cast<unsigned char>(key);
  // Backspace and Escape end the collected text, and the key goes on to its normal handling.
  if (code == 8 || code == 27) {
    lookupText_.clear();
    return false;
  }
  if (code < 32) return false;
  const std::uint64_t now = GetTickCount64();
  // The time is stamped on leaving, also after a failed search, so the pause test below still
  // compares with the key before this one.
  ScopeExit stamp([&] { dbGridKeysLastLookupTick = now; });
  // After a key at 5000 one at 7000 still continues the text, since the difference must exceed
  // 2000; one at 7001 starts anew.
  if (now - dbGridKeysLastLookupTick > kDbGridKeysTypePause) lookupText_.clear();
  if (lookupText_.size() >= kDbGridKeysMaxTyped) return false;
  const std::string typed = lookupText_ + key;
  // The lookup data set is queried again just for the first letter; the letters after it search
  // the rows already loaded.
  TDataSet* lookup = OpenLookupOf(field, typed.size() == 1);
  if (!lookup) return false;
  // The search comes before EditRecord, so a letter without a match doesn't put the record into
  // edit state. lookupText_ grows only after a match, so it holds letters that found a name.
  if (!lookup->Locate(field->LookupResultField(), Variant(typed), {loCaseInsensitive, loPartialKey})) return false;
  EditRecord();
  DataSet()->SetFieldValues(field->KeyFields(), lookup->FieldValues(field->LookupKeyFields()));
  lookupText_ = typed;
  return true;
}

TDataSet* TQELCustomDBGrid::OpenLookupOf(TField* field, bool queryAgain) {
  TDataSet* lookup = field->LookupDataSet();
  if (!lookup) return nullptr;
  // An open lookup set may hold rows queried under earlier parameters, so it is refreshed on
  // request. A closed one is left to Open below.
  if (queryAgain && lookup->Active())
    if (TIntfRef<ILookupQuery> query = IntfOf<ILookupQuery>(lookup)) query->RefreshWithParams();
  // The keys of the current record are handed over before Open, so the data set has them when it
  // opens.
  if (TIntfRef<ISmartLookupDataSet> smart = IntfOf<ISmartLookupDataSet>(lookup))
    smart->LookupParams(field->LookupKeyFields(), DataSet()->FieldValues(field->KeyFields()), Variant());
  lookup->Open();
  return lookup;
}

namespace {

// The keys of the rows of the lookup data set whose name is the text, and
// of those whose name begins with it, without regard to case.
struct LookupNameMatches {
  std::vector<Variant> named;
  std::vector<Variant> beginning;
};

// Walks the whole list instead of stopping at the first match, because the caller must know
// whether the text fits more than one row. A row goes into one of the two lists at most, and a
// full match is not counted again as a beginning.
LookupNameMatches FindLookupNames(TDataSet* lookup, TField* field, const std::string& text) {
  LookupNameMatches matches;
  TField* name = lookup->FieldByName(field->LookupResultField());
  lookup->DisableControls();
  ScopeExit enable([lookup] { lookup->EnableControls(); });
  // The walk moves the current row of a data set that may be in use elsewhere, so its place is
  // kept and restored if the bookmark is still valid.
  const TBookmark here = lookup->Bookmark();
  for (lookup->First(); !lookup->Eof(); lookup->Next()) {
    const std::string shown = name->AsString();
    if (AnsiSameText(shown, text))
      matches.named.push_back(lookup->FieldValues(field->LookupKeyFields()));
    else if (shown.size() > text.size() && AnsiSameText(shown.substr(0, text.size()), text))
      matches.beginning.push_back(lookup->FieldValues(field->LookupKeyFields()));
  }
  if (!here.empty() && lookup->BookmarkValid(here)) lookup->GotoBookmark(here);
  return matches;
}

}  // namespace

Variant TQELCustomDBGrid::LookupKeysOfName(TField* field, const std::string& text) {
  // An empty name means no value: WriteLookupKeys turns this Null into cleared key fields.
  if (text.empty()) return Variant::Null();
  TDataSet* lookup = OpenLookupOf(field, true);
  if (!lookup) return Variant::Null();
  const LookupNameMatches matches = FindLookupNames(lookup, field, text);
  // Full names win over beginnings: with "Nord" and "Nordost" in the list, "nord" finds the first,
  // "nordo" the second, and "no" fits both and throws. Two rows with the same full name are
  // ambiguous as well.
  const std::vector<Variant>& found = matches.named.empty() ? matches.beginning : matches.named;
  if (found.size() == 1) return found.front();
  const std::string caption = FieldCaptionForUser(field);
  if (found.empty())
    throw EConvertError("«" + text + "» — такого значения нет в списке поля «" + caption +
                        "»: выберите значение из списка (F7)");
  throw EConvertError("«" + text + "» — так начинаются несколько значений поля «" + caption +
                      "»: наберите значение полнее или выберите его из списка (F7)");
}

// The record must already be in edit or insert state; FillColumn and PasteRows see to that before
// calling.
void TQELCustomDBGrid::WriteLookupKeys(TField* field, const Variant& keys) {
  TDataSet* dataSet = DataSet();
  if (!dataSet) return;
  if (!VarIsNull(keys)) {
    dataSet->SetFieldValues(field->KeyFields(), keys);
    return;
  }
  std::vector<TField*> keyFields;
  // A lookup may rest on several key fields, and all of them are cleared so that no part of the
  // old key is left.
  dataSet->GetFieldList(keyFields, field->KeyFields());
  for (TField* key : keyFields) key->Clear();
}

// The name is resolved first, so an unknown or ambiguous one throws before any key field is
// changed.
void TQELCustomDBGrid::WriteLookupName(TField* field, const std::string& text) {
  WriteLookupKeys(field, LookupKeysOfName(field, text));
}

void TQELCustomDBGrid::KeyUp(Word& key, TShiftState shift) {
  TQELCustomGrid::KeyUp(key, shift);
  if (key != VK_F9) return;
  TDataSet* dataSet = DataSet();
  // F9 does nothing while a record is being edited or inserted, so the refresh doesn't touch
  // unsaved input. Ctrl asks for the reload as well.
  if (!dataSet || dataSet->State() == dsBrowse) RefreshKeepingPosition(shift.Contains(ssCtrl));
}

// ---- Mouse ----------------------------------------------------------------------------------------

void TQELCustomDBGrid::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  mouseDownHere_ = true;
  mouseShift_ = shift;
  lookupText_.clear();
  if (!TakeFocus()) return;
  if (button == mbLeft && shift.Contains(ssDouble)) {
    DblClick();
    return;
  }
  // The button of a cell of the current row is pressed before the click
  // moves anywhere; the mouse coming up over it chooses a value.
  if (button == mbLeft && IsDataActive()) PressCellButton(x, y);
  Integer vector = -1, item = -1;
  MouseToVectorItem(x, y, vector, item);
  // A press above the records belongs to the base grid, for resizing columns for example. The
  // pending cell text is handed over first.
  if (item < 0 && (Options().Contains(dgColumnResize) || ComponentState().Contains(csDesigning))) {
    dataLink_->RunUpdateData();
    TQELCustomGrid::MouseDown(button, shift, x, y);
    return;
  }
  if (!IsDataActive()) return;
  LockLayout();
  ScopeExit unlock([&] { UnlockLayout(); });
  // The editor belongs to the cell being left, so it is closed before the record or the column
  // changes.
  HideEditor();
  // MoveBy takes a distance: a click on item 6 with item 2 current moves by 4.
  if (item >= 0 && item != DataItem()) MoveBy(item - DataItem());
  if (vector >= 0 && vector < Columns()->Count()) SetDataVector(vector);
  if (CanEdit() && Options().Contains(dgMultiSelect)) {
    // Ends a selection made with Shift, so the next move with Shift sets a new anchor at the
    // clicked row.
    selecting_ = false;
    if (shift.Contains(ssCtrl)) {
      bookmarks_->SetCurrentRowSelected(!bookmarks_->CurrentRowSelected());
    } else {
      bookmarks_->Clear();
      bookmarks_->SetCurrentRowSelected(true);
    }
  }
}

// Moves the current record by one instead of scrolling the view. True reports the wheel as handled
// even when the link is inactive.
bool TQELCustomDBGrid::DoMouseWheelDown(TShiftState, const TPoint&) {
  if (dataLink_->Active()) MoveBy(1);
  return true;
}

bool TQELCustomDBGrid::DoMouseWheelUp(TShiftState, const TPoint&) {
  if (dataLink_->Active()) MoveBy(-1);
  return true;
}

}  // namespace qel

namespace qel {

// ---- Cell hints ----------------------------------------------------------------------------------

void TQELCustomDBGrid::GetCellHint(std::string& text, Integer x, Integer y) {
  text.clear();
  // A handler takes over completely: its text is neither taken from the stored hint nor stored.
  if (HintRequest) {
    HintRequest(x, y, text);
    return;
  }
  Integer vectorIndex = -1;
  Integer item = -1;
  MouseToVectorItem(x, y, vectorIndex, item);
  if (item < 0 || vectorIndex < 0 || vectorIndex >= Columns()->Count()) return;
  // The hint depends on the column and not on the record, so moving down a column reuses the
  // stored text, an empty one included.
  if (vectorIndex == hintVector_) {
    text = hintText_;
    return;
  }
  TField* field = DataSource() ? Column(vectorIndex)->GetField() : nullptr;
  if (IrPropControl* control = field ? GetPropControl(field) : nullptr)
    if (IrDisplayedFieldDesc* desc = control->GetDisplayedFieldDesc()) {
      const std::string hint = desc->GetFieldHint();
      // A hint that merely repeats the field's display name is left out.
      if (hint != desc->GetDisplayName()) text = hint;
    }
  hintVector_ = vectorIndex;
  hintText_ = text;
}

void TQELCustomDBGrid::MouseMove(TShiftState shift, Integer x, Integer y) {
  TQELCustomGrid::MouseMove(shift, x, y);
  // Windows can send mouse moves without any movement; a repeated position needs no new hint.
  if (lastMouse_.X == x && lastMouse_.Y == y) return;
  lastMouse_ = {x, y};
  std::string text;
  GetCellHint(text, x, y);
  SetShowHint(!text.empty());
  if (!text.empty()) SetHint(text);
}

}  // namespace qel

namespace qel {

// ---- Access rights -------------------------------------------------------------------------------

void TQELCustomDBGrid::SetAccessIdent(const std::string& value) {
  // The identifier can be set once: later values and empty ones are ignored, because the rights
  // have been applied under the first.
  if (!accessIdent_.empty() || value.empty()) return;
  accessIdent_ = value;
  ApplyAccess();
}

void TQELCustomDBGrid::ApplyAccess() {
  if (!HasAccessObjects()) return;
  ReadGridSetup();
  if (applyingAccess_ || !DataSource() || !DataSet()) return;
  // Changing the fields below can rebuild the layout; the flag keeps a nested call from starting a
  // second walk over the columns.
  applyingAccess_ = true;
  ScopeExit done([&] { applyingAccess_ = false; });
  if (accessIdent_.empty()) accessIdent_ = AccessCaptionOf(this);
  TQELAccessObject* entry = FindAccessEntry(this, accessIdent_, kAccessVisible);
  // Without an entry for this grid there is nothing to restrict, so it is shown and its columns
  // stay as they are.
  if (!entry) {
    SetVisible(true);
    return;
  }
  for (int i = 0; i < Columns()->Count();) {
    TQELDBVector* vector = Column(i);
    // A column's entry is found by its default caption and field name joined with "@", such as
    // "Price@PRICE", so changing either one separates the column from its entry.
    const std::string name = vector->GetDefaultCaption() + "@" + vector->FieldName();
    if (TQELAccessObject* edit = FindAccessChild(entry, name, kAccessEdit))
      vector->SetReadOnly(!AccessEntryAllowed(edit));
    TQELAccessObject* shown = FindAccessChild(entry, name, kAccessVisible);
    TField* field = vector->GetField();
    // Taken before SetVisible, which may remove the column. If 5 columns become 4 while i is 2,
    // the index stays at 2 and the column that moved there is checked too.
    const int before = Columns()->Count();
    if (shown && field) {
      const bool allowed = AccessEntryAllowed(shown);
      // The property description is marked as hidden before the field itself is, so it is already
      // set if SetVisible rebuilds the layout.
      if (!allowed)
        if (IrPropControl* control = GetPropControl(field))
          if (IrPropDesc* desc = control->GetPropDesc()) desc->SetTemporarilyHidden(true);
      field->SetVisible(allowed);
    }
    // A rebuilt layout moved the next vector into this place.
    if (Columns()->Count() == before) ++i;
  }
  // The columns are dropped and laid out again after all fields have their visibility; the
  // visibility of the grid itself comes last.
  Columns()->Clear();
  LayoutChanged();
  SetVisible(AccessEntryAllowed(entry));
}

}  // namespace qel
