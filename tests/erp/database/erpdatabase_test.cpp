// The ERP database: made from the schema and the demo company the same way on SQLite and
// PostgreSQL, next to the application server's own tables, and open to read-only queries
// only.

#include "dataaccess/signin.h"
#include "erp/appserver/storage.h"
#include "erp/database/erpdatabase.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using namespace qlrp;
using namespace qlrp::erp;

namespace {

appserver::StorageConfig sqliteAt(const QString& file) { return appserver::StorageConfig::fromSpec(QStringLiteral("sqlite:") + file); }

int countOf(ErpDatabase& db, const QString& sql) { return db.select(sql).rows.first().first().toInt(); }

}  // namespace

TEST(ErpDatabase, CreationIsDeterministicIdempotentAndSharesTheServersFile) {
    test::ScratchDir dir;
    const QString a = dir.file(QStringLiteral("a.sqlite3")), b = dir.file(QStringLiteral("b.sqlite3"));
    const QString fingerprint = QStringLiteral("SELECT COUNT(*), SUM(BD009), MAX(BD002) FROM ACRBD");
    QueryRows first, second;
    {
        ErpDatabase db(sqliteAt(a));
        first = db.select(fingerprint);
    }
    {
        // The application server opens the same file first; the client still builds its tables.
        appserver::AppStorage server(sqliteAt(b));
        ErpDatabase db(sqliteAt(b));
        second = db.select(fingerprint);
        appserver::SchemeRecord s{QStringLiteral("月底"), QStringLiteral("796"), QStringLiteral("QLRP44"), {}, {}, QStringLiteral("20240401")};
        EXPECT_TRUE(server.insertScheme(s, false).isEmpty());
    }
    EXPECT_EQ(first.rows, second.rows);
    ErpDatabase reopened(sqliteAt(b));
    EXPECT_EQ(reopened.select(fingerprint).rows, second.rows);
    EXPECT_EQ(countOf(reopened, QStringLiteral("SELECT COUNT(*) FROM ERP_COMPANY")), 1);
    EXPECT_EQ(countOf(reopened, QStringLiteral("SELECT COUNT(*) FROM GENES")), 1);
}

// The same tables and demo company on PostgreSQL, in a schema of the test's own.
TEST(ErpDatabase, BuildsTheSameCompanyOnPostgreSQL) {
    const QString pg = qEnvironmentVariable("QLRP_TEST_PG");
    if (pg.isEmpty()) GTEST_SKIP() << "QLRP_TEST_PG is not set: start a cluster with scripts/pg.sh start and export it";
    const QString schema = QStringLiteral("t_erp_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    const auto config = appserver::StorageConfig::fromSpec(QStringLiteral("pgsql:") + pg + QStringLiteral(" schema=") + schema);
    test::ScratchDir dir;
    QueryRows onPg, onSqlite;
    const QString fingerprint = QStringLiteral("SELECT COUNT(*), MAX(BD002), MIN(BD005) FROM ACRBD");
    {
        ErpDatabase db(config);
        onPg = db.select(fingerprint);
        ErpDatabase again(config);  // a second client finds the work done
        EXPECT_EQ(again.select(fingerprint).rows, onPg.rows);
        EXPECT_THROW(db.select(QStringLiteral("WITH x AS (DELETE FROM QMRMA RETURNING *) SELECT * FROM x")), ErpError);
        const auto row = db.select(db.catalogue(QStringLiteral("ADMMB"), QStringLiteral("01"))->querySql, {QStringLiteral("QLRP44")});
        ASSERT_EQ(row.rows.size(), 1);
        EXPECT_EQ(row.rows[0][0].toString(), QStringLiteral("坏账明细表"));
        QSqlQuery(db.database()).exec(QStringLiteral("SET client_min_messages TO WARNING"));
        QSqlQuery(db.database()).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
    }
    ErpDatabase lite(sqliteAt(dir.file(QStringLiteral("erp.sqlite3"))));
    onSqlite = lite.select(fingerprint);
    ASSERT_EQ(onPg.rows.size(), 1);
    EXPECT_EQ(onPg.rows[0][0].toInt(), onSqlite.rows[0][0].toInt());
    EXPECT_EQ(onPg.rows[0][1].toString(), onSqlite.rows[0][1].toString());
    EXPECT_EQ(onPg.rows[0][2].toString(), onSqlite.rows[0][2].toString());
}

TEST(ErpDatabase, OnlySingleReadOnlyQueriesPass) {
    struct Case {
        const char* sql;
        bool allowed;
    };
    const Case cases[] = {
        {"SELECT MA003 FROM QMRINTMA WHERE MA001='StartupPortal' ", true},
        {"  with t as (select 1 as x) select x from t;", true},
        {"SELECT 'DELETE me' FROM QMRMA", true},
        {"", false},
        {";", false},
        {"DELETE FROM QMRMA", false},
        {"SELECT 1; DELETE FROM QMRMA", false},
        {"SELECT 1;;", true},
        {"SELECT * FROM QMRMA -- trailing", false},
        {"SELECT /* x */ 1", false},
        {"WITH x AS (DELETE FROM QMRMA RETURNING *) SELECT * FROM x", false},
        {"PRAGMA query_only = OFF", false},
        {"ATTACH DATABASE '/tmp/x' AS x", false},
        {"SELECTION", false},
        // Quoted texts and names are read as such, wherever a ";", "--" or a word stands.
        {"SELECT 'a;b'", true},
        {"SELECT 'x--y', '/*' FROM QMRMA", true},
        {"SELECT MA001 AS \"update\" FROM QMRMA", true},
        {"SELECT 'a'';b' FROM QMRMA; ", true},
        {"SELECT 'a'; DELETE FROM QMRMA", false},
        {"SELECT \"a\" FROM QMRMA; SELECT 1", false},
        {"SELECT E'\\''; DELETE FROM QMRMA; SELECT '", false},
        {"SELECT $$;$$", false},
        {"SELECT 'unclosed; DELETE FROM QMRMA", false},
        {"SELECT * INTO x FROM QMRMA", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refuseUnlessSingleSelect(QString::fromLatin1(c.sql)).isEmpty(), c.allowed) << c.sql;
}

// Every demo user signs in with the documented demo password, the administrator DS with
// his own; a demo database made before users had passwords gets them when opened.
TEST(ErpDatabase, DemoUsersSignInWithTheDocumentedPasswords) {
    test::ScratchDir dir;
    const QString file = dir.file(QStringLiteral("erp.sqlite3"));
    {
        ErpDatabase db(sqliteAt(file));
        EXPECT_EQ(db.signIn(QStringLiteral("796"), QStringLiteral("REVevi60"), QStringLiteral("revevi60")), std::nullopt);
        ASSERT_TRUE(CurrentClientSignIn());
        EXPECT_FALSE(CurrentClientSignIn()->administrator);
        EXPECT_EQ(db.signIn(QStringLiteral("DS"), QStringLiteral("REVevi60"), QStringLiteral("revevi60-admin")), std::nullopt);
        EXPECT_TRUE(CurrentClientSignIn()->administrator);
        const std::optional<QString> wrong = db.signIn(QStringLiteral("796"), QStringLiteral("REVevi60"), QStringLiteral("revevi60-admin"));
        ASSERT_TRUE(wrong);
        EXPECT_TRUE(wrong->contains(QLatin1String("wrong password")));
        EXPECT_EQ(CurrentClientSignIn()->user, "DS") << "a refused sign-in changes nothing";
        EXPECT_TRUE(db.signIn(QStringLiteral("NOBODY"), QStringLiteral("REVevi60"), QStringLiteral("revevi60")));
    }
    {   // As an earlier version left it: no sign-ins at all.
        appserver::AppStorage storage(sqliteAt(file));
        QSqlQuery q(storage.database());
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM QMRPW")));
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM ERP_META WHERE META_KEY = 'demo_signins'")));
    }
    ErpDatabase reopened(sqliteAt(file));
    EXPECT_EQ(reopened.signIn(QStringLiteral("AR01"), QStringLiteral("REVevi60"), QStringLiteral("revevi60")), std::nullopt);
    // What is stored is an argon2id hash, never the password.
    appserver::AppStorage storage(sqliteAt(file));
    EXPECT_TRUE(storage.userSignIn(QStringLiteral("DS"))->passwordHash.startsWith(QLatin1String("$argon2id$")));
    EXPECT_EQ(storage.userSignIn(QStringLiteral("DS"))->role, "ADMIN");
    ClearClientSignIn();
}
