// The progress of a report build: the stage the build is in, how much of
// its records are done, the time spent and the time left, shown in a small
// window while the build keeps the GUI thread busy. The window's button
// stops the build at the next record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

class TLabel;
class TButton;

class TLirnProgressFrame : public TFrame {
  QEL_CLASS(TLirnProgressFrame, TFrame)

public:
  explicit TLirnProgressFrame(TComponent* owner);

  // The build the button stops; nil after the build has let the window go.
  TRF* Run = nullptr;

  TLabel* lbProcCap = nullptr;
  TLabel* lbAlreadyCap = nullptr;
  TLabel* lbRestCap = nullptr;
  TLabel* lbProc = nullptr;
  TLabel* lbAlready = nullptr;
  TLabel* lbRest = nullptr;
  TLabel* lbState = nullptr;
  // The progress bar (its unit's names clash with the report's enumerations).
  TWinControl* prgLirn = nullptr;
  TButton* butBreak = nullptr;

  // Asks the build to stop: the next refresh ends it with an abort.
  void butBreakClick(TObject* sender);

  // Places every value after its caption and the bar, the button and the
  // other captions after the values, as the labels' real font needs: the
  // designed places are kept where that font fits them, and the frame grows
  // by what a larger font or a longer value takes. Called again whenever a
  // shown text changes.
  void ArrangeControls();

private:
  // The places the form text gives, read before the first arrangement.
  struct TDesigned {
    TRect state, procCap, proc, bar, alreadyCap, already, restCap, rest, button;
    Integer width = 0, height = 0;
  };
  std::optional<TDesigned> designed_;
};

// The millisecond clock of the progress counters. Tests put in a clock of
// their own; an empty one puts the system's tick back. Answers the old one.
using TProgressClock = std::function<std::int32_t()>;
TProgressClock SetProgressClock(TProgressClock clock);
std::int32_t ProgressTick();

// Leaves the current stage (its time is added to it) for another; rpsNone
// lets the window go. With the window showing, the new stage is shown at once.
void SetProgressState(TRF* run, TLirnProgressState state);
// Shows the counters when a refresh is due (at most once a second), making
// the window when missing. A build whose stop was asked for ends here with
// EAbort.
void UpdateProgress(TRF* run);
// Frees the window and its frame, if any.
void FreeProgress(TRF* run);

// The pieces the window shows.
std::int32_t ProgressPercent(std::int32_t done, std::int32_t total);
std::string ProgressStateCaption(const TRF* run);
// The time left in milliseconds, by the share of the records done.
std::int32_t ProgressRemainingMs(const TRF* run, std::int32_t tick);

void InitializeQelLirnProgress();

}  // namespace qel
