-- The demo's login roles and the group that holds their rights. Roles belong
-- to the whole cluster, so they are made only when missing. Their passwords
-- are set by whoever starts the server for the demo (scripts/demo); the
-- server checks them when a user connects.
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'qel_demo_users') THEN
    CREATE ROLE qel_demo_users NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'qel_demo_admins') THEN
    CREATE ROLE qel_demo_admins NOLOGIN IN ROLE qel_demo_users;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'demo') THEN
    CREATE ROLE demo LOGIN IN ROLE qel_demo_users;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'demoadmin') THEN
    CREATE ROLE demoadmin LOGIN IN ROLE qel_demo_admins;
  END IF;
END
$$;
