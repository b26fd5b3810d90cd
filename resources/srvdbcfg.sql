-- The local profile database srvdbcfg.db as the installation ships it: table DBConfig, empty.
-- The program reads and writes its single row but never creates the file or the table.
--   sqlite3 srvdbcfg.db < srvdbcfg.sql
CREATE TABLE IF NOT EXISTS DBConfig (
    Srv TEXT,
    DB TEXT,
    "User" TEXT,
    PWD TEXT
);
