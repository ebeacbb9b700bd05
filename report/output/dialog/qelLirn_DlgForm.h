// The window of a report parameter dialog screen: its frame, coloured band
// and button panel, one panel per element with the element's caption and
// control, the layout that puts the main controls of related elements on one
// axis, and what the window does while the user works in it (values checked
// against their type and lists, the forward button following them, the
// keyboard, check-list clicks, the file button).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/variant.h"
#include "platform/ui/forms.h"
#include "report/output/dialog/qelLirn_Dlg.h"

namespace qel {

class TLabel;
class TShape;
class TSpeedButton;
class TImage;
class TTimer;
class TPanelGrad;
class TDlgForm;

// The parts one element owns on the window and its geometry, in the
// coordinates of the element's panel. It is the element's view: the model
// reads and writes values through it.
class TDlgCellControls : public TComponent, public TDlgCellView {
  QEL_CLASS(TDlgCellControls, TComponent)

public:
  TDlgCellControls(TDlgForm* form, TDlgCell* cell);
  ~TDlgCellControls() override;

  TDlgCell* Cell() const noexcept { return FCell; }
  // The control that takes input and the focus.
  TWinControl* Main() const noexcept { return FMain; }

  // ---- The view
  std::string Text() const override;
  void SetText(const std::string& text) override;
  std::int32_t ItemIndex() const override;
  void SetItemIndex(std::int32_t index) override;
  bool Checked(std::int32_t item) const override;
  void SetChecked(std::int32_t item, bool checked) override;
  bool ItemEnabled(std::int32_t item) const override;
  void SetItemEnabled(std::int32_t item, bool enabled) override;
  void EnabledChanged() override;

  // ---- Handlers
  void ControlChange(TObject* sender);
  void EditEnter(TObject* sender);
  void EditExit(TObject* sender);
  void ControlEnter(TObject* sender);
  void EditKeyPress(TObject* sender, char& key);
  void ComboKeyDown(TObject* sender, Word& key, TShiftState shift);
  void CheckListMouseDown(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
  void CheckListMouseUp(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
  void CheckListKeyPress(TObject* sender, char& key);
  void SideButtonClick(TObject* sender);

  // Checks an edit's text: the date hint, MAY, NOMAY and TYPE.
  void ValidateEdit();
  // Checks the value of any other element against MAY and NOMAY.
  void CheckValue();
  void SetAcceptable(bool acceptable);

  // The parts.
  TPanelGrad* Panel = nullptr;
  TLabel* Caption = nullptr;
  TLabel* DateHint = nullptr;
  TShape* Line = nullptr;
  TLabel* LineTitle = nullptr;
  TSpeedButton* SideButton = nullptr;

  // Geometry (pixels of the panel).
  std::int32_t W = 0, H = 0, X = 0, Y = 0, BaseX = 0, BaseY = 0;
  std::int32_t LeftCapW = 0, LeftCapH = 0, LeftCapX = 0, LeftCapY = 0;
  std::int32_t TopCapW = 0, TopCapH = 0, TopCapX = 0, TopCapY = 0;
  std::int32_t RelLeft = 0, RelRight = 0, RelOffset = 0;
  // Colours as built: the element's font colour, caption colour and the
  // backgrounds of an acceptable and of a refused value.
  std::int32_t FontColor = 0;
  std::int32_t CapColor = 0;
  std::int32_t NormalBg = 0xFFFFFF;
  std::int32_t RefusedBg = 0xDFDFFF;
  // A check list tall enough to show all its alternatives.
  bool AllVisible = true;

  // Building.
  void BuildPanel(std::int32_t top);
  void PlaceParts();

private:
  friend class TDlgForm;
  void CreateControls();
  void CreateCaption();
  void CreateEdit();
  void CreateRadioGroup();
  void CreateCombo();
  void CreateCheckList();
  void CreateText();
  void CreateSeparator();
  void CreateSideButton();
  void ApplySize(TControl* control, std::int32_t width, std::int32_t height);
  void ApplyElementFont(TControl* control, bool boldByDefault);
  void SetTextColor(std::int32_t color);
  void SetControlBg(std::int32_t color);
  void ShowDateHint(bool focused);
  void OpenFileClick();
  std::int32_t PanelColor() const;

  TDlgForm* FForm;
  TDlgCell* FCell;
  TWinControl* FMain = nullptr;
  // The alternative and its state at a mouse press on a check list.
  std::int32_t FPressedItem = -1;
  bool FPressedChecked = false;
};

// The file dialog's answer taken apart by OPENRESULT.
std::string FilePartByResult(const std::string& fileName, TOpenFileResult result);
// A text element's content, written as rich text, as plain lines: "\par"
// breaks the line, escaped characters lose their backslash, other control
// words and groups go.
std::string DlgRichTextToPlain(const std::string& rich);

// What the window asks of a lookup select form kept in its slot.
class IDlgSelectForm {
public:
  virtual ~IDlgSelectForm() = default;
  // Whether the user has finished with the form, and chosen a record.
  virtual bool IsSelectEnded(bool& chosen) = 0;
  virtual std::string ObjFieldAsString(const std::string& field) = 0;
};

class TDlgForm : public TForm, public TDlgWindow {
  QEL_CLASS(TDlgForm, TForm)

public:
  explicit TDlgForm(TComponent* owner);
  ~TDlgForm() override;

  // The window of a model (the factory's product).
  static std::unique_ptr<TDlgWindow> Make(TDlgRep& model);

  // ---- The window interface
  void Build() override;
  void Run() override;
  void Close() override;
  void CheckAllCells() override;

  TDlgRep* Model() const noexcept { return FModel; }
  // While the controls are made, their changes are no user's.
  bool Building() const noexcept { return FBuilding; }
  TDlgCellControls* CellControls(int index) const { return FCells[static_cast<size_t>(index)]; }
  int CellCount() const { return static_cast<int>(FCells.size()); }
  TButton* Button(TButType type) const;

  // ---- Interaction
  void UpdateForwardButton();
  // The first (or last) element that takes input and can be focused; -2 none.
  std::int32_t FindInputCell(bool first) const;
  void FocusCell(std::int32_t index);
  bool FocusControl(std::int32_t index, bool first);
  void MoveFocus(bool forward, bool enter);
  void PressButton(TButType type);

  // The lookup form slot and its timer's protocol.
  Variant SelectForm;

  // ---- Handlers (published)
  void WindowShow(TObject* sender);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void ButtonClick(TObject* sender);
  void SelectFormTimerTimer(TObject* sender);

  TImage* imOpenFile = nullptr;
  TImage* imSaveFile = nullptr;
  TImage* imSelectForm = nullptr;
  TTimer* SelectFormTimer = nullptr;

  // The parts of the frame.
  TLabel* TopLabel = nullptr;
  TPanelGrad* BottomPanel = nullptr;
  std::array<TShape*, 8> FrameLines{};

private:
  void CreateWindowFrame();
  void ArrangeCells();
  void ApplyWidthLimits();
  void FinishLayout();
  void CreateButtons();
  void AddButton(TButType type, const std::string& caption, std::int32_t before,
                 std::int32_t after, bool enabled);
  void AddFrameLines();
  void RunWindow();

  TDlgRep* FModel = nullptr;
  std::vector<TDlgCellControls*> FCells;  // owned by the window as components
  bool FClosingByModel = false;
  bool FBuilding = false;
};

// The button caption of a kind: "Ok" for the kinds of one button.
std::string ButtonCaption(TDlgShowKind kind, const std::string& caption);

// Installs the window factory of the dialog model.
void InitializeQelLirnDlgForm();

}  // namespace qel
