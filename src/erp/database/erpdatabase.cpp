#include "erp/database/erpdatabase.h"

#include "core/platform.h"
#include "erp/appserver/session.h"
#include "erp/appserver/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

namespace qlrp::erp {

namespace {

// Bumped when the demo company changes shape; a database holding another version is
// left as it is (its owner may have edited it), the client only reads it.
constexpr const char* kDemoVersion = "1";

[[noreturn]] void fail(const QSqlQuery& q, const QString& what) {
    throw ErpError(QStringLiteral("%1: %2").arg(what, q.lastError().text()));
}

void exec(QSqlDatabase db, const QString& sql, const QString& what) {
    QSqlQuery q(db);
    if (!q.exec(sql)) fail(q, what);
}

QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw ErpError(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    return QString::fromUtf8(f.readAll());
}

// The lines of a tab-separated file without comments and blank lines.
QList<QStringList> readTable(const QString& path, int columns) {
    QList<QStringList> rows;
    int lineNo = 0;
    for (const QString& line : readText(path).split(QLatin1Char('\n'))) {
        ++lineNo;
        QString l = line;
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        if (l.trimmed().isEmpty() || l.startsWith(QLatin1Char('#'))) continue;
        QStringList cells = l.split(QLatin1Char('\t'));
        if (cells.size() > columns)
            throw ErpError(QStringLiteral("%1 line %2: %3 columns, expected %4").arg(path).arg(lineNo).arg(cells.size()).arg(columns));
        while (cells.size() < columns) cells << QString();
        rows << cells;
    }
    return rows;
}

}  // namespace

Variant variantFromSql(const QVariant& v) {
    if (v.isNull()) return Variant::null();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Variant(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(v.toDouble());
    case QMetaType::Bool:
        return Variant(v.toBool());
    default:
        return Variant(v.toString());
    }
}

namespace {

QVariant toBind(const Variant& v) {
    switch (v.type()) {
    case VarType::Int: return QVariant(v.toInt64());
    case VarType::Double: return QVariant(v.toDouble());
    case VarType::Bool: return QVariant(v.toBool() ? QStringLiteral("Y") : QStringLiteral("N"));
    default: {
        bool ok = false;
        const QString s = v.toString(&ok);
        if (!ok) throw ErpError(QStringLiteral("a query argument is %1, not a value").arg(varTypeName(v.type())));
        return QVariant(s);
    }
    }
}

// "?" outside quoted texts.
int placeholderCount(const QString& sql) {
    int n = 0;
    bool quoted = false;
    for (QChar c : sql) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        else if (c == QLatin1Char('?') && !quoted) ++n;
    }
    return n;
}

}  // namespace

QString languageOfCodePage(const QString& codePage) {
    const QString cp = codePage.trimmed();
    if (cp == QLatin1String("950")) return QStringLiteral("CHT");
    if (cp == QLatin1String("437") || cp == QLatin1String("1252")) return QStringLiteral("ENG");
    return QStringLiteral("CHS");
}

QString ErpDatabase::defaultDataDir() {
    const QString env = qEnvironmentVariable("QLRP_ERP_DATA");
    if (!env.isEmpty()) return env;
    const QString installed = QDir(platform::hostProgramDir()).filePath(QStringLiteral("../share/qlrp/erp"));
    if (QFileInfo::exists(installed + QStringLiteral("/catalogue.tsv"))) return QDir::cleanPath(installed);
#ifdef QLRP_ERP_SOURCE_DATA_DIR
    return QStringLiteral(QLRP_ERP_SOURCE_DATA_DIR);
#else
    return installed;
#endif
}

appserver::StorageConfig ErpDatabase::defaultConfig() {
    appserver::StorageConfig c = appserver::StorageConfig::resolve();
    if (c.valid()) return c;
    // No installation on this machine: the embedded demo keeps its file with the user.
    c = appserver::StorageConfig{};
    c.engine = appserver::StorageConfig::Engine::SQLite;
    c.sqlitePath = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                       .filePath(QStringLiteral("qlrp/Data/appserver.sqlite3"));
    c.origin = QStringLiteral("user data folder (no installation found)");
    return c;
}

ErpDatabase::ErpDatabase(const appserver::StorageConfig& config, const QString& dataDir) : m_config(config) {
    try {
        m_storage = std::make_unique<appserver::AppStorage>(config);
    } catch (const appserver::StorageError& e) {
        throw ErpError(e.text());
    }
    prepare(dataDir);
    // From here on the client only reads.
    if (m_config.engine == appserver::StorageConfig::Engine::SQLite)
        exec(database(), QStringLiteral("PRAGMA query_only = ON"), QStringLiteral("making the connection read-only"));
}

ErpDatabase::~ErpDatabase() = default;

QSqlDatabase ErpDatabase::database() const { return m_storage->database(); }

void ErpDatabase::prepare(const QString& dataDir) {
    QSqlDatabase db = database();
    const bool sqlite = m_config.engine == appserver::StorageConfig::Engine::SQLite;
    if (!sqlite && !m_config.schema.isEmpty())
        exec(db, QStringLiteral("SET search_path TO ") + m_config.schema, QStringLiteral("choosing the schema"));
    // Quick path: an existing database is not touched, except that a demo company made
    // before users had passwords gets the demo passwords once.
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT META_VALUE FROM ERP_META WHERE META_KEY = 'demo_version'")) && q.next()) {
            q.finish();
            QSqlQuery s(db);
            if (s.exec(QStringLiteral("SELECT 1 FROM ERP_META WHERE META_KEY = 'demo_signins'")) && s.next()) return;
            s.finish();
            exec(db, sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), QStringLiteral("begin"));
            try {
                if (!sqlite) exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(4404282)"), QStringLiteral("lock"));
                // Whoever got the lock second finds the work done.
                QSqlQuery again(db);
                if (!again.exec(QStringLiteral("SELECT COUNT(*) FROM ERP_META WHERE META_KEY = 'demo_signins'")) || !again.next())
                    fail(again, QStringLiteral("meta"));
                const bool done = again.value(0).toInt() > 0;
                again.finish();
                if (!done) {
                    fillDemoSignIns(db);
                    exec(db, QStringLiteral("INSERT INTO ERP_META (META_KEY, META_VALUE) VALUES ('demo_signins', '1')"),
                         QStringLiteral("meta"));
                }
                exec(db, QStringLiteral("COMMIT"), QStringLiteral("commit"));
            } catch (...) {
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                throw;
            }
            return;
        }
    }
    const auto catalogue = readTable(QDir(dataDir).filePath(QStringLiteral("catalogue.tsv")), 6);
    const auto messages = readTable(QDir(dataDir).filePath(QStringLiteral("messages.tsv")), 5);

    exec(db, sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), QStringLiteral("begin"));
    try {
        if (!sqlite) exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(4404282)"), QStringLiteral("lock"));
        try {
            appserver::runSchemaScript(db, m_config.engine, QStringLiteral(":/qlrp/erp/schema.sql"),
                                       QStringLiteral("creating the ERP tables"));
        } catch (const appserver::StorageError& e) {
            throw ErpError(e.text());
        }
        // Whoever got the lock second finds the work done.
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("SELECT COUNT(*) FROM ERP_META WHERE META_KEY = 'demo_version'"))) fail(check, QStringLiteral("meta"));
        check.next();
        if (check.value(0).toInt() == 0) {
            QSqlQuery ins(db);
            ins.prepare(QStringLiteral("INSERT INTO ERP_CATALOGUE (TABLE_CODE, KEY_CODE, TITLE, QUERY_SQL, LOOKUP_SQL, LOOKUP_COLUMNS) VALUES (?, ?, ?, ?, ?, ?)"));
            for (const QStringList& r : catalogue) {
                for (int i = 0; i < 6; ++i) ins.bindValue(i, r[i].trimmed());
                if (!ins.exec()) fail(ins, QStringLiteral("loading the catalogue"));
            }
            QSqlQuery msg(db);
            msg.prepare(QStringLiteral("INSERT INTO ERP_MESSAGE (MSG_TYPE, MSG_ID, LANG, MSG_TEXT) VALUES (?, ?, ?, ?)"));
            static const char* langs[] = {"CHS", "CHT", "ENG"};
            for (const QStringList& r : messages) {
                for (int l = 0; l < 3; ++l) {
                    msg.bindValue(0, r[0].trimmed());
                    msg.bindValue(1, r[1].trimmed());
                    msg.bindValue(2, QString::fromLatin1(langs[l]));
                    msg.bindValue(3, r[2 + l]);
                    if (!msg.exec()) fail(msg, QStringLiteral("loading the messages"));
                }
            }
            fillDemoCompany(db);
            fillDemoSignIns(db);
            exec(db, QStringLiteral("INSERT INTO ERP_META (META_KEY, META_VALUE) VALUES ('demo_signins', '1')"),
                 QStringLiteral("meta"));
            QSqlQuery meta(db);
            meta.prepare(QStringLiteral("INSERT INTO ERP_META (META_KEY, META_VALUE) VALUES ('demo_version', ?)"));
            meta.bindValue(0, QString::fromLatin1(kDemoVersion));
            if (!meta.exec()) fail(meta, QStringLiteral("meta"));
        }
        exec(db, QStringLiteral("COMMIT"), QStringLiteral("commit"));
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

QueryRows ErpDatabase::select(const QString& sql, const VariantList& binds, int maxRows) {
    const QString refused = refuseUnlessSingleSelect(sql);
    if (!refused.isEmpty()) throw ErpError(QStringLiteral("query refused: ") + refused);
    QSqlDatabase db = database();
    const bool sqlite = m_config.engine == appserver::StorageConfig::Engine::SQLite;
    // SQLite's connection went read-only for good after preparing (switching back and
    // forth would make it prepare every kept statement anew).
    if (!sqlite) exec(db, QStringLiteral("BEGIN READ ONLY"), QStringLiteral("starting a read-only query"));
    QueryRows out;
    QString error;
    if (QSqlQuery* q = m_storage->prepared(sql, &error)) {
        const int n = placeholderCount(sql);
        for (int i = 0; i < n; ++i) {
            try {
                q->bindValue(i, i < binds.size() ? toBind(binds[i]) : QVariant(QStringLiteral("")));
            } catch (const ErpError& e) {
                error = e.text();
                break;
            }
        }
        if (error.isEmpty() && !q->exec()) error = q->lastError().text();
        if (error.isEmpty()) {
            const QSqlRecord rec = q->record();
            for (int c = 0; c < rec.count(); ++c) out.columns << rec.fieldName(c);
            while (q->next()) {
                if (out.rows.size() >= maxRows) {
                    out.truncated = true;
                    break;
                }
                VariantList row;
                row.reserve(rec.count());
                for (int c = 0; c < rec.count(); ++c) row << variantFromSql(q->value(c));
                out.rows << row;
            }
        }
        // Done with its rows: a statement left open would hold its read lock.
        q->finish();
    }
    if (!sqlite) QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    if (!error.isEmpty()) throw ErpError(QStringLiteral("query failed: ") + error);
    return out;
}

std::optional<CatalogueEntry> ErpDatabase::catalogue(const QString& table, const QString& key) {
    const QueryRows r = select(QStringLiteral("SELECT TABLE_CODE, KEY_CODE, TITLE, QUERY_SQL, LOOKUP_SQL, LOOKUP_COLUMNS "
                                              "FROM ERP_CATALOGUE WHERE TABLE_CODE = ? AND KEY_CODE = ?"),
                               {table.trimmed().toUpper(), key.trimmed()}, 1);
    if (r.rows.isEmpty()) return std::nullopt;
    const VariantList& row = r.rows.first();
    CatalogueEntry e{row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString(), row[4].toString(), {}};
    if (!row[5].toString().isEmpty()) e.lookupColumns = row[5].toString().split(QLatin1Char(';'));
    return e;
}

std::optional<QString> ErpDatabase::message(const QString& type, const QString& id, const QString& lang) {
    // Ids are numbers written with six digits: "1" (what a recorded-only "E;-1" asks
    // for) is "000001".
    QString key = id.trimmed();
    bool number = false;
    const int n = key.toInt(&number);
    if (number && n >= 0 && key.size() < 6 && !key.startsWith(QLatin1Char('+'))) key = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
    const QueryRows r = select(QStringLiteral("SELECT MSG_TEXT FROM ERP_MESSAGE WHERE MSG_TYPE = ? AND MSG_ID = ? AND LANG = ?"),
                               {type.trimmed().toUpper(), key, lang}, 1);
    if (r.rows.isEmpty()) return std::nullopt;
    return r.rows.first().first().toString();
}

QList<std::pair<QString, QString>> ErpDatabase::sysInfo(const QString& companyId) {
    const QueryRows r = select(QStringLiteral("SELECT INFO_NAME, INFO_VALUE FROM ERP_SYSINFO WHERE COMPANY_ID = ? ORDER BY SEQ"),
                               {companyId});
    QList<std::pair<QString, QString>> out;
    for (const VariantList& row : r.rows) out.append({row[0].toString(), row[1].toString()});
    return out;
}

bool ErpDatabase::knowsDatabase(const QString& dbName) {
    return !select(QStringLiteral("SELECT 1 FROM ERP_COMPANY WHERE DB_NAME = ?"), {dbName}, 1).rows.isEmpty();
}

std::optional<QString> ErpDatabase::signIn(const QString& user, const QString& company, const QString& password) {
    try {
        const appserver::SignInResult r = appserver::signInClient(*m_storage, user, company, password);
        if (r.identity) return std::nullopt;
        return r.refusal;
    } catch (const appserver::StorageError& e) {
        return e.text();
    }
}

bool ErpDatabase::knowsCompany(const QString& companyId) {
    return !select(QStringLiteral("SELECT 1 FROM ERP_COMPANY WHERE COMPANY_ID = ?"), {companyId}, 1).rows.isEmpty();
}

}  // namespace qlrp::erp
