-- The metadata tables that the program reads after the login: the database
-- aliases, the lists and their fields, the stored values and the stored
-- scripts. The loader reads LISTS, LISTFLD and SCRIPTS on PostgreSQL through
-- their "_V" views; ALIASES and VALLIST are read as tables.
--
-- Names are unquoted, so PostgreSQL keeps them in lower case, which is how it
-- reads the unquoted names of the program's statements too. Every statement
-- can run again on a loaded database without changing it.

CREATE TABLE IF NOT EXISTS aliases (
  rootid       varchar(40)  PRIMARY KEY,  -- a leading blank marks a setup alias
  name         varchar(100) NOT NULL,
  database     varchar(100),              -- "_PGS" in the name: a PostgreSQL database
  drivername   varchar(40),
  tableprefix  varchar(40),
  tablesuffix  varchar(40)
);

CREATE TABLE IF NOT EXISTS lists (
  rootid        varchar(60)  PRIMARY KEY,  -- the list's name
  name          varchar(200) NOT NULL,     -- its caption
  objectname    varchar(400),              -- table, view or function and its parameter text
  aliasid       varchar(40),
  ttlaliases    varchar(400),              -- options: ORD=(...), ~condition;caption~
  primaryfields varchar(200),
  insertsql     varchar(2000),
  modifysql     varchar(2000),
  deletesql     varchar(2000),
  componentname varchar(100),
  clsname       varchar(100),
  clsparentname varchar(100),
  key           varchar(100),              -- the menu entry key
  customfields  varchar(400),
  parentid      int4
);

CREATE TABLE IF NOT EXISTS listfld (
  rootid               varchar(60) NOT NULL REFERENCES lists (rootid) ON DELETE CASCADE,
  fieldname            varchar(60) NOT NULL,
  linklistid           varchar(60),
  listfieldname        varchar(200),
  keyfields            varchar(200),
  listidfieldname      varchar(60),
  nextfieldname        varchar(60),
  linkid               varchar(60),
  search               boolean NOT NULL DEFAULT false,
  displayformat        varchar(60),
  editformat           varchar(60),
  visible              boolean NOT NULL DEFAULT true,
  propertyvisible      boolean,
  index                int4,
  tag                  int4,
  displaywidth         int4 NOT NULL DEFAULT 0,
  name                 varchar(200),     -- caption; ~' breaks the line
  displaylabel         varchar(200),
  hint                 varchar(400),
  selffieldname        varchar(60),
  parentfieldname      varchar(60),
  paramname            varchar(60),
  defaultvalue         varchar(200),
  customfield          boolean,
  propertyname         varchar(60),
  required             boolean,
  imagedisplay         boolean,
  titlestyle           varchar(60),
  standardstyle        varchar(60),
  selectedrowstyle     varchar(60),
  selectedcellstyle    varchar(60),
  role                 int4,
  PRIMARY KEY (rootid, fieldname)
);

CREATE TABLE IF NOT EXISTS vallist (
  rootid    varchar(100) PRIMARY KEY,
  vstring   varchar(2000),
  vinteger  int4,
  vfloat    float8,
  vdate     date,
  vtime     timestamp,
  vboolean  boolean
);

CREATE TABLE IF NOT EXISTS scripts (
  rootid  varchar(100) PRIMARY KEY,
  name    varchar(200),
  script  text NOT NULL
);

-- The field rows come grouped by list, in display order: the loader expects
-- the rows of one list together.
CREATE OR REPLACE VIEW lists_v AS
  SELECT * FROM lists;
CREATE OR REPLACE VIEW listfld_v AS
  SELECT * FROM listfld ORDER BY rootid, index, fieldname;
CREATE OR REPLACE VIEW scripts_v AS
  SELECT * FROM scripts;
