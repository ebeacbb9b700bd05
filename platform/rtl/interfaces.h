// Interfaces identified by GUID, as the run-time library has them: IInterface
// with QueryInterface, AddRef and Release. Optional services of the program are
// interfaces asked for by GUID (Supports of the class library).
#pragma once

#include <cstdint>
#include <string>

namespace qel {

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::uint8_t D4[8] = {};

  friend bool operator==(const TGUID&, const TGUID&) = default;
  bool IsEmpty() const { return *this == TGUID{}; }
};

// Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; raises EConvertError for
// anything else.
TGUID StringToGUID(const std::string& text);
// Writes the form above in upper case.
std::string GUIDToString(const TGUID& guid);

// The answers of QueryInterface.
constexpr std::int32_t S_OK = 0;
constexpr std::int32_t E_NOINTERFACE = static_cast<std::int32_t>(0x80004002u);

class IInterface {
public:
  // {00000000-0000-0000-C000-000000000046}
  static constexpr TGUID IID{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // Fills `object` with the interface of the given GUID (AddRef'ed) and
  // answers S_OK, or sets it to nullptr and answers E_NOINTERFACE.
  virtual std::int32_t QueryInterface(const TGUID& iid, void** object) = 0;
  // Counted implementers free themselves when the count drops to zero;
  // uncounted ones (components) answer -1 and live by their owner.
  virtual std::int32_t AddRef() = 0;
  virtual std::int32_t Release() = 0;

protected:
  ~IInterface() = default;
};

// A late-bound interface, the kind a variant of type varDispatch holds.
class IDispatch : public IInterface {
public:
  // {00020400-0000-0000-C000-000000000046}
  static constexpr TGUID IID{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

protected:
  ~IDispatch() = default;
};

}  // namespace qel
