// The keys that repeat a grouping level (-Copy), that tell the caller about
// the script (-Interface: whether to show the report, which parameters the
// script expects; the visual builder's descriptions are only accepted), the
// markers -Master and -Manual, and the file operations a script runs between
// reports: saving a text or a variable to a file, deleting and copying files.
// Deleting and copying never fail the run: they leave their outcome in the
// system variable LastErrText, which the script can test.
#pragma once

#include <string>

namespace qel {

class TRF;

// -DeleteFiles: folder["|Del"], fileMask["|folderMask"]; the error text, or
// "" when everything asked for went (or the folder does not exist).
std::string DeleteFilesOfFolder(const std::string& folderArg, const std::string& masksArg);
// -CopyFiles: source folder with its file mask, target folder; the error text,
// or "" when every file was copied.
std::string CopyFilesToFolder(const std::string& source, const std::string& target);

// Installs the handlers of these keys in the key table; done at start-up,
// and again harmlessly by whoever needs them earlier.
void RegisterLirnCopyKeys();
// The copy texts a run's keys compiled are freed with the run: chained once
// into the services at start-up.
void InstallLirnCopyServices();

}  // namespace qel
