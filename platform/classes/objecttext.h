// The two forms of stored component data and the conversions between them.
//
// The binary form starts with the signature "TPF0" and holds, per component,
// an optional flags prefix, the class name, the component name, the
// properties (name and typed value) up to a null value, and the child
// components up to a null byte. The textual form is the one people edit:
//
//   object Form1: TForm1
//     Caption = 'Счёт'#13#10'второй' + ' строкой'
//     Anchors = [akLeft, akTop]
//     Lines.Strings = (
//       'a'
//       'b')
//     Columns = <
//       item
//         Width = 5
//       end>
//     Data = {
//       0102AABB}
//     Link = DataModule1.Query1
//     object Button1: TButton [2]
//       OnClick = Button1Click
//     end
//   end
//
// Errors in the text are EParserError "<what> on line N".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"

namespace qel {

QEL_DECLARE_EXCEPTION(EParserError, Exception);

// Value types of the binary form, numbered as the library numbers them.
enum TValueType : std::uint8_t {
  vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5,
  vaString = 6, vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11,
  vaLString = 12, vaNil = 13, vaCollection = 14, vaSingle = 15, vaCurrency = 16,
  vaDate = 17, vaWString = 18, vaInt64 = 19, vaUTF8String = 20, vaUString = 21,
};

// Flags of a component header: inherited from an ancestor form, placed at a
// given child position, an inline frame.
enum TFilerFlag : std::uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

// "TPF0" as the library reads it: the first four bytes of the binary form.
extern const char FilerSignature[4];

// Where each property and component of a converted text began, so that
// errors found later in the binary form can name the line of the text.
class TTextLineMap {
public:
  void Add(std::int64_t binaryOffset, int line);
  // The line of the last entry at or before the offset; 0 when none.
  int LineAt(std::int64_t binaryOffset) const;
  bool Empty() const { return entries_.empty(); }

private:
  struct Entry {
    std::int64_t offset;
    int line;
  };
  std::vector<Entry> entries_;
};

// Reads one component of the textual form from Input's position and writes
// its binary form to Output. Raises EParserError; the line map, when given,
// learns the lines (offsets relative to Output's position at the start).
void ObjectTextToBinary(TStream& input, TStream& output, TTextLineMap* lines = nullptr);
// Reads one binary component (skipping a resource header when one is there)
// and writes its textual form. Raises EReadError for a damaged binary form.
void ObjectBinaryToText(TStream& input, TStream& output);

// The same over texts.
std::string ObjectTextToBinary(const std::string& text, TTextLineMap* lines = nullptr);
std::string ObjectBinaryToText(const std::string& binary);

// The resource header that precedes binary forms in ".DFM" files: 0xFF, the
// resource type 10 as a 16-bit number, the resource name ending with a zero
// byte, 16-bit flags and the 32-bit size of the data.
bool HasResourceHeader(TStream& stream);  // looks without moving
// Skips the header when there is one; raises EInvalidImage "Invalid stream
// format" when the stream holds neither a header nor the signature.
void SkipResourceHeader(TStream& stream);
void ObjectResourceToText(TStream& input, TStream& output);
// Writes a resource header for a binary form of Size bytes named Name.
void WriteResourceHeader(TStream& stream, const std::string& name, std::int32_t size);

// What the first bytes of a stream hold, without moving it.
enum class TStreamFormat { Unknown, Binary, Text, Resource };
TStreamFormat TestStreamFormat(TStream& stream);

}  // namespace qel
