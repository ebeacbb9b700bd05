-- The stored scripts of the demo: the tree window, the panels placed before
-- and after every object's panel, one panel per business node with a grid
-- over its list, and a form script. A script is a sequence of descriptions:
-- a header line ("." or "!" with a component's name and class), its
-- property lines, and its code between two lines that begin with ":".
-- Each list panel titles its grid frame with its node's name: the user's
-- access rights name the grid by it (admin.sql).
INSERT INTO scripts (rootid, name, script) VALUES
('.Дерево', 'Окно дерева объектов', $script$
{ The object tree window: the tree's data module and the frame that shows
  the tree on the left and the selected object's panel on the right. }
.TreeDM:TTreeDM
.ClientForm:TClientForm
$script$),

('..ПанельПеред', 'Панель перед содержимым объекта', $script$
{ A strip above every object's panel. The form text below is read into
  the panel the script runs for, so what it names becomes its child. }
.
object BeforePanel: TQELPanel
  Align = alTop
  Height = 24
  BevelOuter = bvNone
  Caption = ''
end
$script$),

('..ПанельПосле', 'Панель после содержимого объекта', $script$
{ A strip below every object's panel with a hint for the user. The step
  after it is code that runs each time the panel is built: it puts the
  working date in front of the hint, the date a new operation gets and the
  calendar of the window menu sets. }
.
object AfterPanel: TQELPanel
  Align = alBottom
  Height = 20
  BevelOuter = bvNone
  Alignment = taLeftJustify
  Caption = 'F4 - поиск, Ctrl+щелчок по заголовку - сортировка по нескольким колонкам'
end
!WorkDateHint:TY
AfterIt = ShowWorkDate
:
function T.ShowWorkDate(Sender: TObject; Args: TObject; Res: Integer): Integer;
var
  Hint: TPanel;
begin
  Hint := Owner.FindComponent('AfterPanel');
  if Hint <> nil then
    Hint.Caption := 'Рабочая дата: ' + DateToStr(QELDefaultDate) + '.  ' + Hint.Caption;
  Result := 0;
end;
:
$script$),

('..Сотрудники', 'Панель списка сотрудников', $script$
{ The staff list in a grid, the current employee's fields as rows in a
  record grid on the right. The table is named like the window's master
  list, so it opens the list the selected node names. }
.
object ObjTable: TQELZeosSPList
  ListID = 'сотрудники'
  SPExec.Params = ':FILTER, :ORDER'
  Active = True
end
object ObjDS: TQELDataSource
  DataSet = ObjTable
end
object RecGrid: TQELDBRecGrid
  Align = alRight
  Width = 340
  FirstColWidth = 110
  DataSource = ObjDS
end
object GridFrame: TGridFrame
  Align = alClient
  Caption = 'Сотрудники'
  DataSource = ObjDS
end
$script$),

('..Отделы', 'Панель списка отделов', $script$
.
object ObjTable: TQELZeosSPList
  ListID = 'отделы'
  SPExec.Params = ':FILTER, :ORDER'
  Active = True
end
object ObjDS: TQELDataSource
  DataSet = ObjTable
end
object GridFrame: TGridFrame
  Align = alClient
  Caption = 'Отделы'
  DataSource = ObjDS
end
$script$),

('..Операции', 'Панель журнала операций', $script$
{ The journal of operations in a grid. A new operation is dated with the
  working date and is an income: the list's field descriptors give both. }
.
object ObjTable: TQELZeosSPList
  ListID = 'операции'
  SPExec.Params = ':FILTER, :ORDER'
  Active = True
end
object ObjDS: TQELDataSource
  DataSet = ObjTable
end
object GridFrame: TGridFrame
  Align = alClient
  Caption = 'Журнал операций'
  DataSource = ObjDS
end
$script$),

('Справка', 'О демонстрации', $script$
{ A form that tells what the demo database holds. }
!HelpForm:TForm
Caption = 'О демонстрации'
Width = 420
Height = 220
Position = poScreenCenter
BorderStyle = bsDialog
object TextLabel: TLabel
  Left = 16
  Top = 16
  Width = 380
  Height = 140
  AutoSize = False
  WordWrap = True
  Caption = 'Демонстрационная база QEL: дерево объектов, сотрудники с отделами, журнал операций. Всё, что вы видите, - данные этой базы: списки, поля, настройки таблиц и сценарии.'
end
object OkBtn: TButton
  Left = 168
  Top = 160
  Width = 80
  Height = 25
  Caption = 'OK'
  Default = True
  ModalResult = 1
end
$script$)
ON CONFLICT (rootid) DO NOTHING;
