// Interfaces of objects, asked for by GUID. An object answers the interfaces
// of its class's interface table (rtti.h, Implements<I>()); a component also
// lets its companion answer (component.h). Most implementers are not
// reference counted (AddRef and Release answer -1 and the object lives by its
// owner); TInterfacedObject is, and frees itself at the last Release.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/classes/object.h"
#include "platform/rtl/interfaces.h"

namespace qel {

class TComponent;

// Asks an interface for the component that implements it (the library's
// {3FEEC8E1-E400-4A24-BCAC-1F01476439B1}); every component answers it.
class IInterfaceComponentReference : public IInterface {
public:
  static constexpr TGUID IID{0x3FEEC8E1, 0xE400, 0x4A24,
                             {0xBC, 0xAC, 0x1F, 0x01, 0x47, 0x64, 0x39, 0xB1}};
  virtual TComponent* GetComponent() = 0;

protected:
  ~IInterfaceComponentReference() = default;
};

// A reference-counted object: created with a count of 0, freed when a
// Release brings the count back to 0.
class TInterfacedObject : public TObject, public IInterface {
  QEL_CLASS(TInterfacedObject, TObject)

public:
  TInterfacedObject() = default;

  std::int32_t QueryInterface(const TGUID& iid, void** out) override;
  std::int32_t AddRef() override;
  std::int32_t Release() override;
  std::int32_t RefCount() const noexcept { return refCount_; }

private:
  std::int32_t refCount_ = 0;
};

// The library's Supports. Through an object: its class's interface table,
// then its QueryInterface (so a component's companion is asked). Through an
// interface: its QueryInterface. *out receives an
// AddRef'ed reference or nil (out may be nil: the reference is released
// at once); nil objects and interfaces answer false.
bool Supports(TObject* instance, const TGUID& iid, void** out);
bool Supports(TObject* instance, const TGUID& iid);
bool Supports(IInterface* instance, const TGUID& iid, void** out);
bool Supports(IInterface* instance, const TGUID& iid);
// Whether the class's interface table (ancestors included) lists the GUID.
bool Supports(TClass cls, const TGUID& iid);

// A pointer to a class that is both an object and an interface (every
// component) goes the object's way.
template <class O>
  requires(!std::is_same_v<O, TObject> && !std::is_same_v<O, IInterface> &&
           (std::is_base_of_v<TObject, O> || std::is_base_of_v<IInterface, O>))
bool Supports(O* instance, const TGUID& iid, void** out) {
  if constexpr (std::is_base_of_v<TObject, O>) return Supports(static_cast<TObject*>(instance), iid, out);
  else return Supports(static_cast<IInterface*>(instance), iid, out);
}
template <class O>
  requires(!std::is_same_v<O, TObject> && !std::is_same_v<O, IInterface> &&
           (std::is_base_of_v<TObject, O> || std::is_base_of_v<IInterface, O>))
bool Supports(O* instance, const TGUID& iid) {
  return Supports(instance, iid, nullptr);
}
// Typed: Supports(obj, &service) asks for I::IID.
template <class I, class O>
  requires(std::is_base_of_v<IInterface, I>)
bool Supports(O* instance, I** out) {
  return Supports(instance, I::IID, reinterpret_cast<void**>(out));
}

// Releases the reference and clears it.
template <class I>
void ReleaseAndNil(I*& intf) noexcept {
  I* held = intf;
  intf = nullptr;
  if (held) held->Release();
}

// The component behind an interface (IInterfaceComponentReference); nil when
// it does not answer.
TComponent* ComponentOfInterface(IInterface* intf);

}  // namespace qel
