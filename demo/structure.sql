-- The structure of the organisation: every department may name the
-- department it reports to, and the node "Структура" of the object tree shows
-- the departments as a tree with the staff of the chosen one beside it. The
-- node "О демонстрации" gets its page.

-- Departments under departments ------------------------------------------------------------------

ALTER TABLE departments ADD COLUMN IF NOT EXISTS parentid int4 REFERENCES departments (id);

-- The directorate heads the organisation; the warehouse reports to sales.
-- Only a department that reports to no one yet is placed, so loading again
-- keeps what the users changed since.
UPDATE departments d SET parentid = v.parentid
  FROM (VALUES (2, 1), (3, 1), (4, 1), (5, 4), (6, 1)) AS v (id, parentid)
 WHERE d.id = v.id AND d.parentid IS NULL;

-- The rows of the departments tree. The tree has one top: the department
-- that reports to no one and comes first by its code (the directorate); any
-- other department that reports to no one is shown under it. COUNT tells
-- the tree whether a node has children.
CREATE OR REPLACE VIEW departments_tree AS
  WITH head AS (SELECT h.id FROM departments h WHERE h.parentid IS NULL ORDER BY h.code, h.id LIMIT 1),
       placed AS (
         SELECT d.id, d.code, d.name,
                CASE WHEN d.id = (SELECT id FROM head) THEN NULL
                     ELSE coalesce(d.parentid, (SELECT id FROM head)) END AS parentid
           FROM departments d)
  SELECT p.id, p.parentid, p.code, p.name,
         (SELECT count(*) FROM placed c WHERE c.parentid = p.id)::int4 AS count
    FROM placed p;

-- The tree reads its top, the children of a node and the path from the top
-- down to a node.
CREATE OR REPLACE FUNCTION отделы_корни()
  RETURNS SETOF departments_tree
  LANGUAGE sql STABLE AS $$
    SELECT * FROM departments_tree WHERE parentid IS NULL;
$$;

CREATE OR REPLACE FUNCTION отделы_подчинённые(id int4)
  RETURNS SETOF departments_tree
  LANGUAGE sql STABLE AS $$
    SELECT * FROM departments_tree t WHERE t.parentid = $1 ORDER BY t.code, t.id;
$$;

-- No row when there is no such department.
CREATE OR REPLACE FUNCTION отделы_путь(id int4)
  RETURNS SETOF departments_tree
  LANGUAGE sql STABLE AS $$
    WITH RECURSIVE up (id, parentid, depth) AS (
        SELECT t.id, t.parentid, 0 FROM departments_tree t WHERE t.id = $1
      UNION ALL
        SELECT t.id, t.parentid, up.depth + 1
          FROM departments_tree t JOIN up ON t.id = up.parentid
    )
    SELECT t.* FROM up JOIN departments_tree t ON t.id = up.id ORDER BY up.depth DESC;
$$;

GRANT SELECT ON departments_tree TO qel_demo_users;

INSERT INTO lists (rootid, name, objectname, aliasid, ttlaliases, primaryfields,
                   insertsql, modifysql, deletesql, parentid) VALUES
  ('отделы_корни',       'Структура: организация', 'отделы_корни',            'QEL', '', 'ID', NULL, NULL, NULL, 0),
  ('отделы_подчинённые', 'Структура: подчинённые', 'отделы_подчинённые :ID',  'QEL', '', 'ID', NULL, NULL, NULL, 0),
  ('отделы_путь',        'Структура: путь к отделу', 'отделы_путь :ID',       'QEL', '', 'ID', NULL, NULL, NULL, 0)
ON CONFLICT (rootid) DO NOTHING;

INSERT INTO listfld (rootid, fieldname, index, name, displaylabel, visible, search, displaywidth) VALUES
  ('отделы_корни',       'ID',   0, 'Код',          'Код',          false, false, 6),
  ('отделы_корни',       'NAME', 1, 'Наименование', 'Наименование', true,  false, 36),
  ('отделы_подчинённые', 'ID',   0, 'Код',          'Код',          false, false, 6),
  ('отделы_подчинённые', 'NAME', 1, 'Наименование', 'Наименование', true,  false, 36),
  ('отделы_путь',        'ID',   0, 'Код',          'Код',          false, false, 6),
  ('отделы_путь',        'NAME', 1, 'Наименование', 'Наименование', true,  false, 36)
ON CONFLICT (rootid, fieldname) DO NOTHING;

-- The node, in the staff folder next to the departments list.
INSERT INTO tree_nodes (id, parentid, typeid, name, imageindex, selectedindex,
                        textstyle, objlistid, scriptid, panelscriptid) VALUES
  (131114, 131100, 131202, 'Структура', 3, 3, 0, 'отделы', NULL, '..Структура')
ON CONFLICT (id) DO NOTHING;

INSERT INTO scripts (rootid, name, script) VALUES
('..Структура', 'Панель структуры отделов', $script$
{ The departments as a tree on the left, the staff of the chosen department
  on the right. The tree follows the departments list (named like the
  window's master list) and moves it when the user picks a department; the
  staff list hangs on it by the department's ID. }
.
object ObjTable: TQELZeosSPList
  ListID = 'отделы'
  SPExec.Params = ':FILTER, :ORDER'
  Active = True
end
object ObjDS: TQELDataSource
  DataSet = ObjTable
end
object RootTable: TQELZeosSPList
  ListID = 'отделы_корни'
end
object RootDS: TQELDataSource
  DataSet = RootTable
end
object NodesTable: TQELZeosSPList
  ListID = 'отделы_подчинённые'
  SPExec.Params = ':ID'
end
object NodesDS: TQELDataSource
  DataSet = NodesTable
end
object PathTable: TQELZeosSPList
  ListID = 'отделы_путь'
  SPExec.Params = ':ID'
end
object PathDS: TQELDataSource
  DataSet = PathTable
end
object DeptTree: TDBTreeView
  Align = alLeft
  Width = 300
  FieldNames = 'NAME;;;;;COUNT;ID;PARENTID'
  AutoCollapsed = False
  LevelExpand = 1
  RootSource = RootDS
  NodeDataSource = NodesDS
  DataSetSource = PathDS
  DataSource = ObjDS
end
object StaffTable: TQELZeosSPList
  ListID = 'сотрудники'
  SPExec.Params = ':FILTER, :ORDER'
  DataSource = ObjDS
  MasterFields = 'ID'
  LinkedFields = 'DEPTID'
  Active = True
end
object StaffDS: TQELDataSource
  DataSet = StaffTable
end
object StaffFrame: TGridFrame
  Align = alClient
  DataSource = StaffDS
end
$script$),

('..Справка', 'Страница «О демонстрации»', $script$
{ What the demo holds and who may do what, as a page beside the tree. }
.
object AboutMemo: TMemo
  Align = alClient
  ReadOnly = True
  ScrollBars = ssVertical
  Lines.Strings = (
    'Демонстрационная база QEL'
    ''
    'Всё, что вы видите, - данные этой базы: дерево объектов, списки и их поля, настройки таблиц и сценарии окон.'
    ''
    'Что здесь есть (папка «Организация» дерева объектов):'
    '  Кадры / Сотрудники - сорок сотрудников в таблице; справа - карточка текущего сотрудника, его поля по строкам.'
    '  Кадры / Отделы - шесть отделов с числом сотрудников.'
    '  Кадры / Структура - отделы по подчинённости деревом; рядом - сотрудники выбранного отдела.'
    '  Учёт / Журнал операций - три тысячи операций за 2020-2024 годы.'
    '  F4 над таблицей - поиск по полям, Ctrl+щелчок по заголовку - сортировка по нескольким колонкам.'
    ''
    'Кто что может:'
    '  demo - читает и правит сотрудников, отделы и журнал операций; дерево объектов только просматривает.'
    '  demoadmin - всё, что может demo, и, кроме того, меняет дерево объектов (добавляет, переименовывает и перемещает узлы), права доступа, открывает конструктор форм и сохраняет изменения вручную.')
end
$script$)
ON CONFLICT (rootid) DO NOTHING;

-- "О демонстрации" shows that page. A node's panel is built only when the
-- node names a list: the page names the session's, which it does not open.
UPDATE tree_nodes SET objlistid = 'сеанс', scriptid = NULL, panelscriptid = '..Справка'
 WHERE id = 131113 AND panelscriptid IS NULL;
