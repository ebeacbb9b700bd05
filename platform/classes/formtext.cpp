/*
 * Loads and stores components by way of binary component data, the form TReader and TWriter work
 * on. Text is converted to binary before reading and from binary after writing. The file functions
 * go through a memory stream and share the stream functions' path.
 */
#include "platform/classes/formtext.h"

#include "platform/classes/objecttext.h"
#include "platform/classes/streams.h"

namespace qel {

TComponent* ReadComponentFromText(const std::string& text, TComponent* root,
                                  const TReaderSetup& setup) {
  TTextLineMap lines;
  TStringStream data(ObjectTextToBinary(text, &lines));
  TReader reader(data);
  reader.SetLineMap(&lines);
  // An empty std::function throws when called, and the default setup is empty, hence the test. The
  // hook runs before reading starts, so what it installs applies to the root as well.
  if (setup) setup(reader);
  return reader.ReadRootComponent(root);
}

TComponent* ReadComponentFromStream(TStream& stream, TComponent* root, const TReaderSetup& setup) {
  switch (TestStreamFormat(stream)) {
    case TStreamFormat::Text:
      return ReadComponentFromText(stream.ReadToEnd(), root, setup);
    case TStreamFormat::Binary:
    case TStreamFormat::Resource: {
      TReader reader(stream);
      if (setup) setup(reader);
      return reader.ReadRootComponent(root);
    }
    case TStreamFormat::Unknown:
      break;
  }
  throw EReadError("Invalid stream format");
}

TComponent* ReadComponentResFile(const std::string& fileName, TComponent* root,
                                 const TReaderSetup& setup) {
  TMemoryStream data;
  data.LoadFromFile(fileName);
  return ReadComponentFromStream(data, root, setup);
}

void WriteComponentToStream(TStream& stream, TComponent* component, TComponent* ancestor,
                            const TWriterSetup& setup) {
  TWriter writer(stream);
  if (setup) setup(writer);
  writer.WriteDescendent(component, ancestor);
}

std::string WriteComponentToText(TComponent* component, TComponent* ancestor,
                                 const TWriterSetup& setup) {
  TMemoryStream data;
  WriteComponentToStream(data, component, ancestor, setup);
  return ObjectBinaryToText(data.Bytes());
}

void WriteComponentResFile(const std::string& fileName, TComponent* component) {
  TMemoryStream data;
  WriteComponentToStream(data, component);
  // The file is created after the component has been written to memory, so an error while writing
  // the component leaves an existing file as it was. The header also needs the finished size.
  TFileStream file(fileName, fmCreate);
  WriteResourceHeader(file, component->ClassName(), static_cast<std::int32_t>(data.Size()));
  file.WriteString(data.Bytes());
}

}  // namespace qel
