-- The application server's tables: condition schemes, job requests with their history,
-- and access rights. They share one database with the ERP's tables (data/erp/schema.sql)
-- and are made by the same routine, at every start of a storage: every statement is
-- idempotent, so servers and clients that share one database may all run it, and a
-- database made by an earlier version is left as it is.
--
-- The same text runs on SQLite and PostgreSQL. Where they differ:
--   %BLOB%     a column of bytes (BLOB, BYTEA);
--   %SERIAL%   a key the database numbers itself;
--   a line ending in "--@sqlite" or "--@postgresql" belongs to that engine only.

-- Condition schemes: name, user, program, the field list and the value text (stored
-- data, written by every version of the dialog), the date the scheme was made.
CREATE TABLE IF NOT EXISTS GENES (
  NCONDITION VARCHAR(200) NOT NULL, CREATOR VARCHAR(60) NOT NULL, PROGRAMME VARCHAR(60) NOT NULL,
  SCONDITION TEXT NOT NULL DEFAULT '', VCONDITION TEXT NOT NULL DEFAULT '',
  CREATE_DATE VARCHAR(8) NOT NULL DEFAULT '',
  PRIMARY KEY (NCONDITION, CREATOR, PROGRAMME));

-- Job requests. The job key is the sequence number as eight digits (more once the
-- numbers grow past them), and the job number that key's first eight characters and
-- "0001": both follow from JOB_SEQ, so the database computes them and no second writer
-- can make them disagree. Numbers come from an AUTOINCREMENT key on SQLite and from a
-- sequence on PostgreSQL: neither ever hands one out twice, whichever server asks.
CREATE SEQUENCE IF NOT EXISTS QLRP_JOB_SEQ;  --@postgresql
CREATE TABLE IF NOT EXISTS QLRP_JOB (
  JOB_SEQ INTEGER PRIMARY KEY AUTOINCREMENT,  --@sqlite
  JOB_SEQ BIGINT NOT NULL PRIMARY KEY DEFAULT nextval('QLRP_JOB_SEQ'),  --@postgresql
  JOB_KEY VARCHAR(20) GENERATED ALWAYS AS (printf('%08d', JOB_SEQ)) VIRTUAL,  --@sqlite
  JOB_KEY VARCHAR(20) GENERATED ALWAYS AS (lpad(JOB_SEQ::text, greatest(8, length(JOB_SEQ::text)), '0')) STORED,  --@postgresql
  JOB_NO VARCHAR(24) GENERATED ALWAYS AS (substr(printf('%08d', JOB_SEQ), 1, 8) || '0001') VIRTUAL,  --@sqlite
  JOB_NO VARCHAR(24) GENERATED ALWAYS AS (left(lpad(JOB_SEQ::text, greatest(8, length(JOB_SEQ::text)), '0'), 8) || '0001') STORED,  --@postgresql
  PROGRAM VARCHAR(60) NOT NULL DEFAULT '', USER_ID VARCHAR(60) NOT NULL DEFAULT '',
  COMPANY_ID VARCHAR(60) NOT NULL DEFAULT '', DB_NAME VARCHAR(60) NOT NULL DEFAULT '',
  REQUEST %BLOB% NOT NULL, KIND VARCHAR(10) NOT NULL DEFAULT '', GEN_MODE INTEGER NOT NULL DEFAULT 0,
  RUN_AT DOUBLE PRECISION NOT NULL DEFAULT 0, PERIODIC CHAR(1) NOT NULL DEFAULT 'N',
  SCHEDULE %BLOB%, DYN_DATES %BLOB%, STATUS VARCHAR(20) NOT NULL, MESSAGES TEXT NOT NULL DEFAULT '',
  COMPUTER_NAME VARCHAR(64) NOT NULL DEFAULT '', SOURCE VARCHAR(10) NOT NULL DEFAULT '',
  CREATED_AT VARCHAR(23) NOT NULL, UPDATED_AT VARCHAR(23) NOT NULL);
CREATE INDEX IF NOT EXISTS QLRP_JOB_STATUS_IDX ON QLRP_JOB (STATUS, RUN_AT);

-- What happened to each job, in order.
CREATE TABLE IF NOT EXISTS QLRP_JOB_HISTORY (
  ID %SERIAL%, JOB_KEY VARCHAR(20) NOT NULL, STATUS VARCHAR(20) NOT NULL,
  MESSAGE TEXT NOT NULL DEFAULT '', AT VARCHAR(23) NOT NULL);
CREATE INDEX IF NOT EXISTS QLRP_JOB_HISTORY_KEY ON QLRP_JOB_HISTORY (JOB_KEY);

-- Access rights per database, user and program ("*" matches any).
CREATE TABLE IF NOT EXISTS QLRP_RIGHTS (
  DB_NAME VARCHAR(60) NOT NULL, USER_ID VARCHAR(60) NOT NULL, PROGRAM VARCHAR(60) NOT NULL,
  TOKENS VARCHAR(200) NOT NULL DEFAULT '', ITEM2 TEXT NOT NULL DEFAULT '', ITEM3 TEXT NOT NULL DEFAULT '',
  ITEM4 TEXT NOT NULL DEFAULT '', ITEM5 %BLOB%,
  PRIMARY KEY (DB_NAME, USER_ID, PROGRAM));

-- Sign-in of the ERP's users (the user codes of QMRMA): the password as an argon2id hash
-- in libsodium's text form (empty: the user cannot sign in), the role ("ADMIN": an
-- administrator, who sees every user's schemes and jobs and changes rights and
-- passwords; empty: an ordinary user) and when the password was last set. Kept with the
-- application server's tables rather than the ERP's, so the host's queries for the
-- plug-ins never reach the hashes.
CREATE TABLE IF NOT EXISTS QMRPW (
  USER_ID VARCHAR(60) NOT NULL PRIMARY KEY, PASSWORD_HASH VARCHAR(255) NOT NULL DEFAULT '',
  ROLE VARCHAR(10) NOT NULL DEFAULT '', CHANGED_AT VARCHAR(23) NOT NULL DEFAULT '');

-- Tickets the server issued to signed-in clients: the ticket's BLAKE2b digest (the
-- ticket itself is never stored), whose it is, and when it stops being taken (OLE date).
CREATE TABLE IF NOT EXISTS QLRP_TICKET (
  TICKET_DIGEST VARCHAR(64) NOT NULL PRIMARY KEY, USER_ID VARCHAR(60) NOT NULL,
  COMPANY_ID VARCHAR(60) NOT NULL DEFAULT '', EXPIRES_AT DOUBLE PRECISION NOT NULL);
