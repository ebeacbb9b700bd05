/*
 * Packs documents into zlib streams for blob columns and unpacks them again. On the way in, a file
 * or memory stream becomes one byte string, goes through CompressBytes, is wrapped in a temporary
 * stream and is loaded into a field or a parameter. On the way out, BlobUtilDocument tries to
 * decompress the field's bytes and falls back to the bytes as stored, and the readers and
 * SaveBlobToFile build on that answer. The functions share no state, and failures come back partly
 * as false or nil and partly as exceptions from the stream classes.
 */
#include "data/qelblobutil.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "data/qeldsutil.h"
#include "platform/classes/streams.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/files.h"

namespace qel {

// ---- Compression --------------------------------------------------------------------------

std::string CompressBytes(const std::string& bytes) {
  // compressBound covers data that does not shrink.
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::string compressed(length, '\0');
  const int result = compress2(reinterpret_cast<Bytef*>(compressed.data()), &length,
                               reinterpret_cast<const Bytef*>(bytes.data()),
                               static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION);
  // Any zlib failure is reported as lack of memory: the buffer has the size compressBound asked
  // for, so a short buffer is not expected here.
  if (result != Z_OK) throw EOutOfMemory("Out of memory");
  // compress2 has replaced length, first the buffer's capacity, with the bytes really written;
  // without the cut the blob would end in padding zeros.
  compressed.resize(length);
  return compressed;
}

// The uncompressed length is not stored: the output grows as the stream asks.
bool DecompressBytes(const std::string& compressed, std::string& bytes) {
  // The zeroed structure makes zlib use its default allocators, and total_out starts at 0, which
  // the loop uses as its write offset.
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  // A first guess of four times the input, but at least 1024: 100 bytes start with 1024, 1000
  // bytes with 4000. Doubling does the rest, so the minimum also keeps an empty input from
  // starting at size 0, which doubling could not grow.
  std::string output(std::max<std::size_t>(compressed.size() * 4, 1024), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    if (stream.total_out == output.size()) output.resize(output.size() * 2);
    // Set anew in each round because resize may have moved the buffer; total_out is where the
    // previous round stopped.
    stream.next_out = reinterpret_cast<Bytef*>(output.data() + stream.total_out);
    stream.avail_out = static_cast<uInt>(output.size() - stream.total_out);
    result = inflate(&stream, Z_NO_FLUSH);
    // Room ran out: the next round grows the buffer.
    if (result == Z_BUF_ERROR && stream.avail_out == 0) result = Z_OK;
  }
  const std::size_t length = stream.total_out;
  inflateEnd(&stream);
  // Only a stream decoded to its end counts. Empty or truncated input stops with Z_BUF_ERROR while
  // output room is left, plain bytes with a data error, and the partial output is dropped.
  if (result != Z_STREAM_END) return false;
  output.resize(length);
  bytes = std::move(output);
  return true;
}

namespace {

std::unique_ptr<TMemoryStream> BlobUtilStreamOf(const std::string& bytes) {
  std::unique_ptr<TMemoryStream> stream(Create<TMemoryStream>());
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<Int64>(bytes.size()));
  // Writing leaves the position at the end, and a reader starting there would get nothing.
  stream->SetPosition(0);
  return stream;
}

// A nil stream counts as an empty one, so the CompressStream functions then store the zlib stream
// of zero bytes, not an empty blob.
std::string BlobUtilBytesOf(TMemoryStream* stream) { return stream ? stream->Bytes() : std::string(); }

std::string BlobUtilFieldBytes(TField* field) {
  TMemoryStream stream;
  field->SaveToStream(stream);
  return stream.Bytes();
}

Int64 BlobUtilFieldSize(TField* field) {
  if (field->Is<TBlobField>()) return static_cast<TBlobField*>(field)->BlobSize();
  // Other fields have no size to ask for here, so the content is written out once just to be
  // measured.
  return static_cast<Int64>(BlobUtilFieldBytes(field).size());
}

// Clears the field and loads the stream; whether the field holds all of it.
bool BlobUtilLoadField(TField* field, TMemoryStream* stream) {
  field->Clear();
  stream->SetPosition(0);
  field->LoadFromStream(*stream);
  // Both sizes are of the compressed bytes. A field that kept fewer than it was given shows up
  // here as false.
  return BlobUtilFieldSize(field) == stream->Size();
}

void BlobUtilLoadParam(TParam* param, TMemoryStream* stream) {
  stream->SetPosition(0);
  param->LoadFromStream(*stream, ftBlob);
}

// The decompressed document, or false with the raw bytes.
bool BlobUtilDocument(TField* field, std::string& bytes) {
  const std::string raw = BlobUtilFieldBytes(field);
  if (DecompressBytes(raw, bytes)) return true;
  bytes = raw;
  return false;
}

bool BlobUtilWriteFile(const std::string& fileName, const std::string& bytes) {
  try {
    TFileStream file(fileName, fmCreate);
    // An empty document skips the write but still leaves a new, empty file.
    if (!bytes.empty()) file.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    return true;
  } catch (const Exception&) {
    return false;
  }
}

std::string BlobUtilConfirmSetting() {
  IrParams* params = RootEnv ? RootEnv->Params.Get() : nullptr;
  // Without a running environment the answer is "0", which makes SaveBlobToFile overwrite without
  // asking.
  return params ? params->ReadString("Confirm", "FileDocExists", "0") : std::string("0");
}

}  // namespace

// ---- Files in -----------------------------------------------------------------------------

TMemoryStream* ReadFileCompressed(const std::string& fileName, Integer expectedSize) {
  TFileStream file(fileName, fmOpenRead);
  const Int64 size = file.Size();
  // Checked before anything is read or compressed; LoadFileToBlobField and its siblings turn this
  // nil into false and leave their target alone.
  if (size < 0 || (expectedSize != -1 && size != expectedSize)) return nullptr;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0) file.ReadBuffer(bytes.data(), size);
  // Ownership passes to the caller; the callers in this unit put the stream straight into a
  // unique_ptr.
  return BlobUtilStreamOf(CompressBytes(bytes)).release();
}

bool LoadFileToBlobField(const std::string& fileName, TField* blobField, Integer expectedSize) {
  std::unique_ptr<TMemoryStream> stream(ReadFileCompressed(fileName, expectedSize));
  return stream && BlobUtilLoadField(blobField, stream.get());
}

bool LoadFileToParam(const std::string& fileName, TParam* param, Integer expectedSize) {
  std::unique_ptr<TMemoryStream> stream(ReadFileCompressed(fileName, expectedSize));
  if (!stream) return false;
  BlobUtilLoadParam(param, stream.get());
  return true;
}

bool LoadFileToDataSetParam(const std::string& fileName, TObject* dataSet,
                            const std::string& paramName, Integer expectedSize) {
  std::unique_ptr<TMemoryStream> stream(ReadFileCompressed(fileName, expectedSize));
  if (!stream) return false;
  LoadParamFromStream(dataSet, paramName, stream.get());
  return true;
}

// ---- Streams in ---------------------------------------------------------------------------

bool CompressStreamToField(TMemoryStream* stream, TField* blobField) {
  auto compressed = BlobUtilStreamOf(CompressBytes(BlobUtilBytesOf(stream)));
  return BlobUtilLoadField(blobField, compressed.get());
}

bool CompressStreamToParam(TMemoryStream* stream, TParam* param) {
  auto compressed = BlobUtilStreamOf(CompressBytes(BlobUtilBytesOf(stream)));
  BlobUtilLoadParam(param, compressed.get());
  return true;
}

bool CompressStreamToDataSetParam(TMemoryStream* stream, TObject* dataSet,
                                  const std::string& paramName) {
  auto compressed = BlobUtilStreamOf(CompressBytes(BlobUtilBytesOf(stream)));
  LoadParamFromStream(dataSet, paramName, compressed.get());
  return true;
}

// ---- Documents out ---------------------------------------------------------------------------

std::string ReadCompressedBlob(TField* blobField) {
  std::string bytes;
  // The answer can be ignored because bytes is filled in both cases: with the document, or with
  // the raw content.
  BlobUtilDocument(blobField, bytes);
  return bytes;
}

TMemoryStream* ReadCompressedBlobStream(TField* blobField) {
  return BlobUtilStreamOf(ReadCompressedBlob(blobField)).release();
}

bool SaveBlobToFile(const std::string& fileName, TField* blobField, bool compressedOnly) {
  std::string bytes;
  // With compressedOnly the result is true although no file was written, so true does not prove
  // that the file exists.
  if (!BlobUtilDocument(blobField, bytes)) return compressedOnly || BlobUtilWriteFile(fileName, bytes);
  try {
    // The tests run from left to right, so the question appears only if the setting asks for it
    // and there is a file to lose. Any answer other than 6 leaves the file and still returns true.
    if (BlobUtilConfirmSetting() != "0" && FileExists(fileName) &&
        AskYesNo("Обнаружена предыдущая версия документа (возможно не сохраненная). "
                 "Открыть документ из базы данных?\r"
                 "Если ответить 'Да', то предыдущая версия будет утеряна.") != 6)
      return true;
  } catch (const Exception&) {
    return false;
  }
  return BlobUtilWriteFile(fileName, bytes);
}

}  // namespace qel
