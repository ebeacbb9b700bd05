-- Loads the demo database, in this order. Every file can run again on a
-- loaded database without duplicating a row: tables are created when
-- missing, functions replaced, rows inserted when their key is new.
\ir roles.sql
\ir metadata.sql
\ir users.sql
\ir tree.sql
\ir business.sql
\ir gridsetups.sql
\ir rows.sql
\ir scripts.sql
\ir admin.sql
\ir documents.sql
\ir reports.sql
\ir structure.sql
