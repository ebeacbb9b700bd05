/*
 * Checks the conversion of form descriptions from text to binary and back. Value cases go through
 * RoundTrip and compare the rewritten text; error cases compare the message together with its line
 * number. The other tests cover the map from binary offsets to text lines, the recognition of a
 * stream's format, resource headers, and several components read from one stream.
 */
#include "platform/classes/objecttext.h"

#include <gtest/gtest.h>

#include <string>

namespace qel {
namespace {

// The binary form keeps values, not spellings, so a text can return written differently; this is
// why the cases below list both the text read and the text written.
std::string RoundTrip(const std::string& text) { return ObjectBinaryToText(ObjectTextToBinary(text)); }

// Where this program reads or writes differently from the reference
// conversion: each on purpose, each kept stable here.
TEST(ObjectText, ValuesKeptAsTheProgramNeedsThem) {
  // In the second row the codes 209, 247, 184 and 242 are the windows-1251 bytes of the word that
  // comes back. In the third, 1055 is above 255 and makes the whole value wide, so the last letter
  // is written by its character code, 1103. A currency of 3 gains a decimal: 3.0c.
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      // windows-1251 letters stay readable; codes below 256 are bytes of the
      // program's code page, not characters of a wide text.
      {"  A = 'Счёт'#13'№'\n", "  A = 'Счёт'#13'№'\n"},
      {"  A = #209#247#184#242\n", "  A = 'Счёт'\n"},
      {"  A = 'x' + #1055 + 'я'\n", "  A = 'x'#1055#1103\n"},
      // Typed floats of binary forms written elsewhere keep their type.
      {"  A = 1.5s\n  B = 12.3456c\n  C = 45000.25d\n  D = -0.5\n",
       "  A = 1.5s\n  B = 12.3456c\n  C = 45000.25d\n  D = -0.5\n"},
      {"  A = 1E300\n  B = 3c\n  C = 0.1s\n", "  A = 1E300\n  B = 3.0c\n  C = 0.1s\n"},
      // Collection items with their order, child positions.
      {"  A = <\n    item [3]\n      X = 1\n    end>\n", "  A = <\n    item [3]\n      X = 1\n    end>\n"},
      {"  A = {}\n  B = ()\n  C = <>\n  D = []\n", "  A = {}\n  B = ()\n  C = <>\n  D = []\n"},
  };
  for (const auto& c : cases) {
    std::string text = std::string("object F: TF\n") + c.text + "end\n";
    EXPECT_EQ(RoundTrip(text), std::string("object F: TF\n") + c.written + "end\n") << c.text;
  }
}

TEST(ObjectText, ErrorsNameTheLineOfTheText) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"object F: TF\r\n  A = 1\r\n  B = #\r\nend\r\n", "Invalid string constant on line 3"},
      {"object F: TF\n  A = #65536\nend\n", "Invalid string constant on line 2"},
      {"object F: TF\n  A = 'x'#\nend\n", "Invalid string constant on line 2"},
      {"object F: TF\n  A = $\nend\n", "Invalid integer on line 2"},
      {"object F: TF\n  A = 99999999999999999999\nend\n", "Invalid property value on line 2"},
      {"object F: TF\n  A = 1.5.5\nend\n", "Invalid property value on line 2"},
      {"object F: TF [x]\nend\n", "Number expected on line 1"},
      {"object F: TF\n  A = {\n    00 11\n    2}\nend\n", "Invalid binary value on line 4"},
      {"object F: TF\n  A = (\n    (\n", "')' expected on line 4"},
  };
  for (const auto& c : cases) {
    try {
      ObjectTextToBinary(c.text);
      ADD_FAILURE() << c.text;
    } catch (const EParserError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.text;
    }
  }
  // Names are stored behind a length byte, which can state 255 at most; 256 letters are one too
  // many.
  std::string name(256, 'N');
  EXPECT_THROW(ObjectTextToBinary("object " + name + ": TF\nend\n"), EParserError);
}

TEST(ObjectText, LinesOfTheTextAreMappedToTheBinaryForm) {
  TTextLineMap lines;
  std::string binary = ObjectTextToBinary("object F: TF\n\n  A = 1\n  object G: TG\n    B = 'x'\n  end\nend\n", &lines);
  // What stands before the first component comes from no line of the text, and 0 says so. The
  // component itself begins at offset 4.
  EXPECT_EQ(lines.LineAt(0), 0);
  EXPECT_EQ(lines.LineAt(4), 1);  // the header of F
  // Finds a name by its length byte and letters. The literal is split because A and B are
  // hexadecimal digits and would otherwise be read as part of the escape; T is not one, so
  // "\x02TG" can stay whole.
  EXPECT_EQ(lines.LineAt(binary.find("\x01" "A")), 3);
  EXPECT_EQ(lines.LineAt(binary.find("\x02TG")), 4);
  EXPECT_EQ(lines.LineAt(binary.find("\x01" "B")), 5);
}

TEST(ObjectText, FormsAreRecognisedAndResourceHeadersSkipped) {
  std::string binary = ObjectTextToBinary("object F: TF\n  A = 1\nend\n");
  TMemoryStream withHeader;
  WriteResourceHeader(withHeader, "tf", static_cast<std::int32_t>(binary.size()));
  withHeader.WriteString(binary);
  // Text is recognised by its first word, in any letter case and after blank lines. Only the
  // beginning is compared, so "objects" counts as text too.
  struct Case {
    std::string bytes;
    TStreamFormat format;
  } cases[] = {
      {binary, TStreamFormat::Binary},
      {withHeader.Bytes(), TStreamFormat::Resource},
      {"\r\n  Inherited F: TF\nend\n", TStreamFormat::Text},
      {"inline F: TF\nend\n", TStreamFormat::Text},
      {"objects", TStreamFormat::Text},
      {"TPF", TStreamFormat::Unknown},
      {"", TStreamFormat::Unknown},
  };
  for (const auto& c : cases) {
    TStringStream stream(c.bytes);
    stream.SetPosition(0);
    EXPECT_EQ(TestStreamFormat(stream), c.format) << c.bytes;
    // Recognition must put the position back, or the reader that follows would miss the start of
    // the form.
    EXPECT_EQ(stream.Position(), 0);
  }
  // Writing left the position at the end. After the rewind, ObjectBinaryToText passes over the
  // resource header by itself.
  withHeader.SetPosition(0);
  TStringStream text;
  ObjectBinaryToText(withHeader, text);
  EXPECT_EQ(text.DataString(), "object F: TF\n  A = 1\nend\n");

  // Five bytes are too few for a complete header, and "plain" does not begin with one.
  TStringStream truncated(std::string(withHeader.Bytes(), 0, 5));
  EXPECT_THROW(SkipResourceHeader(truncated), EInvalidImage);
  TStringStream noForm("plain");
  EXPECT_THROW(ObjectResourceToText(noForm, text), EInvalidImage);
}

TEST(ObjectText, ConversionLeavesTheInputAfterTheComponent) {
  TStringStream input("object F: TF\nend\nobject G: TG\nend\n");
  TMemoryStream first, second;
  // Each call stops right behind the end of one component, so the second one starts at G.
  ObjectTextToBinary(input, first);
  ObjectTextToBinary(input, second);
  EXPECT_EQ(ObjectBinaryToText(second.Bytes()), "object G: TG\nend\n");
}

}  // namespace
}  // namespace qel
