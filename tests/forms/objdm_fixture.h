// An object tree window as the object data modules see it, on the server's
// tree fixture: a window (the owner form) with a host panel
// "TreeListViewPanel", a root of the application object, and the tree data
// module of that root built on the host panel. The window answers
// AM_UPDATECLIENTS as the main window does and counts the messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelco.h"
#include "forms/qelbasef.h"
#include "forms/qelcompdm.h"
#include "forms/qelctrls.h"
#include "forms/qeltreedm.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/messages.h"
#include "tests/forms/treefixture.h"
#include "tests/script/host_fixture.h"

namespace qel::test {

class TObjDMWindow : public TForm {
  QEL_CLASS(TObjDMWindow, TForm)

public:
  explicit TObjDMWindow(TComponent* owner) : TForm(owner, 0) {}
  void AMUpdateClients(TMessage& message) {
    ++updates;
    rebuilt += UpdateObjDMClients(reinterpret_cast<TObject*>(message.WParam), reinterpret_cast<TObject*>(message.LParam));
  }
  int updates = 0;
  int rebuilt = 0;
};

class ObjDMTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    QEL_NEED_PG();
    Application->Initialize();
    treefixture::ResetRows();
    treefixture::AttachSettings();
    RegisterApplicationScriptNames();
    RegisterClasses({TQELPanel::StaticClass(), TTreeDM::StaticClass(), TCompDM::StaticClass()});
    RegisterScriptClasses({TQELPanel::StaticClass(), TTreeDM::StaticClass(), TCompDM::StaticClass()});
    app_ = GetQELApp();
    window = Create<TObjDMWindow>(nullptr);
    window->SetBounds(0, 0, 600, 400);
    host = Create<TPanel>(window);
    host->SetName("TreeListViewPanel");
    host->SetParent(window);
    host->SetAlign(alClient);
    // A root as the application opens it, with its master values; the
    // script it runs does not exist, so the root stays empty.
    Variant result;
    app_->OpenRoot(result, window, "НетСценария", "дерево_элемент", nullptr);
    root = app_->LastRoot();
    ASSERT_NE(root, nullptr);
    dm = Create<TTreeDM>(root);
    dm->SetParentComponent(host);
  }
  void TearDown() override {
    delete window;
    FreeQELApp();
    treefixture::DetachSettings();
    HostTest::TearDown();
  }

  TDataSet* Table() const { return dm->ObjTable(); }
  // The names of the components the splitter panel owns, in order.
  std::vector<std::string> PanelContent() const {
    std::vector<std::string> names;
    if (TSplitterPanel* panel = dm->SplitterPanel())
      for (int i = 0; i < panel->ComponentCount(); ++i) names.push_back(panel->Components(i)->Name());
    return names;
  }
  // Opens the element list at the node and delivers what it posted.
  void OpenNode(Integer id) {
    dm->OpenAt(Variant(id), false);
    Application->ProcessMessages();
  }

  TQELApp* app_ = nullptr;
  TObjDMWindow* window = nullptr;
  TPanel* host = nullptr;
  TQELRoot* root = nullptr;
  TTreeDM* dm = nullptr;
};

}  // namespace qel::test
