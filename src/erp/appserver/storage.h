#pragma once

// The application server's storage on SQLite or PostgreSQL: schemes, jobs and their history,
// rights.

#include "core/export.h"
#include "core/exception.h"
#include "core/variant.h"
#include "runtime/storageconfig.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

QLRP_INTERFACE_BEGIN

// The application server's tables, the same on SQLite and PostgreSQL (defined in
// data/appserver/schema.sql, compiled in):
//   GENES              the ERP's condition schemes (the host's validator reads it too)
//   QLRP_JOB           one row per job request, the whole request kept as an encoded Variant
//   QLRP_JOB_HISTORY   every status a job went through
//   QLRP_RIGHTS        access rights per database, user and program ("*" matches any)
//   QLRP_JOB_SEQ       PostgreSQL: the sequence job keys come from (SQLite numbers the
//                      jobs itself), so servers sharing one database never hand out the
//                      same key
// Every statement is parameterized. One AppStorage is one database connection and may
// be used only by the thread that made it (a Qt SQL rule).
namespace qlrp::appserver {

class StorageError : public Exception {
public:
    explicit StorageError(const QString& text) : Exception(text) {}
    QString text() const { return Message(); }
};

// The statements of a schema script for one engine: comment lines dropped, lines marked
// "--@sqlite" or "--@postgresql" kept for that engine only, %BLOB% and %SERIAL% replaced
// by the engine's types, split at a ";" that ends a line (the ";" dropped).
QStringList schemaStatements(const QString& script, StorageConfig::Engine engine);
// Runs the schema script compiled into the program as the resource `resource` (":/...")
// on `db`, statement by statement, inside whatever transaction the caller holds. Throws
// StorageError "<what>: <the engine's error>".
void runSchemaScript(QSqlDatabase db, StorageConfig::Engine engine, const QString& resource, const QString& what);

struct SchemeRecord {
    QString name;        // NCONDITION
    QString user;        // CREATOR
    QString program;     // PROGRAMME
    QString fields;      // SCONDITION
    QString values;      // VCONDITION
    QString createDate;  // CREATE_DATE "yyyymmdd"
};

struct JobRecord {
    QString key;
    QString number;
    QString program;
    QString user;
    QString company;
    QString dbName;
    Variant request;
    QString kind;
    int genMode = 0;
    double runAt = 0;      // OLE date
    bool periodic = false;
    Variant schedule;      // periodic jobs only
    Variant dynDates;      // periodic jobs only
    QString status;
    QString messages;
    QString computerName;
    QString source;        // "Request" or "Request1"
    QString createdAt;
    QString updatedAt;
};

struct JobHistoryRecord {
    QString status;
    QString message;
    QString at;
};

struct RightsRecord {
    QString dbName = QStringLiteral("*");
    QString user = QStringLiteral("*");
    QString program = QStringLiteral("*");
    QString tokens;   // T1..T6, comma-separated
    QString item2;
    QString item3;
    QString item4;
    Variant item5;
};

// A user's sign-in data (QMRPW).
struct UserSignInRecord {
    QString user;
    QString passwordHash;  // argon2id in libsodium's text form; empty: cannot sign in
    QString role;          // "ADMIN" or empty
    QString changedAt;
};

class AppStorage {
public:
    // Opens the connection and makes the tables when they are missing. Throws StorageError.
    explicit AppStorage(const StorageConfig& config);
    ~AppStorage();
    AppStorage(const AppStorage&) = delete;
    AppStorage& operator=(const AppStorage&) = delete;

    const StorageConfig& config() const { return m_config; }
    QSqlDatabase database() const;

    // An open storage for `config` that the calling thread keeps for later callers, as a
    // server keeps its database connections: opening and checking the tables anew for
    // every client connection cost more than the client's own work. A SQLite file that
    // was removed or replaced since is opened afresh. Throws StorageError.
    static std::shared_ptr<AppStorage> pooled(const StorageConfig& config);

    // A statement on this connection prepared once and kept for the next run of the same
    // text (forward only, doubles in low precision); null when it cannot be prepared, with
    // the reason in `error`. Callers finish() it when done with its rows.
    QSqlQuery* prepared(const QString& sql, QString* error);

    // Schemes. The text results are empty on success, else say what went wrong.
    QList<SchemeRecord> schemes(const QString& user, const QString& program);
    QList<SchemeRecord> allSchemes();
    QString insertScheme(const SchemeRecord& r, bool replace);
    QString deleteScheme(const QString& name, const QString& user, const QString& program);
    QString renameScheme(const QString& oldName, const QString& newName, const QString& user,
                         const QString& program);

    // Jobs. insertJob stores `request` (job.request is not read: the request is not
    // copied on its way to the disk), fills key, number and the timestamps, commits,
    // and only then returns: a key the caller hands out is on disk.
    void insertJob(JobRecord& job, const Variant& request);
    // False when no job has that key.
    bool updateJobStatus(const QString& key, const QString& status, const QString& message, double at);
    std::optional<JobRecord> job(const QString& key);
    // The newest jobs; of `user` only when one is named.
    QList<JobRecord> jobs(int limit, const QString& user = QString());
    QList<JobHistoryRecord> jobHistory(const QString& key);

    // Rights: the most specific row matching the database, user and program.
    std::optional<RightsRecord> rights(const QString& dbName, const QString& user, const QString& program);
    void setRights(const RightsRecord& r);

    // Sign-in data of the ERP's users. setPasswordHash and setRole keep the other column.
    std::optional<UserSignInRecord> userSignIn(const QString& user);
    void setPasswordHash(const QString& user, const QString& hash);
    void setRole(const QString& user, const QString& role);
    // Tickets by their digest. ticketOwner answers [user, company] of a ticket not yet
    // expired at `now`, and drops the expired ones on the way.
    void storeTicket(const QString& digest, const QString& user, const QString& company, double expiresAt);
    std::optional<std::pair<QString, QString>> ticketOwner(const QString& digest, double now);

    // The key a job sequence number gets: eight digits, so that its first eight
    // characters (the job number's stem) are unique.
    static QString jobKeyFor(qint64 seq);

private:
    void createSchema();

    StorageConfig m_config;
    QString m_connectionName;
    quint64 m_fileIdentity = 0;  // SQLite: the file's device and inode when opened
    std::unique_ptr<QSqlQuery> m_insertJob;  // prepared once: on PostgreSQL a prepare is a round trip
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;
};

// Current local time as stored in the tables: "yyyy-MM-dd HH:mm:ss.zzz".
QString storageTimestamp(double oleDate);

}  // namespace qlrp::appserver

QLRP_INTERFACE_END
