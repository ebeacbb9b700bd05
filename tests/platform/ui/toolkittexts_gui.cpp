// The toolkit's own words a user meets (the context menus of edits, memos
// and scroll bars, the find and replace, file, colour and font dialogs) are
// Russian, and the program's own: they read the same where the system has
// no translation of the toolkit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/grids.h"
#include "platform/ui/mask.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "gui_fixture.h"

namespace qel {
namespace {

// Puts controls, menus and dialogs on screen, reads back the captions they show and compares them
// with the expected Russian ones. Menus and modal dialogs may hold the calling code in a loop of
// their own, so MenuShownBy and DialogShownBy first queue a tick on the event loop, then run the
// command, and the tick reads the captions and closes what is shown. The find and replace dialogs
// return from Execute while still open, so their test reads them directly. The hook that answers
// modal dialogs is taken off while real dialogs are wanted and put back afterwards.
struct ToolkitTextsTest : GuiTest {
  TForm* form = nullptr;

  void SetUp() override {
    GuiTest::SetUp();
    form = Own(Create<TForm>(nullptr, 0));
    form->SetBounds(0, 0, 400, 300);
  }

  template <class T>
  T* Put(Integer left, Integer top, Integer width, Integer height) {
    T* control = Create<T>(form);
    control->SetParent(form);
    control->SetBounds(left, top, width, height);
    return control;
  }

  // The captions of the menu the command shows, read while it shows (a
  // command may wait in the menu's own loop), then the menu closed.
  static std::vector<std::string> MenuShownBy(const std::function<void()>& command) {
    // Shared ownership, since the tick holds both values too and may still be queued when this
    // function returns; references to locals would dangle then.
    auto captions = std::make_shared<std::vector<std::string>>();
    auto done = std::make_shared<bool>(false);
    auto readAndClose = [captions, done] {
      for (const TShownMenuEntry& entry : ShownMenuEntries()) captions->push_back(entry.Caption);
      *done = true;
      CloseShownMenus();
    };
    // The tick returns true to be called again and false to stop. It keeps polling until a menu is
    // up or the reading is done.
    TickFromEventLoop([readAndClose, done] {
      if (*done) return false;
      if (ShownMenu()) readAndClose();
      return !*done;
    });
    command();
    // A command that returns with its menu still open may have given the tick no chance to run, so
    // the menu is read here. The flag then keeps a later tick from appending the captions a second
    // time.
    if (!*done) readAndClose();
    Application->ProcessMessages();
    return *captions;
  }

  // What the dialog the command runs shows, read while it waits for the
  // user, who then presses Escape on it. The toolkit's dialogs show only
  // with no modal hook to answer in their place.
  static std::vector<std::string> DialogShownBy(const std::function<bool()>& command) {
    auto texts = std::make_shared<std::vector<std::string>>();
    auto done = std::make_shared<bool>(false);
    TModalHook hook = SetModalHook({});
    TickFromEventLoop([texts, done] {
      if (*done) return false;
      *texts = ShownDialogTexts();
      // No texts means the dialog is not up yet, so the tick asks to be called again.
      if (texts->empty()) return true;
      CloseShownDialog();
      return false;
    });
    // Execute returns once the tick has closed the dialog. The flag set after it retires a tick
    // that never found one, and the caller then gets an empty list.
    const bool accepted = command();
    *done = true;
    SetModalHook(hook);
    EXPECT_FALSE(accepted) << "Escape chose nothing";
    return *texts;
  }
};

// Only ASCII letters count; the bytes of Cyrillic letters fall outside both ranges.
bool HasLatinLetter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Every text but the names that are the same in every language.
std::vector<std::string> EnglishTexts(const std::vector<std::string>& texts) {
  // One Latin letter is enough to report a text, so a half-translated caption is caught as well.
  // The exemption is for the exact text only.
  std::vector<std::string> english;
  for (const std::string& text : texts)
    if (HasLatinLetter(text) && text != "HTML:") english.push_back(text);
  return english;
}

bool Shows(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Compared as a whole list, so a missing, extra or reordered item fails as surely as an
// untranslated one.
const std::vector<std::string> kEditMenu = {"Отменить", "Повторить", "Вырезать", "Копировать",
                                            "Вставить", "Удалить",   "Выделить все"};

TEST_F(ToolkitTextsTest, TheContextMenuOfEditsAndMemosIsRussian) {
  struct Case {
    const char* what;
    TWinControl* control;
  } cases[] = {
      {"edit", Put<TEdit>(8, 8, 200, 21)},
      {"mask edit", Put<TMaskEdit>(8, 40, 200, 21)},
      {"memo", Put<TMemo>(8, 72, 200, 80)},
  };
  form->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.control->SetFocus();
    EXPECT_EQ(MenuShownBy([&] { SimulateContextMenu(c.control, 10, 10); }), kEditMenu);
  }
}

TEST_F(ToolkitTextsTest, TheMenuOfAScrollBarIsRussian) {
  auto* grid = Put<TStringGrid>(8, 8, 200, 120);
  // Far more cells than a 200 by 120 grid can show, so it has something to scroll in both
  // directions.
  grid->SetColCount(30);
  grid->SetRowCount(100);
  auto* memo = Put<TMemo>(8, 140, 200, 80);
  memo->SetScrollBars(ssBoth);
  // With wrapping on, the long lines would fold to the memo's width and leave nothing to scroll
  // sideways.
  memo->SetWordWrap(false);
  std::string text;
  for (int line = 0; line < 40; ++line) text += std::string(300, 'ж') + "\r\n";
  memo->SetText(text);
  form->Show();
  struct Case {
    bool vertical;
    std::vector<std::string> menu;
  } cases[] = {
      {true,
       {"Прокрутить сюда", "В начало", "В конец", "На страницу вверх", "На страницу вниз", "Прокрутить вверх",
        "Прокрутить вниз"}},
      {false,
       {"Прокрутить сюда", "К левому краю", "К правому краю", "На страницу влево", "На страницу вправо",
        "Прокрутить влево", "Прокрутить вправо"}},
  };
  // The list type is spelled out because the two pointers have different types, from which a
  // braced list cannot deduce one.
  for (TWinControl* control : std::initializer_list<TWinControl*>{grid, memo}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(control == grid ? "grid " : "memo ") + (c.vertical ? "vertical" : "horizontal"));
      // Tells a scroll bar that gave no menu from a menu with the wrong captions.
      bool shown = false;
      EXPECT_EQ(MenuShownBy([&] { shown = SimulateScrollBarContextMenu(control, c.vertical); }), c.menu);
      EXPECT_TRUE(shown);
    }
  }
}

TEST_F(ToolkitTextsTest, TheCloseButtonOfATabTellsItsUseInRussian) {
  auto* pages = Put<TPageControl>(8, 8, 300, 200);
  for (const char* caption : {"Документы", "Адресаты"}) {
    TTabSheet* sheet = pages->AddTabSheet();
    sheet->SetCaption(caption);
  }
  pages->SetOptions({nboShowCloseButtons});
  form->Show();
  for (int tab : {0, 1}) EXPECT_EQ(ShownTabCloseHint(pages, tab), "Закрыть вкладку") << tab;
}

TEST_F(ToolkitTextsTest, TheFindAndReplaceDialogsAreRussian) {
  TModalHook hook = SetModalHook({});
  TFindDialog find(nullptr);
  ASSERT_TRUE(find.Execute());
  EXPECT_EQ(ShownDialogTexts(), (std::vector<std::string>{"Поиск", "Что искать:", "С учетом регистра",
                                                          "Только слово целиком", "Вверх", "Вниз", "Найти далее",
                                                          "Отмена"}));
  // Closed before the replace dialog opens, so that the next reading finds just that one.
  find.CloseDialog();
  TReplaceDialog replace(nullptr);
  ASSERT_TRUE(replace.Execute());
  EXPECT_EQ(ShownDialogTexts(),
            (std::vector<std::string>{"Замена", "Что искать:", "Заменить на:", "С учетом регистра",
                                      "Только слово целиком", "Вверх", "Вниз", "Найти далее", "Заменить",
                                      "Заменить все", "Отмена"}));
  replace.CloseDialog();
  SetModalHook(hook);
}

TEST_F(ToolkitTextsTest, TheFileColourAndFontDialogsAreRussian) {
  TOpenDialog open(nullptr);
  open.SetFilter("Файлы Excel (*.xls)|*.xls|Все файлы (*.*)|*.*");
  TSaveDialog save(nullptr);
  TColorDialog colour(nullptr);
  TFontDialog font(nullptr);
  struct Case {
    const char* what;
    // The lambdas hold the dialogs by reference, so the dialogs are declared before the table and
    // outlive it.
    std::function<bool()> run;
    std::vector<std::string> among;
  } cases[] = {
      {"open",
       [&] { return open.Execute(); },
       {"Открыть", "Отмена", "Папка:", "Имя файла:", "Тип файлов:", "Назад", "Вперед", "На уровень вверх",
        "Создать папку", "Список", "Таблица", "Имя", "Размер", "Тип", "Изменен"}},
      {"save", [&] { return save.Execute(); }, {"Сохранить как", "Сохранить", "Отмена", "Имя файла:"}},
      {"colour",
       [&] { return colour.Execute(); },
       {"Выбор цвета", "ОК", "Отмена", "Основные цвета", "Дополнительные цвета", "Добавить в набор",
        "Взять с экрана", "Тон:", "Насыщ.:", "Ярк.:", "Красный:", "Зеленый:", "Синий:"}},
      {"font",
       [&] { return font.Execute(); },
       {"Выбор шрифта", "ОК", "Отмена", "Шрифт", "Начертание", "Размер", "Видоизменение", "Зачеркнутый",
        "Подчеркнутый", "Образец", "Набор символов"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> texts = DialogShownBy(c.run);
    // An empty list would pass the check for English texts without proving anything.
    ASSERT_FALSE(texts.empty()) << "the dialog never showed";
    EXPECT_EQ(EnglishTexts(texts), std::vector<std::string>{});
    // Just a selection of the captions is looked for, in any order; the check above covers the
    // rest by finding Latin letters.
    for (const std::string& text : c.among) EXPECT_TRUE(Shows(texts, text)) << text;
  }
}

}  // namespace
}  // namespace qel
