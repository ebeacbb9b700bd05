// A private temporary folder (TMPDIR) with a fresh log name for each test,
// and a modal hook that answers the boxes and records what they showed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/qelmessages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/ui/forms.h"

namespace qel::test {

struct Box {
  TModalKind kind;
  std::string text, caption;
  Integer flags;
  Integer dialogType;
};

class MessagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
      const char* value = std::getenv(name);
      savedEnv_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    // The child of a death test runs SetUp again and ends without TearDown:
    // it works in the folder of the test that started it, which that test
    // removes.
    const char* inherited = std::getenv("TMPDIR");
    const bool deathTestChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
    if (deathTestChild && inherited &&
        std::string_view(inherited).starts_with(kFolderPrefix)) {
      dir_ = inherited;
      removesDir_ = false;
    } else {
      std::string pattern = std::string(kFolderPrefix) + "XXXXXX";
      ASSERT_NE(mkdtemp(pattern.data()), nullptr);
      dir_ = pattern;
    }
    SetTempDir(dir_);
    LogFileName = " ";
    DebugProc = &DebugIgnore;
    savedHook_ = SetModalHook([this](TModalRequest& request) {
      boxes_.push_back(
          {request.Kind, request.Text, request.Caption, request.Flags, request.DialogType});
      return nextAnswer_;
    });
  }
  void TearDown() override {
    SetModalHook(savedHook_);
    // The temporary folder of the process is other tests' too.
    for (const auto& [name, value] : savedEnv_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    DebugProc = &DebugIgnore;
    LogFileName = " ";
    if (removesDir_) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  static void SetTempDir(const std::string& dir) {
    unsetenv("TEMP");
    unsetenv("TMP");
    setenv("TMPDIR", dir.c_str(), 1);
  }

  std::string ExpectedLogName() const {
    return dir_ + "/QELLog" + FormatDateTime("dd", Now()) + ".Log";
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    if (!FileExists(ExpectedLogName())) return lines;
    const std::string text = FileToString(ExpectedLogName());
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  // The part of a line after the time: "caption : text (flags -> answer)".
  static std::string Tail(const std::string& line) {
    const size_t at = line.find(" : ");
    return at == std::string::npos ? line : line.substr(at + 3);
  }

  static constexpr const char* kFolderPrefix = "/tmp/qelmsg";
  std::string dir_;
  bool removesDir_ = true;
  std::vector<Box> boxes_;
  Integer nextAnswer_ = 1;
  TModalHook savedHook_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

}  // namespace qel::test
