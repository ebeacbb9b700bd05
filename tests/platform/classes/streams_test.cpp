/*
 * Checks memory, string and file streams through the calls they share: reading, writing, seeking,
 * resizing and copying. Read and Write report a shortfall by their count, while ReadBuffer and
 * WriteBuffer raise. The file test carries one temporary file through several scopes, each
 * starting from the bytes the last one left.
 */
#include "platform/classes/streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace qel {
namespace {

std::string TempPath(const char* name) {
  // The process id keeps test processes running at the same time off each other's files.
  return "/tmp/qel-streams-" + std::to_string(getpid()) + "-" + name;
}

TEST(Streams, ReadBufferAtTheEndRaisesAndLeavesThePositionAtTheEnd) {
  TMemoryStream m;
  m.WriteBuffer("abc", 3);
  m.SetPosition(0);
  char buffer[8];
  try {
    m.ReadBuffer(buffer, 5);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
    EXPECT_TRUE(e.InheritsFrom("EFilerError"));
    EXPECT_TRUE(e.InheritsFrom("EStreamError"));
  }
  // The three bytes that were there are consumed before the error is raised.
  EXPECT_EQ(m.Position(), 3);
  EXPECT_EQ(m.Read(buffer, 1), 0);
  m.ReadBuffer(buffer, 0);  // nothing asked, nothing raised
}

TEST(Streams, MemoryStreamSeekPastTheEndAndGrowth) {
  TMemoryStream m;
  m.WriteString("abc");
  EXPECT_EQ(m.Seek(10, soFromBeginning), 10);
  EXPECT_EQ(m.Size(), 3);
  char c = 'x';
  EXPECT_EQ(m.Read(&c, 1), 0);
  m.WriteBuffer(&c, 1);
  EXPECT_EQ(m.Size(), 11);
  // The write at 10 fills positions 3 to 9 with zeros: 3 + 7 + 1 = 11 bytes. The explicit length
  // keeps the literal from ending at its first zero.
  EXPECT_EQ(m.Bytes(), std::string("abc\0\0\0\0\0\0\0x", 11));
  EXPECT_EQ(m.Seek(-2, soFromEnd), 9);
  EXPECT_EQ(m.Seek(1, soFromCurrent), 10);
  m.SetSize(2);
  // Shrinking pulls the position back from 10 to the new end.
  EXPECT_EQ(m.Position(), 2);
  // A position before the beginning reads and writes nothing.
  EXPECT_EQ(m.Seek(-5, soFromCurrent), -3);
  EXPECT_EQ(m.Read(&c, 1), 0);
  EXPECT_EQ(m.Write(&c, 1), 0);
  EXPECT_THROW(m.WriteBuffer(&c, 1), EWriteError);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
}

TEST(Streams, CopyFromWholeSourceOrPart) {
  TStringStream source("0123456789");
  source.SetPosition(7);
  TMemoryStream all;
  // A count of 0 copies the whole source from its beginning, whatever its position, here 7.
  EXPECT_EQ(all.CopyFrom(source, 0), 10);
  EXPECT_EQ(all.Bytes(), "0123456789");

  source.SetPosition(2);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(source, 3), 3);
  EXPECT_EQ(part.Bytes(), "234");
  // The source stands at 5 after the last copy, so only five of the 100 bytes are left.
  EXPECT_THROW(part.CopyFrom(source, 100), EReadError);
}

TEST(Streams, StringStreamWritesOverItsText) {
  TStringStream s("hello");
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Size(), 5);
  s.SetPosition(2);
  s.WriteString("XYZW");
  // Writing from 2 replaces "llo" and adds one character.
  EXPECT_EQ(s.DataString(), "heXYZW");
  s.SetPosition(1);
  EXPECT_EQ(s.ReadString(2), "eX");
  EXPECT_EQ(s.ReadToEnd(), "YZW");
}

TEST(Streams, FileStreamModesAndErrors) {
  std::string path = TempPath("modes");
  {
    TFileStream f(path, fmCreate);
    f.WriteString("Привет");
    EXPECT_EQ(f.Size(), 6);  // windows-1251: one byte a letter
  }
  {
    TFileStream f(path, fmOpenReadWrite | fmShareDenyNone);
    f.Seek(0, soFromEnd);
    f.WriteString("!");
    f.SetSize(3);
    EXPECT_EQ(f.Position(), 3);
  }
  {
    TFileStream f(path, fmOpenRead | fmShareExclusive);
    EXPECT_EQ(f.ReadToEnd(), "При");
    char c;
    EXPECT_EQ(f.Write(&c, 1), 0);  // opened for reading only
  }
  TMemoryStream m;
  m.LoadFromFile(path);
  EXPECT_EQ(m.Bytes(), "При");
  // Moves to the end so that the text is appended and does not overwrite what was loaded.
  m.Seek(0, soFromEnd);
  m.WriteString("вет");
  m.SaveToFile(path);
  TMemoryStream again;
  again.LoadFromFile(path);
  EXPECT_EQ(again.Bytes(), "Привет");
  std::remove(path.c_str());

  try {
    TFileStream f("/nonexistent-qel/x", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Unable to open file \"/nonexistent-qel/x\": No such file or directory");
  }
  try {
    TFileStream f("/nonexistent-qel/x", fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Unable to create file \"/nonexistent-qel/x\": No such file or directory");
  }
}

}  // namespace
}  // namespace qel
