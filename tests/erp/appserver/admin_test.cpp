// qlrp-admin as an integrator runs it: JSON in, JSON out, exit codes that scripts test.

#include "appserver_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace qlrp;
using namespace qlrp::test;

namespace {

// Holds one run of the tool; admin() sets code to -1 when the process did not exit normally, so a
// crash never passes as a real exit code.
struct AdminRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Each test runs twice: once with no server process, and once over TCP against a ServerProcess
// that SetUp starts.
class Admin : public testing::TestWithParam<Path> {
protected:
    // The registry file points ServerPath at the scratch folder's server/ directory. In the TCP
    // case, a failed start ends the test here, before any run of the tool.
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

    // The environment is built in layers: the system one, then the registry, database, user DS and
    // the admin password, then extraEnv. Because extraEnv goes in last, its keys win, which is how
    // a test signs in as another user. Stdin is the null device, so the tool can never read a
    // password from it.
    AdminRun admin(QStringList args, bool withPassword = true) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QLRP_REGISTRY"), dir.file(QStringLiteral("registry.ini")));
        env.insert(QStringLiteral("QLRP_APPSERVER_DB"), db.spec());
        env.insert(QStringLiteral("QLRP_ADMIN_USER"), QStringLiteral("DS"));
        if (withPassword) env.insert(QStringLiteral("QLRP_ADMIN_PASSWORD"), kAdminPassword);
        else env.remove(QStringLiteral("QLRP_ADMIN_PASSWORD"));
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it) env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        // The connection options go before the test's own arguments, so each case reads the same
        // on both paths.
        if (server) args = QStringList{"--tcp", "--port", QString::number(server->port())} + args;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(QLRP_ADMIN_EXE), args);
        p.waitForFinished(20000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }

    // Meant for one test only; a test clears or replaces it to drop overrides from earlier in that
    // test.
    QHash<QString, QString> extraEnv;  // set for one test, after the defaults
    ScratchDir dir;
    TestDatabase db{Engine::SQLite, dir};
    // Null in the in-process case; admin() checks it to decide whether to add --tcp.
    std::unique_ptr<ServerProcess> server;
};

TEST_P(Admin, CallsMembersWithJsonAndListsJobsAndSchemes) {
    // Arguments go in as one JSON array, and the member's return value comes back as JSON on
    // stdout; here it is an empty string.
    AdminRun r = admin({"call", "InsertConTable", R"(["月底","DS","20240401","QLRP44","spA.Value;","1\r\n",false])"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "\"\"");

    const QString request =
        R"([{"low":1,"items":["QLRP44",14,0,"DEMO","DS","Vantor",{"date":"2024-04-01T08:00:00"},"QLRP44S.Class1","R",2,)"
        R"({"date":"2024-04-02T06:30:00"},"",1,""]},{"low":1,"items":[]},{"low":1,"items":[]}])";
    r = admin({"call", "Request", request});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The reply is a bare JSON string, so it is wrapped in [] to parse it as an array and read
    // element 0.
    const QString key = QJsonDocument::fromJson("[" + r.out + "]").array().at(0).toString();
    EXPECT_EQ(key.size(), 8) << r.out.toStdString();

    r = admin({"jobs"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The only job is the one just requested, and its RUN_AT is the second date in the request.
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
    // The first argument passed to InsertConTable comes back as the first scheme's NCONDITION.
    EXPECT_EQ(QJsonDocument::fromJson(r.out).array().at(0).toObject().value("NCONDITION").toString(), QStringLiteral("月底"));

    // Exit code 1 means the tool ran but the call or lookup failed. Exit code 2 means bad input:
    // malformed JSON, an unknown command, or no command. Every failure writes to stderr.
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

// The new password comes from QLRP_NEW_PASSWORD, never from an argument.
TEST_P(Admin, SignsInAndSetsPasswordsNeverFromTheCommandLine) {
    // An administrator gives 796 a new password; 796 then signs in with it.
    extraEnv.insert(QStringLiteral("QLRP_NEW_PASSWORD"), QStringLiteral("fresh-796-pass"));
    AdminRun r = admin({"passwd", "796"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Assigning a new map drops QLRP_NEW_PASSWORD, so from here on the tool signs in as 796 with
    // the new password.
    extraEnv = {{QStringLiteral("QLRP_ADMIN_USER"), QStringLiteral("796")},
                {QStringLiteral("QLRP_ADMIN_PASSWORD"), QStringLiteral("fresh-796-pass")}};
    r = admin({"jobs"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // An ordinary user is refused what only administrators do.
    const QStringList refused[] = {{"role", "796", "ADMIN"},
                                   {"call", "SetPower", R"(["*","796","*","Y,Y,Y,YYYYYYYY,Y,Y"])"}};
    r = admin(refused[0]);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("not an administrator")) << r.err.toStdString();
    // A refused member call reports its refusal on stdout as the call's result, not on stderr as
    // the role command does.
    r = admin(refused[1]);
    EXPECT_TRUE(r.out.contains("not an administrator")) << r.out.toStdString();
    extraEnv.insert(QStringLiteral("QLRP_NEW_PASSWORD"), QStringLiteral("taken-over-1"));
    // As 796, setting DS's password is refused.
    EXPECT_EQ(admin({"passwd", "DS"}).code, 1);

    // The old password no longer works; a wrong one is refused before any call.
    extraEnv.insert(QStringLiteral("QLRP_ADMIN_PASSWORD"), kUserPassword);
    r = admin({"jobs"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("wrong password")) << r.err.toStdString();

    // The password file must be the caller's alone.
    extraEnv.clear();
    // Set only to show that the file, not the variable, supplies the password.
    extraEnv.insert(QStringLiteral("QLRP_ADMIN_PASSWORD"), QStringLiteral("ignored-when-a-file-is-given"));
    const QString file = dir.file(QStringLiteral("ds.pw"));
    dir.write(QStringLiteral("ds.pw"), (kAdminPassword + QStringLiteral("\n")).toUtf8());
    // A file others can read is refused with exit code 2 and a hint; the owner-only mode below is
    // accepted.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    r = admin({"--password-file", file, "jobs"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("chmod 600")) << r.err.toStdString();
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    r = admin({"--password-file", file, "jobs"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // No terminal, no file, no variable: no password, and nothing is called.
    extraEnv.clear();
    // There is no variable, no file and only the null device for input, so the tool stops with
    // exit code 2.
    r = admin({"--user", "DS", "jobs"}, /*withPassword=*/false);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("no password")) << r.err.toStdString();
}

// The name generator turns the two paths into the suffixes InProcess and OverTcp in test names.
INSTANTIATE_TEST_SUITE_P(Paths, Admin, testing::Values(Path::InProcess, Path::Tcp),
                         [](const testing::TestParamInfo<Path>& i) {
                             return std::string(i.param == Path::Tcp ? "OverTcp" : "InProcess");
                         });

}  // namespace
