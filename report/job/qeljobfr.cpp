#include "report/job/qeljobfr.h"

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldsutil.h"
#include "data/qelfieldutil.h"
#include "forms/qelmemo.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/ui/forms.h"
#include "platform/ui/resources.h"
#include "report/model/qelLirn_Run.h"

namespace qel {

namespace {

const TFormText jobFrameText("TJobFrame", R"(inherited JobFrame: TJobFrame
  inherited GroupBox: TQELFilterGroupBox
    object JobDBMemo: TQELDBMemo
      Align = alClient
      DataField = 'TEXT'
      DataSource = JobTextDS
      ScrollBars = ssBoth
      TabOrder = 0
      WordWrap = False
    end
  end
  inherited ActionList: TActionList
    object RunOneJobAction: TAction
      Tag = 1
      Category = '*\Операции'
      Caption = 'Выполнить'
      Hint = 'Выполнить сценарий задания'
      ImageIndex = 163
      ShortCut = 16466
      OnExecute = RunOneJobActionExecute
    end
    object PostJobAction: TAction
      Category = '*\Операции'
      Caption = 'Сохранить сценарий'
      Hint = 'Сохранить сценарий задания'
      ImageIndex = 82
      ShortCut = 16467
      OnExecute = PostJobActionExecute
    end
    object CanceJobAction: TAction
      Category = '*\Операции'
      Caption = 'Отменить изменения в сценарии'
      Hint = 'Отменить изменения в сценарии задания'
      ImageIndex = 10
      OnExecute = CanceJobActionExecute
    end
  end
  object JobTextDS: TDataSource
  end
end)");

void InitializeQeljobfr() {
  RegisterClasses({TJobFrame::StaticClass()});
  RegisterScriptClasses({TJobFrame::StaticClass()});
}

[[maybe_unused]] const bool qeljobfrRegistered =
    RegisterUnit({UnitRank::qeljobfr, "qeljobfr", &InitializeQeljobfr, nullptr});

// The object data source of the current window.
TDataSource* FindObjectDataSource() {
  TQELApp* app = GetQELApp();
  TComponent* root = app ? app->LastRoot() : nullptr;
  return dynamic_cast<TDataSource*>(FindComponentPath(root, "ObjDM.ObjDS"));
}

}  // namespace

TJobFrame::TJobFrame(TComponent* owner) : TGroupBoxFrame(owner), objectSource_(FindObjectDataSource()) {
  if (objectSource_) objectSource_->FreeNotification(this);
}

TJobFrame::~TJobFrame() {
  if (objectSource_) objectSource_->RemoveFreeNotification(this);
}

void TJobFrame::AfterConstruction() {
  inherited::AfterConstruction();
  try {
    BindJobText();
  } catch (const Exception& e) {
    ShowError("", &e);
  }
}

void TJobFrame::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == objectSource_) objectSource_ = nullptr;
}

void TJobFrame::BindJobText() {
  if (!JobTextDS) return;
  if (IsOracle()) {
    // The object row itself holds the job's text.
    JobTextDS->SetDataSet(objectSource_ ? objectSource_->DataSet() : nullptr);
  } else {
    TDataSet* text = NewSPListDataSet(this);
    JobTextDS->SetDataSet(text);
    if (!text) return;
    text->SetName("JobText");
    LinkToMasterSource(text, objectSource_, false);
    SetDataSetListID(text, "поле_текст");
    SetProcParams(text, ":BASEID, :TYPEID");
    SetStrPropByName(text, "UniqueKeyFields", "ID;TYPEID");
  }
  if (TDataSet* text = JobText()) text->Open();
}

TDataSet* TJobFrame::JobText() const { return JobTextDS ? JobTextDS->DataSet() : nullptr; }

// The row the job's text belongs to: the master of the text, which a
// window's script may have linked to a list of its own (a list of report
// scripts) in place of the window's object.
TDataSet* TJobFrame::ObjectDataSet() const {
  if (IsOracle()) return JobText();
  TDataSet* text = JobText();
  TDataSource* master = text ? text->DataSource() : nullptr;
  return master ? master->DataSet() : nullptr;
}

std::string TJobFrame::JobName() const {
  TDataSet* object = ObjectDataSet();
  TField* field = object ? object->FindField("Name") : nullptr;
  return field ? " \"" + field->AsString() + "\"" : std::string();
}

namespace {

// How a run ended, as the status line and the box say it: "прервано" only
// for a run that did not reach the end of its script.
std::string JobEnding(const TLirnJobOutcome& outcome, bool failed) {
  if (!outcome.Ended) return "Выполнение задания прервано!";
  return failed ? "Выполнение задания окончено с ошибками!" : "Выполнение задания успешно окончено";
}

}  // namespace

void TJobFrame::RunOneJobActionExecute(TObject*) {
  const std::string name = JobName();
  if (AskYesNo("Выполнить задание" + name + "?") != mrYes) return;
  SetStatusText("Выполняется задание" + name + "... ");
  lastMessage_ = "Выполняется задание" + name + "... ";
  const std::string script = JobDBMemo ? JobDBMemo->Text() : std::string();
  TLirnJobOutcome outcome;
  const bool done =
      RunLirnJob(script, [this](const std::string& text) { OnLirnMessage(text); }, this, &outcome);
  // A document that could not be opened was written whole: no failure.
  const bool failed = !outcome.Errors.empty() || (!done && outcome.UnopenedDocument.empty());
  const std::string ending = JobEnding(outcome, failed);
  SetStatusText(StatusText() + " " + ending);
  // A job runs without pausing on its errors, and each message of the run
  // replaces the one before in the status line: the box names every error
  // of the run, and how it ended.
  if (failed) {
    std::string errors;
    for (const std::string& error : outcome.Errors) errors += error + "\r\n";
    ShowWarning((errors.empty() ? lastMessage_ + "\r\n" : errors) + ending);
  }
  if (!outcome.UnopenedDocument.empty())
    Application->MessageBox(LirnUnopenedDocumentText(outcome.UnopenedDocument), "Отчет", MB_OK | MB_ICONWARNING);
}

void TJobFrame::PostJobActionExecute(TObject*) {
  if (TDataSet* text = JobText()) text->CheckBrowseMode();
}

void TJobFrame::CanceJobActionExecute(TObject*) {
  if (TDataSet* text = JobText()) text->Cancel();
}

void TJobFrame::OnLirnMessage(const std::string& text) {
  SetStatusText(text);
  // An empty message only starts a new line of the run's window.
  if (!text.empty()) lastMessage_ = text;
}

QEL_RTTI(TJobFrame) {
  c.Field("JobDBMemo", &TJobFrame::JobDBMemo);
  c.Field("JobTextDS", &TJobFrame::JobTextDS);
  c.Field("RunOneJobAction", &TJobFrame::RunOneJobAction);
  c.Field("PostJobAction", &TJobFrame::PostJobAction);
  c.Field("CanceJobAction", &TJobFrame::CanceJobAction);
  c.Property("JobText", &TJobFrame::JobText);
  c.Method<&TJobFrame::RunOneJobActionExecute>("RunOneJobActionExecute");
  c.Method<&TJobFrame::PostJobActionExecute>("PostJobActionExecute");
  c.Method<&TJobFrame::CanceJobActionExecute>("CanceJobActionExecute");
  c.Method<&TJobFrame::OnLirnMessage>("OnLirnMessage");
}

}  // namespace qel
