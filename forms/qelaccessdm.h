// The data module of the access frame: for the object of the window, the
// users with rights on it, the operations of the chosen user, and the
// rights the current operation inherits from the object's types and groups.
// The lists' own modify procedures store what the frame toggles.
#pragma once

#include "forms/qeladm.h"

namespace qel {

class TAction;
class TDataSet;
class TQELDataSource;

// The user parameter the operations list starts with, before a user row
// gives it a real one.
inline constexpr Integer kNoAccessUserID = -49999739;

class TCompAccessDM : public TActionDM {
  QEL_CLASS(TCompAccessDM, TActionDM)

public:
  explicit TCompAccessDM(TComponent* owner) : TActionDM(owner) {}
  // After the form text: the three lists, under the object table of the
  // current root ("ObjDM.ObjDS").
  void AfterConstruction() override;

  TQELDataSource* UserDS = nullptr;
  TQELDataSource* OperDS = nullptr;
  TQELDataSource* OneOperDS = nullptr;
  TAction* UserDA = nullptr;
  TAction* UserEA = nullptr;
  TAction* UserIA = nullptr;
  TAction* OperDA = nullptr;
  TAction* OperEA = nullptr;
  TAction* OperIA = nullptr;

  TDataSet* UserTable() const;
  TDataSet* OperTable() const;
  TDataSet* OneOperTable() const;

  // The data sources work with the actions' state: executing does nothing.
  void UserDAExecute(TObject* sender);
  void UserEAExecute(TObject* sender);
  void UserIAExecute(TObject* sender);
  void OperDAExecute(TObject* sender);
  void OperEAExecute(TObject* sender);
  void OperIAExecute(TObject* sender);
};

}  // namespace qel
