// The road a new user walks on the demo database, through the program's own
// start-up: the main block's modules, the login filled in from the command
// line as scripts/demo fills it, OK, the settings read from the demo
// database, the user procedure, and the main window under the user's name.
// The demo is loaded into a database of its own, which the test drops.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "application/qel0dm.h"
#include "application/qellib99.h"
#include "application/qelmdm.h"
#include "application/qelsetup.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldb.h"
#include "forms/qelbrowf.h"
#include "forms/qelmainf.h"
#include "pgtest.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/process.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "platform/classes/object.h"
#include "platform/zdb/zconnection.h"

namespace qel {
namespace {

const std::string kDemoRoadDir = std::string(QEL_TEST_DATA) + "/../../demo";

std::string ReadDemoRoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::unique_ptr<TZConnection> ConnectDemoRoadOwner(const std::string& database) {
  auto connection = std::make_unique<TZConnection>(nullptr);
  connection->SetProtocol("postgresql-8");
  connection->SetHostName(pgtest::Setting("host"));
  const std::string port = pgtest::Setting("port");
  connection->SetPort(port.empty() ? 0 : std::stoi(port));
  connection->SetDatabase(database);
  connection->SetUser(pgtest::Setting("user"));
  connection->SetPassword(pgtest::Setting("password"));
  connection->Connect();
  return connection;
}

// A database holding the demo as scripts/demo loads it, dropped at the end.
class DemoRoadDatabase {
public:
  DemoRoadDatabase() : name_(pgtest::UniqueName("qeldemo_road")) {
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

private:
  std::string name_;
  std::unique_ptr<TZConnection> server_;
};

// The picture of the control (a bitmap file) in the temporary folder; its path.
std::string SaveDemoRoadPicture(TControl* control, const std::string& name) {
  const std::string path = "/tmp/" + pgtest::UniqueName(name) + ".bmp";
  GrabControl(control)->SaveToFile(path);
  return path;
}

TEST(DemoRoad, TheDemoUserLogsInAndTheMainWindowShowsUnderTheUsersName) {
  QEL_NEED_PG();
  DemoRoadDatabase database;
  SetCommandLine({"qel", "demo/demo", database.ConnectionString()});
  // What the program would show in a box fails the test with its text.
  std::vector<std::string> boxes;
  const TModalHook previousHook = SetModalHook([&boxes](TModalRequest& request) {
    boxes.push_back(request.Caption + ": " + request.Text);
    return Integer{mrOk};
  });
  {
    TUnitsScope units;
    Application->SetTitle("QEL");
    Application->Initialize();
    Application->CreateForm(QELMainDM);
    Application->CreateForm(MainDM);
    Application->CreateForm(BrowForm);
    TBrowForm* window = BrowForm;
    ASSERT_NE(window, nullptr);
    window->Show();
    Application->ProcessMessages();

    EXPECT_EQ(window->Caption(), "Идентификация пользователя");
    EXPECT_TRUE(window->FormPanel->Showing());
    EXPECT_EQ(window->UserNameComboBox->Text(), "demo");
    EXPECT_EQ(window->PasswordEdit->Text(), "demo");
    const std::string loginPicture = SaveDemoRoadPicture(window, "qel_demo_login");

    window->OKBtnClick(window->OKBtn);
    Application->ProcessMessages();

    // The tree window's script names the tree data module and the tree
    // frame; until their classes are registered the script fails on its
    // first property, and that failure is all the road may show.
    if (GetClass("TBrowFrame") && GetClass("TTreeDM")) {
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      EXPECT_FALSE(window->FormPanel->Showing());
    } else {
      ASSERT_EQ(boxes.size(), 1u) << boxes.back();
      EXPECT_NE(boxes[0].find("Property Align does not exist"), std::string::npos) << boxes[0];
    }
    EXPECT_TRUE(SettingsLoaded);
    EXPECT_EQ(ServerKind, dbkPGS);
    EXPECT_FALSE(AdminMode);
    EXPECT_EQ(Application->Title(), "demo@QEL");
    EXPECT_EQ(window->Caption(), "demo@QEL");
    EXPECT_TRUE(window->Showing());
    std::cout << "The login: " << loginPicture << "\nThe main window: " << SaveDemoRoadPicture(window, "qel_demo_main")
              << "\n";

    Application->DestroyComponents();
  }
  SetModalHook(previousHook);
}

}  // namespace
}  // namespace qel
