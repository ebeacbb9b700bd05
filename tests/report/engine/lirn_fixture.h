// A report run context over a prepared key script, with the services of the
// report model and the writers replaced by recording fakes. Tests that make
// a context are _gui tests: the context is a form.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"

namespace qel::test {

// What the format-string evaluator was asked.
struct TEvalCall {
  std::string format;
  std::int32_t pageWidth, tableWidth, colWidth, flag, lastArg;
  bool markup, option;
};

class LirnRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = LirnServices();
    TLirnServices& services = LirnServices();
    // The identity evaluator: the format text itself.
    services.EvalFormatString = [this](TRF*, const std::string& format, std::int32_t pageWidth,
                                       std::int32_t tableWidth, std::int32_t colWidth,
                                       std::int32_t flag, std::int32_t lastArg, bool markup,
                                       bool option) {
      evals_.push_back({format, pageWidth, tableWidth, colWidth, flag, lastArg, markup, option});
      return format;
    };
    services.HTMLEscapeText = [](std::string& out, const std::string& text,
                                 const std::string& lineBreak, bool blankAsNbsp) {
      out = "html(" + text + "," + lineBreak + "," + (blankAsNbsp ? "1" : "0") + ")";
    };
    services.RTFEscapeText = [](std::string& out, const std::string& text) {
      out = "rtf(" + text + ")";
    };
    services.GetLineBreakMarkup = [](TRF* run, bool& escape, std::string& lineBreak,
                                     bool& blankAsNbsp) {
      escape = run->FRepType != rtText;
      lineBreak = run->FRepType == rtRTF ? "\\par " : "<BR>";
      blankAsNbsp = false;
    };
    services.ClearRunStyles = [this](TRF*) { ++clearedStyles_; };
    // Records the item as a new hot reference of the current part.
    services.AddSpecField = [this](TRF* run, const std::string& item) {
      specItems_.push_back(item);
      auto& fields = run->FCurPart->FSpecFields;
      if (!fields) fields = std::make_unique<TSpecFields>();
      return &fields->Add(item);
    };
  }
  void TearDown() override {
    if (run_) {
      run_->FStopped = true;  // a close during a run is refused otherwise
      delete run_;
      run_ = nullptr;
    }
    pars_.reset();
    LirnServices() = saved_;
  }

  // A context over the script, its cursor on the first token.
  TRF* Run(const std::string& script) {
    pars_ = std::make_unique<TLirnPars>(&KeyHandlers, nullptr);
    EXPECT_TRUE(ParseKeyText(*pars_, "", "", script));
    run_ = Create<TRF>(nullptr);
    pars_->Owner = run_;
    run_->FPars = pars_.get();
    return run_;
  }

  std::vector<std::string> MemoLines() {
    run_->RefreshMesMemo();
    std::vector<std::string> lines;
    TStrings* memoLines = run_->MesMemo()->Lines();
    for (int i = 0; i < memoLines->Count(); ++i) lines.push_back(memoLines->Strings(i));
    return lines;
  }

  std::vector<TEvalCall> evals_;
  std::vector<std::string> specItems_;
  int clearedStyles_ = 0;
  std::unique_ptr<TLirnPars> pars_;
  TRF* run_ = nullptr;

private:
  TLirnServices saved_;
};

}  // namespace qel::test
