-- The journal's operations as documents: each operation goes its route
-- through the states "Черновик", "Проведена" and "Закрыта", shown on its
-- card, a window of its own that the journal's "Карточка операции" opens.
-- Posting a draft writes notification letters to the accountants; another
-- program sends them.

-- The route -------------------------------------------------------------------------------------

-- The states an operation can be in. NOTIFYMAIL "T": leaving the state writes
-- the letters to the receivers of the next state; SELRECEIV "T": the card
-- lets the user choose the receivers; GOTOADMIN "T": the move goes to the
-- document administrator.
CREATE TABLE IF NOT EXISTS operation_state_types (
  typeid      int4        PRIMARY KEY,
  name        varchar(40) NOT NULL,
  selreceiv   char(1)     NOT NULL DEFAULT 'F',
  gotoadmin   char(1)     NOT NULL DEFAULT 'F',
  notifymail  char(1)     NOT NULL DEFAULT 'F'
);

INSERT INTO operation_state_types (typeid, name, notifymail) VALUES
  (1, 'Черновик',  'T'),
  (2, 'Проведена', 'F'),
  (3, 'Закрыта',   'F')
ON CONFLICT (typeid) DO NOTHING;

-- The resolutions of the route: from which state to which. A step for the
-- administrators only is refused to other users with its REFUSAL.
CREATE TABLE IF NOT EXISTS operation_route (
  evtid        int4         PRIMARY KEY,
  statetypeid  int4         NOT NULL REFERENCES operation_state_types (typeid),
  eventname    varchar(60)  NOT NULL,
  nextstate    int4         NOT NULL REFERENCES operation_state_types (typeid),
  adminonly    boolean      NOT NULL DEFAULT false,
  refusal      varchar(200)
);

INSERT INTO operation_route (evtid, statetypeid, eventname, nextstate, adminonly, refusal) VALUES
  (10, 1, 'Провести',      2, false, NULL),
  (20, 2, 'Закрыть',       3, false, NULL),
  (30, 3, 'Открыть вновь', 2, true,
   'Закрытую операцию может открыть вновь только администратор.')
ON CONFLICT (evtid) DO NOTHING;

-- Who is told when an operation enters a state: one letter per receiver
-- with an e-mail address.
CREATE TABLE IF NOT EXISTS operation_receivers (
  id           int4         PRIMARY KEY,
  statetypeid  int4         NOT NULL REFERENCES operation_state_types (typeid),
  newstate     int4         NOT NULL REFERENCES operation_state_types (typeid),
  jobname      varchar(60)  NOT NULL,
  email        varchar(100),
  name1        varchar(40),   -- surname
  name2        varchar(40),   -- first name
  name3        varchar(40)    -- patronymic
);

INSERT INTO operation_receivers (id, statetypeid, newstate, jobname, email, name1, name2, name3) VALUES
  (1, 1, 2, 'Главный бухгалтер', 'buh@demo.example',      'Петрова', 'Анна',  'Сергеевна'),
  (2, 1, 2, 'Директор',          'director@demo.example', 'Иванов',  'Иван',  'Петрович'),
  (3, 2, 3, 'Архив',             '',                      'Сидоров', 'Олег',  'Ильич')
ON CONFLICT (id) DO NOTHING;

-- The states an operation went through, the last one current. The numbers
-- start far above the operations' own, so that no state is taken for an
-- operation.
CREATE SEQUENCE IF NOT EXISTS operation_states_id START 1000000;
CREATE TABLE IF NOT EXISTS operation_states (
  id     int4         PRIMARY KEY DEFAULT nextval('operation_states_id'),
  opid   int4         NOT NULL REFERENCES operations (id) ON DELETE CASCADE,
  typeid int4         NOT NULL REFERENCES operation_state_types (typeid),
  sdate  timestamp(0) NOT NULL DEFAULT localtimestamp(0),
  uname  varchar(63)  NOT NULL DEFAULT session_user
);
CREATE INDEX IF NOT EXISTS operation_states_opid ON operation_states (opid, id);

-- Every operation begins as a draft: those of the journal now, a new one
-- when it is written.
INSERT INTO operation_states (opid, typeid, sdate, uname)
SELECT o.id, 1, o.opdate, 'demo'
  FROM operations o
 WHERE NOT EXISTS (SELECT FROM operation_states s WHERE s.opid = o.id);

-- A trigger runs in whatever session writes the row: it finds its table in
-- the demo's schema, never among that session's temporary tables (the path
-- "<schema>, pg_temp" made here, as in users.sql).
DO $$
BEGIN
  PERFORM set_config('search_path', format('%I, pg_temp', current_schema()), false);
END
$$;

CREATE OR REPLACE FUNCTION операция_черновик()
  RETURNS trigger LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
BEGIN
  INSERT INTO operation_states (opid, typeid) VALUES (NEW.id, 1);
  RETURN NEW;
END
$$;
CREATE OR REPLACE TRIGGER operations_draft AFTER INSERT ON operations
  FOR EACH ROW EXECUTE FUNCTION операция_черновик();

-- The card's lists ------------------------------------------------------------------------------

-- The operation the card shows: the journal's row with its current state
-- and what the card and the letters read (the document type 1, its date and
-- number). NEXTSTATE is a move waiting for the administrator; the demo has
-- none. As in the journal, the row carries the employee's key only and the
-- card shows the name through the link of STAFFID ("STAFFID.NAME"), so that
-- the employee is chosen by name. An older database's view still had the
-- name; a view loses no column in place, so the view is made anew.
DROP FUNCTION IF EXISTS операция_карточка(int4);
DROP VIEW IF EXISTS operation_cards;
CREATE OR REPLACE VIEW operation_cards AS
  SELECT o.id, o.opdate, o.staffid, o.kind, o.amount, o.note,
         t.name AS statename, o.id AS baseid, 1 AS doctypeid, o.opdate AS docdate,
         o.id::varchar AS rootid, NULL::int4 AS nextstate
    FROM operations o
    LEFT JOIN LATERAL (SELECT st.typeid FROM operation_states st WHERE st.opid = o.id
                        ORDER BY st.id DESC LIMIT 1) cur ON true
    LEFT JOIN operation_state_types t ON t.typeid = cur.typeid;

CREATE OR REPLACE FUNCTION операция_карточка(id int4)
  RETURNS SETOF operation_cards
  LANGUAGE sql STABLE AS $$
    SELECT * FROM operation_cards c WHERE c.id = $1;
$$;

-- The states of the operations with what each state asks of the card. The
-- lists read views, so that their text columns keep their lengths.
CREATE OR REPLACE VIEW operation_route_states AS
  SELECT s.id, s.opid AS baseid, s.typeid, t.name, s.sdate, s.uname,
         t.selreceiv, t.gotoadmin, t.notifymail
    FROM operation_states s JOIN operation_state_types t ON t.typeid = s.typeid;

-- The states of the operation ID, the current one first.
CREATE OR REPLACE FUNCTION операция_состояния(id int4, folderbaseid int4, filter varchar, "order" varchar)
  RETURNS SETOF operation_route_states
  LANGUAGE sql STABLE AS $$
    SELECT * FROM operation_route_states s WHERE s.baseid = $1 ORDER BY s.id DESC;
$$;

-- A move of the operation BASEID into the state TYPEID: only along the route
-- from its current state, and a step for the administrators only by them
-- (the route read in the demo's schema, as the trigger above reads it).
CREATE OR REPLACE FUNCTION операция_состояние_вставить(baseid int4, typeid int4)
  RETURNS void LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
DECLARE
  current_type int4;
  step operation_route;
BEGIN
  PERFORM FROM operations o WHERE o.id = $1 FOR UPDATE;
  SELECT s.typeid INTO current_type
    FROM operation_states s WHERE s.opid = $1 ORDER BY s.id DESC LIMIT 1;
  SELECT r.* INTO step
    FROM operation_route r WHERE r.statetypeid = current_type AND r.nextstate = $2;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Операция № % не переходит из состояния «%» в состояние «%».', $1,
      (SELECT name FROM operation_state_types WHERE operation_state_types.typeid = current_type),
      coalesce((SELECT name FROM operation_state_types WHERE operation_state_types.typeid = $2), '');
  END IF;
  IF step.adminonly AND NOT pg_has_role('qel_demo_admins', 'member') THEN
    RAISE EXCEPTION '%', step.refusal;
  END IF;
  INSERT INTO operation_states (opid, typeid) VALUES ($1, $2);
END
$$;

-- The route is written by moves only.
CREATE OR REPLACE FUNCTION операция_состояние_неизменно(old_id int4)
  RETURNS SETOF int4 LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'Состояние операции не изменяется и не удаляется: переведите операцию в следующее состояние.';
END
$$;

-- The resolution of a state: the step of the route that leads on from it,
-- with the state it leads to.
CREATE OR REPLACE VIEW operation_resolutions AS
  SELECT s.id, 0 AS sender, s.typeid, r.evtid AS etypeid, r.evtid, NULL::date AS adate,
         1 AS doctypeid, s.typeid AS statetypeid, s.uname AS sender_name,
         r.eventname AS event_name, r.nextstate, n.name AS nextstatename
    FROM operation_states s
    JOIN operation_route r ON r.statetypeid = s.typeid
    JOIN operation_state_types n ON n.typeid = r.nextstate;

CREATE OR REPLACE FUNCTION операция_резолюции(id int4, folderbaseid int4, filter varchar, "order" varchar)
  RETURNS SETOF operation_resolutions
  LANGUAGE sql STABLE AS $$
    SELECT * FROM operation_resolutions r WHERE r.id = $1 ORDER BY r.evtid;
$$;

-- The receivers of the next states of a state.
CREATE OR REPLACE VIEW operation_state_receivers AS
  SELECT p.id, r.evtid, 0 AS sender, p.newstate AS typeid, p.jobname, p.email, p.newstate,
         p.name1, p.name2, p.name3, s.typeid AS statetypeid, 1 AS doctypeid,
         false AS da, false AS ea, false AS ia, s.id AS stateid
    FROM operation_states s
    JOIN operation_receivers p ON p.statetypeid = s.typeid
    JOIN operation_route r ON r.statetypeid = s.typeid AND r.nextstate = p.newstate;

CREATE OR REPLACE FUNCTION операция_получатели(id int4, folderbaseid int4, filter varchar, "order" varchar)
  RETURNS SETOF operation_state_receivers
  LANGUAGE sql STABLE AS $$
    SELECT * FROM operation_state_receivers p WHERE p.stateid = $1 ORDER BY p.id;
$$;

-- Operations have no attached documents.
CREATE OR REPLACE FUNCTION операция_приложения(baseid int4, filter varchar, "order" varchar)
  RETURNS TABLE (id int4, name varchar)
  LANGUAGE sql STABLE AS $$
    SELECT NULL::int4, NULL::varchar WHERE false;
$$;

-- Notification letters ---------------------------------------------------------------------------

-- The letters the card writes; the mail program sends them and marks them.
CREATE TABLE IF NOT EXISTS operation_letters (
  id          serial       PRIMARY KEY,
  recipient   varchar(100) NOT NULL,
  lettertext  text,
  written     timestamp(0) NOT NULL DEFAULT localtimestamp(0),
  sent        boolean      NOT NULL DEFAULT false
);

CREATE OR REPLACE FUNCTION письма_список()
  RETURNS TABLE (id int4, recipient varchar, lettertext text, written timestamp, sent boolean)
  LANGUAGE sql STABLE AS $$
    SELECT id, recipient, lettertext, written, sent FROM operation_letters ORDER BY id;
$$;

CREATE OR REPLACE FUNCTION письмо_вставить(recipient varchar, lettertext text)
  RETURNS void LANGUAGE sql AS $$
    INSERT INTO operation_letters (recipient, lettertext) VALUES ($1, $2);
$$;

-- A written letter belongs to the mail program.
CREATE OR REPLACE FUNCTION письмо_неизменно(old_id int4)
  RETURNS SETOF int4 LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'Письмо уже передано на отправку и не изменяется.';
END
$$;

-- The letter templates of the document types (KIND -508205), kept as the
-- program reads text: in the Windows Cyrillic code page. A marker "~" and a
-- letter put the document's data in: ~F the surname, ~O the first name and
-- patronymic of the receiver, ~H the link to the document, ~D its date.
CREATE TABLE IF NOT EXISTS document_templates (
  doctypeid  int4  NOT NULL,
  kind       int4  NOT NULL,
  image      bytea,
  PRIMARY KEY (doctypeid, kind)
);

INSERT INTO document_templates (doctypeid, kind, image) VALUES
  (1, -508205, convert_to(
     '<html><body><p>Здравствуйте, ~F ~O!</p>'
     '<p>Операция журнала <a href="">~H</a> проведена и передана вам.</p>'
     '<p>Дата операции: ~D.</p><p>Это письмо написала программа QEL, отвечать на него не нужно.</p>'
     '</body></html>', 'WIN1251'))
ON CONFLICT (doctypeid, kind) DO NOTHING;

CREATE OR REPLACE FUNCTION fp_documents(doctypeid int4, kind int4)
  RETURNS TABLE (image bytea)
  LANGUAGE sql STABLE AS $$
    SELECT t.image FROM document_templates t WHERE t.doctypeid = $1 AND t.kind = $2;
$$;

-- The lists and their fields ---------------------------------------------------------------------

INSERT INTO lists (rootid, name, objectname, aliasid, ttlaliases, primaryfields,
                   insertsql, modifysql, deletesql, parentid) VALUES
  ('операция', 'Операция', 'операция_карточка :ID', 'QEL', '', 'ID',
   'EXEC операции_вставить :ID, :OPDATE, :STAFFID, :KIND, :AMOUNT, :NOTE',
   'EXEC операции_изменить :ID, :OPDATE, :STAFFID, :KIND, :AMOUNT, :NOTE, :OLD_ID, :OLD_OPDATE, :OLD_STAFFID, :OLD_KIND, :OLD_AMOUNT, :OLD_NOTE',
   'EXEC операции_удалить :OLD_ID', 0),
  ('карточка_состояния', 'Состояния операции',
   'операция_состояния :ID, :FOLDERBASEID, :FILTER, :ORDER', 'QEL', '', 'ID',
   'EXEC операция_состояние_вставить :BASEID, :TYPEID',
   'EXEC операция_состояние_неизменно :OLD_ID', 'EXEC операция_состояние_неизменно :OLD_ID', 0),
  ('карточка_резолюции', 'Резолюции',
   'операция_резолюции :ID, :FOLDERBASEID, :FILTER, :ORDER', 'QEL', '', 'ID', NULL, NULL, NULL, 0),
  ('карточка_резолюции_с', 'Получатели',
   'операция_получатели :ID, :FOLDERBASEID, :FILTER, :ORDER', 'QEL', '', 'ID', NULL, NULL, NULL, 0),
  ('карточка_приложения', 'Приложения', 'операция_приложения :BASEID, :FILTER, :ORDER', 'QEL', '',
   'ID', NULL, NULL, NULL, 0),
  ('письмо', 'Письма', 'письма_список', 'QEL', '', 'ID',
   'EXEC письмо_вставить :RECIPIENT, :LETTERTEXT',
   'EXEC письмо_неизменно :OLD_ID', 'EXEC письмо_неизменно :OLD_ID', 0)
ON CONFLICT (rootid) DO NOTHING;

INSERT INTO listfld (rootid, fieldname, index, name, displaylabel, visible, search,
                     displaywidth, displayformat, editformat, linklistid, listfieldname,
                     keyfields, linkid, selffieldname, parentfieldname, paramname,
                     defaultvalue, hint, required) VALUES
  ('операция', 'ID',        0, 'Номер',      'Номер',      true,  false, 7,  '', ';;', '', '', '', '', '', '', 'COUNTER', '', '', true),
  ('операция', 'OPDATE',    1, 'Дата',       'Дата',       true,  false, 11, 'dd.mm.yyyy', '', '', '', '', '', '', '', 'DATE', '', '', true),
  ('операция', 'STAFFID',   2, 'Сотрудник (код)', 'Сотрудник', false, false, 6, '', '', 'сотрудники', 'ID', 'STAFFID', '', '', '', '', '', '', false),
  ('операция', 'STAFFNAME', 3, 'Сотрудник',  'Сотрудник',  true,  false, 24, '', ';;', '', '', '', '', 'STAFFID.NAME', 'STAFFID', '', '', '', false),
  ('операция', 'KIND',      4, 'Вид',        'Вид',        true,  false, 12, '', '', '', '', '', '', '', '', '', 'Приход', '', true),
  ('операция', 'AMOUNT',    5, 'Сумма',      'Сумма',      true,  false, 14, '#,##0.00', '', '', '', '', '', '', '', '', '', '', true),
  ('операция', 'NOTE',      6, 'Примечание', 'Примечание', true,  false, 30, '', '', '', '', '', '', '', '', '', '', '', false),
  ('операция', 'STATENAME', 7, 'Состояние',  'Состояние',  true,  false, 12, '', ';;', '', '', '', '', '', '', '', '', 'Текущее состояние операции', false),
  ('карточка_состояния', 'ID',         0, 'Код',          'Код',          false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('карточка_состояния', 'BASEID',     1, 'Операция',     'Операция',     false, false, 8,  '', '', '', '', '', '', '', 'ID', '', '', '', false),
  ('карточка_состояния', 'TYPEID',     2, 'Тип',          'Тип',          false, false, 4,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('карточка_состояния', 'NAME',       3, 'Состояние',    'Состояние',    true,  false, 16, '', '', '', '', '', '', '', '', '', '', '', false),
  ('карточка_состояния', 'SDATE',      4, 'С',            'С',            true,  false, 16, 'dd.mm.yyyy hh:nn', '', '', '', '', '', '', '', '', '', 'Когда операция перешла в состояние', false),
  ('карточка_состояния', 'UNAME',      5, 'Кто перевёл',  'Кто перевёл',  true,  false, 14, '', '', '', '', '', '', '', '', '', '', '', false),
  ('карточка_резолюции', 'EVENT_NAME',    0, 'Резолюция',  'Резолюция',  true, false, 16, '', '', '', '', '', '', '', '', '', '', '', false),
  ('карточка_резолюции', 'NEXTSTATENAME', 1, 'Переход в',  'Переход в',  true, false, 14, '', '', '', '', '', '', '', '', '', '', '', false),
  ('карточка_резолюции', 'SENDER_NAME',   2, 'Автор',      'Автор',      true, false, 14, '', '', '', '', '', '', '', '', '', '', '', false),
  ('карточка_резолюции_с', 'JOBNAME', 0, 'Получатель', 'Получатель', true, false, 20, '', '', '', '', '', '', '', '', '', '', '', false),
  ('карточка_резолюции_с', 'NAME1',   1, 'Фамилия',    'Фамилия',    true, false, 14, '', '', '', '', '', '', '', '', '', '', '', false),
  ('карточка_резолюции_с', 'EMAIL',   2, 'Почта',      'Почта',      true, false, 20, '', '', '', '', '', '', '', '', '', '', '', false),
  ('письмо', 'RECIPIENT',  0, 'Кому',  'Кому',  true, false, 24, '', '', '', '', '', '', '', '', '', '', '', false),
  ('письмо', 'LETTERTEXT', 1, 'Текст', 'Текст', true, false, 40, '', '', '', '', '', '', '', '', '', '', '', false)
ON CONFLICT (rootid, fieldname) DO NOTHING;

-- The scripts ------------------------------------------------------------------------------------

INSERT INTO scripts (rootid, name, script) VALUES
('.Выбор', 'Форма выбора', $script$
{ The select form: F7 (or "Выбрать") over a column linked to a list opens
  it as the window of a root whose master is the column's property. It
  shows the linked list at the current value; OK or a double click hands
  the chosen key back to the record. }
!SelectForm:TSelectForm
Width = 560
Height = 420
$script$),

('.Операция', 'Карточка операции', $script$
{ The card of a journal operation, a window of its own. ObjDM holds the
  operation the journal stands on (the journal's panel is the master of
  the window); the card module reads its route: the states, the resolution
  of the current state and the receivers of the letters. The card shows the
  operation and the states it went through, the current one first;
  "Переход" moves the operation into the state the resolution leads to. }
.ObjDM:TQELDataModule
object ObjTable: TQELZeosSPList
  ListID = 'операция'
  SPExec.Params = ':ID'
  DataSource = Master.ObjDS
  Active = True
end
object ObjDS: TQELDataSource
  DataSet = ObjTable
end
.CardDM:TCardDM
!Card:TWiz
Caption = 'Операция'
object CardPage: TWizCardForm
  WizCaption = 'карточка'
  DocAdminForm = True
  object OperationFrame: TGridFrame
    Align = alTop
    Height = 96
    DataSource = ObjDM.ObjDS
  end
  object StatesFrame: TGridFrame
    Align = alTop
    Height = 170
    DataSource = CardDM.StateDS
  end
end
!CardClosed:TY
AfterIt = ForgetJournal
:
{ The card is closed: its operation no longer follows the journal. }
function T.ForgetJournal(Sender: TObject; Args: TObject; Res: Integer): Integer;
var
  Card: TDataSet;
begin
  Card := Owner.FindComponent('ObjDM').FindComponent('ObjTable');
  Card.Close;
  Result := 0;
end;
:
$script$)
ON CONFLICT (rootid) DO NOTHING;

-- The journal's node shows its own panel and, after it, the scenario that
-- opens the card. A line of two dots and a name includes the script of that
-- name, so "...." and the panel's name bring in the journal's panel.
INSERT INTO scripts (rootid, name, script) VALUES
('..ЖурналОпераций', 'Панель журнала операций с карточкой', $script$
....Операции
{ "Карточка операции" among the window's scenarios opens the card of the
  current operation in a window of its own; the scenario shows no page. }
.CardWiz:TWiz
Caption = 'Карточка операции'
Hint = 'Состояния операции и переход в следующее состояние'
object WizStart: TY
  AfterIt = OpenCard
end
object CardWizPage: TWizForm
end
:
function T.OpenCard(Sender: TObject; Args: TObject; Res: Integer): Integer;
var
  Journal: TDataSet;
begin
  Journal := Owner.FindComponent('ObjTable');
  if Journal.RecordCount > 0 then
    RunObjScript(Self, '.Операция', 'операция', Journal.FieldByName('ID'));
  Result := 2;
end;
:
{ "Новая операция": a page with the journal at a new operation, dated with
  the working date; "Далее" writes it and opens its card, where it begins
  as a draft. "Выход" leaves nothing. }
.NewWiz:TWiz
Caption = 'Новая операция'
Hint = 'Новая операция журнала и её карточка'
object WizStart: TY
  AfterIt = StartOperation
end
object WizFinal: TY
  AfterIt = EndOperation
end
object NewPage: TWizForm
  WizCaption = 'сумма и примечание'
  object NewFrame: TGridFrame
    Align = alClient
  end
  object NextMIClick: TY
    AfterIt = SaveOperation
  end
end
:
function T.StartOperation(Sender: TObject; Args: TObject; Res: Integer): Integer;
var
  Journal: TDataSet;
  Frame: TGridFrame;
begin
  Journal := Owner.FindComponent('ObjTable');
  Frame := FindComponent('NewFrame');
  Frame.DataSource := Owner.FindComponent('ObjDS');
  Journal.Append;
  Result := 0;
end;

{ "Далее": the new operation is written and its card opened. Esc in the
  grid drops the new row (the data set no longer inserts, State 3): the
  page starts it anew and stays. An operation the server refuses is named
  in the program's error box, and the page stays as well. }
function T.SaveOperation(Sender: TObject; Args: TObject; Res: Integer): Integer;
var
  Journal: TDataSet;
begin
  Journal := Owner.FindComponent('ObjTable');
  Result := 1;
  if Journal.State <> 3 then begin
    Journal.Append;
    ShowMessage('Новая операция начата заново: укажите её сумму и нажмите «Далее».');
  end else begin
    Journal.UpdateRecord;
    if Journal.tryPost then begin
      RunObjScript(Self, '.Операция', 'операция', Journal.FieldByName('ID'));
      Result := 0;
    end;
  end;
end;

function T.EndOperation(Sender: TObject; Args: TObject; Res: Integer): Integer;
var
  Journal: TDataSet;
begin
  Journal := Owner.FindComponent('ObjTable');
  Journal.Cancel;
  Result := 0;
end;
:
$script$)
ON CONFLICT (rootid) DO NOTHING;

UPDATE tree_nodes SET panelscriptid = '..ЖурналОпераций' WHERE id = 131112;

GRANT SELECT ON operation_state_types, operation_route, operation_receivers, operation_states,
                operation_cards, operation_route_states, operation_resolutions, operation_state_receivers, operation_letters, document_templates TO qel_demo_users;
GRANT INSERT ON operation_states, operation_letters TO qel_demo_users;
GRANT USAGE ON SEQUENCE operation_states_id, operation_letters_id_seq TO qel_demo_users;

-- Hiring an employee ------------------------------------------------------------------------------

-- The scenario "Приём сотрудника" of the node of the same name walks three
-- pages (the name and the department, the post, the salary and the hire
-- date) over one new row of this list, which is empty until then; "Далее"
-- on the last page writes the employee, "Выход" leaves nothing. The captions
-- are panels of the page's colour: a label would be drawn under the page's
-- client panel. The department column is the name of the linked department,
-- so F7 picks it in the select form.
CREATE OR REPLACE VIEW staff_hires AS
  SELECT s.id, s.name, s.deptid, s.post, s.hiredate, s.salary FROM staff s;

CREATE OR REPLACE FUNCTION приём_сотрудника_список()
  RETURNS SETOF staff_hires
  LANGUAGE sql STABLE AS $$
    SELECT * FROM staff_hires WHERE false;
$$;

-- The new employee: a salary above nothing, a hire date, a department.
CREATE OR REPLACE FUNCTION приём_сотрудника_вставить(id int4, name varchar, deptid int4, post varchar,
                                                     hiredate date, salary numeric)
  RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF coalesce($6, 0) <= 0 THEN
    RAISE EXCEPTION 'Оклад нового сотрудника должен быть больше нуля.';
  END IF;
  INSERT INTO staff (id, name, deptid, post, hiredate, salary, active)
  VALUES ($1, $2, $3, $4, coalesce($5, current_date), $6, true);
END
$$;

CREATE OR REPLACE FUNCTION приём_сотрудника_неизменно(old_id int4)
  RETURNS SETOF int4 LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'Принятого сотрудника меняют в списке сотрудников.';
END
$$;

INSERT INTO lists (rootid, name, objectname, aliasid, ttlaliases, primaryfields,
                   insertsql, modifysql, deletesql, parentid) VALUES
  ('приём_сотрудника', 'Приём сотрудника', 'приём_сотрудника_список', 'QEL', '', 'ID',
   'EXEC приём_сотрудника_вставить :ID, :NAME, :DEPTID, :POST, :HIREDATE, :SALARY',
   'EXEC приём_сотрудника_неизменно :OLD_ID', 'EXEC приём_сотрудника_неизменно :OLD_ID', 0)
ON CONFLICT (rootid) DO NOTHING;

INSERT INTO listfld (rootid, fieldname, index, name, displaylabel, visible, search,
                     displaywidth, displayformat, editformat, linklistid, listfieldname,
                     keyfields, linkid, selffieldname, parentfieldname, paramname,
                     defaultvalue, hint, required) VALUES
  ('приём_сотрудника', 'ID',       0, 'Код',           'Код',           false, false, 6,  '', '', '', '', '', '', '', '', 'COUNTER', '', '', true),
  ('приём_сотрудника', 'NAME',     1, 'Фамилия и имя', 'Фамилия и имя', true,  false, 30, '', '', '', '', '', '', '', '', '', '', 'Фамилия и имя нового сотрудника', true),
  ('приём_сотрудника', 'DEPTID',   2, 'Отдел (код)',   'Отдел',         false, false, 6,  '', '', 'отделы', 'ID', 'DEPTID', '', '', '', '', '', '', true),
  ('приём_сотрудника', 'DEPTNAME', 3, 'Отдел',         'Отдел',         true,  false, 24, '', '', '', '', '', '', 'DEPTID.NAME', 'DEPTID', '', '', 'F7 - выбрать отдел из списка', false),
  ('приём_сотрудника', 'POST',     4, 'Должность',     'Должность',     true,  false, 16, '', '', '', '', '', '', '', '', '', '', '', true),
  ('приём_сотрудника', 'HIREDATE', 5, 'Дата приёма',   'Принят',        true,  false, 11, 'dd.mm.yyyy', '', '', '', '', '', '', '', 'DATE', '', 'Дата приёма на работу', true),
  ('приём_сотрудника', 'SALARY',   6, 'Оклад',         'Оклад',         true,  false, 12, '#,##0.00', '', '', '', '', '', '', '', '', '', 'Оклад в рублях', true)
ON CONFLICT (rootid, fieldname) DO NOTHING;

-- The first page asks for the name and the department alone: the post,
-- the salary and the hire date have pages of their own.
INSERT INTO grid_setups (id, listname, userflag) VALUES (2, 'приём_сотрудника', 0)
ON CONFLICT (id) DO NOTHING;
INSERT INTO grid_setup_items (setupid, typeid, val) VALUES (2, -45110, '131150')
ON CONFLICT DO NOTHING;
INSERT INTO grid_setup_fields (setupid, rootid, fieldindex, fieldvisible, fieldpropertyvisible,
                               fieldcolumnwidth) VALUES
  (2, 'NAME',     0, 1, 1, 34),
  (2, 'DEPTNAME', 1, 1, 1, 30),
  (2, 'POST',     2, 0, 1, 16),
  (2, 'HIREDATE', 3, 0, 1, 11),
  (2, 'SALARY',   4, 0, 1, 12)
ON CONFLICT DO NOTHING;

INSERT INTO tree_nodes (id, parentid, typeid, name, imageindex, selectedindex,
                        textstyle, objlistid, scriptid, panelscriptid) VALUES
  (131150, 131100, 131202, 'Приём сотрудника', 3, 3, 0, 'приём_сотрудника', NULL, '..ПриёмСотрудника')
ON CONFLICT (id) DO NOTHING;

INSERT INTO scripts (rootid, name, script) VALUES
('..ПриёмСотрудника', 'Панель приёма сотрудника', $script$
{ A hint, and the scenario that fills the new employee's row in three
  pages: the row's list belongs to the scenario. }
.
object HireHint: TQELPanel
  Align = alClient
  BevelOuter = bvNone
  Caption = 'Нового сотрудника принимает сценарий «Приём сотрудника»: кнопка «Меню» на панели инструментов, «Сценарии».'
end
.HireWiz:TWiz
Caption = 'Приём сотрудника'
Hint = 'Приём нового сотрудника: отдел, должность, оклад и дата приёма'
object HireTable: TQELZeosSPList
  ListID = 'приём_сотрудника'
  Active = True
end
object HireDS: TQELDataSource
  DataSet = HireTable
end
object WizStart: TY
  AfterIt = StartHire
end
object WizFinal: TY
  AfterIt = EndHire
end
object DeptPage: TWizForm
  WizCaption = 'фамилия и отдел'
  object DeptFrame: TGridFrame
    Align = alTop
    Height = 120
    DataSource = HireDS
  end
  object NextMIClick: TY
    AfterIt = KeepHireRow
  end
end
object PostPage: TWizForm
  WizCaption = 'должность'
  object PostLabel: TQELPanel
    Left = 16
    Top = 16
    Width = 300
    Height = 20
    BevelOuter = bvNone
    Alignment = taLeftJustify
    Color = 15780518
    Caption = 'Должность:'
  end
  object PostBox: TDBComboBox
    Left = 16
    Top = 40
    Width = 300
    DataField = 'POST'
    DataSource = HireDS
    Items.Strings = (
      'Директор'
      'Бухгалтер'
      'Инспектор'
      'Менеджер'
      'Кладовщик'
      'Программист')
  end
end
object PayPage: TWizForm
  WizCaption = 'оклад и дата приёма'
  object SalaryLabel: TQELPanel
    Left = 16
    Top = 16
    Width = 300
    Height = 20
    BevelOuter = bvNone
    Alignment = taLeftJustify
    Color = 15780518
    Caption = 'Оклад, руб.:'
  end
  object SalaryEdit: TDBEdit
    Left = 16
    Top = 40
    Width = 160
    DataField = 'SALARY'
    DataSource = HireDS
  end
  object HireDateLabel: TQELPanel
    Left = 16
    Top = 76
    Width = 300
    Height = 20
    BevelOuter = bvNone
    Alignment = taLeftJustify
    Color = 15780518
    Caption = 'Дата приёма:'
  end
  object HireDateEdit: TDBEdit
    Left = 16
    Top = 100
    Width = 160
    DataField = 'HIREDATE'
    DataSource = HireDS
  end
  object NextMIClick: TY
    AfterIt = SaveHire
  end
end
:
{ The new row the pages fill. }
function T.StartHire(Sender: TObject; Args: TObject; Res: Integer): Integer;
var
  Hire: TDataSet;
begin
  Hire := FindComponent('HireTable');
  Hire.Append;
  Result := 0;
end;

{ "Далее" on the first page: Esc in the grid drops the new row (the data
  set no longer inserts, State 3), and the later pages would fill a row
  without a name or a department; the page starts it anew and stays. }
function T.KeepHireRow(Sender: TObject; Args: TObject; Res: Integer): Integer;
var
  Hire: TDataSet;
begin
  Hire := FindComponent('HireTable');
  Result := 0;
  if Hire.State <> 3 then begin
    Hire.Append;
    ShowMessage('Строка нового сотрудника начата заново: укажите фамилию, имя и отдел и нажмите «Далее».');
    Result := 1;
  end;
end;

{ "Далее" on the last page: the salary must be above nothing; then the
  employee is written, and the user told who was hired. An employee the
  server refuses is named in the program's error box and keeps the page
  open. }
function T.SaveHire(Sender: TObject; Args: TObject; Res: Integer): Integer;
var
  Hire: TDataSet;
begin
  Hire := FindComponent('HireTable');
  Hire.UpdateRecord;
  Result := 1;
  if Hire.FieldByName('SALARY').AsFloat <= 0 then
    ShowMessage('Укажите оклад больше нуля.')
  else if Hire.tryPost then begin
    ShowMessage('Принят сотрудник ' + Hire.FieldByName('NAME').AsString + ': отдел «' +
      Hire.FieldByName('DEPTNAME').AsString + '», должность «' + Hire.FieldByName('POST').AsString + '».');
    Result := 0;
  end;
end;

{ However the scenario ended, no half-filled row stays behind. }
function T.EndHire(Sender: TObject; Args: TObject; Res: Integer): Integer;
var
  Hire: TDataSet;
begin
  Hire := FindComponent('HireTable');
  Hire.Cancel;
  Result := 0;
end;
:
$script$)
ON CONFLICT (rootid) DO NOTHING;

GRANT SELECT ON staff_hires TO qel_demo_users;
