// The run-time designer's property items: the display text, the edit text
// and the writing of one published property of a live object, as the
// designer's property grids show and edit them.
#pragma once

#include <string>

#include "platform/classes/collection.h"
#include "platform/classes/rtti.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/stdctrls.h"

namespace qel {

// What the designer shows for the property: the value of simple kinds,
// "(" + type name + ")" with a note for methods and objects, and
// "Write Only !!! (" + type name + ")" without read access.
std::string DesignerPropText(TObject* instance, const TPropInfo& prop);
// The text the editor starts from; empty for kinds that cannot be edited.
std::string DesignerPropEditText(TObject* instance, const TPropInfo& prop);
// Writes the edited text (integers, enumerations as their ordinal,
// Booleans as 0 or 1, characters, floats, strings); other kinds and
// read-only properties are left alone. A text that is no number raises
// EConvertError and leaves the property as it was.
void DesignerWritePropText(TObject* instance, const TPropInfo& prop, const std::string& text);

// One row of a property grid.
class TPropValue : public TCollectionItem {
  QEL_CLASS(TPropValue, TCollectionItem)

public:
  explicit TPropValue(TCollection* collection) : TCollectionItem(collection) {}

  void Bind(TObject* instance, const TPropInfo* prop);
  TObject* Instance() const noexcept { return instance_; }
  const TPropInfo* PropInfo() const noexcept { return prop_; }
  const std::string& Text() const noexcept { return text_; }
  std::string EditText() const { return DesignerPropEditText(instance_, *prop_); }
  // Writes and shows the new value.
  void Write(const std::string& text);

private:
  TObject* instance_ = nullptr;
  const TPropInfo* prop_ = nullptr;
  std::string text_;
};

// The run-time object inspector: a tree of live objects (components nested
// by their visual parents, collections held in published properties) and
// the published properties of the selected one.
class TQELSysDesignerForm : public TForm {
  QEL_CLASS(TQELSysDesignerForm, TForm)

public:
  explicit TQELSysDesignerForm(TComponent* owner);
  ~TQELSysDesignerForm() override;

  TTreeView* QELAppTreeView;
  TSplitter* Splitter1;
  TPageControl* PageControl3;
  TStringGrid* PropGrid;
  TStringGrid* MethodGrid;
  TStringGrid* UnknownGrid;
  TMemo* ScriptMemo;
  TPanel* Panel2;
  TLabel* QELAppPath;

  // The object shown alone; nil for the whole application.
  TObject* DesignedObject = nullptr;

  // Fills the tree again (the designed object or the default roots).
  void FormShow(TObject* sender);
  void QELAppTreeViewChange(TObject* sender, TTreeNode* node);
  void QELAppTreeViewExpanding(TObject* sender, TTreeNode* node, bool& allow);
  void QELAppTreeViewCollapsing(TObject* sender, TTreeNode* node, bool& allow);
  void PropGridGetEditText(TObject* sender, Integer col, Integer row, std::string& value);
  void PropGridSetEditText(TObject* sender, Integer col, Integer row, const std::string& value);
  void PropGridKeyPress(TObject* sender, char& key);
  void UnknownGridDblClick(TObject* sender);
  void UnknownGridKeyPress(TObject* sender, char& key);
  // Frees the form and forgets it as the open designer.
  void FormClose(TObject* sender, TCloseAction& action);

  // The tree builders; the depth budget limits how far they descend.
  TTreeNode* AddObject(TTreeNode* parent, const std::string& name, const std::string& text, TObject* object);
  void AddCollections(TTreeNode* node, TObject* object);
  void AddItems(TTreeNode* node, TCollection* collection);
  TTreeNode* AddComponent(TTreeNode* parent, TComponent* component);
  void AddChildren(TTreeNode* node, TComponent* component);
  void AddContents(TTreeNode* node, TObject* object);

protected:
  // The default roots: the application.
  virtual void FillTree();

private:
  void ResetGrid(TStringGrid* grid, TObject* object);
  void AppendRow(TStringGrid* grid, TPropValue* value, TObject* kept);

  std::string editBuffer_;
  int depthBudget_ = 1;
  TCollection* values_;  // owned: the property items of the selected object
};

// The framework's designer: also the application object, the text styles,
// the alias list and the script engine's root class as roots.
class TQELDesignerForm : public TQELSysDesignerForm {
  QEL_CLASS(TQELDesignerForm, TQELSysDesignerForm)

public:
  explicit TQELDesignerForm(TComponent* owner) : TQELSysDesignerForm(owner) {}

protected:
  void FillTree() override;
};

// The class the designer is opened with; the framework's unit replaces it.
extern TClass DesignerFormClass;

// The designer shown without modality; nil when none is open.
extern TQELSysDesignerForm* DesignerForm;

// Shows the designer modally on the object (nil: the application), with the
// caption when one is given.
void ShowDesignerModal(TObject* object, const std::string& caption);
// The same without modality, in the top left corner of the screen.
void ShowDesigner(TObject* object, const std::string& caption);

}  // namespace qel
