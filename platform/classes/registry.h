// TRegistry: the per-user key store of the class library. Keys form a tree
// under a root key; each key holds named values that are texts or integers.
// On this platform the whole store lives in one file of the user's
// configuration folder, rewritten atomically after every change; key names
// are data inside that file and never become file system paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/exceptions.h"

namespace qel {

class TStrings;

QEL_DECLARE_EXCEPTION(ERegistryException, Exception);

using HKEY = std::uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry : public TObject {
  QEL_CLASS(TRegistry, TObject)

public:
  // The store of the current user: GetUserConfigDir() + "qel/registry.ini".
  TRegistry();
  // Another store file (tests, tools).
  explicit TRegistry(const std::string& storeFile);

  static std::string DefaultStoreFile();

  HKEY RootKey() const { return rootKey_; }
  // Closes the current key.
  void SetRootKey(HKEY rootKey);
  // The open key's path below the root, components joined by "\"; empty when
  // no key is open (or the root itself is).
  std::string CurrentPath() const;

  // Key paths are components separated by "\"; a leading "\" starts at the
  // root, otherwise a path continues from the open key. Names compare without
  // regard to case.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool CreateKey(const std::string& key);
  bool KeyExists(const std::string& key);
  // Removes the key with its values and subkeys; false when there was none.
  bool DeleteKey(const std::string& key);
  bool HasSubKeys();

  bool ValueExists(const std::string& name);
  bool DeleteValue(const std::string& name);
  TRegDataType GetDataType(const std::string& name);

  // A missing value reads as the empty text; a value of another type raises
  // ERegistryException 'Invalid registry data type: "name"'.
  std::string ReadString(const std::string& name);
  // A missing value raises 'Failed to get data for value "name"'.
  std::int32_t ReadInteger(const std::string& name);
  bool ReadBool(const std::string& name);
  // Writing without an open key, into a key opened read-only or into a key
  // deleted meanwhile raises 'Failed to set data for value "name"'.
  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, std::int32_t value);
  void WriteBool(const std::string& name, bool value);

  // Names in the order they were created.
  std::vector<std::string> GetValueNames();
  std::vector<std::string> GetKeyNames();
  // The same into a string list (cleared first).
  void GetValueNames(TStrings& strings);
  void GetKeyNames(TStrings& strings);

private:
  using Path = std::vector<std::string>;
  Path Resolve(const std::string& key) const;
  Path RootPath() const;
  void WriteValue(const std::string& name, TRegDataType type, const std::string& data);

  std::string storeFile_;
  HKEY rootKey_ = HKEY_CURRENT_USER;
  bool keyOpen_ = false;
  bool readOnly_ = false;
  Path currentPath_;  // below the root
};

}  // namespace qel
