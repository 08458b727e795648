// QLRP44CE, the dialog started on its own: it has no ERP client around it, so it makes
// the host object "VantorWorkCenter.Manager" through the object registry from the
// client's host library. The host object opening the ERP database (it creates the demo
// company there on first use) shows that the name resolved.

#include "testsupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

namespace {

// The number of companies in the ERP database at `file`; -1 while it has no such table.
int companies(const QString& file) {
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("standalone_test"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ERP_COMPANY")) && q.next()) n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("standalone_test"));
    return n;
}

TEST(StandAloneStart, MakesTheHostObjectThroughTheObjectRegistry) {
    qlrp::test::ScratchDir dir;
    const QString db = dir.file(QStringLiteral("Data/erp.sqlite3"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QLRP_REGISTRY"), dir.file(QStringLiteral("registry.ini")));
    env.insert(QStringLiteral("QLRP_APPSERVER_DB"), QStringLiteral("sqlite:") + db);
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("share")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QLRP44CE_EXE), {});
    ASSERT_TRUE(p.waitForStarted());

    QElapsedTimer t;
    t.start();
    int n = -1;
    while (n <= 0 && p.state() == QProcess::Running && t.elapsed() < 30000) {
        QThread::msleep(100);
        n = companies(db);
    }
    const bool stillRunning = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished();
    const QByteArray errors = p.readAllStandardError();
    EXPECT_TRUE(stillRunning) << errors.toStdString();
    EXPECT_GT(n, 0) << "the host object never opened the ERP database: " << errors.toStdString();
    EXPECT_FALSE(errors.contains("QLRP44CE:")) << errors.toStdString();
}

}  // namespace
