#include "platform/rtl/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

// Sets environment variables for one test and puts the old values back.
class EnvironmentGuard {
public:
  ~EnvironmentGuard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  void Set(const std::string& name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
  }

private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(Process, CommandLineWordsInWindows1251) {
  SetCommandLine({"/opt/qel/qel", "DEBUG=Y", "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD/secret"});
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(0), "/opt/qel/qel");
  EXPECT_EQ(ParamStr(1), "DEBUG=Y");
  EXPECT_EQ(ParamStr(2), "иван/secret");
  EXPECT_EQ(ParamStr(3), "");
  EXPECT_EQ(ParamStr(-1), "");

  SetCommandLine({"/opt/qel/qel", "\xE4\xB8\xAD"});  // no windows-1251 form
  EXPECT_THROW(ParamStr(1), EConvertError);

  SetCommandLine(std::vector<std::string>{});
  EXPECT_EQ(ParamCount(), 0);
  EXPECT_EQ(ParamStr(0), "");
}

TEST(Process, ProgramPathIsFullEvenWhenStartedByBareName) {
  char name[] = "qel";
  char word[] = "X=1";
  char* argv[] = {name, word, nullptr};
  SetCommandLine(2, argv);
  EXPECT_EQ(ParamCount(), 1);
  EXPECT_EQ(ParamStr(0).front(), '/');
  EXPECT_EQ(ParamStr(1), "X=1");
}

TEST(Process, TempDirTakesTempTmpTmpdirInThatOrder) {
  const struct {
    const char* temp;
    const char* tmp;
    const char* tmpdir;
    const char* expected;
  } cases[] = {
      {"/a", "/b", "/c", "/a/"},
      {nullptr, "/b/", "/c", "/b/"},
      {"", "/b", "/c", "/b/"},  // an empty value counts as unset
      {nullptr, nullptr, "/c", "/c/"},
      {nullptr, nullptr, nullptr, "/tmp/"},
      {"", "", "", "/tmp/"},
  };
  for (const auto& c : cases) {
    EnvironmentGuard env;
    env.Set("TEMP", c.temp);
    env.Set("TMP", c.tmp);
    env.Set("TMPDIR", c.tmpdir);
    EXPECT_EQ(GetTempDir(), c.expected);
  }
}

TEST(Process, EnvironmentValuesInWindows1251) {
  EnvironmentGuard env;
  env.Set("QEL_TEST_VALUE", "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82");
  EXPECT_EQ(GetEnvironmentVariable("QEL_TEST_VALUE"), "Отчёт");
  env.Set("QEL_TEST_VALUE", nullptr);
  EXPECT_EQ(GetEnvironmentVariable("QEL_TEST_VALUE"), "");
  env.Set("QEL_TEST_VALUE", "\xE4\xB8\xAD");
  EXPECT_THROW(GetEnvironmentVariable("QEL_TEST_VALUE"), EConvertError);
}

TEST(Process, UserConfigDir) {
  EnvironmentGuard env;
  env.Set("XDG_CONFIG_HOME", "/cfg");
  env.Set("HOME", "/home/u");
  EXPECT_EQ(GetUserConfigDir(), "/cfg/");
  env.Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(GetUserConfigDir(), "/home/u/.config/");
  env.Set("XDG_CONFIG_HOME", "relative");  // not absolute: ignored, as the convention says
  EXPECT_EQ(GetUserConfigDir(), "/home/u/.config/");
}

TEST(Process, ClockAndSleep) {
  EXPECT_EQ(GetProcessID(), static_cast<std::uint64_t>(getpid()));
  const std::uint64_t start = GetTickCount64();
  Sleep(30);
  const std::uint64_t elapsed = GetTickCount64() - start;
  EXPECT_GE(elapsed, 30u);
  EXPECT_LT(elapsed, 5000u);
}

// The coarse clock is the same clock as it stood at the kernel's last tick:
// never ahead of the precise one, behind it by a tick at most, and set by
// the test clock as the precise one is.
TEST(Process, CoarseClockFollowsThePreciseOne) {
  // The precise clock is read on both sides of the coarse one: the thread
  // may be held between two readings for any time on a busy machine.
  for (int i = 0; i < 200; ++i) {
    const auto before = static_cast<std::int64_t>(GetTickCount64());
    const auto coarse = static_cast<std::int64_t>(GetCoarseTickCount());
    const auto after = static_cast<std::int64_t>(GetTickCount64());
    if ((before >> 32) != (after >> 32)) continue;  // the 32 bits wrapped in between
    EXPECT_LE(coarse, after & 0xFFFFFFFF);
    EXPECT_GE(coarse, (before & 0xFFFFFFFF) - 20);
  }
  const std::uint32_t start = GetCoarseTickCount();
  Sleep(30);
  EXPECT_GE(GetCoarseTickCount() - start, 20u);
  const TTickClock previous = SetTickClock([] { return std::uint64_t{0x1'0000'0007}; });
  EXPECT_EQ(GetCoarseTickCount(), 7u);
  EXPECT_EQ(GetTickCount(), 7u);
  SetTickClock(previous);
}

void HaltAfterExitProcs(int code) {
  AddExitProc([] { std::fputs("first registered\n", stderr); });
  AddExitProc([] { throw Exception("broken"); });
  AddExitProc([] { std::fputs("last registered\n", stderr); });
  Halt(code);
}

TEST(ProcessDeathTest, HaltRunsExitProcsLastFirstAndClipsTheCode) {
  EXPECT_EXIT(HaltAfterExitProcs(300), testing::ExitedWithCode(255),
              "last registered\n.*broken.*\nfirst registered");
  EXPECT_EXIT(HaltAfterExitProcs(0), testing::ExitedWithCode(0), "first registered");
  EXPECT_EXIT(Halt(7), testing::ExitedWithCode(7), "");
}

// What a started program writes to a pipe this test holds, until every
// writer has closed it (the pipe's write end is inherited by the program).
std::string ReadAll(int fd) {
  std::string data;
  char buffer[256];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(got));
  return data;
}

TEST(Process, WaitedProgramGivesItsExitCodeAndGetsItsArgumentsAndFolder) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const std::string script = "pwd >&" + std::to_string(out[1]) + "; printf '%s|' \"$@\" >&" +
                             std::to_string(out[1]) + "; exit 3";
  EXPECT_EQ(ExecuteProcess("sh", {"-c", script, "sh", "a b", "", "\xC4"}, "/", true), 3);
  close(out[1]);
  // The argument in windows-1251 reaches the program as UTF-8.
  EXPECT_EQ(ReadAll(out[0]), "/\na b||\xD0\x94|");
  close(out[0]);
}

TEST(Process, DetachedProgramRunsOnItsOwn) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  EXPECT_EQ(ExecuteProcess("sh", {"-c", "echo $PPID started >&" + std::to_string(out[1])}, "", false), 0);
  close(out[1]);
  const std::string text = ReadAll(out[0]);
  close(out[0]);
  EXPECT_NE(text.find("started"), std::string::npos);
  // Its parent was not this process: nothing is left here to reap.
  EXPECT_EQ(text.find(std::to_string(getpid()) + " "), std::string::npos);
}

TEST(Process, ProgramsThatCannotStartRaise) {
  for (const bool wait : {true, false}) {
    try {
      ExecuteProcess("/no/such/program", {}, "", wait);
      ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.Message(), "Failed to execute \"/no/such/program\", error code: 2");
      EXPECT_EQ(e.ErrorCode, 2);
    }
    EXPECT_THROW(ExecuteProcess("sh", {"-c", "true"}, "/no/such/folder", wait), EOSError);
    EXPECT_THROW(ExecuteProcess("", {}, "", wait), EOSError);
  }
}

}  // namespace
}  // namespace qel
