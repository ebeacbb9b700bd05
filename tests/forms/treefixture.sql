-- The object tree of the forms' server tests, loaded into a schema of its
-- own after the demo's metadata tables (aliases, lists, listfld, vallist,
-- scripts and their "_v" views). Names are unquoted, as the program's
-- statements name them.
--
-- The tree: 255 is the root, 131099 the node a tree window opens at; below
-- 131099 one node for each kind of object row the object window knows.
CREATE TABLE tree_nodes (
  id             int4         PRIMARY KEY,
  parentid       int4,
  baseid         int4,
  typeid         int4,
  name           varchar(200) NOT NULL,
  imageindex     int4         NOT NULL DEFAULT 0,
  selectedindex  int4         NOT NULL DEFAULT 0,
  stateindex     int4         NOT NULL DEFAULT -1,
  textstyle      varchar(60),
  objlistid      varchar(60),
  scriptid       varchar(100),
  panelscriptid  varchar(100),
  da             boolean      NOT NULL DEFAULT true,
  ea             boolean      NOT NULL DEFAULT true,
  ia             boolean      NOT NULL DEFAULT true
);

-- Every call of the move function, in order.
CREATE TABLE tree_moves (n serial PRIMARY KEY, drag int4, drop int4);

-- Whether the roots list gives the one root (below).
CREATE TABLE tree_one_root (one boolean NOT NULL);
INSERT INTO tree_one_root VALUES (false);

-- Puts the rows back as the tests start with them.
CREATE FUNCTION treefixture_reset() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM tree_moves;
  UPDATE tree_one_root SET one = false;
  DELETE FROM tree_nodes;
  INSERT INTO tree_nodes (id, parentid, baseid, typeid, name, imageindex, selectedindex, objlistid, scriptid,
                          panelscriptid, da) VALUES
    (255,    NULL,    NULL, NULL,   'Корень',        0, 0, NULL,      NULL,      NULL,          true),
    (131200, 255,     NULL, NULL,   'Типы',          1, 2, NULL,      NULL,      NULL,          true),
    (131201, 131200,  NULL, NULL,   'Папка',         1, 2, NULL,      NULL,      NULL,          true),
    (131202, 131200,  NULL, NULL,   'Список',        3, 3, NULL,      NULL,      NULL,          true),
    (131099, 255,     NULL, 131201, 'Организация',   1, 2, NULL,      NULL,      NULL,          true),
    -- A list shown on a panel: the panel scripts before and after it too.
    (131100, 131099,  NULL, 131202, 'Панель',        3, 3, 'список1', NULL,      '..Панель1',   true),
    -- A list shown by a form script only.
    (131101, 131099,  NULL, 131202, 'Форма',         4, 4, 'список1', 'Форма1',  NULL,          true),
    -- Both a panel and a form.
    (131102, 131099,  NULL, 131202, 'Панель и форма', 3, 3, 'список2', 'Форма1',  '..Панель2',   false),
    -- Nothing to show.
    (131103, 131099,  NULL, 131201, 'Пустой',        1, 2, NULL,      NULL,      NULL,          true),
    -- A panel script with one "." opens a window of its own.
    (131104, 131099,  NULL, 131202, 'Окно',          5, 5, 'список1', NULL,      '.Окно',       true),
    -- The access elements' parent: whatever the row says, their panel.
    (131105, -300000, NULL, 131202, 'Доступ',        6, 6, 'список1', 'Форма1',  '..Панель1',   true),
    -- Panel scripts that fail or do not exist.
    (131106, 131099,  NULL, 131202, 'Сбой панели',   3, 3, 'список1', NULL,      '..Сбой',      true),
    (131107, 131099,  NULL, 131202, 'Нет панели',    3, 3, 'список1', NULL,      '..НетТакой',  true),
    (131108, 131099,  NULL, 131202, 'Сбой формы',    4, 4, 'список1', 'Сбой',    NULL,          true),
    -- A panel script without a list shows nothing.
    (131109, 131099,  NULL, 131202, 'Без списка',    3, 3, NULL,      NULL,      '..Панель1',   true),
    -- A link (BASEID) to the staff panel's node.
    (131110, 131103,  131100, 131202, 'Ярлык панели', 3, 3, 'список1', NULL,     '..Панель1',   true);
END
$$;
SELECT treefixture_reset();

-- The row of every tree list: the node, its number of children and the
-- rights on it.
CREATE VIEW tree_rows AS
  SELECT n.id, n.parentid, n.baseid, n.typeid, n.name, n.imageindex, n.selectedindex, n.stateindex,
         (SELECT count(*) FROM tree_nodes c WHERE c.parentid = n.id)::int4 AS count,
         n.textstyle, n.objlistid, n.scriptid, n.panelscriptid, n.da, n.ea, n.ia
    FROM tree_nodes n;

-- The go-to commands of the tree window read these two.
CREATE VIEW items AS SELECT id, parentid, baseid, name FROM tree_nodes;
CREATE VIEW nodes AS SELECT id, typeid, name FROM tree_nodes;

-- One element. TOP empty: the element Ident; 0 the first match of FILTER by
-- name, 1 the next after Ident, 255 the one before it. FILTER is the
-- condition the search form writes, run with the caller's rights.
CREATE FUNCTION дерево_элемент(ident int4, filter varchar, top int4, id int4) RETURNS SETOF tree_rows
LANGUAGE plpgsql STABLE AS $$
DECLARE
  condition text := coalesce(nullif(btrim(filter), ''), 'true');
  sql text := 'SELECT * FROM tree_rows WHERE (' || condition || ')';
BEGIN
  IF top IS NULL THEN
    RETURN QUERY EXECUTE sql || ' AND id = $1' USING ident;
  ELSIF top = 0 THEN
    RETURN QUERY EXECUTE sql || ' ORDER BY name, id LIMIT 1';
  ELSIF top = 1 THEN
    RETURN QUERY EXECUTE sql || ' AND (name, id) > (SELECT name, id FROM tree_nodes WHERE id = $1)'
                             || ' ORDER BY name, id LIMIT 1' USING ident;
  ELSIF top = 255 THEN
    RETURN QUERY EXECUTE sql || ' AND (name, id) < (SELECT name, id FROM tree_nodes WHERE id = $1)'
                             || ' ORDER BY name DESC, id DESC LIMIT 1' USING ident;
  END IF;
END
$$;

-- The children of a node, folders first.
CREATE FUNCTION дерево_потомки(ident int4) RETURNS SETOF tree_rows LANGUAGE sql STABLE AS $$
  SELECT * FROM tree_rows WHERE parentid = $1 ORDER BY count = 0, name, id;
$$;

-- The path from Root down to Ident, the root first; no row when Ident is
-- not below Root. An empty Root is 255, or -1 for nodes below a top node
-- -1 (the access objects, a tree of their own).
CREATE FUNCTION дерево_путь(root int4, ident int4) RETURNS SETOF tree_rows LANGUAGE sql STABLE AS $$
  WITH RECURSIVE top (id, parentid) AS (
      SELECT id, parentid FROM tree_nodes WHERE id = $2
    UNION ALL
      SELECT n.id, n.parentid FROM tree_nodes n JOIN top ON n.id = top.parentid
  ), start (id) AS (
    SELECT coalesce($1, CASE WHEN EXISTS (SELECT FROM top WHERE id = -1 AND parentid IS NULL) THEN -1 ELSE 255 END)
  ), up (id, parentid, depth) AS (
      SELECT id, parentid, 0 FROM tree_nodes WHERE id = $2
    UNION ALL
      SELECT n.id, n.parentid, up.depth + 1 FROM tree_nodes n JOIN up ON n.id = up.parentid
       WHERE up.id <> (SELECT id FROM start)
  )
  SELECT r.* FROM up JOIN tree_rows r ON r.id = up.id
   WHERE EXISTS (SELECT FROM up WHERE up.id = (SELECT id FROM start))
   ORDER BY up.depth DESC;
$$;

-- The roots: the node Root (255 when empty) and 131099 after it, so that
-- the roots list can scroll from one root to another; the one root only
-- when tree_one_root says so (the tests of the tree window).
CREATE FUNCTION дерево_корни(root int4) RETURNS SETOF tree_rows LANGUAGE sql STABLE AS $$
  SELECT * FROM tree_rows WHERE id = coalesce($1, 255)
  UNION ALL
  SELECT * FROM tree_rows WHERE id = 131099 AND coalesce($1, 255) <> 131099
                            AND NOT (SELECT one FROM tree_one_root);
$$;

-- The components of the object ID (the nodes below it); FILTER and ORDER
-- as the list functions take them.
CREATE FUNCTION фп_элементы(id int4, x int4, filter text, ord text) RETURNS SETOF tree_rows
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN QUERY EXECUTE 'SELECT * FROM tree_rows WHERE parentid = $1'
    || CASE WHEN coalesce(filter, '') <> '' THEN ' AND (' || filter || ')' ELSE '' END
    || ' ORDER BY ' || CASE WHEN coalesce(ord, '') <> '' THEN ord ELSE 'id' END
    USING id;
END
$$;

-- The types a new child of PARENTID may take: the nodes under "Типы".
CREATE FUNCTION типы_потомков(parentid int4) RETURNS TABLE (id int4, name varchar, imageindex int4)
LANGUAGE sql STABLE AS $$
  SELECT id, name, imageindex FROM tree_nodes WHERE tree_nodes.parentid = 131200 ORDER BY name;
$$;

-- DRAG becomes a child of DROP; a node cannot go below itself. Each call
-- is counted in tree_moves.
CREATE FUNCTION sp_movetreeitem(drag int4, drop int4) RETURNS TABLE (id int4) LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO tree_moves (drag, drop) VALUES ($1, $2);
  IF EXISTS (SELECT FROM дерево_путь($1, $2)) THEN
    RAISE EXCEPTION 'Нельзя переместить элемент внутрь него самого';
  END IF;
  UPDATE tree_nodes SET parentid = $2 WHERE tree_nodes.id = $1;
  RETURN QUERY SELECT $1;
END
$$;

-- The user procedure: "admin" is the administrator, "user" an ordinary
-- user, both with their name as password.
CREATE FUNCTION xp_user(uname varchar, upass varchar, id integer) RETURNS TABLE ("ID" integer, "UPASS" varchar)
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN uname = 'admin' AND upass = 'admin' THEN 1
              WHEN uname = 'user' AND upass = 'user' THEN 2 ELSE 0 END,
         CASE WHEN uname = 'admin' THEN '1' ELSE '0' END
$$;

-- The settings: one setup alias that reads the metadata tables above, and
-- the data alias of the lists.
INSERT INTO aliases (rootid, name, database, drivername, tableprefix, tablesuffix) VALUES
  (' TREE ', 'Настройки дерева', 'QEL_PGS', NULL, NULL, NULL),
  ('QEL', 'Основные данные', 'QEL_PGS', NULL, NULL, NULL);

INSERT INTO lists (rootid, name, objectname, aliasid, primaryfields) VALUES
  ('дерево_элемент', 'Элемент дерева', 'дерево_элемент :Ident, :FILTER, :TOP, :ID', 'QEL', 'ID'),
  ('дерево_потомки', 'Потомки узла', 'дерево_потомки :Ident', 'QEL', 'ID'),
  ('дерево_путь', 'Путь к узлу', 'дерево_путь :Root, :Ident', 'QEL', 'ID'),
  ('дерево_корни', 'Корни дерева', 'дерево_корни :Root', 'QEL', 'ID'),
  ('типы_потомков', 'Типы потомков', 'типы_потомков :PARENTID', 'QEL', 'ID'),
  -- The lists the nodes name; their windows are not opened here.
  ('список1', 'Первый список', 'items', 'QEL', 'ID'),
  ('список2', 'Второй список', 'items', 'QEL', 'ID'),
  -- The components of an object: the nodes below it.
  ('фп_элементы', 'Элементы объекта', 'фп_элементы :ID, NULL, :FILTER, :ORDER', 'QEL', 'ID'),
  ('фп_компоненты', 'Компоненты объекта', 'фп_элементы :ID, NULL, :FILTER, :ORDER', 'QEL', 'ID');

INSERT INTO listfld (rootid, fieldname, index, name) VALUES
  ('дерево_элемент', 'ID', 0, 'Код'),
  ('дерево_элемент', 'NAME', 1, 'Наименование');

-- The scripts. A script run for a component reads its lines into that
-- component, so what a script adds (the tree window's data module and
-- frame, the panels of the panel scripts) are nested objects of the
-- component it runs for. The tree window's script names the tree frame by
-- the name the tests register it under.
INSERT INTO scripts (rootid, name, script) VALUES
('.Дерево', 'Окно дерева объектов', $script$
.
object TreeDM: TTreeDM
end
object BrowFrame: TFixtureBrowFrame
  Align = alClient
end
$script$),
('..ПанельПеред', 'Панель перед содержимым', $script$
.
object BeforePanel: TQELPanel
  Align = alTop
  Height = 24
  Caption = 'Перед'
end
$script$),
('..ПанельПосле', 'Панель после содержимого', $script$
.
object AfterPanel: TQELPanel
  Align = alBottom
  Height = 20
  Caption = 'После'
end
$script$),
('..Панель1', 'Первая панель', $script$
.
object PanelOne: TQELPanel
  Align = alClient
  Caption = 'Панель один'
end
$script$),
('..Панель2', 'Вторая панель', $script$
.
object PanelTwo: TQELPanel
  Align = alClient
  Caption = 'Панель два'
end
$script$),
('..ЭлементыДоступа', 'Элементы доступа', $script$
.
object AccessPanel: TQELPanel
  Align = alClient
  Caption = 'Доступ'
end
$script$),
('..Сбой', 'Панель, которая не читается', $script$
.
object BrokenPanel: TQELPanel
  NoSuchProperty = 1
end
$script$),
('Форма1', 'Форма списка', $script$
.
object FormOne: TQELPanel
  Caption = 'Форма один'
end
$script$),
('Сбой', 'Форма, которая не читается', $script$
.
object BrokenForm: TQELPanel
  NoSuchProperty = 1
end
$script$),
('.Окно', 'Отдельное окно', $script$
.
MasterListName = 'Отдельное окно'
$script$);

-- Scripts that cannot be read at all: the server refuses them.
CREATE FUNCTION treefixture_unreadable_scripts() RETURNS SETOF scripts LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'Сценарии недоступны';
END
$$;
