CREATE TABLE counters (id integer PRIMARY KEY, value integer NOT NULL);
INSERT INTO counters VALUES (0, 100), (5, 500), (7, 41);
CREATE FUNCTION sf_counter(n integer) RETURNS integer LANGUAGE sql AS $$ UPDATE counters SET value = value + 1 WHERE id = n RETURNING value $$;
CREATE TABLE notes (id integer PRIMARY KEY, txt varchar(40));
-- The lists of the data layer's server tests. The metadata tables (aliases,
-- lists, listfld) are the demo database's, loaded before this file; the
-- setup alias reads them under its prefix "SETUP_".
ALTER TABLE aliases ADD COLUMN IF NOT EXISTS connstr varchar(200);
INSERT INTO aliases (rootid, name, database, drivername, tableprefix, tablesuffix, connstr) VALUES
  ('  SETUP  ', 'Основные настройки', 'QEL_PGS', NULL, 'SETUP_', NULL, NULL),
  ('QEL', 'Основные данные', 'QEL_PGS', NULL, NULL, NULL, NULL),
  ('DOCS', 'Документы', 'DOCS_PGS', NULL, 'docs_', NULL, NULL);
CREATE TABLE setup_lists (LIKE lists INCLUDING ALL);
CREATE TABLE setup_listfld (LIKE listfld INCLUDING ALL);
CREATE VIEW setup_lists_v AS SELECT * FROM setup_lists;
CREATE VIEW setup_listfld_v AS SELECT * FROM setup_listfld ORDER BY rootid, index, fieldname;
INSERT INTO setup_lists (rootid, name, objectname, aliasid, primaryfields, insertsql, modifysql, deletesql, key) VALUES
  ('GOODS', 'Товары', 'sp_goods :ID, NULL, :FILTER, :ORDER', 'QEL', 'ID',
   'EXEC goods_i :1, :2, :3, :4, :5', 'EXEC goods_u :-1, :2, :3, :4, :5', 'EXEC goods_d :-1', 'GOODS'),
  ('GROUPS', 'Группы товаров', 'sp_groups :ID, NULL, :FILTER, :ORDER', 'QEL', 'ROOTID', NULL, NULL, NULL, NULL),
  ('поле_по_тэгу', 'Поле по тэгу', 'поле_по_тэгу', 'QEL', NULL, NULL, NULL, NULL, NULL);
INSERT INTO setup_listfld (rootid, fieldname, tag, index, name, paramname, required, displaywidth,
                           displayformat, editformat, linklistid, defaultvalue, selffieldname) VALUES
  ('GOODS', 'ID', 1, 0, 'Код', 'COUNTER', true, 0, NULL, NULL, NULL, NULL, NULL),
  ('GOODS', 'NAME', 2, 1, 'Наименование', NULL, true, 30, NULL, NULL, NULL, NULL, NULL),
  ('GOODS', 'PRICE', 3, 2, 'Цена', NULL, NULL, 0, ',0.00', '0.00', NULL, NULL, NULL),
  ('GOODS', 'GROUPID', 4, 3, 'Группа', NULL, NULL, 0, NULL, NULL, 'GROUPS', '1', NULL),
  ('GOODS', 'GROUPNAME', NULL, 4, 'Название группы', NULL, NULL, 0, NULL, NULL, NULL, NULL, 'GROUPID.NAME'),
  ('GOODS', 'DOCDATE', 5, 5, 'Дата', 'DATE', NULL, 0, NULL, NULL, NULL, NULL, NULL),
  ('GROUPS', 'ROOTID', 1, 0, 'Код', NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL),
  ('GROUPS', 'NAME', 2, 1, 'Название', NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL);
CREATE TABLE groups (rootid integer PRIMARY KEY, name varchar(60));
INSERT INTO groups VALUES (1, 'Напитки'), (2, 'Бакалея'), (3, 'Сладости');
CREATE TABLE goods (id integer PRIMARY KEY, name varchar(60) NOT NULL, price numeric(12,2), groupid integer, docdate date);
INSERT INTO goods VALUES
  (1, 'Чай чёрный', 55.00, 1, '2024-03-05'),
  (2, 'Кофе молотый', 320.50, 1, '2024-03-06'),
  (3, 'Сахар', 80.00, 2, '2024-03-07'),
  (4, 'Мёд липовый', 450.00, 3, NULL);
-- The alias DOCS reads its tables under the prefix "docs_".
CREATE VIEW docs_goods AS SELECT * FROM goods;
CREATE TABLE documents (id integer PRIMARY KEY, data bytea);
CREATE TABLE imagestemp (typeid integer, data bytea);
CREATE TABLE textstemp (typeid integer, data text);
-- The list functions take their condition and order as SQL texts: the search
-- grid and the list definition write them, by design of the lists.
CREATE FUNCTION sp_goods(p_id integer, p_x integer, p_filter text, p_order text) RETURNS SETOF goods
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN QUERY EXECUTE 'SELECT * FROM goods WHERE ($1 IS NULL OR id = $1)'
    || CASE WHEN coalesce(p_filter, '') <> '' THEN ' AND (' || p_filter || ')' ELSE '' END
    || ' ORDER BY ' || CASE WHEN coalesce(p_order, '') <> '' THEN p_order ELSE 'id' END
    USING p_id;
END $$;
CREATE FUNCTION sp_groups(p_id integer, p_x integer, p_filter text, p_order text) RETURNS SETOF groups
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN QUERY EXECUTE 'SELECT * FROM groups WHERE ($1 IS NULL OR rootid = $1)'
    || CASE WHEN coalesce(p_filter, '') <> '' THEN ' AND (' || p_filter || ')' ELSE '' END
    || ' ORDER BY ' || CASE WHEN coalesce(p_order, '') <> '' THEN p_order ELSE 'rootid' END
    USING p_id;
END $$;
CREATE FUNCTION goods_i(p_id integer, p_name varchar, p_price numeric, p_groupid integer, p_docdate date)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF p_price < 0 THEN
    RAISE EXCEPTION 'Цена не может быть отрицательной';
  END IF;
  INSERT INTO goods VALUES (p_id, p_name, p_price, p_groupid, p_docdate);
END $$;
CREATE FUNCTION goods_u(p_old_id integer, p_name varchar, p_price numeric, p_groupid integer, p_docdate date)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF p_price < 0 THEN
    RAISE EXCEPTION 'Цена не может быть отрицательной';
  END IF;
  UPDATE goods SET name = p_name, price = p_price, groupid = p_groupid, docdate = p_docdate
    WHERE id = p_old_id;
END $$;
CREATE FUNCTION goods_d(p_old_id integer) RETURNS void LANGUAGE sql AS $$ DELETE FROM goods WHERE id = p_old_id $$;
CREATE FUNCTION поле_по_тэгу(p_rootid text, p_tag integer, p_proc text, p_number integer)
RETURNS TABLE(parmname text, fieldname text) LANGUAGE sql STABLE AS $$
  SELECT 'p_name'::text, 'NAME'::text
    WHERE upper(p_rootid) = 'GOODS' AND p_tag = 2 AND lower(p_proc) = 'goods_i' AND p_number = 2
  UNION ALL
  SELECT ''::text, 'DOCDATE'::text WHERE p_tag = 5
$$;
-- The scripts of the setup alias: a program script, the GOODS list's script
-- and one that does not compile.
CREATE TABLE setup_scripts (LIKE scripts INCLUDING ALL);
CREATE VIEW setup_scripts_v AS SELECT * FROM setup_scripts;
INSERT INTO setup_scripts (rootid, script) VALUES
  (':GLOBAL', E'function Twice(X: Integer): Integer;\nbegin\n  Result := 2 * X;\nend;\n'),
  ('GOODS', E'.\nMasterListActive = False\n'),
  ('BROKEN', E'.\n:\nprocedure P; begin ( end;\n:\n');
-- A setup alias that reads stored values and lists, but no fields and no
-- scripts.
INSERT INTO aliases (rootid, name, database, drivername, tableprefix, tablesuffix, connstr) VALUES
  (' VALS V+F-S-', 'Хранимые значения', 'QEL_PGS', NULL, 'VALS_', NULL, NULL);
CREATE TABLE vals_vallist (LIKE vallist INCLUDING ALL);
INSERT INTO vals_vallist (rootid, vstring, vinteger, vdate) VALUES
  ('Counter', NULL, 12, NULL),
  ('Город', 'Москва', NULL, NULL),
  ('ДатаОтчета', NULL, NULL, '2024-03-05');
CREATE VIEW vals_lists_v AS SELECT * FROM lists WHERE false;
-- The key scripts of stored jobs, one per object and type, read and saved
-- by the job frame through the list "поле_текст".
CREATE TABLE job_texts (id integer, typeid integer, text text, PRIMARY KEY (id, typeid));
INSERT INTO job_texts VALUES (1, 7, '-Mes A'), (2, 7, '-Mes "второй"'), (2, 8, '-Foo');
CREATE FUNCTION job_text_list(p_baseid integer, p_typeid integer) RETURNS SETOF job_texts
LANGUAGE sql STABLE AS $$ SELECT * FROM job_texts WHERE id = p_baseid AND typeid = p_typeid $$;
CREATE FUNCTION job_text_i(p_id integer, p_typeid integer, p_text text) RETURNS void
LANGUAGE sql AS $$ INSERT INTO job_texts VALUES (p_id, p_typeid, p_text) $$;
CREATE FUNCTION job_text_u(p_old_id integer, p_old_typeid integer, p_text text) RETURNS void
LANGUAGE sql AS $$ UPDATE job_texts SET text = p_text WHERE id = p_old_id AND typeid = p_old_typeid $$;
CREATE FUNCTION job_text_d(p_old_id integer, p_old_typeid integer) RETURNS void
LANGUAGE sql AS $$ DELETE FROM job_texts WHERE id = p_old_id AND typeid = p_old_typeid $$;
INSERT INTO setup_lists (rootid, name, objectname, aliasid, primaryfields, insertsql, modifysql,
                         deletesql) VALUES
  ('поле_текст', 'Текст задания', 'job_text_list :BASEID, :TYPEID', 'QEL', 'ID;TYPEID',
   'EXEC job_text_i :1, :2, :3', 'EXEC job_text_u :-1, :-2, :3', 'EXEC job_text_d :-1, :-2');
INSERT INTO setup_listfld (rootid, fieldname, tag, index, name) VALUES
  ('поле_текст', 'ID', 1, 0, 'Код'),
  ('поле_текст', 'TYPEID', 2, 1, 'Тип'),
  ('поле_текст', 'TEXT', 3, 2, 'Текст');
