// Which database the server profile selects, and what the storage refuses.

#include "appserver_support.h"
#include "erp/appserver/storage.h"
#include "runtime/errorreport.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace qlrp;
using namespace qlrp::appserver;
using namespace qlrp::test;

namespace {

// Each case writes its own registry and server profile into a fresh scratch folder, then checks
// what StorageConfig::resolve() picks. The rows cover a relative SQLite name, an absolute SQLite
// path, an unknown type and an empty section (both falling back to the default SQLite file),
// PostgreSQL with and without a port, and a misspelt PostgreSQL type that resolves to no engine.
TEST(AppServerStorage, TheServerProfileSelectsTheDatabase) {
    using E = StorageConfig::Engine;
    // One row per profile: the [DBE Setting] lines, the engine expected and the expected location
    // in the form the row's comment gives.
    const struct {
        const char* dbe;  // lines of [DBE Setting]
        E engine;
        const char* file;  // below the server folder, or absolute; PostgreSQL: host:port/db user pw
    } cases[] = {
        {"MainDBType=SQLITE\nMainDBName=demo.sqlite3\n", E::SQLite, "Data/demo.sqlite3"},
        {"MainDBType=sqlite\nMainDBName=/srv/erp/erp.db\n", E::SQLite, "/srv/erp/erp.db"},
        {"MainDBType=MSSQL\nMainDBName=Vantor\n", E::SQLite, "Data/appserver.sqlite3"},
        {"", E::SQLite, "Data/appserver.sqlite3"},
        {"MainDBType=PGSQL\nMainServerName=db.example:6543\nMainDBName=erp\nMainUserName=erpuser\n", E::PostgreSQL,
         "db.example:6543/erp erpuser Demo#2024"},
        {"MainDBType=PostgreSQL\nMainServerName=10.0.0.5\nMainDBName=erp\nMainUserName=sa\n", E::PostgreSQL,
         "10.0.0.5:5432/erp sa Demo#2024"},
        {"MainDBType=POSTGRES\nMainServerName=10.0.0.5\n", E::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dbe);
        // A new folder per case, so no profile or database file from an earlier case is seen by
        // this one.
        ScratchDir dir;
        // The registry file names the server folder with a trailing slash; resolve() reaches
        // DrovaneS.ini through it.
        EnvGuard registry("QLRP_REGISTRY", dir.write(QStringLiteral("registry.ini"),
                                                     QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\n"
                                                                    "ServerPath=%1/server/\n")
                                                         .arg(dir.path())));
        // The case's lines come first and the encoded password entry last, so an empty case leaves
        // that entry alone in the section.
        dir.write(QStringLiteral("server/DrovaneS.ini"), QStringLiteral("[DBE Setting]\n%1XXXXXX=%2\n")
                                                             .arg(QString::fromUtf8(c.dbe), EncodeDBPassword(QStringLiteral("Demo#2024"))));
        // QLRP_APPSERVER_DB is set to an empty value so that the profile, not the environment,
        // decides the database.
        EnvGuard noOverride("QLRP_APPSERVER_DB", QString());
        const StorageConfig s = StorageConfig::resolve();
        // ASSERT returns from the whole test, so a wrong engine skips the remaining cases;
        // describe() is printed to show what was resolved.
        ASSERT_EQ(s.engine, c.engine) << s.describe();
        if (c.engine == E::SQLite) {
            // A relative name is expected below server/, so "Data/demo.sqlite3" becomes
            // <scratch>/server/Data/demo.sqlite3; an absolute path is compared as it stands.
            const QString expected = c.file[0] == '/' ? QString::fromUtf8(c.file) : dir.file(QStringLiteral("server/") + c.file);
            // Both sides go through absoluteFilePath() so that differences in spelling of the same
            // path do not count.
            EXPECT_EQ(QFileInfo(s.sqlitePath).absoluteFilePath(), QFileInfo(expected).absoluteFilePath());
        } else if (c.engine == E::PostgreSQL) {
            // The fields are joined back into the row's "host:port/db user pw" form; the row
            // without a port therefore expects 5432, the default.
            EXPECT_EQ(QStringLiteral("%1:%2/%3 %4 %5").arg(s.host).arg(s.port).arg(s.dbName, s.user, s.password),
                      QString::fromUtf8(c.file));
            EXPECT_FALSE(s.describe().contains(QStringLiteral("Demo#2024"))) << "logs never show the password";
        } else {
            // A profile that selects no engine must still say why.
            EXPECT_FALSE(s.error.isEmpty());
        }
    }
}

// Each spec fails for one reason of its own: an empty SQLite path, an unknown engine, a port above
// 65535, a PostgreSQL spec with only a host. fromSpec marks it invalid with a reason, and
// constructing AppStorage from it throws StorageError.
TEST(AppServerStorage, BadSettingsAreRefusedWithAReason) {
    for (const char* spec : {"sqlite:", "mysql:host=x", "pgsql:dbname=x port=99999", "pgsql:host=x"}) {
        const StorageConfig s = StorageConfig::fromSpec(QString::fromUtf8(spec));
        EXPECT_FALSE(s.valid()) << spec;
        EXPECT_FALSE(s.error.isEmpty()) << spec;
        EXPECT_THROW(AppStorage{s}, StorageError) << spec;
    }
    // The remaining checks need a reachable PostgreSQL server; with no settings given they are
    // skipped.
    if (pgSettings().isEmpty()) return;
    // Schema names cannot be bound as parameters, so anything but a plain name is refused.
    StorageConfig s = StorageConfig::fromSpec(QStringLiteral("pgsql:") + pgSettings());
    // A schema name carrying a statement separator must be refused before any statement is built
    // from it.
    s.schema = QStringLiteral("x; DROP TABLE GENES");
    EXPECT_THROW(AppStorage{s}, StorageError);
    // The appended password is expected to take the place of the configured one, so opening must
    // fail.
    s = StorageConfig::fromSpec(QStringLiteral("pgsql:") + pgSettings() + QStringLiteral(" password=wrong"));
    try {
        AppStorage bad(s);
        ADD_FAILURE() << "opened with a wrong password";
    } catch (const StorageError& e) {
        // The failure must come from opening the connection, shown by "cannot open" in the text,
        // not from some other check.
        EXPECT_TRUE(e.text().contains(QStringLiteral("cannot open"))) << e.text();
    }
}

// The database file lies two folders deep in folders that do not exist yet; opening creates them.
TEST(AppServerStorage, SqliteMakesItsFolderAndWritesAheadOfTheDatabase) {
    ScratchDir dir;
    AppStorage s(StorageConfig::fromSpec(QStringLiteral("sqlite:") + dir.file(QStringLiteral("new/folder/app.db"))));
    QSqlQuery q(s.database());
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("wal"));
    // Releases the statement before the inserts below use the same connection.
    q.finish();
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("new/folder/app.db"))));
    // Names too long for the key columns are refused by both engines alike.
    EXPECT_FALSE(s.insertScheme({QString(201, QLatin1Char('n')), "DS", "QLRP44", "", "", "20240401"}, false).isEmpty());
    // insertScheme returns an error text, empty on success: a name of only blanks fails, and 200
    // characters, one fewer than the 201 refused above, still fit.
    EXPECT_FALSE(s.insertScheme({QStringLiteral("  "), "DS", "QLRP44", "", "", "20240401"}, false).isEmpty());
    EXPECT_TRUE(s.insertScheme({QString(200, QLatin1Char('n')), "DS", "QLRP44", "", "", "20240401"}, false).isEmpty());
}

// The in-process server keeps one open storage per database file and thread; a file that
// was removed (or replaced) is opened afresh, so nothing is written into a file nobody
// can see any more.
TEST(AppServerStorage, PooledStoragesFollowTheirFile) {
    // A single-file database in a scratch folder; each pooled() call below uses the same config c
    // unless noted.
    ScratchDir dir;
    const StorageConfig c = StorageConfig::fromSpec(QStringLiteral("sqlite:") + dir.file(QStringLiteral("app.db")));
    const std::shared_ptr<AppStorage> first = AppStorage::pooled(c);
    // The same config on the same thread gives back the very same storage object.
    EXPECT_EQ(AppStorage::pooled(c), first);
    EXPECT_TRUE(first->insertScheme({QStringLiteral("kept"), "DS", "QLRP44", "", "", "20240401"}, false).isEmpty());
    // The row inserted through first is seen through a later pooled() lookup, since it is the same
    // storage.
    EXPECT_EQ(AppStorage::pooled(c)->schemes(QStringLiteral("DS"), QStringLiteral("QLRP44")).size(), 1);

    const StorageConfig other = StorageConfig::fromSpec(QStringLiteral("sqlite:") + dir.file(QStringLiteral("other.db")));
    // A different file is a different pool entry.
    EXPECT_NE(AppStorage::pooled(other), first);

    // The database and its write-ahead and shared-memory side files are all removed, so nothing of
    // the old file is left.
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(dir.file(QStringLiteral("app.db")) + QLatin1String(suffix));
    const std::shared_ptr<AppStorage> fresh = AppStorage::pooled(c);
    // The pool notices the file is gone and opens a new storage instead of handing back the old
    // one.
    EXPECT_NE(fresh, first);
    // The new storage starts empty: the row kept earlier went with the removed file.
    EXPECT_TRUE(fresh->schemes(QStringLiteral("DS"), QStringLiteral("QLRP44")).isEmpty());
    EXPECT_TRUE(fresh->insertScheme({QStringLiteral("new"), "DS", "QLRP44", "", "", "20240401"}, false).isEmpty());
    // Writing through the fresh storage creates app.db again where the old one was.
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("app.db"))));
}

}  // namespace
