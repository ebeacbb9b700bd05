/*
 * Supplies Russian wording for the texts that Qt's own widgets and dialogs request through the
 * application's translators. A constant table pairs a translation context and an English source
 * text with the Russian text, and a QTranslator subclass answers look-ups straight from it, with
 * no file to load. InstallToolkitTexts builds a chain of two: Qt's own Russian catalogue when it
 * can be loaded, and the table on top of it. A look-up reaches the table first and moves on to the
 * catalogue when the table returns a null string.
 */
#include "platform/ui/toolkittexts_p.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <string_view>

namespace qel::detail {

namespace {

// One row of the table. Context and source form the key together: the same English text can stand
// in several contexts, as "Open" does under QPlatformTheme and QFileDialog, and each context needs
// its own row.
struct ToolkitText {
  // A view over a string literal, so the row owns nothing, and comparing it with a C string
  // compares characters, not addresses.
  std::string_view context;
  std::string_view source;
  // Must end in a zero unit, as a string literal does, because translate passes no length to
  // QString::fromUtf16.
  const char16_t* russian;
};

// Keyed by the toolkit's class (its translation context) and its English
// text, "&" marks and "%1" places included.
constexpr ToolkitText kToolkitTexts[] = {
    // The context menus of one-line edits and of memos.
    {"QLineEdit", "&Undo", u"&Отменить"},
    {"QLineEdit", "&Redo", u"&Повторить"},
    {"QLineEdit", "Cu&t", u"&Вырезать"},
    {"QLineEdit", "&Copy", u"&Копировать"},
    {"QLineEdit", "&Paste", u"Вст&авить"},
    {"QLineEdit", "Delete", u"&Удалить"},
    {"QLineEdit", "Select All", u"Выделить &все"},
    {"QWidgetTextControl", "&Undo", u"&Отменить"},
    {"QWidgetTextControl", "&Redo", u"&Повторить"},
    {"QWidgetTextControl", "Cu&t", u"&Вырезать"},
    {"QWidgetTextControl", "&Copy", u"&Копировать"},
    {"QWidgetTextControl", "Copy &Link Location", u"Копировать &адрес ссылки"},
    {"QWidgetTextControl", "&Paste", u"Вст&авить"},
    {"QWidgetTextControl", "Delete", u"&Удалить"},
    {"QWidgetTextControl", "Select All", u"Выделить &все"},
    {"QAbstractSpinBox", "&Select All", u"Выделить &все"},
    {"QAbstractSpinBox", "&Step up", u"&Больше"},
    {"QAbstractSpinBox", "Step &down", u"&Меньше"},
    // The context menu of scroll bars.
    {"QScrollBar", "Scroll here", u"Прокрутить сюда"},
    {"QScrollBar", "Left edge", u"К левому краю"},
    {"QScrollBar", "Top", u"В начало"},
    {"QScrollBar", "Right edge", u"К правому краю"},
    {"QScrollBar", "Bottom", u"В конец"},
    {"QScrollBar", "Page left", u"На страницу влево"},
    {"QScrollBar", "Page up", u"На страницу вверх"},
    {"QScrollBar", "Page right", u"На страницу вправо"},
    {"QScrollBar", "Page down", u"На страницу вниз"},
    {"QScrollBar", "Scroll left", u"Прокрутить влево"},
    {"QScrollBar", "Scroll up", u"Прокрутить вверх"},
    {"QScrollBar", "Scroll right", u"Прокрутить вправо"},
    {"QScrollBar", "Scroll down", u"Прокрутить вниз"},
    // The close buttons of tabs.
    {"CloseButton", "Close Tab", u"Закрыть вкладку"},
    // The standard buttons of the toolkit's dialogs and boxes, worded as
    // the program's own message boxes word them.
    {"QPlatformTheme", "OK", u"ОК"},
    {"QPlatformTheme", "Save", u"Сохранить"},
    {"QPlatformTheme", "Save All", u"Сохранить все"},
    {"QPlatformTheme", "Open", u"Открыть"},
    {"QPlatformTheme", "&Yes", u"&Да"},
    {"QPlatformTheme", "Yes to &All", u"Да для &всех"},
    {"QPlatformTheme", "&No", u"&Нет"},
    {"QPlatformTheme", "N&o to All", u"Н&ет для всех"},
    {"QPlatformTheme", "Abort", u"Прервать"},
    {"QPlatformTheme", "Retry", u"Повторить"},
    {"QPlatformTheme", "Ignore", u"Пропустить"},
    {"QPlatformTheme", "Close", u"Закрыть"},
    {"QPlatformTheme", "Cancel", u"Отмена"},
    {"QPlatformTheme", "Discard", u"Не сохранять"},
    {"QPlatformTheme", "Help", u"Справка"},
    {"QPlatformTheme", "Apply", u"Применить"},
    {"QPlatformTheme", "Reset", u"Сбросить"},
    {"QPlatformTheme", "Restore Defaults", u"По умолчанию"},
    {"QMessageBox", "Show Details...", u"Подробности..."},
    {"QMessageBox", "Hide Details...", u"Скрыть подробности..."},
    // The file dialog.
    {"QFileDialog", "Open", u"Открыть"},
    {"QFileDialog", "Save As", u"Сохранить как"},
    {"QFileDialog", "&Open", u"&Открыть"},
    {"QFileDialog", "&Save", u"&Сохранить"},
    {"QFileDialog", "&Choose", u"&Выбрать"},
    {"QFileDialog", "Look in:", u"Папка:"},
    {"QFileDialog", "File &name:", u"&Имя файла:"},
    {"QFileDialog", "Files of type:", u"&Тип файлов:"},
    {"QFileDialog", "Back", u"Назад"},
    {"QFileDialog", "Forward", u"Вперед"},
    {"QFileDialog", "Parent Directory", u"На уровень вверх"},
    {"QFileDialog", "Create New Folder", u"Создать папку"},
    {"QFileDialog", "List View", u"Список"},
    {"QFileDialog", "Detail View", u"Таблица"},
    {"QFileDialog", "&Rename", u"&Переименовать"},
    {"QFileDialog", "&Delete", u"&Удалить"},
    {"QFileDialog", "Show &hidden files", u"Показывать &скрытые файлы"},
    {"QFileDialog", "&New Folder", u"&Новая папка"},
    {"QFileDialog", "New Folder", u"Новая папка"},
    {"QFileDialog", "Directory:", u"Папка:"},
    {"QFileDialog", "All Files (*)", u"Все файлы (*)"},
    {"QFileDialog", "My Computer", u"Компьютер"},
    {"QFileDialog", "Remove", u"Убрать"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", u"%1 уже существует.\nЗаменить его?"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     u"%1\nФайл не найден.\nПроверьте, правильно ли указано имя файла."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     u"%1\nПапка не найдена.\nПроверьте, правильно ли указано имя папки."},
    {"QFileDialog", "Are you sure you want to delete '%1'?", u"Удалить «%1»?"},
    {"QFileDialog", "Could not delete directory.", u"Не удалось удалить папку."},
    {"QFileSystemModel", "Name", u"Имя"},
    {"QFileSystemModel", "Size", u"Размер"},
    {"QFileSystemModel", "Type", u"Тип"},
    {"QFileSystemModel", "Kind", u"Тип"},
    {"QFileSystemModel", "Date Modified", u"Изменен"},
    {"QFileSystemModel", "My Computer", u"Компьютер"},
    {"QFileSystemModel", "Computer", u"Компьютер"},
    {"QAbstractFileIconProvider", "Folder", u"Папка"},
    {"QAbstractFileIconProvider", "File", u"Файл"},
    {"QAbstractFileIconProvider", "%1 File", u"Файл %1"},
    {"QAbstractFileIconProvider", "Drive", u"Диск"},
    // The colour dialog.
    {"QColorDialog", "Select Color", u"Выбор цвета"},
    {"QColorDialog", "Hu&e:", u"&Тон:"},
    {"QColorDialog", "&Sat:", u"&Насыщ.:"},
    {"QColorDialog", "&Val:", u"&Ярк.:"},
    {"QColorDialog", "&Red:", u"&Красный:"},
    {"QColorDialog", "&Green:", u"&Зеленый:"},
    {"QColorDialog", "Bl&ue:", u"С&иний:"},
    {"QColorDialog", "A&lpha channel:", u"&Прозрачность:"},
    {"QColorDialog", "&HTML:", u"&HTML:"},
    {"QColorDialog", "&Basic colors", u"&Основные цвета"},
    {"QColorDialog", "&Custom colors", u"&Дополнительные цвета"},
    {"QColorDialog", "&Add to Custom Colors", u"&Добавить в набор"},
    {"QColorDialog", "&Pick Screen Color", u"&Взять с экрана"},
    // The font dialog.
    {"QFontDialog", "Select Font", u"Выбор шрифта"},
    {"QFontDialog", "&Font", u"&Шрифт"},
    {"QFontDialog", "Font st&yle", u"&Начертание"},
    {"QFontDialog", "&Size", u"&Размер"},
    {"QFontDialog", "Effects", u"Видоизменение"},
    {"QFontDialog", "Stri&keout", u"&Зачеркнутый"},
    {"QFontDialog", "&Underline", u"&Подчеркнутый"},
    {"QFontDialog", "Sample", u"Образец"},
    {"QFontDialog", "Wr&iting System", u"&Набор символов"},
    {"QFontDatabase", "Any", u"Любой"},
    {"QFontDatabase", "Latin", u"Латиница"},
    {"QFontDatabase", "Cyrillic", u"Кириллица"},
    {"QFontDatabase", "Greek", u"Греческий"},
    {"QFontDatabase", "Symbol", u"Символы"},
    {"QFontDatabase", "Normal", u"Обычный"},
    {"QFontDatabase", "Bold", u"Полужирный"},
    {"QFontDatabase", "Italic", u"Курсив"},
    {"QFontDatabase", "Oblique", u"Наклонный"},
    {"QFontDatabase", "Bold Italic", u"Полужирный курсив"},
    {"QFontDatabase", "Light", u"Светлый"},
    {"QFontDatabase", "Demi Bold", u"Полужирный"},
    {"QFontDatabase", "Black", u"Черный"},
};

// Answers from the table; nothing (a null string) for a text it does not
// hold, so the toolkit asks the translation installed under it.
class ProgramToolkitTexts final : public QTranslator {
public:
  using QTranslator::QTranslator;

  // Scans the table from the top and returns the first row whose context and source both match
  // exactly, letter case, "&" and dots included. ("QLineEdit", "Cu&t") gives "&Вырезать", while
  // ("QLineEdit", "Cut") finds no row. The disambiguation and the plural count stay unnamed and
  // play no part, so one row serves every use of its text within a context. A "%1" comes back
  // untouched for the caller to fill.
  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    // The comparisons below build a string_view from each pointer, which is undefined for null, so
    // a missing context or text counts as not found.
    if (!context || !sourceText) return {};
    for (const ToolkitText& text : kToolkitTexts)
      if (text.context == context && text.source == sourceText) return QString::fromUtf16(text.russian);
    // Null and not merely empty: Qt goes on to the next translator after a null string, but would
    // take an empty one as the translation and show a blank label.
    return {};
  }

  // QTranslator reports itself empty while it has no catalogue loaded, and this class answers
  // without one. Returning false makes installTranslator report success and send the language
  // change event for this translator too.
  bool isEmpty() const override { return false; }
};

}  // namespace

// Needs the application object to exist, since installing a translator requires it and both
// translators become its children, destroyed with it. Each call adds translators to the chain
// anew, so one call is enough.
void InstallToolkitTexts() {
  QCoreApplication* application = QCoreApplication::instance();
  // The last one installed is asked first: the toolkit's translation (when
  // the system has it) answers only what the program's table leaves.
  auto* toolkit = new QTranslator(application);
  // load returns false when the catalogue is not found in Qt's translations directory. That
  // translator would have nothing to answer with, so it is deleted at once and not kept under the
  // application until exit.
  if (toolkit->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(toolkit);
  else
    delete toolkit;
  // Installed last, whatever the outcome above, so the table's wording wins where both know a
  // text. In the opposite order the catalogue would override it.
  QCoreApplication::installTranslator(new ProgramToolkitTexts(application));
}

}  // namespace qel::detail
