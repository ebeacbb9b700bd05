// The data vectors of the data-bound grid (declared in qeldbgrid.h): their
// answers from the field, the passthrough vectors made from the data, the
// collection with its field lists, the row colour and the typed dates.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/qellib.h"
#include "data/qeldbintf.h"
#include "data/qeldblists.h"
#include "data/qellib.h"
#include "grids/qeldbgrid.h"
#include "grids/qeltextstyles.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/dialogs.h"

namespace qel {

namespace {

// Stands in the cell for a vector that has no field or whose field throws while it is read.
const char* const dbVectorEmptyText = "(пусто)";

// A field of one line of text, as a cell edits it.
bool DBVectorIsPlainText(TFieldType type) {
  return type == ftString || type == ftWideString || type == ftFixedChar || type == ftFixedWideChar;
}

// The edit text, the key filter, the companion values in titles and the red negatives all rest on
// this list, so a type added here changes each of them.
bool DBVectorIsNumeric(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

// Numbers with a fraction: their editors take a decimal separator.
bool DBVectorIsFractional(TFieldType type) {
  return type == ftFloat || type == ftCurrency || type == ftBCD || type == ftFMTBcd;
}

// A0 is the no-break space of the single-byte Windows code pages, a usual separator between groups
// of digits.
bool DBVectorIsBlank(char c) { return c == ' ' || c == '\xA0'; }

// The edit text of a number without the group separators of its display
// format, so that the field reads it back when the cell is left unchanged.
std::string DBVectorEditNumber(const std::string& text) {
  // With a space as group separator, "1 234,50" becomes "1234,50"; the decimal separator stays.
  const char group = DefaultFormatSettings().ThousandSeparator;
  std::string result;
  for (char c : text)
    if (!DBVectorIsBlank(c) && c != group) result += c;
  return result;
}

// A number as the user typed or pasted it, as the field reads it: blanks
// dropped, and a comma or a point, whichever was typed, as the decimal
// separator.
std::string DBVectorTypedNumber(const std::string& text, bool fractional) {
  // With a comma as the decimal separator, "1 234.5" becomes "1234,5". For a whole-number field
  // "12.5" keeps its point, so the field gets to judge it.
  const char decimal = DefaultFormatSettings().DecimalSeparator;
  std::string result;
  for (char c : text) {
    if (DBVectorIsBlank(c)) continue;
    result += fractional && (c == ',' || c == '.') ? decimal : c;
  }
  return result;
}

// How many decimals a fixed-point field keeps, as the server described its
// column; -1 when it keeps any number of them (a numeric of no declared
// scale comes with the widest precision).
int DBVectorScaleOf(const TField* field) {
  // For BCD fields Size is the number of decimals, not a length.
  if (field->DataType() == ftBCD) return field->Size();
  if (auto* decimal = dynamic_cast<const TFMTBCDField*>(field); decimal && decimal->Precision() < 32)
    return field->Size();
  return -1;
}

// The decimals of a number as the field reads it, trailing zeros aside (they
// lose nothing); 0 for a text whose decimal part is not digits alone (an
// exponent, a second separator): the field judges that text itself.
int DBVectorDecimalsOf(const std::string& number) {
  // With a comma as separator, "12,500" counts as 1 decimal, "3,00" as 0 and "1,5E3" as 0. The
  // text must already have passed through DBVectorTypedNumber, as only the configured separator is
  // looked for.
  const std::size_t separator = number.find(DefaultFormatSettings().DecimalSeparator);
  if (separator == std::string::npos) return 0;
  if (!std::all_of(number.begin() + static_cast<std::ptrdiff_t>(separator) + 1, number.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return 0;
  // The loop stops just behind the separator, so zeros of the whole part are not touched.
  std::size_t end = number.size();
  while (end > separator + 1 && number[end - 1] == '0') --end;
  return static_cast<int>(end - separator - 1);
}

bool DBVectorIsDateTime(TFieldType type) { return type == ftDate || type == ftTime || type == ftDateTime; }

// The colour table of TEXTCOLOR values below 16, blue-green-red.
constexpr TColor dbGridRowColors[16] = {0x000000, 0x800000, 0x008000, 0xFFFF00, 0x0000FF, 0x800080,
                                        0x000080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                        0x8888FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

}  // namespace

// ---- TQELDBVector -----------------------------------------------------------------------------------

QEL_RTTI(TQELDBVector) {}

// The vector is no component, so its free notifications are asked for through its twin component
// and must be withdrawn there too. Without a twin there is nothing to withdraw.
TQELDBVector::~TQELDBVector() {
  if (TCoItemComponent* twin = ItemComponent()) {
    if (field_) twin->RemoveFreeNotification(field_);
    if (linkField_) twin->RemoveFreeNotification(linkField_);
  }
}

// Null when the vector stands in no collection or in one of another kind. DBGrid and DataSet pass
// that null on, so their callers test for it.
TQELDBGridVectors* TQELDBVector::DBVectors() const { return dynamic_cast<TQELDBGridVectors*>(Collection()); }

TQELCustomDBGrid* TQELDBVector::DBGrid() const {
  TQELDBGridVectors* vectors = DBVectors();
  return vectors ? vectors->DBGrid() : nullptr;
}

TDataSet* TQELDBVector::DataSet() const {
  TQELCustomDBGrid* grid = DBGrid();
  return grid ? grid->DataSet() : nullptr;
}

std::string TQELDBVector::GetDisplayName() const {
  return FieldName().empty() ? TQELVector::GetDisplayName() : FieldName();
}

// A name that cannot be looked up yet, because the grid is loading or has no data set, drops the
// bound field and leaves the search to GetField. An empty name leaves the bound field as it is.
void TQELDBVector::SetName(const std::string& name) {
  TQELCustomDBGrid* grid = DBGrid();
  TField* found = nullptr;
  const bool lookUp = grid && grid->DataSet() && !grid->IsLoading() && !name.empty();
  if (lookUp) found = FindListField(grid->DataSet(), name);
  TQELVector::SetName(name);
  if (lookUp || !name.empty()) {
    if (field_ != found) {
      // The old field's notification goes before the pointer is replaced, the new one's is asked
      // for after; the pair keeps exactly the bound field watched.
      if (field_) GetItemComponent()->RemoveFreeNotification(field_);
      field_ = found;
      if (field_) GetItemComponent()->FreeNotification(field_);
    }
  }
  Changed(false);
}

// Clears the pointers to a field that is being destroyed. The name stays, so GetField can find a
// new field of that name when the data set is opened again.
void TQELDBVector::Notification(TComponent* component, TOperation operation) {
  TQELVector::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == field_) field_ = nullptr;
  if (component == linkField_) linkField_ = nullptr;
}

void TQELDBVector::SetField(TField* field) {
  if (field == field_) return;
  if (field_) GetItemComponent()->RemoveFreeNotification(field_);
  field_ = field;
  if (field_) {
    GetItemComponent()->FreeNotification(field_);
    // The base method is called directly, since this class's SetName would look the field up again
    // by its name.
    TQELVector::SetName(field_->FieldName());
  }
  Changed(false);
}

void TQELDBVector::SetLinkField(TField* field) {
  if (field == linkField_) return;
  // When the link is the bound field itself, the notification belongs to field_ and has to stay.
  if (linkField_ && linkField_ != field_) GetItemComponent()->RemoveFreeNotification(linkField_);
  linkField_ = field;
  if (linkField_) GetItemComponent()->FreeNotification(linkField_);
}

// Answers the field whose value the cell shows, which need not be field_. If the descriptor's self
// field name is "*KIND" and KIND holds "AMOUNT" in the current row, the answer is AMOUNT, so it
// can differ from row to row. Callers should ask again for each row and not keep the result.
TField* TQELDBVector::GetField() {
  TQELCustomDBGrid* grid = DBGrid();
  if (!field_ && !FieldName().empty() && grid) {
    TDataSet* dataSet = grid->DataSet();
    // A closed data set has fields to find only when they were defined beforehand; otherwise the
    // search waits until it is open.
    if (dataSet && (dataSet->Active() || !dataSet->DefaultFields())) {
      if (TField* found = FindListField(dataSet, FieldName())) {
        field_ = found;
        GetItemComponent()->FreeNotification(field_);
      }
    }
  }
  if (!field_) return nullptr;
  if (!linkField_) {
    if (IrPropControl* control = GetPropControl(field_))
      if (IrPropDesc* desc = control->GetPropDesc()) {
        const std::string self = desc->GetSelfFieldName();
        // The star marks an indirect name; what follows it, up to 98 characters, is the field that
        // holds the name.
        if (!self.empty() && self[0] == '*')
          if (TDataSet* dataSet = field_->DataSet())
            if (TField* link = dataSet->FindField(self.substr(1, 98))) SetLinkField(link);
      }
  }
  if (linkField_ && linkField_->DataSet() && linkField_ != field_) {
    // A row that names no existing field falls through to field_.
    if (TField* named = linkField_->DataSet()->FindField(linkField_->AsString())) return named;
  } else if (!linkField_) {
    // A link equal to field_ means that there is no indirection, and spares the descriptor search
    // on later calls.
    linkField_ = field_;
  }
  return field_;
}

bool TQELDBVector::IsLookup() {
  TField* field = GetField();
  return field && field->Lookup();
}

// Of several key fields the last one counts: "FIRM;PERSON" gives PERSON. Null means that the field
// is no lookup; FieldReadOnly and CanModify also catch an exception from the search and take it as
// a refusal.
TField* TQELDBVector::LookupKeyField() {
  TField* field = GetField();
  if (!field || !field->Lookup()) return nullptr;
  std::string keys = field->KeyFields();
  const std::size_t semicolon = keys.rfind(';');
  if (semicolon != std::string::npos) keys = keys.substr(semicolon + 1);
  return ListFieldByName(field->DataSet(), Trim(keys));
}

// The format comes from the style named in the field's cell descriptor, chosen by whether the grid
// is flipped, and from the base class when no such style is found. Either result is stored by
// kind, and later calls return it without looking at the field again while kindCached_ stays set.
TTextFormat* TQELDBVector::GetFormatOfKind(int kind) {
  // The bounds guard the two cache arrays; a kind outside them gets the base format.
  const bool cacheable = kind >= 0 && kind <= FormatKind::Sum;
  if (cacheable && kindCached_[kind]) return kindFormats_[kind];
  TTextFormat* format = TQELVector::GetFormatOfKind(kind);
  TQELCustomDBGrid* grid = DBGrid();
  if (TField* field = GetField(); field && grid && cacheable)
    if (IrPropControl* control = GetPropControl(field))
      if (IrDisplayedFieldDesc* desc = control->GetDisplayedFieldDesc())
        if (IrCellDesc* cell = desc->GetCellDesc(grid->Flipped())) {
          const std::string style = cell->GetStyleName(static_cast<TCellDisplayType>(kind));
          if (!style.empty())
            if (qeltextstyles::TTextStyle* found = FindTextStyle(TextStyles, style)) format = found->Format();
        }
  if (cacheable) {
    kindFormats_[kind] = format;
    kindCached_[kind] = true;
  }
  return format;
}

TAlignment TQELDBVector::GetDefaultAlignment() const {
  TField* field = CurrentField();
  return field ? field->Alignment() : taLeftJustify;
}

// In a grid with a sum title, the title of a described field shows the value of a companion field
// instead of a caption: for SUMMA the companion is SUMMA_. Elsewhere the caption comes from the
// grid.
std::string TQELDBVector::GetDefaultCaption() const {
  TQELCustomDBGrid* grid = DBGrid();
  TField* field = CurrentField();
  if (!field || !grid) return FieldName();
  std::string caption;
  if (grid->HasSumTitle() && GetPropControl(field)) {
    TField* companion = field->DataSet() ? field->DataSet()->FindField(FieldName() + "_") : nullptr;
    // Without a companion, a field visible in the grid setup gets an empty title and any other its
    // usual caption.
    if (!companion) {
      caption.clear();
      bool visibleEntry = false;
      if (TListDescView* view = grid->View())
        if (TFieldView* entry = view->FieldView(FieldName())) visibleEntry = entry->Visible();
      if (!visibleEntry) grid->GetFieldCaption(caption, field);
      return caption;
    }
    if (companion->IsNull()) return "";
    const TFieldType own = field->DataType(), other = companion->DataType();
    // A whole number is written plainly: the column's own format, with two decimals for instance,
    // would turn 5 into 5.00.
    if (other == ftInteger || other == ftSmallint || other == ftWord || other == ftLargeint)
      return companion->AsString();
    if (DBVectorIsNumeric(own) && DBVectorIsNumeric(other))
      if (auto* numeric = dynamic_cast<TNumericField*>(field); numeric && !numeric->DisplayFormat().empty())
        return FormatFloat(numeric->DisplayFormat(), companion->AsFloat());
    if (DBVectorIsDateTime(own) && DBVectorIsDateTime(other))
      if (auto* date = dynamic_cast<TDateTimeField*>(field); date && !date->DisplayFormat().empty())
        return FormatDateTime(date->DisplayFormat(), companion->AsDateTime());
    return companion->AsString();
  }
  grid->GetFieldCaption(caption, field);
  return caption;
}

bool TQELDBVector::GetDefaultImageDisplay() const {
  TField* field = CurrentField();
  if (!field) return TQELVector::GetDefaultImageDisplay();
  // A descriptor's answer is final, even when it is no; the collection's image list is asked only
  // for fields without one.
  if (IrPropControl* control = GetPropControl(field))
    if (IrDisplayedFieldDesc* desc = control->GetDisplayedFieldDesc()) return desc->GetImageDisplay();
  TQELDBGridVectors* vectors = DBVectors();
  return vectors && CheckNameList(field->FieldName(), vectors->ImageListFields());
}

// Goes from the field's own flag through the collection's list and the grid to the key of a
// lookup; the first refusal decides.
bool TQELDBVector::FieldReadOnly(TField* field) const {
  if (field->ReadOnly()) return true;
  TQELDBGridVectors* vectors = DBVectors();
  if (vectors) {
    const std::string& list = vectors->ReadOnlyList();
    const bool all = CheckNameList("*", list);
    const bool named = CheckNameList(field->FieldName(), list);
    // With "*" in the list the other names are exceptions: "*" and NAME together leave only NAME
    // open to editing, while NAME alone closes only NAME.
    if (all ? !named : named) return true;
  }
  TQELCustomDBGrid* grid = DBGrid();
  if (grid && !grid->CanEdit()) return true;
  if (field->Lookup()) {
    if (!grid || !grid->DataSet()) return true;
    TField* key = nullptr;
    try {
      // The cast is needed because the key search goes through GetField, which stores the field it
      // finds.
      key = const_cast<TQELDBVector*>(this)->LookupKeyField();
    } catch (const Exception&) {
      return true;
    }
    return !key || key->ReadOnly();
  }
  return false;
}

// The field can only add a refusal: a vector set as writable over a read-only field still answers
// read only.
bool TQELDBVector::GetReadOnly() const {
  if (TQELVector::GetReadOnly()) return true;
  TField* field = CurrentField();
  return field && FieldReadOnly(field);
}

bool TQELDBVector::GetDefaultReadOnly() const {
  if (TQELVector::GetDefaultReadOnly()) return true;
  TField* field = CurrentField();
  return field && FieldReadOnly(field);
}

// Only the field name is taken over, not the field pointer, since the source may belong to a grid
// on another data set.
void TQELDBVector::AssignVectorValues(TTextVector* source) {
  TQELVector::AssignVectorValues(source);
  if (auto* other = dynamic_cast<TQELDBVector*>(source)) SetFieldName(other->FieldName());
}

// Width in pixels for the wider of the field's display width and the caption, both counted in
// characters. With a display width of 10, a caption of 4 and no window yet, the result is 8 * 10 =
// 80; a caption of 15 makes it 120.
Integer TQELDBVector::GetDefaultWidth() const {
  TQELCustomDBGrid* grid = DBGrid();
  if (!grid) return 64;
  TCanvas* canvas = grid->Canvas();
  // TextWidth below measures in the canvas font, which painting may have left at another one.
  if (canvas) canvas->Font()->Assign(grid->Font());
  TField* field = CurrentField();
  if (!field) return grid->DefaultColWidth();
  Integer displayWidth = field->DisplayWidth();
  // A grid setup in force sizes the column by its own width for the field
  // (the field's when the setup gives none).
  if (TListDescView* view = grid->View())
    if (IrPropControl* control = GetPropControl(field)) displayWidth = control->GetDisplayWidth(view->Index());
  if (displayWidth == 0) return 64;
  const std::string caption = Title() ? Title()->Caption() : std::string();
  // Text is measured only once the window exists; until then a character counts as 8 pixels.
  const Integer charWidth = canvas && grid->HandleAllocated() ? canvas->TextWidth("0") + 1 : 8;
  Integer width = charWidth * std::max<Integer>(displayWidth, static_cast<Integer>(caption.size()));
  if (grid->Options().Contains(dgTitles) && canvas && grid->HandleAllocated()) {
    // The title is measured in its own font, then the canvas gets its former font back. A title
    // text of 90 pixels asks for 96, which wins over a column of 80.
    TFont saved;
    saved.Assign(canvas->Font());
    canvas->Font()->Assign(grid->TitleFont());
    const Integer titleWidth = canvas->TextWidth(caption) + 6;
    canvas->Font()->Assign(&saved);
    width = std::max(width, titleWidth);
  }
  return width;
}

bool TQELDBVector::CanModify() {
  if (!TQELVector::CanModify()) return false;
  TField* field = GetField();
  if (!field) return false;
  // A lookup cell takes a name, which sets its key field.
  if (field->Lookup()) {
    try {
      TField* key = LookupKeyField();
      return key && key->CanModify();
    } catch (const Exception&) {
      return false;
    }
  }
  // A blob can be edited in the cell only if a handler turns the text into its content.
  return field->CanModify() && (!field->IsBlob() || field->OnSetText);
}

TPropertyAttributes TQELDBVector::GetAttributes() {
  TPropertyAttributes attributes = TQELVector::GetAttributes();
  if (IsLookup()) attributes.Include(paValueList);
  return attributes;
}

// Only an ftString field limits the length; for other fields, and without a field, the answer is
// 0.
int TQELDBVector::GetEditLimit() {
  TField* field = GetField();
  return field && field->DataType() == ftString ? field->Size() : 0;
}

void TQELDBVector::GetEditMask(std::string& text) {
  TField* field = GetField();
  text = field ? field->EditMask() : std::string();
}

// An exception from the field ends here, so that one bad value does not break the painting of the
// grid.
void TQELDBVector::GetDisplayText(std::string& text) {
  try {
    TField* field = GetField();
    text = field ? field->DisplayText() : dbVectorEmptyText;
  } catch (const Exception&) {
    text = dbVectorEmptyText;
  }
}

// Number texts lose their group separators, so an unchanged text can go back through SetEditText.
void TQELDBVector::GetEditText(std::string& text) {
  try {
    TField* field = GetField();
    text = field ? field->Text() : dbVectorEmptyText;
    if (field && DBVectorIsNumeric(field->DataType())) text = DBVectorEditNumber(text);
  } catch (const Exception&) {
    text = dbVectorEmptyText;
  }
}

bool TQELDBVector::AcceptsKey(char key) {
  TField* field = GetField();
  if (!field) return false;
  // A char may be signed; without the cast, letters above 127 would be negative and pass as
  // control characters in the next test.
  const unsigned char c = static_cast<unsigned char>(key);
  if (c < 32) return true;
  if (DBVectorIsNumeric(field->DataType())) {
    // Each key is judged alone, so "--5" gets through here and is refused by the field when it is
    // written.
    if (std::isdigit(c) || key == '+' || key == '-') return true;
    if (!DBVectorIsFractional(field->DataType())) return false;
    // Comma and point both pass whatever the settings say, because DBVectorTypedNumber turns
    // either into the decimal separator.
    return key == 'E' || key == 'e' || key == ',' || key == '.' || key == DefaultFormatSettings().DecimalSeparator;
  }
  return true;
}

char TQELDBVector::GetPasswordChar() { return SameText(FieldName(), "PASSWORD") ? '*' : '\0'; }

// Writes an edited cell back, choosing the way by the field's type. The special cases return, and
// what is left goes to the field as typed. Without a field the text is dropped.
void TQELDBVector::SetEditText(const std::string& text) {
  TField* field = GetField();
  if (!field) return;
  if (field->DataType() == ftDateTime && !field->EditMask().empty()) {
    // A mask left unfilled still holds its separators, so emptiness is judged by the absence of
    // digits.
    if (std::none_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      field->Clear();
      return;
    }
    std::string parsed;
    // On a date that does not exist ParseDateTimeEntry has already told the user, and the field
    // keeps its value.
    if (ParseDateTimeEntry(text, parsed)) field->SetText(parsed);
    return;
  }
  if (field->DataType() == ftBoolean) {
    SetFieldBooleanChar(field, text.c_str());
    return;
  }
  if (DBVectorIsNumeric(field->DataType())) {
    const std::string number = DBVectorTypedNumber(text, DBVectorIsFractional(field->DataType()));
    // The column would round the value where no one sees it, and the next
    // save of the row would then meet the server's value as someone else's.
    if (const int scale = DBVectorScaleOf(field); scale >= 0 && DBVectorDecimalsOf(number) > scale) {
      // With a scale of 2, "12,345" has three decimals and is refused, while "12,500" counts as
      // one and goes on.
      std::string caption = field->DisplayName();
      if (TQELCustomDBGrid* grid = DBGrid()) grid->GetFieldCaption(caption, field);
      throw EConvertError("«" + text + "» — слишком много знаков после запятой: поле «" + caption +
                          (scale == 0 ? "» принимает только целые числа" : "» принимает не больше " +
                                                                              std::to_string(scale)));
    }
    try {
      field->SetText(number);
    } catch (EConvertError& e) {
      // The user is shown what he typed, not the text the field was given.
      if (number != text)
        e.SetMessage(StringReplace(e.Message(), "\"" + number + "\"", "\"" + text + "\"", rfReplaceAll));
      // Rethrows the same exception object, which was caught by reference, so the reworded message
      // goes with it.
      throw;
    }
    return;
  }
  if (field->Lookup()) {
    if (TQELCustomDBGrid* grid = DBGrid()) grid->WriteLookupName(field, text);
    return;
  }
  // An emptied text cell holds no value: a column the server keeps NOT NULL
  // then refuses it as it refuses any missing value, which the list's rows
  // (read through routines and views) cannot tell the grid beforehand.
  if (text.empty() && !field->OnSetText && DBVectorIsPlainText(field->DataType())) {
    // A field with its own OnSetText does not come here, as its handler decides what an empty text
    // means.
    field->Clear();
    return;
  }
  field->SetText(text);
}

int TQELDBVector::GetDataType() {
  TField* field = GetField();
  return field ? static_cast<int>(field->DataType()) : static_cast<int>(ftUnknown);
}

// A vector without a field counts as null, which agrees with the Null that GetValue gives.
bool TQELDBVector::IsNull() {
  TField* field = GetField();
  return !field || field->IsNull();
}

void TQELDBVector::GetValue(Variant& value) {
  TField* field = GetField();
  value = field ? field->AsVariant() : Variant::Null();
}

// ---- Passthrough vectors and their titles -------------------------------------------------------

QEL_RTTI(TQELDBPassthroughColumnTitle) {}

// While the data is active the caption is written to the field's display label and not to the
// title. Without active data or a field the title keeps it itself.
void TQELDBPassthroughColumnTitle::SetCaption(const std::string& value) {
  auto* vector = dynamic_cast<TQELDBVector*>(Vector());
  TQELCustomDBGrid* grid = vector ? vector->DBGrid() : nullptr;
  if (grid && grid->IsDataActive() && vector->FieldObject()) {
    vector->FieldObject()->SetDisplayLabel(value);
    return;
  }
  TPassthroughVectorTitle::SetCaption(value);
}

QEL_RTTI(TQELDBPassthroughVector) {}

// Tests the bound field directly and does not search for one as GetField would; the setters below
// use it to choose between the field and the vector.
bool TQELDBPassthroughVector::FieldActive() {
  TQELCustomDBGrid* grid = DBGrid();
  return grid && grid->IsDataActive() && field_;
}

// With active data the setting goes to the field, from which the vector takes its default
// alignment.
void TQELDBPassthroughVector::SetAlignment(TAlignment value) {
  if (FieldActive())
    field_->SetAlignment(value);
  else
    TQELDBVector::SetAlignment(value);
}

void TQELDBPassthroughVector::SetReadOnly(bool value) {
  if (FieldActive())
    field_->SetReadOnly(value);
  else
    TQELDBVector::SetReadOnly(value);
}

// During a layout refresh a width is written only if the vector already has an assigned one, so
// the refresh does not replace a default that should go on following the field.
void TQELDBPassthroughVector::SetWidth(Integer value) {
  TQELCustomDBGrid* grid = DBGrid();
  if (grid && grid->HandleAllocated() && field_ && grid->WidthsUseVectorFont())
    if (TCanvas* canvas = grid->Canvas()) canvas->Font()->Assign(Font());
  if (grid && grid->InLayoutRefresh() && !AssignedVectorValues().Contains(vvWidth)) return;
  TQELDBVector::SetWidth(value);
}

TTextTitle* TQELDBPassthroughVector::CreateTitle(TCollection* collection) {
  return new TQELDBPassthroughColumnTitle(collection, this);
}

// A vector bound to another field must not keep the look of the former one, so its own settings
// and those of its title go back to defaults. Without a field the name is cleared too, or GetField
// would bind the vector again.
void TQELDBPassthroughVector::SetField(TField* field) {
  TQELDBVector::SetField(field);
  if (!field) TQELVector::SetName("");
  RestoreDefaults();
  if (Title()) Title()->RestoreDefaults();
}

// Records a column's move, then makes it. The layout count must be 0, so that vectors placed by a
// layout in progress are not taken for moves.
void TQELDBPassthroughVector::SetIndex(int index) {
  TQELCustomDBGrid* grid = DBGrid();
  // Moves are remembered only where the database keeps grid setups.
  if (grid && grid->LayoutCount() == 0 && GetDescList()->FindListDesc("фп_гриднастройки") && grid->IsDataActive() &&
      field_) {
    // The field at the target place has to be read before the base call at the end shifts the
    // vectors. Without one the move is made but not recorded.
    if (TField* target = grid->DataLink()->Fields(index)) {
      TListDesc* list = GetListDescOf(grid->DataSet());
      IrPropControl* control = GetPropControl(field_);
      if (list && control && control->GetPropDesc()) {
        // A described field's place is kept in the grid setup; the first move creates a setup if
        // none is in force.
        if (!grid->View()) grid->SetView(AddGridSetup(list->Views()));
        if (TFieldView* entry = grid->View()->FieldView(field_->FieldName())) entry->SetIndex(index);
      } else {
        // With no list or descriptor to keep the order, the field itself moves within the data set
        // to the target's place.
        field_->SetIndex(target->Index());
      }
    }
  }
  TQELDBVector::SetIndex(index);
}

// ---- TQELDBGridVectors ----------------------------------------------------------------------------

QEL_RTTI(TQELDBGridVectors) {}

// The item class must descend from TQELDBVector, as BuildDefaultVectors casts each added item to
// it without a check.
TQELDBGridVectors::TQELDBGridVectors(TQELCustomDBGrid* grid, TClass itemClass)
    : TQELGridVectors(grid, itemClass) {}

TQELCustomDBGrid* TQELDBGridVectors::DBGrid() const { return dynamic_cast<TQELCustomDBGrid*>(Grid()); }

// A rebuild throws the vectors away before the layout is refreshed; otherwise they stay and are
// only laid out anew.
void TQELDBGridVectors::ListChanged(bool rebuild) {
  if (rebuild) Clear();
  if (TQELCustomDBGrid* grid = DBGrid()) grid->LayoutChanged();
}

void TQELDBGridVectors::SetVisibleList(const std::string& value) {
  // An equal list is ignored, since the rebuild would discard the present vectors for nothing.
  if (value == visible_) return;
  visible_ = value;
  ListChanged(true);
}

void TQELDBGridVectors::SetHiddenList(const std::string& value) {
  if (value == hidden_) return;
  hidden_ = value;
  ListChanged(true);
}

void TQELDBGridVectors::SetReadOnlyList(const std::string& value) {
  if (value == readOnly_) return;
  readOnly_ = value;
  // The vectors can stay: FieldReadOnly reads the list each time it is asked.
  ListChanged(false);
}

void TQELDBGridVectors::SetImageListFields(const std::string& value) {
  if (value == imageListFields_) return;
  imageListFields_ = value;
  ListChanged(true);
}

// Makes one vector for each field, in the order of the grid setup if there is one, else in that of
// the data set. Without a data set the collection is left empty.
void TQELDBGridVectors::BuildDefaultVectors() {
  TQELCustomDBGrid* grid = DBGrid();
  TDataSet* dataSet = grid ? grid->DataSet() : nullptr;
  if (!dataSet) {
    Clear();
    return;
  }
  // Holds the layout while the vectors are cleared and added; every way out has to reach
  // EndLayout, hence the catch that rethrows.
  grid->BeginLayout();
  try {
    Clear();
    if (TListDescView* view = grid->View()) {
      for (int i = 0; i < view->Fields()->Count(); ++i)
        static_cast<TQELDBVector*>(Add())->SetFieldName(view->Fields()->Items(i)->Field()->Name());
    } else {
      for (int i = 0; i < dataSet->FieldCount(); ++i)
        static_cast<TQELDBVector*>(Add())->SetFieldName(dataSet->Fields()->Fields(i)->FieldName());
    }
  } catch (...) {
    grid->EndLayout();
    throw;
  }
  grid->EndLayout();
}

// ---- Cell answers of the grid ---------------------------------------------------------------------

TColor TQELCustomDBGrid::GetCellFontColor(TGridVector* vector) {
  TColor color = 0;
  TField* colorField = dataLink_->TextColorField();
  TDataSet* dataSet = DataSet();
  if (!textColorFieldName_.empty() && DataSource() && colorField && dataSet && dataSet->Active()) {
    color = colorField->AsInteger();
    // Values from 16 up are colours as they stand, and -1 is left alone. Others pick a table
    // entry: 3 gives entry 3 and -18 gives entry 2, because % keeps the sign and abs removes it,
    // so the index stays within 0 to 15.
    if (color < 16 && color != -1) color = dbGridRowColors[std::abs(color % 16)];
  }
  // Comes after the row colour, so a negative number is red (blue-green-red order) whatever colour
  // its row has.
  if (summaRedColor_)
    if (auto* data = dynamic_cast<TQELDBVector*>(vector))
      if (TField* field = data->GetField(); field && DBVectorIsNumeric(field->DataType()) && !field->IsNull())
        if (field->AsFloat() < 0) color = 0x0000FF;
  return color;
}

bool TQELCustomDBGrid::IsComboCell(Integer vectorIndex, Integer) {
  TQELDBVector* vector = Column(vectorIndex);
  return vector && !vector->GetField();
}

bool TQELCustomDBGrid::HasCellButton(Integer vectorIndex) {
  TQELDBVector* vector = Column(vectorIndex);
  if (!vector) return false;
  TField* field = vector->GetField();
  if (!field || vector->ReadOnly()) return false;
  // Such a field has its button even where CanModify refuses; the read-only test above and the
  // grid's editing options still apply.
  const bool filePath = field->DataType() == ftString && SameText(field->FieldName().substr(0, 8), "FILEPATH");
  // A lookup column is edited through its key field (the vector is read
  // only without one), so its button chooses the key.
  TField* key = field->Lookup() ? vector->LookupKeyField() : nullptr;
  const bool modifiable = field->CanModify() || (key && key->CanModify());
  return (modifiable || filePath) && !GetReadOnly() && Options().Contains(dgEditing);
}

// Gives each vector the name of the field to search by. It works only on active data in browse
// state with a unique key; otherwise the names stay as they were.
void TQELCustomDBGrid::PrepareLocateFields() {
  if (!IsDataActive()) return;
  TDataSet* dataSet = DataSet();
  if (dataSet->State() != dsBrowse) return;
  TIntfRef<IPrimaryKeyControl> keys = IntfOf<IPrimaryKeyControl>(dataSet);
  if (!keys.Get() || keys.Get()->GetUniqueKeyFields().empty()) return;
  for (int i = 0; i < Columns()->Count(); ++i) {
    TQELDBVector* vector = Column(i);
    TField* field = vector->GetField();
    if (!field) {
      vector->SetLocateFieldName("");
      continue;
    }
    std::string name = field->FieldName();
    IrPropControl* control = field->Lookup() ? GetPropControl(field) : nullptr;
    if (control) {
      const std::string parent = control->GetParentFieldName();
      if (!parent.empty()) {
        // A lookup column is searched through its parent field if it names one.
        name = parent;
      } else {
        // Otherwise the first field that names this one as its parent takes its place.
        for (int f = 0; f < dataSet->FieldCount(); ++f) {
          TField* other = dataSet->Fields()->Fields(f);
          if (IrPropControl* otherControl = GetPropControl(other))
            if (UpperCase(otherControl->GetParentFieldName()) == UpperCase(field->FieldName())) {
              name = other->FieldName();
              break;
            }
        }
      }
      // A lookup with no substitute field gets an empty name unless its descriptor allows
      // searching.
      if (name == field->FieldName() && !control->GetSearch()) name.clear();
    }
    vector->SetLocateFieldName(name);
  }
}

// ---- Typed dates ----------------------------------------------------------------------------------

namespace {

// Removes and answers the text before the separator; without one, nothing
// is removed and the part is empty.
std::string DBGridTakeDatePart(std::string& rest, char separator) {
  const std::size_t at = rest.find(separator);
  if (at == std::string::npos) return "";
  std::string part = rest.substr(0, at);
  rest.erase(0, at + 1);
  return part;
}

int DBGridParseDatePart(std::string part, int defaultValue) {
  // An edit mask leaves blanks in unfilled places: " 5" becomes "5", and a part of blanks alone
  // takes the default.
  part.erase(std::remove(part.begin(), part.end(), ' '), part.end());
  if (part.empty() ||
      !std::all_of(part.begin(), part.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return defaultValue;
  // A number too long for any part is simply no valid part.
  if (part.size() > 9) return 1000000000;
  return std::atoi(part.c_str());
}

}  // namespace

// Reads a date in day, month, year order, filling missing date parts from today and missing time
// parts with 0. With point and colon as separators, "5.3.24 7:05" splits into 5, 3, 24, 7 and 05
// and, in this century, gives 05.03.2024 07:05:00. On failure the result is not touched.
bool ParseDateTimeEntry(const std::string& text, std::string& result) {
  const TFormatSettings& settings = DefaultFormatSettings();
  const char dateSep = settings.DateSeparator, timeSep = settings.TimeSeparator;
  Word year = 0, month = 0, day = 0;
  DecodeDate(Date(), year, month, day);

  std::string rest = text;
  const std::string dayPart = DBGridTakeDatePart(rest, dateSep);
  const std::string monthPart = DBGridTakeDatePart(rest, dateSep);
  rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));

  std::string yearPart;
  if (!rest.empty() && rest[0] != timeSep) {
    const std::size_t blank = rest.find(' ');
    const std::size_t colon = rest.find(timeSep);
    // Decides whether the text after the month starts with a year or an hour. "2024" alone is a
    // year, and so is the part before a blank in "2024 12:30"; "12:30" starts with the hour, so
    // the current year is used.
    if (blank == std::string::npos && colon == std::string::npos) {
      yearPart = rest;
      rest.clear();
    } else if (blank != std::string::npos && (colon == std::string::npos || blank < colon)) {
      yearPart = rest.substr(0, blank);
      rest.erase(0, blank + 1);
    }
  }
  std::string hourPart, minutePart, secondPart;
  // Without a time separator the time stays at midnight. With one, the text is hours and minutes;
  // with two, the rest is seconds.
  if (rest.find(timeSep) != std::string::npos) {
    hourPart = DBGridTakeDatePart(rest, timeSep);
    if (rest.find(timeSep) != std::string::npos) {
      minutePart = DBGridTakeDatePart(rest, timeSep);
      secondPart = rest;
    } else {
      minutePart = rest;
    }
  }

  int y = DBGridParseDatePart(yearPart, year);
  // A short year goes into the current century: in the 2000s, 24 becomes 2024 and 99 becomes 2099.
  if (y < 100) y += (year / 100) * 100;
  const int m = DBGridParseDatePart(monthPart, month);
  const int d = DBGridParseDatePart(dayPart, day);
  const int hh = DBGridParseDatePart(hourPart, 0), nn = DBGridParseDatePart(minutePart, 0), ss = DBGridParseDatePart(secondPart, 0);
  TDateTime date = 0, time = 0;
  // The ranges must be tested before the casts to Word, which would wrap a large number into a
  // valid one, 65537 into 1. TryEncodeDate then refuses days the month lacks, such as 31 April.
  const bool valid = y > 0 && y <= 9999 && m > 0 && m <= 12 && d > 0 && d <= 31 &&
                     TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), date) &&
                     hh >= 0 && hh <= 23 && nn >= 0 && nn <= 59 && ss >= 0 && ss <= 59 &&
                     TryEncodeTime(static_cast<Word>(hh), static_cast<Word>(nn), static_cast<Word>(ss), 0, time);
  if (!valid) {
    MessageDlg("Такой даты не существует", mtError, {mbOK}, 0);
    return false;
  }
  // The time is written even when none was typed, as 00:00:00.
  result = FormatDateTime("DD.mm.yyyy", date) + FormatDateTime(" hh:NN:ss", time);
  return true;
}

}  // namespace qel
