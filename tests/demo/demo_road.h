// What the demo road tests share: the demo database loaded into a database
// of its own, dropped at the end, and the pictures of the windows. The
// including file defines QEL_DEMO_DIR, the folder of the demo's files.
#pragma once


#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "application/qel0dm.h"
#include "application/qellib99.h"
#include "application/qelmdm.h"
#include "application/qelsetup.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldb.h"
#include "data/qeldsutil.h"
#include "forms/qelbrowf.h"
#include "forms/qelclnfr.h"
#include "forms/qelctrls.h"
#include "forms/qelmainf.h"
#include "forms/qelsearchf.h"
#include "forms/qeltreedm.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qelsearchgrid.h"
#include "grids/qeldbtreeview.h"
#include "platform/ui/calendar.h"
#include "platform/ui/comctrls.h"
#include "platform/rtl/datetime.h"
#include "tests/demo/layout_check.h"
#include "tests/pgconnect.h"
#include "tests/pgtest.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/process.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "platform/classes/object.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/demo/demo_menus.h"

namespace qel::demoroad {

inline const std::string kDemoRoadDir = QEL_DEMO_DIR;

// The demo's staff node ("Сотрудники"): a grid and a record grid beside it.
inline constexpr int kStaffNode = 131110;
inline constexpr int kJournalNode = 131112;  // "Журнал операций"

inline std::string ReadDemoRoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::unique_ptr<TZConnection> ConnectDemoRoadOwner(const std::string& database) {
  return pgtest::ConnectToTestServer(database);
}

// A database holding the demo as scripts/demo loads it, dropped at the end.
class DemoRoadDatabase {
public:
  // The program's connections outlive a test (a process keeps them), so a
  // process that loads the demo more than once names each load anew.
  explicit DemoRoadDatabase(const std::string& name = pgtest::UniqueName("qeldemo_road")) : name_(name) {
    server_ = ConnectDemoRoadOwner(pgtest::Setting("dbname"));
    server_->ExecuteDirect("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    server_->ExecuteDirect("CREATE DATABASE " + name_ + " ENCODING 'UTF8' TEMPLATE template0");
    auto demo = ConnectDemoRoadOwner(name_);
    demo->ExecuteDirect("SET client_min_messages TO warning");
    std::istringstream lines(ReadDemoRoadFile(kDemoRoadDir + "/load.sql"));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("\\ir ", 0) == 0)
        demo->ExecuteDirect(Utf8ToCp1251(ReadDemoRoadFile(kDemoRoadDir + "/" + line.substr(4))));
  }
  ~DemoRoadDatabase() { server_->ExecuteDirect("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
  DemoRoadDatabase(const DemoRoadDatabase&) = delete;
  DemoRoadDatabase& operator=(const DemoRoadDatabase&) = delete;

  // The connection string scripts/demo gives the program: the login fills
  // the user and the password in.
  std::string ConnectionString() const {
    return "Protocol=postgresql-8;Data Source=" + pgtest::Setting("host") + ";Port=" + pgtest::Setting("port") +
           ";Initial Catalog=" + name_ + ";Persist Security Info=True;User ID=;Password=;";
  }

  // A statement run by the database's owner, as an administrator would.
  void Exec(const std::string& sql) const { ConnectDemoRoadOwner(name_)->ExecuteDirect(sql); }

  // A value read through a connection of its own, as another user would.
  std::string Scalar(const std::string& sql) const {
    auto connection = ConnectDemoRoadOwner(name_);
    TZQuery query(nullptr);
    query.SetConnection(connection.get());
    query.SQL()->SetText(sql);
    query.Open();
    return query.Eof() ? std::string() : query.Fields()->Fields(0)->AsString();
  }

private:
  std::string name_;
  std::unique_ptr<TZConnection> server_;
};

// What the main block does: the program's data modules and its main window,
// shown with the login filled in from the command line.
inline TBrowForm* StartDemoRoadProgram() {
  Application->SetTitle("QEL");
  Application->Initialize();
  Application->CreateForm(QELMainDM);
  Application->CreateForm(MainDM);
  Application->CreateForm(BrowForm);
  if (BrowForm) BrowForm->Show();
  Application->ProcessMessages();
  return BrowForm;
}

// OK on the login panel; the window then gets the screen, as a window
// manager gives a maximised window, and comes to the front.
inline void DemoLogInOnScreen(TBrowForm* window) {
  SimulateClick(window->OKBtn);
  Application->ProcessMessages();
  window->SetWindowState(wsNormal);
  window->SetBounds(0, 0, 1280, 1000);
  window->Show();
  Application->ProcessMessages();
  DemoWaitForWindowOf(window);
}

// ---- The tree as the user works it: the mouse on the rows the tree draws.

// Where the node's row starts: the text, less the pictures drawn before it.
inline Integer DemoNodeLeft(TCustomTreeView* tree, TTreeNode* node) {
  Integer left = node->DisplayRect(true).Left;
  if (tree->Images()) left -= tree->Images()->Width() + 2;
  if (tree->StateImages() && node->StateIndex() >= 0) left -= tree->StateImages()->Width() + 2;
  return left;
}

// Turns the mouse wheel over the tree until the node's row is in view; the
// node's branch must be open.
inline bool DemoScrollToNode(TCustomTreeView* tree, TTreeNode* node) {
  for (int turns = 0; turns < 500 && IsLiveObject(node) && node->IsVisible(); ++turns) {
    const TRect row = node->DisplayRect(false);
    if (row.Top >= 0 && row.Bottom <= tree->ClientHeight()) return true;
    SimulateMouseWheel(tree, row.Top < 0 ? 120 : -120);
    Application->ProcessMessages();
  }
  return false;
}

// Opens a node's branch with a click on the button before it.
inline bool DemoExpandNode(TCustomTreeView* tree, TTreeNode* node) {
  if (!DemoScrollToNode(tree, node)) return false;
  const TRect row = node->DisplayRect(false);
  SimulateClick(tree, DemoNodeLeft(tree, node) - tree->Indent() / 2 - 2, (row.Top + row.Bottom) / 2);
  Application->ProcessMessages();
  return IsLiveObject(node) && node->Expanded();
}

// Selects a node in view with a click on the start of its name (a long
// name may run past the tree's edge).
inline bool DemoClickNode(TCustomTreeView* tree, TTreeNode* node) {
  if (!DemoScrollToNode(tree, node)) return false;
  const TRect text = node->DisplayRect(true);
  if (text.Left + 4 >= tree->ClientWidth()) return false;
  SimulateClick(tree, text.Left + 4, (text.Top + text.Bottom) / 2);
  Application->ProcessMessages();
  return tree->Selected() == node;
}

// Goes to a node of the tree window as the user does: opens the folders
// down to it with the buttons before them (a node not loaded yet is looked
// for in the closed folders the tree shows, top down) and clicks its name.
inline testing::AssertionResult DemoGoToNode(TClientForm* frame, Integer id) {
  TDBTreeView* tree = frame ? frame->DBTreeView : nullptr;
  if (!tree || !tree->Showing()) return testing::AssertionFailure() << "no tree is shown";
  DemoWaitForWindowOf(tree);
  for (int opened = 0;; ++opened) {
    if (TTreeNode* node = tree->FindNode(id)) {
      std::vector<TTreeNode*> closed;
      for (TTreeNode* p = node->Parent(); p; p = p->Parent())
        if (!p->Expanded()) closed.insert(closed.begin(), p);
      for (TTreeNode* folder : closed)
        if (!DemoExpandNode(tree, folder))
          return testing::AssertionFailure() << "the folder \"" << folder->Text() << "\" does not open";
      node = tree->FindNode(id);
      if (!node || !DemoScrollToNode(tree, node))
        return testing::AssertionFailure() << "the node " << id << " does not come into view";
      const TRect text = node->DisplayRect(true);
      SimulateClick(tree, (text.Left + text.Right) / 2, (text.Top + text.Bottom) / 2);
      Application->ProcessMessages();
      TTreeNode* selected = tree->Selected();
      if (!selected || DBTreeNodeID(selected).AsInteger() != id)
        return testing::AssertionFailure() << "a click on the node " << id << " does not select it";
      return testing::AssertionSuccess();
    }
    TTreeNode* folder = tree->Items()->GetFirstNode();
    while (folder && !(folder->IsVisible() && folder->HasChildren() && !folder->Expanded())) folder = folder->GetNext();
    if (!folder || opened > 100) return testing::AssertionFailure() << "the tree shows no node " << id;
    if (!DemoExpandNode(tree, folder))
      return testing::AssertionFailure() << "the folder \"" << folder->Text() << "\" does not open";
  }
}

// Drags one node of the tree window onto another with the mouse: pressed
// on the one, moved, released on the other; the drop's menu pops up when
// the tree accepts it. Both nodes must be in view.
inline void DragDemoNode(TClientForm* frame, Integer from, Integer onto) {
  TDBTreeView* tree = frame->DBTreeView;
  TTreeNode* source = tree->FindNode(from);
  TTreeNode* target = tree->FindNode(onto);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(DemoScrollToNode(tree, source));
  ASSERT_TRUE(DemoScrollToNode(tree, target));
  const TRect a = source->DisplayRect(true);
  const TRect b = target->DisplayRect(true);
  const TPoint start{a.Left + 4, (a.Top + a.Bottom) / 2};
  const TPoint end{b.Left + 4, (b.Top + b.Bottom) / 2};
  SimulateMouseDown(tree, mbLeft, {}, start.X, start.Y);
  Application->ProcessMessages();
  const TShiftState held{ssLeft};
  // The drag starts on the node pressed, then the mouse goes to the other.
  SimulateMouseMove(tree, held, start.X + 3, start.Y);
  for (int step = 1; step <= 4; ++step)
    SimulateMouseMove(tree, held, start.X + (end.X - start.X) * step / 4, start.Y + (end.Y - start.Y) * step / 4);
  SimulateMouseUp(tree, mbLeft, {}, end.X, end.Y);
}

// Moves a calendar to a day with the keys, as the user does: Page Up and
// Page Down go a month, the arrows a day. Fails when a key moves nothing.
inline testing::AssertionResult DemoPickCalendarDay(TCustomCalendar* calendar, TDateTime day) {
  calendar->SetFocus();
  Application->ProcessMessages();
  const auto dayOf = [](TDateTime value) { return static_cast<long>(value); };
  for (int presses = 0; presses < 400; ++presses) {
    const TDateTime shown = calendar->DateTime();
    if (dayOf(shown) == dayOf(day)) return testing::AssertionSuccess();
    Word y1, m1, d1, y2, m2, d2;
    DecodeDate(shown, y1, m1, d1);
    DecodeDate(day, y2, m2, d2);
    const int months = (y2 * 12 + m2) - (y1 * 12 + m1);
    const Word key = months < 0 ? VK_PRIOR : months > 0 ? VK_NEXT : dayOf(day) < dayOf(shown) ? VK_LEFT : VK_RIGHT;
    SimulateKey(key);
    Application->ProcessMessages();
    if (dayOf(calendar->DateTime()) == dayOf(shown))
      return testing::AssertionFailure() << "the key " << key << " did not move the calendar's day";
  }
  return testing::AssertionFailure() << "the calendar did not reach the day";
}

// Types a condition into the search form as the user does: a click on the
// cell of the field in the first condition, F2 for its editor, the text
// there selected and typed over; the form's OK (or Enter) applies it.
inline testing::AssertionResult DemoTypeSearchCondition(TQELSearchGrid* grid, const std::string& field,
                                                        const std::string& text) {
  Integer vector = -1;
  for (int v = 0; v < grid->Columns()->Count(); ++v)
    if (grid->SearchVector(v)->FieldName() == field) vector = v;
  if (vector < 0) return testing::AssertionFailure() << "the search form has no condition on " << field;
  if (text.empty()) return testing::AssertionFailure() << "no text to type";
  const Integer row = grid->VectorToGridIndex(vector), column = grid->ItemToGridIndex(0);
  const TRect cell = grid->Flipped() ? grid->CellRect(column, row) : grid->CellRect(row, column);
  if (cell.Bottom > grid->ClientHeight() || cell.Right > grid->ClientWidth() || cell.Width() <= 0)
    return testing::AssertionFailure() << "the cell of " << field << " is out of view";
  DemoWaitForWindowOf(grid);
  SimulateClick(grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  Application->ProcessMessages();
  if (grid->DataVector() != vector || grid->DataItem() != 0)
    return testing::AssertionFailure() << "a click on the cell of " << field << " did not make it current";
  SimulateKey(VK_F2, {}, 0, grid);
  Application->ProcessMessages();
  TInplaceEdit* editor = grid->InplaceEditor();
  if (!grid->EditorShowing() || !editor) return testing::AssertionFailure() << "F2 opened no editor on " << field;
  SimulateKey(VK_HOME, {}, 0, editor);
  SimulateKey(VK_END, {ssShift}, 0, editor);
  SimulateText(text, editor);
  Application->ProcessMessages();
  if (editor->Text() != text)
    return testing::AssertionFailure() << "the editor of " << field << " shows \"" << editor->Text() << "\"";
  return testing::AssertionSuccess();
}

// Moves one node of the tree window onto another as the administrator does:
// the drag, then "Переместить" in the drop menu the screen shows.
inline testing::AssertionResult DemoMoveNode(TClientForm* frame, Integer from, Integer onto,
                                             TMenuPick how = TMenuPick::Click, TDemoMenuWalk* seen = nullptr) {
  return DemoPickFromShownMenu(
      [&] {
        DragDemoNode(frame, from, onto);
        return true;
      },
      {"Переместить"}, how, seen);
}

// The program keeps its connections for the life of the process, shared
// by every later start; a test that starts it on a database or as a user
// of its own closes them first, as the end of the process would.
inline void DemoRoadCloseConnections() {
  TConnectionCache& cache = ConnectionCache();
  for (int i = 0; i < cache.Count(); ++i)
    if (TZConnection* connection = cache.Connection(i)) {
      cache.SetConnection(i, nullptr);
      delete connection;
    }
}

// A road's start: the earlier roads' connections closed, the demo loaded
// anew, and the command line that logs the user in.
struct DemoRoadConnectionsClosed {
  DemoRoadConnectionsClosed() { DemoRoadCloseConnections(); }
};
struct DemoRoadStart : DemoRoadConnectionsClosed {
  explicit DemoRoadStart(const std::string& login) { SetCommandLine({"qel", login, database.ConnectionString()}); }
  DemoRoadDatabase database;
};

// What a picture holds, read at every other pixel: a window's picture is
// large and the sanitizers make each read slow.
struct DemoRoadPictureSummary {
  int colours = 0;      // distinct colours
  int darkPixels = 0;   // pixels dark enough to be text on a light ground
  int darkShades = 0;   // distinct dark colours: smoothed glyphs have many
  int samples = 0;
};

inline DemoRoadPictureSummary SummariseDemoRoadPicture(TBitmap& picture) {
  DemoRoadPictureSummary summary;
  std::set<TColor> colours, dark;
  TCanvas* canvas = picture.Canvas();
  for (Integer y = 0; y < picture.Height(); y += 2)
    for (Integer x = 0; x < picture.Width(); x += 2) {
      const TColor colour = canvas->Pixels(x, y);
      ++summary.samples;
      colours.insert(colour);
      const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
      if (r * 3 + g * 6 + b < 1000) {  // luma below 100 of 255
        ++summary.darkPixels;
        dark.insert(colour);
      }
    }
  summary.colours = static_cast<int>(colours.size());
  summary.darkShades = static_cast<int>(dark.size());
  return summary;
}

// Where the pictures of the road's steps go: the folder the test run names
// (the build folder), else the temporary folder.
inline std::string DemoRoadPictureFolder() {
  const std::string folder = GetEnvironmentVariable("QEL_DEMO_PICTURES");
  if (folder.empty()) return "/tmp/" + pgtest::UniqueName("qel_demo_road");
  return folder;
}

// One step of the road as the screen shows it: the picture of the window is
// saved as "<step>.bmp" in the folder; it must be the window's size and not
// blank, and the text control must show drawn text.
// A step whose window the user rearranged on purpose (a control moved in
// the designer lies where the user put it) is pictured without the layout
// check.
enum class TDemoLayout { Checked, RearrangedByTheUser };

inline testing::AssertionResult DemoRoadStepShows(const std::string& folder, const std::string& step,
                                                  TControl* window, TControl* text,
                                                  TDemoLayout layout = TDemoLayout::Checked) {
  std::filesystem::create_directories(folder);
  // The size the toolkit gave the window: its frame comes on top of the
  // form's bounds.
  const auto drawn = GrabControl(window);
  // On a busy machine the X server may not have put the window on the
  // screen yet: the loop waits for it, a minute at most.
  auto picture = GrabScreen(window);
  for (const auto start = std::chrono::steady_clock::now();
       picture->Width() != drawn->Width() && std::chrono::steady_clock::now() - start < std::chrono::minutes(1);) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Application->ProcessMessages();
    picture = GrabScreen(window);
  }
  const std::string path = folder + "/" + step + ".bmp";
  if (picture->Width() > 0) picture->SaveToFile(path);
  auto fail = [&](const std::string& what) {
    return testing::AssertionFailure() << "the step \"" << step << "\" does not show: " << what << " (" << path
                                       << ")";
  };
  if (picture->Width() != drawn->Width() || picture->Height() != drawn->Height() || picture->Width() < window->Width())
    return fail("the picture is " + std::to_string(picture->Width()) + "x" + std::to_string(picture->Height()) +
                ", the window " + std::to_string(drawn->Width()) + "x" + std::to_string(drawn->Height()));
  const DemoRoadPictureSummary whole = SummariseDemoRoadPicture(*picture);
  if (whole.colours < 8) return fail("the window is blank (" + std::to_string(whole.colours) + " colours)");
  auto area = GrabScreen(text);
  const DemoRoadPictureSummary lettered = SummariseDemoRoadPicture(*area);
  // Text is a small part of its area, in several shades; a filled block or
  // a line of frame is not.
  if (lettered.darkPixels < 10 || lettered.darkShades < 3 || lettered.darkPixels * 2 > lettered.samples)
    return fail("no text drawn in " + text->Name() + " (" + std::to_string(lettered.darkPixels) + " dark pixels of " +
                std::to_string(lettered.samples) + ", " + std::to_string(lettered.darkShades) + " shades)");
  // What it shows is laid out: nothing covers a neighbour, no caption is cut.
  if (auto* laidOut = dynamic_cast<TWinControl*>(window); laidOut && layout == TDemoLayout::Checked)
    if (testing::AssertionResult fits = LayoutFits(laidOut); !fits) return fail(fits.message());
  return testing::AssertionSuccess() << path;
}

// Lets events through until `done` answers true, a minute at most (a bound
// for a machine under any load); answers `done`.
inline bool ProcessMessagesUntil(const std::function<bool()>& done) {
  const std::uint64_t start = GetTickCount64();
  while (!done() && GetTickCount64() - start < 60000) {
    Application->ProcessMessages();
    Sleep(1);
  }
  return done();
}

// Counts the ticks of a timer, each passed on to the handler it had, which
// it gets back at the end.
struct TTickCounter : TComponent {
  explicit TTickCounter(TTimer* timer) : TComponent(nullptr), timer(timer), handler(timer->OnTimer) {
    timer->OnTimer = EventOf<&TTickCounter::Tick>(this);
  }
  ~TTickCounter() override { timer->OnTimer = handler; }
  void Tick(TObject* sender) {
    ++ticks;
    handler(sender);
  }
  // Lets events through until the timer has ticked `more` times.
  bool WaitTicks(int more) {
    const int wanted = ticks + more;
    return ProcessMessagesUntil([&] { return ticks >= wanted; });
  }
  TTimer* timer;
  TNotifyEvent handler;
  int ticks = 0;
};

}  // namespace qel::demoroad
