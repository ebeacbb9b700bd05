// A stored panel script as an object window runs it on every node change:
// parsed, its form text converted and read into a fresh form, its code
// compiled into the form's site class and its handlers bound. The script has
// nested panels, a grid-like panel of 40 column editors, buttons whose
// clicks are script routines (50 of them), and as many further labels as it
// takes to reach the component count. Figures: time per run and per
// component, for 75, 150 and 300 components (the goal: under 50 ms per run
// at 300, growing linearly). Each figure is the mean of 100 runs.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/qelcls.h"
#include "core/qelscript.h"
#include "platform/classes/stringlist.h"
#include "platform/ui/forms.h"
#include "script/qelcodeh.h"
#include "script/qelevents.h"

namespace qel {

// Serves click events with script routines (the class-library bindings do
// so in the program).
class TBenchNotifyPackage : public TEventPackage {
  QEL_CLASS(TBenchNotifyPackage, TEventPackage)

public:
  using TEventPackage::TEventPackage;
  void MNotifyEvent(TObject* Sender) {
    Variant args[] = {ObjToVar(Sender)};
    Variant result;
    CallScript(result, args);
  }
};

QEL_RTTI(TBenchNotifyPackage) {
  c.Method<&TBenchNotifyPackage::MNotifyEvent>("MNotifyEvent");
}

}  // namespace qel

using namespace qel;

namespace {

constexpr int kRoutines = 50;
constexpr int kColumns = 40;
constexpr int kRuns = 100;

// The script text of a panel with about `components` components.
std::string PanelScript(int components) {
  std::string text = ".\n";
  int made = 0;
  auto line = [&](const std::string& s) { text += s + "\n"; };
  // Three levels of nested panels.
  line("object Outer: TPanel");
  line("  Align = alClient");
  line("  object Middle: TPanel");
  line("    Align = alTop");
  line("    Height = 200");
  line("    object Inner: TPanel");
  line("      Caption = 'Панель'");
  made += 3;
  const int buttons = components >= 300 ? kRoutines : components * kRoutines / 300;
  for (int i = 0; i < buttons; ++i, ++made) {
    line("      object Button" + std::to_string(i) + ": TButton");
    line("        Left = " + std::to_string(8 + i * 4));
    line("        Caption = 'Кнопка " + std::to_string(i) + "'");
    line("        OnClick = Click" + std::to_string(i));
    line("      end");
  }
  line("    end");
  line("  end");
  line("  object Grid: TPanel");
  line("    Align = alClient");
  ++made;
  const int columns = components >= 300 ? kColumns : components * kColumns / 300;
  for (int i = 0; i < columns; ++i, ++made) {
    line("    object Column" + std::to_string(i) + ": TEdit");
    line("      Left = " + std::to_string(i * 60));
    line("      Width = 60");
    line("      Text = 'Столбец " + std::to_string(i) + "'");
    line("    end");
  }
  for (int i = 0; made < components; ++i, ++made) {
    line("    object Label" + std::to_string(i) + ": TLabel");
    line("      Top = " + std::to_string(30 + i % 20 * 16));
    line("      Caption = 'Поле " + std::to_string(i) + "'");
    line("    end");
  }
  line("  end");
  line("end");
  line(":");
  for (int i = 0; i < buttons; ++i) {
    line("procedure T.Click" + std::to_string(i) + "(Sender: TObject);");
    line("var n: Integer;");
    line("begin");
    line("  n := " + std::to_string(i) + ";");
    line("  if n > 10 then n := n - 1;");
    line("end;");
  }
  line(":");
  return text;
}

double MillisecondsPerRun(int components) {
  const std::string text = PanelScript(components);
  auto* app = Create<TQELCustomApp>(nullptr);
  const auto start = std::chrono::steady_clock::now();
  for (int run = 0; run < kRuns; ++run) {
    TStringList lines;
    lines.SetText(text);
    auto* form = Create<TForm>(nullptr);
    std::unique_ptr<TQELCustomScript> script(Create<TQELCustomScript>(app, &lines));
    script->Execute(form, nullptr);
    if (ScriptLoadFailed) {
      std::fprintf(stderr, "the script failed at line %d\n", ScriptErrorLine);
      std::exit(1);
    }
    delete form;
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  delete app;
  return std::chrono::duration<double, std::milli>(elapsed).count() / kRuns;
}

}  // namespace

int main() {
  // Boxes would wait for a user: answer them and count them as failures.
  SetModalHook([](TModalRequest& request) {
    std::fprintf(stderr, "box: %s\n", request.Text.c_str());
    ScriptLoadFailed = true;
    return 1;
  });
  RootEnv = Create<TRootEnv>();
  TRootCls* root = StartScriptHost();
  RegisterEventPackage(TBenchNotifyPackage::StaticClass());
  std::printf("stored panel script: parse, convert, instantiate, compile and bind (%d runs)\n",
              kRuns);
  MillisecondsPerRun(300);  // warm-up: the widget toolkit's first windows
  std::printf("%12s %14s %18s\n", "components", "ms per run", "us per component");
  for (int components : {75, 150, 300}) {
    const double ms = MillisecondsPerRun(components);
    std::printf("%12d %14.2f %18.1f\n", components, ms, ms * 1000 / components);
  }
  delete RootEnv;
  RootEnv = nullptr;
  delete root;
  return 0;
}
