-- The object tree: one row per node. A node may name the list its window
-- shows (OBJLISTID), the panel script that builds the window's client area
-- (PANELSCRIPTID) and a form script (SCRIPTID). BASEID makes a node a link to
-- another node, TYPEID names the node that is its type. TEXTSTYLE is the
-- number N of the text styles "Tree"N and "TreeS"N the tree draws it with
-- (0: the tree's own look).
CREATE TABLE IF NOT EXISTS tree_nodes (
  id             int4         PRIMARY KEY,
  parentid       int4         REFERENCES tree_nodes (id),
  baseid         int4         REFERENCES tree_nodes (id),
  typeid         int4         REFERENCES tree_nodes (id),
  name           varchar(200) NOT NULL,
  imageindex     int4         NOT NULL DEFAULT 0,
  selectedindex  int4         NOT NULL DEFAULT 0,
  stateindex     int4         NOT NULL DEFAULT -1,
  textstyle      int4         NOT NULL DEFAULT 0,
  objlistid      varchar(60),
  scriptid       varchar(100),
  panelscriptid  varchar(100)
);

INSERT INTO tree_nodes (id, parentid, typeid, name, imageindex, selectedindex,
                        textstyle, objlistid, scriptid, panelscriptid) VALUES
  (255,    NULL,   NULL,   'Корень',               0, 0, 0, NULL,         NULL,         NULL),
  (131200, 255,    NULL,   'Типы',                 1, 2, 0, NULL,         NULL,         NULL),
  (131201, 131200, NULL,   'Папка',                1, 2, 0, NULL,         NULL,         NULL),
  (131202, 131200, NULL,   'Список',               3, 3, 0, NULL,         NULL,         NULL),
  (131203, 131200, NULL,   'Форма',                4, 4, 0, NULL,         NULL,         NULL),
  (131099, 255,    131201, 'Организация',          1, 2, 0, NULL,         NULL,         NULL),
  (131100, 131099, 131201, 'Кадры',                1, 2, 0, NULL,         NULL,         NULL),
  (131101, 131099, 131201, 'Учёт',                 1, 2, 0, NULL,         NULL,         NULL),
  (131110, 131100, 131202, 'Сотрудники',           3, 3, 0, 'сотрудники', NULL,         '..Сотрудники'),
  (131111, 131100, 131202, 'Отделы',               3, 3, 0, 'отделы',     NULL,         '..Отделы'),
  (131112, 131101, 131202, 'Журнал операций',      3, 3, 0, 'операции',   NULL,         '..Операции'),
  (131113, 131099, 131203, 'О демонстрации',       4, 4, 0, NULL,         'Справка',    NULL)
ON CONFLICT (id) DO NOTHING;

-- The row every tree list answers: the node, its number of children and the
-- rights of the connected user on it (DA delete, EA edit, IA insert).
CREATE OR REPLACE VIEW tree_rows AS
  SELECT n.id, n.parentid, n.baseid, n.typeid, n.name,
         n.imageindex, n.selectedindex, n.stateindex,
         (SELECT count(*) FROM tree_nodes c WHERE c.parentid = n.id)::int4 AS count,
         n.textstyle, n.objlistid, n.scriptid, n.panelscriptid,
         pg_has_role('qel_demo_admins', 'member') AS da,
         pg_has_role('qel_demo_admins', 'member') AS ea,
         pg_has_role('qel_demo_admins', 'member') AS ia
    FROM tree_nodes n;

-- The go-to commands of the tree window query these two by name.
CREATE OR REPLACE VIEW items AS
  SELECT id, parentid, baseid, name FROM tree_nodes;
CREATE OR REPLACE VIEW nodes AS
  SELECT id, typeid, name FROM tree_nodes;

-- One element of the tree. TOP empty: the element Ident. TOP 0: the first
-- element by name that matches FILTER; 1: the next after Ident; 255: the one
-- before it. FILTER is a condition over the row's columns written by the
-- search form; the function runs with the caller's rights, so the text can
-- do no more than the caller's own connection could. ID is accepted for the
-- list's parameter text and not used.
CREATE OR REPLACE FUNCTION дерево_элемент(ident int4, filter varchar, top int4, id int4)
  RETURNS SETOF tree_rows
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
CREATE OR REPLACE FUNCTION дерево_потомки(ident int4)
  RETURNS SETOF tree_rows
  LANGUAGE sql STABLE AS $$
    SELECT * FROM tree_rows WHERE parentid = $1 ORDER BY count = 0, name, id;
$$;

-- The path from the root Root down to the node Ident, the root first; no row
-- when Ident is not below Root.
CREATE OR REPLACE FUNCTION дерево_путь(root int4, ident int4)
  RETURNS SETOF tree_rows
  LANGUAGE sql STABLE AS $$
    WITH RECURSIVE up (id, parentid, depth) AS (
        SELECT id, parentid, 0 FROM tree_nodes WHERE id = $2
      UNION ALL
        SELECT n.id, n.parentid, up.depth + 1
          FROM tree_nodes n JOIN up ON n.id = up.parentid
         WHERE up.id <> coalesce($1, 255)
    )
    SELECT r.* FROM up JOIN tree_rows r ON r.id = up.id
     WHERE EXISTS (SELECT FROM up WHERE up.id = coalesce($1, 255))
     ORDER BY up.depth DESC;
$$;

-- The root of the tree: one row, the node Root (the top node when empty).
CREATE OR REPLACE FUNCTION дерево_корни(root int4)
  RETURNS SETOF tree_rows
  LANGUAGE sql STABLE AS $$
    SELECT * FROM tree_rows WHERE id = coalesce($1, 255);
$$;

-- The types a new child of the node PARENTID may take: the nodes under "Типы".
CREATE OR REPLACE FUNCTION типы_потомков(parentid int4)
  RETURNS TABLE (id int4, name varchar, imageindex int4)
  LANGUAGE sql STABLE AS $$
    SELECT id, name, imageindex FROM tree_nodes WHERE parentid = 131200 ORDER BY name;
$$;

-- The administrator's "move" command: DRAG becomes a child of DROP. Only the
-- administrators may change the tree; a move below itself is refused.
CREATE OR REPLACE FUNCTION sp_movetreeitem(drag int4, drop int4)
  RETURNS TABLE (id int4)
  LANGUAGE plpgsql AS $$
BEGIN
  IF EXISTS (SELECT FROM дерево_путь(drag, drop)) THEN
    RAISE EXCEPTION 'Нельзя переместить элемент внутрь него самого';
  END IF;
  UPDATE tree_nodes SET parentid = drop WHERE tree_nodes.id = drag;
  RETURN QUERY SELECT drag;
END
$$;

-- The administrator's edits of the element list: a new node (a link when
-- BASEID is given, a node of a type when TYPEID is) takes the next free ID
-- and, without a name, the name and pictures of the node it links to or of
-- its type; a change of PARENTID never puts a node below itself.
CREATE OR REPLACE FUNCTION дерево_вставить(id int4, parentid int4, baseid int4, typeid int4, name varchar)
  RETURNS void LANGUAGE sql AS $$
    INSERT INTO tree_nodes (id, parentid, baseid, typeid, name, imageindex, selectedindex)
    SELECT coalesce($1, (SELECT max(t.id) + 1 FROM tree_nodes t)), $2, $3, $4,
           coalesce($5, b.name, k.name, 'Новый элемент'),
           coalesce(b.imageindex, k.imageindex, 0), coalesce(b.selectedindex, k.selectedindex, 0)
      FROM (SELECT 1) one
      LEFT JOIN tree_nodes b ON b.id = $3
      LEFT JOIN tree_nodes k ON k.id = $4;
$$;

DROP FUNCTION IF EXISTS дерево_изменить(int4, int4, int4, int4, varchar, int4);
CREATE OR REPLACE FUNCTION дерево_изменить(id int4, parentid int4, baseid int4, typeid int4,
                                           name varchar, old_id int4, old_parentid int4,
                                           old_baseid int4, old_typeid int4, old_name varchar)
  RETURNS SETOF int4 LANGUAGE plpgsql AS $$
BEGIN
  IF EXISTS (SELECT FROM дерево_путь($6, $2)) THEN
    RAISE EXCEPTION 'Нельзя переместить элемент внутрь него самого';
  END IF;
  -- The values as read are checked by the same rule as the business lists'.
  PERFORM qel_refuse_changed((n.parentid, n.baseid, n.typeid, n.name)
                             IS NOT DISTINCT FROM ($7, $8, $9, $10))
     FROM tree_nodes n WHERE n.id = $6 FOR UPDATE;
  RETURN QUERY
    WITH written AS (
      UPDATE tree_nodes n SET parentid = $2, baseid = $3, typeid = $4, name = coalesce($5, n.name)
       WHERE n.id = $6 RETURNING n.id)
    SELECT written.id FROM written;
END
$$;

-- The list saves through its statements only when it has all three, so the
-- element list has a delete too: a node with children is kept by the
-- server's reference check.
CREATE OR REPLACE FUNCTION дерево_удалить(old_id int4)
  RETURNS void LANGUAGE sql AS $$
    DELETE FROM tree_nodes WHERE id = $1;
$$;

GRANT SELECT ON tree_nodes, tree_rows, items, nodes TO qel_demo_users;
GRANT INSERT, UPDATE, DELETE ON tree_nodes TO qel_demo_admins;
