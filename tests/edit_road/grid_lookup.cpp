// The columns that show the name of the row a key of the list points to:
// the staff grid's department and the journal's employee. The user picks
// the department or the employee by its name (typed, or chosen in the
// linked list's select form with F7 or the cell's button) and never sees or
// types its key. Every row is read back from the server.
#include <functional>

#include "edit_road/edit_road_fixture.h"
#include "forms/qelselectf.h"
#include "forms/qelwizcardf.h"
#include "platform/ui/uitest.h"

namespace qel::gridroad {
namespace {

const char* const kDepartments[] = {"Дирекция", "Бухгалтерия", "Отдел кадров", "Отдел продаж", "Склад",
                                    "Информационный отдел"};

std::string DepartmentOfStaff(int id) {
  return "SELECT coalesce(d.name, '') FROM staff s LEFT JOIN departments d ON d.id = s.deptid WHERE s.id = " +
         std::to_string(id);
}

class LinkedNameColumn : public GridEditRoad {
protected:
  // The main window given the screen, so that the grid shows its columns.
  void SetUp() override {
    GridEditRoad::SetUp();
    if (!window_) return;
    window_->SetWindowState(wsNormal);
    window_->SetBounds(0, 0, 1280, 1000);
    Application->ProcessMessages();
  }

  // The text the current cell shows.
  std::string Shown() {
    std::string shown;
    grid_->SelectedVector()->GetDisplayText(shown);
    return shown;
  }

  // What the select form showed when it opened: its rows' names and the
  // name it stood on.
  struct SelectSeen {
    bool opened = false;
    std::vector<std::string> names;
    std::string current;
  };

  // Runs the command that opens the select form; the user notes what it
  // shows, walks it with Down to `pick` and presses OK.
  void ChooseInSelectForm(const std::function<void()>& command, const std::string& pick, SelectSeen& seen) {
    TModalHook fixtureHook = SetModalHook([&seen, pick](TModalRequest& request) -> Integer {
      auto* select = ClassOrNil<TSelectForm>(request.Subject);
      if (request.Kind != TModalKind::Form || !select) {
        boxes_.push_back(request.Text);
        return Integer{mrCancel};
      }
      seen.opened = true;
      TDataSet* rows = select->ObjTable();
      if (!rows || !rows->Active()) return Integer{mrCancel};
      seen.current = rows->FieldByName("NAME")->AsString();
      for (rows->First(); !rows->Eof(); rows->Next()) seen.names.push_back(rows->FieldByName("NAME")->AsString());
      TQELDBGrid* list = select->DBGrid->DBGrid;
      select->SetActiveControl(list);
      list->SetFocus();
      SimulateKey(VK_HOME, {ssCtrl}, 0, list);
      Application->ProcessMessages();
      for (std::size_t down = 0; down < seen.names.size() && rows->FieldByName("NAME")->AsString() != pick; ++down) {
        SimulateKey(VK_DOWN, {}, 0, list);
        Application->ProcessMessages();
      }
      SimulateClick(select->OkBtn);
      Application->ProcessMessages();
      return Integer{0};
    });
    command();
    SetModalHook(fixtureHook);
  }

  // The grid on the window whose list has the field; nil when none has.
  static TQELDBGrid* CardGridWithField(TWinControl* area, const char* field) {
    for (int i = 0; i < area->ControlCount(); ++i) {
      auto* grid = ClassOrNil<TQELDBGrid>(area->Controls(i));
      if (grid && grid->DataSource() && grid->DataSource()->DataSet() &&
          grid->DataSource()->DataSet()->FindField(field))
        return grid;
      if (auto* inner = dynamic_cast<TWinControl*>(area->Controls(i)))
        if (TQELDBGrid* found = CardGridWithField(inner, field)) return found;
    }
    return nullptr;
  }

  // Picks the scenario from the tree window's "Сценарии" button: the first
  // window of the class given that it shows is handed to `work`, then
  // cancelled; every box goes to the road's list, a question answered Yes.
  // Whether the window came.
  template <class Window>
  bool InScenarioWindow(TClientForm* frame, const std::string& scenario, const std::function<void(Window*)>& work) {
    bool came = false;
    TModalHook fixtureHook = SetModalHook([&](TModalRequest& request) -> Integer {
      if (request.Kind == TModalKind::PopupMenu) return Integer{0};
      auto* window = ClassOrNil<Window>(request.Subject);
      if (!window) {
        boxes_.push_back(request.Text);
        return Integer{request.Kind == TModalKind::MessageBox ? IDYES : mrCancel};
      }
      if (!came) {
        came = true;
        work(window);
        grid_ = nullptr;
      }
      return Integer{mrCancel};
    });
    Application->Idle();  // the window's commands follow its panel
    EXPECT_TRUE(demoroad::DemoPickFromToolButton(frame->MainMenuTB, {"Сценарии", scenario}));
    Application->ProcessMessages();
    SetModalHook(fixtureHook);
    return came;
  }

  // The grid of the window whose list has the field, given the keys.
  TQELDBGrid* FocusGridWithField(TCustomForm* window, const char* field) {
    grid_ = CardGridWithField(window, field);
    if (!grid_) return nullptr;
    Application->ProcessMessages();
    window->SetActiveControl(grid_);
    grid_->SetFocus();
    Application->ProcessMessages();
    return grid_;
  }

  // Where a row's linked name is read back from the server.
  using NameOnServer = std::function<std::string(int id)>;

  // The user types the start of a name into the row's cell and leaves the
  // row: the cell shows the name found, nothing is said, and the server
  // holds the key of the name found.
  void TypeNameAndLeave(int id, const char* column, const NameOnServer& nameOf, const std::string& typed,
                        const std::string& found) {
    ASSERT_NE(Server(nameOf(id)), found);
    ASSERT_TRUE(GoTo(id, column));
    EXPECT_EQ(Shown(), Server(nameOf(id)));
    Type(typed);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    EXPECT_EQ(Shown(), found);
    Press(VK_DOWN);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    EXPECT_EQ(Rows()->State(), dsBrowse);
    EXPECT_EQ(Server(nameOf(id)), found);
    ASSERT_TRUE(GoTo(id, column));
    EXPECT_EQ(Shown(), found);
  }

  // The user opens the select form on the row's cell (F7 or the cell's
  // button), picks a name there and leaves the row: the form stood on the
  // row's name, the pick shows at once and is the one saved. What the form
  // listed is handed back.
  void PickInSelectFormAndLeave(const std::string& how, int id, const char* column, const NameOnServer& nameOf,
                                const std::string& pick, std::vector<std::string>& listed) {
    const std::string before = Server(nameOf(id));
    ASSERT_NE(before, pick);
    ASSERT_TRUE(GoTo(id, column));
    SelectSeen seen;
    ChooseInSelectForm([&] { how == "F7" ? Press(VK_F7) : ClickCellButton(); }, pick, seen);
    if (!seen.opened) {
      Press(VK_ESCAPE);
      FAIL() << "no select form";
    }
    listed = seen.names;
    EXPECT_EQ(seen.current, before);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    EXPECT_EQ(Shown(), pick);
    Press(VK_DOWN);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    EXPECT_EQ(Server(nameOf(id)), pick);
    ASSERT_TRUE(GoTo(id, column));
    EXPECT_EQ(Shown(), pick);
  }

  // How the user types a name into a lookup cell.
  enum class Typing { OverTheOpenEditor, OnTheClosedCell };

  // A name typed one way, and why it is refused.
  struct RefusedName {
    Typing typing;
    const char* typed;
    const char* why;
  };
  // Each name typed into the row's cell is refused as below, the message
  // naming the column's caption.
  void ExpectTypedNamesRefused(int id, const char* column, const std::string& keyOnServer, const std::string& caption,
                               const std::vector<RefusedName>& names) {
    for (const RefusedName& name : names) {
      SCOPED_TRACE(name.typed);
      ExpectTypedNameRefused(id, column, keyOnServer, name.typing, name.typed,
                             std::string(name.why) + " «" + caption + "»");
    }
  }

  // A typed name that finds no row, or begins several, is refused: the
  // cell shows the letters as typed, writing it names them in a message,
  // the row stays in editing and nothing is sent; two Escapes give it up.
  void ExpectTypedNameRefused(int id, const char* column, const std::string& keyOnServer, Typing typing,
                              const std::string& typed, const std::string& why) {
    const std::string before = Server(keyOnServer);
    ASSERT_TRUE(GoTo(id, column));
    const std::string shown = Shown();
    if (typing == Typing::OverTheOpenEditor) {
      Press(VK_F2);
      ASSERT_TRUE(grid_->EditorShowing());
      Press('A', {ssCtrl});
    }
    Type(typed);
    ASSERT_TRUE(grid_->EditorShowing());
    EXPECT_EQ(grid_->InplaceEditor()->Text(), typed);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    Press(VK_DOWN);
    const auto refused = TakeBoxes();
    ASSERT_EQ(refused.size(), 1u) << Joined(refused);
    EXPECT_NE(refused[0].find("«" + typed + "» — " + why), std::string::npos) << refused[0];
    EXPECT_NE(Rows()->State(), dsBrowse);
    EXPECT_EQ(Rows()->FieldByName("ID")->AsInteger(), id);
    ASSERT_TRUE(grid_->EditorShowing());
    EXPECT_EQ(grid_->InplaceEditor()->Text(), typed);
    EXPECT_EQ(Server(keyOnServer), before);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_EQ(Rows()->State(), dsBrowse);
    EXPECT_EQ(Shown(), shown);
    Press(VK_DOWN);
    EXPECT_EQ(Joined(TakeBoxes()), "");
    EXPECT_EQ(Server(keyOnServer), before);
  }

  // A click on the button at the right edge of the current cell.
  void ClickCellButton() {
    const TRect cell = grid_->CellRect(grid_->Col(), grid_->Row());
    const Integer x = cell.Right - grid_->ButtonWidth() / 2, y = (cell.Top + cell.Bottom) / 2;
    ASSERT_LE(cell.Right, grid_->ClientWidth()) << "the cell is out of sight";
    SimulateMouseDown(grid_, mbLeft, {}, x, y);
    SimulateMouseUp(grid_, mbLeft, {}, x, y);
    Application->ProcessMessages();
  }
};

class DepartmentColumn : public LinkedNameColumn {};

// Typed letters find the department whose name begins with them, in any
// case; the cell shows the name found and the save writes its key.
TEST_F(DepartmentColumn, ATypedNameFindsTheDepartment) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  struct Case {
    int id;
    const char* typed;
    const char* found;
  };
  for (const Case& c : {Case{7, "Скл", "Склад"}, Case{9, "ОТДЕЛ П", "Отдел продаж"}, Case{10, "бух", "Бухгалтерия"}}) {
    SCOPED_TRACE(c.typed);
    TypeNameAndLeave(c.id, "DEPTNAME", DepartmentOfStaff, c.typed, c.found);
  }
}

const char* const kNoSuchName = "такого значения нет в списке поля";
const char* const kSeveralNames = "так начинаются несколько значений поля";

// A name that finds no department, or begins the names of several, is
// never saved as some department: typed over the open editor (F2, Ctrl+A)
// or on the closed cell, where the letters that found a name go on with
// the one that finds none. The department's key is no name either.
TEST_F(DepartmentColumn, ANameThatFindsNoSingleDepartmentIsRefused) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  ExpectTypedNamesRefused(10, "DEPTNAME", "SELECT deptid FROM staff WHERE id = 10", "Отдел",
                          {
                              {Typing::OverTheOpenEditor, "Нетакого", kNoSuchName},
                              {Typing::OverTheOpenEditor, "отдел", kSeveralNames},
                              {Typing::OverTheOpenEditor, "Складской", kNoSuchName},
                              {Typing::OnTheClosedCell, "Скх", kNoSuchName},
                              {Typing::OnTheClosedCell, "2", kNoSuchName},
                          });
}

// A whole name is the department of that name, in any case; an emptied
// cell holds no department, which a member of the staff may have.
TEST_F(DepartmentColumn, AWholeNameOrNoneTypedOverTheEditorIsSaved) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  ASSERT_TRUE(GoTo(13, "DEPTNAME"));
  ASSERT_NE(Shown(), "Бухгалтерия");
  Press(VK_F2);
  Press('A', {ssCtrl});
  Type("БУХГАЛТЕРИЯ");
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server(DepartmentOfStaff(13)), "Бухгалтерия");

  ASSERT_TRUE(GoTo(13, "DEPTNAME"));
  Press(VK_F2);
  Press(VK_BACK, {}, '\b');  // the editor opens with its whole text selected
  Press(VK_DOWN);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Server("SELECT coalesce(deptid::text, 'none') FROM staff WHERE id = 13"), "none");
  ASSERT_TRUE(GoTo(13, "DEPTNAME"));
  EXPECT_EQ(Shown(), "");
}

// F7 and the cell's button open the departments' select form on the row's
// department; the department picked there shows in the cell at once and
// is the one saved.
TEST_F(DepartmentColumn, F7AndTheCellButtonChooseInTheSelectForm) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  struct Case {
    const char* how;
    int id;
    const char* pick;
  };
  const std::vector<std::string> all(std::begin(kDepartments), std::end(kDepartments));
  for (const Case& c : {Case{"F7", 11, "Отдел продаж"}, Case{"button", 12, "Дирекция"}}) {
    SCOPED_TRACE(c.how);
    std::vector<std::string> listed;
    PickInSelectFormAndLeave(c.how, c.id, "DEPTNAME", DepartmentOfStaff, c.pick, listed);
    EXPECT_EQ(listed, all);  // the departments in the order of their codes
  }
}

// The departments' select form shows every department in the room its
// list has under its titles: the last is in view as the form opens, and
// Down walks to it without moving the list.
TEST_F(DepartmentColumn, TheSelectFormShowsEveryDepartmentThatFits) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  ASSERT_TRUE(GoTo(11, "DEPTNAME"));
  const int count = static_cast<int>(std::size(kDepartments));
  bool opened = false;
  TModalHook fixtureHook = SetModalHook([&](TModalRequest& request) -> Integer {
    auto* select = ClassOrNil<TSelectForm>(request.Subject);
    if (!select) {
      boxes_.push_back(request.Text);
      return Integer{mrCancel};
    }
    opened = true;
    TQELDBGrid* list = select->DBGrid->DBGrid;
    select->SetActiveControl(list);
    list->SetFocus();
    Application->ProcessMessages();
    // As the form opens, on the row's department.
    TDataSet* rows = select->ObjTable();
    EXPECT_EQ(rows->RecordCount(), count);
    EXPECT_EQ(list->DataItemCount(), count);
    const TRect last = list->CellRect(list->FixedCols(), list->FixedRows() + count - 1);
    EXPECT_LE(last.Bottom, list->ClientHeight()) << "the last department is out of view";
    for (int down = 0; down < count && rows->FieldByName("NAME")->AsString() != kDepartments[count - 1]; ++down) {
      SimulateKey(VK_DOWN, {}, 0, list);
      Application->ProcessMessages();
    }
    EXPECT_EQ(rows->FieldByName("NAME")->AsString(), kDepartments[count - 1]);
    // On the sixth row: the list did not move to show it.
    EXPECT_EQ(list->DataItem(), count - 1);
    return Integer{mrCancel};
  });
  Press(VK_F7);
  SetModalHook(fixtureHook);
  EXPECT_TRUE(opened);
  EXPECT_EQ(Joined(TakeBoxes()), "");
}

// "Копировать" (F5): the copy shows the department of the row it was made
// from at once, and still after the save, which writes it.
TEST_F(DepartmentColumn, ACopiedEmployeeShowsTheDepartment) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  const std::string department = Server(DepartmentOfStaff(16));
  ASSERT_FALSE(department.empty());
  const std::string last = Server("SELECT max(id) FROM staff");
  ASSERT_TRUE(GoTo(16, "DEPTNAME"));
  Press(VK_F5);
  EXPECT_EQ(Joined(TakeBoxes()), "");
  ASSERT_EQ(Rows()->State(), dsInsert);
  EXPECT_EQ(Shown(), department);
  Press(VK_UP);  // saves the copy and moves to the row above it
  EXPECT_EQ(Joined(TakeBoxes()), "");
  EXPECT_EQ(Rows()->State(), dsBrowse);
  const std::string copy = Server("SELECT max(id) FROM staff");
  ASSERT_NE(copy, last);
  EXPECT_EQ(Server(DepartmentOfStaff(std::stoi(copy))), department);
  ASSERT_TRUE(GoTo(std::stoi(copy), "DEPTNAME"));
  EXPECT_EQ(Shown(), department);
}


std::string EmployeeOfOperation(int id) {
  return "SELECT coalesce(s.name, '') FROM operations o LEFT JOIN staff s ON s.id = o.staffid WHERE o.id = " +
         std::to_string(id);
}

class JournalEmployeeColumn : public LinkedNameColumn {};

// In the journal, typed letters find the employee whose name begins with
// them, in any case; the cell shows the name found and the save writes the
// employee's key (the name is read back through the operation's key).
TEST_F(JournalEmployeeColumn, ATypedNameFindsTheEmployee) {
  ASSERT_NE(OpenList(kGridJournalNode), nullptr);
  struct Case {
    int id;
    const char* typed;
    const char* found;
  };
  for (const Case& c : {Case{5, "Морозов С", "Морозов Сергей"}, Case{17, "фёдорова е", "Фёдорова Елена"},
                        Case{2999, "СМИРНОВ Д", "Смирнов Дмитрий"}}) {
    SCOPED_TRACE(c.typed);
    ASSERT_EQ(Server(std::string("SELECT count(*) FROM staff WHERE name = '") + c.found + "'"), "1");
    TypeNameAndLeave(c.id, "STAFFNAME", EmployeeOfOperation, c.typed, c.found);
  }
}

// Names pasted into the department column as rows (Ctrl+V with several
// lines) or filled down the column (Ctrl+D) are looked up as typed ones:
// a name that finds no department is refused, and nothing is sent.
TEST_F(DepartmentColumn, APastedNameThatFindsNoDepartmentIsRefused) {
  ASSERT_NE(OpenList(kGridStaffNode), nullptr);
  const std::string departments = "SELECT string_agg(coalesce(deptid::text, '-'), ',' ORDER BY id) FROM staff";
  const std::string before = Server(departments);
  struct Case {
    const char* how;
    Word key;
    const char* clipboard;
  };
  for (const Case& c : {Case{"rows pasted", 'V', "Нетакого\r\nСклад\r\n"}, Case{"the column filled", 'D', "Нетакого"}}) {
    SCOPED_TRACE(c.how);
    Clipboard()->SetAsText(c.clipboard);
    ASSERT_TRUE(GoTo(10, "DEPTNAME"));
    Press(c.key, {ssCtrl});
    const auto refused = TakeBoxes();
    ASSERT_EQ(refused.size(), 1u) << Joined(refused);
    EXPECT_NE(refused[0].find(std::string("«Нетакого» — ") + kNoSuchName + " «Отдел»"), std::string::npos)
        << refused[0];
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_EQ(Rows()->State(), dsBrowse);
    EXPECT_EQ(Server(departments), before);
  }
}

// The journal's employee is refused as the department is: no employee of
// the name typed, or several whose names begin with it.
TEST_F(JournalEmployeeColumn, ANameThatFindsNoSingleEmployeeIsRefused) {
  ASSERT_NE(OpenList(kGridJournalNode), nullptr);
  ASSERT_GT(std::stoi(Server("SELECT count(*) FROM staff WHERE name LIKE 'Морозов%'")), 1);
  ExpectTypedNamesRefused(7, "STAFFNAME", "SELECT staffid FROM operations WHERE id = 7", "Сотрудник",
                          {
                              {Typing::OverTheOpenEditor, "Нетакого", kNoSuchName},
                              {Typing::OverTheOpenEditor, "морозов", kSeveralNames},
                              {Typing::OnTheClosedCell, "Морозов Сергей Ж", kNoSuchName},
                          });
}

// The operation's card (the journal's "Сценарии" → "Карточка операции")
// names its employee in a cell of the same kind: a name typed there that
// finds no employee is refused, and the operation keeps its employee.
TEST_F(JournalEmployeeColumn, TheCardRefusesANameThatFindsNoEmployee) {
  ASSERT_NE(OpenList(kGridJournalNode), nullptr);
  ASSERT_TRUE(GoTo(7, "STAFFNAME"));
  const std::string employee = "SELECT staffid FROM operations WHERE id = 7";
  const std::string before = Server(employee);
  auto* frame = ClassOrNil<TClientForm>(window_->PageControl->Pages(0)->Controls(0));
  ASSERT_NE(frame, nullptr);
  std::string shown;
  const bool carded = InScenarioWindow<TWizCardForm>(frame, "Карточка операции", [&](TWizCardForm* card) {
    if (!FocusGridWithField(card, "STAFFNAME")) return;
    grid_->SetDataVector(ColumnOf("STAFFNAME"));
    Press(VK_F2);
    Press('A', {ssCtrl});
    Type("Нетакого");
    shown = grid_->InplaceEditor() ? grid_->InplaceEditor()->Text() : std::string();
    Press(VK_RETURN, {}, '\r');
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
  });
  ASSERT_TRUE(carded);
  EXPECT_EQ(shown, "Нетакого");
  const auto refused = TakeBoxes();
  ASSERT_FALSE(refused.empty());
  EXPECT_NE(refused[0].find(std::string("«Нетакого» — ") + kNoSuchName + " «Сотрудник»"), std::string::npos)
      << Joined(refused);
  EXPECT_EQ(Server(employee), before);
}

// The hiring scenario's first page names the new employee's department in
// a cell of the same kind: a name typed there that finds no department, or
// several, is refused with the message naming it, and no department is
// taken for it; a name that finds one is taken. Nobody is hired.
TEST_F(DepartmentColumn, TheHiringScenarioRefusesANameThatFindsNoSingleDepartment) {
  constexpr int kHiringNode = 131150;
  auto* frame = ClassOrNil<TClientForm>(window_->PageControl->Pages(0)->Controls(0));
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(demoroad::DemoGoToNode(frame, kHiringNode));
  Application->ProcessMessages();
  const std::string staff = "SELECT count(*) FROM staff";
  const std::string before = Server(staff);
  struct Case {
    const char* typed;
    const char* refusal;  // nullptr: taken
    const char* department;
  };
  const Case cases[] = {{"Нетакого", kNoSuchName, ""}, {"отдел", kSeveralNames, ""}, {"скл", nullptr, "Склад"}};
  struct Seen {
    std::string shown;
    std::vector<std::string> boxes;
    std::string department;
  };
  std::vector<Seen> seen;
  const bool paged = InScenarioWindow<TWizForm>(frame, "Приём сотрудника", [&](TWizForm* page) {
    if (!FocusGridWithField(page, "DEPTNAME")) return;
    TDataSet* hire = Rows();
    grid_->SetDataVector(ColumnOf("NAME"));
    Application->ProcessMessages();
    Type("Ткачёв Олег");
    Press(VK_RETURN, {}, '\r');
    for (const Case& c : cases) {
      grid_->SetDataVector(ColumnOf("DEPTNAME"));
      Application->ProcessMessages();
      Press(VK_F2);
      Press('A', {ssCtrl});
      Type(c.typed);
      Seen step;
      step.shown = grid_->InplaceEditor() ? grid_->InplaceEditor()->Text() : std::string();
      Press(VK_RETURN, {}, '\r');
      step.boxes = TakeBoxes();
      step.department = hire->FieldByName("DEPTID")->IsNull() ? "" : Server(
          "SELECT name FROM departments WHERE id = " + hire->FieldByName("DEPTID")->AsString());
      seen.push_back(step);
      if (grid_->EditorShowing()) Press(VK_ESCAPE);
    }
  });
  ASSERT_TRUE(paged);
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(seen[i].shown, c.typed);
    if (c.refusal) {
      ASSERT_EQ(seen[i].boxes.size(), 1u) << Joined(seen[i].boxes);
      EXPECT_NE(seen[i].boxes[0].find(std::string("«") + c.typed + "» — " + c.refusal + " «Отдел»"),
                std::string::npos)
          << seen[i].boxes[0];
    } else {
      // Enter goes on to save the page's row, which still wants its post.
      EXPECT_EQ(Joined(seen[i].boxes).find("«Отдел»"), std::string::npos) << Joined(seen[i].boxes);
    }
    EXPECT_EQ(seen[i].department, c.department);
  }
  TakeBoxes();
  EXPECT_EQ(Server(staff), before);
}

// F7 and the cell's button open the staff's select form on the operation's
// employee; the employee picked there shows in the cell at once and is the
// one saved.
TEST_F(JournalEmployeeColumn, F7AndTheCellButtonChooseInTheSelectForm) {
  ASSERT_NE(OpenList(kGridJournalNode), nullptr);
  struct Case {
    const char* how;
    int id;
    const char* pick;
  };
  for (const Case& c : {Case{"F7", 23, "Попова Мария"}, Case{"button", 41, "Васильев Иван"}}) {
    SCOPED_TRACE(c.how);
    ASSERT_EQ(Server(std::string("SELECT count(*) FROM staff WHERE name = '") + c.pick + "'"), "1");
    std::vector<std::string> listed;
    PickInSelectFormAndLeave(c.how, c.id, "STAFFNAME", EmployeeOfOperation, c.pick, listed);
  }
}

}  // namespace
}  // namespace qel::gridroad
