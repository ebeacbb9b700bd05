-- The demo's login roles and the group that holds their rights. Roles belong
-- to the whole cluster, so they are made only when missing; two databases
-- loaded at once on one server may both find a role missing, and the one
-- that makes it second finds it made.
-- Their passwords are set by whoever starts the server for the demo
-- (scripts/demo); the server checks them when a user connects.
DO $$
DECLARE
  wanted CONSTANT text[][] := ARRAY[
    ['qel_demo_users', 'NOLOGIN'],
    ['qel_demo_admins', 'NOLOGIN IN ROLE qel_demo_users'],
    ['demo', 'LOGIN IN ROLE qel_demo_users'],
    ['demoadmin', 'LOGIN IN ROLE qel_demo_admins']];
  i int;
BEGIN
  FOR i IN 1 .. array_length(wanted, 1) LOOP
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = wanted[i][1]) THEN
      BEGIN
        EXECUTE format('CREATE ROLE %I %s', wanted[i][1], wanted[i][2]);
      EXCEPTION WHEN duplicate_object OR unique_violation THEN
        NULL;  -- made meanwhile by another load
      END;
    END IF;
  END LOOP;
END
$$;
