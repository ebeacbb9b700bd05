-- The reports of the demo: their key scripts kept in the database, the
-- lists the report wizards and the job window read them through, a print
-- wizard on the staff and on the journal window (their action is filed
-- under "Печать"), and the node "Отчёты" whose window edits and runs the
-- scripts.
--
-- A report wizard holds a report data module (TWizReportDM): its Tag is the
-- number of the report, which the list "отчет_к" answers with the report's
-- row. The wizard's page runs the key script on "Далее" through LirnAs,
-- which names the run after the report, so that the parameter dialog
-- remembers the last entries of each report under its own name.

CREATE TABLE IF NOT EXISTS reports (
  id      int4         PRIMARY KEY,
  name    varchar(200) NOT NULL UNIQUE,   -- also the name the dialog's entries are kept under
  nodeid  int4         REFERENCES tree_nodes (id),  -- the window that prints it; empty: the job window only
  note    varchar(400),
  script  text         NOT NULL           -- the report key script
);

INSERT INTO reports (id, name, nodeid, note, script) VALUES
(1, 'Сотрудники по отделам', 131110,
 'Сотрудники, сгруппированные по отделам: число сотрудников и сумма окладов каждого отдела и всего, стаж в полных годах.',
 $lirn$
// Сотрудники по отделам. Окно диалога спрашивает вид документа и нужны ли
// только работающие сотрудники; выбранное запоминается до следующего раза.
-Dialog
  Form Cap "Сотрудники по отделам"
  RadioGroup Cap "Вид документа" Var Fmt DefHistory On ItemIndex 0
    Item HExcel "Excel (HTML)"
    Item HTML "HTML"
    Item RTF "RTF"
    Item FlatODS "Таблица OpenDocument"
    Item Text "Текст (cp1251)"
  CheckListBox Cap "Отбор" Var OnlyActive DefHistory On
    Item 1 "Только работающие"
  Show Last

-RepFormat "[%Fmt]"

// Уволенные (ACTIVE = false) входят в отчёт, только когда отметка снята.
-If "'[%OnlyActive]' = '1'"
  -RepQ "select deptname, name, post, hiredate, salary from staff_v where active order by deptname, name"
-Else
  -RepQ "select deptname, name, post, hiredate, salary from staff_v order by deptname, name"
-End

-Cap deptname "Отдел"
-Cap name "Фамилия и имя"
-Cap post "Должность"
-Cap hiredate "Принят"
-Cap salary "Оклад, руб."
-Width deptname 16 -Width name 24 -Width post 14 -Width hiredate 11 -Width salary 14
// Даты и деньги по-русски: день.месяц.год, пробел между разрядами и
// запятая перед копейками (до конца построения).
-SeparatorDecimal ","
-Date hiredate "dd.mm.yyyy"
-Float salary "#,##0.00"
// Таблица OpenDocument показывает оклад числом через свой формат ячейки: тот
// же вид денег, что и в тексте отчёта, на каком бы языке ни открыли таблицу.
-CellFormat salary "XML:money,<number:number-style style:name='money' number:language='ru' number:country='RU'><number:number number:decimal-places='2' number:min-integer-digits='1' number:grouping='true'/></number:number-style>"

// Стаж в полных годах от даты приёма до сегодняшнего дня.
-CalcField stage Integer "Trunc((Date - ColVal('hiredate')) / 365.25)"
-Cap @.stage "Стаж, лет"
-Width @.stage 9
-NoTotal @.stage

// Итоги каждого отдела и всего: число сотрудников и сумма окладов.
-GroupBy deptname Head Tail
-Total name Count
-Total salary Sum
-Head -Tail
-RepBuild
-RepOpen
$lirn$),

(2, 'Журнал операций по месяцам', 131112,
 'Операции за выбранный период: суммы каждого вида по месяцам, итоги месяцев и всего периода.',
 $lirn$
// Журнал операций по месяцам: строка на каждый месяц периода, колонка на
// каждый вид операции с суммой его операций за месяц, итоги внизу. Период
// и вид документа запоминаются до следующего раза.
-Dialog
  Form Cap "Журнал операций по месяцам"
  Edit Cap "С" Var DateFrom InvVar From Type Date DefHistory On Def "01.01.2023"
    OnChange When "(Copy(VarVal('From'), 5, 1) = '.') and (Copy(VarVal('Till'), 5, 1) = '.') and (VarVal('From') > VarVal('Till'))" SetVal PeriodCheck "Дата «С» позже даты «По»" WhenElse SetVal PeriodCheck ""
  Edit Cap "По" Var DateTo InvVar Till Type Date DefHistory On Def "31.12.2023"
    OnChange When "(Copy(VarVal('From'), 5, 1) = '.') and (Copy(VarVal('Till'), 5, 1) = '.') and (VarVal('From') > VarVal('Till'))" SetVal PeriodCheck "Дата «С» позже даты «По»" WhenElse SetVal PeriodCheck ""
  // Период, начало которого позже конца, окно не принимает: строка ниже
  // называет ошибку, и «Готово» недоступна, пока даты не исправлены.
  // Даты сравниваются в виде год.месяц.день, когда обе прочитаны.
  Edit Var PeriodCheck Enable Off Width 300 NoMay "Дата «С» позже даты «По»"
  RadioGroup Cap "Вид документа" Var Fmt DefHistory On ItemIndex 0
    Item HExcel "Excel (HTML)"
    Item HTML "HTML"
    Item RTF "RTF"
    Item FlatODS "Таблица OpenDocument"
    Item Text "Текст (cp1251)"
  Show Last

-RepFormat "[%Fmt]"
// Окно хода построения сразу, с кнопкой, которая прерывает построение.
-Progress 0

// Границы периода приходят из окна диалога уже проверенными датами в виде
// год.месяц.день, поэтому в запрос попадает только дата.
-RepQ "select to_char(opdate, 'YYYY-MM') as month, kind, amount from operations where opdate between to_date('[%From]', 'YYYY.MM.DD') and to_date('[%Till]', 'YYYY.MM.DD') order by month, kind"

-Cap month "Месяц"
-Width month 8 -Width amount 14
-SeparatorDecimal ","
-Float amount "#,##0.00"
// В таблице OpenDocument суммы — числа в том же виде денег, что и оклады в
// отчёте о сотрудниках; колонки видов операций и итоги берут его от amount.
-CellFormat amount "XML:money,<number:number-style style:name='money' number:language='ru' number:country='RU'><number:number number:decimal-places='2' number:min-integer-digits='1' number:grouping='true'/></number:number-style>"
// Виды операций по колонкам, месяцы по строкам.
-KeyFields month
-Cross kind amount
-Head -Tail
-RepBuild
-RepOpen
$lirn$),

(3, 'Пример ошибки: неизвестный ключ', NULL,
 'Сценарий с опечаткой в ключе: показывает, как отчёт сообщает об ошибке.',
 $lirn$
// Опечатка в имени ключа: -Mess вместо -Mes. Неизвестное слово отчёт
// называет, и выполнение считается неудачным.
-RepFormat Text
-Mess
$lirn$),

(4, 'Пример ошибки: нет запроса', NULL,
 'Сценарий без запроса: показывает, как отчёт сообщает, что строить не из чего.',
 $lirn$
// Построение без основного запроса отчёта.
-RepFormat Text
-RepBuild
$lirn$)
ON CONFLICT (id) DO NOTHING;

-- The rows the lists answer, through views, so that their texts keep the
-- lengths of the table's columns (a function's own result columns would
-- come as texts without a length, which the program takes for memos).
CREATE OR REPLACE VIEW reports_v AS
  SELECT r.id, r.name, r.note, r.script FROM reports r;
CREATE OR REPLACE VIEW reports_list_v AS
  SELECT r.id, r.name, n.name AS nodename, r.note, r.id AS baseid, 1 AS typeid
    FROM reports r LEFT JOIN tree_nodes n ON n.id = r.nodeid;

-- The report of a wizard: the row whose ID is the wizard module's Tag
-- (SPBASEID); ID and BASEID are the module's other parameters.
CREATE OR REPLACE FUNCTION отчет_к(id int4, baseid int4, spbaseid int4)
  RETURNS SETOF reports_v
  LANGUAGE sql STABLE AS $$
    SELECT * FROM reports_v r WHERE r.id = coalesce($1, $3);
$$;

-- The list of reports, the window each is printed from, and the two
-- numbers the job text is looked up by (BASEID the report, TYPEID 1 its key
-- script).
CREATE OR REPLACE FUNCTION фп_отчеты(id int4, baseid int4, a int4, b int4, c int4)
  RETURNS SETOF reports_list_v
  LANGUAGE sql STABLE AS $$
    SELECT * FROM reports_list_v r
     WHERE r.id = coalesce($1, r.id) AND r.id = coalesce($2, r.id)
     ORDER BY r.id;
$$;

-- The text of a job: the key script of the report BASEID (TYPEID 1).
CREATE OR REPLACE FUNCTION поле_текст(baseid int4, typeid int4)
  RETURNS TABLE (id int4, typeid int4, text text)
  LANGUAGE sql STABLE AS $$
    SELECT r.id, 1, r.script FROM reports r WHERE r.id = $1 AND $2 = 1;
$$;

-- Saving an edited script; a script changed by someone else since it was
-- read is refused, as in the business lists. Only the administrators may
-- change scripts (the grant below).
CREATE OR REPLACE FUNCTION поле_текст_изменить(id int4, typeid int4, text text,
                                               old_id int4, old_typeid int4, old_text text)
  RETURNS SETOF int4 LANGUAGE plpgsql AS $$
BEGIN
  PERFORM qel_refuse_changed(r.script IS NOT DISTINCT FROM $6)
     FROM reports r WHERE r.id = $4 FOR UPDATE;
  RETURN QUERY
    WITH written AS (UPDATE reports r SET script = $3 WHERE r.id = $4 RETURNING r.id)
    SELECT written.id FROM written;
END
$$;

-- A script belongs to its report: the job window neither adds nor deletes one.
CREATE OR REPLACE FUNCTION поле_текст_запрет()
  RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'Сценарий отчёта можно только изменить: отчёты добавляет и удаляет администратор базы';
END
$$;

INSERT INTO lists (rootid, name, objectname, aliasid, ttlaliases, primaryfields,
                   insertsql, modifysql, deletesql, parentid) VALUES
  ('отчет_к', 'Отчёт мастера', 'отчет_к :ID, :BASEID, :SPBASEID', 'QEL', '', 'ID',
   NULL, NULL, NULL, 0),
  ('фп_отчеты', 'Отчёты', 'фп_отчеты :ID, :BASEID, :A, :B, :C', 'QEL', '', 'ID',
   NULL, NULL, NULL, 0),
  ('поле_текст', 'Сценарий отчёта', 'поле_текст :BASEID, :TYPEID', 'QEL', '', 'ID;TYPEID',
   'EXEC поле_текст_запрет',
   'EXEC поле_текст_изменить :ID, :TYPEID, :TEXT, :OLD_ID, :OLD_TYPEID, :OLD_TEXT',
   'EXEC поле_текст_запрет', 0)
ON CONFLICT (rootid) DO NOTHING;

INSERT INTO listfld (rootid, fieldname, index, name, displaylabel, visible, search,
                     displaywidth, hint) VALUES
  ('фп_отчеты', 'ID',       0, 'Номер',        'Номер',        true,  false, 6,  ''),
  ('фп_отчеты', 'NAME',     1, 'Отчёт',        'Отчёт',        true,  true,  36, 'Название отчёта'),
  ('фп_отчеты', 'NODENAME', 2, 'Где печатается', 'Где~''печатается', true, false, 20, 'Окно, в меню «Печать» которого есть отчёт'),
  ('фп_отчеты', 'NOTE',     3, 'Описание',     'Описание',     true,  false, 60, ''),
  ('фп_отчеты', 'BASEID',   4, 'Отчёт (код)',  'Отчёт (код)',  false, false, 6,  ''),
  ('фп_отчеты', 'TYPEID',   5, 'Вид текста',   'Вид текста',   false, false, 4,  '')
ON CONFLICT (rootid, fieldname) DO NOTHING;

-- The description of a print wizard, as it joins a window's panel: a report
-- module whose Tag is the report's number, and a wizard of one page whose
-- "Далее" runs the report's key script under the report's name.
CREATE OR REPLACE FUNCTION print_wizard_script(report int4, caption text, hint text,
                                               title text, note text)
  RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT format($script$
{ A print wizard: its page tells what the report holds; "Далее" runs the
  report's key script, kept in the database, whose dialog asks for the
  report's parameters. The note lies on a panel of the page's colour: a
  label alone would be drawn beneath the page's own client panel. }
.
object ReportDM: TWizReportDM
  Tag = %s
end
object PrintWiz: TWiz
  Caption = '%s'
  Hint = '%s'
  object PrintPage: TWizReportForm
    WizCaption = '%s'
    object NotePanel: TQELPanel
      Align = alClient
      BevelOuter = bvNone
      Color = 15780518
      object PrintNote: TLabel
        Left = 32
        Top = 32
        Width = 720
        Height = 120
        AutoSize = False
        WordWrap = True
        Caption = '%s'
      end
    end
    object NextMIClick: TY
      AfterIt = PrintReport
    end
  end
end
:
function T.PrintReport(Sender: TObject; Args: TObject; Res: Integer): Integer;
var
  Module: TWizReportDM;
  Report: TDataSet;
begin
  Module := FindComponent('ReportDM');
  Report := Module.ObjTable;
  Report.Open;
  LirnAs(Report.FieldByName('SCRIPT').AsString, Report.FieldByName('NAME').AsString);
  Result := 0;
end;
:
$script$, report, caption, hint, title, note);
$$;

-- The print wizards join the panels of the staff and the journal windows,
-- once each.
UPDATE scripts
   SET script = script || print_wizard_script(1, 'Печать сотрудников по отделам',
     'Сотрудники по отделам с их числом и суммой окладов', 'Сотрудники по отделам',
     'Отчёт о сотрудниках по отделам: число сотрудников и сумма окладов каждого отдела и всего, '
     'стаж в полных годах. Нажмите «Далее», чтобы выбрать вид документа и построить отчёт.')
 WHERE rootid = '..Сотрудники' AND position('PrintWiz' in script) = 0;

UPDATE scripts
   SET script = script || print_wizard_script(2, 'Печать журнала операций по месяцам',
     'Суммы операций каждого вида по месяцам выбранного периода', 'Журнал операций по месяцам',
     'Отчёт об операциях за период: суммы каждого вида операций по месяцам и итоги. '
     'Нажмите «Далее», чтобы выбрать период и вид документа и построить отчёт.')
 WHERE rootid = '..Операции' AND position('PrintWiz' in script) = 0;

-- The job window over the report scripts: the list of reports above, the
-- key script of the current one below, with the job frame's commands
-- ("Выполнить" Ctrl+R, "Сохранить сценарий" Ctrl+S).
INSERT INTO scripts (rootid, name, script) VALUES
('..Отчёты', 'Панель сценариев отчётов', $script$
{ The list of reports and, below it, the job frame over the key script of
  the current report. The frame reads the script through the list
  "поле_текст" by the BASEID and TYPEID of the row it follows, which here
  is the current row of the report list. }
.
object ObjTable: TQELZeosSPList
  ListID = 'фп_отчеты'
  SPExec.Params = 'NULL, NULL, NULL, NULL, NULL'
  Active = True
end
object RepDS: TQELDataSource
  DataSet = ObjTable
end
object RepGridFrame: TGridFrame
  Align = alTop
  Height = 150
  DataSource = RepDS
end
object JobFrame: TJobFrame
  Align = alClient
  Caption = 'Сценарий отчёта'
  JobText.DataSource = RepDS
end
$script$)
ON CONFLICT (rootid) DO NOTHING;

INSERT INTO tree_nodes (id, parentid, typeid, name, imageindex, selectedindex,
                        textstyle, objlistid, scriptid, panelscriptid) VALUES
  (131190, 131099, 131202, 'Отчёты', 3, 3, 0, 'фп_отчеты', NULL, '..Отчёты')
ON CONFLICT (id) DO NOTHING;

GRANT SELECT ON reports, reports_v, reports_list_v TO qel_demo_users;
GRANT UPDATE ON reports TO qel_demo_admins;
