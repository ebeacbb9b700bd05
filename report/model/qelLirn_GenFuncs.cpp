/*
 * Evaluates formula functions whose answers depend on their arguments, the program's date settings
 * and the file system. Each handler reads its arguments by position, works out one value and
 * stores it in result; nothing is kept between calls. GeneralFuncDefs ties a script name to a
 * handler, an argument count and a help text, and that one array feeds both the registration and
 * GeneralFunctionTable. The list functions delegate to GetNextWord and GetWordByOrder, which can
 * also be called directly from C++. Input that has no valid answer, such as a number too large to
 * convert, ends in an exception.
 */
#include "report/model/qelLirn_GenFuncs.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelmessages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Funcs.h"

namespace qel {

namespace {

using TGenArgs = std::span<Variant>;

const Variant& GenArg(TGenArgs args, std::size_t index) { return HandlerArg(args, index); }
std::string GenText(TGenArgs args, std::size_t index) { return GenArg(args, index).AsString(); }

// Zero, False and the empty text are values here; only Empty and Null count as missing.
bool GenNoValue(const Variant& value) { return value.IsEmpty() || value.IsNull(); }

// ---- Dates ------------------------------------------------------------------------

void InvDateFunc(Variant& result, TObject*, TGenArgs args) {
  // Read with the program's own date settings, never the machine's locale.
  const TDateTime date = StrToDate(GenText(args, 0), ProgramFormatSettings());
  // The year comes first with padded month and day, so 5 March 2024 gives 2024.03.05 and the texts
  // sort in date order.
  result = Variant(FormatDateTime("yyyy.mm.dd", date));
}

// Year, month and day of a date argument; all 0 for Empty and Null.
void DecodeDateArg(const Variant& value, Word& year, Word& month, Word& day) {
  // The callers pass uninitialised words, so they must be cleared before the test below can skip
  // the decoding.
  year = month = day = 0;
  if (!GenNoValue(value)) DecodeDate(value.AsDate(), year, month, day);
}

// The values index the parts array in DatePartFunc, so the order here and there must stay the
// same.
enum TDatePart { dpDay, dpMonth, dpYear };

// One body serves three table entries; the template argument picks the part at compile time
// because a handler is a plain function pointer and cannot carry a setting.
template <TDatePart Part>
void DatePartFunc(Variant& result, TObject*, TGenArgs args) {
  Word year, month, day;
  DecodeDateArg(GenArg(args, 0), year, month, day);
  const Word parts[] = {day, month, year};
  result = Variant(static_cast<std::int32_t>(parts[Part]));
}

// Counts calendar months from the first date to the second and ignores the days: 31 January to 1
// February gives 1, while 1 to 31 January gives 0. November 2023 to February 2024 is 12 + 2 - 11 =
// 3, and swapping the dates gives -3. A missing date enters as year 0 and month 0.
void GetDifMonthFunc(Variant& result, TObject*, TGenArgs args) {
  Word year1, month1, day1, year2, month2, day2;
  DecodeDateArg(GenArg(args, 0), year1, month1, day1);
  DecodeDateArg(GenArg(args, 1), year2, month2, day2);
  result = Variant((year2 - year1) * 12 + month2 - month1);
}

// Counts from 1 for 1 January, so 1 March is 60 in a common year and 61 in a leap year. The
// argument goes straight to AsDate, without the missing-value test that the date parts have.
void DayOfYearFunc(Variant& result, TObject*, TGenArgs args) {
  result = Variant(static_cast<std::int32_t>(DayOfTheYear(GenArg(args, 0).AsDate())));
}

// ---- Values -----------------------------------------------------------------------

void IfIsFunc(Variant& result, TObject*, TGenArgs args) {
  // Both sides are compared as the text VariantToStr makes of them, so values of different types
  // match when they print alike. The answer is the original argument, with its own type, not that
  // text.
  const Variant& value = GenArg(args, 0);
  result = VariantToStr(value) == VariantToStr(GenArg(args, 1)) ? GenArg(args, 2) : value;
}

// Replaces Empty as well as Null; zero and the empty text pass through unchanged.
void IsNullFunc(Variant& result, TObject*, TGenArgs args) {
  const Variant& value = GenArg(args, 0);
  result = GenNoValue(value) ? GenArg(args, 1) : value;
}

// The remainder takes the sign of the number, so -3 % 2 is -1; testing for "not 0" instead of
// "equals 1" keeps negative odd numbers odd.
void OddFunc(Variant& result, TObject*, TGenArgs args) {
  result = Variant(GenArg(args, 0).AsInt64() % 2 != 0);
}

// Compares variants instead of converting to a number first. Whatever is neither above nor equal
// to zero ends as -1.
void SignFunc(Variant& result, TObject*, TGenArgs args) {
  const Variant& value = GenArg(args, 0);
  const Variant zero(std::int32_t{0});
  result = Variant(VarCompare(value, zero) > 0 ? 1 : value == zero ? 0 : -1);
}

// The script puts the amount first, but BuildSumString wants the currency names first, so argument
// 0 moves behind 1 to 6. Arguments 3 to 5 are the three grammatical forms of the currency word and
// must keep their order.
void BuildSumStringFunc(Variant& result, TObject*, TGenArgs args) {
  const TGrammarForms forms{GenText(args, 3), GenText(args, 4), GenText(args, 5)};
  result = Variant(BuildSumString(GenText(args, 1), GenText(args, 2), forms,
                                  GenArg(args, 6).AsBoolean(), GenArg(args, 0).AsDouble(),
                                  GenArg(args, 7).AsBoolean()));
}

void ReplaceFunc(Variant& result, TObject*, TGenArgs args) {
  result = Variant(ReplaceAll(GenText(args, 0), GenText(args, 1), GenText(args, 2)));
}

void GetNextWordFunc(Variant& result, TObject*, TGenArgs args) {
  result = Variant(GetNextWord(GenText(args, 0), GenText(args, 1), GenText(args, 2)));
}

void GetWordByOrderFunc(Variant& result, TObject*, TGenArgs args) {
  result = Variant(GetWordByOrder(GenText(args, 0), GenArg(args, 1).AsInteger(), GenText(args, 2)));
}

// ---- Numbers ----------------------------------------------------------------------

std::int64_t WholeToInt64(double whole) {
  // 2^63 is exact as a double; anything at or beyond it does not fit.
  if (!(std::fabs(whole) < 9223372036854775808.0))
    throw EIntOverflow("Integer overflow");
  // A cast of a double outside the range is undefined behaviour, so the test must come first.
  // Because it is written as a negation it also stops NaN, which compares false with everything;
  // taken by absolute value, it refuses -2^63 too.
  return static_cast<std::int64_t>(whole);
}

// Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2.
void TruncFunc(Variant& result, TObject*, TGenArgs args) {
  result = Variant(WholeToInt64(std::trunc(GenArg(args, 0).AsDouble())));
}

// For example, 1.5 and 2.5 both give 2, and 3.5 gives 4.
void RoundFunc(Variant& result, TObject*, TGenArgs args) {
  // The default rounding mode rounds an exact half to the even neighbour.
  result = Variant(WholeToInt64(std::nearbyint(GenArg(args, 0).AsDouble())));
}

void IntToBinIntFunc(Variant& result, TObject*, TGenArgs args) {
  // The conversion to a 32-bit integer would keep the low bits of a wider
  // number; four bytes cannot hold it, so it is refused.
  const std::int64_t value = GenArg(args, 0).AsInt64();
  if (value < INT32_MIN || value > INT32_MAX)
    throw EVariantOverflowError(
        "Range check error while converting variant of type (Int64) into type (Integer)");
  // Negative numbers keep their two's complement pattern: -2 becomes FFFFFFFE in hexadecimal.
  const auto bits = static_cast<std::uint32_t>(value);
  std::string bytes(4, '\0');
  // The shifts run 24, 16, 8, 0, which puts the high byte first on every platform: 258 gives the
  // bytes 0, 0, 1, 2. The text can hold zero bytes, so its length must be used, not a terminator.
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(bits >> (24 - 8 * i));
  result = Variant(bytes);
}

// ---- Files ------------------------------------------------------------------------

void FileExistsFunc(Variant& result, TObject*, TGenArgs args) {
  result = Variant(FileExists(GenText(args, 0)));
}

void DirectoryExistsFunc(Variant& result, TObject*, TGenArgs args) {
  result = Variant(DirectoryExists(GenText(args, 0)));
}

void ExtractFilePathFunc(Variant& result, TObject*, TGenArgs args) {
  result = Variant(ExtractFilePath(GenText(args, 0)));
}

void ExtractFileNameFunc(Variant& result, TObject*, TGenArgs args) {
  result = Variant(ExtractFileName(GenText(args, 0)));
}

// The flag is handed on as a number; the help text in the table lists the values 0 to 3 and what
// each one tests.
void FileAccessFunc(Variant& result, TObject*, TGenArgs args) {
  result = Variant(FileAccessible(GenText(args, 0), GenArg(args, 1).AsInteger()));
}

// Formulas find a function by the name given here, so renaming an entry breaks the formulas that
// use it. The count must cover the highest argument the handler reads: BuildSumString reads 0 to 7
// and declares 8.
const TLirnFuncDef GeneralFuncDefs[] = {
    {"InvDate", &InvDateFunc, 1,
     "Lirn-источник. ('<дата>'). Преобразует дату в строку вида ГГГГ.ММ.ДД"},
    {"GetDay", &DatePartFunc<dpDay>, 1, "Lirn-источник. (<дата>). День месяца даты"},
    {"GetMonth", &DatePartFunc<dpMonth>, 1, "Lirn-источник. (<дата>). Месяц даты"},
    {"GetYear", &DatePartFunc<dpYear>, 1, "Lirn-источник. (<дата>). Год даты"},
    {"GetDifMonth", &GetDifMonthFunc, 2,
     "Lirn-источник. (<дата1>,<дата2>). Разница в месяцах между датами"},
    {"DayOfYear", &DayOfYearFunc, 1, "Lirn-источник. (<дата>). Номер дня в году"},
    {"IfIs", &IfIsFunc, 3,
     "Lirn-источник. (<значение>,<сравнение>,<замена>). Возвращает <замена>, если строка "
     "<значение> равна строке <сравнение>, иначе <значение>"},
    {"IsNull", &IsNullFunc, 2,
     "Lirn-источник. (<значение>,<замена>). Возвращает <замена>, если <значение> Null"},
    {"Odd", &OddFunc, 1, "Lirn-источник. (<целое число>). Проверяет число на нечетность"},
    {"Sign", &SignFunc, 1, "Lirn-источник. (<число>). Знак числа: 1, 0 или -1"},
    {"BuildSumString", &BuildSumStringFunc, 8,
     "Lirn-источник. (<сумма>,'<Руб.>','<Коп.>','<рубль>','<рубля>','<рублей>',<выводить "
     "копейки>,<мужской род>). Сумма прописью."},
    {"Replace", &ReplaceFunc, 3,
     "Lirn-источник. ('<строка>','<что>','<чем>'). Заменяет все вхождения <что> на <чем>"},
    {"GetNextWord", &GetNextWordFunc, 3,
     "Lirn-источник. ('<список>','<слово>','<разделитель>'). Слово списка, следующее за "
     "<слово>"},
    {"GetWordByOrder", &GetWordByOrderFunc, 3,
     "Lirn-источник. ('<список>',<номер>,'<разделитель>'). Слово списка с номером <номер>"},
    {"Trunc", &TruncFunc, 1, "Lirn-источник. (<число>). Целая часть числа"},
    {"Round", &RoundFunc, 1, "Lirn-источник. (<число>). Число, округленное до целого"},
    {"IntToBinInt", &IntToBinIntFunc, 1,
     "Lirn-источник. (<целое число>). Преобразует целое число в 4 байта его бинарной записи. "
     "Причем первыми идут старшие байты числа."},
    {"FileExists", &FileExistsFunc, 1,
     "Lirn-источник. ('<имя файла>'). Проверяет существование файла"},
    {"DirectoryExists", &DirectoryExistsFunc, 1,
     "Lirn-источник. ('<имя каталога>'). Проверяет существование каталога"},
    {"ExtractFilePath", &ExtractFilePathFunc, 1,
     "Lirn-источник. ('<имя файла>'). Путь к файлу"},
    {"ExtractFileName", &ExtractFileNameFunc, 1,
     "Lirn-источник. ('<имя файла>'). Имя файла без пути"},
    {"FileAccess", &FileAccessFunc, 2,
     "Lirn-источник. (<имя файла>,<флаг доступа>). Проверяет указанный файл на возможность "
     "доступа. <флаг доступа> - указывает проверяемый тип доступа к файлу: 0 - просто получить "
     "свойства файла, 1 - чтение, 2 - запись, 3 - чтение и запись"},
};

}  // namespace

// Puts a separator in front of the list and around the word, so that only a whole word matches,
// the first one included. The last word has no separator after it and is therefore not found,
// which gives the empty answer. A word that occurs twice is found at its first place, so a list
// can be walked this way only if its words differ.
std::string GetNextWord(const std::string& list, const std::string& previous,
                        const std::string& separator) {
  int start = 1;
  if (!previous.empty()) {
    const int found = Pos(separator + previous + separator, separator + list);
    if (found == 0) return std::string();
    // The position found counts the added front separator, which cancels the one after the word.
    // In "a,bc,d" with "bc" the match is at 3, and 3 + 1 + 2 = 6 is where "d" starts in the list
    // itself.
    start = found + static_cast<int>(separator.size() + previous.size());
  }
  const int end = PosEx(separator, list, start);
  // No further separator means the word runs to the end; the length asked for is then larger than
  // needed and Copy stops at the end of the list.
  return end == 0 ? Copy(list, start, static_cast<int>(list.size())) : Copy(list, start, end - start);
}

// Steps over index - 1 separators and returns what stands before the next one. Two separators in a
// row enclose an empty word that counts: in "x;;z" word 2 is empty and word 3 is "z".
std::string GetWordByOrder(const std::string& list, int index, const std::string& separator) {
  if (index <= 0) return std::string();
  int start = 1;
  for (int k = 1; k < index; ++k) {
    const int found = PosEx(separator, list, start);
    if (found == 0) return std::string();
    start = found + static_cast<int>(separator.size());
  }
  const int end = PosEx(separator, list, start);
  return end == 0 ? Copy(list, start, static_cast<int>(list.size())) : Copy(list, start, end - start);
}

// The span refers to the static array, so it stays valid for the whole run of the program.
std::span<const TLirnFuncDef> GeneralFunctionTable() { return GeneralFuncDefs; }

void RegisterGeneralFunctions() { RegisterLirnFuncs(GeneralFuncDefs); }

}  // namespace qel
