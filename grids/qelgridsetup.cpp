#include "grids/qelgridsetup.h"

#include <memory>

#include "core/qelsys.h"
#include "data/qeldblists.h"
#include "data/qeldsutil.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/rtl/format.h"

namespace qel {

namespace {

// A select-procedure data set of the list "QEL" over the procedure, freed by
// its holder; nil when the process makes no such data sets (an application
// server's client).
std::unique_ptr<TDataSet> NewGridSetupProc(const char* procedure) {
  std::unique_ptr<TDataSet> dataSet(NewSelectProcDataSet(nullptr));
  if (!dataSet) return dataSet;
  SetDataSetListID(dataSet.get(), "QEL");
  SetProcName(dataSet.get(), procedure);
  return dataSet;
}

void OpenGridSetupProc(TDataSet* dataSet, const std::string& params) {
  dataSet->Close();
  SetProcParamsText(dataSet, params);
  dataSet->Open();
}

void ReadGridSetupItems(TDataSet* items, Integer setupID, TGridSetup* setup) {
  OpenGridSetupProc(items, IntToStr(setupID));
  TField* typeID = items->FieldByName("TYPEID");
  TField* value = items->FieldByName("VAL");
  for (; !items->Eof(); items->Next()) setup->SetUserProp(typeID->AsInteger(), value->AsString());
  items->Close();
}

void ReadGridSetupFields(TDataSet* fields, Integer setupID, TGridSetup* setup) {
  OpenGridSetupProc(fields, IntToStr(setupID));
  TField* rootID = fields->FieldByName("ROOTID");
  TField* index = fields->FieldByName("FIELDINDEX");
  TField* visible = fields->FieldByName("FIELDVISIBLE");
  TField* propertyVisible = fields->FieldByName("FIELDPROPERTYVISIBLE");
  TField* width = fields->FieldByName("FIELDCOLUMNWIDTH");
  for (; !fields->Eof(); fields->Next()) {
    // A row naming no field of the list has nothing to arrange.
    TFieldView* view = setup->FieldView(rootID->AsString());
    if (!view) continue;
    view->SetIndex(index->AsInteger());
    view->SetVisible(visible->AsInteger() == 1);
    view->SetPropertyVisible(propertyVisible->AsInteger() == 1);
    view->SetDisplayWidth(width->AsInteger());
  }
  fields->Close();
}

// What the setting of that identifier must read in the grid's context;
// an identifier outside the table expects what the setting before it did.
struct GridSetupContext {
  std::string objectID;
  std::string objectText;
  std::string sourceOwner;
  std::string setupIndex;

  std::string Expected(Integer id, const std::string& previous) const {
    switch (id) {
      case GridSetupProp::ObjectID: return objectID;
      case GridSetupProp::BaseID: return BaseID();
      case GridSetupProp::ObjectText: return objectText;
      case GridSetupProp::SourceOwner: return sourceOwner;
      case GridSetupProp::Flipped: return "1";
      case GridSetupProp::SetupIndex: return setupIndex;
      default: return previous;
    }
  }

  std::string BaseID() const {
    std::unique_ptr<TDataSet> proc = NewGridSetupProc("FP_GRIDSETUPBID");
    if (!proc) return std::string();
    OpenGridSetupProc(proc.get(), objectID.empty() ? std::string("NULL") : objectID);
    std::string text = proc->IsEmpty() ? std::string() : proc->FieldByName("BASEID")->AsString();
    proc->Close();
    return text;
  }
};

bool GridSetupMatches(TGridSetup* setup, const GridSetupContext& context, bool flipped) {
  std::string expected;
  bool servesFlipped = false;
  for (int i = 0; i < setup->UserPropCount(); ++i) {
    const Integer id = setup->GetUserPropID(i);
    expected = context.Expected(id, expected);
    if (setup->GetUserPropValue(i) != expected) return false;
    if (id == GridSetupProp::Flipped) servesFlipped = true;
  }
  return !flipped || servesFlipped;
}

}  // namespace

bool GridSetupsLoaded(TListDesc* list) { return list && list->GridSetupsLoaded(); }

void ForgetGridSetups(TListDesc* list) {
  if (list) list->SetGridSetupsLoaded(false);
}

void LoadGridSetups(TListDesc* list) {
  if (!list || GridSetupsLoaded(list)) return;
  std::unique_ptr<TDataSet> setups = NewGridSetupProc("FP_GRIDSETUPS");
  std::unique_ptr<TDataSet> items = NewGridSetupProc("FP_GRIDSETUPITEMCS");
  std::unique_ptr<TDataSet> fields = NewGridSetupProc("FP_GRIDSETUPFIELDS");
  // Without the data sets there is no store to read: the list keeps the
  // setups it has.
  if (!setups || !items || !fields) {
    list->SetGridSetupsLoaded(true);
    return;
  }
  TListDescViews* views = list->Views();
  for (int i = views->Count() - 1; i >= 2; --i) views->Delete(i);
  // The list's name is a text literal of the call: its quotes are doubled so
  // that any name reads its own setups and nothing else.
  OpenGridSetupProc(setups.get(), "-45500,NULL,NULL,NULL," + QuoteText(list->Name(), '\'', false));
  TField* id = setups->FieldByName("ID");
  TField* userFlag = setups->FieldByName("UserFlag");
  for (; !setups->Eof(); setups->Next()) {
    const Integer setupID = id->AsInteger();
    views->ViewAt(1);  // the list's own two views come first
    TGridSetup* setup = AddGridSetup(views);
    setup->SetSetupID(setupID);
    setup->SetUserFlag(userFlag->AsInteger() == 1);
    ReadGridSetupItems(items.get(), setupID, setup);
    ReadGridSetupFields(fields.get(), setupID, setup);
  }
  setups->Close();
  list->SetGridSetupsLoaded(true);
}

TGridSetup* FindGridSetup(TDataSource* source, TComponent* grid, Integer setupIndex, bool flipped) {
  if (!source || !source->DataSet()) return nullptr;
  TListDesc* list = GetListDescOf(source->DataSet());
  if (!list) return nullptr;
  LoadGridSetups(list);
  TListDescViews* views = list->Views();
  if (views->Count() <= 2) return nullptr;

  GridSetupContext context;
  IXQELClientForm* form = nullptr;
  if (grid && OwnerGetIntf(grid, &form) && form) {
    context.objectID = IntToStr(form->GetObjectID());
    context.objectText = form->GetObjectText();
    form->Release();
  }
  if (TComponent* owner = source->Owner()) context.sourceOwner = owner->Name();
  context.setupIndex = IntToStr(setupIndex);

  for (int i = 2; i < views->Count(); ++i)
    if (auto* setup = dynamic_cast<TGridSetup*>(views->Items(i)))
      if (GridSetupMatches(setup, context, flipped)) return setup;
  return nullptr;
}

}  // namespace qel
