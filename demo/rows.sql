-- The metadata rows of the demo: its aliases, its lists with their fields,
-- and its stored values.

-- The setup alias reads the metadata tables without a prefix; "_PGS" in the
-- database names tells the program it talks to PostgreSQL. The second setup
-- alias exists for its "V+": it reads the stored values, and no fields or
-- scripts ("F-", "S-").
INSERT INTO aliases (rootid, name, database, drivername, tableprefix, tablesuffix) VALUES
  ('  SETUP  ', 'Основные настройки',   'QELDEMO_PGS', NULL, '', ''),
  ('QEL',       'Основные данные',      'QELDEMO_PGS', NULL, '', ''),
  (' V+F-S-',   'Сохранённые значения', 'QELDEMO_PGS', NULL, '', '')
ON CONFLICT (rootid) DO NOTHING;

INSERT INTO lists (rootid, name, objectname, aliasid, ttlaliases, primaryfields,
                   insertsql, modifysql, deletesql, parentid) VALUES
  ('дерево_элемент', 'Элемент дерева', 'дерево_элемент :Ident, :FILTER, :TOP, :ID', 'QEL', '',
   'ID', 'EXEC дерево_вставить :ID, :PARENTID, :BASEID, :TYPEID, :NAME',
   'EXEC дерево_изменить :ID, :PARENTID, :BASEID, :TYPEID, :NAME, :OLD_ID, :OLD_PARENTID, :OLD_BASEID, :OLD_TYPEID, :OLD_NAME',
   'EXEC дерево_удалить :OLD_ID', 0),
  ('дерево_потомки', 'Потомки элемента', 'дерево_потомки :Ident', 'QEL', '', 'ID',
   NULL, NULL, NULL, 0),
  ('дерево_путь', 'Путь к элементу', 'дерево_путь :Root, :Ident', 'QEL', '', 'ID',
   NULL, NULL, NULL, 0),
  ('дерево_корни', 'Корни дерева', 'дерево_корни :Root', 'QEL', '', 'ID', NULL, NULL, NULL, 0),
  ('типы_потомков', 'Типы потомков', 'типы_потомков :PARENTID', 'QEL', '', 'ID',
   NULL, NULL, NULL, 0),
  ('отделы', 'Отделы', 'отделы_список :FILTER, :ORDER', 'QEL', 'ORD=(CODE)', 'ID',
   'EXEC отделы_вставить :ID, :CODE, :NAME',
   'EXEC отделы_изменить :ID, :CODE, :NAME, :OLD_ID, :OLD_CODE, :OLD_NAME',
   'EXEC отделы_удалить :OLD_ID', 0),
  ('сотрудники', 'Сотрудники', 'сотрудники_список :FILTER, :ORDER', 'QEL', 'ORD=(NAME)', 'ID',
   'EXEC сотрудники_вставить :ID, :NAME, :DEPTID, :POST, :BIRTHDATE, :HIREDATE, :SALARY, :ACTIVE, :TEXTCOLOR, :FILEPATH, :DOCUMENT',
   'EXEC сотрудники_изменить :ID, :NAME, :DEPTID, :POST, :BIRTHDATE, :HIREDATE, :SALARY, :ACTIVE, :TEXTCOLOR, :FILEPATH, :DOCUMENT, :OLD_ID, :OLD_NAME, :OLD_DEPTID, :OLD_POST, :OLD_BIRTHDATE, :OLD_HIREDATE, :OLD_SALARY, :OLD_ACTIVE, :OLD_TEXTCOLOR, :OLD_FILEPATH, :OLD_DOCUMENT',
   'EXEC сотрудники_удалить :OLD_ID', 0),
  ('операции', 'Журнал операций', 'операции_список :FILTER, :ORDER', 'QEL', 'ORD=(OPDATE DESC)',
   'ID',
   'EXEC операции_вставить :ID, :OPDATE, :STAFFID, :KIND, :AMOUNT, :NOTE',
   'EXEC операции_изменить :ID, :OPDATE, :STAFFID, :KIND, :AMOUNT, :NOTE, :OLD_ID, :OLD_OPDATE, :OLD_STAFFID, :OLD_KIND, :OLD_AMOUNT, :OLD_NOTE',
   'EXEC операции_удалить :OLD_ID', 0),
  -- The user's row is made by reading it: adding sets the date, and
  -- deleting it only clears the date.
  ('сеанс', 'Сеанс', 'сеанс_список', 'QEL', '', 'UNAME', 'EXEC сеанс_изменить :SPDATE',
   'EXEC сеанс_изменить :SPDATE', 'EXEC сеанс_изменить NULL', 0),
  -- Its presence tells the program to read the grid setups.
  ('фп_гриднастройки', 'Настройки таблиц', 'fp_gridsetups :KIND, NULL, NULL, NULL, :LISTNAME',
   'QEL', '', 'ID', NULL, NULL, NULL, 0)
ON CONFLICT (rootid) DO NOTHING;

-- The field rows. A visible field of a tree list shows in the tree's item
-- list; a field marked SEARCH is offered by the search form.
INSERT INTO listfld (rootid, fieldname, index, name, displaylabel, visible, search,
                     displaywidth, displayformat, editformat, linklistid, listfieldname,
                     keyfields, linkid, selffieldname, parentfieldname, paramname,
                     defaultvalue, hint, required) VALUES
  -- the tree lists share their row
  ('дерево_элемент', 'ID',            0, 'Код',            'Код',            false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('дерево_элемент', 'NAME',          1, 'Наименование',   'Наименование',   true,  true,  40, '', '', '', '', '', '', '', '', '', '', 'Имя элемента дерева', true),
  ('дерево_элемент', 'OBJLISTID',     2, 'Список',         'Список',         true,  true,  16, '', '', '', '', '', '', '', '', '', '', '', false),
  ('дерево_элемент', 'PANELSCRIPTID', 3, 'Сценарий панели','Сценарий~''панели', true, false, 16, '', '', '', '', '', '', '', '', '', '', '', false),
  ('дерево_элемент', 'SCRIPTID',      4, 'Сценарий формы', 'Сценарий~''формы', true, false, 16, '', '', '', '', '', '', '', '', '', '', '', false),
  ('дерево_потомки', 'ID',            0, 'Код',            'Код',            false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('дерево_потомки', 'NAME',          1, 'Наименование',   'Наименование',   true,  false, 40, '', '', '', '', '', '', '', '', '', '', '', false),
  ('дерево_путь',    'ID',            0, 'Код',            'Код',            false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('дерево_путь',    'NAME',          1, 'Наименование',   'Наименование',   true,  false, 40, '', '', '', '', '', '', '', '', '', '', '', false),
  ('дерево_корни',   'ID',            0, 'Код',            'Код',            false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('дерево_корни',   'NAME',          1, 'Наименование',   'Наименование',   true,  false, 40, '', '', '', '', '', '', '', '', '', '', '', false),
  ('типы_потомков',  'ID',            0, 'Код',            'Код',            false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('типы_потомков',  'NAME',          1, 'Тип',            'Тип',            true,  false, 30, '', '', '', '', '', '', '', '', '', '', '', false),
  -- departments
  ('отделы', 'ID',         0, 'Код',            'Код',          false, false, 6,  '', '', '', '', '', '', '', '', 'COUNTER', '', '', true),
  ('отделы', 'CODE',       1, 'Шифр',           'Шифр',         true,  true,  6,  '', '', '', '', '', '', '', '', '', '', 'Шифр отдела', true),
  ('отделы', 'NAME',       2, 'Наименование',   'Наименование', true,  true,  36, '', '', '', '', '', '', '', '', '', '', '', true),
  ('отделы', 'STAFFCOUNT', 3, 'Сотрудников',    'Сотруд-~''ников', true, false, 8, '0', ';;', '', '', '', '', '', '', '', '', 'Число сотрудников отдела', false),
  -- staff: a field whose name begins with "-" is a heading over the columns
  -- before it; the end of its name may give a font size, the letters B, I, S,
  -- U and an alignment letter (C centre, R right): "-1C" is centred in the
  -- grid's own size ("-1" would ask for a size of one point)
  ('сотрудники', 'ID',        0,  'Код',             'Код',             false, false, 6,  '', '', '', '', '', '', '', '', 'COUNTER', '', '', true),
  ('сотрудники', 'NAME',      1,  'Фамилия и имя',   'Фамилия и имя',   true,  true,  30, '', '', '', '', '', '', '', '', '', '', 'Фамилия и имя сотрудника', true),
  ('сотрудники', 'DEPTID',    2,  'Отдел (код)',     'Отдел',           false, true,  6,  '', '', 'отделы', 'ID', 'DEPTID', '', '', '', '', '', '', false),
  ('сотрудники', 'DEPTNAME',  3,  'Отдел',           'Отдел',           true,  false, 24, '', ';;', '', '', '', '', 'DEPTID.NAME', 'DEPTID', '', '', 'Отдел, в котором работает сотрудник', false),
  ('сотрудники', 'POST',  4,  'Должность',       'Должность',       true,  true,  16, '', '', '', '', '', '', '', '', '', '', '', false),
  ('сотрудники', 'BIRTHDATE', 5,  'Дата рождения',   'Дата~''рождения', true,  true,  11, 'dd.mm.yyyy', '', '', '', '', '', '', '', '', '', '', false),
  ('сотрудники', '-1C',       6,  'Работа',          'Работа',          true,  false, 0,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('сотрудники', 'HIREDATE',  7,  'Дата приёма',     'Принят',          true,  true,  11, 'dd.mm.yyyy', '', '', '', '', '', '', '', 'DATE', '', 'Дата приёма на работу', false),
  ('сотрудники', 'SALARY',    8,  'Оклад',           'Оклад',           true,  true,  12, '#,##0.00', '', '', '', '', '', '', '', '', '', 'Оклад в рублях', false),
  ('сотрудники', 'ACTIVE',    9,  'Работает',        'Рабо-~''тает',    true,  true,  8,  'Да;Нет', '', '', '', '', '', '', '', '', '1', '', false),
  ('сотрудники', 'TEXTCOLOR', 10, 'Цвет строки',     'Цвет',            false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('сотрудники', 'FILEPATH',  11, 'Документ',        'Документ',        true,  false, 20, '', '', '', '', '', '', '', 'DOCUMENT', '', '', 'Файл, который хранится вместе с записью', false),
  ('сотрудники', 'DOCUMENT',  12, 'Содержимое',      'Содержимое',      false, false, 0,  '', '', '', '', '', '', '', '', '', '', '', false),
  -- journal of operations
  ('операции', 'ID',        0, 'Номер',      'Номер',      true,  true,  7,  '', ';;', '', '', '', '', '', '', 'COUNTER', '', '', true),
  ('операции', 'OPDATE',    1, 'Дата',       'Дата',       true,  true,  11, 'dd.mm.yyyy', '', '', '', '', '', '', '', 'DATE', '', '', true),
  ('операции', 'STAFFID',   2, 'Сотрудник (код)', 'Сотрудник', false, true, 6, '', '', 'сотрудники', 'ID', 'STAFFID', '', '', '', '', '', '', false),
  ('операции', 'STAFFNAME', 3, 'Сотрудник',  'Сотрудник',  true,  false, 24, '', ';;', '', '', '', '', 'STAFFID.NAME', 'STAFFID', '', '', '', false),
  ('операции', 'KIND',      4, 'Вид',        'Вид',        true,  true,  12, '', '', '', '', '', '', '', '', '', 'Приход', '', true),
  ('операции', 'AMOUNT',    5, 'Сумма',      'Сумма',      true,  true,  14, '#,##0.00', '', '', '', '', '', '', '', '', '', '', true),
  ('операции', 'NOTE',      6, 'Примечание', 'Примечание', true,  true,  30, '', '', '', '', '', '', '', '', '', '', '', false),
  -- session
  ('сеанс', 'UNAME',  0, 'Пользователь', 'Пользователь', true, false, 16, '', ';;', '', '', '', '', '', '', '', '', '', false),
  ('сеанс', 'SPDATE', 1, 'Рабочая дата', 'Рабочая дата', true, false, 11, 'dd.mm.yyyy', '', '', '', '', '', '', '', '', '', '', false)
ON CONFLICT (rootid, fieldname) DO NOTHING;

-- Stored values: one per kind of value.
INSERT INTO vallist (rootid, vstring, vinteger, vfloat, vdate, vtime, vboolean) VALUES
  ('Организация',          'ООО «Демонстрация»', NULL, NULL,     NULL,         NULL, NULL),
  ('ДатаНачалаУчета',      NULL,                 NULL, NULL,     '2020-01-01', NULL, NULL),
  ('НачалоРабочегоДня',    NULL,                 NULL, NULL,     NULL, '1899-12-30 09:00', NULL),
  ('СтрокНаСтранице',      NULL,                 50,   NULL,     NULL,         NULL, NULL),
  ('ЛимитОперации',        NULL,                 NULL, 250000.0, NULL,         NULL, NULL),
  ('ПоказыватьУволенных',  NULL,                 NULL, NULL,     NULL,         NULL, true)
ON CONFLICT (rootid) DO NOTHING;

GRANT SELECT ON aliases, lists, listfld, vallist, scripts, lists_v, listfld_v, scripts_v
  TO qel_demo_users;
GRANT INSERT, UPDATE, DELETE ON vallist TO qel_demo_users;
