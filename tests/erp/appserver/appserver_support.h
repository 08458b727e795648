#pragma once

// What the application-server tests share: the two engines, a real qlrp-appserver
// process, and a job request of the shape the dialog sends.

#include "core/oledate.h"
#include "core/variant.h"
#include "dataaccess/signin.h"
#include "erp/appserver/session.h"
#include "erp/appserver/storage.h"
#include "testsupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

// Texts in failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace qlrp::test {

enum class Engine { SQLite, PostgreSQL };
enum class Path { InProcess, Tcp };

inline const char* engineName(Engine e) { return e == Engine::SQLite ? "SQLite" : "PostgreSQL"; }

// The PostgreSQL server scripts/test.sh starts; empty when the developer has none.
inline QString pgSettings() { return qEnvironmentVariable("QLRP_TEST_PG"); }

#define QLRP_SKIP_WITHOUT_PG(engine)                                                                   \
    if ((engine) == ::qlrp::test::Engine::PostgreSQL && ::qlrp::test::pgSettings().isEmpty())          \
    GTEST_SKIP() << "QLRP_TEST_PG is not set: start a cluster with scripts/pg.sh start and export it"

// One database for one test: a SQLite file in a scratch folder, or a schema of its own
// in the test cluster (dropped again when the test ends), so tests run in parallel.
class TestDatabase {
public:
    TestDatabase(Engine engine, const ScratchDir& dir) : m_engine(engine) {
        if (engine == Engine::SQLite) {
            m_spec = QStringLiteral("sqlite:") + dir.file(QStringLiteral("Data/appserver.sqlite3"));
        } else {
            m_schema = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
            m_spec = QStringLiteral("pgsql:") + pgSettings() + QStringLiteral(" schema=") + m_schema;
        }
    }
    ~TestDatabase() {
        if (m_schema.isEmpty()) return;
        const QString name = QStringLiteral("drop_") + m_schema;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            for (const QString& pair : pgSettings().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString k = pair.section(QLatin1Char('='), 0, 0), v = pair.section(QLatin1Char('='), 1);
                if (k == QLatin1String("host")) db.setHostName(v);
                if (k == QLatin1String("port")) db.setPort(v.toInt());
                if (k == QLatin1String("dbname")) db.setDatabaseName(v);
                if (k == QLatin1String("user")) db.setUserName(v);
                if (k == QLatin1String("password")) db.setPassword(v);
            }
            if (db.open()) {
                QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO WARNING"));
                QSqlQuery(db).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    QString spec() const { return m_spec; }
    Engine engine() const { return m_engine; }

private:
    Engine m_engine;
    QString m_spec;
    QString m_schema;
};

// The users the tests sign in as: the administrator DS and the ordinary user 796.
inline const QString kAdminPassword = QStringLiteral("ds-secret-2024");
inline const QString kUserPassword = QStringLiteral("796-secret-2024");

// Gives DS and 796 their test passwords (and DS the administrator role) in the database
// of `dbSpec`. The hashes are made once per test program: argon2id takes a while.
inline void grantTestSignIns(const QString& dbSpec) {
    static const QString adminHash = appserver::hashPassword(kAdminPassword);
    static const QString userHash = appserver::hashPassword(kUserPassword);
    appserver::AppStorage storage(appserver::StorageConfig::fromSpec(dbSpec));
    storage.setPasswordHash(QStringLiteral("DS"), adminHash);
    storage.setRole(QStringLiteral("DS"), QString::fromLatin1(appserver::kAdministratorRole));
    storage.setPasswordHash(QStringLiteral("796"), userHash);
}

// This process signs in as DS (the administrator) or 796 for the connections it opens.
inline void signInAsAdministrator() {
    SetClientSignIn(ClientSignIn{QStringLiteral("DS"), QStringLiteral("DEMO"), kAdminPassword, true});
}
inline void signInAsUser() {
    SetClientSignIn(ClientSignIn{QStringLiteral("796"), QStringLiteral("DEMO"), kUserPassword, false});
}

// A real qlrp-appserver on 127.0.0.1 and a free port, logging below `base`, on a database
// whose users DS and 796 have their test passwords.
class ServerProcess {
public:
    ServerProcess(const QString& dbSpec, const QString& base, QStringList extra = {}) {
        grantTestSignIns(dbSpec);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QLRP_REGISTRY"), base + QStringLiteral("/registry.ini"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(QLRP_APPSERVER_EXE),
                        QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                    QStringLiteral("0"), QStringLiteral("--db"), dbSpec} +
                            extra);
        static const QRegularExpression banner(QStringLiteral("listening on [0-9.]+:(\\d+)"));
        QByteArray out;
        while (m_process.waitForReadyRead(15000)) {
            out += m_process.readAllStandardOutput();
            const auto m = banner.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                m_port = m.captured(1).toInt();
                break;
            }
        }
        m_startOutput = QString::fromUtf8(out + m_process.readAllStandardError());
    }
    ~ServerProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    int port() const { return m_port; }
    bool started() const { return m_port > 0; }
    QString startOutput() const { return m_startOutput; }
    qint64 pid() const { return m_process.processId(); }
    void signal(int sig) { ::kill(pid_t(m_process.processId()), sig); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    int m_port = 0;
    QString m_startOutput;
};

// A job request as the report dialog sends it: [environment 1..14, condition texts
// 1..n, condition values 1..n], and for a periodic job the schedule and dynamic dates.
inline Variant jobRequest(const QString& program = QStringLiteral("QLRP44"), bool periodic = false, int genMode = 0) {
    Variant env = Variant::array(1, 14);
    env[1] = program;
    env[2] = 14;
    env[3] = 2;
    env[4] = QStringLiteral("DEMO");
    env[5] = QStringLiteral("DS");
    env[6] = QStringLiteral("Vantor");
    env[7] = Variant::fromDate(oledate::fromYmd(2024, 4, 1) + 0.5);
    env[8] = program + QStringLiteral("S.Class1");
    env[9] = periodic ? QStringLiteral("r") : QStringLiteral("R");
    env[10] = genMode;
    env[11] = Variant::fromDate(oledate::fromYmd(2024, 4, 2) + 0.25);
    env[12] = QString();
    env[13] = 3;
    env[14] = QString();
    Variant texts = Variant::arrayOf({Variant::arrayOf({"客户编号", "spCustomer"}), Variant::arrayOf({"日期", "spDate"})}, 1);
    Variant values = Variant::arrayOf(
        {Variant::arrayOf({QString(QChar(4)), "C001", "C099"}), Variant::arrayOf({QString(QChar(4)), "20240301", "20240331"})},
        1);
    if (!periodic) return Variant::arrayOf({env, texts, values});
    Variant schedule = Variant::arrayOf({"Y", "08:30", Variant::arrayOf({2, 0, 1, 1}), Variant::arrayOf({"20240401", 0})});
    const QString sep(QChar(3));
    Variant dyn = Variant::arrayOf({1, QStringList{"0", "spDate", "Y", "-1", "1", "1", "0", "Y", "-1", "1", "2", "0", "D", "2"}.join(sep)});
    return Variant::arrayOf({env, texts, values, schedule, dyn});
}

}  // namespace qlrp::test
