// A report run with one part, its columns and grouping levels made by hand,
// for the horizontal pages and the row writers as the output pass calls
// them. Compiled formats are stood in for by texts: a format pointer points
// at the std::string the fake evaluator answers. The context is a form, so
// tests over it are _gui tests.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "core/qelunits.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Main.h"
#include "report/output/qelLirn_HPages.h"
#include "report/output/qelLirn_PrintRows.h"
#include "report/output/qelLirn_VirRows.h"

namespace qel::test {

// The bytes this process has handed to the kernel to write so far (the
// copies made inside the kernel count too), -1 where the system does not
// tell: a document saved without copying its body writes far fewer.
inline long long BytesWrittenSoFar() {
  std::string io(4096, '\0');
  const int file = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  const ssize_t got = ::read(file, io.data(), io.size() - 1);
  ::close(file);
  io.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  const std::size_t at = io.find("wchar: ");
  return at == std::string::npos ? -1 : std::atoll(io.c_str() + at + 7);
}

class LirnPagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    if (!UnitsInitialized()) InitializeUnits();
    saved_ = LirnServices();
    TLirnServices& services = LirnServices();
    services.ExecuteFormat = [](TRF*, TFormatCommands* format, std::int32_t, std::int32_t,
                                std::int32_t, std::int32_t, TCol*, std::int32_t) {
      return format ? *reinterpret_cast<const std::string*>(format) : std::string();
    };
    services.EvalFormatString = [](TRF*, const std::string& format, std::int32_t, std::int32_t,
                                   std::int32_t, std::int32_t, std::int32_t level, bool, bool) {
      return format + "@" + std::to_string(level);
    };
    // The stand-ins are no compiled formats: the fixture keeps them.
    services.FreeFormat = [this, free = services.FreeFormat](TRF* run, TFormatCommands* format) {
      if (!IsStandIn(format) && free) free(run, format);
    };
    Reset();
  }
  void TearDown() override {
    Free();
    LirnServices() = saved_;
  }

  // A new context of the report type with an empty part.
  void Reset(TRepType type = rtHTML) {
    Free();
    run_ = Create<TRF>(nullptr);
    run_->FMesToScreen = false;
    run_->FOnMessage = [this](const std::string& text) { messages_ += text + "\n"; };
    if (!run_->FCurPart) run_->SetCurPart(run_->FParts->GetItem(0));
    run_->ResetRunState();  // the part's output settings as a new report starts them
    run_->SetRepType(type);
    part_ = run_->FCurPart;
    part_->FTableAttrs.clear();  // short table tags in the expectations
  }

  THLirnPageSettings& Settings() { return run_->FHPages->Settings; }
  TGroupBy& Level(int index) {
    while (part_->FGroupBys.Count() <= index) part_->FGroupBys.Add();
    return *part_->FGroupBys.GetItem(index);
  }
  // A visible column of the main source; its cell shows its name in lower
  // case until a test sets another text.
  TCol& AddCol(const std::string& name, std::int32_t width) {
    TCol& col = part_->FCols.Add();
    col.FieldName = name;
    col.Caption = name;
    col.Width = width;
    col.Text = name;
    for (char& c : col.Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int levels = part_->FGroupBys.Count();
    col.Totals.resize(static_cast<size_t>(levels));
    col.HeadProps.resize(static_cast<size_t>(levels));
    col.TailProps.resize(static_cast<size_t>(levels));
    return col;
  }
  // A stand-in for a compiled format that evaluates to the text.
  TFormatCommands* Format(const std::string& text) {
    return reinterpret_cast<TFormatCommands*>(&formats_.emplace_back(text));
  }
  bool IsStandIn(const TFormatCommands* format) const {
    for (const std::string& text : formats_)
      if (format == reinterpret_cast<const TFormatCommands*>(&text)) return true;
    return false;
  }
  void WriteBodyRowOnce() {
    part_->FRowVisible = true;
    WriteBodyRow(run_);
  }
  std::string PageText(int page = 0) { return run_->FHPages->Pages[page].Lines->SavedText(); }
  const std::string& Messages() const { return messages_; }

  TRF* run_ = nullptr;
  TReportPart* part_ = nullptr;

private:
  void Free() {
    if (!run_) return;
    run_->FStopped = true;
    delete run_;
    run_ = nullptr;
  }

  TLirnServices saved_;
  std::deque<std::string> formats_;
  std::string messages_;
};

}  // namespace qel::test
