-- Grid setups: stored arrangements of a list's columns. A setup applies to a
-- grid when all its settings (TYPEID, VAL) match the grid's context; its
-- field rows give each column's post, visibility and width.
CREATE TABLE IF NOT EXISTS grid_setups (
  id        int4        PRIMARY KEY,
  listname  varchar(60) NOT NULL,
  userflag  int4        NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS grid_setup_items (
  setupid  int4         NOT NULL REFERENCES grid_setups (id) ON DELETE CASCADE,
  typeid   int4         NOT NULL,
  val      varchar(200) NOT NULL,
  PRIMARY KEY (setupid, typeid)
);

CREATE TABLE IF NOT EXISTS grid_setup_fields (
  setupid               int4        NOT NULL REFERENCES grid_setups (id) ON DELETE CASCADE,
  rootid                varchar(60) NOT NULL,
  fieldindex            int4        NOT NULL,
  fieldvisible          int4        NOT NULL DEFAULT 1,
  fieldpropertyvisible  int4        NOT NULL DEFAULT 1,
  fieldcolumnwidth      int4        NOT NULL DEFAULT 0,
  PRIMARY KEY (setupid, rootid)
);

-- The staff list in the staff window (object 131110): the name first and
-- wide, the post before the department and as wide, the birth date hidden,
-- the document in the record grid beside the list only, so that at 1600
-- pixels the list shows every column whole.
INSERT INTO grid_setups (id, listname, userflag) VALUES (1, 'сотрудники', 0)
ON CONFLICT (id) DO NOTHING;
INSERT INTO grid_setup_items (setupid, typeid, val) VALUES (1, -45110, '131110')
ON CONFLICT DO NOTHING;
INSERT INTO grid_setup_fields (setupid, rootid, fieldindex, fieldvisible, fieldpropertyvisible,
                               fieldcolumnwidth) VALUES
  (1, 'NAME',      0, 1, 1, 24),
  (1, 'POST',      1, 1, 1, 20),
  (1, 'DEPTNAME',  2, 1, 1, 20),
  (1, '-1C',       3, 1, 1, 0),
  (1, 'HIREDATE',  4, 1, 1, 11),
  (1, 'SALARY',    5, 1, 1, 12),
  (1, 'ACTIVE',    6, 1, 1, 8),
  (1, 'BIRTHDATE', 7, 0, 1, 11),
  (1, 'FILEPATH',  8, 0, 1, 20)
ON CONFLICT DO NOTHING;

-- Called with -45500, three empty values and the list's name.
CREATE OR REPLACE FUNCTION fp_gridsetups(kind int4, a int4, b int4, c int4, listname varchar)
  RETURNS TABLE (id int4, userflag int4)
  LANGUAGE sql STABLE AS $$
    SELECT id, userflag FROM grid_setups WHERE grid_setups.listname = $5 ORDER BY id;
$$;

CREATE OR REPLACE FUNCTION fp_gridsetupitemcs(setupid int4)
  RETURNS TABLE (typeid int4, val varchar)
  LANGUAGE sql STABLE AS $$
    SELECT typeid, val FROM grid_setup_items WHERE grid_setup_items.setupid = $1 ORDER BY typeid DESC;
$$;

CREATE OR REPLACE FUNCTION fp_gridsetupfields(setupid int4)
  RETURNS TABLE (rootid varchar, fieldindex int4, fieldvisible int4, fieldpropertyvisible int4,
                 fieldcolumnwidth int4)
  LANGUAGE sql STABLE AS $$
    SELECT rootid, fieldindex, fieldvisible, fieldpropertyvisible, fieldcolumnwidth
      FROM grid_setup_fields WHERE grid_setup_fields.setupid = $1 ORDER BY fieldindex;
$$;

-- The base object of an object: the node it links to, itself when it links
-- to none.
CREATE OR REPLACE FUNCTION fp_gridsetupbid(objectid int4)
  RETURNS TABLE (baseid int4)
  LANGUAGE sql STABLE AS $$
    SELECT coalesce(baseid, id) FROM tree_nodes WHERE id = $1;
$$;

GRANT SELECT ON grid_setups, grid_setup_items, grid_setup_fields TO qel_demo_users;
