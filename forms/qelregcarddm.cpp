/*
 * Turns the inherited component module into one for cards and registers. AfterConstruction re-aims
 * the object table at the card list, puts a register list behind RegDS and makes the document-file
 * query. Each move in the card table then runs ObjTableAfterScroll, which sets the state of the
 * two file actions. Notification keeps docFileQuery_ from outliving its data set.
 */
#include "forms/qelregcarddm.h"

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// Short-cuts: Ctrl+Space 16416, Ctrl+L 16460.
const TFormText regCardDMFormText("TRegCardDM", R"(object RegCardDM: TRegCardDM
  inherited ActionList: TActionList
    object FileOpenAction: TAction
      Tag = 1
      Category = '*\Операции'
      Caption = 'Файл'
      Hint = 'Редактирование файла во внешнем окне'
      ImageIndex = 497
      ShortCut = 16416
      OnExecute = FileOpenActionExecute
    end
    object SelectFileAction: TAction
      Tag = 1
      Category = '*\Операции'
      Hint = 'Показать список файлов документа'
      ImageIndex = 423
      ShortCut = 16460
      OnExecute = SelectFileActionExecute
    end
    inherited ViewClientAction: TAction
      OnExecute = ViewClientActionExecute
    end
  end
  object RegDS: TQELDataSource
    DeleteAction = ObjDA
    EditAction = ObjEA
    InsertAction = ObjIA
  end
end)");

void InitializeQelregcarddm() {
  RegisterClasses({TRegCardDM::StaticClass()});
  RegisterScriptClasses({TRegCardDM::StaticClass()});
}
[[maybe_unused]] const bool qelregcarddmRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelregcarddm", &InitializeQelregcarddm, nullptr});

}  // namespace

// The pieces join into a single line, so the double spaces that open the later pieces are
// separators: without them "TComponent" and "inherited" would run together. The underscore stands
// in quotes because it is literal text between character codes.
std::string TRegCardDM::CardListFormText(const std::string& moduleName) {
  // The list's name in the character codes of form text: фп_карточки.
  return "inherited " + moduleName + ": TComponent" + "  inherited ObjTable: TDataSet" +
         "  ListID = #1092#1087'_'#1082#1072#1088#1090#1086#1095#1082#1080" + "  end end";
}

// The inherited call comes first because the steps below work on the object table it leaves.
void TRegCardDM::AfterConstruction() {
  inherited::AfterConstruction();
  if (TDataSet* table = ObjTable()) {
    SetDataSetListID(table, "фп_карточки");
    // REGID is the parameter that TRegCardFrame looks for by name; with no such parameter its
    // filter returns without changing anything.
    SetProcParams(table, ":ID, :REGID, :FILTER, :ORDER");
  }
  TextToComponent(CardListFormText(Name()), this);
  // This replaces the event rather than chaining it, which is why the handler calls the TCompDM
  // version itself.
  if (TDataSet* table = ObjTable()) table->AfterScroll = EventOf<&TRegCardDM::ObjTableAfterScroll>(this);
  // NULL stands where the card list takes REGID, so the register list is not narrowed by a chosen
  // register.
  CreateDataSourceDataSet(RegDS, "RegTable", "фп_реестры", ":ID, NULL, :FILTER, :ORDER", "ID", MasterSource());
  docFileQuery_ = CreateListDataSet(this, "DocFileQuery", "фп_документфайл", ":ID, :DOCTYPEID", "", nullptr);
}

TDataSet* TRegCardDM::RegTable() const { return RegDS ? RegDS->DataSet() : nullptr; }

// The inherited handler runs first, so the enabling here has the last word. SelectFileAction
// copies the state read back from FileOpenAction, and is left alone if that action is absent.
void TRegCardDM::ObjTableAfterScroll(TDataSet* dataSet) {
  TCompDM::ObjTableAfterScroll(dataSet);
  if (FileOpenAction) FileOpenAction->SetEnabled(true);
  if (SelectFileAction && FileOpenAction) SelectFileAction->SetEnabled(FileOpenAction->Enabled());
}

void TRegCardDM::ViewClientActionExecute(TObject* sender) {
  // Checked is read before the inherited handler runs, so a change made there does not affect the
  // value passed on.
  if (SelectFileAction && ViewClientAction) SelectFileAction->SetAutoCheck(ViewClientAction->Checked());
  TObjDM::ViewClientActionExecute(sender);
}

void TRegCardDM::FileOpenActionExecute(TObject*) {}
void TRegCardDM::SelectFileActionExecute(TObject*) {}

void TRegCardDM::Notification(TComponent* component, TOperation operation) {
  TCompDM::Notification(component, operation);
  // Once cleared, DocFileQuery returns null instead of a pointer to a freed data set.
  if (operation == opRemove && component == docFileQuery_) docFileQuery_ = nullptr;
}

QEL_RTTI(TRegCardDM) {
  c.Field("RegDS", &TRegCardDM::RegDS);
  c.Field("FileOpenAction", &TRegCardDM::FileOpenAction);
  c.Field("SelectFileAction", &TRegCardDM::SelectFileAction);
  c.Property("RegTable", &TRegCardDM::RegTable);
  c.Property("DocFileQuery", &TRegCardDM::DocFileQuery);
  c.Method<&TRegCardDM::ObjTableAfterScroll>("ObjTableAfterScroll");
  c.Method<&TRegCardDM::ViewClientActionExecute>("ViewClientActionExecute");
  c.Method<&TRegCardDM::FileOpenActionExecute>("FileOpenActionExecute");
  c.Method<&TRegCardDM::SelectFileActionExecute>("SelectFileActionExecute");
}

}  // namespace qel
