/*
 * Carries out the keys for repeated levels, for the script's interface and for file operations.
 * The copy key resets the current part's copy settings, and its parameter keys then fill in the
 * count and the three texts, whose compiled form the part owns until they are replaced or the run
 * is freed. The delete and copy functions hand back an error text, which their key handlers store
 * in LastErrText, while the saving keys step over their last argument only once the file is
 * written.
 */
#include "report/engine/qelLirn_KeysCopy.h"

#include "core/qelunits.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgCodes.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

namespace {

std::string CopyKeyArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

// The raw form serves texts that are compiled as format strings afterwards, and names that are
// looked up as they stand.
std::string CopyKeyRawArg(TRF* run) {
  std::string text;
  run->NextArgRaw(text);
  return text;
}

// The word after the cursor, read without moving it: a handler that reads
// its last argument this way and fails leaves the executor naming its key.
std::string PeekKeyRawArg(TRF* run) {
  // A run without parameters gives an empty text.
  return run->FPars ? run->FPars->GetText(run->FPars->Cursor + 1) : std::string();
}

// The text names files as the folder has them: data, wherever the script
// puts it.
void SetFileKeysErrText(TRF* run, const std::string& text) {
  // An empty text holds no file names, so it is marked as script; any other is marked as data.
  run->EnsurePars().Defs.SetVar("LastErrText", text, vkSystem, true, text.empty() ? voScript : voData);
}

// ---- COPY

void ReleaseCopyTexts(TRF* run, TReportPart& part) {
  // The flag says who owns the three texts. When it is set, these keys compiled them and they are
  // freed here; when it is clear, the pointers are only detached.
  if (!part.FCopyTextsCompiled) {
    // Texts some other owner put there are not the keys' to free.
    part.FCopyTextFirst = part.FCopyTextBetween = part.FCopyTextLast = nullptr;
    return;
  }
  ReleaseFormatString(run, part.FCopyTextFirst);
  ReleaseFormatString(run, part.FCopyTextBetween);
  ReleaseFormatString(run, part.FCopyTextLast);
  // With the flag cleared, a second call merely resets the pointers, so the copy key and the end
  // of the run can both call this for the same part.
  part.FCopyTextsCompiled = false;
}

// The member pointer selects which of the three texts is replaced. KeyCopy must have run for the
// part before: it detaches texts of other owners, which would otherwise be released here, and sets
// the flag under which the new text is freed later.
void SetCopyText(TRF* run, TFormatCommands* TReportPartData::*field) {
  TReportPart& part = *run->FCurPart;
  const std::string text = CopyKeyRawArg(run);
  ReleaseFormatString(run, part.*field);
  part.*field = CompileFormatString(run, text, true);
}

// Needs a current part, and must run before its parameter keys, since it wipes what they set.
void KeyCopy(TRF* run) {
  TReportPart& part = *run->FCurPart;
  part.FCopyGiven = true;
  // Two copies are the default; KeyCopyDown replaces the number when that parameter follows.
  part.FCopies = 2;
  // Must come before the flag is set below, because the release still needs the old flag to tell
  // who owned the texts.
  ReleaseCopyTexts(run, part);
  part.FCopyTextsCompiled = true;  // its parameters give the texts now
  part.FCopyLevel = StrToInt(CopyKeyArg(run));
}

void KeyCopyDown(TRF* run) { run->FCurPart->FCopies = StrToInt(CopyKeyArg(run)); }
void KeyCopyTextFirst(TRF* run) { SetCopyText(run, &TReportPartData::FCopyTextFirst); }
void KeyCopyTextBetween(TRF* run) { SetCopyText(run, &TReportPartData::FCopyTextBetween); }
void KeyCopyTextLast(TRF* run) { SetCopyText(run, &TReportPartData::FCopyTextLast); }

// ---- INTERFACE

void KeyInterfaceRepShowing(TRF* run) {
  run->FShowReport = KeyArgBoolWord(CopyKeyArg(run), 1) != 0;
}

// Both arguments are read before the service is looked at, so they are consumed even when nobody
// has installed AddInputParam; the parameter is then ignored.
void KeyInterfaceParam(TRF* run) {
  const std::string name = CopyKeyArg(run);
  const std::string description = CopyKeyArg(run);
  if (const auto& add = LirnServices().AddInputParam) add(run, name, description);
}

// ---- Files

void KeySaveToFile(TRF* run) {
  const std::string fileName = CopyKeyArg(run);
  std::string text;
  // The text is peeked at and passed only after the save, so a save that raises leaves the cursor
  // where the error is still attributed to this key.
  run->PeekArg(text, 1);
  SaveStrToFile(fileName, text);
  run->SkipArgs(1);
}

// The second argument is the name of a variable, not a text. A name that is not found writes an
// empty file instead of raising.
void KeySaveVarToFile(TRF* run) {
  const std::string fileName = CopyKeyArg(run);
  const TDef* def = run->EnsurePars().Defs.FindVar(PeekKeyRawArg(run));
  SaveStrToFile(fileName, def ? def->Value : std::string());
  run->SkipArgs(1);
}

// The result is stored even when it is empty, which clears the message of an earlier operation.
void KeyDeleteFiles(TRF* run) {
  const std::string folder = CopyKeyArg(run);
  const std::string masks = CopyKeyArg(run);
  SetFileKeysErrText(run, DeleteFilesOfFolder(folder, masks));
}

void KeyCopyFiles(TRF* run) {
  // Cleared before the arguments are read, so that an argument that raises does not leave the
  // previous operation's outcome behind.
  SetFileKeysErrText(run, "");
  const std::string source = CopyKeyArg(run);
  const std::string target = CopyKeyArg(run);
  SetFileKeysErrText(run, CopyFilesToFolder(source, target));
}

// The text before the first vertical bar, and after it (empty without one).
void SplitFileKeyArg(const std::string& text, std::string& before, std::string& after) {
  // Only the first bar divides: "a|b|c" gives "a" and "b|c".
  const size_t bar = text.find('|');
  before = text.substr(0, bar);
  after = bar == std::string::npos ? std::string() : text.substr(bar + 1);
}

}  // namespace

// Environment variables are expanded in the folder only, after its "|Del" suffix is cut off; the
// masks are used as given. The suffix is compared without regard to case or surrounding spaces.
std::string DeleteFilesOfFolder(const std::string& folderArg, const std::string& masksArg) {
  std::string folder, removeWord, fileMask, folderMask;
  SplitFileKeyArg(folderArg, folder, removeWord);
  const bool removeFolder = SameText(Trim(removeWord), "Del");
  ExpandEnvVars(folder);
  SplitFileKeyArg(masksArg, fileMask, folderMask);
  if (folder.empty() || !DirectoryExists(folder)) return "";
  if (DeleteFolderFiles(folder, fileMask, folderMask, removeFolder)) return "";
  // The message says that not all files or folders were deleted; it does not name them.
  return "Были удалены не все файлы или каталоги";
}

std::string CopyFilesToFolder(const std::string& source, const std::string& target) {
  std::string sourcePath = source, targetFolder = target;
  ExpandEnvVars(sourcePath);
  ExpandEnvVars(targetFolder);
  if (sourcePath.empty() || targetFolder.empty()) return "";
  // A mask without a folder searches the current one, and copies from it.
  std::string sourceFolder = ExtractFilePath(sourcePath);
  // An empty folder must stay empty: the source name built below is then the bare file name,
  // relative to the current folder.
  if (!sourceFolder.empty()) sourceFolder = IncludeTrailingPathDelimiter(sourceFolder);
  targetFolder = IncludeTrailingPathDelimiter(targetFolder);
  if (!DirectoryExists(sourceFolder.empty() ? "." : sourceFolder) || !DirectoryExists(targetFolder))
    return "Ошибка копирования. Заданы не существующие исходные или конечные каталоги.";

  std::string errors;
  int failures = 0;
  TSearchRec rec;
  for (int found = FindFirst(sourcePath, faAnyFile, rec); found == 0; found = FindNext(rec)) {
    // Folders that match the mask are passed over, so the copy does not descend into subfolders.
    if (rec.Attr & faDirectory) continue;
    const std::string from = sourceFolder + rec.Name;
    const std::string to = targetFolder + rec.Name;
    // A file copied onto itself would be emptied before it is read: it
    // stays as it is, and that is its copy.
    if (SameFile(from, to) || CopyFile(from, to, false, false)) continue;
    // The first three failed names are listed and the fourth adds only an ellipsis. Five failures
    // give three names, "..." and the count 5.
    ++failures;
    if (failures <= 3)
      errors += "\r\nфайл: " + rec.Name;
    else if (failures == 4)
      errors += "\r\n...";
  }
  FindClose(rec);
  // A mask that matches no file also ends here, with an empty text.
  if (failures == 0) return errors;
  return "Некоторые файлы скопировались некорректно. Количество таких файлов: " +
         std::to_string(failures) + "." + errors;
}

void RegisterLirnCopyKeys() {
  RegisterKeyHandlers(keyCopy, &KeyCopy, nullptr);
  RegisterKeyHandlers(parCopyDown, &KeyCopyDown, nullptr);
  RegisterKeyHandlers(parCopyTextFirst, &KeyCopyTextFirst, nullptr);
  RegisterKeyHandlers(parCopyTextBetween, &KeyCopyTextBetween, nullptr);
  RegisterKeyHandlers(parCopyTextLast, &KeyCopyTextLast, nullptr);
  RegisterKeyHandlers(parInterfaceRepShowing, &KeyInterfaceRepShowing, nullptr);
  RegisterKeyHandlers(parInterfaceParam, &KeyInterfaceParam, nullptr);
  RegisterKeyHandlers(keySaveToFile, &KeySaveToFile, nullptr);
  RegisterKeyHandlers(keySaveVarToFile, &KeySaveVarToFile, nullptr);
  RegisterKeyHandlers(keyDeleteFiles, &KeyDeleteFiles, nullptr);
  RegisterKeyHandlers(keyCopyFiles, &KeyCopyFiles, nullptr);
}

// The handler already in place is captured before it is replaced, and is called after the copy
// texts are released, while the run's parts are still there to walk. Each further call would wrap
// the chain once more, which is why this is separate from the key registration that may be
// repeated.
void InstallLirnCopyServices() {
  TLirnServices& services = LirnServices();
  services.FreeRunObjects = [next = services.FreeRunObjects](TRF* run) {
    if (run->FParts)
      for (int i = 0; i < run->FParts->Count(); ++i) ReleaseCopyTexts(run, *run->FParts->GetItem(i));
    if (next) next(run);
  };
}

namespace {

void InitializeQelLirnKeysCopy() {
  RegisterLirnCopyKeys();
  InstallLirnCopyServices();
}

[[maybe_unused]] const bool qelLirnKeysCopyRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysCopy", &InitializeQelLirnKeysCopy, nullptr});

}  // namespace

}  // namespace qel
