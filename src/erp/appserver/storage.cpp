/*
 * Keeps the application server's own tables in SQLite or PostgreSQL through Qt SQL: filter schemes
 * (GENES), queued jobs with their status history, rights, users' sign-in rows and sign-in tickets.
 * Each AppStorage owns one named Qt database connection and creates the tables from a resource
 * script when it opens. A SQLite storage is shared within a thread through a thread-local pool,
 * which reopens it when the file at its path is replaced. Writes that read before they write run
 * inside a Transaction, which rolls back on any early return or exception; lone statements rely on
 * the engine's own commit. Frequent queries go through a per-storage cache of prepared statements,
 * and variant columns are stored in the wire encoding.
 */
#include "erp/appserver/storage.h"

#include "core/oledate.h"
#include "core/wire.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QThread>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sys/stat.h>

#include <map>

namespace qlrp::appserver {

namespace {

// Gives every AppStorage a connection name of its own across all threads, since QSqlDatabase looks
// connections up by name.
QAtomicInteger<quint64> g_connectionCounter;

// Device and inode of a file, 0 when it does not exist.
quint64 fileIdentity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    // The device is shifted up 40 bits and xored with the inode. A changed value means the path
    // now names a different file, and 0 means it names none.
    return (quint64(st.st_dev) << 40) ^ quint64(st.st_ino);
}

// The storages a thread keeps open. The main thread lets go of them when the
// application object goes (database drivers must still be there); other threads when
// they end.
struct StoragePool {
    std::map<QString, std::shared_ptr<AppStorage>> open;
    StoragePool() {
        // Only the main thread's pool registers the post routine, so its storages close while the
        // application object and its SQL drivers still exist. Other threads' pools go with their
        // thread_local storage when the thread ends.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            qAddPostRoutine([] { pool().open.clear(); });
    }
    static StoragePool& pool() {
        // One pool per thread, because a Qt SQL connection may only be used from the thread that
        // opened it.
        thread_local StoragePool p;
        return p;
    }
};

// Longest texts the key columns take; longer names are refused with a text rather than
// cut by one engine and kept whole by the other.
constexpr int kMaxNameLength = 200;
// Applies to user, program, company and database codes. checkSchemeKey, setRights and upsertSignIn
// refuse longer codes, while insertJob and storeTicket cut them to this length.
constexpr int kMaxIdLength = 60;

// A null QString binds as SQL NULL; the tables want empty texts instead.
QVariant text(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// An empty variant is stored as no bytes, which decode reads back as an empty variant.
QByteArray encode(const Variant& v) { return v.isEmpty() ? QByteArray() : wire::encodeVariant(v); }

Variant decode(const QVariant& column) {
    const QByteArray bytes = column.toByteArray();
    // A NULL column and an empty blob both read back as an empty Variant.
    if (column.isNull() || bytes.isEmpty()) return {};
    try {
        return wire::decodeVariant(bytes);
    } catch (const wire::WireError& e) {
        // Bytes that cannot be decoded become a StorageError, the one error type callers of this
        // storage catch.
        throw StorageError(QStringLiteral("stored value cannot be read: %1").arg(e.message()));
    }
}

[[noreturn]] void fail(const QSqlQuery& q, const QString& what) {
    // The driver's error text follows the step name, e.g. "reading rights: " and then the driver's
    // message.
    throw StorageError(QStringLiteral("%1: %2").arg(what, q.lastError().text()));
}

}  // namespace

QString storageTimestamp(double oleDate) {
    // Fixed-width text with milliseconds, so that string order is time order in both engines.
    return oledate::toQDateTime(oleDate).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// A write transaction that rolls back unless committed. SQLite takes the write lock at
// the start (BEGIN IMMEDIATE): two connections that both read first and then write
// would otherwise deadlock, and the busy timeout could not help.
class Transaction {
public:
    // The transaction begins in the constructor. If BEGIN fails the constructor throws, no
    // destructor runs, and so no ROLLBACK is sent for it.
    Transaction(QSqlDatabase db, bool sqlite) : m_db(std::move(db)) {
        QSqlQuery q(m_db);
        if (!q.exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"))) fail(q, QStringLiteral("begin"));
    }
    ~Transaction() {
        // Runs on any early return or exception; the result of the ROLLBACK is not checked.
        if (!m_done) QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    }
    void commit() {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("COMMIT"))) fail(q, QStringLiteral("commit"));
        // m_done is set only after COMMIT succeeds, so a failed commit is still rolled back by the
        // destructor.
        m_done = true;
    }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

AppStorage::AppStorage(const StorageConfig& config) : m_config(config) {
    // The counter moves on even when the constructor then throws, so no name is ever used twice.
    m_connectionName = QStringLiteral("qlrp_appserver_%1").arg(++g_connectionCounter);
    const bool sqlite = config.engine == StorageConfig::Engine::SQLite;
    if (!config.valid()) throw StorageError(QStringLiteral("no storage configured: ") + config.error);
    {
        // The inner block ends db's life before removeDatabase runs, since Qt expects no handle to
        // a connection to remain when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"),
                                                    m_connectionName);
        if (sqlite) {
            QDir().mkpath(QFileInfo(config.sqlitePath).absolutePath());
            db.setDatabaseName(config.sqlitePath);
            // Waits up to 15 s for another connection's lock before an error is returned.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        } else {
            config.applyPostgresTo(db);
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        }
        if (!db.open()) {
            const QString err = db.lastError().text();
            // The handle is dropped before removeDatabase for the same reason.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw StorageError(QStringLiteral("cannot open %1: %2").arg(config.describe(), err));
        }
    }
    try {
        createSchema();
    } catch (...) {
        // A half-built object gets no destructor, so the connection is closed and unregistered
        // here before the error goes on.
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
    // Read after open and schema creation have made the file, so that pooled can later tell
    // whether the path still names the same file.
    if (sqlite) m_fileIdentity = fileIdentity(config.sqlitePath);
}

std::shared_ptr<AppStorage> AppStorage::pooled(const StorageConfig& config) {
    // A kept PostgreSQL connection would not notice a database server restart; those
    // are opened per caller as before.
    if (config.engine != StorageConfig::Engine::SQLite) return std::make_shared<AppStorage>(config);
    // The pool is keyed by describe(), so configurations with the same description share one
    // storage in a thread.
    const QString key = config.describe();
    auto& open = StoragePool::pool().open;
    auto it = open.find(key);
    if (it != open.end()) {
        // A file that was deleted (identity 0) or replaced since opening drops the pooled storage
        // and opens a new one. Erasing drops only the pool's reference, and other holders keep
        // theirs alive.
        if (fileIdentity(config.sqlitePath) == it->second->m_fileIdentity) return it->second;
        open.erase(it);
    }
    auto storage = std::make_shared<AppStorage>(config);
    open[key] = storage;
    return storage;
}

QSqlQuery* AppStorage::prepared(const QString& sql, QString* error) {
    // The cache is keyed by SQL text, and the same text always returns the same QSqlQuery. A
    // caller must finish it before any other use of that text on this storage.
    if (auto it = m_prepared.constFind(sql); it != m_prepared.constEnd()) return it->get();
    // The dialogs ask the same few questions again and again; parsing them anew each time
    // cost more than running them. Texts made up on the fly must not grow this without end.
    if (m_prepared.size() >= 128) m_prepared.clear();
    auto q = std::make_shared<QSqlQuery>(database());
    q->setForwardOnly(true);
    // Numbers come back as double rather than as exact decimal strings.
    q->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q->prepare(sql)) {
        *error = q->lastError().text();
        return nullptr;
    }
    m_prepared.insert(sql, q);
    return q.get();
}

AppStorage::~AppStorage() {
    // The queries hold the connection, so they are destroyed before it closes.
    m_insertJob.reset();
    m_prepared.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase AppStorage::database() const { return QSqlDatabase::database(m_connectionName, false); }

// Splits a script into statements for one engine. For SQLite, the line "CREATE TABLE T (ID
// %SERIAL%);" becomes "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT)". A line ending in
// --@postgresql is dropped, and a line ending in --@sqlite loses the marker and is kept.
QStringList schemaStatements(const QString& script, StorageConfig::Engine engine) {
    const bool sqlite = engine == StorageConfig::Engine::SQLite;
    const QLatin1String mine(sqlite ? "--@sqlite" : "--@postgresql");
    const QLatin1String other(sqlite ? "--@postgresql" : "--@sqlite");
    QStringList out;
    QString current;
    for (QString line : script.split(QLatin1Char('\n'))) {
        QString t = line.trimmed();
        // Comment lines are dropped before the marker test, so a marked line must start with SQL,
        // not with --.
        if (t.isEmpty() || t.startsWith(QLatin1String("--"))) continue;
        if (t.endsWith(other)) continue;
        if (t.endsWith(mine)) {
            line = t.chopped(mine.size()).trimmed();
            t = line;
        }
        current += line + QLatin1Char('\n');
        // A statement ends at a line whose trimmed text ends in ';'. That semicolon is removed,
        // and a ';' inside a line splits nothing.
        if (t.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    // A last statement without a closing ';' is still kept.
    if (!current.trimmed().isEmpty()) out << current.trimmed();
    for (QString& st : out) {
        // The placeholders are replaced after the split, in every statement.
        st.replace(QLatin1String("%BLOB%"), sqlite ? QLatin1String("BLOB") : QLatin1String("BYTEA"));
        st.replace(QLatin1String("%SERIAL%"),
                   sqlite ? QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT") : QLatin1String("BIGSERIAL PRIMARY KEY"));
    }
    return out;
}

void runSchemaScript(QSqlDatabase db, StorageConfig::Engine engine, const QString& resource, const QString& what) {
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly)) throw StorageError(QStringLiteral("cannot read %1: %2").arg(resource, f.errorString()));
    // Statements run one by one and the first failure throws; the caller's transaction decides
    // what happens to the earlier ones.
    for (const QString& statement : schemaStatements(QString::fromUtf8(f.readAll()), engine)) {
        QSqlQuery q(db);
        if (!q.exec(statement)) fail(q, what);
    }
}

void AppStorage::createSchema() {
    QSqlDatabase db = database();
    const bool sqlite = m_config.engine == StorageConfig::Engine::SQLite;
    auto run = [&](const QString& statement) {
        QSqlQuery q(db);
        if (!q.exec(statement)) fail(q, QStringLiteral("preparing the tables"));
    };
    if (sqlite) {
        // WAL lets readers go on while a job is written; FULL makes every commit reach
        // the disk before the key goes out, so a crash or power cut loses no
        // acknowledged job.
        run(QStringLiteral("PRAGMA journal_mode=WAL"));
        run(QStringLiteral("PRAGMA synchronous=FULL"));
    } else if (!m_config.schema.isEmpty()) {
        // Identifiers cannot be bound as parameters: accept plain names only.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
        // The schema name is pasted into SQL text below, so only names of 1 to 63 letters, digits
        // and underscores that do not start with a digit pass.
        if (!plain.match(m_config.schema).hasMatch())
            throw StorageError(QStringLiteral("schema name \"%1\" is not a plain identifier").arg(m_config.schema));
    }

    Transaction t(db, sqlite);
    if (!sqlite) {
        // Servers starting together against one database would race on the catalogue.
        run(QStringLiteral("SELECT pg_advisory_xact_lock(4404281)"));
        if (!m_config.schema.isEmpty()) {
            run(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + m_config.schema);
            // A SET without LOCAL lasts for the rest of the connection's session once committed,
            // so every later unqualified table name on this storage resolves in the schema.
            run(QStringLiteral("SET search_path TO ") + m_config.schema);
        }
    }
    runSchemaScript(db, m_config.engine, QStringLiteral(":/qlrp/appserver/schema.sql"),
                    QStringLiteral("preparing the tables"));
    t.commit();
}

// ---- Schemes ---------------------------------------------------------------------------

namespace {

// Columns come in the order of kSchemeColumns.
SchemeRecord schemeFrom(const QSqlQuery& q) {
    SchemeRecord r;
    r.name = q.value(0).toString();
    r.user = q.value(1).toString();
    r.program = q.value(2).toString();
    r.fields = q.value(3).toString();
    r.values = q.value(4).toString();
    r.createDate = q.value(5).toString();
    return r;
}

const char* const kSchemeColumns = "NCONDITION, CREATOR, PROGRAMME, SCONDITION, VCONDITION, CREATE_DATE";

QString checkSchemeKey(const QString& name, const QString& user, const QString& program) {
    // Returns a message for the dialog, or an empty text when the key can be used; no SQL runs
    // before this check.
    if (name.trimmed().isEmpty()) return QStringLiteral("The scheme name is empty");
    if (name.size() > kMaxNameLength)
        return QStringLiteral("The scheme name is longer than %1 characters").arg(kMaxNameLength);
    if (user.isEmpty() || program.isEmpty()) return QStringLiteral("A scheme needs a user and a program");
    if (user.size() > kMaxIdLength || program.size() > kMaxIdLength)
        return QStringLiteral("User or program code is longer than %1 characters").arg(kMaxIdLength);
    return {};
}

}  // namespace

QList<SchemeRecord> AppStorage::schemes(const QString& user, const QString& program) {
    // Asked each time a dialog shows.
    static const QString sql = QStringLiteral("SELECT %1 FROM GENES WHERE CREATOR = ? AND PROGRAMME = ? ORDER BY NCONDITION")
                                   .arg(QLatin1String(kSchemeColumns));
    QString error;
    // Taken from the statement cache; the scope guard finishes it on every exit, so the next
    // caller starts with a clean statement.
    QSqlQuery* statement = prepared(sql, &error);
    if (!statement) throw StorageError(QStringLiteral("reading schemes: ") + error);
    QSqlQuery& q = *statement;
    const auto done = qScopeGuard([&] { q.finish(); });
    q.bindValue(0, text(user));
    q.bindValue(1, text(program));
    if (!q.exec()) fail(q, QStringLiteral("reading schemes"));
    QList<SchemeRecord> out;
    while (q.next()) out << schemeFrom(q);
    return out;
}

QList<SchemeRecord> AppStorage::allSchemes() {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // Not cached: only the full listing reads it.
    if (!q.exec(QStringLiteral("SELECT %1 FROM GENES ORDER BY PROGRAMME, CREATOR, NCONDITION")
                    .arg(QLatin1String(kSchemeColumns))))
        fail(q, QStringLiteral("reading schemes"));
    QList<SchemeRecord> out;
    while (q.next()) out << schemeFrom(q);
    return out;
}

QString AppStorage::insertScheme(const SchemeRecord& r, bool replace) {
    // Key problems and a failed write come back as text, while a failed existence check throws.
    if (QString e = checkSchemeKey(r.name, r.user, r.program); !e.isEmpty()) return e;
    const bool sqlite = m_config.engine == StorageConfig::Engine::SQLite;
    Transaction t(database(), sqlite);
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM GENES WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?"));
    q.addBindValue(r.name);
    q.addBindValue(r.user);
    q.addBindValue(r.program);
    if (!q.exec() || !q.next()) fail(q, QStringLiteral("saving scheme"));
    const bool exists = q.value(0).toLongLong() > 0;
    q.finish();  // a statement still open would keep SQLite from committing
    // Returning here leaves the Transaction to roll back; nothing was written yet.
    if (exists && !replace) return QStringLiteral("A scheme named \"%1\" already exists").arg(r.name);
    QSqlQuery w(database());
    if (exists) {
        w.prepare(QStringLiteral("UPDATE GENES SET SCONDITION = ?, VCONDITION = ?, CREATE_DATE = ?"
                                 " WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?"));
        w.addBindValue(text(r.fields));
        w.addBindValue(text(r.values));
        // Only the first 8 characters of createDate are stored.
        w.addBindValue(text(r.createDate.left(8)));
        w.addBindValue(r.name);
        w.addBindValue(r.user);
        w.addBindValue(r.program);
    } else {
        w.prepare(QStringLiteral("INSERT INTO GENES (%1) VALUES (?, ?, ?, ?, ?, ?)").arg(QLatin1String(kSchemeColumns)));
        w.addBindValue(r.name);
        w.addBindValue(r.user);
        w.addBindValue(r.program);
        w.addBindValue(text(r.fields));
        w.addBindValue(text(r.values));
        w.addBindValue(text(r.createDate.left(8)));
    }
    // A failed write returns its message, and the destructor rolls the transaction back.
    if (!w.exec()) return QStringLiteral("Saving scheme \"%1\" failed: %2").arg(r.name, w.lastError().text());
    t.commit();
    return {};
}

QString AppStorage::deleteScheme(const QString& name, const QString& user, const QString& program) {
    if (QString e = checkSchemeKey(name, user, program); !e.isEmpty()) return e;
    QSqlQuery q(database());
    q.prepare(QStringLiteral("DELETE FROM GENES WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?"));
    q.addBindValue(name);
    q.addBindValue(user);
    q.addBindValue(program);
    if (!q.exec()) return QStringLiteral("Deleting scheme \"%1\" failed: %2").arg(name, q.lastError().text());
    // A lone statement with no transaction; zero rows deleted is reported as a missing scheme.
    if (q.numRowsAffected() == 0) return QStringLiteral("There is no scheme named \"%1\"").arg(name);
    return {};
}

QString AppStorage::renameScheme(const QString& oldName, const QString& newName, const QString& user,
                                 const QString& program) {
    if (QString e = checkSchemeKey(oldName, user, program); !e.isEmpty()) return e;
    if (QString e = checkSchemeKey(newName, user, program); !e.isEmpty()) return e;
    // An unchanged name is a success, once both names have passed the checks.
    if (oldName == newName) return {};
    const bool sqlite = m_config.engine == StorageConfig::Engine::SQLite;
    Transaction t(database(), sqlite);
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM GENES WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?"));
    q.addBindValue(newName);
    q.addBindValue(user);
    q.addBindValue(program);
    if (!q.exec() || !q.next()) fail(q, QStringLiteral("renaming scheme"));
    const bool taken = q.value(0).toLongLong() > 0;
    q.finish();
    // A name this user already uses for this program is refused, and the transaction rolls back.
    if (taken) return QStringLiteral("A scheme named \"%1\" already exists").arg(newName);
    QSqlQuery w(database());
    w.prepare(QStringLiteral("UPDATE GENES SET NCONDITION = ? WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?"));
    w.addBindValue(newName);
    w.addBindValue(oldName);
    w.addBindValue(user);
    w.addBindValue(program);
    if (!w.exec()) return QStringLiteral("Renaming scheme \"%1\" failed: %2").arg(oldName, w.lastError().text());
    // Zero rows means the old name does not exist, and the transaction rolls back.
    if (w.numRowsAffected() == 0) return QStringLiteral("There is no scheme named \"%1\"").arg(oldName);
    t.commit();
    return {};
}

// ---- Jobs ------------------------------------------------------------------------------

QString AppStorage::jobKeyFor(qint64 seq) { return QStringLiteral("%1").arg(seq, 8, 10, QLatin1Char('0')); }

void AppStorage::insertJob(JobRecord& job, const Variant& requestValue) {
    const bool sqlite = m_config.engine == StorageConfig::Engine::SQLite;
    QByteArray request, schedule, dyn;
    // All encoding happens before any SQL, so a value that cannot be encoded fails without
    // touching the database.
    try {
        request = wire::encodeVariant(requestValue);
        schedule = encode(job.schedule);
        dyn = encode(job.dynDates);
    } catch (const wire::WireError& e) {
        throw StorageError(QStringLiteral("the job request cannot be stored: %1").arg(e.message()));
    }
    // Both stamps hold the same moment at insert.
    job.createdAt = job.updatedAt = storageTimestamp(oledate::now());

    // One statement on its own: the engine commits it (and SQLite syncs it to disk)
    // before it returns, which is all the durability the key needs, in one round trip.
    if (!m_insertJob) {
        // Prepared on first use and kept for the life of the storage.
        m_insertJob = std::make_unique<QSqlQuery>(database());
        const QString insert = QStringLiteral(
            "INSERT INTO QLRP_JOB (PROGRAM, USER_ID, COMPANY_ID, DB_NAME, REQUEST, KIND, GEN_MODE, RUN_AT, PERIODIC,"
            " SCHEDULE, DYN_DATES, STATUS, MESSAGES, COMPUTER_NAME, SOURCE, CREATED_AT, UPDATED_AT)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // PostgreSQL hands the new sequence back as a result row; SQLite gives it as the last
        // insert id.
        if (!m_insertJob->prepare(sqlite ? insert : insert + QStringLiteral(" RETURNING JOB_SEQ"))) {
            // The failed query is moved out so fail can still read its error after the member is
            // reset, which lets the next call prepare again.
            const QSqlQuery failed = std::move(*m_insertJob);
            m_insertJob.reset();
            fail(failed, QStringLiteral("storing the job"));
        }
    }
    QSqlQuery& q = *m_insertJob;
    // A null of byte type, so an empty schedule binds as a NULL blob and decode reads it back as
    // empty.
    const QVariant noBlob(QMetaType(QMetaType::QByteArray));
    // Texts are cut to the column widths rather than refused: codes to 60, kind to 10 and computer
    // name to 64 characters.
    const QVariant values[] = {text(job.program.left(kMaxIdLength)),
                               text(job.user.left(kMaxIdLength)),
                               text(job.company.left(kMaxIdLength)),
                               text(job.dbName.left(kMaxIdLength)),
                               request,
                               text(job.kind.left(10)),
                               job.genMode,
                               job.runAt,
                               job.periodic ? QStringLiteral("Y") : QStringLiteral("N"),
                               schedule.isEmpty() ? noBlob : QVariant(schedule),
                               dyn.isEmpty() ? noBlob : QVariant(dyn),
                               text(job.status),
                               text(job.messages),
                               text(job.computerName.left(64)),
                               text(job.source),
                               job.createdAt,
                               job.updatedAt};
    for (int i = 0; i < int(std::size(values)); ++i) q.bindValue(i, values[i]);
    if (!q.exec()) fail(q, QStringLiteral("storing the job"));
    qint64 seq = 0;
    if (sqlite) {
        seq = q.lastInsertId().toLongLong();
    } else {
        if (!q.next()) fail(q, QStringLiteral("storing the job"));
        seq = q.value(0).toLongLong();
    }
    // Finishing releases the result so the kept statement can run again on the next call.
    q.finish();
    if (seq <= 0) throw StorageError(QStringLiteral("storing the job: the database gave no job number"));
    // Sequence 42 gives the key "00000042" and the number "000000420001". A sequence of more than
    // 8 digits gives a longer key, and the number keeps only its first 8 characters.
    job.key = jobKeyFor(seq);
    job.number = job.key.left(8) + QStringLiteral("0001");
}

namespace {

// The sequence number a key stands for; 0 for a text that is no key.
qint64 seqOfKey(const QString& key) {
    // Keys are 8 to 19 digits, the widths jobKeyFor gives positive qint64 values. "00000042" gives
    // 42, while "42" and "0000004a" give 0. So does a 19-digit text beyond the qint64 range,
    // because toLongLong returns 0 when it cannot convert.
    if (key.size() < 8 || key.size() > 19) return 0;
    for (QChar c : key)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    return key.toLongLong();
}

}  // namespace

bool AppStorage::updateJobStatus(const QString& key, const QString& status, const QString& message, double at) {
    // A text that is no key updates nothing and returns false.
    if (seqOfKey(key) == 0) return false;
    const bool sqlite = m_config.engine == StorageConfig::Engine::SQLite;
    const QString stamp = storageTimestamp(at);
    Transaction t(database(), sqlite);
    QSqlQuery q(database());
    q.prepare(QStringLiteral("UPDATE QLRP_JOB SET STATUS = ?, MESSAGES = ?, UPDATED_AT = ? WHERE JOB_SEQ = ?"));
    q.addBindValue(text(status));
    q.addBindValue(text(message));
    q.addBindValue(stamp);
    q.addBindValue(seqOfKey(key));
    if (!q.exec()) fail(q, QStringLiteral("updating the job"));
    // No such job: false is returned, and the transaction rolls back without a history row.
    if (q.numRowsAffected() == 0) return false;
    QSqlQuery h(database());
    // The history row is written in the same transaction as the status, so either both are kept or
    // neither is.
    h.prepare(QStringLiteral("INSERT INTO QLRP_JOB_HISTORY (JOB_KEY, STATUS, MESSAGE, AT) VALUES (?, ?, ?, ?)"));
    h.addBindValue(key);
    h.addBindValue(text(status));
    h.addBindValue(text(message));
    h.addBindValue(stamp);
    if (!h.exec()) fail(h, QStringLiteral("updating the job"));
    t.commit();
    return true;
}

namespace {

const char* const kJobColumns =
    "JOB_KEY, JOB_NO, PROGRAM, USER_ID, COMPANY_ID, DB_NAME, REQUEST, KIND, GEN_MODE, RUN_AT, PERIODIC,"
    " SCHEDULE, DYN_DATES, STATUS, MESSAGES, COMPUTER_NAME, SOURCE, CREATED_AT, UPDATED_AT";

JobRecord jobFrom(const QSqlQuery& q, bool withRequest) {
    JobRecord j;
    j.key = q.value(0).toString();
    j.number = q.value(1).toString();
    j.program = q.value(2).toString();
    j.user = q.value(3).toString();
    j.company = q.value(4).toString();
    j.dbName = q.value(5).toString();
    // Only job() decodes the request, schedule and dynamic dates; the listing in jobs() leaves
    // them empty.
    if (withRequest) j.request = decode(q.value(6));
    j.kind = q.value(7).toString();
    j.genMode = q.value(8).toInt();
    j.runAt = q.value(9).toDouble();
    j.periodic = q.value(10).toString() == QLatin1String("Y");
    if (withRequest) {
        j.schedule = decode(q.value(11));
        j.dynDates = decode(q.value(12));
    }
    j.status = q.value(13).toString();
    j.messages = q.value(14).toString();
    j.computerName = q.value(15).toString();
    j.source = q.value(16).toString();
    j.createdAt = q.value(17).toString();
    j.updatedAt = q.value(18).toString();
    return j;
}

}  // namespace

std::optional<JobRecord> AppStorage::job(const QString& key) {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM QLRP_JOB WHERE JOB_SEQ = ?").arg(QLatin1String(kJobColumns)));
    // A text that is no key looks up sequence 0, which insertJob never hands out, so nothing is
    // found.
    q.addBindValue(seqOfKey(key));
    if (!q.exec()) fail(q, QStringLiteral("reading the job"));
    if (!q.next()) return std::nullopt;
    return jobFrom(q, true);
}

QList<JobRecord> AppStorage::jobs(int limit, const QString& user) {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // A null user lists every user's jobs, while an empty but non-null user filters on the empty
    // code.
    q.prepare(QStringLiteral("SELECT %1 FROM QLRP_JOB%2 ORDER BY JOB_SEQ DESC LIMIT ?")
                  .arg(QLatin1String(kJobColumns), user.isNull() ? QString() : QStringLiteral(" WHERE USER_ID = ?")));
    if (!user.isNull()) q.addBindValue(user);
    // The limit is held to 1 to 100000, so 0 or a negative limit still returns one job.
    q.addBindValue(qBound(1, limit, 100000));
    if (!q.exec()) fail(q, QStringLiteral("reading jobs"));
    QList<JobRecord> out;
    while (q.next()) out << jobFrom(q, false);
    return out;
}

QList<JobHistoryRecord> AppStorage::jobHistory(const QString& key) {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // History rows are found by key text and come in insertion order.
    q.prepare(QStringLiteral("SELECT STATUS, MESSAGE, AT FROM QLRP_JOB_HISTORY WHERE JOB_KEY = ? ORDER BY ID"));
    q.addBindValue(key);
    if (!q.exec()) fail(q, QStringLiteral("reading the job history"));
    QList<JobHistoryRecord> out;
    while (q.next()) out << JobHistoryRecord{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    return out;
}

// ---- Rights ----------------------------------------------------------------------------

std::optional<RightsRecord> AppStorage::rights(const QString& dbName, const QString& user, const QString& program) {
    QString error;
    // Fetches every row that matches each of the three codes exactly or through '*', which is at
    // most eight combinations per call.
    QSqlQuery* statement = prepared(QStringLiteral(
        "SELECT DB_NAME, USER_ID, PROGRAM, TOKENS, ITEM2, ITEM3, ITEM4, ITEM5 FROM QLRP_RIGHTS"
        " WHERE DB_NAME IN (?, '*') AND USER_ID IN (?, '*') AND PROGRAM IN (?, '*')"), &error);
    if (!statement) throw StorageError(QStringLiteral("reading rights: ") + error);
    QSqlQuery& q = *statement;
    const auto done = qScopeGuard([&] { q.finish(); });
    q.bindValue(0, text(dbName));
    q.bindValue(1, text(user));
    q.bindValue(2, text(program));
    if (!q.exec()) fail(q, QStringLiteral("reading rights"));
    std::optional<RightsRecord> best;
    int bestScore = -1;
    while (q.next()) {
        // A row for the user outranks one for the program, which outranks one for the
        // database: a user's own rights are what an administrator set last and meant.
        const int score = (q.value(1).toString() != QLatin1String("*") ? 4 : 0) +
                          (q.value(2).toString() != QLatin1String("*") ? 2 : 0) +
                          (q.value(0).toString() != QLatin1String("*") ? 1 : 0);
        // Ties keep the first row read. For example, a row (*, user, *) scores 4 and a row (db, *,
        // program) scores 3, so the user's row wins.
        if (score <= bestScore) continue;
        bestScore = score;
        RightsRecord r;
        r.dbName = q.value(0).toString();
        r.user = q.value(1).toString();
        r.program = q.value(2).toString();
        r.tokens = q.value(3).toString();
        r.item2 = q.value(4).toString();
        r.item3 = q.value(5).toString();
        r.item4 = q.value(6).toString();
        // Element 5 is a wire-encoded variant, while the other items are plain text.
        r.item5 = decode(q.value(7));
        best = r;
    }
    return best;
}

void AppStorage::setRights(const RightsRecord& r) {
    // '*' is an ordinary value here and is stored as is; rights() is what treats it as a wildcard.
    for (const QString& id : {r.dbName, r.user, r.program})
        if (id.isEmpty() || id.size() > kMaxIdLength)
            throw StorageError(QStringLiteral("database, user and program must be 1 to %1 characters (\"*\" for any)")
                                   .arg(kMaxIdLength));
    QByteArray item5;
    try {
        item5 = encode(r.item5);
    } catch (const wire::WireError& e) {
        throw StorageError(QStringLiteral("element 5 cannot be stored: %1").arg(e.message()));
    }
    const bool sqlite = m_config.engine == StorageConfig::Engine::SQLite;
    Transaction t(database(), sqlite);
    QSqlQuery d(database());
    // The delete and the insert share one transaction, so an existing row for the same three codes
    // is replaced.
    d.prepare(QStringLiteral("DELETE FROM QLRP_RIGHTS WHERE DB_NAME = ? AND USER_ID = ? AND PROGRAM = ?"));
    d.addBindValue(r.dbName);
    d.addBindValue(r.user);
    d.addBindValue(r.program);
    if (!d.exec()) fail(d, QStringLiteral("storing rights"));
    QSqlQuery q(database());
    q.prepare(QStringLiteral("INSERT INTO QLRP_RIGHTS (DB_NAME, USER_ID, PROGRAM, TOKENS, ITEM2, ITEM3, ITEM4, ITEM5)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(r.dbName);
    q.addBindValue(r.user);
    q.addBindValue(r.program);
    // Tokens are cut to 200 characters.
    q.addBindValue(text(r.tokens.left(200)));
    q.addBindValue(text(r.item2));
    q.addBindValue(text(r.item3));
    q.addBindValue(text(r.item4));
    q.addBindValue(item5.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(item5));
    if (!q.exec()) fail(q, QStringLiteral("storing rights"));
    t.commit();
}

// ---- Sign-in ---------------------------------------------------------------------------

std::optional<UserSignInRecord> AppStorage::userSignIn(const QString& user) {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // One row per user, holding the hash, the role and the time of the last password change.
    q.prepare(QStringLiteral("SELECT USER_ID, PASSWORD_HASH, ROLE, CHANGED_AT FROM QMRPW WHERE USER_ID = ?"));
    q.addBindValue(text(user));
    if (!q.exec()) fail(q, QStringLiteral("reading the sign-in"));
    if (!q.next()) return std::nullopt;
    return UserSignInRecord{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

namespace {

// Writes one column of a user's QMRPW row, making the row when there is none.
void upsertSignIn(QSqlDatabase db, bool sqlite, const QString& user, const char* column, const QString& value) {
    if (user.isEmpty() || user.size() > kMaxIdLength)
        throw StorageError(QStringLiteral("a user code must be 1 to %1 characters").arg(kMaxIdLength));
    Transaction t(db, sqlite);
    const QString now = storageTimestamp(oledate::now());
    // Only a password change stamps CHANGED_AT; a role change leaves it as it was.
    const bool password = qstrcmp(column, "PASSWORD_HASH") == 0;
    QSqlQuery u(db);
    u.prepare(QStringLiteral("UPDATE QMRPW SET %1 = ?%2 WHERE USER_ID = ?")
                  .arg(QLatin1String(column), password ? QStringLiteral(", CHANGED_AT = ?") : QString()));
    u.addBindValue(text(value));
    if (password) u.addBindValue(now);
    u.addBindValue(user);
    if (!u.exec()) fail(u, QStringLiteral("storing the sign-in"));
    // Zero rows updated means the user has no row yet, so one is inserted within the same
    // transaction.
    if (u.numRowsAffected() == 0) {
        QSqlQuery i(db);
        i.prepare(QStringLiteral("INSERT INTO QMRPW (USER_ID, %1, CHANGED_AT) VALUES (?, ?, ?)").arg(QLatin1String(column)));
        i.addBindValue(user);
        i.addBindValue(text(value));
        // A row first made by setRole starts with an empty CHANGED_AT.
        i.addBindValue(password ? now : QString(QLatin1String("")));
        if (!i.exec()) fail(i, QStringLiteral("storing the sign-in"));
    }
    t.commit();
}

}  // namespace

void AppStorage::setPasswordHash(const QString& user, const QString& hash) {
    upsertSignIn(database(), m_config.engine == StorageConfig::Engine::SQLite, user, "PASSWORD_HASH", hash);
}

void AppStorage::setRole(const QString& user, const QString& role) {
    upsertSignIn(database(), m_config.engine == StorageConfig::Engine::SQLite, user, "ROLE", role);
}

void AppStorage::storeTicket(const QString& digest, const QString& user, const QString& company, double expiresAt) {
    // Expired tickets go as new ones come, so the table holds only the living.
    QSqlQuery d(database());
    // Every store first deletes the tickets already past their expiry.
    d.prepare(QStringLiteral("DELETE FROM QLRP_TICKET WHERE EXPIRES_AT < ?"));
    d.addBindValue(oledate::now());
    // The purge and the insert run without a transaction, so the purge stays even when the insert
    // fails.
    if (!d.exec()) fail(d, QStringLiteral("dropping expired tickets"));
    QSqlQuery q(database());
    q.prepare(QStringLiteral("INSERT INTO QLRP_TICKET (TICKET_DIGEST, USER_ID, COMPANY_ID, EXPIRES_AT) VALUES (?, ?, ?, ?)"));
    q.addBindValue(digest);
    q.addBindValue(text(user.left(kMaxIdLength)));
    q.addBindValue(text(company.left(kMaxIdLength)));
    q.addBindValue(expiresAt);
    if (!q.exec()) fail(q, QStringLiteral("storing the ticket"));
}

std::optional<std::pair<QString, QString>> AppStorage::ticketOwner(const QString& digest, double now) {
    QSqlQuery d(database());
    d.prepare(QStringLiteral("DELETE FROM QLRP_TICKET WHERE EXPIRES_AT < ?"));
    d.addBindValue(now);
    if (!d.exec()) fail(d, QStringLiteral("dropping expired tickets"));
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // The expiry is checked again in the query, so a ticket still works at exactly its expiry
    // moment.
    q.prepare(QStringLiteral("SELECT USER_ID, COMPANY_ID FROM QLRP_TICKET WHERE TICKET_DIGEST = ? AND EXPIRES_AT >= ?"));
    q.addBindValue(digest);
    q.addBindValue(now);
    if (!q.exec()) fail(q, QStringLiteral("reading the ticket"));
    if (!q.next()) return std::nullopt;
    return std::pair{q.value(0).toString(), q.value(1).toString()};
}

}  // namespace qlrp::appserver
