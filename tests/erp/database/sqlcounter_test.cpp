// The host's SQL counter on the ERP database, on SQLite and PostgreSQL: queries that would
// run for ever or fill the memory are stopped or cut and say so, the application server's
// tables stay out of reach, and harmless texts are not mistaken for statements.

#include "erp/appserver/storage.h"
#include "erp/database/sqlcounter.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace qlrp;
using namespace qlrp::erp;

namespace {

// One demo database per engine for the suite; PostgreSQL in a schema of its own.
class SqlCounter : public ::testing::TestWithParam<const char*> {
protected:
    static void TearDownTestSuite() {
        for (auto& [engine, db] : s_dbs) {
            if (engine == "pgsql") {
                QSqlQuery(db->database()).exec(QStringLiteral("SET client_min_messages TO WARNING"));
                QSqlQuery(db->database()).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(db->config().schema));
            }
        }
        s_dbs.clear();
        s_dir.reset();
    }
    void SetUp() override {
        const std::string engine = GetParam();
        if (!s_dir) s_dir = std::make_unique<test::ScratchDir>();
        if (s_dbs.count(engine)) return;
        appserver::StorageConfig config;
        if (engine == "sqlite") {
            config = appserver::StorageConfig::fromSpec(QStringLiteral("sqlite:") + s_dir->file(QStringLiteral("erp.sqlite3")));
        } else {
            const QString pg = qEnvironmentVariable("QLRP_TEST_PG");
            if (pg.isEmpty()) GTEST_SKIP() << "QLRP_TEST_PG is not set: start a cluster with scripts/pg.sh start and export it";
            config = appserver::StorageConfig::fromSpec(QStringLiteral("pgsql:") + pg + QStringLiteral(" schema=t_counter_") +
                                                        QUuid::createUuid().toString(QUuid::Id128).left(16));
        }
        auto server = std::make_unique<appserver::AppStorage>(config);  // the server's tables beside the ERP's
        appserver::SchemeRecord s{QStringLiteral("secret"), QStringLiteral("001"), QStringLiteral("QLRP44"), {}, {}, QStringLiteral("20240401")};
        ASSERT_TRUE(server->insertScheme(s, false).isEmpty());
        s_dbs[engine] = std::make_shared<ErpDatabase>(config);
    }
    ErpDatabase& db() { return *s_dbs.at(GetParam()); }
    bool sqlite() const { return std::string(GetParam()) == "sqlite"; }

    static std::unique_ptr<test::ScratchDir> s_dir;
    static std::map<std::string, std::shared_ptr<ErpDatabase>> s_dbs;
};
std::unique_ptr<test::ScratchDir> SqlCounter::s_dir;
std::map<std::string, std::shared_ptr<ErpDatabase>> SqlCounter::s_dbs;

}  // namespace

// Queries that would hold the user-interface thread for good are stopped at the time limit.
TEST_P(SqlCounter, EndlessQueriesStopAtTheTimeLimit) {
    const char* const endless[] = {
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT COUNT(*) FROM r",
        "SELECT COUNT(*) FROM COPMA a, COPMA b, COPMA c, COPMA d, COPMA e",
    };
    for (const char* sql : endless) {
        QElapsedTimer t;
        t.start();
        try {
            runCounterQuery(db(), QString::fromLatin1(sql), {10000, 16 * 1024 * 1024, 300});
            ADD_FAILURE() << "no error: " << sql;
        } catch (const ErpError& e) {
            EXPECT_TRUE(e.text().contains(QLatin1String("longer than 300 ms"))) << e.text().toStdString();
        }
        EXPECT_LT(t.elapsed(), 5000) << sql;
    }
    // The connection is itself again afterwards.
    EXPECT_EQ(runCounterQuery(db(), QStringLiteral("SELECT COUNT(*) FROM CMSMF")).rows.rows.first().first().toInt(),
              db().select(QStringLiteral("SELECT COUNT(*) FROM CMSMF")).rows.first().first().toInt());
}

// An answer beyond the row or the byte limit keeps its first rows and says what was cut;
// an answer within both is whole.
TEST_P(SqlCounter, AnswersBeyondTheRowOrByteLimitAreCutAndSaySo) {
    const QString big = sqlite() ? QStringLiteral("SELECT randomblob(1000000) FROM ACRBD")
                                 : QStringLiteral("SELECT repeat('x', 1000000) FROM ACRBD");
    const CounterAnswer bytes = runCounterQuery(db(), big, {10000, 8 * 1024 * 1024, 10000});
    EXPECT_TRUE(bytes.cut.contains(QLatin1String("larger than 8388608 bytes"))) << bytes.cut.toStdString();
    EXPECT_TRUE(bytes.rows.truncated);
    EXPECT_GE(bytes.rows.rows.size(), 3);
    EXPECT_LE(bytes.rows.rows.size(), 8);

    const QString many = QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 20000) SELECT n FROM r");
    const CounterAnswer rows = runCounterQuery(db(), many);
    EXPECT_EQ(rows.rows.rows.size(), 10000);
    EXPECT_EQ(rows.rows.rows.last().first().toInt(), 10000);
    EXPECT_TRUE(rows.cut.contains(QLatin1String("more than 10000 rows"))) << rows.cut.toStdString();

    const CounterAnswer whole = runCounterQuery(db(), QStringLiteral("SELECT MF001 FROM CMSMF ORDER BY MF001"));
    EXPECT_EQ(whole.cut, QString());
    EXPECT_FALSE(whole.rows.truncated);
    EXPECT_GE(whole.rows.rows.size(), 5);
}

// Texts and names that merely look like statement ends, comments or writing words pass;
// two statements, writes and the application server's tables do not, whatever the quoting.
TEST_P(SqlCounter, ReadsTheStatementAsTheEngineDoes) {
    struct Case {
        const char* sql;
        const char* answer;  // the first value; nullptr: refused
    };
    const Case cases[] = {
        {"SELECT 'a;b'", "a;b"},
        {"SELECT 'x--y' AS v", "x--y"},
        {"SELECT 'it''s /* no */ comment' AS \"update\"", "it's /* no */ comment"},
        {"SELECT MA003 FROM QMRINTMA WHERE MA001 = 'Portal WS';", "http://127.0.0.1:8087/PortalWS"},
        {"SELECT 1; SELECT 2", nullptr},
        {"SELECT 'a'; DELETE FROM QMRMA", nullptr},
        {"SELECT E'\\''; DELETE FROM QMRMA; SELECT '", nullptr},
        {"SELECT $$;$$", nullptr},
        {"SELECT `a;b`", nullptr},
        {"SELECT * INTO x FROM COPMA", nullptr},
        {"SELECT * FROM COPMA FOR UPDATE", nullptr},
        {"SELECT 'unclosed", nullptr},
        {"SELECT COUNT(*) FROM GENES", nullptr},
        {"SELECT COUNT(*) FROM \"genes\"", nullptr},
        {"SELECT * FROM qlrp_rights", nullptr},
        {"SELECT PASSWORD_HASH FROM QMRPW", nullptr},
        {"SELECT TICKET_DIGEST FROM qlrp_ticket", nullptr},
        {"SELECT set_config('role', current_user, true)", nullptr},
        {"SELECT query_to_xml('SELECT * FROM genes', true, false, '')", nullptr},
        {"SELECT pg_read_file('/etc/passwd')", nullptr},
        {"SELECT load_extension('x')", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            const CounterAnswer a = runCounterQuery(db(), QString::fromUtf8(c.sql));
            ASSERT_NE(c.answer, nullptr) << "not refused";
            ASSERT_EQ(a.rows.rows.size(), 1);
            EXPECT_EQ(a.rows.rows.first().first().toString(), QString::fromUtf8(c.answer));
        } catch (const ErpError& e) {
            EXPECT_EQ(c.answer, nullptr) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QLatin1String("refused"))) << e.text().toStdString();
        }
    }
}

// Below the statement check, the engine itself keeps the query to the ERP's tables: the
// SQLite authorizer refuses the schema table the check lets through; PostgreSQL runs the
// query as the counter's role, which reads nothing of the server's.
TEST_P(SqlCounter, TheEngineKeepsTheQueryToTheErpTables) {
    if (sqlite()) {
        try {
            runCounterQuery(db(), QStringLiteral("SELECT name FROM sqlite_master"));
            ADD_FAILURE() << "sqlite_master was readable";
        } catch (const ErpError& e) {
            EXPECT_TRUE(e.text().contains(QLatin1String("SQLITE_MASTER"))) << e.text().toStdString();
        }
    } else {
        EXPECT_EQ(runCounterQuery(db(), QStringLiteral("SELECT current_user")).rows.rows.first().first().toString(),
                  QString::fromLatin1(kCounterRole));
        QSqlQuery q(db().database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT has_table_privilege('%1', 'genes', 'SELECT'), "
                                          "has_table_privilege('%1', 'acrbd', 'SELECT')")
                               .arg(QString::fromLatin1(kCounterRole))));
        ASSERT_TRUE(q.next());
        EXPECT_FALSE(q.value(0).toBool());
        EXPECT_TRUE(q.value(1).toBool());
    }
    EXPECT_TRUE(counterReadableTables().contains(QStringLiteral("ACRBD")));
    EXPECT_FALSE(counterReadableTables().contains(QStringLiteral("GENES")));
    EXPECT_TRUE(appServerTables().contains(QStringLiteral("QLRP_JOB")));
    // The server's own connection still reads its tables.
    EXPECT_EQ(db().select(QStringLiteral("SELECT COUNT(*) FROM GENES")).rows.first().first().toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, SqlCounter, ::testing::Values("sqlite", "pgsql"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });
