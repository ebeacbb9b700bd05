// The job frame of an object window: the key script of a stored job in a
// memo over its text, with actions that run the script through the report
// runner (the run's messages going to the status line), save it and drop its
// changes. Form text stored in the database names the class, so it is
// registered by name and with the script engine at start-up.
#pragma once

#include <string>

#include "forms/qelgbfr.h"

namespace qel {

class TAction;
class TDataSet;
class TDataSource;
class TQELDBMemo;

class TJobFrame : public TGroupBoxFrame {
  QEL_CLASS(TJobFrame, TGroupBoxFrame)

public:
  // Finds the object data source of the current window ("ObjDM.ObjDS"
  // under the application's last root) before the frame is built.
  explicit TJobFrame(TComponent* owner);
  ~TJobFrame() override;
  // After the form text: the job text's data set bound and opened. A
  // failure is shown, and leaves a frame that can be freed.
  void AfterConstruction() override;
  void Notification(TComponent* component, TOperation operation) override;

  TQELDBMemo* JobDBMemo = nullptr;
  TDataSource* JobTextDS = nullptr;
  TAction* RunOneJobAction = nullptr;
  TAction* PostJobAction = nullptr;
  TAction* CanceJobAction = nullptr;

  // The data set of the job text; nil before it is bound.
  TDataSet* JobText() const;

  // Asks, then runs the memo's script; the status line tells the outcome.
  void RunOneJobActionExecute(TObject* sender);
  // A modified record is posted, an unmodified edit cancelled.
  void PostJobActionExecute(TObject* sender);
  void CanceJobActionExecute(TObject* sender);
  // Every message of a run replaces the status text.
  void OnLirnMessage(const std::string& text);

private:
  void BindJobText();
  // The data set of the object row: the job text's own on Oracle, else
  // its master's.
  TDataSet* ObjectDataSet() const;
  // ' "name"' from the object's "Name" field; empty without the field.
  std::string JobName() const;

  TDataSource* objectSource_ = nullptr;  // the window's, free-notified
  std::string lastMessage_;  // the last message of the run in hand
};

}  // namespace qel
