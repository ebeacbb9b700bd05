CREATE TABLE counters (id integer PRIMARY KEY, value integer NOT NULL);
INSERT INTO counters VALUES (0, 100), (5, 500), (7, 41);
CREATE FUNCTION sf_counter(n integer) RETURNS integer LANGUAGE sql AS $$ UPDATE counters SET value = value + 1 WHERE id = n RETURNING value $$;
CREATE TABLE notes (id integer PRIMARY KEY, txt varchar(40));
