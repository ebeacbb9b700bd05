/*
 * Puts a data source behind a group-box frame. The source is held by the group box, and the
 * frame's accessors only pass through to it, so there is no second copy to keep in step. Executing
 * the view action runs the inherited handling first and then opens the data set.
 */
#include "forms/qeldbgbfr.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelctrls.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

const TFormText dbGroupBoxFrameText("TDBGroupBoxFrame", R"(inherited DBGroupBoxFrame: TDBGroupBoxFrame
  inherited GroupBox: TQELFilterGroupBox
    Caption = '&'
  end
end)");

void InitializeQeldbgbfr() {
  RegisterClasses({TDBGroupBoxFrame::StaticClass()});
  RegisterScriptClasses({TDBGroupBoxFrame::StaticClass()});
}
[[maybe_unused]] const bool qeldbgbfrRegistered =
    RegisterUnit({UnitRank::qeldbgbfr, "qeldbgbfr", &InitializeQeldbgbfr, nullptr});

}  // namespace

TDataSource* TDBGroupBoxFrame::DataSource() const { return GroupBox ? GroupBox->DataSource() : nullptr; }

// Without a group box the value is dropped, and DataSource goes on returning nil.
void TDBGroupBoxFrame::SetDataSource(TDataSource* value) {
  if (GroupBox) GroupBox->SetDataSource(value);
}

void TDBGroupBoxFrame::ViewFrameActionExecute(TObject* sender) {
  TGroupBoxFrame::ViewFrameActionExecute(sender);
  TDataSource* source = DataSource();
  if (source && source->DataSet()) source->DataSet()->Open();
}

QEL_RTTI(TDBGroupBoxFrame) {
  c.Property("DataSource", &TDBGroupBoxFrame::DataSource, &TDBGroupBoxFrame::SetDataSource);
}

}  // namespace qel
