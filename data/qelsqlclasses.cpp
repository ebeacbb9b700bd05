/*
 * Keeps a procedure text and its two parts in step. SetData splits a whole text into parts, while
 * SetName and SetParams rebuild the text from them. Each of the three stores its results before
 * calling Changed, so an override reads the new values there. Assign from another executor goes
 * through SetData and so reports changes too.
 */
#include "data/qelsqlclasses.h"

#include "platform/rtl/strutils.h"

namespace qel {

QEL_RTTI(TCustomSPExec) {
  c.Property("Data", &TCustomSPExec::GetData, &TCustomSPExec::SetData);
  c.Property("Name", &TCustomSPExec::GetName, &TCustomSPExec::SetName)
      .Stored(&TCustomSPExec::IsNameStored);
  c.Property("Params", &TCustomSPExec::GetParams, &TCustomSPExec::SetParams);
  c.Implements<ISelectProc>();
}
QEL_RTTI(TCustomSQLExec) {}

TCustomSPExec::TCustomSPExec(TComponent* owner) : owner_(owner) {}

void TCustomSPExec::Assign(TPersistent* source) {
  if (auto* other = ClassOrNil<TCustomSPExec>(source)) {
    SetData(other->Data());
    return;
  }
  inherited::Assign(source);
}

TPersistent* TCustomSPExec::GetOwner() const { return owner_; }

void TCustomSPExec::SetData(const std::string& text) {
  data_ = text;
  // Blanks round the whole text are no separator: "  XP_LIST  " names XP_LIST.
  const std::string trimmed = Trim(text);
  std::string name, params;
  const std::size_t blank = trimmed.find(' ');
  if (blank != std::string::npos) {
    name = Trim(trimmed.substr(0, blank));
    params = Trim(trimmed.substr(blank));
  } else {
    name = trimmed;
  }
  // The comparison must come before the parts are overwritten. Going from "XP_LIST 1" to "XP_LIST
  // 2" reports spexParamsChanged alone.
  TSPExecEvents events;
  if (name != name_) events.Include(spexNameChanged);
  if (params != params_) events.Include(spexParamsChanged);
  name_ = name;
  params_ = params;
  Changed(events);
}

void TCustomSPExec::SetName(const std::string& name) {
  // An equal name returns early, so data_ keeps its own spacing and Changed is not called.
  if (name == name_) return;
  name_ = name;
  data_ = name_ + " " + params_;
  Changed(TSPExecEvents{spexNameChanged});
}

void TCustomSPExec::SetParams(const std::string& params) {
  if (params == params_) return;
  params_ = params;
  data_ = name_ + " " + params_;
  Changed(TSPExecEvents{spexParamsChanged});
}

void TCustomSPExec::Changed(TSPExecEvents) {}

}  // namespace qel
