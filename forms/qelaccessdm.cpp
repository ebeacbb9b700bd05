/*
 * Builds a chain of three data sets, each the master of the next: users under the current root's
 * object source, operations under the users, and the rows of one operation under the operations.
 * The form text creates the data sources and ties the first two to their actions;
 * AfterConstruction then gives every source its data set. Nothing keeps the data sets in fields,
 * so the table accessors find them through the sources.
 */
#include "forms/qelaccessdm.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "forms/qelgridfr.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// OperDA and OperIA start disabled while OperEA is enabled, so the operations list offers editing
// of its rows but neither deleting nor inserting. OneOperDS names no actions.
const TFormText compAccessDMText("TCompAccessDM", R"(object CompAccessDM: TCompAccessDM
  OldCreateOrder = False
  inherited ActionList: TActionList
    object UserDA: TAction
      Caption = 'UserDA'
      OnExecute = UserDAExecute
    end
    object UserEA: TAction
      Caption = 'UserEA'
      OnExecute = UserEAExecute
    end
    object UserIA: TAction
      Caption = 'UserIA'
      OnExecute = UserIAExecute
    end
    object OperDA: TAction
      Caption = 'OperDA'
      Enabled = False
      OnExecute = OperDAExecute
    end
    object OperEA: TAction
      Caption = 'OperEA'
      OnExecute = OperEAExecute
    end
    object OperIA: TAction
      Caption = 'OperIA'
      Enabled = False
      OnExecute = OperIAExecute
    end
  end
  object UserDS: TQELDataSource
    DeleteAction = UserDA
    EditAction = UserEA
    InsertAction = UserIA
  end
  object OperDS: TQELDataSource
    DeleteAction = OperDA
    EditAction = OperEA
    InsertAction = OperIA
  end
  object OneOperDS: TQELDataSource
  end
end)");

void InitializeQelaccessdm() {
  RegisterClass(TCompAccessDM::StaticClass());
  RegisterScriptClasses({TCompAccessDM::StaticClass()});
}
[[maybe_unused]] const bool qelaccessdmRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelaccessdm", &InitializeQelaccessdm, nullptr});

}  // namespace

void TCompAccessDM::AfterConstruction() {
  TDataSource* master = CurrentRootDataSource("ObjDM.ObjDS");
  inherited::AfterConstruction();
  // In the designer the sources stay without data sets, so no list is queried there.
  if (ComponentState().Contains(csDesigning)) return;
  CreateDataSourceDataSet(UserDS, "UserTable", "доступ_пользователи", ":ID, :FILTER, :ORDER", "UID", master);
  // UserDS is the master, so its data set is created first. The result can be null, hence the test
  // before UID is set.
  if (TDataSet* operations = CreateDataSourceDataSet(OperDS, "OperTable", "доступ_операции_н",
                                                     ":ID, :UID, -1, :FILTER,1", "TYPEID", UserDS))
    SetParamValueByName(operations, "UID", Variant(kNoAccessUserID), ftInteger);
  // A row is identified by three fields together, where each of the lists above needs only one.
  CreateDataSourceDataSet(OneOperDS, "OneOperTable", "доступ_операция", ":PARENTID, :TYPEID, :FILTER, :ORDER",
                          "PARENTID;TYPEID;SENDER", OperDS);
}

TDataSet* TCompAccessDM::UserTable() const { return DataSourceDataSet(UserDS); }
TDataSet* TCompAccessDM::OperTable() const { return DataSourceDataSet(OperDS); }
TDataSet* TCompAccessDM::OneOperTable() const { return DataSourceDataSet(OneOperDS); }

// The form text names these handlers in OnExecute, so they must exist and be registered below
// although their bodies are empty.
void TCompAccessDM::UserDAExecute(TObject*) {}
void TCompAccessDM::UserEAExecute(TObject*) {}
void TCompAccessDM::UserIAExecute(TObject*) {}
void TCompAccessDM::OperDAExecute(TObject*) {}
void TCompAccessDM::OperEAExecute(TObject*) {}
void TCompAccessDM::OperIAExecute(TObject*) {}

// The form text refers to components and handlers by these names; renaming one means changing both
// places.
QEL_RTTI(TCompAccessDM) {
  c.Field("UserDS", &TCompAccessDM::UserDS);
  c.Field("OperDS", &TCompAccessDM::OperDS);
  c.Field("OneOperDS", &TCompAccessDM::OneOperDS);
  c.Field("UserDA", &TCompAccessDM::UserDA);
  c.Field("UserEA", &TCompAccessDM::UserEA);
  c.Field("UserIA", &TCompAccessDM::UserIA);
  c.Field("OperDA", &TCompAccessDM::OperDA);
  c.Field("OperEA", &TCompAccessDM::OperEA);
  c.Field("OperIA", &TCompAccessDM::OperIA);
  c.Property("UserTable", &TCompAccessDM::UserTable);
  c.Property("OperTable", &TCompAccessDM::OperTable);
  c.Property("OneOperTable", &TCompAccessDM::OneOperTable);
  c.Method<&TCompAccessDM::UserDAExecute>("UserDAExecute");
  c.Method<&TCompAccessDM::UserEAExecute>("UserEAExecute");
  c.Method<&TCompAccessDM::UserIAExecute>("UserIAExecute");
  c.Method<&TCompAccessDM::OperDAExecute>("OperDAExecute");
  c.Method<&TCompAccessDM::OperEAExecute>("OperEAExecute");
  c.Method<&TCompAccessDM::OperIAExecute>("OperIAExecute");
}

}  // namespace qel
