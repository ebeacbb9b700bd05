// TStrings, the library's abstract list of texts with an object beside each
// one, and TStringList, the list that keeps them itself: sorted or not, with
// duplicates ignored, accepted or refused, and texts compared with or without
// regard to case (Cyrillic letters included).
//
// In form text a string list property is written as
//   Lines.Strings = (
//     'first'
//     'second')
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/classes/events.h"
#include "platform/classes/persistent.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/variant.h"

namespace qel {

class TStream;

QEL_DECLARE_EXCEPTION(EStringListError, Exception);

class TStrings : public TPersistent {
  QEL_CLASS(TStrings, TPersistent)

public:
  TStrings() = default;

  // ---- What a concrete list provides
  virtual std::string Get(int index) const = 0;
  virtual int GetCount() const = 0;
  virtual void Clear() = 0;
  virtual void Delete(int index) = 0;
  virtual void Insert(int index, const std::string& s) = 0;
  // Replacing a text keeps the object beside it.
  virtual void Put(int index, const std::string& s);
  virtual TObject* GetObject(int index) const;
  virtual void PutObject(int index, TObject* object);
  // The text at index without copying it where the list keeps its texts
  // (valid until the list changes); other lists copy it into `scratch`.
  virtual std::string_view View(int index, std::string& scratch) const {
    scratch = Get(index);
    return scratch;
  }
  // The text at index as a text Variant: where the list keeps its texts as
  // such, the text it keeps, shared; other lists make one.
  virtual Variant StringVariant(int index) const;
  // Replaces the text at index by a Variant's text (converted when it is no
  // text), shared where the list keeps its texts as Variants.
  virtual void PutStringVariant(int index, const Variant& text);

  // ---- Texts and objects
  int Count() const { return GetCount(); }
  std::string Strings(int index) const { return Get(index); }
  std::string operator[](int index) const { return Get(index); }
  void SetStrings(int index, const std::string& s) { Put(index, s); }
  TObject* Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, TObject* object) { PutObject(index, object); }

  virtual int Add(const std::string& s);
  virtual int AddObject(const std::string& s, TObject* object);
  // Add of a Variant's text (converted when it is no text), shared where the
  // list keeps its texts as Variants.
  virtual int AddStringVariant(const Variant& text);
  void Append(const std::string& s) { Add(s); }
  virtual void AddStrings(const TStrings& strings);
  void InsertObject(int index, const std::string& s, TObject* object);
  virtual void Exchange(int index1, int index2);
  virtual void Move(int currentIndex, int newIndex);

  // -1 when absent. Texts compare as the list compares them (CompareStrings).
  virtual int IndexOf(const std::string& s) const;
  virtual int IndexOfName(const std::string& name) const;
  virtual int IndexOfObject(TObject* object) const;

  // ---- Name=value lines
  char NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char separator) { nameValueSeparator_ = separator; }
  // The part before the separator; empty for a line without one.
  std::string Names(int index) const;
  // The part after the separator of the line of that name; empty when none.
  std::string Values(const std::string& name) const;
  // The same part where the list keeps it (or in scratch), without a copy:
  // valid until the list changes.
  virtual std::string_view ValueView(const std::string& name, std::string& scratch) const;
  // Replaces the line of that name, or adds one.
  void SetValues(const std::string& name, const std::string& value);
  // The part after the separator (the whole line when it has none).
  std::string ValueFromIndex(int index) const;
  // Names(index) + separator + value; an empty value deletes the line.
  void SetValueFromIndex(int index, const std::string& value);

  // ---- The list as one text
  // Each line followed by LineBreak ("\n" unless set).
  std::string Text() const { return GetTextStr(); }
  // Lines end at CR, LF or CR LF; a break at the end makes no empty line.
  void SetText(const std::string& text) { SetTextStr(text); }
  const std::string& LineBreak() const { return lineBreak_; }
  void SetLineBreak(const std::string& lineBreak) { lineBreak_ = lineBreak; }
  // Delimited with ',' and '"' whatever Delimiter and QuoteChar are.
  std::string CommaText() const;
  void SetCommaText(const std::string& text);
  // Texts holding blanks, control characters, the delimiter or the quote are
  // quoted (only the delimiter and the quote with StrictDelimiter). Reading
  // splits at delimiters and, without StrictDelimiter, at blanks too.
  std::string DelimitedText() const;
  void SetDelimitedText(const std::string& text);
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char delimiter) { delimiter_ = delimiter; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char quoteChar) { quoteChar_ = quoteChar; }
  bool StrictDelimiter() const { return strictDelimiter_; }
  void SetStrictDelimiter(bool strict) { strictDelimiter_ = strict; }

  // ---- Files and streams (the bytes as they are; windows-1251 texts)
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName) const;
  // From the stream's position to its end.
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream) const;

  // ---- Updates: change events fire once around a batch of changes.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // Same count and the same texts in order (compared byte for byte).
  virtual bool Equals(const TStrings& other) const;
  // From another string list: its texts and objects.
  void Assign(TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

  // Without regard to case (the Cyrillic-aware order) unless a list says
  // otherwise; <0, 0 or >0.
  virtual int CompareStrings(std::string_view a, std::string_view b) const;

protected:
  virtual std::string GetTextStr() const;
  virtual void SetTextStr(const std::string& text);
  // Called with true by the first BeginUpdate and false by the last EndUpdate.
  virtual void SetUpdateState(bool updating);
  [[noreturn]] void IndexError(int index) const;

private:
  std::string DelimitedTextWith(char delimiter, char quote, bool strict) const;
  void SetDelimitedTextWith(const std::string& text, char delimiter, char quote, bool strict);

  char nameValueSeparator_ = '=';
  char delimiter_ = ',';
  char quoteChar_ = '"';
  bool strictDelimiter_ = false;
  std::string lineBreak_ = "\n";
  int updateCount_ = 0;
};

QEL_ENUM(TDuplicates, dupIgnore, dupAccept, dupError)

class TStringList;
// Compares the items at two positions of the list; <0, 0 or >0.
using TStringListSortCompare = std::function<int(TStringList& list, int index1, int index2)>;

class TStringList : public TStrings {
  QEL_CLASS(TStringList, TStrings)

public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
  // Frees the objects when the list owns them.
  ~TStringList() override;

  std::string Get(int index) const override;
  std::string_view View(int index, std::string&) const override;
  Variant StringVariant(int index) const override;
  // into := StringVariant(index), where the index is one of a line; false,
  // and nothing changed, otherwise.
  // The lines are counted where they are kept: a subclass that counts its
  // own way does not come here (the readers tell this class by its type).
  bool ReadStringInto(Variant& into, int index) const {
    if (static_cast<std::size_t>(index) >= items_.size()) return false;
    into.ShareText(items_[static_cast<std::size_t>(index)].text);
    return true;
  }
  // A text Variant is kept as it is, shared with whoever holds it: a text
  // is never written while it is shared.
  void PutStringVariant(int index, const Variant& text) override;
  // The same with a text Variant (varString) its holder gives up, as a
  // setter's own copy of its argument: the line takes it as it is, and the
  // line it replaces goes back in `text`. A list of this class itself (whose
  // Changing and Changed are its own) that has no handler to call, nothing
  // kept to drop and is not sorted hands the line over at once, as a loop
  // writes lines; every other case goes the way of every other change.
  void TakeStringVariant(int index, Variant&& text) {
    if (&typeid(*this) == &typeid(TStringList) && !sorted_ && !remembers_ && !OnChanging &&
        !OnChange && static_cast<std::size_t>(index) < items_.size()) {
      items_[static_cast<std::size_t>(index)].text.Swap(text);
      return;
    }
    PutItemText(index, std::move(text));
  }
  int GetCount() const override { return static_cast<int>(items_.size()); }
  void Clear() override;
  void Delete(int index) override;
  // EStringListError "Operation not allowed on sorted list" when sorted.
  void Insert(int index, const std::string& s) override;
  void Put(int index, const std::string& s) override;
  TObject* GetObject(int index) const override;
  // An owned object replaced by another one is freed.
  void PutObject(int index, TObject* object) override;

  int Add(const std::string& s) override { return AddObject(s, nullptr); }
  // In a sorted list: dupIgnore answers the position of the equal text and
  // adds nothing, dupError raises EStringListError "String list does not
  // allow duplicates", dupAccept (and any other setting) adds it before the
  // equal texts.
  int AddObject(const std::string& s, TObject* object) override;
  int AddStringVariant(const Variant& text) override;
  void Exchange(int index1, int index2) override;
  // Moves the text with its object; not in a sorted list.
  void Move(int currentIndex, int newIndex) override;
  int IndexOf(const std::string& s) const override;
  // Its texts compare equal only at equal length (CompareStrings): a line
  // is compared only where the separator stands right after the name.
  int IndexOfName(const std::string& name) const override;
  // Read where the line is kept, its separator found where the name ends.
  std::string_view ValueView(const std::string& name, std::string& scratch) const override;
  // Values of a name held by a text Variant (varString), as a text Variant. The name's
  // text block and the answer are kept until the list changes: the same
  // block asked again (a script's constant read in a loop) gets the same
  // answer block, a counted reference, without a lookup or a copy. A text
  // block is never written while it is shared, so the same block is the
  // same name.
  Variant ValueOfText(const Variant& name) const {
    const ValueMemo& memo = valueMemo_;
    if (memo.name.VarType() == varString && &memo.name.RawString() == &name.RawString() &&
        memo.separator == NameValueSeparator())
      return memo.value;
    return ReadValueOfText(name);
  }
  // Whether a Variant (a script's variable) holds the answer kept for that
  // name already, read by the same name before: a few compares, no call.
  bool HoldsValueOfText(const Variant& into, const Variant& name) const {
    const ValueMemo& memo = valueMemo_;
    // The kept answer is always a text while a name is kept.
    return memo.name.VarType() == varString && &memo.name.RawString() == &name.RawString() &&
           memo.separator == NameValueSeparator() && into.VarType() == varString &&
           &into.RawString() == &memo.value.RawString();
  }
  // into := ValueOfText(name).
  void PutValueOfText(Variant& into, const Variant& name) const;

  // Binary search of a sorted list: the position found, or where the text
  // would go. A list that is not sorted answers false and leaves Index alone.
  virtual bool Find(const std::string& s, int& index) const;
  // This class's own Find of a text held by a text Variant (varString),
  // its answer kept as ValueOfText keeps its own: the same text block asked
  // again (a script's constant in a loop) is answered without a search
  // while the list, its duplicates rule and its order stay as they were.
  bool FindText(const Variant& text, int& index) const {
    if (!sorted_) return false;
    if (KeepsFindOfText(text)) {
      index = findMemo_.index;
      return findMemo_.found;
    }
    return ReadFindOfText(text, index);
  }
  // Whether FindText answers this text from its kept answer (the list is
  // sorted and the answer still holds): a few compares, no call. The
  // answer is then KeptFindIndex and KeptFindFound.
  bool KeepsFindOfText(const Variant& text) const {
    const FindMemo& memo = findMemo_;
    return sorted_ && memo.text.VarType() == varString &&
           &memo.text.RawString() == &text.RawString() && memo.duplicates == duplicates_ &&
           memo.outOfOrder == outOfOrder_;
  }
  int KeptFindIndex() const { return findMemo_.index; }
  bool KeptFindFound() const { return findMemo_.found; }
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& compare);

  bool Sorted() const { return sorted_; }
  // Sorting the list when it becomes sorted.
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
  bool CaseSensitive() const { return caseSensitive_; }
  // A sorted list is sorted again in the new order.
  void SetCaseSensitive(bool caseSensitive);
  // The list frees its objects when they are deleted, replaced or cleared.
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool ownsObjects) { ownsObjects_ = ownsObjects; }

  // Final: the lookups' hash indexes rely on its equality.
  int CompareStrings(std::string_view a, std::string_view b) const final;

  // Before and after every change outside BeginUpdate .. EndUpdate, and once
  // around such a batch.
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  void SetUpdateState(bool updating) override;
  virtual void Changed();
  virtual void Changing();
  virtual void InsertItem(int index, const std::string& s, TObject* object);
  // The same with the line's text Variant (varString).
  void InsertTextItem(int index, Variant&& text, TObject* object);

private:
  // Each line is a text Variant (varString, never anything else) of its
  // own: a script reads a line and writes one without copying its text.
  struct Item {
    Variant text;
    TObject* object = nullptr;
    std::string_view Text() const noexcept { return text.RawString(); }
  };
  void PutItemText(int index, Variant&& text);
  // Where AddObject puts a text; -1 - index of the equal text when it is
  // added nowhere (dupIgnore).
  int AddPlace(const std::string& s);
  // Positions of the lines by the hash of their key (the name, or the whole
  // line), the first line of each key only. Made on the second lookup after
  // a change, so a list changed between lookups is scanned as before, and
  // one read many times answers without a scan; any change drops it.
  //
  // The last key looked up and its answer are kept beside it: a script
  // reads the same key in a loop, and the same bytes find the same line
  // without hashing and comparing them again.
  struct KeyIndex {
    struct Slot {
      std::uint32_t hash = 0;
      int line = -1;              // -1: free
      std::uint32_t keyLength = 0;  // the key is the line's first keyLength bytes
    };
    std::vector<Slot> table;  // a power of two of them; empty: not made
    int lookups = 0;          // since the last change
    bool duplicates = false;  // two lines share a key
    char separator = 0;       // of the names it was made with
    int lastLine = kNoLast;   // the answer to the last key looked up (-1: not there)
    std::uint32_t lastKeyLength = 0;  // ... found: its line's first bytes
    std::string lastKey;      // ... not found: the key
    static constexpr int kNoLast = -2;
    void Drop() noexcept {
      table.clear();
      lookups = 0;
      lastLine = kNoLast;
    }
  };
  void CheckIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) [[unlikely]]
      IndexError(index);
  }
  void FreeObject(TObject* object);
  // After every change of the texts or their order.
  void DropIndexes() noexcept;
  // The key of a line: its name (npos when it has no separator), or itself.
  std::string_view KeyOf(int line, bool names) const noexcept;
  // Whether the index serves this lookup; makes it when it is due.
  bool IndexServes(KeyIndex& index, bool names) const;
  int LookUp(KeyIndex& index, std::string_view key) const;
  int ScanNames(const std::string& name) const;
  // ValueOfText for a name not kept: looks it up and keeps it.
  Variant ReadValueOfText(const Variant& name) const;
  // FindText for a text not kept: searches and keeps the answer.
  bool ReadFindOfText(const Variant& text, int& index) const;

  // The last name ValueOfText was asked, its answer, and the separator it
  // was read with (which may change without telling the list). Beside it,
  // the value of every line read so, by line, read with `separator` too: a
  // script reads the values of a few names over and over, and each line's
  // text is made once rather than for every read.
  struct ValueMemo {
    Variant name;  // varString while there is an answer
    Variant value;
    char separator = 0;
    std::vector<Variant> lineValues;  // empty where the line was not read so
  };
  // The value of the line of that name (its text after the separator that
  // follows the name), made once for the line while the lines and the
  // separator stay as they are.
  Variant ValueOfLine(int line, const std::string& name) const;
  // The value of a line, found by its name: after the separator where that
  // follows the name, else as the base class finds it.
  std::string_view ValueViewOfLine(int line, const std::string& name, std::string& scratch) const;

  // The last text FindText was asked, its answer, and the rules it was
  // found by (which change without a change of the lines).
  struct FindMemo {
    Variant text;  // varString while there is an answer
    int index = 0;
    bool found = false;
    TDuplicates duplicates = dupIgnore;
    bool outOfOrder = false;
  };

  std::vector<Item> items_;
  mutable KeyIndex nameIndex_;
  mutable ValueMemo valueMemo_;
  mutable FindMemo findMemo_;
  mutable KeyIndex lineIndex_;
  // Whether anything of the four above may hold what a change must drop.
  mutable bool remembers_ = false;
  TDuplicates duplicates_ = dupIgnore;
  bool sorted_ = false;
  // An Exchange in a sorted list may leave it out of order until it is
  // sorted again; Find's binary search then decides, not the index.
  bool outOfOrder_ = false;
  bool caseSensitive_ = false;
  bool ownsObjects_ = false;
};

}  // namespace qel
