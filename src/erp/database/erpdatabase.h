#pragma once

// The ERP's own database: schema, catalogue, messages and demo company, open to read-only
// queries.

#include "core/export.h"
#include "core/exception.h"
#include "core/variant.h"
#include "runtime/storageconfig.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

QLRP_INTERFACE_BEGIN

// The ERP's own database: programs, report defaults, footers and sign-offs, master data,
// users, system settings, company information, the host's messages and the bad-debt
// entries. It lives in the same database as the application server's tables (one
// SQLite file, or one PostgreSQL database), opened by the application server's storage
// so there is one place that knows how to reach either engine.
//
// On first open the tables are made from data/erp/schema.sql (compiled in, and run by
// the application server's schema routine), the catalogue and the messages are loaded
// from their files, and the demo company is generated. All of it runs in one
// transaction and only when the database does not hold it yet, so a client and a
// server starting together on one file do it once.
namespace qlrp::appserver {
class AppStorage;
}

namespace qlrp::erp {

class ErpError : public Exception {
public:
    explicit ErpError(const QString& text) : Exception(text) {}
    QString text() const { return Message(); }
};

// What a query answers: column names and rows of values (NULL as Variant::null()).
struct QueryRows {
    QStringList columns;
    QList<VariantList> rows;
    bool truncated = false;  // more rows existed than the caller allowed
};

// A value as a query answers it: NULL as Variant::null(), numbers as numbers, the rest
// as text.
Variant variantFromSql(const QVariant& v);

struct CatalogueEntry {
    QString table;
    QString key;
    QString title;
    QString querySql;   // one row for QueryData / CheckValue
    QString lookupSql;  // the lookup window's list
    QStringList lookupColumns;
};

// The demo company every new database gets.
inline constexpr const char* kDemoCompanyId = "REVevi60";
inline constexpr const char* kDemoDbName = "REVevi60";

// The language column of the message table that a database code page selects: "950"
// traditional Chinese (CHT), "437" English (ENG), anything else simplified Chinese (CHS).
QString languageOfCodePage(const QString& codePage);

// Empty when `sql` is one read-only query (SELECT or WITH, no ";" except at the end, no
// comments, no word that writes), else why it is refused. The statement is read with
// its quoted texts and names, as the engines read it (sqlcounter.cpp).
QString refuseUnlessSingleSelect(const QString& sql);

class ErpDatabase {
public:
    // Opens the storage and makes sure the ERP tables and the demo company are there.
    // `dataDir` holds catalogue.tsv and messages.tsv. Throws ErpError.
    explicit ErpDatabase(const appserver::StorageConfig& config, const QString& dataDir = defaultDataDir());
    ~ErpDatabase();
    ErpDatabase(const ErpDatabase&) = delete;
    ErpDatabase& operator=(const ErpDatabase&) = delete;

    // QLRP_ERP_DATA when set, else share/qlrp/erp next to the program, else the
    // source tree's data/erp.
    static QString defaultDataDir();
    // The storage the client uses: QLRP_APPSERVER_DB or the installation's profile
    // (as the application server chooses), else a SQLite file in the user's data folder.
    static appserver::StorageConfig defaultConfig();

    QSqlDatabase database() const;
    const appserver::StorageConfig& config() const { return m_config; }

    // Runs one read-only query with "?" bound to `binds` in order (missing ones bind as
    // empty texts, extra ones are ignored). The statement is checked first and then run
    // where it cannot write: SQLite on a connection switched to query_only once the demo
    // company is there, PostgreSQL in a read-only transaction that is rolled back.
    // Throws ErpError.
    QueryRows select(const QString& sql, const VariantList& binds = {}, int maxRows = kMaxRows);
    static constexpr int kMaxRows = 20000;

    std::optional<CatalogueEntry> catalogue(const QString& table, const QString& key);
    // The text of a message in a language ("CHS", "CHT", "ENG"); nullopt when unknown.
    std::optional<QString> message(const QString& type, const QString& id, const QString& lang);
    // Names and values of a company's system information, in their order.
    QList<std::pair<QString, QString>> sysInfo(const QString& companyId);
    bool knowsDatabase(const QString& dbName);
    bool knowsCompany(const QString& companyId);
    // Checks a user's password; when it matches, this process is signed in as that user
    // (its in-process server acts for the user, and TCP connections sign in as the user).
    // The refusal says only that the user or the password is wrong.
    std::optional<QString> signIn(const QString& user, const QString& company, const QString& password);

private:
    void prepare(const QString& dataDir);

    appserver::StorageConfig m_config;
    std::unique_ptr<appserver::AppStorage> m_storage;
};

// Fills the demo company into an open database (inside the caller's transaction).
// Deterministic: the same data on every machine and every run.
struct DemoCounts {
    int customers = 0;
    int departments = 0;
    int salespersons = 0;
    int currencies = 0;
    int badDebts = 0;
};
DemoCounts fillDemoCompany(QSqlDatabase db);
// Gives the users of QMRMA without a sign-in the documented demo passwords (the
// administrator DS its own), inside the caller's transaction; answers how many.
int fillDemoSignIns(QSqlDatabase db);

}  // namespace qlrp::erp

QLRP_INTERFACE_END
