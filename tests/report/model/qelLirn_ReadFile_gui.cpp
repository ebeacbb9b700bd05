// READFILE: data files of given bytes read into a hand table through key
// scripts, by order and by name, binary and as text, in several encodings;
// the rules that the cell keys build; and files that are empty, cut,
// random or hostile.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Datas.h"
#include "report/model/qelLirn_KeysQuery.h"
#include "report/model/qelLirn_ReadRules.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel {
namespace {

// Writes the value low byte first by shifting, whatever the byte order of the host. The cast to
// unsigned makes the shift of a negative number well defined: -2 becomes FE FF FF FF.
std::string Int32Bytes(std::int32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
  return bytes;
}

// Copies the double's bytes as they lie in memory, so unlike Int32Bytes the order follows the
// host; the two agree on a little-endian machine.
std::string Float8Bytes(double value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);
  return bytes;
}

// Check compares the whole of LastErrText with these texts, so they must match the reader's
// messages exactly.
const char* const kError = "Ошибка при чтении данных";
const char* const kBadFormat = "Задан неверный формат ячейки";

// Read is the entry to the fixture: it writes the bytes, drops the previous run and starts a new
// one. Records and LastErrText then look at what that run left in run_ and pars_, so they describe
// only the latest read.
class LirnReadFile : public test::LirnPageRunTest {
protected:
  void SetUp() override {
    test::LirnPageRunTest::SetUp();
    RegisterLirnQueryKeys();
    RegisterLirnReadFileKeys();
    // Format strings read "[ALIAS.FIELD]" references of the run's sources.
    LirnServices().ExecuteFormat = [](TRF* run, TFormatCommands* format, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t, TCol*, std::int32_t) {
      // Stands in for the format engine. For "[F.n]" the bracket is at 0, the dot at 2 and the
      // closing bracket at 4, which gives the alias "F" and the field "n". A text that does not
      // start with a bracket, or lacks the dot or the closing bracket, comes back unchanged.
      std::string text = Fake(format)->text;
      const auto open = text.find('['), dot = text.find('.'), close = text.find(']');
      if (open != 0 || dot == std::string::npos || close == std::string::npos) return text;
      TLirnData* source = nullptr;
      run->FindData(text.substr(1, dot - 1), source);
      // A null source or field ends as an empty string instead of being dereferenced.
      TLirnField* field = source ? source->FindField(text.substr(dot + 1, close - dot - 1)) : nullptr;
      return field ? field->GetAsString() : std::string();
    };
  }
  void TearDown() override {
    // The lists are cleared in the same order as in Read, the part's before the run's, and both
    // before the base fixture takes the run apart. The check lets a test without a run through.
    if (run_) {
      run_->FCurPart->FDatas.Clear();
      run_->FDatas.Clear();
    }
    test::LirnPageRunTest::TearDown();
  }

  std::string FileName() const { return dir_ + "/data.bin"; }
  void WriteFile(const std::string& bytes) const {
    // Binary mode keeps line ends and other control bytes as given, and truncation removes the
    // tail of a longer file from an earlier read. The stream closes when the function returns, so
    // the bytes are on disk before the script opens the file.
    std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  // Runs "-RepQ "" Fields <fields> ReadFile <file> <rules>" over the bytes;
  // false when the run failed.
  bool Read(const std::string& fields, const std::string& bytes, const std::string& rules,
            const std::string& before = "") {
    WriteFile(bytes);
    // The old run goes first, so records of an earlier read cannot be taken for those of this one.
    // The pointer is reset because the deleted run must not be reached again by the next script or
    // by TearDown.
    if (run_) {
      run_->FCurPart->FDatas.Clear();
      run_->FDatas.Clear();
      delete run_;
      run_ = nullptr;
    }
    // The flag is global and outlives a run; without the reset one failed script would make every
    // later Read return false.
    LirnRunFailed = false;
    // The fields argument brings its own key word, "Fields" or "FieldsFrom", or is empty for a
    // source without declared fields. The before text stands ahead of -RepQ so that it can open
    // sources which the field descriptions refer to.
    RunScript(before + " -RepQ \"\" " + fields + " ReadFile " + FileName() + " " + rules);
    return !LirnRunFailed;
  }
  // Bad data does not fail the run: Read still returns true and the message is found here. A clean
  // read after a bad one must leave it empty, as "header taken" after "header refused" shows.
  std::string LastErrText() const { return pars_->Defs.GetVarValue("LastErrText"); }

  // The records of the hand table, each its values joined by "|": Null and
  // unassigned as "-", dates as yyyy-mm-dd hh:nn:ss.zzz.
  std::vector<std::string> Records() {
    std::vector<std::string> rows;
    // Needs a run, so call it after Read. A missing table and a table without records both give an
    // empty list.
    TLirnData* table = run_->FCurPart->FDatas.GetItem(0);
    if (!table || !table->Records) return rows;
    for (const TLirnRecord& record : table->Records->Items) {
      std::string row;
      for (size_t i = 0; i < record.size(); ++i) {
        const Variant& value = record[i];
        // Null is tested before the type, so "-" marks a value never set while an empty string
        // stays empty; the case "empty length" relies on that difference. Dates get a fixed
        // pattern that shows milliseconds, which the 1/300 second case needs.
        std::string text = value.IsNull() || value.IsEmpty() ? "-"
                           : value.VarType() == varDate
                               ? FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value.AsDate())
                               : VarToStr(value);
        row += (i ? "|" : "") + text;
      }
      rows.push_back(row);
    }
    return rows;
  }

  // One read and its whole outcome: records are written as Records joins them, and an empty error
  // means that no message may be left.
  struct Case {
    std::string name;
    std::string fields;
    std::string bytes;
    std::string rules;
    std::vector<std::string> records;
    std::string error;
  };
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // A failed run leaves Check at once, since its records would mean nothing; wrong records or
      // a wrong error only mark the case, and the next one still runs.
      ASSERT_TRUE(Read(c.fields, c.bytes, c.rules));
      EXPECT_EQ(Records(), c.records);
      EXPECT_EQ(LastErrText(), c.error);
    }
  }
};

// Describes cells such as "A=1;". One case cuts off the first six characters, "Cells ", to put
// another key after that word, so the string must go on starting with it. It must also stay above
// kByName, which is built from it during static initialization in order of definition.
const std::string kCellsByName = "Cells Relation ByName Format * \"Name+'='+Value+';'\"";
const std::string kByName = "FileFormat Data " + kCellsByName;

TEST_F(LirnReadFile, EveryReadFileKeyHasItsHandlers) {
  // Only the rows from parRQRF to parRQRFTop, both included, are judged; keys outside that range
  // may lack handlers here.
  for (const TKeys key : KeysMissingHandlers())
    EXPECT_FALSE(key >= parRQRF && key <= parRQRFTop) << "row " << key;
}

TEST_F(LirnReadFile, EmptyMissingAndUnformattedFilesGiveNothing) {
  // This read only has to finish. The next one, over an empty file, must give neither records nor
  // a message.
  ASSERT_TRUE(Read("Fields \"A\"", "abc", "FileFormat Data Cells Format * Value"));
  ASSERT_TRUE(Read("Fields \"A\"", "", "FileFormat Data Cells Format * Value"));
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(LastErrText(), "");
  Check({
      {"missing", "Fields \"A\"", "", "", {}, ""},
      {"no file format", "Fields \"A\"", "abc", "Cells Format * Value", {}, ""},
      {"header refused", "Fields \"A\"", "XYZabc", "FileFormat \"'HDR'+Data\" Cells Format * Value", {}, kError},
      {"header taken", "Fields \"A\"", "HDRabc;", "FileFormat \"'HDR'+Data\" Cells Format * \"Value+';'\"", {"abc"},
       ""},
  });
  // Read knows only data.bin, so the script is run directly to name a file that does not exist.
  // Such a file counts as one without data, not as an error.
  WriteFile("abc");
  RunScript("-RepQ \"\" Fields A ReadFile " + dir_ + "/none.bin FileFormat Data Cells Format * Value");
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(LastErrText(), "");
}

TEST_F(LirnReadFile, BinaryValuesByOrder) {
  // Without separators the lengths alone divide the bytes: two fields of 4 bytes make a record of
  // 8, so 16 bytes give two records.
  const std::string ints = "FileFormat Data Cells Format \"A,B\" Value DataEncoding \"A,B\" Binary ValueLen \"A,B\" 4";
  // Dates count from this day. DaySec300 takes two integers, days and 1/300 seconds: 1 and 150
  // give 2 January and half a second. As a float, 2.5 gives noon on 3 January.
  const std::string zero = " DateZero \"1900.01.01 00:00:00\"";
  // Bytes are read low first, so 01 02 is 513, and FF FF is 65535 because two bytes are taken as
  // unsigned. Four bytes of 01 make 16843009. Strings holding a zero byte pass their length
  // explicitly, as a plain literal would end at it, and the literal is split after \x00 so that
  // the escape does not swallow the "a" that follows.
  Check({
      {"two int32", "Fields \"A i, B i\"", Int32Bytes(1) + Int32Bytes(-2) + Int32Bytes(3) + Int32Bytes(4), ints,
       {"1|-2", "3|4"}, ""},
      {"unsigned 2 bytes", "Fields \"A i\"", "\x01\x02\xFF\xFF",
       "FileFormat Data Cells Format A Value DataEncoding A Binary ValueLen A 2", {"513", "65535"}, ""},
      {"boolean", "Fields \"B b\"", std::string("\x00\x05", 2),
       "FileFormat Data Cells Format B Value DataEncoding B Binary ValueLen B 1", {"False", "True"}, ""},
      {"float", "Fields \"F f\"", Float8Bytes(1.5) + Float8Bytes(-0.25),
       "FileFormat Data Cells Format F Value DataEncoding F Binary ValueLen F 8", {"1.5", "-0.25"}, ""},
      {"days and 1/300 s", "Fields \"D d\"", Int32Bytes(1) + Int32Bytes(150),
       "FileFormat Data Cells Format D Value DataEncoding D Binary" + zero +
           " DateBinaryFormat DaySec300 ValueLen D 8",
       {"1900-01-02 00:00:00.500"}, ""},
      {"float8 date", "Fields \"D d\"", Float8Bytes(2.5),
       "FileFormat Data Cells Format D Value DataEncoding D Binary" + zero + " ValueLen D 8",
       {"1900-01-03 12:00:00.000"}, ""},
      {"length prefix", "Fields \"S\"", std::string("\x03\x00" "abc\x02\x00" "de", 9),
       "FileFormat Data Cells Format S \"ValLen+Value\" LenBytes S 2", {"abc", "de"}, ""},
      {"empty length", "Fields \"S\"", "x", "FileFormat \"Data+SomeSpace\" Cells Format S \"ValLen+Value\" LenBytes S 0",
       {""}, ""},
      {"top 3 of 10", "Fields \"A i\"", std::string(40, '\x01'),
       "FileFormat Data Top 3 Cells Format A Value DataEncoding A Binary ValueLen A 4",
       {"16843009", "16843009", "16843009"}, ""},
      {"top 0", "Fields \"A i\"", std::string(40, '\x01'),
       "FileFormat Data Top 0 Cells Format A Value DataEncoding A Binary ValueLen A 4", {}, ""},
      {"field without format", "Fields \"A i, B i\"", Int32Bytes(1) + Int32Bytes(2),
       "FileFormat Data Cells Format A Value DataEncoding * Binary ValueLen * 4", {}, ""},
  });
}

TEST_F(LirnReadFile, CellsByName) {
  // A name that comes again starts the next record, and a name without a field, such as C, is
  // passed over. For A=1;B=x;A=2;A=3;B=z; ThroughFields carries x into the second record,
  // MustFields drops that record because B is missing. With FieldsOrdered a step back to an
  // earlier field also starts a record, so B=x;A=1; gives two half-filled ones. Input cut inside a
  // cell keeps the values already read and leaves a message.
  Check({
      {"pairs", "Fields \"A i, B\"", "A=1;B=x;C=2;A=3;B=y;", kByName, {"1|x", "3|y"}, ""},
      {"through", "Fields \"A i, B\"", "A=1;B=x;A=2;A=3;B=z;", "ThroughFields B " + kByName,
       {"1|x", "2|x", "3|z"}, ""},
      {"must", "Fields \"A i, B\"", "A=1;B=x;A=2;A=3;B=z;", "MustFields B " + kByName, {"1|x", "3|z"}, ""},
      {"unordered", "Fields \"A i, B\"", "B=x;A=1;", kByName, {"1|x"}, ""},
      {"ordered", "Fields \"A i, B\"", "B=x;A=1;", "FieldsOrdered On " + kByName, {"-|x", "1|-"}, ""},
      {"ordered through", "Fields \"A i, B\"", "A=1;B=x;B=y;", "ThroughFields A FieldsOrdered Yes " + kByName,
       {"1|x", "1|y"}, ""},
      {"replace in names", "Fields \"A i, B\"", "A_=1;B_=x;", "FileFormat Data Cells ReplaceIn Name \"_\" \"\" " + kCellsByName.substr(6),
       {"1|x"}, ""},
      {"case ignored", "Fields \"X i, a i\"", "a=1;A=2;", kByName, {"-|1", "-|2"}, ""},
      {"case kept", "Fields \"X i, a i\"", "a=1;A=2;",
       "FileFormat Data Cells Relation ByNameSensitive Format * \"Name+'='+Value+';'\"", {"-|1"}, ""},
      {"no common format", "Fields \"A i\"", "A=1;", "FileFormat Data Cells Relation ByName Format A \"Name+'='+Value+';'\"", {}, ""},
      {"top", "Fields \"A i\"", "A=1;A=2;A=3;A=4;", "Top 2 " + kByName, {"1", "2"}, ""},
      {"cut", "Fields \"A i, B\"", "A=1;B", kByName, {"1|-"}, "Досрочное окончание ячейки данных"},
  });
}

TEST_F(LirnReadFile, PartsOfFormats) {
  const std::string data = " Cells Relation ByName Format * \"Name+'='+Value+';'\"";
  // WhiteSpace takes tab, CR and LF but not a blank, and Symbs takes a run of the listed
  // characters in any order. A Value with no length and nothing after it to end it gives a record
  // without a value. With Data twice the first takes all cells, so the second fails, yet the
  // records stay.
  Check({
      {"white space", "Fields \"A i\"", "\t\r\nXA=1;", "FileFormat \"WhiteSpace+'X'+Data\"" + data, {"1"}, ""},
      {"blank is no white space", "Fields \"A i\"", " XA=1;", "FileFormat \"WhiteSpace+'X'+Data\"" + data, {},
       kError},
      {"symbols", "Fields \"A i\"", ";,;A=1;", "FileFormat \"Symbs(;,)+Data\"" + data, {"1"}, ""},
      {"some space last", "Fields \"A i\"", "A=1;", "FileFormat \"Data+SomeSpace\"" + data, {"1"}, ""},
      {"value last", "Fields \"A\"", "<abc", "FileFormat Data Cells Format A \"'<'+Value\"", {"-"}, ""},
      {"bad part", "Fields \"A\"", "abc", "FileFormat Data Cells Format A \"Symbs(;\"", {}, kBadFormat},
      {"bad file format", "Fields \"A\"", "abc", "FileFormat \"Symbs(;+Data\" Cells Format A Value", {},
       kBadFormat},
      {"binary without length", "Fields \"A i\"", "abcd",
       "FileFormat Data Cells Format A Value DataEncoding A Binary", {}, kBadFormat},
      {"null format without length", "Fields \"A i\"", std::string("\x04", 1) + Int32Bytes(7),
       "FileFormat Data Cells NullFormat A Value Format A \"ValLen+Value\" LenBytes A 1 DataEncoding A Binary",
       {"7"}, ""},
      {"data twice", "Fields \"A\"", "a;b;", "FileFormat \"Data+Data\" Cells Format A \"Value+';'\"",
       {"a", "b"}, kError},
  });
}

TEST_F(LirnReadFile, TextValues) {
  const std::string cells = "FileFormat Data Cells Format \"A,B\" \"Value+';'\" ";
  // Fields and records are numbered from 0, so B is field 1 of record 0. Counted from one, byte 3
  // is where 1.5 begins after "x;".
  const std::string badB = "Ошибка при чтении значения поля №1 \"B\", в записи №0, порядковый номер байта: 3";
  // A time without a date falls on 1899-12-30, day zero of the date type. Among the boolean words
  // "yes" is true, but "1" is false.
  Check({
      {"decimal point", "Fields \"A, B f\"", "x;1.5;", cells + "DataEncoding B Ansi SeparatorDecimal \".\"",
       {"x|1.5"}, ""},
      {"decimal comma", "Fields \"A, B f\"", "x;1,5;", cells + "DataEncoding B Ansi SeparatorDecimal \",\"",
       {"x|1.5"}, ""},
      {"date", "Fields \"A, B d\"", "x;05/03/2024;",
       cells + "DataEncoding B Ansi DateType Date DateFormat \"DD/MM/YYYY\" SeparatorDate \"/\"",
       {"x|2024-03-05 00:00:00.000"}, ""},
      {"time", "Fields \"A, B d\"", "x;10:30:15;",
       cells + "DataEncoding B Ansi DateType Time DateFormat \"hh:nn:ss\" SeparatorTime \":\"",
       {"x|1899-12-30 10:30:15.000"}, ""},
      {"boolean words", "Fields \"A b, B b\"", "yes;1;", cells, {"True|False"}, ""},
  });
  // The value 1.5 is refused both without a separator rule and with a comma as the separator. The
  // record is dropped whole, although its field A was read.
  for (const char* rules : {"", "DataEncoding B Ansi SeparatorDecimal \",\""}) {
    SCOPED_TRACE(rules);
    ASSERT_TRUE(Read("Fields \"A, B f\"", "x;1.5;", cells + rules));
    EXPECT_TRUE(Records().empty());
    // The four extra characters are the two line breaks that close the first part of the message;
    // the text after them is only searched for its heading.
    EXPECT_EQ(LastErrText().substr(0, badB.size() + 4), badB + "\r\n\r\n");
    EXPECT_NE(LastErrText().find("С сообщением: "), std::string::npos);
  }
  // The records read before a bad value stay.
  ASSERT_TRUE(Read("Fields \"A, B f\"", "x;1;y;1.5;", cells));
  // In x;1;y;1.5; the second record fails at B, so "y" is lost with it and only the first record
  // remains.
  EXPECT_EQ(Records(), std::vector<std::string>{"x|1"});
  EXPECT_EQ(LastErrText().rfind("Ошибка при чтении значения поля №1 \"B\", в записи №1,", 0), 0u) << LastErrText();
}

TEST_F(LirnReadFile, Encodings) {
  const std::string cells = "FileFormat Data Cells Format S \"Value+';'\" DataEncoding S ";
  // Each encoding must give the same word. The UTF-16 bytes are six characters of two bytes, low
  // byte first, then one odd byte 41 and a one-byte semicolon: the end mark is sought as a single
  // byte, and the odd byte adds nothing to the value.
  Check({
      {"utf-16", "Fields \"S\"", std::string("\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04\x41;", 14),
       cells + "Unicode", {"Привет"}, ""},
      {"cp866", "Fields \"S\"", "\x8F\xE0\xA8\xA2\xA5\xE2;", cells + "OEM", {"Привет"}, ""},
      {"koi8-r", "Fields \"S\"", "\xF0\xD2\xC9\xD7\xC5\xD4;", cells + "KOI8R", {"Привет"}, ""},
      {"iso", "Fields \"S\"", "\xBF\xE0\xD8\xD2\xD5\xE2;", cells + "ISO", {"Привет"}, ""},
      {"ansi", "Fields \"S\"", "Привет;", cells + "ANSI", {"Привет"}, ""},
  });
}

TEST_F(LirnReadFile, RulesAndTheirNarrowing) {
  // The fields A (filter BIN) and B (no filter), made from describing records.
  const std::string described =
      "-Open F \"\" Fields \"n, t, u, l, f\" Vals \"A, s, yes, -1, BIN\" Vals \"B, s, yes, -1, \"";
  const std::string fields =
      "FieldsFrom F Name \"[F.n]\" Type \"[F.t]\" Nullable \"[F.u]\" ValueLen \"[F.l]\" Filter \"[F.f]\"";
  const std::string cells = "FileFormat Data Cells Format * \"Value+';'\" ";
  const struct {
    const char* rules;
    const char* record;
  } cases[] = {
      {"DataEncoding * OEM For \"FILTER:bin\"", "п|\xAF"},
      {"DataEncoding * OEM For \"FILTER:BIN\" For NotNullAble", "\xAF|\xAF"},
      {"DataEncoding \"A,B\" OEM SeparatorDecimal \",\"", "п|п"},
      {"Format A \"'<'+Value+';'\" Format A \"Value+';'\"", "\xAF|\xAF"},
  };
  // Byte AF is "п" in OEM and stays AF without an encoding rule, so each record shows which fields
  // a rule reached. The filter name matches in any case. Adding NotNullAble leaves no field, since
  // A is nullable. In the last case the second Format replaces the first, otherwise the missing
  // "<" would stop the read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rules);
    ASSERT_TRUE(Read(fields, "\xAF;\xAF;", cells + c.rules, described));
    EXPECT_EQ(Records(), std::vector<std::string>{c.record});
  }
  // Two FORs keep two rules: both apply to a field both match, the later
  // overriding; one that does not match leaves the other's format.
  ASSERT_TRUE(Read(fields, "<\xAF;\xAF;", cells + "Format A \"'<'+Value+';'\" Format A \"Value+';'\" For Nullable",
                   described));
  // The later format matches and has no "<" part, so the character becomes part of the value.
  EXPECT_EQ(Records(), std::vector<std::string>{"<\xAF|\xAF"});
  ASSERT_TRUE(Read(fields, "<\xAF;\xAF;",
                   cells + "Format A \"'<'+Value+';'\" Format A \"Value+';'\" For NotNullAble", described));
  // A is nullable, so the later format does not apply and the first one consumes the "<".
  EXPECT_EQ(Records(), std::vector<std::string>{"\xAF|\xAF"});
  ASSERT_TRUE(Read(fields, "\xAF;\xAF;", cells + "Format A \"'<'+Value+';'\" For Nullable Format A \"Value+';'\" For Nullable",
                   described));
  EXPECT_EQ(Records(), std::vector<std::string>{"\xAF|\xAF"});

  // Separators and encodings by name and by type.
  ASSERT_TRUE(Read("Fields \"A f, B\"", "1,5;\xAF;",
                   "FileFormat Data Cells Format * \"Value+';'\" DataEncoding \"A,B\" OEM SeparatorDecimal \",\""));
  EXPECT_EQ(Records(), std::vector<std::string>{"1.5|п"});
  ASSERT_TRUE(Read("Fields \"A f, B f\"", "1.5;2.5;",
                   "FileFormat Data Cells Format * \"Value+';'\" DataEncodingByType Float Other SeparatorDecimal \".\""));
  // The separator reaches both fields through their type; neither is named in a rule.
  EXPECT_EQ(Records(), std::vector<std::string>{"1.5|2.5"});
  // By name a field's own format lends only its lengths and encoding.
  ASSERT_TRUE(Read("Fields \"A, B\"", "A=\xAF;B=\xAF;", kByName + " Format A \"'zz'\" DataEncoding A OEM"));
  EXPECT_EQ(Records(), std::vector<std::string>{"п|\xAF"});
}

TEST_F(LirnReadFile, BadArgumentsEndTheRunAndQuerySourcesPassOver) {
  for (const char* rules : {"Top x", "Cells ValueLen A x", "Cells DataEncoding A Binary DateZero x"}) {
    // The -Let at the end of the script shows how far it got: an empty Z proves that the bad
    // argument stopped the run before it. These reads must come before the one below, which sets
    // Z.
    EXPECT_FALSE(Read("Fields \"A\"", "abc", std::string("FileFormat Data ") + rules + " -Let Z 1")) << rules;
    EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "") << rules;
  }
  // Without declared fields the source is an ordinary query, so the same "Top x" is passed over
  // and the script reaches -Let.
  ASSERT_TRUE(Read("", "abc", "FileFormat Data Top x Cells Format * Value DataEncoding * Binary For All "
                              "SeparatorDecimal \",\" -Let Z 1"));
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
}

// Hostile files: random bytes under each encoding and files cut at every
// byte give records and an error text, never a read past the data.
TEST_F(LirnReadFile, RandomAndCutFilesAreReadSafely) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(512, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  for (const char* encoding : {"Binary", "Unicode", "OEM", "ANSI", "KOI8R"}) {
    SCOPED_TRACE(encoding);
    const std::string typed = std::string(" DataEncoding * ") + encoding + " ValueLen \"A,B\" 4";
    // Only the end of the run is required here; what the noise yields as records or messages is
    // left open.
    ASSERT_TRUE(Read("Fields \"A i, B f, C d, D\"", noise, "FileFormat Data Cells Format * \"Value+';'\"" + typed));
    ASSERT_TRUE(Read("Fields \"A i, B f, C d, D\"", noise, kByName + typed));
    ASSERT_TRUE(Read("Fields \"A i, B\"", noise, "FileFormat Data Cells Format * \"ValLen+Value\" LenBytes * 2" + typed));
  }
  // A record is 4 + 8 = 12 bytes, so the 24 bytes hold two.
  const std::string whole = Int32Bytes(1) + Float8Bytes(2.5) + Int32Bytes(3) + Float8Bytes(4.5);
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(Read("Fields \"A i, B f\"", whole.substr(0, cut),
                     "FileFormat Data Cells Format * Value DataEncoding * Binary ValueLen A 4 ValueLen B 8"));
    // Only complete records count: a cut at 16 leaves one whole record and the A of the next,
    // which is dropped.
    EXPECT_EQ(Records().size(), cut / 12);
    // A cut between values, at remainder 0 or 4, is not a value error; a cut within one is. So 16
    // gives no such message and 13 does.
    const bool inside = cut % 12 != 0 && cut % 12 != 4;
    EXPECT_EQ(LastErrText().rfind("Ошибка при чтении значения поля", 0) == 0, inside) << LastErrText();
  }
  const std::string text = "A=1;B=xy;A=22;B=z;";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(Read("Fields \"A i, B\"", text.substr(0, cut), kByName));
  }
}

TEST_F(LirnReadFile, HugeLengthsAndLongFilesCostNoMoreThanTheirBytes) {
  // The prefix claims FFFFFFFF bytes while three follow, so the read must end in a value error for
  // field 0.
  ASSERT_TRUE(Read("Fields \"S\"", "\xFF\xFF\xFF\xFF" "abc",
                   "FileFormat Data Cells Format S \"ValLen+Value\" LenBytes S 4"));
  EXPECT_EQ(LastErrText().rfind("Ошибка при чтении значения поля №0 \"S\"", 0), 0u) << LastErrText();
  // Ten megabytes without a single "=" never complete a name, so the whole file is one unfinished
  // cell.
  ASSERT_TRUE(Read("Fields \"A\"", std::string(10 * 1024 * 1024, 'a'), kByName));
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(LastErrText(), "Досрочное окончание ячейки данных");
}


// Random rules over random bytes: every read ends, whatever the formats
// (a Name part may turn the field back, parts may take no byte).
TEST_F(LirnReadFile, RandomRulesOverRandomBytesAlwaysEnd) {
  std::mt19937 random(11);
  // The index is drawn modulo 10, which must stay equal to the number of parts. The empty literal
  // matches without taking a byte, which tries whether the reader still moves on.
  const char* const parts[] = {"Value", "Name", "SomeSpace", "WhiteSpace", "Symbs(;=)",
                               "ValLen", "'='", "';'", "'ab'", "''"};
  const char* const fileFormats[] = {"Data", "WhiteSpace+Data+SomeSpace", "SomeSpace+'ab'+Data+Symbs(;)"};
  const char* const encodings[] = {"Binary", "Unicode", "OEM", "ANSI"};
  // Joins the drawn parts with "+"; a count of 0 gives an empty string. It draws from the same
  // generator as the loop, so an extra draw here changes all later rounds.
  const auto format = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? "+" : "") + std::string(parts[random() % 10]);
    return text;
  };
  for (int round = 0; round < 800; ++round) {
    std::string bytes(random() % 40, '\0');
    // The literal has exactly ten characters, the zero byte included, and is made of names,
    // separators and control bytes that the formats can match.
    for (char& c : bytes) c = "A=;ab1\x00\x02\xFF\t"[random() % 10];
    const std::string nullFormat = random() % 2 ? format(static_cast<int>(random() % 3)) : "";
    std::string rules = std::string("FileFormat \"") + fileFormats[random() % 3] + "\" " +
                        (random() % 2 ? "Top 3 " : "") + (random() % 2 ? "ThroughFields B MustFields A " : "") +
                        "Cells Relation " + (random() % 2 ? "ByName" : "ByOrder") + " Format * \"" +
                        format(1 + static_cast<int>(random() % 4)) + "\"";
    if (!nullFormat.empty()) rules += " NullFormat * \"" + nullFormat + "\"";
    // Gives lengths from -1 to 2. The cast comes before the subtraction because the generator is
    // unsigned and 0 - 1 would wrap to a huge number.
    rules += " LenBytes * " + std::to_string(static_cast<int>(random() % 4) - 1);
    if (random() % 2) rules += " ValueLen * " + std::to_string(static_cast<int>(random() % 6) - 1);
    rules += std::string(" DataEncoding * ") + encodings[random() % 4];
    SCOPED_TRACE(rules);
    // No records are compared: a round passes when the read returns and the run has not failed.
    ASSERT_TRUE(Read("Fields \"A i, B, C f, D d, E b\"", bytes, rules));
  }
}

}  // namespace
}  // namespace qel
