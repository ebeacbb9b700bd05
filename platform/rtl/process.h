// The running process: its command line, environment, id, clock and the
// temporary folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel {

// Set once by main(); ParamStr(0) is the program's full path. The words are
// UTF-8 as the system passes them; ParamStr gives them in windows-1251 and
// raises EConvertError for a word that windows-1251 cannot hold.
void SetCommandLine(int argc, char** argv);
void SetCommandLine(const std::vector<std::string>& words);  // UTF-8 words, for tests
int ParamCount();
std::string ParamStr(int index);  // "" beyond the count

std::uint64_t GetProcessID();
// Milliseconds since an arbitrary start, monotonic.
std::uint64_t GetTickCount64();
std::uint32_t GetTickCount();
// The same clock as it stood at the kernel's last tick (a few milliseconds
// behind at most), for code that asks it at every record: it answers several
// times faster.
std::uint32_t GetCoarseTickCount();
// Tests that measure pauses (type-ahead, click timing) set the clock both
// tick counts read; an empty function restores the real one. Answers the
// one it replaces.
using TTickClock = std::function<std::uint64_t()>;
TTickClock SetTickClock(TTickClock clock);
void Sleep(std::uint32_t milliseconds);
// Makes the heap keep memory the process frees for its next allocations,
// within a bound, instead of handing it back to the system at once. Called
// once as the application starts.
void KeepFreedMemoryForReuse() noexcept;
// The value in windows-1251 ("" when unset); EConvertError when the value
// holds a character that windows-1251 cannot.
std::string GetEnvironmentVariable(const std::string& name);
// TEMP, TMP, TMPDIR in that order (an empty value counts as unset), else
// "/tmp/"; always ends with "/".
std::string GetTempDir();
// Where the user's own settings live ($XDG_CONFIG_HOME or ~/.config), ending with "/".
std::string GetUserConfigDir();
// Starts a program, found on the search path unless its name holds a "/",
// with the arguments, in the folder when one is given. The texts are
// windows-1251 and reach the system as UTF-8. Detached, the program runs on
// its own, with nothing left for this process to reap, and the answer is 0;
// otherwise the call waits for it and answers its exit code (128 + the signal
// when a signal ended it). No shell is involved. A program that cannot be
// started (or a folder that cannot be entered) raises EOSError
// "Failed to execute "<program>", error code: <errno>".
int ExecuteProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder, bool wait);
// The same, waiting; while the program runs, idle is called every few
// milliseconds (a window keeps processing its events), and the answer comes
// only when the program has ended.
int ExecuteProcessIdle(const std::string& program, const std::vector<std::string>& args,
                       const std::string& folder, const std::function<void()>& idle);

// Registers a procedure for Halt to run before the process ends; the last one
// registered runs first. A procedure that raises does not stop the others.
void AddExitProc(std::function<void()> proc);
// The run-time library's exit: runs the registered exit procedures, then ends
// the process with std::exit (static destructors and atexit handlers run) and
// the code (above 255 becomes 255).
[[noreturn]] void Halt(int exitCode);

}  // namespace qel
