// The application server's members and the client side that reaches them, as one suite
// run four ways: SQLite and PostgreSQL, inside the process and over TCP.

#include "appserver_support.h"
#include "core/automation.h"
#include "dataaccess/clientdataset.h"
#include "dataaccess/socketconnection.h"
#include "erp/appserver/appserverobject.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace qlrp;
using namespace qlrp::test;

namespace {

// One of the four ways the suite runs: which database engine backs the server, and whether calls
// stay inside this process or go over TCP to a separate server.
struct Param {
    Engine engine;
    Path path;
};

// Builds each instance's name from engine and path, e.g. SQLite with Tcp gives "SQLiteOverTcp", so
// a failure report says which of the four ways failed.
std::string paramName(const testing::TestParamInfo<Param>& info) {
    return std::string(engineName(info.param.engine)) + (info.param.path == Path::Tcp ? "OverTcp" : "InProcess");
}

// Each test gets its own scratch folder, registry file, database, optionally a server process, and
// a connection opened in SetUp. Members are destroyed in reverse order, so the connection closes
// before the server is killed and the database is dropped.
class AppServerSuite : public testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        // Runs before anything is written, so a PostgreSQL instance without a cluster skips
        // without creating files or a schema.
        QLRP_SKIP_WITHOUT_PG(GetParam().engine);
        // An installation of our own: logs stay in the scratch folder, and the server
        // profile says the ERP's main database is DB2 (SQLType reports it).
        dir.write(QStringLiteral("registry.ini"), QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\n"
                                                                 "ServerPath=%1/server/\n")
                                                      .arg(dir.path()));
        // The last test expects SQLType to answer 2, and this profile entry is the only input the
        // suite gives it.
        dir.write(QStringLiteral("server/DrovaneS.ini"), QByteArray("[DBE Setting]\nMainDBType=DB2\n"));
        // Created after the files are written; for SQLite the spec names Data/appserver.sqlite3
        // inside this test's scratch folder.
        db = std::make_unique<TestDatabase>(GetParam().engine, dir);
        // The database spec goes into QLRP_APPSERVER_DB for the rest of the test; the guard is
        // kept in a member so it outlives SetUp.
        dbEnv = std::make_unique<EnvGuard>("QLRP_APPSERVER_DB", db->spec());
        // Must precede conn.Open(), because the sign-in set here is what the connection presents.
        // Tests therefore act as DS, the administrator.
        signInAsAdministrator();
        conn.Address = QStringLiteral("127.0.0.1");
        conn.ServerName = QString::fromLatin1(appserver::kServerProgId);
        // Only the TCP path starts a real process. ServerProcess passes port 0 and reads the
        // chosen port from the "listening on" banner; started() is false if no banner came within
        // its wait.
        if (GetParam().path == Path::Tcp) {
            server = std::make_unique<ServerProcess>(db->spec(), dir.path());
            // A failed assertion in SetUp ends the test; the server's start output explains why it
            // did not come up.
            ASSERT_TRUE(server->started()) << server->startOutput().toStdString();
            conn.InProcessWhenLocal = false;
            conn.Port = server->port();
        }
        conn.Open();
        // Confirms the connection really took the path this instance is meant to test.
        ASSERT_EQ(conn.IsInProcess(), GetParam().path == Path::InProcess);
    }

    // Each call asks the connection for the server object afresh rather than caching it.
    DispatchPtr app() { return conn.AppServer(); }
    QString text(const Variant& v) { return v.toString(); }

    // Saves a condition scheme with a fixed creation date "20240401", program QLRP44 and field
    // list. The answer is empty text on success and a reason otherwise; `replace` allows
    // overwriting an existing name.
    Variant insert(const QString& name, const QString& user, const QString& values, bool replace) {
        return app()->callv(QStringLiteral("InsertConTable"),
                            Variant::arrayOf({name, user, "20240401", "QLRP44", "spCustomer.Value;", values, replace}));
    }

    // Declared first, because the registry guard below takes its path from it.
    ScratchDir dir;
    // Only the variable is set here; SetUp writes the file afterwards, before anything reads it.
    EnvGuard registry{"QLRP_REGISTRY", dir.file(QStringLiteral("registry.ini"))};
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<EnvGuard> dbEnv;
    std::unique_ptr<ServerProcess> server;
    TSocketConnection conn;
};

// A scheme's key is name, creator and program, so the same name under another user is a separate
// scheme.
TEST_P(AppServerSuite, SchemesAreSavedListedRenamedAndDeleted) {
    EXPECT_EQ(text(insert(QStringLiteral("月底"), "DS", "A\r\n", false)), "");
    EXPECT_EQ(text(insert(QStringLiteral("Alpha"), "DS", "B\r\n", false)), "");
    EXPECT_EQ(text(insert(QStringLiteral("Alpha"), "OTHER", "C\r\n", false)), "");
    // Without the replace flag a second save under the same name is refused ...
    EXPECT_NE(text(insert(QStringLiteral("Alpha"), "DS", "X\r\n", false)), "");
    // ... with it the scheme is overwritten.
    EXPECT_EQ(text(insert(QStringLiteral("Alpha"), "DS", "D\r\n", true)), "");

    // Called with user DS and program QLRP44 before pvdConSave is opened. After this, the provider
    // lists only DS's schemes for QLRP44.
    app()->callv(QStringLiteral("LoadTable"), Variant::arrayOf({"DS", "QLRP44"}));
    TClientDataSet ds;
    ds.ProviderName = QStringLiteral("pvdConSave");
    ds.RemoteServer = &conn;
    // The index fixes the field order FindKey expects and the order records are walked in, which
    // is why "Alpha" comes before 月底.
    ds.AddIndex(QStringLiteral("Index1"), QStringLiteral("NCONDITION;CREATOR;PROGRAMME"));
    ds.SetIndexName(QStringLiteral("Index1"));
    ds.Open();
    EXPECT_EQ(ds.FieldNames(), (QStringList{"NCONDITION", "CREATOR", "PROGRAMME", "SCONDITION", "VCONDITION", "CREATE_DATE"}));
    // Two, not four: the replace overwrote DS's Alpha rather than adding a row, and OTHER's Alpha
    // is excluded.
    ASSERT_EQ(ds.RecordCount(), 2);  // the other user's scheme is not listed
    QStringList names;
    for (ds.First(); !ds.Eof(); ds.Next()) names << ds.FieldByName(QStringLiteral("NCONDITION")).toString();
    EXPECT_EQ(names, (QStringList{"Alpha", QStringLiteral("月底")}));
    ASSERT_TRUE(ds.FindKey({QStringLiteral("Alpha"), "DS", "QLRP44"}));
    // The lower-case field name still resolves, so FieldByName ignores case.
    EXPECT_EQ(text(ds.FieldByName(QStringLiteral("vcondition"))), "D\r\n");
    EXPECT_EQ(text(ds.FieldByName(QStringLiteral("CREATE_DATE"))), "20240401");
    EXPECT_FALSE(ds.FindKey({QStringLiteral("Alpha"), "OTHER", "QLRP44"}));

    // ChangeConName takes the old key and the new key as two three-part arrays; the answer is
    // empty text on success.
    auto rename = [&](const QString& from, const QString& to) {
        return text(app()->callv(QStringLiteral("ChangeConName"), Variant::arrayOf({from, "DS", "QLRP44"}),
                                 Variant::arrayOf({to, "DS", "QLRP44"})));
    };
    EXPECT_EQ(rename(QStringLiteral("Alpha"), QStringLiteral("Beta")), "");
    EXPECT_NE(rename(QStringLiteral("Beta"), QStringLiteral("月底")), "") << "a taken name";
    EXPECT_NE(rename(QStringLiteral("Gone"), QStringLiteral("Gamma")), "") << "a missing scheme";
    // The rename succeeds, so a name differing only by case is not treated as taken.
    EXPECT_EQ(rename(QStringLiteral("Beta"), QStringLiteral("beta")), "") << "names differ by case";

    auto remove = [&](const QString& name) {
        return text(app()->callv(QStringLiteral("DeleteConTable"), Variant::arrayOf({name, "DS", "QLRP44"})));
    };
    EXPECT_EQ(remove(QStringLiteral("beta")), "");
    // Deleting the same scheme a second time reports a reason, because the first delete removed
    // it.
    EXPECT_NE(remove(QStringLiteral("beta")), "");
    // Reopening fetches the rows from the server again, so the count reflects the delete.
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(text(ds.FieldByName(QStringLiteral("NCONDITION"))), QStringLiteral("月底"));
}

// Edits posted in a client dataset change only its local rows; the server's copy stays as it was.
TEST_P(AppServerSuite, TheClientDatasetEditsOnlyItsLocalCopy) {
    ASSERT_EQ(text(insert(QStringLiteral("Old"), "DS", "V", false)), "");
    ASSERT_EQ(text(insert(QStringLiteral("Zed"), "DS", "W", false)), "");
    app()->callv(QStringLiteral("LoadTable"), Variant::arrayOf({"DS", "QLRP44"}));
    TClientDataSet ds;
    ds.ProviderName = QStringLiteral("pvdConSave");
    ds.RemoteServer = &conn;
    ds.AddIndex(QStringLiteral("Index1"), QStringLiteral("NCONDITION;CREATOR;PROGRAMME"));
    ds.SetIndexName(QStringLiteral("Index1"));
    ds.Open();
    ASSERT_TRUE(ds.FindKey({QStringLiteral("Old"), "DS", "QLRP44"}));
    ds.Edit();
    ds.SetFieldValue(QStringLiteral("NCONDITION"), QStringLiteral("New"));
    ds.Post();
    // After Post the index sees the new name at once; the old key no longer matches.
    EXPECT_TRUE(ds.FindKey({QStringLiteral("New"), "DS", "QLRP44"}));
    EXPECT_FALSE(ds.FindKey({QStringLiteral("Old"), "DS", "QLRP44"}));
    EXPECT_THROW(ds.FieldByName(QStringLiteral("NOSUCH")), EDatabaseError);
    // Post ended edit mode, so a further SetFieldValue throws without a new Edit().
    EXPECT_THROW(ds.SetFieldValue(QStringLiteral("NCONDITION"), 1), EDatabaseError) << "not in edit mode";

    TClientDataSet fresh;
    fresh.ProviderName = QStringLiteral("pvdConSave");
    fresh.RemoteServer = &conn;
    fresh.Open();
    // A second dataset fetches from the server and still finds "Old"; lower-case "old" matches
    // with the last argument true.
    EXPECT_TRUE(fresh.Locate(QStringLiteral("NCONDITION"), {QStringLiteral("old")}, true)) << "the server still has it";

    TClientDataSet unknown;
    unknown.ProviderName = QStringLiteral("pvdNoSuch");
    unknown.RemoteServer = &conn;
    // The server rejects the unknown provider as an automation error; the dataset stays closed, so
    // moving through it raises a dataset error.
    EXPECT_THROW(unknown.Open(), AutomationError);
    EXPECT_FALSE(unknown.Active());
    EXPECT_THROW(unknown.Next(), EDatabaseError);
}

// Exercises job registration: Request, Request1 with a computer name, and the periodic form.
// GetJob reads the stored fields back, UpdateStatus1 changes status, and two providers list the
// history and the jobs.
TEST_P(AppServerSuite, JobRequestsAreStoredWholeAndAnsweredWithAKey) {
    const Variant queued = jobRequest();
    const QString k1 = text(app()->callv(QStringLiteral("Request"), queued));
    const QString k2 = text(app()->callv(QStringLiteral("Request1"), jobRequest(QStringLiteral("QLRP44"), false, 1), "PC-07"));
    const Variant periodic = jobRequest(QStringLiteral("QLRP44"), true, 2);
    const QString k3 = text(app()->callv(QStringLiteral("Request"), periodic));
    for (const QString& k : {k1, k2, k3}) {
        EXPECT_NE(k, "ERROR") << text(app()->get(QStringLiteral("ErrorDescript")));
        EXPECT_EQ(k.size(), 8) << k.toStdString();
    }
    EXPECT_TRUE(k1 != k2 && k2 != k3 && k1 != k3);

    auto job = [&](const QString& key) {
        const Variant r = app()->callv(QStringLiteral("GetJob"), key);
        QVariantMap m;
        std::map<QString, Variant> out;
        // GetJob answers two parallel arrays, field names in [0] and values in [1] at the same
        // index. They are zipped into a map keyed by field name.
        for (int i = 0; i < r[0].elementCount(); ++i) out[r[0][i].toString()] = r[1][i];
        return out;
    };
    auto j1 = job(k1);
    // The stored request compares equal to the one sent, array bounds and date values included.
    EXPECT_EQ(j1["REQUEST"], queued) << "kinds, bounds and dates survive";
    // The key is 8 characters, so left(8) is the whole key; the job number appends "0001" to it.
    EXPECT_EQ(text(j1["JOB_NO"]), k1.left(8) + "0001");
    EXPECT_EQ(text(j1["STATUS"]), "QUEUED");
    EXPECT_EQ(text(j1["PROGRAM"]), "QLRP44");
    EXPECT_EQ(text(j1["USER_ID"]), "DS");
    // Comes from environment slot 11: 2024-04-02 plus 0.25 of a day, i.e. 06:00.
    EXPECT_EQ(j1["RUN_AT"].toDate(), oledate::fromYmd(2024, 4, 2) + 0.25);
    EXPECT_TRUE(j1["SCHEDULE"].isEmpty());

    auto j2 = job(k2);
    // The entry point decides the status: Request with "R" gives QUEUED, Request1 gives CLIENT,
    // and Request with "r" plus a schedule gives PERIODIC.
    EXPECT_EQ(text(j2["STATUS"]), "CLIENT");
    EXPECT_EQ(text(j2["COMPUTER_NAME"]), "PC-07");

    auto j3 = job(k3);
    EXPECT_EQ(text(j3["STATUS"]), "PERIODIC");
    EXPECT_EQ(text(j3["PERIODIC"]), "Y");
    // The schedule and dynamic dates are stored as sent, elements 3 and 4 of the periodic request.
    EXPECT_EQ(j3["SCHEDULE"], periodic[3]);
    EXPECT_EQ(j3["DYN_DATES"], periodic[4]);

    // Arguments are key, message text and status date; the job's status becomes DONE and one
    // history row is added.
    app()->callv(QStringLiteral("UpdateStatus1"), k2, QStringLiteral("I;000004;done"), Variant::fromDate(oledate::now()));
    EXPECT_EQ(text(job(k2)["STATUS"]), "DONE");
    EXPECT_EQ(text(job(k2)["MESSAGES"]), "I;000004;done");
    const Variant history = app()->callv(QStringLiteral("AS_GetRecords"), "pvdJobHistory", k2);
    // The record answer's element 1 is a two-dimensional array of rows. Its first bound counts
    // rows; here column 0 is the status and column 1 the messages.
    ASSERT_EQ(history[1].bounds(1).count(), 1);
    EXPECT_EQ(text(history[1].at(0, 0)), "DONE");
    EXPECT_EQ(text(history[1].at(0, 1)), "I;000004;done");

    // The dialog sends the status of a failed registration under the key "ERROR" and
    // ignores the error that follows.
    EXPECT_THROW(app()->callv(QStringLiteral("UpdateStatus1"), "ERROR", "", Variant::fromDate(oledate::now())),
                 AutomationError);

    // Three jobs exist, and the newest, k3, is listed first.
    const Variant jobs = app()->callv(QStringLiteral("AS_GetRecords"), "pvdJobs");
    ASSERT_EQ(jobs[1].bounds(1).count(), 3);
    EXPECT_EQ(text(jobs[1].at(0, 0)), k3) << "newest first";
}

// An empty run moment or status date means now, not day 0 (1899-12-30).
TEST_P(AppServerSuite, AnEmptyRunMomentOrStatusDateIsNow) {
    // One minute (1/1440 of a day) before now, so clock granularity cannot fail the comparison.
    const double before = oledate::now() - 1.0 / 1440;
    // Both the empty Variant and the null Variant must be read as now.
    for (const Variant& empty : {Variant(), Variant::null()}) {
        Variant request = jobRequest();
        // Environment slot 11 holds the run moment.
        request[0][11] = empty;
        const QString key = text(app()->callv(QStringLiteral("Request"), request));
        ASSERT_NE(key, "ERROR") << text(app()->get(QStringLiteral("ErrorDescript")));
        const Variant job = app()->callv(QStringLiteral("GetJob"), key);
        // The ninth value of GetJob's answer is checked against a recent time rather than day 0.
        EXPECT_GE(job[1][8].toDate(), before);
        app()->callv(QStringLiteral("UpdateStatus1"), key, QStringLiteral("I;000004;done"), empty);
        const Variant history = app()->callv(QStringLiteral("AS_GetRecords"), "pvdJobHistory", key);
        // History column 2 is the status date as text; it must begin with today's date in
        // yyyy-MM-dd.
        EXPECT_TRUE(text(history[1].at(0, 2)).startsWith(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))))
            << text(history[1].at(0, 2));
    }
}

TEST_P(AppServerSuite, RequestsThatCannotBeJobsAnswerErrorWithAReason) {
    Variant noProgram = jobRequest();
    noProgram[0][1] = QString();
    Variant envNotArray = jobRequest();
    envNotArray[0] = QStringLiteral("env");
    Variant badSchedule = jobRequest(QStringLiteral("QLRP44"), true);
    badSchedule[3][0] = QStringLiteral("N");
    Variant badMode = jobRequest();
    badMode[0][10] = 7;
    Variant zeroBased = jobRequest();
    // `Variant::arrayOf` without a lower bound starts at 0, whereas the environment must run from
    // 1 to 14.
    zeroBased[0] = Variant::arrayOf({"QLRP44"});
    const struct {
        const char* what;
        Variant request;
    } cases[] = {
        {"a text", Variant("job")},
        {"an empty value", Variant()},
        {"two parts", Variant::arrayOf({jobRequest()[0], jobRequest()[1]})},
        {"no program code", noProgram},
        {"environment not an array", envNotArray},
        {"schedule without Y", badSchedule},
        {"generation mode 7", badMode},
        {"environment from 0", zeroBased},
    };
    // Each bad request must fail through both entry points; ErrorDescript is checked after
    // Request.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(app()->callv(QStringLiteral("Request"), c.request)), "ERROR");
        EXPECT_FALSE(text(app()->get(QStringLiteral("ErrorDescript"))).isEmpty());
        EXPECT_EQ(text(app()->callv(QStringLiteral("Request1"), c.request, "PC")), "ERROR");
    }
    // A good request afterwards works and starts with a clean error text.
    EXPECT_NE(text(app()->callv(QStringLiteral("Request"), jobRequest())), "ERROR");
    // A successful request clears the reason left by the failures above.
    EXPECT_EQ(text(app()->get(QStringLiteral("ErrorDescript"))), "");
}

TEST_P(AppServerSuite, WrongMembersAndArgumentsRaiseAutomationErrors) {
    const struct {
        const char* member;
        VariantList args;
        qint32 code;
    } cases[] = {
        {"NoSuchMember", {}, AutomationError::kUnknownName},
        {"LoadTable", {}, AutomationError::kBadParamCount},
        {"LoadTable", {Variant("DS")}, AutomationError::kTypeMismatch},
        {"LoadTable", {Variant::arrayOf({"DS"})}, AutomationError::kTypeMismatch},
        {"InsertConTable", {Variant::arrayOf({"n", "u", "d"})}, AutomationError::kTypeMismatch},
        {"ChangeConName", {Variant::arrayOf({"a", "u", "p"})}, AutomationError::kBadParamCount},
        {"GetPower", {Variant::arrayOf({Variant::arrayOf({1}), "u", "p", ""})}, AutomationError::kTypeMismatch},
        {"UpdateStatus1", {Variant("k")}, AutomationError::kBadParamCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        // The case table is const, so the arguments are copied into a list that call can take.
        VariantList args = c.args;
        try {
            app()->call(QString::fromLatin1(c.member), args);
            ADD_FAILURE() << "no error";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), c.code) << e.message().toStdString();
        }
    }
    // Member names match without regard to case, as COM matches them; the connection
    // is still good after the errors.
    app()->callv(QStringLiteral("loadtable"), Variant::arrayOf({"DS", "QLRP44"}));
    // Property names match without regard to case too; ErrorDescript still answers a string.
    EXPECT_EQ(app()->get(QStringLiteral("ERRORDESCRIPT")).type(), VarType::String);
}

TEST_P(AppServerSuite, RightsComeFromTheMostSpecificRowAndSqlTypeFromTheProfile) {
    const Variant query = Variant::arrayOf({"Vantor", "DS", "QLRP44", ""});
    Variant p = app()->callv(QStringLiteral("GetPower"), query);
    ASSERT_TRUE(p.isArray());
    // GetPower answers an array indexed 0 to 5. Element 1 holds the right tokens, and elements 2,
    // 4 and 5 echo what SetPower stored.
    EXPECT_EQ(p.lowBound(1), 0);
    EXPECT_EQ(p.highBound(1), 5);
    // With no rights rows stored, the server answers its default tokens.
    EXPECT_EQ(text(p[1]), appserver::kDefaultRightTokens) << "no rows: every right";

    const Variant limited = Variant::arrayOf({"C001", "C002"});
    // SetPower's array is database, user, program, tokens, then items that GetPower returns: "i2"
    // at 2, "CUST" at 4, item5 at 5.
    auto set = [&](const char* db, const char* user, const char* program, const char* tokens, Variant item5 = {}) {
        return text(app()->callv(QStringLiteral("SetPower"),
                                 Variant::arrayOf({db, user, program, tokens, "i2", "i3", "CUST", item5})));
    };
    // Three rows of growing specificity: any database, user and program; any database and user for
    // QLRP44; Vantor, DS and QLRP44.
    EXPECT_EQ(set("*", "*", "*", "N,N,N,NNNNNNNN,N,N"), "");
    EXPECT_EQ(set("*", "*", "QLRP44", "Y,N,N,NNNNNNYN,,"), "");
    EXPECT_EQ(set("Vantor", "DS", "QLRP44", "Y,Y,N,NNNNNNNY,,", limited), "");
    EXPECT_NE(set("", "DS", "QLRP44", "Y"), "") << "an empty database name";

    p = app()->callv(QStringLiteral("GetPower"), query);
    // DS on Vantor matches the third row exactly. KIM on QLRP44 falls back to the program row; KIM
    // on QLRP45 falls back to the all-star row.
    EXPECT_EQ(text(p[1]), "Y,Y,N,NNNNNNNY,,");
    EXPECT_EQ(text(p[2]), "i2");
    EXPECT_EQ(text(p[4]), "CUST");
    EXPECT_EQ(p[5], limited);
    EXPECT_EQ(text(app()->callv(QStringLiteral("GetPower"), Variant::arrayOf({"Vantor", "KIM", "QLRP44", ""}))[1]),
              "Y,N,N,NNNNNNYN,,");
    EXPECT_EQ(text(app()->callv(QStringLiteral("GetPower"), Variant::arrayOf({"Vantor", "KIM", "QLRP45", ""}))[1]),
              "N,N,N,NNNNNNNN,N,N");

    // Answered as an int: 2, from MainDBType=DB2 in the profile written in SetUp.
    const Variant sqlType = app()->callv(QStringLiteral("SQLType"));
    EXPECT_EQ(sqlType.type(), VarType::Int);
    EXPECT_EQ(sqlType.toInt(), 2);
}

// All four combinations; the PostgreSQL ones skip in SetUp when QLRP_TEST_PG is unset.
std::vector<Param> allParams() {
    return {{Engine::SQLite, Path::InProcess}, {Engine::SQLite, Path::Tcp},
            {Engine::PostgreSQL, Path::InProcess}, {Engine::PostgreSQL, Path::Tcp}};
}

// Instances are named Paths/AppServerSuite.<test>/<paramName>, e.g. "…/PostgreSQLOverTcp".
INSTANTIATE_TEST_SUITE_P(Paths, AppServerSuite, testing::ValuesIn(allParams()), paramName);

}  // namespace
