// The running process: its command line, environment, id, clock and the
// temporary folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel {

// Set once by main(); ParamStr(0) is the program's path.
void SetCommandLine(int argc, char** argv);
void SetCommandLine(const std::vector<std::string>& words);  // for tests
int ParamCount();
std::string ParamStr(int index);  // "" beyond the count

std::uint64_t GetProcessID();
// Milliseconds since an arbitrary start, monotonic.
std::uint64_t GetTickCount64();
std::uint32_t GetTickCount();
void Sleep(std::uint32_t milliseconds);
std::string GetEnvironmentVariable(const std::string& name);
// TEMP, TMP, TMPDIR in that order, else "/tmp/"; always ends with "/".
std::string GetTempDir();
// Where the user's own settings live ($XDG_CONFIG_HOME or ~/.config), ending with "/".
std::string GetUserConfigDir();
// The run-time library's exit: runs the registered exit procedures and ends
// the process with the code (above 255 becomes 255).
[[noreturn]] void Halt(int exitCode);

}  // namespace qel
