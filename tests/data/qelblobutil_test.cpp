/*
 * Checks the compressed blob helpers against an in-memory table and temporary files: filling
 * fields and parameters, reading them back and saving a field to disk. The fixture keeps one
 * appended row open during a test, so the field can be assigned at will, and gives the test a
 * directory that is removed afterwards. The saving test also installs its own settings and a modal
 * hook, so the question about replacing a file is answered in code, without a window.
 */
#include "data/qelblobutil.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "platform/classes/intf.h"
#include "platform/classes/streams.h"
#include "platform/db/memdataset.h"
#include "platform/db/params.h"
#include "platform/ui/forms.h"
#include "tests/data/datatest.h"

namespace qel {
namespace {

// Start parameters that answer one setting.
class TBlobUtilParams : public TInterfacedObject, public IrParams {
  QEL_CLASS(TBlobUtilParams, TInterfacedObject)

public:
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) override {
    // Both section and name must match; any other request gets the caller's default back.
    return section == "Confirm" && ident == "FileDocExists" ? fileDocExists : defaultValue;
  }
  std::string GetParam(const std::string&) override { return std::string(); }
  Integer ReadInteger(const std::string&, const std::string&, Integer defaultValue) override {
    return defaultValue;
  }
  // These three forward to TInterfacedObject, so calls made through IrParams reach the same
  // reference count as calls made through the object.
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TInterfacedObject::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return TInterfacedObject::AddRef(); }
  std::int32_t Release() override { return TInterfacedObject::Release(); }

  // "0" replaces existing files silently, "1" asks first.
  std::string fileDocExists = "0";
};

}  // namespace

QEL_RTTI(TBlobUtilParams) {
  c.Implements<IrParams>();
}

namespace {

std::string BlobTestRead(const std::filesystem::path& path) {
  // Binary mode keeps "\r\n" as it is on Windows, where text mode would change it and spoil exact
  // comparisons.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void BlobTestWrite(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct BlobUtilTest : ::testing::Test {
  std::filesystem::path dir;
  std::unique_ptr<TMemDataSet> table = datatest::OwnTable({{"DATA", ftBlob}});
  // Must stay below table, since members are initialised in declaration order and this one is
  // looked up in it.
  TField* blob = table->FieldByName("DATA");

  void SetUp() override {
    // The test's name is part of the path, which keeps the tests of this fixture out of each
    // other's files.
    dir = std::filesystem::temp_directory_path() /
          ("qel-blob-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    // A field can be assigned only while its data set is in an editing state; Append opens such a
    // row, and TearDown cancels it.
    table->Append();
  }
  void TearDown() override {
    table->Cancel();
    std::filesystem::remove_all(dir);
  }
  // Writes the bytes under that name, replacing an earlier file, and returns the full path. A loop
  // may therefore reuse one name.
  std::string File(const std::string& name, const std::string& bytes) {
    const auto path = dir / name;
    BlobTestWrite(path, bytes);
    return path.string();
  }
};

std::string RandomBytes(std::size_t count) {
  std::mt19937 random(12345);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

TEST_F(BlobUtilTest, FilesRoundTripExactlyThroughAField) {
  const std::string text = "Договор № 5\r\nСумма: 1 000,00 руб.\r\n";
  const std::string binary = RandomBytes(3 * 1024 * 1024);
  // Three cases: text that compresses, random bytes that do not, and an empty file, which must
  // still produce a valid zlib stream.
  for (const std::string& bytes : {text, binary, std::string()}) {
    ASSERT_TRUE(LoadFileToBlobField(File("doc.bin", bytes), blob, -1));
    // What the field holds is the zlib stream of the bytes, nothing more.
    std::string stored = blob->AsString();
    // On entry uncompress reads this as the room available. With exactly the expected size, a
    // stream that holds more fails with Z_BUF_ERROR instead of passing.
    uLongf length = static_cast<uLongf>(bytes.size());
    std::string inflated(bytes.size(), '\0');
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                         reinterpret_cast<const Bytef*>(stored.data()), stored.size()),
              Z_OK);
    EXPECT_TRUE(inflated == bytes);
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
    EXPECT_TRUE(ReadCompressedBlob(blob) == bytes);
    // The caller owns the returned stream, which is already positioned at its start.
    std::unique_ptr<TMemoryStream> stream(ReadCompressedBlobStream(blob));
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_TRUE(stream->Bytes() == bytes);
  }
}

TEST_F(BlobUtilTest, PlainAndEmptyBlobsReadAsTheyAre) {
  blob->SetAsString("просто текст");
  EXPECT_EQ(ReadCompressedBlob(blob), "просто текст");
  // A zlib header with broken data after it.
  blob->SetAsString(std::string("\x78\x9C\x01\x02\x03", 5));
  // The header alone does not decide: when decompression fails, the stored bytes come back
  // unchanged.
  EXPECT_EQ(ReadCompressedBlob(blob), std::string("\x78\x9C\x01\x02\x03", 5));
  // A null field and an empty string both read as "".
  blob->Clear();
  EXPECT_EQ(ReadCompressedBlob(blob), "");
  blob->SetAsString("");
  EXPECT_EQ(ReadCompressedBlob(blob), "");
}

TEST_F(BlobUtilTest, ExpectedSizeMustMatch) {
  const std::string path = File("a.txt", "12345");
  // The file has 5 bytes. Sizes one below and one above are both refused with a null result, so
  // the check is for equality and not for a limit.
  EXPECT_EQ(ReadFileCompressed(path, 4), nullptr);
  EXPECT_EQ(ReadFileCompressed(path, 6), nullptr);
  std::unique_ptr<TMemoryStream> stream(ReadFileCompressed(path, 5));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Position(), 0);
  std::string bytes;
  EXPECT_TRUE(DecompressBytes(stream->Bytes(), bytes));
  EXPECT_EQ(bytes, "12345");
  EXPECT_FALSE(LoadFileToBlobField(path, blob, 4));
  // The field was null before the refused load and is null after it.
  EXPECT_TRUE(blob->IsNull());
  TParams params;
  TParam* param = params.CreateParam(ftInteger, "DATA", ptInput);
  EXPECT_FALSE(LoadFileToParam(path, param, 6));
  // The type changes to ftBlob on a successful load; a refused one leaves the parameter's type
  // alone.
  EXPECT_EQ(param->DataType(), ftInteger);
  // A missing file raises an exception, unlike a wrong size, which gives null. The -1 asks for no
  // size check.
  EXPECT_THROW(ReadFileCompressed((dir / "missing").string(), -1), EFOpenError);
}

TEST_F(BlobUtilTest, ParametersAndStreamsTakeTheCompressedBytes) {
  const std::string bytes = RandomBytes(100000);
  TParams params;
  TParam* param = params.CreateParam(ftInteger, "DATA", ptInput);
  ASSERT_TRUE(LoadFileToParam(File("p.bin", bytes), param, static_cast<Integer>(bytes.size())));
  EXPECT_EQ(param->DataType(), ftBlob);
  std::string back;
  ASSERT_TRUE(DecompressBytes(param->AsString(), back));
  EXPECT_TRUE(back == bytes);

  TStringStream source("Акт сверки");
  TParam* other = params.CreateParam(ftUnknown, "TEXT", ptInput);
  EXPECT_TRUE(CompressStreamToParam(&source, other));
  ASSERT_TRUE(DecompressBytes(other->AsString(), back));
  EXPECT_EQ(back, "Акт сверки");
  // The same source is passed again with no rewind in between, so the result must not depend on
  // where the first call left its position.
  EXPECT_TRUE(CompressStreamToField(&source, blob));
  EXPECT_EQ(ReadCompressedBlob(blob), "Акт сверки");
}

TEST_F(BlobUtilTest, DecompressionGrowsPastAnyFirstGuess) {
  // 8 MB of one byte compresses to a few kilobytes.
  const std::string bytes(8 * 1024 * 1024, 'x');
  const std::string compressed = CompressBytes(bytes);
  // 8388608 bytes shrink to under 20000, a ratio above 400, so an output buffer guessed as a small
  // multiple of the input has to grow.
  EXPECT_LT(compressed.size(), 20000u);
  std::string back;
  ASSERT_TRUE(DecompressBytes(compressed, back));
  EXPECT_TRUE(back == bytes);
  // A stream cut in half counts as a failure, not as a shorter document.
  EXPECT_FALSE(DecompressBytes(compressed.substr(0, compressed.size() / 2), back));
  // Empty input is no zlib stream and fails here, whereas ReadCompressedBlob turns an empty field
  // into "".
  EXPECT_FALSE(DecompressBytes("", back));
}

TEST_F(BlobUtilTest, SavingAsksBeforeReplacingAnExistingFileWhenConfigured) {
  datatest::ScopedRootEnv env;
  auto* params = Create<TBlobUtilParams>();
  env->Params = static_cast<IrParams*>(params);
  std::vector<std::string> asked;
  // 7 is the answer No and 6 is Yes. The hook captures this variable by reference, so assigning to
  // it changes the next reply.
  Integer answer = 7;
  TModalHook saved = SetModalHook([&](TModalRequest& request) {
    asked.push_back(request.Text);
    return answer;
  });
  const std::string doc = "новый текст";
  TStringStream source(doc);
  ASSERT_TRUE(CompressStreamToField(&source, blob));
  const std::string path = File("doc.txt", "старый");

  // The default setting replaces without asking.
  EXPECT_TRUE(SaveBlobToFile(path, blob, false));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(BlobTestRead(path), doc);

  params->fileDocExists = "1";
  BlobTestWrite(path, "старый");
  EXPECT_TRUE(SaveBlobToFile(path, blob, false));  // No: the file stays, still true
  // An ASSERT, because the next check reads asked[0].
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0],
            "Обнаружена предыдущая версия документа (возможно не сохраненная). Открыть документ из "
            "базы данных?\rЕсли ответить 'Да', то предыдущая версия будет утеряна.");
  EXPECT_EQ(BlobTestRead(path), "старый");
  answer = 6;
  EXPECT_TRUE(SaveBlobToFile(path, blob, false));
  EXPECT_EQ(BlobTestRead(path), doc);
  // A file that does not exist yet is written without asking.
  asked.clear();
  const std::string fresh = (dir / "fresh.txt").string();
  EXPECT_TRUE(SaveBlobToFile(fresh, blob, false));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(BlobTestRead(fresh), doc);
  // The hook refers to locals of this test, so it must not stay installed after they are gone.
  SetModalHook(saved);

  // A blob that is not compressed: written raw, or not at all.
  blob->SetAsString("raw");
  // With true as the last argument a blob that is not compressed is left unwritten, yet the call
  // succeeds: the file still holds the earlier text. With false the raw bytes are written.
  EXPECT_TRUE(SaveBlobToFile(path, blob, true));
  EXPECT_EQ(BlobTestRead(path), doc);
  EXPECT_TRUE(SaveBlobToFile(path, blob, false));
  EXPECT_EQ(BlobTestRead(path), "raw");
  // The parent folders do not exist; the call returns false instead of creating them or throwing.
  EXPECT_FALSE(SaveBlobToFile((dir / "no" / "such" / "folder.txt").string(), blob, false));
}

}  // namespace
}  // namespace qel
