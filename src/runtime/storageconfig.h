#pragma once

// Which database the application server uses, as its profile and environment choose it.

#include "core/export.h"
#include "runtime/drovaneini.h"

#include <QDir>
#include <QString>
#include <QStringList>

QLRP_INTERFACE_BEGIN

// Where the application server keeps its tables. Header-only on purpose: the
// configuration doctor shows the same choice without linking the server.
//
// The choice, in this order:
// 1. QLRP_APPSERVER_DB, when set: "sqlite:<file>" or "pgsql:host=.. port=.. dbname=..
//    user=.. password=.. [schema=..]" (integrators and tests point one server at a
//    database without touching the profile);
// 2. the server profile's "DBE Setting": MainDBType "POSTGRESQL", "PGSQL" or "POSTGRES"
//    selects PostgreSQL with MainServerName as host[:port] (port 5432 when absent),
//    MainDBName, MainUserName and the unscrambled main password; MainDBType "SQLITE"
//    selects that SQLite file (MainDBName, relative to the data folder), so the server
//    and the ERP's own tables can live in one file;
// 3. otherwise the SQLite file "appserver.sqlite3" in the installation's data folder:
//    ServerPath + "Data/", or the client installation's "Data/" when only the client is
//    installed (the embedded default runs inside the client).
namespace qlrp::appserver {

struct StorageConfig {
    enum class Engine { None, SQLite, PostgreSQL };
    Engine engine = Engine::None;
    QString sqlitePath;
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString dbName;
    QString user;
    QString password;
    QString schema;       // PostgreSQL only: tables live in this schema when set
    QString origin;       // where the choice came from, for logs and the doctor
    QString error;        // why no storage could be chosen (engine None)

    bool valid() const { return engine != Engine::None; }

    // One line for logs: never shows the password.
    QString describe() const {
        switch (engine) {
        case Engine::SQLite:
            return QStringLiteral("SQLite file %1 (%2)").arg(sqlitePath, origin);
        case Engine::PostgreSQL:
            return QStringLiteral("PostgreSQL %1@%2:%3/%4%5 (%6)")
                .arg(user, host)
                .arg(port)
                .arg(dbName, schema.isEmpty() ? QString() : QStringLiteral(" schema ") + schema, origin);
        case Engine::None:
            break;
        }
        return QStringLiteral("no storage: ") + error;
    }

    // "sqlite:<file>" or "pgsql:key=value ..." (libpq's key names; values without blanks).
    static StorageConfig fromSpec(const QString& spec) {
        StorageConfig c;
        c.origin = QStringLiteral("QLRP_APPSERVER_DB");
        const QString s = spec.trimmed();
        if (s.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
            c.sqlitePath = s.mid(7).trimmed();
            if (c.sqlitePath.isEmpty()) {
                c.error = QStringLiteral("\"sqlite:\" names no file");
                return c;
            }
            c.engine = Engine::SQLite;
            return c;
        }
        const int colon = s.indexOf(QLatin1Char(':'));
        const QString kind = colon < 0 ? QString() : s.left(colon).toLower();
        if (kind != QLatin1String("pgsql") && kind != QLatin1String("postgresql")) {
            c.error = QStringLiteral("\"%1\" is neither sqlite:<file> nor pgsql:<settings>").arg(spec);
            return c;
        }
        c.engine = Engine::PostgreSQL;
        for (const QString& pair : s.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int eq = pair.indexOf(QLatin1Char('='));
            const QString key = pair.left(eq).toLower();
            const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
            if (key == QLatin1String("host")) c.host = value;
            else if (key == QLatin1String("port")) c.port = value.toInt();
            else if (key == QLatin1String("dbname")) c.dbName = value;
            else if (key == QLatin1String("user")) c.user = value;
            else if (key == QLatin1String("password")) c.password = value;
            else if (key == QLatin1String("schema")) c.schema = value;
        }
        if (c.dbName.isEmpty() || c.port <= 0 || c.port > 65535) {
            c.engine = Engine::None;
            c.error = QStringLiteral("PostgreSQL settings need dbname and a valid port");
        }
        return c;
    }

    // Puts the PostgreSQL settings on a Qt SQL connection (a template so that this header
    // needs no Qt SQL); the caller adds its own connect options.
    template <typename Connection>
    void applyPostgresTo(Connection& db) const {
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(dbName);
        db.setUserName(user);
        db.setPassword(password);
    }

    static bool isPostgresType(const QString& type) {
        const QString t = type.trimmed().toUpper();
        return t == QLatin1String("POSTGRESQL") || t == QLatin1String("PGSQL") || t == QLatin1String("POSTGRES");
    }

    // The choice the server profile makes (steps 2 and 3 above).
    static StorageConfig fromServerProfile(const TDrovaneIniS& ini) {
        StorageConfig c;
        c.origin = QStringLiteral("server profile");
        QString base = ini.ServerPath;
        if (base.isEmpty()) {
            base = GetDrovaneBasePath();
            c.origin = QStringLiteral("client installation");
        }
        // A profile that is there but cannot be read must not quietly become the
        // default SQLite file: the server would run on other data than configured.
        if (!ini.ProfileError.isEmpty()) {
            c.error = QStringLiteral("the server profile cannot be read: ") + ini.ProfileError;
            return c;
        }
        const Variant& s = ini.DBSettings;
        const bool haveDbe = s.isArray() && s.dimCount() == 2;
        const QString type = haveDbe ? s.at(0, 3).toString() : QString();
        if (haveDbe && isPostgresType(type)) {
            c.engine = Engine::PostgreSQL;
            QString server = s.at(0, 5).toString().trimmed();
            const int colon = server.lastIndexOf(QLatin1Char(':'));
            if (colon > 0) {
                bool ok = false;
                const int port = server.mid(colon + 1).toInt(&ok);
                if (ok && port > 0 && port <= 65535) c.port = port;
                server = server.left(colon);
            }
            if (!server.isEmpty()) c.host = server;
            c.dbName = s.at(0, 4).toString().trimmed();
            c.user = s.at(0, 1).toString();
            c.password = s.at(0, 2).toString();
            if (c.dbName.isEmpty()) {
                c.engine = Engine::None;
                c.error = QStringLiteral("[DBE Setting] MainDBType is %1 but MainDBName is empty").arg(type);
            }
            return c;
        }
        if (base.isEmpty()) {
            c.error = QStringLiteral("no installation folder (ServerPath or ClientPath) in the registry key");
            return c;
        }
        const QString dataDir = QDir(base).filePath(QStringLiteral("Data"));
        QString file = QStringLiteral("appserver.sqlite3");
        if (haveDbe && type.trimmed().compare(QLatin1String("SQLITE"), Qt::CaseInsensitive) == 0 &&
            !s.at(0, 4).toString().trimmed().isEmpty())
            file = s.at(0, 4).toString().trimmed();
        c.engine = Engine::SQLite;
        c.sqlitePath = QDir::isAbsolutePath(file) ? file : QDir(dataDir).filePath(file);
        return c;
    }

    // The storage this process uses: QLRP_APPSERVER_DB, else the server profile.
    static StorageConfig resolve() {
        const QString spec = qEnvironmentVariable("QLRP_APPSERVER_DB");
        if (!spec.trimmed().isEmpty()) return fromSpec(spec);
        const TDrovaneIniS ini;
        return fromServerProfile(ini);
    }
};

}  // namespace qlrp::appserver

QLRP_INTERFACE_END
