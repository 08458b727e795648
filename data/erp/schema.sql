-- The ERP tables the client and the report plug-in read. The same text runs on SQLite
-- and PostgreSQL; every statement is idempotent, so a client and an application server
-- that share one database may both run it. The condition scheme table GENES belongs to
-- the application server's storage and is created there (data/appserver/schema.sql),
-- by the same routine, which also knows the markers for what differs by engine. So is
-- QMRPW, the users' password hashes and roles (administrators), which the host's queries
-- must not read.
-- Dates are "yyyymmdd" texts, flags "Y"/"N", amounts NUMERIC.

-- Bookkeeping of this file: which version of the demo company a database holds.
CREATE TABLE IF NOT EXISTS ERP_META (
  META_KEY VARCHAR(40) NOT NULL PRIMARY KEY,
  META_VALUE VARCHAR(200) NOT NULL DEFAULT '');

-- Which query each (table, key) runs. QUERY_SQL answers one row for QueryData and
-- CheckValue; LOOKUP_SQL fills the lookup window; "?" takes the caller's arguments in
-- order. LOOKUP_COLUMNS are the column captions of the lookup window, ";"-separated.
CREATE TABLE IF NOT EXISTS ERP_CATALOGUE (
  TABLE_CODE VARCHAR(20) NOT NULL,
  KEY_CODE VARCHAR(10) NOT NULL,
  TITLE VARCHAR(60) NOT NULL DEFAULT '',
  QUERY_SQL VARCHAR(2000) NOT NULL DEFAULT '',
  LOOKUP_SQL VARCHAR(2000) NOT NULL DEFAULT '',
  LOOKUP_COLUMNS VARCHAR(400) NOT NULL DEFAULT '',
  PRIMARY KEY (TABLE_CODE, KEY_CODE));

-- The host's message texts: one row per type, id and language (CHS, CHT, ENG).
-- "%s" marks where the caller's arguments go.
CREATE TABLE IF NOT EXISTS ERP_MESSAGE (
  MSG_TYPE VARCHAR(1) NOT NULL,
  MSG_ID VARCHAR(6) NOT NULL,
  LANG VARCHAR(3) NOT NULL,
  MSG_TEXT VARCHAR(1000) NOT NULL DEFAULT '',
  PRIMARY KEY (MSG_TYPE, MSG_ID, LANG));

-- Companies and the database each one lives in.
CREATE TABLE IF NOT EXISTS ERP_COMPANY (
  COMPANY_ID VARCHAR(20) NOT NULL PRIMARY KEY,
  DB_NAME VARCHAR(40) NOT NULL,
  COMPANY_NAME VARCHAR(100) NOT NULL DEFAULT '');

-- Company system information by name ("QMR002" company name, "Sys001" date style...).
CREATE TABLE IF NOT EXISTS ERP_SYSINFO (
  COMPANY_ID VARCHAR(20) NOT NULL,
  SEQ INTEGER NOT NULL,
  INFO_NAME VARCHAR(20) NOT NULL,
  INFO_VALUE VARCHAR(200) NOT NULL DEFAULT '',
  PRIMARY KEY (COMPANY_ID, INFO_NAME));

-- Programs: code, name, module, kind, log flag, version, help context, English name,
-- direct query switched off.
CREATE TABLE IF NOT EXISTS ADMMB (
  MB001 VARCHAR(20) NOT NULL PRIMARY KEY,
  MB002 VARCHAR(60) NOT NULL DEFAULT '',
  MB003 VARCHAR(10) NOT NULL DEFAULT '',
  MB004 VARCHAR(2) NOT NULL DEFAULT 'R',
  MB005 VARCHAR(1) NOT NULL DEFAULT 'N',
  MB006 VARCHAR(20) NOT NULL DEFAULT '',
  MB007 VARCHAR(20) NOT NULL DEFAULT '',
  MB008 VARCHAR(80) NOT NULL DEFAULT '',
  MB009 VARCHAR(1) NOT NULL DEFAULT 'N');

-- Report defaults per program: footer code, footer editable, footer every page, three
-- footer lines; the same for the sign-off.
CREATE TABLE IF NOT EXISTS CMSMT (
  MT001 VARCHAR(20) NOT NULL PRIMARY KEY,
  MT002 VARCHAR(6) NOT NULL DEFAULT '',
  MT003 VARCHAR(1) NOT NULL DEFAULT 'Y',
  MT004 VARCHAR(1) NOT NULL DEFAULT 'N',
  MT005 VARCHAR(255) NOT NULL DEFAULT '',
  MT006 VARCHAR(255) NOT NULL DEFAULT '',
  MT007 VARCHAR(255) NOT NULL DEFAULT '',
  MT008 VARCHAR(6) NOT NULL DEFAULT '',
  MT009 VARCHAR(1) NOT NULL DEFAULT 'Y',
  MT010 VARCHAR(1) NOT NULL DEFAULT 'N',
  MT011 VARCHAR(255) NOT NULL DEFAULT '',
  MT012 VARCHAR(255) NOT NULL DEFAULT '',
  MT013 VARCHAR(255) NOT NULL DEFAULT '');

-- Footers (kind "1") and sign-offs (kind "2"): kind, code, name, three lines.
CREATE TABLE IF NOT EXISTS CMSMS (
  MS001 VARCHAR(1) NOT NULL,
  MS002 VARCHAR(6) NOT NULL,
  MS003 VARCHAR(60) NOT NULL DEFAULT '',
  MS004 VARCHAR(255) NOT NULL DEFAULT '',
  MS005 VARCHAR(255) NOT NULL DEFAULT '',
  MS006 VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (MS001, MS002));

-- Web report configuration: setting name, value (the report site's address).
CREATE TABLE IF NOT EXISTS CMSMA (
  MA001 VARCHAR(20) NOT NULL PRIMARY KEY,
  MA002 VARCHAR(255) NOT NULL DEFAULT '',
  MA003 VARCHAR(60) NOT NULL DEFAULT '');

-- Customers: code, short name, full name, contact, phone, department, salesperson,
-- currency, address.
CREATE TABLE IF NOT EXISTS COPMA (
  MA001 VARCHAR(10) NOT NULL PRIMARY KEY,
  MA002 VARCHAR(40) NOT NULL DEFAULT '',
  MA003 VARCHAR(100) NOT NULL DEFAULT '',
  MA004 VARCHAR(30) NOT NULL DEFAULT '',
  MA005 VARCHAR(30) NOT NULL DEFAULT '',
  MA006 VARCHAR(10) NOT NULL DEFAULT '',
  MA007 VARCHAR(10) NOT NULL DEFAULT '',
  MA008 VARCHAR(4) NOT NULL DEFAULT '',
  MA009 VARCHAR(200) NOT NULL DEFAULT '');

-- Departments: code, name, manager.
CREATE TABLE IF NOT EXISTS CMSME (
  ME001 VARCHAR(10) NOT NULL PRIMARY KEY,
  ME002 VARCHAR(40) NOT NULL DEFAULT '',
  ME003 VARCHAR(30) NOT NULL DEFAULT '');

-- Salespersons: code, name, department, level (1 clerk .. 3 manager), phone.
CREATE TABLE IF NOT EXISTS CMSMK (
  MK001 VARCHAR(10) NOT NULL PRIMARY KEY,
  MK002 VARCHAR(30) NOT NULL DEFAULT '',
  MK003 VARCHAR(10) NOT NULL DEFAULT '',
  MK004 VARCHAR(1) NOT NULL DEFAULT '1',
  MK005 VARCHAR(30) NOT NULL DEFAULT '');

-- Currencies: code, name, exchange rate to the local currency, decimals.
CREATE TABLE IF NOT EXISTS CMSMF (
  MF001 VARCHAR(4) NOT NULL PRIMARY KEY,
  MF002 VARCHAR(30) NOT NULL DEFAULT '',
  MF003 NUMERIC(18,6) NOT NULL DEFAULT 1,
  MF004 INTEGER NOT NULL DEFAULT 2);

-- Users: code, name, mobile, e-mail, department.
CREATE TABLE IF NOT EXISTS QMRMA (
  MA001 VARCHAR(20) NOT NULL PRIMARY KEY,
  MA002 VARCHAR(30) NOT NULL DEFAULT '',
  MA003 VARCHAR(30) NOT NULL DEFAULT '',
  MA004 VARCHAR(80) NOT NULL DEFAULT '',
  MA005 VARCHAR(10) NOT NULL DEFAULT '');

-- System settings: name, description, value.
CREATE TABLE IF NOT EXISTS QMRINTMA (
  MA001 VARCHAR(40) NOT NULL PRIMARY KEY,
  MA002 VARCHAR(100) NOT NULL DEFAULT '',
  MA003 VARCHAR(255) NOT NULL DEFAULT '');

-- Phrases a user keeps for free-text fields: user, number, phrase.
CREATE TABLE IF NOT EXISTS QMRPH (
  PH001 VARCHAR(20) NOT NULL,
  PH002 INTEGER NOT NULL,
  PH003 VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (PH001, PH002));

-- Bad-debt entries of accounts receivable: entry number, customer, department,
-- salesperson, date of the bad-debt entry, currency, amount in that currency, exchange
-- rate, amount in the local currency, original invoice, note.
CREATE TABLE IF NOT EXISTS ACRBD (
  BD001 VARCHAR(20) NOT NULL PRIMARY KEY,
  BD002 VARCHAR(10) NOT NULL,
  BD003 VARCHAR(10) NOT NULL DEFAULT '',
  BD004 VARCHAR(10) NOT NULL DEFAULT '',
  BD005 VARCHAR(8) NOT NULL,
  BD006 VARCHAR(4) NOT NULL,
  BD007 NUMERIC(18,2) NOT NULL DEFAULT 0,
  BD008 NUMERIC(18,6) NOT NULL DEFAULT 1,
  BD009 NUMERIC(18,2) NOT NULL DEFAULT 0,
  BD010 VARCHAR(20) NOT NULL DEFAULT '',
  BD011 VARCHAR(200) NOT NULL DEFAULT '');

CREATE INDEX IF NOT EXISTS ACRBD_DATE ON ACRBD (BD005);
CREATE INDEX IF NOT EXISTS ACRBD_CUSTOMER ON ACRBD (BD002);
