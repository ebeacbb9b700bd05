// What the demo road tests share: the demo database loaded into a database
// of its own, dropped at the end, and the pictures of the windows. The
// including file defines QEL_DEMO_DIR, the folder of the demo's files.
#pragma once


#include <fstream>
#include <functional>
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
#include "data/qeldsutil.h"
#include "forms/qelbrowf.h"
#include "forms/qelclnfr.h"
#include "forms/qelctrls.h"
#include "forms/qelmainf.h"
#include "forms/qelsearchf.h"
#include "forms/qeltreedm.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreeview.h"
#include "platform/ui/comctrls.h"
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

namespace qel::demoroad {

inline const std::string kDemoRoadDir = QEL_DEMO_DIR;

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

// The picture of the control (a bitmap file) in the temporary folder; its path.
inline std::string SaveDemoRoadPicture(TControl* control, const std::string& name) {
  const std::string path = "/tmp/" + pgtest::UniqueName(name) + ".bmp";
  GrabControl(control)->SaveToFile(path);
  return path;
}

}  // namespace qel::demoroad
