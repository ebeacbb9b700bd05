// The data module of a registry's cards: its object table is the list of
// cards of the current register, its register list follows the window's
// object, and the document file of a card is read on demand.
#pragma once

#include "forms/qelcompdm.h"

namespace qel {

class TAction;
class TDataSet;
class TQELDataSource;

class TRegCardDM : public TCompDM {
  QEL_CLASS(TRegCardDM, TCompDM)

public:
  explicit TRegCardDM(TComponent* owner) : TCompDM(owner) {}
  // After the component module's set-up: the table becomes the card list,
  // then the registers and the document-file query are made.
  void AfterConstruction() override;

  TQELDataSource* RegDS = nullptr;
  TAction* FileOpenAction = nullptr;
  TAction* SelectFileAction = nullptr;

  TDataSet* RegTable() const;
  TDataSet* DocFileQuery() const noexcept { return docFileQuery_; }

  // The component module's after-scroll, then both file actions enabled.
  void ObjTableAfterScroll(TDataSet* dataSet);
  void ViewClientActionExecute(TObject* sender);
  void FileOpenActionExecute(TObject* sender);
  void SelectFileActionExecute(TObject* sender);

  // The one-line form text that names the card list for a module of that
  // name.
  static std::string CardListFormText(const std::string& moduleName);

  void Notification(TComponent* component, TOperation operation) override;

private:
  TDataSet* docFileQuery_ = nullptr;
};

}  // namespace qel
