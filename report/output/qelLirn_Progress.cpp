#include "report/output/qelLirn_Progress.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/qelunits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/process.h"
#include "platform/classes/rtti.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"
#include "platform/zdb/zdbtypes.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Prepare.h"

namespace qel {

namespace {

const TFormText lirnProgressFrameText("TLirnProgressFrame", R"(
object LirnProgressFrame: TLirnProgressFrame
  Left = 0
  Top = 0
  Width = 413
  Height = 79
  TabOrder = 0
  object lbProcCap: TLabel
    Left = 8
    Top = 32
    Width = 130
    Height = 13
    Caption = 'Выполнено процентов:'
  end
  object lbAlreadyCap: TLabel
    Left = 8
    Top = 56
    Width = 42
    Height = 13
    Caption = 'Прошло:'
  end
  object lbRestCap: TLabel
    Left = 176
    Top = 56
    Width = 52
    Height = 13
    Caption = 'Осталось:'
  end
  object lbProc: TLabel
    Left = 144
    Top = 32
    Width = 24
    Height = 13
    Caption = '0%'
    Font.Color = clBlue
  end
  object lbAlready: TLabel
    Left = 56
    Top = 56
    Width = 40
    Height = 13
    Caption = '0 сек'
    Font.Color = clBlue
  end
  object lbRest: TLabel
    Left = 232
    Top = 56
    Width = 40
    Height = 13
    Caption = '0 сек'
    Font.Color = clBlue
  end
  object lbState: TLabel
    Left = 8
    Top = 8
    Width = 300
    Height = 13
    Caption = 'Построение отчета'
    Font.Style = [fsBold]
  end
  object prgLirn: TProgressBar
    Left = 176
    Top = 30
    Width = 145
    Height = 17
    TabOrder = 1
  end
  object butBreak: TButton
    Left = 330
    Top = 44
    Width = 75
    Height = 25
    Caption = 'Прервать'
    TabOrder = 0
    OnClick = butBreakClick
  end
end)");

const char* const kProgressCaption = "Прогресс построения";
const char* const kProgressUnknownTime = "неизвестно";
constexpr std::int32_t kProgressRefreshMs = 1000;

TProgressClock& ProgressClock() {
  static TProgressClock clock;
  return clock;
}

// Ticks wrap around in 32 bits like the system's; what counts is the
// signed distance between two of them.
std::int32_t ProgressTickDistance(std::int32_t from, std::int32_t to) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
}

// A clock that went backwards makes no negative duration.
std::int32_t ProgressElapsed(std::int32_t from, std::int32_t to) { return std::max(0, ProgressTickDistance(from, to)); }

std::string ProgressDurationText(std::int32_t ms) {
  const std::string text = DurationToStr(ms);
  return text.empty() ? "0 сек" : text;
}

std::int32_t ProgressClampMs(double value) {
  if (!(value > 0)) return 0;  // NaN as well
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

// The controls placed for the texts they show now, the window's client
// area the frame's size.
void FitProgressWindow(TRF* run) {
  TLirnProgressFrame* frame = run->FProgressFrame;
  frame->ArrangeControls();
  run->FProgressForm->SetClientWidth(frame->Width());
  run->FProgressForm->SetClientHeight(frame->Height());
}

void CreateProgressWindow(TRF* run) {
  // Owned by the run alone, which frees it with the build or with itself.
  TForm* form = Create<TForm>(nullptr, 0);
  form->SetCaption(kProgressCaption);
  form->SetBorderStyle(bsSingle);
  TBorderIcons icons = form->BorderIcons();
  icons.Exclude(biMaximize);
  form->SetBorderIcons(icons);
  form->SetPosition(poScreenCenter);
  // The window takes the frame's size, whatever its texts need: it never
  // scrolls.
  form->SetAutoScroll(false);
  auto* frame = Create<TLirnProgressFrame>(form);
  frame->SetParent(form);
  frame->SetLeft(0);
  frame->SetTop(0);
  frame->Run = run;
  run->FProgressForm = form;
  run->FProgressFrame = frame;
  FitProgressWindow(run);
  // The build keeps the thread busy and lets events through at each
  // refresh: while it does, only this window may take input, so nothing
  // else of the program runs inside the build.
  form->SetWindowModal(true);
}

void ShowProgressNumbers(TRF* run, std::int32_t tick) {
  TLirnProgressFrame& frame = *run->FProgressFrame;
  // While the server has not answered, nothing is done and the time left
  // is not known; the share of an empty report is whole only once it is.
  const bool awaiting = run->FProgressAwaitingAnswer;
  const std::int32_t percent = awaiting ? 0 : ProgressPercent(run->FProgressDoneRecs, run->FProgressTotalRecs);
  frame.lbAlready->SetCaption(ProgressDurationText(ProgressElapsed(run->FProgressStartTick, tick)));
  frame.lbRest->SetCaption(awaiting ? kProgressUnknownTime : ProgressDurationText(ProgressRemainingMs(run, tick)));
  frame.lbProc->SetCaption(std::to_string(percent) + "%");
  SetOrdProp(frame.prgLirn, "Position", percent);
  FitProgressWindow(run);
  if (!run->FProgressForm->Visible()) run->FProgressForm->Show();
  run->FProgressForm->Repaint();
}

}  // namespace

TLirnProgressFrame::TLirnProgressFrame(TComponent* owner) : TFrame(owner) {}

namespace {

constexpr Integer kCaptionGap = 6;  // between a caption and its value
constexpr Integer kColumnGap = 12;  // between a value and the next control of its row
constexpr Integer kRowGap = 8;      // between one row's foot and the next row
constexpr Integer kMargin = 8;      // round the frame's controls
constexpr Integer kButtonPadding = 16;  // on either side of the button's text

void PlaceAt(TControl* control, Integer left, Integer top) {
  control->SetBounds(left, top, control->Width(), control->Height());
}

Integer RightOf(const TControl* control) { return control->Left() + control->Width(); }
Integer BottomOf(const TControl* control) { return control->Top() + control->Height(); }

// The width a label takes for a text it may show later.
Integer LabelWidthFor(TLabel* label, const std::string& text) {
  const std::string shown = label->Caption();
  label->SetCaption(text);
  const Integer width = label->Width();
  label->SetCaption(shown);
  return width;
}

// The button's text measured in the button's font, on a label's canvas
// (the button draws through its own peer and has none).
TPoint ButtonTextSize(TButton* button, TLabel* measurer) {
  TCanvas* canvas = measurer->Canvas();
  canvas->Font()->Assign(button->Font());
  const TPoint size = canvas->TextExtent(StripHotkey(button->Caption()));
  canvas->Font()->Assign(measurer->Font());
  return size;
}

}  // namespace

void TLirnProgressFrame::ArrangeControls() {
  if (!designed_)
    designed_ = TDesigned{lbState->BoundsRect(),    lbProcCap->BoundsRect(), lbProc->BoundsRect(),
                          prgLirn->BoundsRect(),    lbAlreadyCap->BoundsRect(), lbAlready->BoundsRect(),
                          lbRestCap->BoundsRect(),  lbRest->BoundsRect(),   butBreak->BoundsRect(),
                          Width(),                  Height()};
  const TDesigned& d = *designed_;

  PlaceAt(lbState, d.state.Left, d.state.Top);

  // The percentage row: its caption, the value with room for "100%", then
  // the bar, centred on the row's labels.
  const Integer procTop = std::max(d.procCap.Top, BottomOf(lbState) + kRowGap);
  PlaceAt(lbProcCap, d.procCap.Left, procTop);
  const Integer procLeft = std::max(d.proc.Left, RightOf(lbProcCap) + kCaptionGap);
  PlaceAt(lbProc, procLeft, procTop);
  const Integer procHeight = std::max(lbProcCap->Height(), lbProc->Height());
  const Integer barHeight = std::max(d.bar.Height(), procHeight + 4);
  const Integer barLeft = std::max(d.bar.Left, procLeft + LabelWidthFor(lbProc, "100%") + kColumnGap);
  prgLirn->SetBounds(barLeft, procTop + (procHeight - barHeight) / 2, d.bar.Width(), barHeight);

  // The times row: the rest's caption stays under the bar unless the
  // elapsed time needs its place.
  const Integer procBottom = std::max(procTop + procHeight, BottomOf(prgLirn));
  const Integer timesTop = std::max(d.alreadyCap.Top, procBottom + kRowGap);
  PlaceAt(lbAlreadyCap, d.alreadyCap.Left, timesTop);
  PlaceAt(lbAlready, std::max(d.already.Left, RightOf(lbAlreadyCap) + kCaptionGap), timesTop);
  PlaceAt(lbRestCap, std::max({d.restCap.Left, barLeft, RightOf(lbAlready) + kColumnGap}), timesTop);
  PlaceAt(lbRest, std::max(d.rest.Left, RightOf(lbRestCap) + kCaptionGap), timesTop);
  const Integer timesBottom = timesTop + std::max({lbAlreadyCap->Height(), lbAlready->Height(),
                                                   lbRestCap->Height(), lbRest->Height()});

  // The button, right of both rows, its foot level with the times row's.
  const TPoint text = ButtonTextSize(butBreak, lbProcCap);
  const Integer buttonWidth = std::max(d.button.Width(), text.X + 2 * kButtonPadding);
  const Integer buttonHeight = std::max(d.button.Height(), text.Y + 10);
  const Integer buttonLeft =
      std::max({d.button.Left, RightOf(prgLirn) + kColumnGap, RightOf(lbRest) + kColumnGap});
  const Integer buttonTop = std::max(d.button.Top, timesBottom - buttonHeight);
  butBreak->SetBounds(buttonLeft, buttonTop, buttonWidth, buttonHeight);

  const Integer width =
      std::max({d.width, RightOf(butBreak) + kMargin, RightOf(lbState) + kMargin});
  const Integer height = std::max(d.height, std::max(timesBottom, BottomOf(butBreak)) + kMargin);
  SetBounds(Left(), Top(), width, height);
}

void TLirnProgressFrame::butBreakClick(TObject*) {
  if (Run) Run->FStopped = true;
}

TProgressClock SetProgressClock(TProgressClock clock) {
  TProgressClock old = std::move(ProgressClock());
  ProgressClock() = std::move(clock);
  return old;
}

std::int32_t ProgressTick() {
  if (const TProgressClock& clock = ProgressClock()) return clock();
  // Asked at every record of a build; a refresh due every few hundred
  // milliseconds needs no finer clock than the kernel's tick.
  return static_cast<std::int32_t>(GetCoarseTickCount());
}

std::int32_t ProgressPercent(std::int32_t done, std::int32_t total) {
  if (total == 0) return 100;
  // The default rounding of the floating-point unit: ties to even.
  const double percent = std::nearbyint(static_cast<double>(done) / total * 100.0);
  return static_cast<std::int32_t>(std::clamp(percent, -1e9, 1e9));
}

std::string ProgressStateCaption(const TRF* run) {
  std::string caption;
  switch (run->FProgressState) {
    case rpsPrepare: caption = "Подготовка к построению отчета"; break;
    case rpsPreview: caption = "Предварительный просмотр отчета"; break;
    default: caption = "Построение отчета"; break;
  }
  // A part learns whether it is the last at its build; while its query
  // waits for the server, only a continuation asked for already says so.
  const bool lastPart = !run->FCurPart ||
                        (run->FProgressAwaitingAnswer ? !run->FContinueNext : run->FCurPart->FLastPart);
  if (run->FPartNo > 1 || !lastPart) caption += " (часть " + std::to_string(run->FPartNo) + ")";
  return caption;
}

std::int32_t ProgressRemainingMs(const TRF* run, std::int32_t tick) {
  const double prepared = run->FProgressPreparedRecs;
  double ratio = 1;
  if (prepared != 0) {
    const double done = static_cast<double>(run->FProgressDoneRecs) - run->FProgressSwitchRecs +
                        prepared - run->FProgressPartRecs;
    ratio = done / prepared;
  }
  if (ratio == 0) return 0;
  const std::int32_t state = run->FProgressState;
  const std::int32_t stateTime =
      state >= 0 && state < 4 ? run->FProgressStateTimes[static_cast<std::size_t>(state)] : 0;
  const double inState = static_cast<double>(stateTime) + ProgressElapsed(run->FProgressSwitchTick, tick);
  return ProgressClampMs(std::trunc((1 - ratio) * (inState / ratio)));
}

void SetProgressState(TRF* run, TLirnProgressState state) {
  const std::int32_t tick = ProgressTick();
  const std::int32_t left = run->FProgressState;
  // A build whose preparation recorded no start begins now: the window
  // waits for the delay rather than showing at the first record.
  if (left == rpsNone && state != rpsNone && run->FProgressStartTick == 0) {
    run->FProgressStartTick = tick;
    run->FProgressNextTick = static_cast<std::int32_t>(static_cast<std::uint32_t>(tick) +
                                                       static_cast<std::uint32_t>(std::max(0, run->FProgressDelay)));
    run->FProgressSwitchTick = tick;
  }
  if (left >= 0 && left < 4)
    run->FProgressStateTimes[static_cast<std::size_t>(left)] += ProgressElapsed(run->FProgressSwitchTick, tick);
  run->FProgressSwitchTick = tick;
  run->FProgressState = state;
  if (state == rpsNone) {
    FreeProgress(run);
    return;
  }
  run->FProgressSwitchRecs = run->FProgressDoneRecs;
  if (run->FProgressForm && run->FProgressForm->Visible()) run->FProgressNextTick = tick;
  UpdateProgress(run);
}

void UpdateProgress(TRF* run) {
  if (run->FStopped) throw EAbort();
  if (!run->FShowProgress) return;
  // Not yet due; a wait longer than any the build sets means the clock went
  // back, and the refresh is due now rather than after that long.
  const std::int32_t wait = ProgressTickDistance(ProgressTick(), run->FProgressNextTick);
  if (wait > 0 && wait <= kProgressRefreshMs + std::max(0, run->FProgressDelay)) return;
  // The window shows the expected records from now on: they must be known.
  // A look from inside the wait for the very rows to count them (the server
  // holds them up) counts them at a later look, and shows the window
  // meanwhile, so that the wait can be stopped.
  try {
    SettleProgressCounts(run);
  } catch (const EZLinkBusy&) {
  }
  if (!run->FProgressForm) CreateProgressWindow(run);
  run->FProgressFrame->lbState->SetCaption(ProgressStateCaption(run));
  ShowProgressNumbers(run, ProgressTick());
  // The only moment the user's events get through while the build runs.
  Application->ProcessMessages();
  run->FProgressNextTick = static_cast<std::int32_t>(static_cast<std::uint32_t>(ProgressTick()) + kProgressRefreshMs);
  if (run->FStopped) throw EAbort();
}

void FreeProgress(TRF* run) {
  TForm* form = run->FProgressForm;
  run->FProgressForm = nullptr;
  if (run->FProgressFrame) run->FProgressFrame->Run = nullptr;
  run->FProgressFrame = nullptr;
  if (!form) return;
  // Hidden while still modal: the toolkit gives the other windows their
  // input back only as a modal window hides, not as one that has dropped
  // its modality goes.
  form->Hide();
  form->SetWindowModal(false);
  delete form;
}

QEL_RTTI(TLirnProgressFrame) {
  c.Field("lbProcCap", &TLirnProgressFrame::lbProcCap);
  c.Field("lbAlreadyCap", &TLirnProgressFrame::lbAlreadyCap);
  c.Field("lbRestCap", &TLirnProgressFrame::lbRestCap);
  c.Field("lbProc", &TLirnProgressFrame::lbProc);
  c.Field("lbAlready", &TLirnProgressFrame::lbAlready);
  c.Field("lbRest", &TLirnProgressFrame::lbRest);
  c.Field("lbState", &TLirnProgressFrame::lbState);
  c.Field("prgLirn", &TLirnProgressFrame::prgLirn);
  c.Field("butBreak", &TLirnProgressFrame::butBreak);
  c.Method<&TLirnProgressFrame::butBreakClick>("butBreakClick");
}

void InitializeQelLirnProgress() {
  TLirnServices& services = LirnServices();
  services.SetProgressState = [](TRF* run, std::int32_t stage) {
    SetProgressState(run, static_cast<TLirnProgressState>(stage));
  };
  services.UpdateProgress = &UpdateProgress;
  services.FreeProgress = &FreeProgress;
  // The window goes with the document and with the run, whoever frees them.
  services.FreeDocumentObjects = [next = services.FreeDocumentObjects](TRF* run) {
    FreeProgress(run);
    if (next) next(run);
  };
  services.FreeRunObjects = [next = services.FreeRunObjects](TRF* run) {
    FreeProgress(run);
    if (next) next(run);
  };
}

namespace {
[[maybe_unused]] const bool qelLirnProgressRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_Progress", &InitializeQelLirnProgress, nullptr});
}  // namespace

}  // namespace qel
