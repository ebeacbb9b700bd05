/*
 * Keeps lists of text lines that can carry objects, and converts them to and from line text,
 * delimited text, name and value pairs, streams and form properties. The base class builds these
 * on overridable primitives such as Get, Insert and Delete; the list class stores the items and
 * replaces the costly paths. A typical change there checks the index, calls Changing, checks
 * again, alters the items, drops the cached lookups and calls Changed. Repeated searches build
 * hash indexes, which hold only as long as the lines stay as they were.
 */
#include "platform/classes/stringlist.h"

#include <algorithm>

#include "platform/classes/lists.h"
#include "platform/classes/reader.h"
#include "platform/classes/rtti.h"
#include "platform/classes/streams.h"
#include "platform/classes/writer.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/variant_text.h"

namespace qel {

QEL_RTTI(TStrings) {}
QEL_RTTI(TStringList) {}

namespace {

constexpr const char* kSortedListError = "Operation not allowed on sorted list";

// Below this many lines a scan costs about what hashing the key does.
constexpr int kIndexedFrom = 8;

bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

// Runs `change` as one update of `list`: the update ends also when it throws.
template <class Change>
void WithinUpdate(TStrings& list, Change&& change) {
  // This stands outside the try block: if the notice of the coming change throws, the count has
  // not been raised yet and there is no update to end.
  list.BeginUpdate();
  try {
    change();
  } catch (...) {
    list.EndUpdate();
    throw;
  }
  list.EndUpdate();
}

}  // namespace

// ------------------------------------------------------------ TStrings

void TStrings::IndexError(int index) const {
  throw EStringListError("List index (" + std::to_string(index) + ") out of bounds");
}

int TStrings::AddStringVariant(const Variant& text) { return Add(text.AsString()); }

Variant TStrings::StringVariant(int index) const {
  std::string scratch;
  return TextVariant(View(index, scratch));
}

void TStrings::PutStringVariant(int index, const Variant& text) {
  Put(index, text.AsString());
}

void TStrings::Put(int index, const std::string& s) {
  // The object is fetched before the line is deleted, since replacing a text must keep the object
  // beside it.
  TObject* object = GetObject(index);
  WithinUpdate(*this, [&] {
    Delete(index);
    InsertObject(index, s, object);
  });
}

// By default a list carries no objects: reading gives null and storing does nothing. AddObject and
// InsertObject still work on such a list and just lose the object.
TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::PutObject(int, TObject*) {}

int TStrings::Add(const std::string& s) {
  int index = GetCount();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const std::string& s, TObject* object) {
  int index = Add(s);
  PutObject(index, object);
  return index;
}

void TStrings::AddStrings(const TStrings& strings) {
  // A list added to itself adds its texts once.
  int count = strings.GetCount();
  WithinUpdate(*this, [&] {
    for (int i = 0; i < count; ++i) AddObject(strings.Get(i), strings.GetObject(i));
  });
}

void TStrings::InsertObject(int index, const std::string& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

void TStrings::Exchange(int index1, int index2) {
  WithinUpdate(*this, [&] {
    // The first line is saved before Put overwrites it; the second can then be read straight from
    // the list.
    std::string s = Get(index1);
    TObject* object = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s);
    PutObject(index2, object);
  });
}

void TStrings::Move(int currentIndex, int newIndex) {
  if (currentIndex == newIndex) return;
  WithinUpdate(*this, [&] {
    std::string s = Get(currentIndex);
    TObject* object = GetObject(currentIndex);
    Delete(currentIndex);
    // The new index counts after the removal: moving 0 to 2 in a, b, c, d gives b, c, a, d.
    InsertObject(newIndex, s, object);
  });
}

int TStrings::IndexOf(const std::string& s) const {
  std::string scratch;
  for (int i = 0, n = GetCount(); i < n; ++i)
    if (CompareStrings(View(i, scratch), s) == 0) return i;
  return -1;
}

// Name lookups look at each line where the list keeps it: a line of a
// thousand read for one key costs no copy.
int TStrings::IndexOfName(const std::string& name) const {
  std::string scratch;
  for (int i = 0, n = GetCount(); i < n; ++i) {
    const std::string_view line = View(i, scratch);
    const size_t separator = line.find(nameValueSeparator_);
    // Only the text before the first separator is compared, and a line without a separator never
    // matches, not even an empty name.
    if (separator != std::string_view::npos && CompareStrings(line.substr(0, separator), name) == 0)
      return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* object) const {
  for (int i = 0, n = GetCount(); i < n; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

std::string TStrings::Names(int index) const {
  std::string scratch;
  const std::string_view line = View(index, scratch);
  const size_t separator = line.find(nameValueSeparator_);
  // For "a=b=c" the name is "a", and ValueFromIndex gives "b=c". A line without a separator has an
  // empty name and is a value as a whole.
  return separator == std::string_view::npos ? std::string() : std::string(line.substr(0, separator));
}

std::string TStrings::Values(const std::string& name) const {
  std::string scratch;
  return std::string(ValueView(name, scratch));
}

// Gives the value without copying it. The caller supplies scratch and must keep it, and leave the
// list unchanged, for as long as the view is used.
std::string_view TStrings::ValueView(const std::string& name, std::string& scratch) const {
  const int index = IndexOfName(name);
  if (index < 0) return {};
  const std::string_view line = View(index, scratch);
  // Names are short: a plain loop finds the separator sooner than a call.
  std::size_t separator = 0;
  while (separator < line.size() && line[separator] != nameValueSeparator_) ++separator;
  // A line without one (a list of its own rules) is read whole, as find gives it.
  return separator < line.size() ? line.substr(separator + 1) : line;
}

void TStrings::SetValues(const std::string& name, const std::string& value) {
  // An empty value still stores a line, "name=", whereas SetValueFromIndex deletes the line for an
  // empty value.
  std::string line = name + nameValueSeparator_ + value;
  int index = IndexOfName(name);
  if (index < 0)
    Add(line);
  else
    Put(index, line);
}

std::string TStrings::ValueFromIndex(int index) const {
  std::string scratch;
  const std::string_view line = View(index, scratch);
  const size_t separator = line.find(nameValueSeparator_);
  return std::string(separator == std::string_view::npos ? line : line.substr(separator + 1));
}

void TStrings::SetValueFromIndex(int index, const std::string& value) {
  if (value.empty())
    Delete(index);
  else
    Put(index, Names(index) + nameValueSeparator_ + value);
}

std::string TStrings::GetTextStr() const {
  std::string text;
  // The last line gets a line break too. SetTextStr adds no empty line for a final break, so the
  // number of lines survives a round trip.
  for (int i = 0, n = GetCount(); i < n; ++i) text += Get(i) + lineBreak_;
  return text;
}

void TStrings::SetTextStr(const std::string& text) {
  WithinUpdate(*this, [&] {
    Clear();
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) {
        Add(text.substr(start));
        break;
      }
      Add(text.substr(start, end - start));
      // CR followed by LF counts as one break, and a lone CR or LF as one each: "a\r\n\nb" gives
      // "a", an empty line and "b".
      start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
  });
}

std::string TStrings::DelimitedTextWith(char delimiter, char quote, bool strict) const {
  int count = GetCount();
  // A single empty line is written as two quotes, because an empty result would be read back as a
  // list with no lines. Two empty lines need no such care: they give ",", which reads back as two.
  if (count == 1 && Get(0).empty()) return std::string(2, quote);
  std::string result;
  for (int i = 0; i < count; ++i) {
    std::string s = Get(i);
    bool needsQuotes = false;
    for (char c : s) {
      // The search stops at a zero byte, so what follows one does not cause quoting.
      if (c == '\0') break;
      if (c == quote || c == delimiter || (!strict && static_cast<unsigned char>(c) <= ' ')) {
        needsQuotes = true;
        break;
      }
    }
    if (i > 0) result += delimiter;
    result += needsQuotes ? AnsiQuotedStr(s, quote) : s;
  }
  return result;
}

// Splits a text into lines, replacing the old ones. With strict off, blanks also separate items
// and are skipped around delimiters: with a comma and double quotes, the text a, "b c", gives a,
// then b c, then an empty line.
void TStrings::SetDelimitedTextWith(const std::string& text, char delimiter, char quote,
                                    bool strict) {
  // Texts end at a zero byte, as the library reads them.
  const size_t n = std::min(text.size(), text.find('\0'));
  size_t i = 0;
  auto skipBlanks = [&] {
    if (!strict)
      while (i < n && IsBlank(text[i])) ++i;
  };
  WithinUpdate(*this, [&] {
    Clear();
    skipBlanks();
    while (i < n) {
      std::string item;
      if (text[i] == quote) {
        ++i;
        while (i < n) {
          if (text[i] == quote) {
            // Two quotes in a row inside a quoted item stand for one and do not end it. If the
            // closing quote never comes, the item runs to the end of the text.
            if (i + 1 < n && text[i + 1] == quote) {
              item += quote;
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          item += text[i++];
        }
      } else {
        size_t start = i;
        while (i < n && text[i] != delimiter && (strict || !IsBlank(text[i]))) ++i;
        item = text.substr(start, i - start);
      }
      Add(item);
      // No delimiter is needed after an item: following a closing quote or a blank, the next item
      // starts where the text goes on.
      skipBlanks();
      if (i < n && text[i] == delimiter) {
        ++i;
        skipBlanks();
        // A delimiter at the end leaves an empty text after it.
        if (i == n) Add(std::string());
      }
    }
  });
}

std::string TStrings::CommaText() const { return DelimitedTextWith(',', '"', false); }

void TStrings::SetCommaText(const std::string& text) { SetDelimitedTextWith(text, ',', '"', false); }

std::string TStrings::DelimitedText() const {
  return DelimitedTextWith(delimiter_, quoteChar_, strictDelimiter_);
}

void TStrings::SetDelimitedText(const std::string& text) {
  SetDelimitedTextWith(text, delimiter_, quoteChar_, strictDelimiter_);
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& fileName) const {
  // Creating the stream empties an existing file before the lines are written to it.
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

// Reads from the stream's current position, not from its beginning.
void TStrings::LoadFromStream(TStream& stream) { SetTextStr(stream.ReadToEnd()); }

void TStrings::SaveToStream(TStream& stream) const { stream.WriteString(GetTextStr()); }

void TStrings::BeginUpdate() {
  // SetUpdateState runs while the count is still 0, and in EndUpdate after it is back at 0,
  // because TStringList sends its events only at a count of 0. Two nested updates thus give one
  // OnChanging and one OnChange.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  // A call without a matching BeginUpdate is ignored, so the count cannot go below zero.
  if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

bool TStrings::Equals(const TStrings& other) const {
  int count = GetCount();
  if (count != other.GetCount()) return false;
  for (int i = 0; i < count; ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

void TStrings::Assign(TPersistent* source) {
  if (source && source->Is<TStrings>()) {
    auto* strings = static_cast<TStrings*>(source);
    // Without this test, assigning a list to itself would clear the lines it is about to copy.
    if (strings == this) return;
    WithinUpdate(*this, [&] {
      Clear();
      nameValueSeparator_ = strings->nameValueSeparator_;
      delimiter_ = strings->delimiter_;
      quoteChar_ = strings->quoteChar_;
      strictDelimiter_ = strings->strictDelimiter_;
      lineBreak_ = strings->lineBreak_;
      // The lines are added after the settings are taken over, through AddObject, which a sorted
      // list accepts while it refuses Insert.
      AddStrings(*strings);
    });
    return;
  }
  TPersistent::Assign(source);
}

void TStrings::DefineProperties(TFiler& filer) {
  bool hasData = GetCount() > 0;
  TPersistent* ancestor = filer.Ancestor();
  // With an ancestor that is also a list, the lines count as data only when they differ from the
  // ancestor's, so an emptied list can still have something to store.
  if (ancestor && ancestor->Is<TStrings>()) hasData = !Equals(*static_cast<TStrings*>(ancestor));
  filer.DefineProperty(
      "Strings",
      [this](TReader& reader) {
        reader.ReadListBegin();
        // Reading the whole list is one update, so a handler is not called for each line.
        WithinUpdate(*this, [&] {
          Clear();
          while (!reader.EndOfList()) Add(reader.ReadString());
          reader.ReadListEnd();
        });
      },
      [this](TWriter& writer) {
        writer.WriteListBegin();
        for (int i = 0, n = GetCount(); i < n; ++i) writer.WriteString(Get(i));
        writer.WriteListEnd();
      },
      hasData);
}

int TStrings::CompareStrings(std::string_view a, std::string_view b) const {
  return AnsiCompareText(a, b);
}

// ------------------------------------------------------------ TStringList

TStringList::~TStringList() {
  // Change events are not told: the list is going.
  OnChange = nullptr;
  OnChanging = nullptr;
  std::vector<Item> items;
  // The items are moved out first, so destructors that look back at this list find it empty. Owned
  // objects go in reverse order, the last one first.
  items.swap(items_);
  if (ownsObjects_)
    for (auto it = items.rbegin(); it != items.rend(); ++it) FreeObject(it->object);
}

void TStringList::FreeObject(TObject* object) {
  // An object whose destructor is already running is left alone; deleting it here would destroy it
  // twice.
  if (object && !object->IsDestroying()) delete object;
}

std::string TStringList::Get(int index) const {
  CheckIndex(index);
  return std::string(items_[index].Text());
}

std::string_view TStringList::View(int index, std::string&) const {
  CheckIndex(index);
  return items_[index].Text();
}

Variant TStringList::StringVariant(int index) const {
  CheckIndex(index);
  return items_[index].text;
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return items_[index].object;
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  std::vector<Item> items;
  items.swap(items_);
  // An empty list is in order by definition, so an earlier Exchange no longer matters.
  outOfOrder_ = false;
  DropIndexes();
  if (ownsObjects_)
    for (auto it = items.rbegin(); it != items.rend(); ++it) FreeObject(it->object);
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  CheckIndex(index);  // the handler of OnChanging may have changed the lines
  TObject* object = items_[index].object;
  items_.erase(items_.begin() + index);
  DropIndexes();
  // The list is whole again before the object's destructor runs.
  if (ownsObjects_) FreeObject(object);
  Changed();
}

void TStringList::Insert(int index, const std::string& s) {
  // In a sorted list the text decides the place, so a place chosen by the caller is refused;
  // AddObject goes round this check with the place it has found.
  if (sorted_) throw EStringListError(kSortedListError);
  if (index < 0 || index > GetCount()) IndexError(index);
  InsertItem(index, s, nullptr);
}

void TStringList::InsertItem(int index, const std::string& s, TObject* object) {
  InsertTextItem(index, TextVariant(s), object);
}

void TStringList::InsertTextItem(int index, Variant&& text, TObject* object) {
  Changing();
  // The handler of OnChanging may have shortened the list, so the place is checked again. The cast
  // turns a negative index into a huge one, and one comparison covers both ends.
  if (static_cast<std::size_t>(index) > items_.size()) IndexError(index);
  if (static_cast<std::size_t>(index) == items_.size())
    items_.push_back(Item{std::move(text), object});
  else
    items_.insert(items_.begin() + index, Item{std::move(text), object});
  DropIndexes();
  Changed();
}

void TStringList::Put(int index, const std::string& s) {
  PutItemText(index, TextVariant(s));
}

void TStringList::PutStringVariant(int index, const Variant& text) {
  // A Variant that already holds a varString goes in as it is; others are first turned into text.
  PutItemText(index, text.VarType() == varString ? Variant(text) : TextVariant(text.AsString()));
}

void TStringList::PutItemText(int index, Variant&& text) {
  // A new text could belong elsewhere in the order, so a sorted list refuses the change.
  if (sorted_) throw EStringListError(kSortedListError);
  CheckIndex(index);
  Changing();
  CheckIndex(index);
  items_[index].text = std::move(text);
  DropIndexes();
  Changed();
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  Changing();
  CheckIndex(index);
  TObject* old = items_[index].object;
  items_[index].object = object;
  // The new object is already in place when the old one is freed. Storing the same object again
  // must not free it. The indexes stay, for they depend on the texts alone.
  if (ownsObjects_ && old != object) FreeObject(old);
  Changed();
}

int TStringList::AddPlace(const std::string& s) {
  if (!sorted_) return GetCount();
  int index;
  if (Find(s, index)) {
    if (duplicates_ == dupIgnore) return -1 - index;
    if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
  }
  return index;
}

int TStringList::AddObject(const std::string& s, TObject* object) {
  const int index = AddPlace(s);
  if (index < 0) return -1 - index;
  InsertItem(index, s, object);
  return index;
}

// A line added from a Variant, as AddObject adds one without an object; a
// list that adds its lines otherwise says so here too.
int TStringList::AddStringVariant(const Variant& text) {
  Variant line = text.VarType() == varString ? text : TextVariant(text.AsString());
  // The converted text is used both for the search and for the line, so the conversion happens
  // once.
  const int index = AddPlace(line.RawString());
  if (index < 0) return -1 - index;
  InsertTextItem(index, std::move(line), nullptr);
  return index;
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[index1], items_[index2]);
  // Exchange is allowed on a sorted list but can break its order. The mark makes Find give up the
  // hash index and keep to its binary search.
  if (sorted_ && index1 != index2) outOfOrder_ = true;
  DropIndexes();
  Changed();
}

void TStringList::Move(int currentIndex, int newIndex) {
  if (currentIndex == newIndex) return;
  if (sorted_) throw EStringListError(kSortedListError);
  CheckIndex(currentIndex);
  CheckIndex(newIndex);
  Changing();
  CheckIndex(currentIndex);
  CheckIndex(newIndex);
  Item item = std::move(items_[currentIndex]);
  items_.erase(items_.begin() + currentIndex);
  items_.insert(items_.begin() + newIndex, std::move(item));
  DropIndexes();
  Changed();
}

int TStringList::IndexOf(const std::string& s) const {
  if (!sorted_) {
    // The index keeps the first of equal lines, so it gives the same answer as the scan it
    // replaces.
    if (IndexServes(lineIndex_, false)) return LookUp(lineIndex_, s);
    return TStrings::IndexOf(s);
  }
  int index;
  return Find(s, index) ? index : -1;
}

int TStringList::IndexOfName(const std::string& name) const {
  if (IndexServes(nameIndex_, true)) return LookUp(nameIndex_, name);
  return ScanNames(name);
}

std::string_view TStringList::ValueView(const std::string& name, std::string& scratch) const {
  const int index = IndexOfName(name);
  if (index < 0) return {};
  return ValueViewOfLine(index, name, scratch);
}

std::string_view TStringList::ValueViewOfLine(int line, const std::string& name,
                                              std::string& scratch) const {
  const std::string_view text = items_[static_cast<size_t>(line)].Text();
  // The line of a name holds no separator before the name's end (names
  // compare equal only at equal length), so the first one stands there.
  if (text.size() > name.size() && text[name.size()] == NameValueSeparator())
    return text.substr(name.size() + 1);
  return TStrings::ValueView(name, scratch);
}

Variant TStringList::ValueOfLine(int line, const std::string& name) const {
  ValueMemo& memo = valueMemo_;
  const char separator = NameValueSeparator();
  if (memo.separator != separator) memo.lineValues.clear();
  memo.separator = separator;
  std::string scratch;
  // The values are kept where names are read often enough for the index of
  // names to be made (a short list is scanned instead, and kept all the
  // same): a long list read by name once keeps nothing for every line.
  if (nameIndex_.table.empty() && items_.size() >= static_cast<size_t>(kIndexedFrom))
    return TextVariant(ValueViewOfLine(line, name, scratch));
  // A size that differs from the list's means the values are not set up yet. Each entry starts
  // empty and is filled when its line is first read.
  if (memo.lineValues.size() != items_.size()) memo.lineValues.assign(items_.size(), Variant());
  Variant& kept = memo.lineValues[static_cast<size_t>(line)];
  if (kept.VarType() != varString) kept = TextVariant(ValueViewOfLine(line, name, scratch));
  return kept;
}

Variant TStringList::ReadValueOfText(const Variant& name) const {
  // Set before anything is kept, because DropIndexes skips its work while this is false and would
  // leave old answers behind.
  remembers_ = true;
  ValueMemo& memo = valueMemo_;
  const int line = IndexOfName(name.RawString());
  memo.value = line < 0 ? TextVariant({}) : ValueOfLine(line, name.RawString());
  memo.name = name;
  memo.separator = NameValueSeparator();
  return memo.value;
}

void TStringList::PutValueOfText(Variant& into, const Variant& name) const {
  into = ValueOfText(name);
}

int TStringList::ScanNames(const std::string& name) const {
  const char separator = NameValueSeparator();
  const size_t length = name.size();
  for (int i = 0, n = GetCount(); i < n; ++i) {
    const std::string_view line = items_[static_cast<size_t>(i)].Text();
    // The length settles most lines without a comparison: for "ab", the line "abc=1" has "c" where
    // the separator should stand.
    if (line.size() <= length || line[length] != separator) continue;
    // The name ends at the first separator.
    if (std::string_view(line.data(), length).find(separator) != std::string_view::npos) continue;
    if (CompareStrings(line.substr(0, length), name) == 0) return i;
  }
  return -1;
}

bool TStringList::Find(const std::string& s, int& index) const {
  // An unsorted list leaves index untouched, so AddPlace and IndexOf test sorted_ before they use
  // it.
  if (!sorted_) return false;
  // Equal texts found by hash only when there are no two of them: among
  // equal texts the search below picks one by its own rule. A text not
  // there still needs the search, for where it would go, and so does any
  // text of a list that may be out of order, where the search may miss it.
  if (!outOfOrder_ && IndexServes(lineIndex_, false) && !lineIndex_.duplicates) {
    const int found = LookUp(lineIndex_, s);
    if (found >= 0) {
      index = found;
      return true;
    }
  }
  bool found = false;
  int low = 0, high = GetCount() - 1;
  while (low <= high) {
    int middle = low + (high - low) / 2;
    int c = CompareStrings(items_[middle].Text(), s);
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (c == 0) {
        found = true;
        // With duplicates accepted, the first of the equal texts.
        if (duplicates_ != dupAccept) low = middle;
      }
    }
  }
  // For a text not found, this is the place where it would keep the order; AddPlace inserts there.
  index = low;
  return found;
}

bool TStringList::ReadFindOfText(const Variant& text, int& index) const {
  remembers_ = true;
  FindMemo& memo = findMemo_;
  memo.found = TStringList::Find(text.RawString(), index);
  memo.index = index;
  // The answer depends on these two settings as well as on the text, so they are kept beside it.
  memo.duplicates = duplicates_;
  memo.outOfOrder = outOfOrder_;
  memo.text = text;
  return memo.found;
}

void TStringList::Sort() {
  CustomSort([](TStringList& list, int a, int b) {
    return list.CompareStrings(list.items_[a].Text(), list.items_[b].Text());
  });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  // A sorted list is left as it is, since another order would break Find. SetSorted and
  // SetCaseSensitive therefore call Sort while sorted_ is false.
  if (sorted_ || GetCount() < 2) return;
  Changing();
  detail::QuickSort(
      0, GetCount() - 1, [&](int a, int b) { return compare(*this, a, b); },
      [&](int a, int b) {
        // Text and object travel together as one item. The indexes are dropped at each swap
        // because the comparison is given the list and may search it halfway through.
        std::swap(items_[a], items_[b]);
        DropIndexes();
      });
  outOfOrder_ = false;
  Changed();
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  caseSensitive_ = caseSensitive;
  // The hashes and the equality of keys both depend on case, so an index made under the other
  // setting would miss or confuse lines.
  DropIndexes();
  if (sorted_) {
    // The order depends on case too. The flag is lowered for a moment because CustomSort does
    // nothing on a sorted list.
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::DropIndexes() noexcept {
  // A list read only by position, or not read at all, between its changes
  // has nothing to drop: most changes come in runs of them.
  if (!remembers_) return;
  remembers_ = false;
  nameIndex_.Drop();
  lineIndex_.Drop();
  valueMemo_.name.Clear();
  valueMemo_.value.Clear();
  valueMemo_.lineValues.clear();
  findMemo_.text.Clear();
}

std::string_view TStringList::KeyOf(int line, bool names) const noexcept {
  const std::string_view text = items_[static_cast<size_t>(line)].Text();
  if (!names) return text;
  const size_t separator = text.find(NameValueSeparator());
  // A null view marks a line without a separator. A line such as "=x" gives an empty view that is
  // not null, so an empty name can still be indexed.
  return separator == std::string_view::npos ? std::string_view() : text.substr(0, separator);
}

// Tells whether the hash index can answer, building it when it pays. Lists below kIndexedFrom
// lines are left to the scan, and so is the first lookup counted in a longer one; the second
// builds the table.
bool TStringList::IndexServes(KeyIndex& index, bool names) const {
  remembers_ = true;  // the lookups counted, or the index made
  // The separator may change without telling the list.
  if (names && !index.table.empty() && index.separator != NameValueSeparator()) index.Drop();
  if (!index.table.empty()) return true;
  const int count = GetCount();
  if (count < kIndexedFrom || ++index.lookups < 2) return false;
  size_t size = 16;
  while (size < 2 * static_cast<size_t>(count)) size *= 2;
  index.table.assign(size, KeyIndex::Slot{});
  index.lastLine = KeyIndex::kNoLast;
  index.duplicates = false;
  index.separator = NameValueSeparator();
  const size_t mask = size - 1;
  for (int line = 0; line < count; ++line) {
    const std::string_view key = KeyOf(line, names);
    if (names && key.data() == nullptr) continue;
    const std::uint32_t hash = AnsiTextHash(key, caseSensitive_);
    size_t at = hash & mask;
    // A slot taken by another key sends the search to the next one, wrapping round at the end of
    // the table. LookUp must step in the same way to find the key again.
    for (;; at = (at + 1) & mask) {
      KeyIndex::Slot& slot = index.table[at];
      if (slot.line < 0) {
        slot = {hash, line, static_cast<std::uint32_t>(key.size())};
        break;
      }
      // A later line of the same key is never the answer.
      if (slot.hash == hash && CompareStrings(KeyOf(slot.line, names), key) == 0) {
        index.duplicates = true;
        break;
      }
    }
  }
  return true;
}

namespace {
// Keys are short: a plain loop compares them sooner than a call.
bool SameBytes(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}
}  // namespace

// Answers from a table that IndexServes has made ready; an empty table has no slots to probe. The
// result is the first line with the key, or -1.
int TStringList::LookUp(KeyIndex& index, std::string_view key) const {
  // The key asked for last, compared with the line that answered it: a key
  // of the same bytes has the same answer, and nothing is copied for it.
  if (index.lastLine >= 0) {
    const std::string_view lastKey(items_[static_cast<size_t>(index.lastLine)].Text().data(),
                                   index.lastKeyLength);
    if (SameBytes(lastKey, key)) return index.lastLine;
  } else if (index.lastLine == -1 && SameBytes(index.lastKey, key)) {
    return -1;
  }
  const std::uint32_t hash = AnsiTextHash(key, caseSensitive_);
  const size_t mask = index.table.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const KeyIndex::Slot& slot = index.table[at];
    // An empty slot ends the run in which the key would have been placed, so the key is not in the
    // list.
    if (slot.line < 0) break;
    if (slot.hash != hash) continue;
    // The stored length cuts the name out of the line again without another search for the
    // separator.
    const std::string_view lineKey(items_[static_cast<size_t>(slot.line)].Text().data(),
                                   slot.keyLength);
    // Keys are mostly asked for as they were written: equal bytes need no
    // collation.
    if (SameBytes(lineKey, key) || CompareStrings(lineKey, key) == 0) {
      index.lastLine = slot.line;
      index.lastKeyLength = slot.keyLength;
      return slot.line;
    }
  }
  index.lastKey.assign(key);
  index.lastLine = -1;
  return -1;
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

void TStringList::Changing() {
  // Inside an update the count is above 0 and single changes stay silent; the events come from the
  // outermost BeginUpdate and EndUpdate.
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

}  // namespace qel
