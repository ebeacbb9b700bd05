// Access rights: the interfaces through which controls ask whether they may
// be seen or changed, one access entry, and the walk that lets every
// restrictable control of a form apply its rights.
//
// The rights are a flat list of entries (qelaccessobj.h) that the
// application object owns and offers through RootApp. An entry belongs to a
// form (by the form's number) and a control (by the control's number) and
// matches every name that begins with its own. Entries form a tree through
// their ID and ParentID, so a control can look for a right under the entry of
// the page or group it stands on. When nothing matches, everything is
// allowed: rights only ever take something away.
#pragma once

#include <string>
#include <vector>

#include "core/qelcls.h"
#include "core/qelscript.h"
#include "platform/classes/object.h"
#include "platform/rtl/interfaces.h"
#include "platform/rtl/systypes.h"

namespace qel {

class TComponent;
class TControl;
class TRootEnv;

// One access entry.
class TQELAccessObject : public TObject {
  QEL_CLASS(TQELAccessObject, TObject)

public:
  TQELAccessObject() = default;

  Integer FormID = 0;     // the number of the form the entry belongs to
  Integer Key = 0;        // the kind of right; callers pass their own constants
  bool Allowed = false;   // the right itself
  Integer ID = 0;         // the entry's own number
  Integer ParentID = 0;   // the ID of the entry it belongs under
  Integer ControlID = 0;  // the number of the control it belongs to
  std::string Name;       // matches the names it begins (case counted); empty matches nothing

  bool MatchesName(const std::string& name) const noexcept;
};

// The list of rights. The finders answer nil and the tests true (allowed)
// when nothing matches.
class IAccessObjects : public IInterface {
public:
  // {853AAE6B-7983-4889-9520-B3BCCF5D9ED8}
  static constexpr TGUID IID{0x853AAE6B, 0x7983, 0x4889,
                             {0x95, 0x20, 0xB3, 0xBC, 0xCF, 0x5D, 0x9E, 0xD8}};
  // The first entry matching the name with the control's form number,
  // control number and the key; nil when the control stands on no form.
  virtual TQELAccessObject* FindEntry(TComponent* control, const std::string& name, Integer key) = 0;
  virtual bool IsAllowed(TComponent* component, const std::string& name, Integer key) = 0;
  // The first child of the entry with the key that matches the name.
  virtual TQELAccessObject* FindChildEntry(TQELAccessObject* entry, const std::string& name,
                                           Integer key) = 0;
  // The right for the name below the entry of the control's access caption.
  virtual bool IsAllowedByCaption(TControl* control, const std::string& name, Integer key) = 0;
  // The right for the name below the entry of BaseName for the control number.
  virtual bool IsNameAllowed(const std::string& baseName, const std::string& name,
                             Integer controlId, Integer key) = 0;

protected:
  ~IAccessObjects() = default;
};

// A control that can be restricted.
class IAccessControl : public IInterface {
public:
  // {969F7753-73FD-4DD4-AEBA-1C89AAE18881}
  static constexpr TGUID IID{0x969F7753, 0x73FD, 0x4DD4,
                             {0xAE, 0xBA, 0x1C, 0x89, 0xAA, 0xE1, 0x88, 0x81}};
  virtual void ApplyAccess() = 0;
  virtual Integer GetAccessId() = 0;

protected:
  ~IAccessControl() = default;
};

// The application object as the holder of the rights.
class IRootApp : public IInterface {
public:
  // {1F261816-5F42-422D-B99C-EFB901AB386A}
  static constexpr TGUID IID{0x1F261816, 0x5F42, 0x422D,
                             {0xB9, 0x9C, 0xEF, 0xB9, 0x01, 0xAB, 0x38, 0x6A}};
  virtual IAccessObjects* GetAccessObjects() = 0;

protected:
  ~IRootApp() = default;
};

// The window that hosts a grid, as forms and frames offer it: its
// environment, four operations that do nothing, the identifier of the object
// it shows (the access rights take it as the form's number), the text of that
// object, placing and showing it, and refreshing its tree.
class IXQELClientForm : public IInterface {
public:
  static constexpr TGUID IID = IID_IXQELClientForm;
  virtual TRootEnv* GetRootEnv() = 0;
  virtual void ClientFormReserved2() = 0;
  virtual void ClientFormReserved3() = 0;
  virtual void ClientFormReserved4() = 0;
  virtual void ClientFormReserved5() = 0;
  virtual Integer GetObjectID() = 0;
  virtual std::string GetObjectText() = 0;
  virtual void SetBoundsAndShow(Integer left, Integer top, Integer width, Integer height) = 0;
  virtual void RefreshTree() = 0;

protected:
  ~IXQELClientForm() = default;
};

// The application object's rights; nil before the application object exists.
extern TIntfRef<IRootApp> RootApp;

// The classes whose captions name the access entry of the controls on them
// (group boxes, tab sheets and forms, which the forms layer adds).
std::vector<TClass>& AccessCaptionClasses();

// The number of the form the control stands on: the nearest owner that is a
// form, or one of that form's owners, asked for its client-form interface;
// 0 when none answers. HasAccessForm says whether there is such a form.
bool HasAccessForm(TComponent* control);
Integer AccessFormID(TComponent* control);
// The control's GetAccessId when it is restrictable, else 0.
Integer AccessControlID(TComponent* control);

// Lets every restrictable child apply its rights, and walks into windowed
// children (but not into button controls). Nothing for nil.
void ApplyAccessToControls(TControl* control);
// The caption of the nearest parent of a class of AccessCaptionClasses,
// without its first "&"; the empty text when there is none.
std::string GetAccessCaption(TControl* control);
// Shows or hides the nearest parent of the class.
void ShowParentOfClass(TControl* control, TClass cls, bool visible);

}  // namespace qel
