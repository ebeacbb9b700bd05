// The demo's reports as a user prints them: the print wizard of a window
// runs from its "Печать" menu, its page goes on with "Далее", the report's
// parameter dialog is filled with the mouse and the keyboard and confirmed,
// and the message that names the written document (there is no desktop
// opener on the test's search path) is read. The documents go to the
// report folder under a runtime folder of the test's own, and the dialog's
// remembered entries to a configuration folder of its own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "forms/qelaccessctrls.h"
#include "forms/qelwizf.h"
#include "tests/demo/demo_menus.h"
#include "tests/demo/demo_road.h"

namespace qel::demoroad {

// The five document types, as the dialog lists them, with the extension
// each is written with.
struct TDemoDocType {
  const char* word;   // the item value of the dialog, the -RepFormat word
  int item;           // the item's place in the dialog
  const char* ext;
};
inline const TDemoDocType kDemoDocTypes[] = {
    {"HExcel", 0, "XLS"}, {"HTML", 1, "HTML"}, {"RTF", 2, "RTF"}, {"FlatODS", 3, "FODS"}, {"Text", 4, "TXT"}};

// An environment variable set for the life of the object.
class TDemoEnvSetting {
public:
  TDemoEnvSetting(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~TDemoEnvSetting() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }
  TDemoEnvSetting(const TDemoEnvSetting&) = delete;
  TDemoEnvSetting& operator=(const TDemoEnvSetting&) = delete;

private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// What the user does in a report's dialog, and what the road saw.
struct TDemoReportRun {
  // Plays the dialog: the controls' values are set by mouse and keys.
  // Then the forward button is clicked, unless the play left the dialog
  // itself (answering true).
  std::function<bool(TComponent*)> inDialog;
  // Pressed in the progress window when it shows.
  bool breakBuild = false;
  // Seen: the values the dialog started with, by variable; the pages, the
  // dialogs and progress windows shown; the written document; other boxes.
  std::map<std::string, std::string> started;
  int pages = 0;
  int dialogs = 0;
  int progressWindows = 0;
  std::string document;
  std::string documentBox;  // the whole message that named it
  std::vector<std::string> boxes;
};

// The folder the demo's reports are written to: the program's report
// folder under the runtime folder the road gives it.
inline std::string DemoReportFolder(const std::string& runtime) {
  return runtime + "/QELLirn-" + std::to_string(::geteuid());
}

// The report side of the road, kept apart from the tree window's headers
// (demo_reports_dialog_pg.cpp): the report's dialog, worked as a user does,
// and its progress window.
bool DemoIsReportDialog(TComponent* subject);
// The values the dialog's elements start with, by variable.
std::map<std::string, std::string> DemoDialogValues(TComponent* dialog);
// Chooses an alternative of a radio group with the mouse.
void DemoDialogChoose(TComponent* dialog, const std::string& var, int item);
// Sets the first alternative of a check list with the space bar.
void DemoDialogCheck(TComponent* dialog, const std::string& var, bool checked);
// Types a text over the whole of an edit.
void DemoDialogType(TComponent* dialog, const std::string& var, const std::string& text);
// What has the focus in the dialog, as the user reads it: an element's
// variable (with the caption of its alternative, for a radio group), or a
// button's caption.
std::string DemoDialogFocus(TComponent* dialog);
// A key pressed where the focus is.
void DemoDialogPress(Word key, TShiftState shift = {});
// The control of the first element, and the forward button's click.
TControl* DemoDialogFirstControl(TComponent* dialog);
void DemoDialogForward(TComponent* dialog);
// Whether the forward button can be pressed, and the text an edit shows.
bool DemoDialogForwardEnabled(TComponent* dialog);
std::string DemoDialogText(TComponent* dialog, const std::string& var);
// The visible progress window of a build, its state label and its button.
TCustomForm* DemoProgressWindow();
TControl* DemoProgressState(TCustomForm* window);
void DemoProgressBreak(TCustomForm* window);
// Calls `watch` at every record a build writes, just before the build's own
// refresh; an empty function gives the build its refresh alone again.
void DemoWatchBuildRecords(std::function<void()> watch);

// The control of the name among those the window holds, at any depth.
inline TControl* DemoControlNamed(TWinControl* window, const std::string& name) {
  for (int i = 0; i < window->ControlCount(); ++i) {
    TControl* control = window->Controls(i);
    if (control->Name() == name) return control;
    if (auto* inner = dynamic_cast<TWinControl*>(control))
      if (TControl* found = DemoControlNamed(inner, name)) return found;
  }
  return nullptr;
}

// Works the windows a print wizard opens: its page, the report's dialog,
// the progress window and the message naming the document (the message the
// wizard shows after the run when the document could not be opened). Pictures of the
// dialog and the progress window go to the folder under the names given.
class TDemoReportHook {
public:
  TDemoReportHook(std::string pictures, std::string step) : pictures_(std::move(pictures)), step_(std::move(step)) {}

  TDemoReportRun* run = nullptr;

  Integer Answer(TModalRequest& request) {
    if (!run) return mrCancel;
    if (auto* page = ClassOrNil<TWizForm>(request.Subject)) {
      ++run->pages;
      if (step_.empty()) {
        EXPECT_TRUE(LayoutFits(page));
      } else {
        // The page tells what the report holds: its note shows drawn text.
        TControl* note = DemoControlNamed(page, "PrintNote");
        EXPECT_NE(note, nullptr) << "the print page has no note";
        EXPECT_TRUE(DemoRoadStepShows(pictures_, step_ + "-page", page, note ? note : page));
      }
      SimulateClick(page->OkSpeedBtn);
      return Integer{0};
    }
    if (DemoIsReportDialog(request.Subject)) {
      TComponent* dialog = request.Subject;
      ++run->dialogs;
      run->started = DemoDialogValues(dialog);
      const bool left = run->inDialog && run->inDialog(dialog);
      if (left) return Integer{0};
      if (!step_.empty()) {
        EXPECT_TRUE(DemoRoadStepShows(pictures_, step_ + "-dialog", static_cast<TControl*>(dialog),
                                      DemoDialogFirstControl(dialog)));
      }
      DemoDialogForward(dialog);
      return Integer{0};
    }
    const std::string named = "Документ сохранён в файле:\r\n";
    const std::size_t at = request.Text.find(named);
    if (request.Caption == "Отчет" && at != std::string::npos) {
      run->document = Cp1251ToUtf8(request.Text.substr(at + named.size()));
      run->documentBox = request.Text;
      return Integer{mrOk};
    }
    run->boxes.push_back(request.Caption + ": " + request.Text);
    return Integer{mrOk};
  }

  // Called at each record of a build: presses the break button of the
  // progress window once it shows.
  void WatchProgress() {
    if (!run || watching_) return;
    watching_ = true;
    TCustomForm* form = DemoProgressWindow();
    if (form && !seenProgress_.count(form)) {
      seenProgress_.insert(form);
      ++run->progressWindows;
      if (!step_.empty()) {
        EXPECT_TRUE(DemoRoadStepShows(pictures_, step_ + "-progress", form, DemoProgressState(form)));
      }
      if (run->breakBuild) DemoProgressBreak(form);
    }
    watching_ = false;
  }

private:
  std::string pictures_;
  std::string step_;
  bool watching_ = false;
  std::set<TCustomForm*> seenProgress_;
};

// Runs the print wizard as the user does: the "Меню" button's drop-down,
// its "Печать" sub-menu and the wizard's item there; the hook plays what
// follows.
inline void DemoPrint(TClientForm* frame, const std::string& caption, TDemoReportHook& hook, TDemoReportRun& run,
                      TMenuPick how = TMenuPick::Click) {
  ASSERT_NE(frame, nullptr);
  hook.run = &run;
  EXPECT_TRUE(DemoPickFromToolButton(frame->MainMenuTB, {"Печать", caption}, how));
  Application->ProcessMessages();
  hook.run = nullptr;
}

// The documents of the report folder.
inline std::set<std::string> DemoReportFiles(const std::string& folder) {
  std::set<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    files.insert(entry.path().string());
  return files;
}

}  // namespace qel::demoroad
