/*
 * Supplies the layout and the base event handlers of a login window. The form text places the
 * controls and names the handlers, and the registration at the end binds those names to fields and
 * methods. The handlers here do almost nothing: OK is an empty virtual step for a descendant to
 * fill in, and Cancel closes the form. A descendant therefore gets the controls ready made and
 * supplies the checking of the user.
 */
#include "forms/qelpassf.h"

#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"

namespace qel {

namespace {

// The window has no system border, so thin shapes draw its lines: Shape5 at 398 with width 2 ends
// at the client width of 400. The buttons follow the same arithmetic: OK runs from 200 to 288,
// Cancel starts 8 further on at 296 and ends at 384, 16 short of the edge. When the client size
// changes, these numbers have to change with it. Focus starts in PasswordEdit, and ChangePassword
// stays hidden until code shows it.
const TFormText passFormText("TPassForm", R"(inherited PassForm: TPassForm
  BorderStyle = bsNone
  Caption = 'Идентификация пользователя'
  ClientHeight = 220
  ClientWidth = 400
  Position = poScreenCenter
  ActiveControl = PasswordEdit
  OnClose = FormClose
  OnCreate = FormCreate
  object FormPanel: TPanel
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 0
    object Shape1: TShape
      Left = 0
      Top = 0
      Width = 400
      Height = 2
    end
    object TopPanel: TPanel
      Left = 0
      Top = 2
      Width = 400
      Height = 48
      Align = alTop
      BevelOuter = bvNone
      TabOrder = 0
      object Image1: TImage
        Left = 8
        Top = 8
        Width = 32
        Height = 32
      end
      object Label3: TLabel
        Left = 48
        Top = 14
        Caption = 'QEL'
      end
    end
    object Label4: TLabel
      Left = 16
      Top = 55
      Width = 368
      Height = 30
      AutoSize = False
      WordWrap = True
      Caption = 'Для начала работы с компонентами введите имя, фамилию и пароль'
    end
    object Label2: TLabel
      Left = 16
      Top = 92
      Caption = 'Пользователь:'
    end
    object Label1: TLabel
      Left = 16
      Top = 122
      Caption = 'Пароль:'
    end
    object UserNameComboBox: TComboBox
      Left = 120
      Top = 88
      Width = 260
      Height = 23
      TabOrder = 1
    end
    object PasswordEdit: TEdit
      Left = 120
      Top = 118
      Width = 260
      Height = 23
      PasswordChar = '*'
      TabOrder = 2
    end
    object ChangePassword: TCheckBox
      Left = 120
      Top = 144
      Width = 160
      Height = 19
      Caption = '- сменить пароль'
      TabOrder = 3
      Visible = False
    end
    object Shape2: TShape
      Left = 0
      Top = 166
      Width = 400
      Height = 2
    end
    object Shape3: TShape
      Left = 0
      Top = 50
      Width = 400
      Height = 2
    end
    object Shape4: TShape
      Left = 0
      Top = 0
      Width = 2
      Height = 220
    end
    object Shape5: TShape
      Left = 398
      Top = 0
      Width = 2
      Height = 220
    end
    object Shape6: TShape
      Left = 0
      Top = 218
      Width = 400
      Height = 2
    end
    object BottomPanel: TPanel
      Left = 0
      Top = 176
      Width = 400
      Height = 44
      Align = alBottom
      BevelOuter = bvNone
      TabOrder = 4
      object OKBtn: TButton
        Left = 200
        Top = 8
        Width = 88
        Height = 27
        Caption = 'OK'
        Default = True
        ModalResult = 1
        TabOrder = 0
        OnClick = OKBtnClick
      end
      object CancelBtn: TButton
        Left = 296
        Top = 8
        Width = 88
        Height = 27
        Cancel = True
        Caption = 'Отмена'
        ModalResult = 2
        TabOrder = 1
        OnClick = CancelBtnClick
      end
    end
  end
end)");

}  // namespace

// Accepts nothing and checks nothing by itself; the button's ModalResult of 1 is set by the form
// text, not here. An override must do the whole check.
void TPassForm::OKBtnClick(TObject*) {}
// Close takes the form through its OnClose event, which the form text binds to FormClose.
void TPassForm::CancelBtnClick(TObject*) { Close(); }
// The action comes by reference and is left as it was, so the form's default way of closing
// applies.
void TPassForm::FormClose(TObject*, TCloseAction&) {}
void TPassForm::FormCreate(TObject*) {}
void TPassForm::Shape1ChangeBounds(TObject*) {}

// The strings are the link between the form text and the class: a component whose name is not
// listed here has no field entry to fill, and an event naming an unlisted method has nothing to
// bind to. Keep the three in step when renaming.
QEL_RTTI(TPassForm) {
  c.Field("FormPanel", &TPassForm::FormPanel);
  c.Field("TopPanel", &TPassForm::TopPanel);
  c.Field("Label1", &TPassForm::Label1);
  c.Field("Label2", &TPassForm::Label2);
  c.Field("Label3", &TPassForm::Label3);
  c.Field("Label4", &TPassForm::Label4);
  c.Field("Image1", &TPassForm::Image1);
  c.Field("UserNameComboBox", &TPassForm::UserNameComboBox);
  c.Field("PasswordEdit", &TPassForm::PasswordEdit);
  c.Field("ChangePassword", &TPassForm::ChangePassword);
  c.Field("BottomPanel", &TPassForm::BottomPanel);
  c.Field("OKBtn", &TPassForm::OKBtn);
  c.Field("CancelBtn", &TPassForm::CancelBtn);
  c.Field("Shape1", &TPassForm::Shape1);
  c.Field("Shape2", &TPassForm::Shape2);
  c.Field("Shape3", &TPassForm::Shape3);
  c.Field("Shape4", &TPassForm::Shape4);
  c.Field("Shape5", &TPassForm::Shape5);
  c.Field("Shape6", &TPassForm::Shape6);
  // A pointer to a virtual member still dispatches by the object's real class, so a click reaches
  // a descendant's override without a second registration. The same holds for CancelBtnClick, but
  // not for the non-virtual handlers after it.
  c.Method<&TPassForm::OKBtnClick>("OKBtnClick");
  c.Method<&TPassForm::CancelBtnClick>("CancelBtnClick");
  c.Method<&TPassForm::FormClose>("FormClose");
  c.Method<&TPassForm::FormCreate>("FormCreate");
  c.Method<&TPassForm::Shape1ChangeBounds>("Shape1ChangeBounds");
}

}  // namespace qel
