/*
 * Adds a links tab to the card wizard page: the form text declares the tab, its panel and a grid,
 * and the class extends the inherited hooks to serve them. Showing the page looks up the grid's
 * data source and data set and, unless the tab area is collapsed, attaches the sources of the
 * visible tab. Each override also calls the inherited version, so the base page's own tabs keep
 * working.
 */
#include "forms/qelwizlcardf.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "forms/qelctrls.h"
#include "grids/qeldbgrids.h"
#include "platform/db/dataset.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

const TFormText wizLCardFormText("TWizLCardForm", R"(inherited WizLCardForm: TWizLCardForm
  inherited OperPanel: TPanel
    inherited CardPageControl: TPageControl
      object LinksTabSheet: TTabSheet
        Caption = 'Основания'
        Hint = 'Перечень документов-оснований, на которые ссылается данный документ'
        ImageIndex = 559
      end
    end
    inherited AllGridsPanel: TPanel
      object LinksPanel: TPanel
        Align = alClient
        BevelOuter = bvNone
        Visible = False
        object LinksGroupBox: TQELFilterGroupBox
          Align = alClient
          DataSource = LCardDM.LinkDS
          object LinksDBGrid: TQELDBGrid
            DataSource = LCardDM.LinkDS
          end
        end
      end
    end
  end
end)");

void InitializeQelwizlcardf() {
  RegisterClasses({TWizLCardForm::StaticClass()});
  RegisterScriptClasses({TWizLCardForm::StaticClass()});
}
[[maybe_unused]] const bool qelwizlcardfRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelwizlcardf", &InitializeQelwizlcardf, nullptr});

}  // namespace

// A page made without the grid skips the placing and the read-only setup.
void TWizLCardForm::AfterConstruction() {
  TWizCardForm::AfterConstruction();
  if (!LinksDBGrid) return;
  PlaceCardPageGrid(LinksDBGrid, alClient, "");
  LinksDBGrid->SetReadOnlyFields("INCDATE;INDOCNAME");
}

// The source and data set are taken before the inherited FormShow, so a virtual call made from
// there already finds them set; without a source, links_ is nil.
void TWizLCardForm::FormShow(TObject* sender) {
  if (LinksPanel) LinksPanel->SetAlign(alClient);
  linksSource_ = GridSource(LinksDBGrid);
  links_ = linksSource_ ? linksSource_->DataSet() : nullptr;
  Watch(linksSource_);
  Watch(links_);
  TWizCardForm::FormShow(sender);
  if (!TabAreaCollapsed()) AttachVisibleTabSources();
}

// The last test matters when both the active page and LinksTabSheet are nil: they compare equal,
// yet nothing may be attached.
void TWizLCardForm::AttachVisibleTabSources() {
  TWizCardForm::AttachVisibleTabSources();
  if (CardPageControl && CardPageControl->ActivePage() == LinksTabSheet && LinksTabSheet)
    AttachOnce(linksSource_);
}

TPanel* TWizLCardForm::TabPanel(TTabSheet* sheet) {
  if (sheet && sheet == LinksTabSheet) return LinksPanel;
  return TWizCardForm::TabPanel(sheet);
}

void TWizLCardForm::DetachSources() {
  TWizCardForm::DetachSources();
  DetachOnce(linksSource_);
}

// Both pointers are borrowed, so a removed component must be forgotten here, or DetachSources and
// LinksData would hand on a dangling pointer.
void TWizLCardForm::Notification(TComponent* component, TOperation operation) {
  TWizCardForm::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == linksSource_) linksSource_ = nullptr;
  if (component == links_) links_ = nullptr;
}

QEL_RTTI(TWizLCardForm) {
  c.Field("LinksTabSheet", &TWizLCardForm::LinksTabSheet);
  c.Field("LinksPanel", &TWizLCardForm::LinksPanel);
  c.Field("LinksGroupBox", &TWizLCardForm::LinksGroupBox);
  c.Field("LinksDBGrid", &TWizLCardForm::LinksDBGrid);
  c.Method<&TWizLCardForm::FormShow>("FormShow");
}

}  // namespace qel
