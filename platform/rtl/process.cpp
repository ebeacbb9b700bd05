#include "platform/rtl/process.h"

#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"

namespace qel {
namespace {

// UTF-8 words of the command line, as the system passed them.
std::vector<std::string>& CommandLine() {
  static std::vector<std::string> words;
  return words;
}

std::vector<std::function<void()>>& ExitProcs() {
  static std::vector<std::function<void()>> procs;
  return procs;
}

std::string ExecutablePath() {
  std::string path(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

std::string RawEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string WithTrailingSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

void SetCommandLine(int argc, char** argv) {
  std::vector<std::string> words(argv, argv + argc);
  // The full path of the program, also when it was started through PATH.
  std::string self = ExecutablePath();
  if (!self.empty()) {
    if (words.empty())
      words.push_back(self);
    else
      words[0] = self;
  }
  CommandLine() = std::move(words);
}

void SetCommandLine(const std::vector<std::string>& words) { CommandLine() = words; }

int ParamCount() {
  const auto& words = CommandLine();
  return words.empty() ? 0 : static_cast<int>(words.size()) - 1;
}

std::string ParamStr(int index) {
  const auto& words = CommandLine();
  if (index < 0 || static_cast<size_t>(index) >= words.size()) return {};
  return Utf8ToCp1251(words[static_cast<size_t>(index)]);
}

std::uint64_t GetProcessID() { return static_cast<std::uint64_t>(getpid()); }

namespace {
TTickClock& TestTickClock() {
  static TTickClock clock;
  return clock;
}
}  // namespace

TTickClock SetTickClock(TTickClock clock) {
  TTickClock previous = std::move(TestTickClock());
  TestTickClock() = std::move(clock);
  return previous;
}

namespace {
// Milliseconds of the clock, or of the test clock where one is set.
std::uint64_t MillisecondsOf(clockid_t id) {
  if (const TTickClock& clock = TestTickClock()) return clock();
  timespec ts;
  clock_gettime(id, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}
}  // namespace

std::uint64_t GetTickCount64() { return MillisecondsOf(CLOCK_MONOTONIC); }

std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(GetTickCount64()); }

std::uint32_t GetCoarseTickCount() {
  return static_cast<std::uint32_t>(MillisecondsOf(CLOCK_MONOTONIC_COARSE));
}

void Sleep(std::uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// A report or a long list takes memory and frees it again batch after
// batch: a query's rows, a spool's buffers, the texts of a page. Left to
// itself the allocator gives the top of the heap back whenever a few hundred
// kilobytes lie free there, and serves blocks past 128 KB from mappings of
// their own; every give-back and every new mapping then costs a flush of the
// page tables and a fault per page taken again, which on a virtual machine
// outweighs the work done on those pages. Blocks of up to 32 MB therefore
// come from the heap, and its top goes back only past 64 MB free.
void KeepFreedMemoryForReuse() noexcept {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

std::string GetEnvironmentVariable(const std::string& name) {
  return Utf8ToCp1251(RawEnvironment(Cp1251ToUtf8(name).c_str()));
}

std::string GetTempDir() {
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    std::string dir = GetEnvironmentVariable(name);
    if (!dir.empty()) return WithTrailingSlash(dir);
  }
  return "/tmp/";
}

std::string GetUserConfigDir() {
  std::string dir = GetEnvironmentVariable("XDG_CONFIG_HOME");
  if (!dir.empty() && dir[0] == '/') return WithTrailingSlash(dir);
  std::string home = GetEnvironmentVariable("HOME");
  if (home.empty()) {
    // No HOME (a service or a stripped environment): the password database.
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
      home = Utf8ToCp1251(found->pw_dir);
  }
  if (home.empty()) throw EOSError("The user's home folder is unknown");
  return WithTrailingSlash(home) + ".config/";
}

void AddExitProc(std::function<void()> proc) { ExitProcs().push_back(std::move(proc)); }

void Halt(int exitCode) {
  auto& procs = ExitProcs();
  // Each procedure is taken off the list before it runs, so one that calls
  // Halt itself does not run twice.
  while (!procs.empty()) {
    std::function<void()> proc = std::move(procs.back());
    procs.pop_back();
    // The process is ending: a failing procedure is reported and the
    // remaining ones still run.
    try {
      proc();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Exit procedure failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "Exit procedure failed\n");
    }
  }
  std::exit(exitCode > 255 ? 255 : exitCode);
}

// ---- Starting programs ----------------------------------------------------------

namespace {

// What the child writes back when it could not start the program: errno.
// The pipe closes on a successful exec, so an empty read means started.
void ReportChildError(int fd) {
  const int code = errno;
  [[maybe_unused]] const ssize_t written = write(fd, &code, sizeof code);
  _exit(127);
}

// Runs in the child: only async-signal-safe calls from here on.
[[noreturn]] void ExecInChild(const char* folder, char* const* argv, int errorFd) {
  if (folder && chdir(folder) != 0) ReportChildError(errorFd);
  execvp(argv[0], argv);
  ReportChildError(errorFd);
  _exit(127);
}

int WaitForChild(pid_t pid, const std::function<void()>& idle = {}) {
  int status = 0;
  if (idle) {
    for (;;) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) return -1;
      idle();
      usleep(10000);
    }
  } else {
    while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

[[noreturn]] void RaiseExecuteError(const std::string& program, int code) {
  throw EOSError("Failed to execute \"" + program + "\", error code: " + std::to_string(code),
                 code);
}

}  // namespace

namespace {

int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& folder, bool wait, const std::function<void()>& idle) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.push_back(Cp1251ToUtf8(program));
  for (const std::string& arg : args) words.push_back(Cp1251ToUtf8(arg));
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string utf8Folder = Cp1251ToUtf8(folder);
  const char* folderArg = folder.empty() ? nullptr : utf8Folder.c_str();
  if (program.empty()) RaiseExecuteError(program, ENOENT);

  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) RaiseExecuteError(program, errno);
  const pid_t child = fork();
  if (child < 0) {
    const int code = errno;
    close(errorPipe[0]);
    close(errorPipe[1]);
    RaiseExecuteError(program, code);
  }
  if (child == 0) {
    close(errorPipe[0]);
    if (wait) ExecInChild(folderArg, argv.data(), errorPipe[1]);
    // Detached: the grandchild runs the program and is adopted by init when
    // this child ends at once, so no exited process is ever left unreaped.
    const pid_t grandchild = fork();
    if (grandchild < 0) ReportChildError(errorPipe[1]);
    if (grandchild == 0) ExecInChild(folderArg, argv.data(), errorPipe[1]);
    _exit(0);
  }
  close(errorPipe[1]);
  int childError = 0;
  ssize_t got;
  do {
    got = read(errorPipe[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  close(errorPipe[0]);
  if (!wait || got > 0) {
    WaitForChild(child);  // the intermediate child, or the failed one
    if (got > 0) RaiseExecuteError(program, childError);
    return 0;
  }
  return WaitForChild(child, idle);
}

}  // namespace

int ExecuteProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder, bool wait) {
  return StartProcess(program, args, folder, wait, {});
}

int ExecuteProcessIdle(const std::string& program, const std::vector<std::string>& args,
                       const std::string& folder, const std::function<void()>& idle) {
  return StartProcess(program, args, folder, true, idle);
}

}  // namespace qel
