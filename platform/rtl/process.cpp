#include "platform/rtl/process.h"

#include <cstdlib>

#include "platform/rtl/exceptions.h"

namespace qel {

void SetCommandLine(int, char**) { throw ENotImplemented("not implemented yet"); }
void SetCommandLine(const std::vector<std::string>&) { throw ENotImplemented("not implemented yet"); }
int ParamCount() { throw ENotImplemented("not implemented yet"); }
std::string ParamStr(int) { throw ENotImplemented("not implemented yet"); }
std::uint64_t GetProcessID() { throw ENotImplemented("not implemented yet"); }
std::uint64_t GetTickCount64() { throw ENotImplemented("not implemented yet"); }
std::uint32_t GetTickCount() { throw ENotImplemented("not implemented yet"); }
void Sleep(std::uint32_t) { throw ENotImplemented("not implemented yet"); }
std::string GetEnvironmentVariable(const std::string&) { throw ENotImplemented("not implemented yet"); }
std::string GetTempDir() { throw ENotImplemented("not implemented yet"); }
std::string GetUserConfigDir() { throw ENotImplemented("not implemented yet"); }
void Halt(int exitCode) { std::exit(exitCode > 255 ? 255 : exitCode); }

}  // namespace qel
