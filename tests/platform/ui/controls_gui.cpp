/*
 * Runs the visual controls through their paces: painting, canvas output, colours, messages,
 * layout, mouse, keyboard, drag and drop, ownership and error reporting. Two test controls, one
 * derived from the other, log the calls that reach them, and the tests compare that log with the
 * order they expect. The fixture builds a 300 by 200 form for each test, and its helper places
 * controls that the form then owns. Tests of input and painting show the form first; tests of
 * layout, messages and ownership work without showing it.
 */
#include "platform/ui/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "gui_fixture.h"

namespace qel {
namespace {

constexpr Cardinal AM_REFRESH = WM_USER + 100;
constexpr Cardinal AM_OTHER = WM_USER + 101;

// A control of the framework's kind: drawn on its canvas, with a message
// handler of its own.
class TSwatch : public TCustomControl {
  QEL_CLASS(TSwatch, TCustomControl)

public:
  explicit TSwatch(TComponent* owner) : TCustomControl(owner) {}

  void AMRefresh(TMessage& message) {
    received.push_back(static_cast<int>(message.WParam));
    message.Result = 42;
  }
  void CMColorChanged(TMessage& message) {
    ++colorChanges;
    InheritedMessage(this, message);
  }

  std::vector<int> received;
  int colorChanges = 0;
  // Each override writes its entry before calling the inherited method, so the entries stand in
  // the order the overrides were entered, whatever the inherited code calls in turn.
  std::vector<std::string> events;

protected:
  // Only the left half and one vertical line are drawn; the rest is left to the background, which
  // the paint test relies on. At 40 by 20 the fill covers x 0..19 and the line stands at x 20 from
  // y 0 to 19, since LineTo leaves out its end point.
  void Paint() override {
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(Rect(0, 0, Width() / 2, Height()));
    Canvas()->Pen()->SetColor(clBlue);
    Canvas()->MoveTo(Width() / 2, 0);
    Canvas()->LineTo(Width() / 2, Height());
  }
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override {
    events.push_back("down " + std::to_string(button) + " " + std::to_string(x) + "," + std::to_string(y));
    TCustomControl::MouseDown(button, shift, x, y);
  }
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override {
    events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    TCustomControl::MouseUp(button, shift, x, y);
  }
  void Click() override {
    events.push_back("click");
    TCustomControl::Click();
  }
  void KeyDown(Word& key, TShiftState shift) override {
    events.push_back("key " + std::to_string(key));
    TCustomControl::KeyDown(key, shift);
  }
};
QEL_RTTI(TSwatch) {}
// Messages are matched to handlers by id through this table, so a handler method that is not
// listed here is not reached.
QEL_MESSAGES(TSwatch) {
  m.Handle<&TSwatch::AMRefresh>(AM_REFRESH);
  m.Handle<&TSwatch::CMColorChanged>(CM_COLORCHANGED);
}

// A descendant that handles the same message and passes it on.
class TBigSwatch : public TSwatch {
  QEL_CLASS(TBigSwatch, TSwatch)

public:
  explicit TBigSwatch(TComponent* owner) : TSwatch(owner) {}
  // This is not an override: the method hides the ancestor's, and its own table entry below makes
  // it the first to run. The -1 is pushed before the message goes on, so a WParam of 7 leaves -1,
  // 7 in the log, and the 42 in Result comes from the ancestor.
  void AMRefresh(TMessage& message) {
    received.push_back(-1);
    InheritedMessage(this, message);
  }
};
QEL_RTTI(TBigSwatch) {}
QEL_MESSAGES(TBigSwatch) { m.Handle<&TBigSwatch::AMRefresh>(AM_REFRESH); }

struct ControlsTest : GuiTest {
  TForm* form = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    form = Own(Create<TForm>(nullptr, 0));
    form->SetBounds(0, 0, 300, 200);
  }
  // The form owns the control whatever parent it is given, so parent and owner differ for a
  // control put on a panel. The bounds are in the parent's coordinates, and a later SetAlign may
  // replace them.
  template <class T>
  T* Put(TWinControl* parent, Integer left, Integer top, Integer width, Integer height) {
    T* control = Create<T>(form);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
  }
};

TEST_F(ControlsTest, PaintDrawsOnTheCanvasAndTheImageShowsIt) {
  auto* swatch = Put<TSwatch>(form, 10, 10, 40, 20);
  form->SetColor(clYellow);
  form->Show();
  auto image = GrabControl(swatch);
  ASSERT_EQ(image->Width(), 40);
  EXPECT_EQ(image->Canvas()->Pixels(5, 10), clRed);
  EXPECT_EQ(image->Canvas()->Pixels(20, 10), clBlue);
  // The right half is the control's own colour (it takes its parent's).
  EXPECT_EQ(swatch->Color(), clYellow);
  EXPECT_EQ(image->Canvas()->Pixels(30, 10), clYellow);
  EXPECT_EQ(image->Canvas()->Pixels(20, 19), clBlue);
}

TEST_F(ControlsTest, TheCanvasDrawsAsTheLibraryDraws) {
  TBitmap bitmap;
  bitmap.SetSize(20, 20);
  TCanvas* c = bitmap.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 20, 20));
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clLime);
  c->Rectangle(2, 2, 8, 8);  // the outline covers 2..7, the inside is filled
  c->MoveTo(10, 1);
  c->LineTo(15, 1);          // 10..14: the end point stays clear
  c->SetPixels(18, 18, clRed);
  struct Probe {
    Integer x, y;
    TColor color;
  };
  for (Probe p : {Probe{2, 2, clBlack}, Probe{7, 7, clBlack}, Probe{8, 8, clWhite}, Probe{4, 4, clLime},
                  Probe{10, 1, clBlack}, Probe{14, 1, clBlack}, Probe{15, 1, clWhite}, Probe{18, 18, clRed}})
    EXPECT_EQ(c->Pixels(p.x, p.y), p.color) << p.x << "," << p.y;
  // The pen stands at the end point given to LineTo although that pixel was not drawn, and
  // SetPixels has not moved it since.
  EXPECT_EQ(c->PenPos(), Point(15, 1));
  EXPECT_GT(c->TextWidth("WWW"), c->TextWidth("W"));
  EXPECT_EQ(c->TextExtent("Привет").Y, c->TextHeight("Привет"));
  // A solid brush paints behind TextOut; a clear one leaves the background.
  c->Brush()->SetColor(clAqua);
  c->TextOut(0, 10, "I");
  EXPECT_EQ(c->Pixels(0, 10), clAqua);
  EXPECT_EQ(c->PenPos().X, c->TextWidth("I"));
}

// A canvas lays a one-line text out once and places it again on later
// draws; a text with a mnemonic prefix goes the way of every other text.
// Both must put the same pixels where drawing the text anew does, in every
// alignment, clipped or not, and in a font changed between two draws.
TEST_F(ControlsTest, ATextKeptLaidOutDrawsAsATextLaidOutAnew) {
  // Draws eighteen texts: two sizes by three alignments by three layouts. y grows by 7 up to 119,
  // so neighbouring rectangles, 12 high, overlap and the last two run past the bitmap's bottom
  // edge. The rectangles are 40, 70 and 100 wide for the three alignments, and clipping is off for
  // the middle layout value.
  auto draw = [](TCanvas* c, bool prefix) {
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 200, 120));
    c->Brush()->SetStyle(bsClear);
    Integer y = 0;
    for (int size : {9, 14})
      for (int alignment = 0; alignment < 3; ++alignment)
        for (int layout = 0; layout < 3; ++layout) {
          c->Font()->SetSize(size);
          TTextStyle style;
          style.Alignment = static_cast<TAlignment>(alignment);
          style.Layout = static_cast<TTextLayout>(layout);
          // The text holds no ampersand, so turning the prefix on changes the way it is drawn but
          // not how it should look.
          style.ShowPrefix = prefix;
          style.Clipping = layout != 1;
          const TRect r = Rect(10, y % 120, 10 + 40 + 30 * alignment, y % 120 + 12);
          c->TextRect(r, r.Left + 2, r.Top + 1, "Жёлтый W", style);
          y += 7;
        }
  };
  TBitmap anew, kept;
  anew.SetSize(200, 120);
  kept.SetSize(200, 120);
  draw(anew.Canvas(), true);
  draw(kept.Canvas(), false);  // lays the texts out
  draw(kept.Canvas(), false);  // places them again
  // Two blank bitmaps would match as well, so the pixels that are not white are counted and must
  // exceed 200.
  int inked = 0;
  for (Integer y = 0; y < 120; ++y)
    for (Integer x = 0; x < 200; ++x) {
      const TColor pixel = kept.Canvas()->Pixels(x, y);
      inked += pixel != clWhite;
      ASSERT_EQ(pixel, anew.Canvas()->Pixels(x, y)) << x << "," << y;
    }
  EXPECT_GT(inked, 200);
}

TEST_F(ControlsTest, SystemColoursFollowThePaletteAndNamesReadBack) {
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  // A system colour is a marker to be looked up, not an RGB value: the conversion has to change it
  // and leave the top byte zero.
  EXPECT_NE(ColorToRGB(clBtnFace), clBtnFace);
  EXPECT_EQ(ColorToRGB(clBtnFace) & 0xFF000000, 0);
  struct Case {
    TColor color;
    const char* text;
  };
  // A value without a name is written as a dollar sign and eight hex digits, so 0x123456 gets two
  // leading zeros; clNone counts as a name.
  for (Case c : {Case{clBtnFace, "clBtnFace"}, Case{clNavy, "clNavy"}, Case{clNone, "clNone"},
                 Case{0x123456, "$00123456"}}) {
    EXPECT_EQ(ColorToString(c.color), c.text);
    EXPECT_EQ(StringToColor(c.text), c.color);
  }
  EXPECT_THROW(StringToColor("clNoSuchColour"), EConvertError);
}

TEST_F(ControlsTest, PerformRunsTheClassHandlerAndItsAncestors) {
  auto* big = Put<TBigSwatch>(form, 0, 0, 10, 10);
  EXPECT_EQ(big->Perform(AM_REFRESH, 7, 0), 42);
  EXPECT_EQ(big->received, (std::vector<int>{-1, 7}));
  // No handler: the default handler answers 0.
  EXPECT_EQ(big->Perform(AM_OTHER, 1, 2), 0);
  // The library's own messages reach the handlers that replace them.
  big->colorChanges = 0;
  big->SetColor(clGreen);
  // TBigSwatch has no table entry for CM_COLORCHANGED, so the one it inherits from TSwatch runs.
  // The counter was cleared first so that colour changes during placement would not count.
  EXPECT_EQ(big->colorChanges, 1);
}

TEST_F(ControlsTest, PostedMessagesWaitForTheEventLoopAndCanBeCoalesced) {
  auto* swatch = Put<TSwatch>(form, 0, 0, 10, 10);
  // Posting only when none is waiting keeps one message for many requests.
  for (int i = 1; i <= 3; ++i)
    if (!IsMessageWaiting(swatch, AM_REFRESH)) PostMessage(swatch, AM_REFRESH, i);
  PostMessage(swatch, AM_OTHER);
  EXPECT_TRUE(IsMessageWaiting(swatch, AM_REFRESH));
  EXPECT_TRUE(swatch->received.empty());
  Application->ProcessMessages();
  // The loop's first pass posts 1; the passes for 2 and 3 find it waiting and post nothing.
  // AM_OTHER has no handler that logs.
  EXPECT_EQ(swatch->received, (std::vector<int>{1}));
  EXPECT_FALSE(IsMessageWaiting(swatch, AM_REFRESH));
  // Without the test both arrive, in order.
  PostMessage(swatch, AM_REFRESH, 4);
  PostMessage(swatch, AM_REFRESH, 5);
  Application->ProcessMessages();
  EXPECT_EQ(swatch->received, (std::vector<int>{1, 4, 5}));
  // A control freed before its messages arrive gets none.
  auto* doomed = Put<TSwatch>(form, 0, 0, 10, 10);
  PostMessage(doomed, AM_REFRESH, 6);
  delete doomed;
  // Freeing the control removes its queued message at once, so the count is zero before the queue
  // is run again.
  EXPECT_EQ(PostedMessageCount(), 0);
  Application->ProcessMessages();
}

TEST_F(ControlsTest, AlignAndAnchorsPlaceChildrenWhenTheParentResizes) {
  auto* left = Put<TPanel>(form, 0, 0, 50, 10);
  left->SetAlign(alLeft);
  auto* right = Put<TPanel>(form, 0, 0, 30, 10);
  right->SetAlign(alRight);
  auto* top = Put<TPanel>(form, 0, 0, 10, 20);
  top->SetAlign(alTop);
  auto* client = Put<TPanel>(form, 0, 0, 10, 10);
  client->SetAlign(alClient);
  auto* corner = Put<TButton>(client, 100, 80, 40, 20);
  corner->SetAnchors({akRight, akBottom});
  auto* stretch = Put<TEdit>(client, 10, 10, 100, 21);
  stretch->SetAnchors({akLeft, akTop, akRight});

  // The top panel takes the full width although it was added third. Left and right share the 180
  // rows under it, and the client panel gets what remains: 300 - 50 - 30 = 220.
  EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, 300, 20));
  EXPECT_EQ(left->BoundsRect(), Bounds(0, 20, 50, 180));
  EXPECT_EQ(right->BoundsRect(), Bounds(270, 20, 30, 180));
  EXPECT_EQ(client->BoundsRect(), Bounds(50, 20, 220, 180));

  // The client area grows by 100 each way. The right and bottom anchors keep the button's
  // distances to those edges, so its position 100, 80 becomes 200, 180. The edit is anchored left
  // and right, so it keeps its left and widens from 100 to 200.
  form->SetClientSize(400, 300);
  EXPECT_EQ(client->BoundsRect(), Bounds(50, 20, 320, 280));
  EXPECT_EQ(corner->BoundsRect(), Bounds(200, 180, 40, 20));
  EXPECT_EQ(stretch->BoundsRect(), Bounds(10, 10, 200, 21));

  // BorderWidth shrinks the area the children fill.
  client->SetBevelOuter(bvNone);
  client->SetBorderWidth(5);
  auto* inner = Put<TPanel>(client, 0, 0, 10, 10);
  inner->SetAlign(alClient);
  // With the outer bevel off only the border counts: 5 on each side takes 10 off both 320 and 280.
  EXPECT_EQ(inner->BoundsRect(), Bounds(5, 5, 310, 270));
}

TEST_F(ControlsTest, MouseEventsArriveInTheLibrarysOrder) {
  auto* swatch = Put<TSwatch>(form, 10, 10, 40, 20);
  form->Show();
  SimulateClick(swatch, 5, 6);
  // The 0 is the ordinal of mbLeft. The click is reported ahead of MouseUp, so code in Click runs
  // before code in MouseUp.
  EXPECT_EQ(swatch->events, (std::vector<std::string>{"down 0 5,6", "click", "up 5,6"}));
  swatch->events.clear();
  // Released outside: no click.
  SimulateMouseDown(swatch, mbLeft, {}, 5, 6);
  SimulateMouseUp(swatch, mbLeft, {}, 100, 100);
  EXPECT_EQ(swatch->events, (std::vector<std::string>{"down 0 5,6", "up 100,100"}));
}

TEST_F(ControlsTest, KeyPreviewSeesKeysFirstAndHandlersMayTakeOrChangeThem) {
  struct Keys : TComponent {
    Keys() : TComponent(nullptr) {}
    void FormKeyDown(TObject*, Word& key, TShiftState) {
      log.push_back("form " + std::to_string(key));
      if (key == VK_F7) key = 0;  // taken: the control does not see it
    }
    void EditKeyPress(TObject*, char& key) {
      if (key == ',') key = '.';
      if (key == 'x') key = 0;
    }
    std::vector<std::string> log;
  } keys;
  auto* edit = Put<TEdit>(form, 0, 0, 100, 21);
  auto* swatch = Put<TSwatch>(form, 0, 30, 10, 10);
  swatch->SetTabStop(true);
  form->SetKeyPreview(true);
  form->OnKeyDown = EventOf<&Keys::FormKeyDown>(&keys);
  edit->OnKeyPress = EventOf<&Keys::EditKeyPress>(&keys);
  form->Show();
  swatch->SetFocus();
  SimulateKey(VK_F7);
  SimulateKey(VK_F8);
  // 118 and 119 are VK_F7 and VK_F8. KeyPreview shows the form both keys before the focused
  // control; the form sets F7 to 0, so only F8 reaches the swatch.
  EXPECT_EQ(keys.log, (std::vector<std::string>{"form 118", "form 119"}));
  EXPECT_EQ(swatch->events, (std::vector<std::string>{"key 119"}));

  edit->SetFocus();
  SimulateText("1,5x");
  EXPECT_EQ(edit->Text(), "1.5");
  // Russian letters are the keys they sit on: "б" is the comma's key.
  keys.log.clear();
  SimulateText("йб");
  // Key codes name physical keys: 81 is the Q key, on which й sits, and 188 the comma key.
  // OnKeyPress gets the character б, not a comma, so no point is put in its place.
  EXPECT_EQ(keys.log, (std::vector<std::string>{"form 81", "form 188"}));
  EXPECT_EQ(edit->Text(), "1.5йб");
}

TEST_F(ControlsTest, CyrillicTextRoundTripsThroughTheToolkit) {
  auto* edit = Put<TEdit>(form, 0, 0, 200, 21);
  form->Show();
  edit->SetText("Счёт №");
  edit->SetFocus();
  edit->SetSelStart(static_cast<Integer>(edit->Text().size()));
  // Typed characters reach the program through the widget's own text.
  SimulateText(" ЁЖЯ ёжя");
  EXPECT_EQ(edit->Text(), "Счёт № ЁЖЯ ёжя");
  edit->SetCaption("Заголовок «в кавычках»");
  EXPECT_EQ(edit->Text(), "Заголовок «в кавычках»");
  auto* label = Put<TLabel>(form, 0, 40, 10, 10);
  label->SetCaption("Привет, мир");
  EXPECT_EQ(label->Caption(), "Привет, мир");
}

TEST_F(ControlsTest, DragAndDropMovesBetweenControls) {
  struct Drop : TComponent {
    Drop() : TComponent(nullptr) {}
    void Over(TObject*, TObject* source, Integer, Integer, TDragState state, bool& accept) {
      states.push_back(state);
      accept = source != nullptr;
    }
    void Dropped(TObject* sender, TObject* source, Integer x, Integer y) {
      droppedOn = sender;
      droppedFrom = source;
      point = {x, y};
    }
    void Ended(TObject*, TObject* target, Integer, Integer) { endedOn = target; }
    std::vector<TDragState> states;
    TObject* droppedOn = nullptr;
    TObject* droppedFrom = nullptr;
    TObject* endedOn = nullptr;
    TPoint point;
  } drop;
  auto* source = Put<TPanel>(form, 10, 10, 50, 50);
  auto* target = Put<TPanel>(form, 100, 10, 50, 50);
  source->SetDragMode(dmAutomatic);
  target->OnDragOver = EventOf<&Drop::Over>(&drop);
  target->OnDragDrop = EventOf<&Drop::Dropped>(&drop);
  source->OnEndDrag = EventOf<&Drop::Ended>(&drop);
  form->Show();
  SimulateMouseDown(source, mbLeft, {}, 5, 5);
  EXPECT_TRUE(source->Dragging());
  // The coordinates are relative to the source, where the button was pressed. The source's left is
  // 10 and the target's 100, so x 101 on the source is x 11 on the target; both tops are 10, so y
  // is the same for both.
  SimulateMouseMove(source, {ssLeft}, 60, 5);    // past the threshold, over the form
  SimulateMouseMove(source, {ssLeft}, 100, 10);  // over the target at (10, 10) of it
  SimulateMouseMove(source, {ssLeft}, 101, 11);
  SimulateMouseUp(source, mbLeft, {}, 101, 11);
  EXPECT_FALSE(source->Dragging());
  // The first move, over the form, reaches no handler. The second enters the target and the third
  // moves within it; the release adds no leave event.
  EXPECT_EQ(drop.states, (std::vector<TDragState>{dsDragEnter, dsDragMove}));
  EXPECT_EQ(drop.droppedOn, target);
  EXPECT_EQ(drop.droppedFrom, source);
  EXPECT_EQ(drop.point, Point(11, 11));
  EXPECT_EQ(drop.endedOn, target);
}

TEST_F(ControlsTest, ParentFontColourAndHintsFollowTheParent) {
  auto* panel = Put<TPanel>(form, 0, 0, 100, 100);
  auto* label = Put<TLabel>(panel, 0, 0, 10, 10);
  panel->Font()->SetHeight(-20);
  panel->SetColor(clAqua);
  EXPECT_EQ(label->Font()->Height(), -20);
  EXPECT_TRUE(label->ParentFont());
  EXPECT_EQ(label->Color(), clAqua);
  // Setting a style on the label's own font clears ParentFont, so the panel's later height of -30
  // does not reach it and the -20 stays.
  label->Font()->SetStyle({fsBold});
  EXPECT_FALSE(label->ParentFont());
  panel->Font()->SetHeight(-30);
  EXPECT_EQ(label->Font()->Height(), -20);
  panel->SetShowHint(true);
  EXPECT_TRUE(label->ShowHint());
  EXPECT_EQ(GetShortHint("Сохранить|Сохранить изменения"), "Сохранить");
  EXPECT_EQ(GetLongHint("Сохранить|Сохранить изменения"), "Сохранить изменения");
  EXPECT_EQ(GetLongHint("Одна"), "Одна");
}

TEST_F(ControlsTest, ParentAndOwnerAreSeparate) {
  auto* panel = Put<TPanel>(form, 0, 0, 100, 100);
  auto* edit = Put<TEdit>(panel, 0, 0, 50, 21);
  EXPECT_EQ(panel->ControlCount(), 1);
  EXPECT_TRUE(form->ContainsControl(edit));
  EXPECT_EQ(GetParentForm(edit), form);
  EXPECT_THROW(panel->SetParent(panel), EInvalidOperation);
  edit->SetParent(nullptr);
  EXPECT_EQ(panel->ControlCount(), 0);
  // Clearing the parent takes the edit out of the panel's list but leaves its owner, which is what
  // frees it in the end.
  EXPECT_EQ(edit->Owner(), form);
  panel->InsertControl(edit);
  EXPECT_EQ(edit->Parent(), panel);
  // A container that goes leaves its children to their owner.
  delete panel;
  EXPECT_TRUE(IsLiveObject(edit));
  EXPECT_EQ(edit->Parent(), nullptr);
}

TEST_F(ControlsTest, AnExceptionInAHandlerGoesToTheApplication) {
  struct Thrower : TComponent {
    Thrower() : TComponent(nullptr) {}
    void Click(TObject*) { throw EConvertError("Неверное число"); }
  } thrower;
  auto* button = Put<TButton>(form, 0, 0, 75, 25);
  button->OnClick = EventOf<&Thrower::Click>(&thrower);
  form->Show();
  answer = [](TModalRequest&) { return IDOK; };
  SimulateClick(button);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Kind, TModalKind::MessageBox);
  // The application adds a full stop to the exception's message for the box; OnException below
  // receives the message without it.
  EXPECT_EQ(requests[0].Text, "Неверное число.");
  EXPECT_EQ(requests[0].Flags, MB_OK | MB_ICONSTOP);
  // OnException takes over when set; EAbort is silent.
  std::vector<std::string> seen;
  Application->OnException = [&](TObject*, const Exception& e) { seen.push_back(e.Message()); };
  SimulateClick(button);
  // The lambda holds a reference to the local seen, so the handler has to be cleared before this
  // function ends.
  Application->OnException = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{"Неверное число"}));
}

}  // namespace
}  // namespace qel
