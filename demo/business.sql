-- The business lists of the demo: departments, staff and a journal of
-- operations large enough to scroll, with the functions the lists read and
-- change them through, the key counters and the session's working date.

-- Key counters: a new record's ID field takes the next value of its counter.
CREATE TABLE IF NOT EXISTS counters (
  id     int4 PRIMARY KEY,
  value  int4 NOT NULL
);
INSERT INTO counters (id, value) VALUES (0, 100000) ON CONFLICT (id) DO NOTHING;

CREATE OR REPLACE FUNCTION sf_counter(counter int4)
  RETURNS TABLE (id int4)
  LANGUAGE sql AS $$
    INSERT INTO counters AS c (id, value) VALUES ($1, 100001)
      ON CONFLICT (id) DO UPDATE SET value = c.value + 1
      RETURNING value;
$$;

-- The statement of a list function: the named columns of its source, its
-- rows restricted by FILTER (a
-- condition written by the search form) and sorted by ORDER (column names,
-- each optionally DESC, as the grid's title clicks write it). The list
-- functions run with the caller's rights, so these texts can do no more than
-- the caller's own connection could.
CREATE OR REPLACE FUNCTION qel_list_sql(columns text, source text, filter varchar,
                                        "order" varchar, default_order text)
  RETURNS text
  LANGUAGE sql IMMUTABLE AS $$
    SELECT 'SELECT ' || columns || ' FROM ' || source
        || ' WHERE (' || coalesce(nullif(btrim(filter), ''), 'true') || ')'
        || ' ORDER BY ' || coalesce(nullif(btrim("order"), ''), default_order);
$$;

-- All the source's columns.
CREATE OR REPLACE FUNCTION qel_list_sql(source text, filter varchar, "order" varchar,
                                        default_order text)
  RETURNS text
  LANGUAGE sql IMMUTABLE AS $$
    SELECT qel_list_sql('*'::text, source, filter, "order", default_order);
$$;

-- The modify functions get the row's values as the program read them (its
-- OLD_ parameters): a row another user changed since then is refused with
-- this message, and a row deleted since then is not written, which the
-- program reports as a record not saved. Each function returns the ID of
-- the row it wrote.
CREATE OR REPLACE FUNCTION qel_refuse_changed(unchanged boolean)
  RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF NOT unchanged THEN
    RAISE EXCEPTION 'Запись изменил другой пользователь после того, как вы её прочли: ваше изменение не сохранено. Обновите список и повторите изменение.';
  END IF;
END
$$;

-- Departments ------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS departments (
  id    int4         PRIMARY KEY,
  code  varchar(10)  NOT NULL UNIQUE,
  name  varchar(200) NOT NULL
);

INSERT INTO departments (id, code, name) VALUES
  (1, '01', 'Дирекция'),
  (2, '02', 'Бухгалтерия'),
  (3, '03', 'Отдел кадров'),
  (4, '04', 'Отдел продаж'),
  (5, '05', 'Склад'),
  (6, '06', 'Информационный отдел')
ON CONFLICT (id) DO NOTHING;

CREATE OR REPLACE FUNCTION отделы_вставить(id int4, code varchar, name varchar)
  RETURNS void LANGUAGE sql AS $$
    INSERT INTO departments (id, code, name) VALUES ($1, $2, $3);
$$;

DROP FUNCTION IF EXISTS отделы_изменить(int4, varchar, varchar, int4);
CREATE OR REPLACE FUNCTION отделы_изменить(id int4, code varchar, name varchar,
    old_id int4, old_code varchar, old_name varchar)
  RETURNS SETOF int4 LANGUAGE plpgsql AS $$
BEGIN
  PERFORM qel_refuse_changed((d.code, d.name) IS NOT DISTINCT FROM ($5, $6))
     FROM departments d WHERE d.id = $4 FOR UPDATE;
  RETURN QUERY
    WITH written AS (
      UPDATE departments d SET id = $1, code = $2, name = $3 WHERE d.id = $4 RETURNING d.id)
    SELECT written.id FROM written;
END
$$;

CREATE OR REPLACE FUNCTION отделы_удалить(old_id int4)
  RETURNS void LANGUAGE sql AS $$
    DELETE FROM departments WHERE id = $1;
$$;

-- Staff ------------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS staff (
  id         int4          PRIMARY KEY,
  name       varchar(200)  NOT NULL,
  deptid     int4          REFERENCES departments (id),
  post   varchar(100),
  birthdate  date,
  hiredate   date,
  salary     numeric(12,2),
  active     boolean       NOT NULL DEFAULT true,
  textcolor  int4,           -- the row's text colour (0x00BBGGRR); empty: the grid's own
  filepath   varchar(400),   -- a document's file; the file itself goes into DOCUMENT
  document   bytea
);

-- Forty people, the same on every load: the names come from three short
-- lists taken in turn, the dates and salaries from the row number.
INSERT INTO staff (id, name, deptid, post, birthdate, hiredate, salary, active, textcolor)
SELECT n,
       (ARRAY['Иванов','Петров','Сидоров','Кузнецов','Смирнов','Попов','Васильев','Новиков',
              'Фёдоров','Морозов'])[1 + (n - 1) % 10]
         || CASE WHEN (n - 1) / 10 % 2 = 1 THEN 'а' ELSE '' END || ' '
         || CASE WHEN (n - 1) / 10 % 2 = 1
              THEN (ARRAY['Анна','Мария','Елена','Ольга','Наталья'])[1 + ((n - 1) * 3 + (n - 1) / 10) % 5]
              ELSE (ARRAY['Иван','Пётр','Сергей','Алексей','Дмитрий'])[1 + ((n - 1) * 3 + (n - 1) / 10) % 5] END,
       1 + (n - 1) % 6,
       (ARRAY['Директор','Бухгалтер','Инспектор','Менеджер','Кладовщик','Программист'])[1 + (n - 1) % 6],
       date '1960-01-15' + (n * 397) % 12000,
       date '2005-03-01' + (n * 131) % 6500,
       round((30000 + (n * 7919) % 90000)::numeric, 2),
       n % 9 <> 0,
       CASE WHEN n % 9 = 0 THEN 8421504 WHEN n % 7 = 0 THEN 255 END  -- grey: left; red: on probation
  FROM generate_series(1, 40) AS n
ON CONFLICT (id) DO NOTHING;

CREATE OR REPLACE VIEW staff_v AS
  SELECT s.id, s.name, s.deptid, d.name AS deptname, s.post, s.birthdate, s.hiredate,
         s.salary, s.active, s.textcolor, s.filepath, s.document
    FROM staff s LEFT JOIN departments d ON d.id = s.deptid;

-- The departments with their head count (it needs the staff).
CREATE OR REPLACE VIEW departments_v AS
  SELECT d.id, d.code, d.name,
         (SELECT count(*) FROM staff s WHERE s.deptid = d.id)::int4 AS staffcount
    FROM departments d;

CREATE OR REPLACE FUNCTION отделы_список(filter varchar, "order" varchar)
  RETURNS SETOF departments_v
  LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN QUERY EXECUTE qel_list_sql('departments_v', filter, "order", 'code');
END
$$;

-- The staff list's rows carry the department's key only: the program shows
-- its name through the link of DEPTID to the departments ("DEPTID.NAME"),
-- so the column edits as a choice of department and follows a changed or
-- copied key at once. A name read from the server would be a column of its
-- own, which would hand a typed text on to the key. The view's DEPTNAME
-- stays for sorting by the column.
CREATE OR REPLACE VIEW staff_list_v AS
  SELECT s.id, s.name, s.deptid, s.post, s.birthdate, s.hiredate, s.salary, s.active,
         s.textcolor, s.filepath, s.document
    FROM staff s;

DROP FUNCTION IF EXISTS сотрудники_список(varchar, varchar);
CREATE OR REPLACE FUNCTION сотрудники_список(filter varchar, "order" varchar)
  RETURNS SETOF staff_list_v
  LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN QUERY EXECUTE qel_list_sql(
    'id, name, deptid, post, birthdate, hiredate, salary, active, textcolor, filepath, document',
    'staff_v', filter, "order", 'name, id');
END
$$;

CREATE OR REPLACE FUNCTION сотрудники_вставить(id int4, name varchar, deptid int4, post varchar,
    birthdate date, hiredate date, salary numeric, active boolean, textcolor int4,
    filepath varchar, document bytea)
  RETURNS void LANGUAGE sql AS $$
    INSERT INTO staff (id, name, deptid, post, birthdate, hiredate, salary, active,
                       textcolor, filepath, document)
    VALUES ($1, $2, $3, $4, $5, $6, $7, coalesce($8, true), $9, $10, $11);
$$;

DROP FUNCTION IF EXISTS сотрудники_изменить(int4, varchar, int4, varchar, date, date, numeric,
                                             boolean, int4, varchar, bytea, int4);
CREATE OR REPLACE FUNCTION сотрудники_изменить(id int4, name varchar, deptid int4, post varchar,
    birthdate date, hiredate date, salary numeric, active boolean, textcolor int4,
    filepath varchar, document bytea, old_id int4, old_name varchar, old_deptid int4,
    old_post varchar, old_birthdate date, old_hiredate date, old_salary numeric,
    old_active boolean, old_textcolor int4, old_filepath varchar, old_document bytea)
  RETURNS SETOF int4 LANGUAGE plpgsql AS $$
BEGIN
  PERFORM qel_refuse_changed(
            (s.name, s.deptid, s.post, s.birthdate, s.hiredate, s.salary, s.active, s.textcolor,
             s.filepath, s.document)
            IS NOT DISTINCT FROM ($13, $14, $15, $16, $17, $18, $19, $20, $21, $22))
     FROM staff s WHERE s.id = $12 FOR UPDATE;
  RETURN QUERY
    WITH written AS (
      UPDATE staff s
         SET id = $1, name = $2, deptid = $3, post = $4, birthdate = $5, hiredate = $6,
             salary = $7, active = coalesce($8, true), textcolor = $9, filepath = $10,
             document = $11
       WHERE s.id = $12 RETURNING s.id)
    SELECT written.id FROM written;
END
$$;

CREATE OR REPLACE FUNCTION сотрудники_удалить(old_id int4)
  RETURNS void LANGUAGE sql AS $$
    DELETE FROM staff WHERE id = $1;
$$;

-- Journal of operations --------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS operations (
  id       int4          PRIMARY KEY,
  opdate   date          NOT NULL,
  staffid  int4          REFERENCES staff (id),
  kind     varchar(40)   NOT NULL,
  amount   numeric(14,2) NOT NULL,
  note     varchar(400)
);

-- Three thousand operations spread over the years 2020 to 2024.
INSERT INTO operations (id, opdate, staffid, kind, amount, note)
SELECT n,
       date '2020-01-01' + (n * 37) % 1827,
       1 + (n * 13) % 40,
       (ARRAY['Приход','Расход','Перемещение','Списание'])[1 + n % 4],
       round(((n * 104729) % 1000000 / 100.0)::numeric, 2),
       'Операция № ' || n
  FROM generate_series(1, 3000) AS n
ON CONFLICT (id) DO NOTHING;

CREATE OR REPLACE VIEW operations_v AS
  SELECT o.id, o.opdate, o.staffid, s.name AS staffname, o.kind, o.amount, o.note
    FROM operations o LEFT JOIN staff s ON s.id = o.staffid;

-- The journal's rows carry the employee's key only, as the staff list's
-- carry the department's: the program shows the employee's name through the
-- link of STAFFID to the staff ("STAFFID.NAME"), so the column edits as a
-- choice of employee. The view's STAFFNAME stays for filtering and sorting
-- by the column.
CREATE OR REPLACE VIEW operations_list_v AS
  SELECT o.id, o.opdate, o.staffid, o.kind, o.amount, o.note
    FROM operations o;

DROP FUNCTION IF EXISTS операции_список(varchar, varchar);
CREATE OR REPLACE FUNCTION операции_список(filter varchar, "order" varchar)
  RETURNS SETOF operations_list_v
  LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN QUERY EXECUTE qel_list_sql(
    'id, opdate, staffid, kind, amount, note',
    'operations_v', filter, "order", 'opdate DESC, id DESC');
END
$$;

CREATE OR REPLACE FUNCTION операции_вставить(id int4, opdate date, staffid int4, kind varchar,
    amount numeric, note varchar)
  RETURNS void LANGUAGE sql AS $$
    INSERT INTO operations (id, opdate, staffid, kind, amount, note)
    VALUES ($1, coalesce($2, current_date), $3, $4, $5, $6);
$$;

DROP FUNCTION IF EXISTS операции_изменить(int4, date, int4, varchar, numeric, varchar, int4);
CREATE OR REPLACE FUNCTION операции_изменить(id int4, opdate date, staffid int4, kind varchar,
    amount numeric, note varchar, old_id int4, old_opdate date, old_staffid int4,
    old_kind varchar, old_amount numeric, old_note varchar)
  RETURNS SETOF int4 LANGUAGE plpgsql AS $$
BEGIN
  PERFORM qel_refuse_changed((o.opdate, o.staffid, o.kind, o.amount, o.note)
                             IS NOT DISTINCT FROM ($8, $9, $10, $11, $12))
     FROM operations o WHERE o.id = $7 FOR UPDATE;
  RETURN QUERY
    WITH written AS (
      UPDATE operations o
         SET id = $1, opdate = $2, staffid = $3, kind = $4, amount = $5, note = $6
       WHERE o.id = $7 RETURNING o.id)
    SELECT written.id FROM written;
END
$$;

CREATE OR REPLACE FUNCTION операции_удалить(old_id int4)
  RETURNS void LANGUAGE sql AS $$
    DELETE FROM operations WHERE id = $1;
$$;

-- The session: one row per user with the working date the calendar sets
-- (empty: today) ----------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS sessions (
  uname   varchar(63) PRIMARY KEY DEFAULT session_user,
  spdate  date
);

-- The connected user's row, made on first reading.
CREATE OR REPLACE FUNCTION сеанс_список()
  RETURNS TABLE (uname varchar, spdate date)
  LANGUAGE sql AS $$
    INSERT INTO sessions (uname) VALUES (session_user) ON CONFLICT DO NOTHING;
    SELECT uname, spdate FROM sessions WHERE uname = session_user;
$$;

CREATE OR REPLACE FUNCTION сеанс_изменить(spdate date)
  RETURNS void LANGUAGE sql AS $$
    UPDATE sessions SET spdate = $1 WHERE uname = session_user;
$$;

GRANT SELECT, INSERT, UPDATE, DELETE ON departments, staff, operations TO qel_demo_users;
GRANT SELECT ON departments_v, staff_v, operations_v TO qel_demo_users;
GRANT SELECT, INSERT, UPDATE ON counters, sessions TO qel_demo_users;
