// Reading and writing components as form text, binary component data and
// ".DFM" files (binary data after a resource header).
//
// For a reader with hooks or a reader of one's own class, read the text
// through the conversion and give the reader its line map:
//
//   TTextLineMap lines;
//   TStringStream data(ObjectTextToBinary(text, &lines));
//   MyReader reader(data);            // overrides FindMethodInstance, say
//   reader.SetLineMap(&lines);        // errors then name the text's lines
//   reader.OnPropertyNotFound = ...;
//   reader.ReadRootComponent(component);
#pragma once

#include <functional>
#include <string>

#include "platform/classes/component.h"
#include "platform/classes/reader.h"
#include "platform/classes/writer.h"

namespace qel {

class TStream;

using TReaderSetup = std::function<void(TReader& reader)>;
using TWriterSetup = std::function<void(TWriter& writer)>;

// Reads form text into `root`, or into a new component of the registered
// class the text names when `root` is nil. Syntax errors raise EParserError
// before anything is touched; errors while reading name the component, the
// property and the line, and free what the read created.
TComponent* ReadComponentFromText(const std::string& text, TComponent* root = nullptr,
                                  const TReaderSetup& setup = {});
// Reads a component from the stream's position, in whichever form it is
// stored: form text, binary data, or binary data after a resource header.
TComponent* ReadComponentFromStream(TStream& stream, TComponent* root = nullptr,
                                    const TReaderSetup& setup = {});
// A ".DFM" file (or a file holding form text).
TComponent* ReadComponentResFile(const std::string& fileName, TComponent* root = nullptr,
                                 const TReaderSetup& setup = {});

// Form text of the component; with an ancestor, only what differs from it.
std::string WriteComponentToText(TComponent* component, TComponent* ancestor = nullptr,
                                 const TWriterSetup& setup = {});
// Binary component data at the stream's position.
void WriteComponentToStream(TStream& stream, TComponent* component, TComponent* ancestor = nullptr,
                            const TWriterSetup& setup = {});
// A ".DFM" file: binary data after a resource header named as the class.
void WriteComponentResFile(const std::string& fileName, TComponent* component);

}  // namespace qel
