/*
 * Drives main and popup menus, actions, image lists, pictures and the clipboard through simulated
 * input, and checks what was clicked, drawn or stored. The fixture makes a hidden form and a click
 * log. Tests hang menus and controls on that form, show it where keys or pixels matter, then
 * compare the log of sender names with the names expected. Helpers further down build a form with
 * a menu bar for picture comparison, or one with an edit holding the focus for keyboard work.
 * Messages are pumped before pictures are grabbed or a menu is declared closed.
 */
#include "platform/ui/menus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/formtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/imglist.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "gui_fixture.h"

namespace qel {
namespace {

struct Clicks : TComponent {
  Clicks() : TComponent(nullptr) {}
  // Logs the sender's name, so the log gives both which handler call came and in what order. The
  // cast is unchecked: the event must be sent by a TComponent.
  void Click(TObject* sender) { log.push_back(static_cast<TComponent*>(sender)->Name()); }
  std::vector<std::string> log;
};

struct MenusTest : GuiTest {
  TForm* form = nullptr;
  Clicks clicks;
  void SetUp() override {
    GuiTest::SetUp();
    form = Own(Create<TForm>(nullptr, 0));
  }
  // Makes an item owned by the form and adds it under the given parent, with its click wired to
  // the fixture's log. Tests tell items apart in the log by name, so names should differ within a
  // test.
  TMenuItem* Item(TMenuItem* parent, const std::string& name, const std::string& caption) {
    TMenuItem* item = Create<TMenuItem>(form);
    item->SetName(name);
    item->SetCaption(caption);
    item->OnClick = EventOf<&Clicks::Click>(&clicks);
    parent->Add(item);
    return item;
  }
};

TEST_F(MenusTest, MainMenuShortcutsClickTheirItems) {
  auto* menu = Create<TMainMenu>(form);
  TMenuItem* file = Item(menu->Items(), "File", "&Файл");
  TMenuItem* open = Item(file, "Open", "&Открыть...");
  open->SetShortCut(ShortCut(VK_O, {ssCtrl}));
  TMenuItem* off = Item(file, "Off", "Выключено");
  off->SetShortCut(ShortCut(VK_F2, {}));
  // F2 belongs to a disabled item, so pressing it below must leave no entry; the log then holds
  // "Open" alone.
  off->SetEnabled(false);
  form->SetMenu(menu);
  auto* edit = Create<TEdit>(form);
  edit->SetParent(form);
  form->Show();
  edit->SetFocus();
  // The third argument is the character the key yields: Ctrl with O gives control code 0x0F, O
  // being the fifteenth letter.
  SimulateKey(VK_O, {ssCtrl}, 0x0F);
  SimulateKey(VK_F2);
  EXPECT_EQ(clicks.log, (std::vector<std::string>{"Open"}));
  EXPECT_EQ(menu->FindItemByShortCut(ShortCut(VK_O, {ssCtrl})), open);
  // Find ignores both the ampersand and the case: "&Открыть..." is found as "открыть...".
  EXPECT_EQ(file->Find("открыть..."), open);
  EXPECT_EQ(open->GetParentMenu(), menu);
  // The client area is the form's, below the menu bar.
  EXPECT_EQ(form->ClientHeight(), form->Height());
}

TEST_F(MenusTest, ItemsAddInsertDeleteAndFreeTheirSubItems) {
  auto* menu = Create<TPopupMenu>(form);
  TMenuItem* a = Item(menu->Items(), "A", "a");
  TMenuItem* c = Item(menu->Items(), "C", "c");
  // Made without the helper, because the helper appends and this item has to go in between the two
  // others. Inserting at 1 moves C from index 1 to 2.
  TMenuItem* b = Create<TMenuItem>(form);
  b->SetName("B");
  menu->Items()->Insert(1, b);
  EXPECT_EQ(b->MenuIndex(), 1);
  EXPECT_EQ(c->MenuIndex(), 2);
  // An item that already sits in a menu can't be inserted again; it has to be taken out first.
  EXPECT_THROW(menu->Items()->Insert(0, b), EMenuError);
  EXPECT_THROW(menu->Items()->Items(5), EMenuError);
  TMenuItem* sub = Item(a, "Sub", "sub");
  // Deleting an item takes it out of its parent and frees its sub-items, even though the form is
  // their owner. The count drops from three to two, and B moves to index 0.
  delete a;
  EXPECT_FALSE(IsLiveObject(sub));
  EXPECT_EQ(menu->Items()->Count(), 2);
  // Delete takes the item out of the menu but does not free it: B is still readable afterwards
  // with no parent, and the test frees it itself.
  menu->Items()->Delete(0);
  EXPECT_EQ(b->Parent(), nullptr);
  delete b;
  struct Case {
    const char* caption;
    const char* stripped;
  };
  // A single ampersand marks the hotkey and goes; a doubled one stands for a literal ampersand. In
  // "&&&x" the first two give "&" and the third marks x, leaving "&x".
  for (Case k : {Case{"&Файл", "Файл"}, Case{"Save && Exit", "Save & Exit"}, Case{"&&&x", "&x"}})
    EXPECT_EQ(StripHotkey(k.caption), k.stripped);
}

TEST_F(MenusTest, RadioAndAutoCheckItems) {
  auto* menu = Create<TPopupMenu>(form);
  TMenuItem* small = Item(menu->Items(), "Small", "Мелкие");
  TMenuItem* large = Item(menu->Items(), "Large", "Крупные");
  TMenuItem* other = Item(menu->Items(), "Other", "Другие");
  // Small and Large share group 2, while Other keeps the default group. Radio exclusion must work
  // within a group and not across the whole menu.
  for (TMenuItem* item : {small, large}) {
    item->SetRadioItem(true);
    item->SetGroupIndex(2);
    item->SetAutoCheck(true);
  }
  other->SetRadioItem(true);
  other->SetChecked(true);
  // With AutoCheck on, the click itself sets the check; nothing in the handler does it.
  small->Click();
  EXPECT_TRUE(small->Checked());
  large->Click();
  EXPECT_TRUE(large->Checked());
  EXPECT_FALSE(small->Checked());
  EXPECT_TRUE(other->Checked());  // another group
  // Click on a disabled item does nothing, so the log stays at the two earlier entries.
  large->SetEnabled(false);
  large->Click();
  EXPECT_EQ(clicks.log, (std::vector<std::string>{"Small", "Large"}));
}

TEST_F(MenusTest, ItemsAndControlsFollowTheirAction) {
  auto* list = Create<TActionList>(form);
  auto* action = Create<TAction>(form);
  action->SetName("Refresh");
  action->SetActionList(list);
  action->SetCaption("Обновить");
  action->SetHint("Обновить данные");
  action->SetOnExecute(EventOf<&Clicks::Click>(&clicks));
  auto* menu = Create<TPopupMenu>(form);
  TMenuItem* item = Create<TMenuItem>(form);
  item->SetName("RefreshItem");
  menu->Items()->Add(item);
  // The action already has its caption and hint here, so linking must copy the present values. The
  // changes made to the action further down test that later ones are passed on too.
  item->SetAction(action);
  auto* button = Create<TButton>(form);
  button->SetName("RefreshButton");
  button->SetParent(form);
  button->SetAction(action);
  EXPECT_EQ(item->Caption(), "Обновить");
  EXPECT_EQ(button->Caption(), "Обновить");
  EXPECT_EQ(button->Hint(), "Обновить данные");
  action->SetEnabled(false);
  EXPECT_FALSE(item->Enabled());
  EXPECT_FALSE(button->Enabled());
  action->SetEnabled(true);
  action->SetCaption("Перечитать");
  EXPECT_EQ(button->Caption(), "Перечитать");
  // The item and the button are named "RefreshItem" and "RefreshButton", yet the log must read
  // "Refresh" twice: the handler's sender is the action, not the control that was clicked.
  item->Click();
  button->Click();
  EXPECT_EQ(clicks.log, (std::vector<std::string>{"Refresh", "Refresh"}));
  // The action goes while two followers still point to it. Both links must become null, or the
  // item and the button would keep a dangling pointer.
  delete action;
  EXPECT_EQ(item->Action(), nullptr);
  EXPECT_EQ(button->Action(), nullptr);
}

TEST_F(MenusTest, IdleWorkUpdatesTheActionsOfShownForms) {
  struct Updater : TComponent {
    Updater() : TComponent(nullptr) {}
    // Counts its calls and writes the enable field to the action, so a test can see the update
    // travel through the action to its button.
    void Update(TObject* sender) {
      ++updates;
      static_cast<TAction*>(sender)->SetEnabled(enable);
    }
    int updates = 0;
    bool enable = false;
  } updater;
  auto* list = Create<TActionList>(form);
  auto* action = Create<TAction>(form);
  action->SetActionList(list);
  action->OnUpdate = EventOf<&Updater::Update>(&updater);
  auto* button = Create<TButton>(form);
  button->SetParent(form);
  button->SetAction(action);
  Application->Idle();
  EXPECT_EQ(updater.updates, 0);  // the form is hidden
  form->Show();
  Application->Idle();
  // A lower bound, as the number of updates in one idle pass is not part of what is tested. The
  // button must end up disabled because the updater's enable is false.
  EXPECT_GE(updater.updates, 1);
  EXPECT_FALSE(button->Enabled());
}

// A form with the menu bar "Файл" (with "Открыть") and "Правка", shown.
struct BarForm {
  TForm* form;
  TMainMenu* menu;
  TMenuItem* file;
  TMenuItem* open;
  TMenuItem* edit;
};

// Takes the owner from the menu the parent belongs to, so the parent must already hang in a menu;
// a branch is built from the top down. Unlike the fixture's helper it sets no click handler.
TMenuItem* AddItem(TMenuItem* parent, const std::string& name, const std::string& caption) {
  TMenuItem* item = Create<TMenuItem>(parent->GetParentMenu()->Owner());
  item->SetName(name);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

// Builds the bar and shows the form at fixed bounds, so pictures of two such forms have equal size
// and can be compared. The messages are pumped before returning, so that callers grab a form that
// has been shown and processed.
BarForm ShowBarForm(TForm* form, const std::string& fileCaption, bool editEnabled) {
  BarForm bar{form, nullptr, nullptr, nullptr, nullptr};
  form->SetBounds(10, 10, 320, 120);
  bar.menu = Create<TMainMenu>(form);
  bar.file = AddItem(bar.menu->Items(), "File", fileCaption);
  bar.open = AddItem(bar.file, "Open", "Открыть");
  bar.edit = AddItem(bar.menu->Items(), "Edit", "Правка");
  bar.edit->SetEnabled(editEnabled);
  form->SetMenu(bar.menu);
  form->Show();
  Application->ProcessMessages();
  return bar;
}

// Compares the sizes first, then pixel by pixel, stopping at the first difference. The size check
// also keeps the loops within both pictures.
bool SamePictures(TBitmap& a, TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (Integer y = 0; y < a.Height(); ++y)
    for (Integer x = 0; x < a.Width(); ++x)
      if (a.Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y)) return false;
  return true;
}

TEST_F(MenusTest, AnItemsStateChangesItsEntryAndOnlyAChangeOfTheItemsBuildsTheBar) {
  BarForm bar = ShowBarForm(form, "Файл", true);
  bar.open->OnClick = EventOf<&Clicks::Click>(&clicks);
  const auto before = GrabControl(bar.form);
  // Read after the form is shown, so the builds made while setting up don't count. The state
  // changes that follow must leave this number as it is.
  const int builds = MenuBarBuilds();
  bar.file->SetCaption("Документ");
  bar.edit->SetEnabled(false);
  bar.open->SetEnabled(false);
  bar.open->SetChecked(true);
  bar.open->SetShortCut(ShortCut(VK_O, {ssCtrl}));
  bar.open->SetHint("Открыть документ");
  // Hidden and shown again, the item ends up visible as before, and neither step may build the
  // bar.
  bar.open->SetVisible(false);
  bar.open->SetVisible(true);
  EXPECT_EQ(MenuBarBuilds(), builds);
  Application->ProcessMessages();
  const auto changed = GrabControl(bar.form);
  EXPECT_FALSE(SamePictures(*before, *changed));

  // The bar shows what a bar built with those states from the start shows.
  BarForm built = ShowBarForm(Own(Create<TForm>(nullptr, 0)), "Документ", false);
  // The second form differs from the first in its Open item, which is neither disabled nor
  // checked. That lies in the submenu, not on the bar, so just the caption "Документ" and the
  // disabled "Правка" have to match.
  const auto expected = GrabControl(built.form);
  EXPECT_TRUE(SamePictures(*changed, *expected));
  // Freed before the counter is read again, so this form's own builds can't disturb the exact
  // counts below.
  delete built.form;

  // Items added, removed, moved or made separators build the bar again.
  const int afterStates = MenuBarBuilds();
  TMenuItem* close = Item(bar.file, "Close", "Закрыть");
  EXPECT_EQ(MenuBarBuilds(), afterStates + 1);
  // The item was added after Open, at index 1; index 0 is therefore a real move, which costs
  // exactly one build.
  close->SetMenuIndex(0);
  EXPECT_EQ(MenuBarBuilds(), afterStates + 2);
  // A caption of "-" turns the item into a separator. This is the one caption change here that
  // builds the bar again, unlike the one to "Документ" above.
  close->SetCaption("-");
  EXPECT_EQ(MenuBarBuilds(), afterStates + 3);
  delete close;
  EXPECT_EQ(MenuBarBuilds(), afterStates + 4);
  // The rebuilt bar still clicks its items.
  bar.open->SetEnabled(true);
  SimulateKey(VK_O, {ssCtrl}, 0x0F, bar.form);
  EXPECT_EQ(clicks.log, (std::vector<std::string>{"Open"}));
}

// ---- The bar from the keyboard ----------------------------------------------------------------------------

// The captions of the menu the screen shows; empty when none shows.
std::vector<std::string> ShownCaptions() {
  std::vector<std::string> captions;
  for (const TShownMenuEntry& entry : ShownMenuEntries()) captions.push_back(entry.Caption);
  return captions;
}

// An OnKeyDown that takes F10 for itself.
struct TakesF10 : TComponent {
  TakesF10() : TComponent(nullptr) {}
  // The key comes by reference: setting it to 0 tells the caller that it was used up, and the bar
  // then must not open. Other keys pass untouched.
  void KeyDown(TObject*, Word& key, TShiftState) {
    if (key == VK_F10) {
      key = 0;
      ++taken;
    }
  }
  int taken = 0;
};

struct KeyedBar {
  TEdit* edit = nullptr;
  TMenuItem* paste = nullptr;
};

// A form with the bar "Файл" (Открыть...), "Правка" (Вставить) and an edit
// that has the focus.
KeyedBar ShowKeyedBar(MenusTest& test) {
  KeyedBar bar;
  auto* menu = Create<TMainMenu>(test.form);
  // The inner call puts the top-level item on the bar, the outer one adds the entry beneath it.
  // Both log their clicks in the fixture that was passed in.
  test.Item(test.Item(menu->Items(), "File", "&Файл"), "Open", "&Открыть...");
  bar.paste = test.Item(test.Item(menu->Items(), "Edit", "Правка"), "Paste", "Вставить");
  test.form->SetMenu(menu);
  bar.edit = Create<TEdit>(test.form);
  bar.edit->SetParent(test.form);
  test.form->Show();
  bar.edit->SetFocus();
  Application->ProcessMessages();
  return bar;
}

TEST_F(MenusTest, F10AndALoneAltOpenTheBarsFirstMenuWhoseArrowsAndEnterPickAnItem) {
  const KeyedBar bar = ShowKeyedBar(*this);
  struct Way {
    const char* what;
    std::function<void()> take;
  };
  // The keys that take the bar go to the edit; the rest go where the
  // window system sends them, to the menu that shows.
  TEdit* edit = bar.edit;
  const Way ways[] = {
      {"F10", [edit] { SimulateKey(VK_F10, {}, 0, edit); }},
      {"Alt alone", [edit] { SimulateKey(VK_MENU, {ssAlt}, 0, edit); }},
  };
  // Stops the test if the edit lacks the focus, since the keys below are meant to come from a
  // focused control.
  ASSERT_EQ(FocusedControl(), bar.edit);
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    way.take();
    EXPECT_EQ(ShownCaptions(), std::vector<std::string>{"Открыть..."});
    SimulateKey(VK_RIGHT);
    EXPECT_EQ(ShownCaptions(), std::vector<std::string>{"Вставить"});
    SimulateKey(VK_RIGHT);  // round to the first
    EXPECT_EQ(ShownCaptions(), std::vector<std::string>{"Открыть..."});
    // Left from the first menu goes round to the last, "Правка". Down then highlights its one
    // entry and Enter clicks it, so "Paste" in the log also proves that Left moved.
    SimulateKey(VK_LEFT);
    SimulateKey(VK_DOWN);
    SimulateKey(VK_RETURN);
    Application->ProcessMessages();
    EXPECT_EQ(ShownMenu(), 0u);
    EXPECT_EQ(clicks.log, std::vector<std::string>{"Paste"});
    // Emptied, and any menu closed, so that the second way starts from the same state as the
    // first.
    clicks.log.clear();
    CloseShownMenus();
  }
  // Escape leaves the bar.
  SimulateKey(VK_F10, {}, 0, edit);
  // Without this check the Escape test would pass even if F10 had opened nothing.
  ASSERT_NE(ShownMenu(), 0u);
  SimulateKey(VK_ESCAPE);
  Application->ProcessMessages();
  EXPECT_EQ(ShownMenu(), 0u);
  EXPECT_TRUE(clicks.log.empty());
}

TEST_F(MenusTest, TheBarIsLeftAloneByF10WithAModifierOrTakenAndByAltWithAKeyOrAClick) {
  const KeyedBar bar = ShowKeyedBar(*this);
  TEdit* edit = bar.edit;
  struct Case {
    const char* what;
    std::function<void()> press;
  };
  const Case cases[] = {
      {"Shift+F10", [edit] { SimulateKey(VK_F10, {ssShift}, 0, edit); }},
      {"Ctrl+F10", [edit] { SimulateKey(VK_F10, {ssCtrl}, 0, edit); }},
      {"Alt+F", [edit] {
         // Alt goes down, another key is pressed, then Alt comes up. The release alone looks like
         // a lone Alt, so the bar has to remember that something came between.
         SimulateKeyDown(VK_MENU, {ssAlt}, edit);
         SimulateKey(VK_F, {ssAlt}, 0, edit);
         SimulateKeyUp(VK_MENU, {}, edit);
       }},
      {"Alt and a click", [edit] {
         SimulateKeyDown(VK_MENU, {ssAlt}, edit);
         SimulateClick(edit);
         SimulateKeyUp(VK_MENU, {}, edit);
       }},
      {"Ctrl+Alt", [edit] {
         // Here Ctrl is already held when Alt is pressed and released, so Alt is not alone
         // although no key comes between its press and release.
         SimulateKeyDown(VK_CONTROL, {ssCtrl}, edit);
         SimulateKey(VK_MENU, {ssAlt, ssCtrl}, 0, edit);
         SimulateKeyUp(VK_CONTROL, {}, edit);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.press();
    Application->ProcessMessages();
    EXPECT_EQ(ShownMenu(), 0u);
    // Closes a menu that a failed case may have left open, so it can't spoil the next case.
    CloseShownMenus();
  }
  // F10 that the control takes in its OnKeyDown is the control's.
  TakesF10 taker;
  edit->OnKeyDown = EventOf<&TakesF10::KeyDown>(&taker);
  SimulateKey(VK_F10, {}, 0, edit);
  Application->ProcessMessages();
  EXPECT_EQ(taker.taken, 1);
  EXPECT_EQ(ShownMenu(), 0u);
  CloseShownMenus();
  // A form without a bar: F10 goes on to the control.
  form->SetMenu(nullptr);
  // The handler is still attached, so its count going from 1 to 2 shows that the key reached the
  // edit.
  SimulateKey(VK_F10, {}, 0, edit);
  EXPECT_EQ(taker.taken, 2);
  Application->ProcessMessages();
  EXPECT_EQ(ShownMenu(), 0u);
  CloseShownMenus();
  EXPECT_TRUE(clicks.log.empty());
}

// ---- Images ------------------------------------------------------------------------------------------------

std::unique_ptr<TBitmap> Strip(int count, TColor background, TColor dot) {
  auto bitmap = std::make_unique<TBitmap>();
  // Lays out square cells of 16 pixels side by side, each with one dot at its centre. Three cells
  // make a strip 48 wide with dots at x = 8, 24 and 40.
  bitmap->SetSize(16 * count, 16);
  bitmap->Canvas()->Brush()->SetColor(background);
  bitmap->Canvas()->FillRect(Rect(0, 0, 16 * count, 16));
  for (int i = 0; i < count; ++i) bitmap->Canvas()->SetPixels(i * 16 + 8, 8, dot);
  return bitmap;
}

TEST_F(MenusTest, ImageListsCutStripsAndDrawWithTransparency) {
  auto* images = Create<TImageList>(form);
  auto strip = Strip(3, clFuchsia, clRed);
  // The strip is cut into as many images as fit its width, here 48 / 16 = 3. The result is the
  // index of the first one added, so 0 for an empty list.
  EXPECT_EQ(images->AddMasked(strip.get(), clFuchsia), 0);
  EXPECT_EQ(images->Count(), 3);
  TBitmap target;
  target.SetSize(16, 16);
  target.Canvas()->Brush()->SetColor(clGreen);
  target.Canvas()->FillRect(Rect(0, 0, 16, 16));
  images->Draw(target.Canvas(), 0, 0, 1);
  EXPECT_EQ(target.Canvas()->Pixels(8, 8), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clGreen);  // the mask colour let the background through
  images->Draw(target.Canvas(), 0, 0, 7);          // outside the list: nothing
  // Index 3 is one past the last image. Deleting there throws, whereas drawing outside the list is
  // quietly ignored.
  EXPECT_THROW(images->Delete(3), EInvalidOperation);

  // Form text keeps the images.
  std::string text = WriteComponentToText(images);
  // The reader fills the component it is handed. That one has no owner, so the test deletes it at
  // the end.
  auto* copy = static_cast<TImageList*>(ReadComponentFromText(text, Create<TImageList>(nullptr)));
  EXPECT_EQ(copy->Count(), 3);
  TBitmap single;
  copy->GetBitmap(2, &single);
  EXPECT_EQ(single.Canvas()->Pixels(8, 8), clRed);
  EXPECT_TRUE(single.Transparent());
  delete copy;
}

TEST_F(MenusTest, PicturesTravelInFormTextAndNamedResources) {
  auto* image = Create<TImage>(form);
  image->SetName("Photo");
  auto picture = Strip(1, clYellow, clBlue);
  image->Picture()->SetBitmap(picture.get());
  std::string text = WriteComponentToText(image);
  EXPECT_NE(text.find("Picture.Data"), std::string::npos);
  auto* copy = static_cast<TImage*>(ReadComponentFromText(text, Create<TImage>(nullptr)));
  // Stops here if no picture came back, as the lines below reach into it.
  ASSERT_NE(copy->Picture()->Graphic(), nullptr);
  EXPECT_EQ(copy->Picture()->Width(), 16);
  EXPECT_EQ(copy->Picture()->Bitmap()->Canvas()->Pixels(8, 8), clBlue);
  EXPECT_EQ(copy->Picture()->Bitmap()->Canvas()->Pixels(0, 0), clYellow);
  delete copy;

  // Registered in capitals and loaded as "TestDot": resource names are matched without regard to
  // case.
  RegisterResource("TESTDOT", picture->SaveToBytes());
  TBitmap loaded;
  loaded.LoadFromResourceName("TestDot");
  EXPECT_EQ(loaded.Canvas()->Pixels(8, 8), clBlue);
  EXPECT_THROW(loaded.LoadFromResourceName("NoSuchPicture"), EResNotFound);
  EXPECT_THROW(loaded.LoadFromBytes("not an image"), EInvalidGraphic);
}

TEST_F(MenusTest, ClipboardCarriesTextsAndPictures) {
  Clipboard()->SetAsText("Выписка №5");
  EXPECT_EQ(Clipboard()->AsText(), "Выписка №5");
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  auto picture = Strip(1, clWhite, clRed);
  Clipboard()->Assign(picture.get());
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  TBitmap back;
  // The picture goes out through the clipboard's Assign and comes back through the bitmap's, so
  // both directions are covered.
  back.Assign(Clipboard());
  EXPECT_EQ(back.Canvas()->Pixels(8, 8), clRed);
}

}  // namespace
}  // namespace qel
