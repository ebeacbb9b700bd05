/*
 * Keeps registry keys and values as trees of nodes in memory, one tree per store file name, and
 * mirrors each tree to a text file. A TRegistry holds no node: it keeps a root key and the
 * components of the open key, and its operations resolve these to a full path and walk down from
 * the top of the tree. Store::Tree() reads the file again when its stamp has changed, which
 * replaces the nodes, so a Node or Value pointer must not be used after a further Tree() call.
 * Changes are made in the tree first and then written out by Store::Save().
 */
#include "platform/classes/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>

#include "platform/classes/rtti.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/files.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"

namespace qel {
namespace {

// Data is text for every type: an integer is held as its decimal digits and converted in
// ReadInteger.
struct Value {
  std::string name;
  TRegDataType type = rdUnknown;
  std::string data;
};

// Children are held through unique_ptr, so a Node pointer stays good while its parent gains more
// children. Values lie in the vector itself, so a Value pointer is lost as soon as a value is
// added or erased.
struct Node {
  std::string name;
  std::vector<Value> values;
  std::vector<std::unique_ptr<Node>> children;

  Node* Child(const std::string& childName) const {
    for (const auto& child : children)
      if (AnsiSameText(child->name, childName)) return child.get();
    return nullptr;
  }
  // Does not look for an existing child of that name; callers ask Child first, or the key would
  // exist twice. The node returned stays owned by this one.
  Node* AddChild(const std::string& childName) {
    children.push_back(std::make_unique<Node>());
    children.back()->name = childName;
    return children.back().get();
  }
  Value* FindValue(const std::string& valueName) {
    for (auto& value : values)
      if (AnsiSameText(value.name, valueName)) return &value;
    return nullptr;
  }
};

// ------------------------------------------------------------ file format
//
// One section per key, named by the key's full path (root name first,
// components joined by "\"); one line per value: name=type:data with the type
// s (text), e (expandable text) or i (integer). Bytes that would break the
// line structure are written as %XX.

std::string Escape(const std::string& text, bool isName) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a signed char from 0x80 up would be negative, count as a control
  // character and index hex out of range.
  for (unsigned char c : text) {
    // The percent sign is escaped too, so that Unescape can undo the result exactly. Brackets,
    // backslash and "=" matter in names only, because data begins after the first "=" of its line.
    // A name "a=b" is written "a%3Db".
    bool special = c < 0x20 || c == 0x7F || c == '%' ||
                   (isName && (c == '\\' || c == '[' || c == ']' || c == '='));
    if (special) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A percent sign without two hex digits after it is kept as it stands: "100%" comes back
// unchanged, "a%3Db" becomes "a=b".
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Empty components are dropped, so leading, trailing and doubled backslashes make no difference:
// "\Software\\App\" gives Software and App.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The letters must agree with those ParseStore accepts. A type other than these two is written as
// text.
char TypeLetter(TRegDataType type) {
  switch (type) {
    case rdExpandString: return 'e';
    case rdInteger: return 'i';
    default: return 's';
  }
}

// The path arrives already escaped, and just the child's own name is escaped on the way down;
// escaping the joined path would destroy its separators. The section line is written even for a
// key without values, or empty keys would vanish on the next load.
void WriteNode(const Node& node, const std::string& path, std::string& out) {
  out += "[" + path + "]\n";
  for (const auto& value : node.values)
    out += Escape(value.name, true) + "=" + TypeLetter(value.type) + ":" +
           Escape(value.data, false) + "\n";
  out += "\n";
  // Children come after the values, since a value line belongs to the last section line above it.
  for (const auto& child : node.children)
    WriteNode(*child, path + "\\" + Escape(child->name, true), out);
}

// The top node has no name and no section of its own; its children are the root keys.
std::string StoreText(const Node& top) {
  std::string out = "; QEL registry: keys and values of the user\n\n";
  for (const auto& root : top.children) WriteNode(*root, Escape(root->name, true), out);
  return out;
}

// Lines that do not fit the format are skipped: a damaged store loses what
// cannot be read, never the rest.
void ParseStore(const std::string& text, Node& top) {
  Node* current = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Escape writes a carriage return inside a value as %0D, so a bare one here belongs to the
    // line ending.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Forgetting the key first means that values below a damaged section line are skipped
      // instead of landing in the key before it.
      current = nullptr;
      if (line.back() != ']') continue;
      // The split comes before Unescape, so that a backslash within a name, stored as %5C, is not
      // taken for a separator.
      std::vector<std::string> parts = SplitPath(line.substr(1, line.size() - 2));
      if (parts.empty()) continue;
      current = &top;
      // Parents that have no section yet are created on the way, and a section that appears twice
      // adds to the same node.
      for (const auto& raw : parts) {
        std::string name = Unescape(raw);
        Node* child = current->Child(name);
        current = child ? child : current->AddChild(name);
      }
      continue;
    }
    size_t eq = line.find('=');
    // The shortest value line has a type letter and a colon after the "=" and no data: "Name=s:"
    // has its "=" at 4 and a length of 7, which just passes.
    if (!current || eq == std::string::npos || line.size() < eq + 3 || line[eq + 2] != ':') continue;
    Value value;
    value.name = Unescape(line.substr(0, eq));
    value.data = Unescape(line.substr(eq + 3));
    switch (line[eq + 1]) {
      case 's': value.type = rdString; break;
      case 'e': value.type = rdExpandString; break;
      case 'i': value.type = rdInteger; break;
      // Within the switch, continue moves on to the next line of the text, so a value with an
      // unknown type letter is not stored.
      default: continue;
    }
    // When a name occurs twice in a key the later line wins, in the place of the earlier one.
    if (Value* existing = current->FindValue(value.name))
      *existing = value;
    else
      current->values.push_back(value);
  }
}

// ------------------------------------------------------------ the stores
//
// One tree per store file for the whole process, so that two TRegistry
// objects see each other's changes at once; the file is read again when
// another process has replaced it.

struct FileStamp {
  // False leaves the other fields zero, so two stamps of an absent file are equal and the tree is
  // not rebuilt until a file appears.
  bool exists = false;
  dev_t device = 0;
  // Save puts a new file in the old one's place, so a replaced store usually differs here even
  // when size and time agree.
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& nativePath) {
  FileStamp stamp;
  struct stat st;
  if (::stat(nativePath.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

std::string ReadWholeFile(const std::string& nativePath) {
  std::string text;
  int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is simply repeated; a result of 0 is the end of the file.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// One write call may take fewer bytes than it was offered, so the loop goes on from where it
// stopped. Empty text succeeds without a write.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The name is kept twice: as given for the library's file functions, and converted to UTF-8 for
// the system calls. stamp_ describes the file as last loaded or saved.
class Store {
public:
  explicit Store(const std::string& fileName)
      : fileName_(fileName), nativePath_(Cp1251ToUtf8(fileName)) {}

  // The tree, read again when the file changed behind our back.
  Node& Tree() {
    // The stamp is taken before the file is read. If the file is replaced in between, the stamp
    // kept is the older one and the next call reads again; a stamp taken afterwards would hide
    // that change.
    FileStamp stamp = StampOf(nativePath_);
    if (!loaded_ || !(stamp == stamp_)) {
      // ParseStore merges into the tree it is given, so keys deleted by another process would
      // survive without this reset.
      tree_ = Node();
      if (stamp.exists) ParseStore(ReadWholeFile(nativePath_), tree_);
      stamp_ = stamp;
      loaded_ = true;
    }
    return tree_;
  }

  // Writes the tree to a temporary file beside the store and renames it over
  // the store, so that a reader never sees half a file.
  void Save() {
    std::string dir = ExtractFilePath(fileName_);
    if (!dir.empty() && !DirectoryExists(dir)) ForceDirectories(dir);
    // The process id keeps two processes from writing the same temporary file. It lies in the
    // store's own folder because rename replaces a file in one step only within a file system.
    std::string temp = nativePath_ + ".tmp" + std::to_string(GetProcessID());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw ERegistryException("Failed to write the registry store \"" + fileName_ + "\"");
    // The data is forced to disk before the rename, so that the store's name does not come to
    // stand for contents not yet written.
    bool ok = WriteAll(fd, StoreText(tree_)) && ::fsync(fd) == 0;
    // close stands first so that it runs even when writing failed; the other way round, the short
    // circuit would leave the descriptor open.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), nativePath_.c_str()) != 0) {
      ::unlink(temp.c_str());
      throw ERegistryException("Failed to write the registry store \"" + fileName_ + "\"");
    }
    // Taking the stamp of our own file keeps the next Tree() from reading back what was just
    // written.
    stamp_ = StampOf(nativePath_);
  }

private:
  std::string fileName_;
  std::string nativePath_;
  Node tree_;
  FileStamp stamp_;
  bool loaded_ = false;
};

// Stores are kept until the process ends, keyed by the file name exactly as given; two spellings
// of one path get two trees.
Store& StoreOf(const std::string& fileName) {
  static std::map<std::string, std::unique_ptr<Store>> stores;
  auto& store = stores[fileName];
  if (!store) store = std::make_unique<Store>(fileName);
  return *store;
}

Node* FindNode(Node& top, const std::vector<std::string>& path) {
  Node* node = &top;
  for (const auto& part : path) {
    node = node->Child(part);
    if (!node) return nullptr;
  }
  return node;
}

// Existing components keep the spelling they were created with. The caller must call Save
// afterwards.
Node* MakeNode(Node& top, const std::vector<std::string>& path) {
  Node* node = &top;
  for (const auto& part : path) {
    Node* child = node->Child(part);
    node = child ? child : node->AddChild(part);
  }
  return node;
}

// These names are part of the file format: with another spelling, keys already stored would no
// longer be found.
std::string RootName(HKEY key) {
  switch (key) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return "HKEY_" + std::to_string(key);
  }
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

void ReplaceStrings(TStrings& strings, const std::vector<std::string>& names) {
  strings.BeginUpdate();
  strings.Clear();
  for (const auto& name : names) strings.Add(name);
  strings.EndUpdate();
}

}  // namespace

// ------------------------------------------------------------ TRegistry

QEL_RTTI(TRegistry) {}

TRegistry::TRegistry() : storeFile_(DefaultStoreFile()) {}

TRegistry::TRegistry(const std::string& storeFile) : storeFile_(storeFile) {}

std::string TRegistry::DefaultStoreFile() { return GetUserConfigDir() + "qel/registry.ini"; }

void TRegistry::SetRootKey(HKEY rootKey) {
  // The open path has a meaning only below the old root, so it is dropped before the root changes.
  CloseKey();
  rootKey_ = rootKey;
}

std::string TRegistry::CurrentPath() const {
  std::string path;
  for (const auto& part : currentPath_) path += (path.empty() ? "" : "\\") + part;
  return path;
}

TRegistry::Path TRegistry::RootPath() const { return Path{RootName(rootKey_)}; }

// The full path in the store: the root's name, then the key's components.
TRegistry::Path TRegistry::Resolve(const std::string& key) const {
  // With Software\App open, "Fonts" gives root, Software, App, Fonts, while "\Fonts" gives root,
  // Fonts. An empty key gives the open key itself, which is how the value methods find their node.
  Path path = RootPath();
  bool relative = key.empty() || key[0] != '\\';
  if (relative && keyOpen_) path.insert(path.end(), currentPath_.begin(), currentPath_.end());
  for (auto& part : SplitPath(key)) path.push_back(part);
  return path;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  Store& store = StoreOf(storeFile_);
  Path path = Resolve(key);
  // A root has no node until something is created in it, so in a new store not even the root
  // itself is found. When this returns false, the key opened before stays open.
  if (!FindNode(store.Tree(), path)) {
    if (!canCreate) return false;
    MakeNode(store.Tree(), path);
    store.Save();
  }
  // The first component is the root's name, which Resolve puts in front of every path, so skipping
  // one element is valid.
  currentPath_.assign(path.begin() + 1, path.end());
  keyOpen_ = true;
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  if (!OpenKey(key, false)) return false;
  // Set after OpenKey, which clears it. The flag makes WriteValue raise and DeleteValue answer
  // false.
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  keyOpen_ = false;
  readOnly_ = false;
  currentPath_.clear();
}

// Leaves the open key as it was, and answers true as well when the key already existed.
bool TRegistry::CreateKey(const std::string& key) {
  Store& store = StoreOf(storeFile_);
  Path path = Resolve(key);
  if (FindNode(store.Tree(), path)) return true;
  MakeNode(store.Tree(), path);
  store.Save();
  return true;
}

bool TRegistry::KeyExists(const std::string& key) {
  return FindNode(StoreOf(storeFile_).Tree(), Resolve(key)) != nullptr;
}

bool TRegistry::DeleteKey(const std::string& key) {
  Store& store = StoreOf(storeFile_);
  Path path = Resolve(key);
  if (path.size() < 2) return false;  // a root stays
  Path parentPath(path.begin(), path.end() - 1);
  Node* parent = FindNode(store.Tree(), parentPath);
  if (!parent) return false;
  auto& children = parent->children;
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (AnsiSameText((*it)->name, path.back())) {
      // Erasing the child frees its whole subtree. If the open key was in it, the object still
      // counts as open, but later lookups find no node: reads see missing values and writes raise.
      children.erase(it);
      store.Save();
      return true;
    }
  }
  return false;
}

bool TRegistry::HasSubKeys() {
  if (!keyOpen_) return false;
  Node* node = FindNode(StoreOf(storeFile_).Tree(), Resolve(""));
  return node && !node->children.empty();
}

bool TRegistry::ValueExists(const std::string& name) {
  // A stored value has one of the three types the file format knows, so rdUnknown can only mean
  // that it is missing.
  return GetDataType(name) != rdUnknown;
}

bool TRegistry::DeleteValue(const std::string& name) {
  if (!keyOpen_ || readOnly_) return false;
  Store& store = StoreOf(storeFile_);
  Node* node = FindNode(store.Tree(), Resolve(""));
  if (!node) return false;
  for (auto it = node->values.begin(); it != node->values.end(); ++it) {
    if (AnsiSameText(it->name, name)) {
      node->values.erase(it);
      store.Save();
      return true;
    }
  }
  return false;
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
  if (!keyOpen_) return rdUnknown;
  Node* node = FindNode(StoreOf(storeFile_).Tree(), Resolve(""));
  Value* value = node ? node->FindValue(name) : nullptr;
  return value ? value->type : rdUnknown;
}

std::string TRegistry::ReadString(const std::string& name) {
  if (!keyOpen_) return std::string();
  Node* node = FindNode(StoreOf(storeFile_).Tree(), Resolve(""));
  Value* value = node ? node->FindValue(name) : nullptr;
  if (!value) return std::string();
  if (value->type != rdString && value->type != rdExpandString)
    throw ERegistryException("Invalid registry data type: " + Quoted(name));
  // Expandable text is returned as stored, with nothing in it replaced.
  return value->data;
}

std::int32_t TRegistry::ReadInteger(const std::string& name) {
  Node* node = keyOpen_ ? FindNode(StoreOf(storeFile_).Tree(), Resolve("")) : nullptr;
  Value* value = node ? node->FindValue(name) : nullptr;
  if (!value) throw ERegistryException("Failed to get data for value " + Quoted(name));
  if (value->type != rdInteger)
    throw ERegistryException("Invalid registry data type: " + Quoted(name));
  try {
    return static_cast<std::int32_t>(std::stol(value->data));
  } catch (const std::exception&) {
    // Edited data may hold no digits or too many; stol then throws standard exceptions, which are
    // turned into the one callers expect.
    throw ERegistryException("Failed to get data for value " + Quoted(name));
  }
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

void TRegistry::WriteValue(const std::string& name, TRegDataType type, const std::string& data) {
  Store& store = StoreOf(storeFile_);
  // No open key, a read-only key and a key deleted meanwhile all end as a null node, and so in the
  // same error.
  Node* node = keyOpen_ && !readOnly_ ? FindNode(store.Tree(), Resolve("")) : nullptr;
  if (!node) throw ERegistryException("Failed to set data for value " + Quoted(name));
  // An existing value takes the new type and data in place, keeping its position and the spelling
  // of its name.
  if (Value* value = node->FindValue(name)) {
    value->type = type;
    value->data = data;
  } else {
    node->values.push_back(Value{name, type, data});
  }
  store.Save();
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  WriteValue(name, rdString, value);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  WriteValue(name, rdExpandString, value);
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  WriteValue(name, rdInteger, std::to_string(value));
}

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

std::vector<std::string> TRegistry::GetValueNames() {
  std::vector<std::string> names;
  Node* node = keyOpen_ ? FindNode(StoreOf(storeFile_).Tree(), Resolve("")) : nullptr;
  if (node)
    for (const auto& value : node->values) names.push_back(value.name);
  return names;
}

// Unlike HasSubKeys this does not need an open key: without one, the keys directly below the root
// are listed.
std::vector<std::string> TRegistry::GetKeyNames() {
  std::vector<std::string> names;
  Node* node = FindNode(StoreOf(storeFile_).Tree(), Resolve(""));
  if (node)
    for (const auto& child : node->children) names.push_back(child->name);
  return names;
}

void TRegistry::GetValueNames(TStrings& strings) { ReplaceStrings(strings, GetValueNames()); }

void TRegistry::GetKeyNames(TStrings& strings) { ReplaceStrings(strings, GetKeyNames()); }

}  // namespace qel
