-- The users the program knows and the user procedure of the login.
CREATE TABLE IF NOT EXISTS demo_users (
  id        int4         PRIMARY KEY,
  uname     varchar(63)  NOT NULL UNIQUE,  -- the login role
  fullname  varchar(200) NOT NULL,
  isadmin   boolean      NOT NULL DEFAULT false
);

INSERT INTO demo_users (id, uname, fullname, isadmin) VALUES
  (1, 'demo',      'Демонстрационный пользователь', false),
  (2, 'demoadmin', 'Администратор демонстрации',    true)
ON CONFLICT (id) DO NOTHING;

-- The functions that decide who a user is and what he may do, and the
-- trigger functions, find their tables in the demo's own schema and never
-- among the session's temporary tables: a user who makes a temporary table
-- of the same name must not change the answer. Each is made with the path
-- as it stands here (SET search_path FROM CURRENT): the schema the demo is
-- loaded into, then pg_temp, last. The loading session keeps this path; it
-- names the same schema first, so what it makes next goes where it went.
DO $$
BEGIN
  PERFORM set_config('search_path', format('%I, pg_temp', current_schema()), false);
END
$$;

-- The login calls it with the typed name and password once the connection
-- is open: the server has checked the password then, so no password is
-- stored or compared here. The answer is the user's ID (0 when unknown) and
-- UPASS "1" for an administrator. A name other than the connected role's is
-- unknown, so nobody obtains another user's ID or rights by typing a name.
CREATE OR REPLACE FUNCTION xp_user(uname varchar, upass varchar, id int4)
  RETURNS TABLE (id int4, upass varchar)
  LANGUAGE sql STABLE SET search_path FROM CURRENT AS $$
    SELECT coalesce(max(u.id), 0)::int4,
           CASE WHEN bool_or(u.isadmin) THEN '1' ELSE '0' END::varchar
      FROM demo_users u
     WHERE u.uname = $1 AND u.uname = session_user;
$$;

GRANT SELECT ON demo_users TO qel_demo_users;
