-- The report model's server fixture, loaded into a schema of the test
-- program's own. The ids of sales follow the order of region and city.
CREATE TABLE sales (
  id integer PRIMARY KEY,
  region varchar(20),
  city varchar(20),
  sale_date date,
  amount numeric(12,2),
  qty integer,
  paid boolean,
  note text,
  created timestamp,
  big bigint
);

INSERT INTO sales VALUES
  (1, 'Восток', 'Казань', '2024-01-05', 100.50, 2, true, 'первая', '2024-01-05 10:00', 10000000000),
  (2, 'Восток', 'Казань', '2024-01-06', 200.00, 1, false, NULL, '2024-01-06 11:30', 2),
  (3, 'Восток', 'Самара', '2024-01-07', -50.25, 3, true, 'возврат', '2024-01-07 09:15', 3),
  (4, 'Запад', 'Брест', '2024-02-01', 10.00, 1, true, 'опт', '2024-02-01 08:00', 4),
  (5, 'Запад', 'Брест', '2024-02-02', 20.00, 2, false, 'розница', '2024-02-02 08:00', 5),
  (6, 'Запад', 'Брест', '2024-02-03', 30.00, 3, true, 'опт', '2024-02-03 08:00', 6),
  (7, 'Запад', 'Минск', '2024-02-04', 40.00, 4, true, 'опт', '2024-02-04 08:00', 7),
  (8, 'Север', NULL, '2024-03-01', 5.00, 1, false, 'без города', '2024-03-01 12:00', 8),
  (9, 'Север', 'Мурманск', '2024-03-02', 6.00, 1, true, 'порт', '2024-03-02 12:00', 9),
  (10, 'Юг', 'Сочи', '2024-04-01', 70.00, 7, true, 'курорт', '2024-04-01 12:00', 10),
  (11, 'Юг', 'Ялта', '2024-04-02', 80.00, 8, true, 'курорт', '2024-04-02 12:00', 11),
  (12, 'Юг', 'Яхрома', '2024-04-03', 90.00, 9, false, 'курорт', '2024-04-03 12:00', 12);

CREATE TABLE sales_detail (sale_id integer, line integer, item varchar(30), price double precision);
INSERT INTO sales_detail VALUES
  (1, 1, 'Болт', 1.5), (1, 2, 'Гайка', 0.5), (2, 1, 'Шайба', 0.25), (4, 1, 'Винт', 2.0);

CREATE TABLE sales_note (sale_id integer, txt varchar(30));
INSERT INTO sales_note VALUES (0, 'нет такой'), (2, 'вторая'), (3, 'третья');

CREATE SEQUENCE refresh_seq;

-- One column of each kind the server offers a report.
CREATE TABLE all_types (
  c_small smallint, c_int integer, c_big bigint, c_serial serial, c_bool boolean,
  c_double double precision, c_numeric numeric(12,2), c_date date, c_time time,
  c_stamp timestamp, c_text text, c_varchar varchar(20), c_char char(5), c_bytes bytea
);

-- Records that describe the fields of a hand table.
CREATE TABLE field_desc (name varchar(30), type char(1), nullable varchar(10),
                         valuelen varchar(10), filter varchar(20));
INSERT INTO field_desc VALUES
  ('Код', 'i', 'NO', '4', 'BIN'),
  ('Имя', 'S', '1', '-1', ''),
  ('Сумма', 'f', 'off', '4', 'BIN'),
  ('Дата', 'D', 'Yes', '-1', '');

-- Targets of the table copy; code 4 is refused by the check.
CREATE TABLE copy_target (code integer PRIMARY KEY CHECK (code <> 4), name varchar(20));
CREATE TABLE copy_two (code integer, name varchar(20));
-- Column names that only pass quoted: a reserved word in mixed case and a
-- name in Cyrillic.
CREATE TABLE quoted_names ("Order" integer, "Сумма" numeric(10, 2));

CREATE FUNCTION bad_apostrophe() RETURNS integer LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'it''s bad';
END $$;
