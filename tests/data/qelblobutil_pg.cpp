/*
 * Sends documents through a bytea column of a real PostgreSQL server and reads them back, to show
 * that the compressed form survives the driver's parameters and fields. The fixture empties the
 * documents table and borrows a connection from GetZConnection; the content goes through a
 * temporary file because the loading helper takes a path.
 */
#include "data/qelblobutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "data/qeldsutil.h"
#include "data/qelzeosdb.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/data/datapg.h"

namespace qel {
namespace {

class BlobServer : public pgtest::PgTest {
protected:
  void SetUp() override {
    pgtest::PgTest::SetUp();
    // A return in the base SetUp leaves only that function, so a skip or a fatal failure has to be
    // checked again before the server is touched.
    if (IsSkipped() || HasFatalFailure()) return;
    datapg::Exec("DELETE FROM documents");
    connection = GetZConnection(datapg::ConnectionString());
    path = std::filesystem::temp_directory_path() /
           ("qel-blob-pg-" + std::to_string(::getpid()) + ".bin");
  }
  void TearDown() override { std::filesystem::remove(path); }

  std::unique_ptr<TZQuery> Query(const std::string& sql) {
    std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
    query->SetConnection(connection);
    query->SQL()->SetText(sql);
    return query;
  }

  TZConnection* connection = nullptr;
  std::filesystem::path path;
};

TEST_F(BlobServer, DocumentsRoundTripThroughByteaParameters) {
  // A fixed seed makes a failure repeatable. Random bytes hardly compress and include zeros, which
  // would expose text handling on the way.
  std::mt19937 random(7);
  std::string binary(3 * 1024 * 1024, '\0');
  for (char& c : binary) c = static_cast<char>(random() & 0xFF);
  const std::string text = "Счёт-фактура № 12 от 05.03.2024\r\nИтого: 1 234,56\r\n";
  int id = 0;
  for (const std::string& bytes : {text, binary}) {
    ++id;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the helper opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
    auto insert = Query("insert into documents (id, data) values (:ID, :DATA)");
    insert->ParamByName("ID")->SetAsInteger(id);
    ASSERT_TRUE(LoadFileToParam(path.string(), insert->ParamByName("DATA"), -1));
    insert->ExecSQL();

    auto select = Query("select data from documents where id = :ID");
    select->ParamByName("ID")->SetAsInteger(id);
    select->Open();
    ASSERT_FALSE(select->IsEmpty());
    TField* data = select->FieldByName("DATA");
    // For the binary document the bound below is 3145728 + 3145 + 64 = 3148937 bytes; for the
    // short text the division gives 0, leaving 64 bytes of allowance.
    EXPECT_TRUE(data->IsBlob());
    // Stored compressed: bytes that do not shrink grow by zlib's framing alone.
    EXPECT_LT(static_cast<std::size_t>(static_cast<TBlobField*>(data)->BlobSize()),
              bytes.size() + bytes.size() / 1000 + 64);
    EXPECT_TRUE(ReadCompressedBlob(data) == bytes);
  }
  // A document stored as it is reads back as it is.
  datapg::Exec("insert into documents values (3, convert_to('plain', 'UTF8'))");
  auto select = Query("select data from documents where id = 3");
  select->Open();
  EXPECT_EQ(ReadCompressedBlob(select->FieldByName("DATA")), "plain");
}

}  // namespace
}  // namespace qel
