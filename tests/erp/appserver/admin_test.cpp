// qlrp-admin as an integrator runs it: JSON in, JSON out, exit codes that scripts test.

#include "appserver_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace qlrp;
using namespace qlrp::test;

namespace {

struct AdminRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

class Admin : public testing::TestWithParam<Path> {
protected:
    void SetUp() override {
        dir.write(QStringLiteral("registry.ini"), QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\n"
                                                                 "ServerPath=%1/server/\n")
                                                      .arg(dir.path()));
        grantTestSignIns(db.spec());
        if (GetParam() == Path::Tcp) {
            server = std::make_unique<ServerProcess>(db.spec(), dir.path());
            ASSERT_TRUE(server->started()) << server->startOutput();
        }
    }

    AdminRun admin(QStringList args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QLRP_REGISTRY"), dir.file(QStringLiteral("registry.ini")));
        env.insert(QStringLiteral("QLRP_APPSERVER_DB"), db.spec());
        env.insert(QStringLiteral("QLRP_ADMIN_USER"), QStringLiteral("DS"));
        env.insert(QStringLiteral("QLRP_ADMIN_PASSWORD"), kAdminPassword);
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it) env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        if (server) args = QStringList{"--tcp", "--port", QString::number(server->port())} + args;
        p.start(QStringLiteral(QLRP_ADMIN_EXE), args);
        p.waitForFinished(20000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }

    QHash<QString, QString> extraEnv;  // set for one test, after the defaults
    ScratchDir dir;
    TestDatabase db{Engine::SQLite, dir};
    std::unique_ptr<ServerProcess> server;
};

TEST_P(Admin, CallsMembersWithJsonAndListsJobsAndSchemes) {
    AdminRun r = admin({"call", "InsertConTable", R"(["月底","DS","20240401","QLRP44","spA.Value;","1\r\n",false])"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "\"\"");

    const QString request =
        R"([{"low":1,"items":["QLRP44",14,0,"DEMO","DS","Vantor",{"date":"2024-04-01T08:00:00"},"QLRP44S.Class1","R",2,)"
        R"({"date":"2024-04-02T06:30:00"},"",1,""]},{"low":1,"items":[]},{"low":1,"items":[]}])";
    r = admin({"call", "Request", request});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString key = QJsonDocument::fromJson("[" + r.out + "]").array().at(0).toString();
    EXPECT_EQ(key.size(), 8) << r.out.toStdString();

    r = admin({"jobs"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject job = QJsonDocument::fromJson(r.out).array().at(0).toObject();
    EXPECT_EQ(job.value("JOB_KEY").toString(), key);
    EXPECT_EQ(job.value("STATUS").toString(), "TIMED");
    EXPECT_EQ(job.value("RUN_AT").toObject().value("date").toString(), "2024-04-02T06:30:00");

    r = admin({"job", key});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray req = QJsonDocument::fromJson(r.out).object().value("REQUEST").toArray();
    ASSERT_EQ(req.size(), 3);
    EXPECT_EQ(req.at(0).toObject().value("low").toInt(), 1) << "the environment keeps its lower bound";

    r = admin({"schemes"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(r.out).array().at(0).toObject().value("NCONDITION").toString(), QStringLiteral("月底"));

    const struct {
        QStringList args;
        int code;
    } failures[] = {
        {{"call", "NoSuchMember"}, 1},
        {{"call", "LoadTable", "[1"}, 2},
        {{"job", "99999999"}, 1},
        {{"frobnicate"}, 2},
        {{}, 2},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.args.join(' ').toStdString());
        r = admin(f.args);
        EXPECT_EQ(r.code, f.code);
        EXPECT_FALSE(r.err.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Admin, testing::Values(Path::InProcess, Path::Tcp),
                         [](const testing::TestParamInfo<Path>& i) {
                             return std::string(i.param == Path::Tcp ? "OverTcp" : "InProcess");
                         });

}  // namespace
