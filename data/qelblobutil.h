// Documents and other files kept compressed in blob columns.
//
// A stored blob is exactly the zlib stream (RFC 1950, default level) of the
// document's bytes: no header of the program's own, no stored length, no file
// name. A blob that is not a zlib stream is read as the plain bytes it is, so
// documents stored uncompressed still read back.
#pragma once

#include <string>

#include "platform/rtl/systypes.h"

namespace qel {

class TField;
class TMemoryStream;
class TObject;
class TParam;

// The whole file compressed into a new stream at position 0, which the caller
// frees; nil when the file's size differs from ExpectedSize (-1: any size).
// A file that cannot be read raises the class library's file error.
TMemoryStream* ReadFileCompressed(const std::string& fileName, Integer expectedSize);
// The file compressed into the blob field; whether the field then holds all
// of it. False when ReadFileCompressed gives nothing.
bool LoadFileToBlobField(const std::string& fileName, TField* blobField, Integer expectedSize);
// The file compressed into the parameter as a blob; false without a stream.
bool LoadFileToParam(const std::string& fileName, TParam* param, Integer expectedSize);
// The same for the named parameter of a data set (qeldsutil.h).
bool LoadFileToDataSetParam(const std::string& fileName, TObject* dataSet,
                            const std::string& paramName, Integer expectedSize);

// The stream's whole contents compressed into a field, a parameter or a data
// set's parameter. The field answers whether it holds all the bytes.
bool CompressStreamToField(TMemoryStream* stream, TField* blobField);
bool CompressStreamToParam(TMemoryStream* stream, TParam* param);
bool CompressStreamToDataSetParam(TMemoryStream* stream, TObject* dataSet,
                                  const std::string& paramName);

// The document a blob field holds: its bytes decompressed, or the raw bytes
// when they are not a zlib stream; "" for an empty blob.
std::string ReadCompressedBlob(TField* blobField);
// The same in a new stream at position 0, which the caller frees.
TMemoryStream* ReadCompressedBlobStream(TField* blobField);

// Writes the document to the file. A blob that does not decompress is
// written raw, or, with CompressedOnly, not at all. When the start parameter
// Confirm/FileDocExists is not "0" and the file exists, the user is asked
// first; No keeps the file. False when asking or writing failed.
bool SaveBlobToFile(const std::string& fileName, TField* blobField, bool compressedOnly);

// The one-call compression and decompression of whole buffers. Decompression
// answers false (result untouched) for bytes that are not a zlib stream.
std::string CompressBytes(const std::string& bytes);
bool DecompressBytes(const std::string& compressed, std::string& bytes);

}  // namespace qel
