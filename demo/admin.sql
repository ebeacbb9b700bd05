-- The administrator's configuration: the rights of the users on the objects
-- of the tree, edited in the rights editor ("Доступ" in the window menu),
-- and kept by the server.
--
-- A right is a row of demo_rights: a user, a node of the object tree and an
-- operation, marked granted or denied. No row, or a grant, leaves the
-- operation open; a denial closes it. The server itself checks the rights
-- on the business tables (a trigger below), so a right taken away holds for
-- every connection of the user, not only in the program. Only the
-- administrators may change the rights: the table is written with the
-- caller's own privileges, which an ordinary user lacks.

-- The operations a right may be set for. The numbers are the program's
-- access kinds of editing and deleting.
CREATE TABLE IF NOT EXISTS access_operations (
  typeid  int4         PRIMARY KEY,
  name    varchar(100) NOT NULL
);

INSERT INTO access_operations (typeid, name) VALUES
  (-9997526, 'Изменение записей'),   -- new rows and changed rows
  (-9997527, 'Удаление записей')
ON CONFLICT (typeid) DO NOTHING;

CREATE TABLE IF NOT EXISTS demo_rights (
  nodeid   int4    NOT NULL REFERENCES tree_nodes (id) ON DELETE CASCADE,
  userid   int4    NOT NULL REFERENCES demo_users (id) ON DELETE CASCADE,
  typeid   int4    NOT NULL REFERENCES access_operations (typeid),
  granted  boolean NOT NULL DEFAULT false,
  denied   boolean NOT NULL DEFAULT false,
  child    boolean NOT NULL DEFAULT false,  -- spread to the descendants (kept, not applied)
  PRIMARY KEY (nodeid, userid, typeid),
  CHECK (NOT (granted AND denied))
);

-- The tree of the rights editor: the object tree itself, from its root.
-- Rights are set on the nodes that show a list.
INSERT INTO lists (rootid, name, objectname, aliasid, ttlaliases, primaryfields,
                   insertsql, modifysql, deletesql, parentid) VALUES
  ('дерево_корни_доступ', 'Корни дерева доступа', 'дерево_корни :Root', 'QEL', '', 'ID',
   NULL, NULL, NULL, 0),
  ('дерево_потомки_дост', 'Потомки элемента дерева доступа', 'дерево_потомки :Ident', 'QEL', '',
   'ID', NULL, NULL, NULL, 0),
  ('доступ_пользователи', 'Пользователи', 'доступ_пользователи :ID, :FILTER, :ORDER', 'QEL', '',
   'UID', NULL, NULL, NULL, 0),
  -- The editor toggles GRANTED and DENIED and posts the row: the insert and
  -- the modify statement store the marks as they now stand, the delete
  -- statement clears them.
  ('доступ_операции_н', 'Операции', 'доступ_операции_н :TRID, :UID, :FORMID, :FILTER', 'QEL', '',
   'TYPEID',
   'EXEC доступ_изменить :NODEID, :UID, :TYPEID, :GRANTED, :DENIED, :CHILD',
   'EXEC доступ_изменить :NODEID, :UID, :TYPEID, :GRANTED, :DENIED, :CHILD',
   'EXEC доступ_изменить :NODEID, :UID, :TYPEID, false, false, false', 0),
  ('доступ_операция_н', 'Права установлены для',
   'доступ_операция_н :PARENTID, :TYPEID, :FORMID, :FILTER, :ORDER', 'QEL', '',
   'PARENTID;TYPEID;SENDER', NULL, NULL, NULL, 0)
ON CONFLICT (rootid) DO NOTHING;

INSERT INTO listfld (rootid, fieldname, index, name, displaylabel, visible, search,
                     displaywidth, displayformat, editformat, linklistid, listfieldname,
                     keyfields, linkid, selffieldname, parentfieldname, paramname,
                     defaultvalue, hint, required) VALUES
  ('дерево_корни_доступ', 'ID',   0, 'Код',          'Код',          false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('дерево_корни_доступ', 'NAME', 1, 'Наименование', 'Наименование', true,  false, 40, '', '', '', '', '', '', '', '', '', '', '', false),
  ('дерево_потомки_дост', 'ID',   0, 'Код',          'Код',          false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('дерево_потомки_дост', 'NAME', 1, 'Наименование', 'Наименование', true,  false, 40, '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_пользователи', 'UID',      0, 'Код',          'Код',          false, false, 6,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_пользователи', 'UIDT',     1, 'Код',          'Код',          false, false, 6,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_пользователи', 'UNAME',    2, 'Имя входа',    'Имя входа',    true,  true,  10, '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_пользователи', 'FULLNAME', 3, 'Пользователь', 'Пользователь', true,  true,  22, '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_операции_н', 'NODEID',  0, 'Элемент',    'Элемент',    false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_операции_н', 'UID',     1, 'Пользователь', 'Пользователь', false, false, 6, '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_операции_н', 'TYPEID',  2, 'Код',        'Код',        false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_операции_н', 'NAME',    3, 'Операция',   'Операция',   true,  false, 24, '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_операции_н', 'GRANTED', 4, 'Разрешено',  'Разре-~''шено', true, false, 9, 'Да;', '', '', '', '', '', '', '', '', '', 'Щелчок разрешает операцию или снимает разрешение', false),
  ('доступ_операции_н', 'DENIED',  5, 'Запрещено',  'Запре-~''щено', true, false, 9, 'Да;', '', '', '', '', '', '', '', '', '', 'Щелчок запрещает операцию или снимает запрет', false),
  ('доступ_операции_н', 'CHILD',   6, 'Потомкам',   'Потомкам',   false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_операция_н', 'PARENTID', 0, 'Элемент',      'Элемент',      false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_операция_н', 'TYPEID',   1, 'Операция',     'Операция',     false, false, 8,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_операция_н', 'SENDER',   2, 'Код',          'Код',          false, false, 6,  '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_операция_н', 'FULLNAME', 3, 'Пользователь', 'Пользователь', true,  false, 30, '', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_операция_н', 'GRANTED',  4, 'Разрешено',    'Разре-~''шено', true, false, 9,  'Да;', '', '', '', '', '', '', '', '', '', '', false),
  ('доступ_операция_н', 'DENIED',   5, 'Запрещено',    'Запре-~''щено', true, false, 9,  'Да;', '', '', '', '', '', '', '', '', '', '', false)
ON CONFLICT (rootid, fieldname) DO NOTHING;

-- The rows of the editor's lists. The lists read views, so that their
-- text columns keep their lengths.
CREATE OR REPLACE VIEW access_users_v AS
  SELECT u.id AS uid, u.id AS uidt, u.uname, u.fullname FROM demo_users u;

-- Every operation of every node that shows a list, for every user, with
-- the marks set (none: neither granted nor denied).
CREATE OR REPLACE VIEW access_operations_v AS
  SELECT n.id AS nodeid, u.id AS uid, o.typeid, o.name,
         coalesce(r.granted, false) AS granted, coalesce(r.denied, false) AS denied,
         coalesce(r.child, false) AS child
    FROM tree_nodes n
    CROSS JOIN demo_users u
    CROSS JOIN access_operations o
    LEFT JOIN demo_rights r ON r.nodeid = n.id AND r.userid = u.id AND r.typeid = o.typeid
   WHERE n.objlistid IS NOT NULL;

CREATE OR REPLACE VIEW access_marks_v AS
  SELECT r.nodeid AS parentid, r.typeid, r.userid AS sender, u.fullname, r.granted, r.denied
    FROM demo_rights r JOIN demo_users u ON u.id = r.userid;

-- The functions below read or write the rights: each finds its tables in
-- the demo's schema, never among the session's temporary tables (the path
-- "<schema>, pg_temp" made here, as in users.sql).
DO $$
BEGIN
  PERFORM set_config('search_path', format('%I, pg_temp', current_schema()), false);
END
$$;

-- The users. UIDT is the same number: the editor reads it on Oracle only.
-- FILTER and ORDER are accepted for the list's parameter text and not used.
CREATE OR REPLACE FUNCTION доступ_пользователи(p_id int4, p_filter varchar, p_order varchar)
  RETURNS SETOF access_users_v
  LANGUAGE sql STABLE SET search_path FROM CURRENT AS $$
    SELECT * FROM access_users_v ORDER BY uid;
$$;

-- The operations of the node TRID for the user UID with their marks; a node
-- that shows no list has none. FORMID and FILTER are not used.
CREATE OR REPLACE FUNCTION доступ_операции_н(p_trid int4, p_uid int4, p_formid int4, p_filter varchar)
  RETURNS SETOF access_operations_v
  LANGUAGE sql STABLE SET search_path FROM CURRENT AS $$
    SELECT * FROM access_operations_v WHERE nodeid = $1 AND uid = $2 ORDER BY typeid DESC;
$$;

-- The users for whom the operation TYPEID of the node PARENTID is marked.
CREATE OR REPLACE FUNCTION доступ_операция_н(p_parentid int4, p_typeid int4, p_formid int4,
                                             p_filter varchar, p_order varchar)
  RETURNS SETOF access_marks_v
  LANGUAGE sql STABLE SET search_path FROM CURRENT AS $$
    SELECT * FROM access_marks_v WHERE parentid = $1 AND typeid = $2 ORDER BY fullname;
$$;

-- Stores the marks of one operation; a row without a mark is removed. It
-- runs with the caller's privileges: only an administrator may write the
-- rights, anyone else is refused by the server.
CREATE OR REPLACE FUNCTION доступ_изменить(p_nodeid int4, p_uid int4, p_typeid int4,
                                           p_granted boolean, p_denied boolean, p_child boolean)
  RETURNS SETOF int4 LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
BEGIN
  IF coalesce(p_granted, false) OR coalesce(p_denied, false) THEN
    INSERT INTO demo_rights AS r (nodeid, userid, typeid, granted, denied, child)
    VALUES (p_nodeid, p_uid, p_typeid, coalesce(p_granted, false), coalesce(p_denied, false),
            coalesce(p_child, false))
    ON CONFLICT (nodeid, userid, typeid) DO UPDATE
      SET granted = excluded.granted, denied = excluded.denied, child = excluded.child;
  ELSE
    DELETE FROM demo_rights r
     WHERE r.nodeid = p_nodeid AND r.userid = p_uid AND r.typeid = p_typeid;
  END IF;
  RETURN NEXT p_typeid;
END
$$;

-- Whether the connected user may run the operation on the rows of a list:
-- refused when a node that shows the list denies it to the user. Roles
-- that are no users of the demo (the owner who loads it) are not checked.
CREATE OR REPLACE FUNCTION доступ_разрешён(p_list varchar, p_typeid int4)
  RETURNS boolean LANGUAGE sql STABLE SET search_path FROM CURRENT AS $$
    SELECT NOT EXISTS (
      SELECT FROM demo_rights r
        JOIN demo_users u ON u.id = r.userid AND u.uname = session_user
        JOIN tree_nodes n ON n.id = r.nodeid AND n.objlistid = $1
       WHERE r.typeid = $2 AND r.denied);
$$;

-- The server's check on a business table; the trigger's argument is the
-- list that shows the table. The refusal carries the state of a missing
-- privilege, which the program tells the user as such.
CREATE OR REPLACE FUNCTION доступ_проверить()
  RETURNS trigger LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
DECLARE
  kind int4 := CASE WHEN TG_OP = 'DELETE' THEN -9997527 ELSE -9997526 END;
BEGIN
  IF NOT доступ_разрешён(TG_ARGV[0], kind) THEN
    RAISE EXCEPTION 'Пользователю % запрещено: % (список «%»)', session_user,
                    (SELECT name FROM access_operations WHERE typeid = kind), TG_ARGV[0]
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END
$$;

CREATE OR REPLACE TRIGGER departments_rights BEFORE INSERT OR UPDATE OR DELETE ON departments
  FOR EACH ROW EXECUTE FUNCTION доступ_проверить('отделы');
CREATE OR REPLACE TRIGGER staff_rights BEFORE INSERT OR UPDATE OR DELETE ON staff
  FOR EACH ROW EXECUTE FUNCTION доступ_проверить('сотрудники');
CREATE OR REPLACE TRIGGER operations_rights BEFORE INSERT OR UPDATE OR DELETE ON operations
  FOR EACH ROW EXECUTE FUNCTION доступ_проверить('операции');

-- The rights as the program holds them. At each login the program reads
-- the list "доступ_права" with the user's ID, and every row becomes one
-- access entry, which the grids ask before the user may change or delete a
-- record; so a denied list is read-only in the program from the first key,
-- not only refused by the server when the row is saved. One row per marked
-- operation of a node that shows a list: the entry of the grid that shows
-- it. The grids of the tree window's panels stand on no form of their own
-- (form number 0), a data grid answers -300200 as its control number, and
-- its access name begins with its frame's caption, which each panel sets to
-- the node's name (scripts.sql). A grant is an allowed entry, a denial a
-- refused one; an operation without a mark has no entry, and is allowed.
INSERT INTO lists (rootid, name, objectname, aliasid, ttlaliases, primaryfields,
                   insertsql, modifysql, deletesql, parentid) VALUES
  ('доступ_права', 'Права пользователя', 'доступ_права :ID', 'QEL', '', 'ID', NULL, NULL, NULL, 0)
ON CONFLICT (rootid) DO NOTHING;

-- Only the connected user's own rights: another user's ID answers nothing.
CREATE OR REPLACE FUNCTION доступ_права(p_uid int4)
  RETURNS TABLE (id int4, parentid int4, formid int4, controlid int4, typeid int4,
                 name varchar, allowed boolean)
  LANGUAGE sql STABLE SET search_path FROM CURRENT AS $$
    SELECT (row_number() OVER (ORDER BY r.nodeid, r.typeid))::int4, 0, 0, -300200, r.typeid,
           n.name, NOT r.denied
      FROM demo_rights r
      JOIN demo_users u ON u.id = r.userid AND u.uname = session_user
      JOIN tree_nodes n ON n.id = r.nodeid AND n.objlistid IS NOT NULL
     WHERE r.userid = $1 AND (r.granted OR r.denied);
$$;

GRANT SELECT ON access_operations, demo_rights, access_users_v, access_operations_v, access_marks_v
  TO qel_demo_users;
GRANT INSERT, UPDATE, DELETE ON demo_rights TO qel_demo_admins;
