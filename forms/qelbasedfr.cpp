/*
 * Fills a grid with the references to the current object and opens tree windows on them.
 * AfterConstruction creates the table behind BasedDS and binds its scroll event;
 * ViewRefsActionExecute opens it together with the host, and a scroll sets the menu items for the
 * current row. The window commands go through OpenTreeWindow, which puts the row's keys into a
 * pair on the heap and passes its address to the new root. That address must outlive the call, so
 * a holder component carries the pair over to the root.
 */
#include "forms/qelbasedfr.h"

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldblists.h"
#include "data/qeldsutil.h"
#include "grids/qeldbgrids.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/scopeguard.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// The items of the references come before those of the grid frame.
const TFormText basedFrameText("TBasedFrame", R"(inherited BasedFrame: TBasedFrame
  inherited GroupBox: TQELFilterGroupBox
    Caption = 'Ссылки'
    inherited DBGrid: TQELDBGrid
      Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgConfirmDelete]
      ReadOnly = True
    end
  end
  inherited ActionList: TActionList
    object ViewRefsAction: TAction
      Category = '*\Вид'
      AutoCheck = True
      Caption = 'Ссылки'
      Hint = 'Отобразить ссылки'
      ImageIndex = 545
      OnExecute = ViewRefsActionExecute
    end
  end
  inherited DBGridPopupMenu: TPopupMenu
    object OpenItemMi: TMenuItem [0]
      Caption = 'Открыть'
      OnClick = OpenItemMiClick
    end
    object OpenParentItemMi: TMenuItem [1]
      Caption = 'Открыть папку'
      OnClick = OpenParentItemMiClick
    end
    object BasedN1: TMenuItem [2]
      Caption = '-'
    end
    object OpenItemWinMi: TMenuItem [3]
      Caption = 'Открыть в новом окне'
      OnClick = OpenItemWinMiClick
    end
    object OpenParentItemWinMi: TMenuItem [4]
      Caption = 'Открыть папку в новом окне'
      OnClick = OpenParentItemWinMiClick
    end
    object BasedN2: TMenuItem [5]
      Caption = '-'
    end
  end
  object BasedDS: TQELDataSource
  end
end)");

void InitializeQelbasedfr() {
  RegisterClasses({TBasedFrame::StaticClass()});
  RegisterScriptClasses({TBasedFrame::StaticClass()});
}
[[maybe_unused]] const bool qelbasedfrRegistered =
    RegisterUnit({UnitRank::qelbasedfr, "qelbasedfr", &InitializeQelbasedfr, nullptr});

// The master key pair that a new tree window keeps; it goes with the
// window's root.
class TBasedKeysHolder : public TComponent {
  QEL_CLASS(TBasedKeysHolder, TComponent)

public:
  explicit TBasedKeysHolder(TComponent* owner) : TComponent(owner) {}
  // The pair is a heap object of its own and keeps its address when the holder changes hands, so
  // the raw pointer given to the root stays valid.
  std::unique_ptr<TTwoKeys> Keys = std::make_unique<TTwoKeys>();
};

}  // namespace

QEL_RTTI(TBasedKeysHolder) {}

void TBasedFrame::AfterConstruction() {
  TGridFrame::AfterConstruction();
  // Without a data source BasedTable gives null, which each of its callers here tests.
  if (!BasedDS) return;
  TDataSet* table = CreateDataSourceDataSet(BasedDS, "BasedTable", "фп_ссылки", ":BASEID, null, :FILTER, :ORDER", "",
                                            CurrentRootDataSource("ObjDM.ObjDS"));
  if (!table) return;
  table->SetTag(-1);
  table->AfterScroll = EventOf<&TBasedFrame::BasedTableADOAfterScroll>(this);
}

TDataSet* TBasedFrame::BasedTable() const { return BasedDS ? BasedDS->DataSet() : nullptr; }

void TBasedFrame::BasedTableADOAfterScroll(TDataSet* dataSet) {
  if (!dataSet) return;
  // The item needs its own flag, the folder only a row: with TreeEnabled false the item entries go
  // off while the folder entries stay on. An empty list is at Eof, which turns the folder entries
  // off.
  const bool itemEnabled = dataSet->FieldByName("TreeEnabled")->AsBoolean();
  const bool parentEnabled = !dataSet->Eof();
  for (TMenuItem* item : {OpenItemMi, OpenItemWinMi})
    if (item) item->SetEnabled(itemEnabled);
  for (TMenuItem* item : {OpenParentItemMi, OpenParentItemWinMi})
    if (item) item->SetEnabled(parentEnabled);
}

void TBasedFrame::ViewRefsActionExecute(TObject*) {
  TWinControl* parent = Parent();
  if (!parent) return;
  parent->SetVisible(!parent->Visible());
  const bool shown = parent->Visible();
  if (TDataSet* table = BasedTable()) {
    table->SetActive(shown);
    // The handler is called by hand so that the menu fits the first row without waiting for a
    // scroll. It reads fields, so the table must really be open, not just asked to open.
    if (table->Active()) BasedTableADOAfterScroll(table);
  }
  if (ViewRefsAction) ViewRefsAction->SetChecked(shown);
}

void TBasedFrame::OpenItemMiClick(TObject* sender) {
  if (TDataSet* table = BasedTable()) table->FieldByName("ID")->Value();
  ViewRefsActionExecute(sender);
}

void TBasedFrame::OpenParentItemMiClick(TObject* sender) {
  if (TDataSet* table = BasedTable()) table->FieldByName("PARENTID")->Value();
  ViewRefsActionExecute(sender);
}

void TBasedFrame::DBGridDblClick(TObject* sender) {
  // A double click obeys the menu item's state, so on a row with TreeEnabled false it does
  // nothing.
  if (OpenItemMi && OpenItemMi->Enabled()) OpenItemMiClick(sender);
}

void TBasedFrame::OpenTreeWindow(const char* itemField, const char* rootField) {
  TDataSet* table = BasedTable();
  if (!table) return;
  TQELApp* app = GetQELApp();
  // The holder has no owner yet: until a root takes it, it belongs to this function, which frees
  // it when no root kept the pair.
  auto holder = std::make_unique<TBasedKeysHolder>(nullptr);
  holder->Keys->ItemKey = table->FieldByName(itemField)->Value();
  if (rootField) holder->Keys->RootKey = table->FieldByName(rootField)->Value();
  TTwoKeys* keys = holder->Keys.get();
  // The window's root keeps the key pair as its master field: the pair
  // lives as long as that root, also when its script fails.
  ScopeExit adopt([&] {
    // The guard is declared after holder and so runs before holder is destroyed, while there is
    // still something to release. The root is known by the pair's address, not by its values,
    // which two windows may share.
    for (int i = app->RootCount() - 1; i >= 0; --i) {
      if (TQELRoot* root = app->GetRoot(i); root && root->MasterField() == keys) {
        root->InsertComponent(holder.release());
        return;
      }
    }
  });
  Variant result;
  app->OpenRoot(result, this, ".Дерево", "дерево_элемент", keys);
}

void TBasedFrame::OpenItemWinMiClick(TObject*) { OpenTreeWindow("ID", nullptr); }

// For a row with ID 7 and PARENTID 3, ItemKey becomes 3 and RootKey 7. OpenItemWinMiClick would
// give ItemKey 7 and leave RootKey as TTwoKeys made it.
void TBasedFrame::OpenParentItemWinMiClick(TObject*) { OpenTreeWindow("PARENTID", "ID"); }

QEL_RTTI(TBasedFrame) {
  c.Field("BasedDS", &TBasedFrame::BasedDS);
  c.Field("ViewRefsAction", &TBasedFrame::ViewRefsAction);
  c.Field("OpenItemMi", &TBasedFrame::OpenItemMi);
  c.Field("OpenParentItemMi", &TBasedFrame::OpenParentItemMi);
  c.Field("OpenItemWinMi", &TBasedFrame::OpenItemWinMi);
  c.Field("OpenParentItemWinMi", &TBasedFrame::OpenParentItemWinMi);
  c.Property("BasedTable", &TBasedFrame::BasedTable);
  c.Method<&TBasedFrame::ViewRefsActionExecute>("ViewRefsActionExecute");
  c.Method<&TBasedFrame::BasedTableADOAfterScroll>("BasedTableADOAfterScroll");
  c.Method<&TBasedFrame::OpenItemMiClick>("OpenItemMiClick");
  c.Method<&TBasedFrame::OpenParentItemMiClick>("OpenParentItemMiClick");
  c.Method<&TBasedFrame::OpenItemWinMiClick>("OpenItemWinMiClick");
  c.Method<&TBasedFrame::OpenParentItemWinMiClick>("OpenParentItemWinMiClick");
}

}  // namespace qel
