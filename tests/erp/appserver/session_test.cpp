// Signed-in sessions: a connection that has not signed in gets nothing but its refusal,
// and a signed-in user reaches only his own schemes and jobs, over real TCP against a
// real qlrp-appserver and in process.

#include "servicefixture.h"
#include "core/automation.h"
#include "core/wire.h"
#include "dataaccess/signin.h"
#include "dataaccess/socketconnection.h"
#include "erp/appserver/appserverobject.h"
#include "erp/appserver/session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace qlrp;
using namespace qlrp::test;

namespace {

// Stamps the request id on a copy of the call, since it is taken by value, and encodes it. One
// call can be framed under several ids this way, as the probes reuse `load` for ids 5 and 6.
QByteArray frameOf(wire::Call c, quint64 id) {
    c.requestId = id;
    return wire::encodeFrame(c);
}

// The tests pass args in order as user, company, password, ticket, as the read expectations show.
// The call still needs an id from frameOf before it is sent.
wire::Call signInCall(const VariantList& args) {
    wire::Call c;
    c.objectName = QString::fromLatin1(signin::kObject);
    c.member = QString::fromLatin1(signin::kMember);
    c.args = args;
    return c;
}

// Everything a raw socket receives until the server closes it (or 5 seconds pass).
struct RawSession {
    // Connects synchronously, waiting at most 5 seconds. A failed connect leaves `connected` false
    // rather than throwing, so callers assert on it before sending.
    explicit RawSession(int port) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        connected = socket.waitForConnected(5000);
    }
    // Writes the bytes, then loops for up to 5 seconds. Each pass first decodes every complete
    // frame the reader holds, stops once the socket is disconnected with nothing left to read, and
    // otherwise waits up to 100 ms and feeds what came. Decoding before the close check keeps
    // frames that arrived just before the close. std::get throws if a frame decodes to a call
    // instead of an answer.
    QList<wire::Answer> sendAndCollect(const QByteArray& bytes) {
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        QList<wire::Answer> answers;
        QElapsedTimer t;
        t.start();
        // The loop can also end on time with `closed` still false; that is how a test sees a
        // server that kept the connection open.
        while (t.elapsed() < 5000) {
            while (auto f = reader.next()) answers << std::get<wire::Answer>(wire::decodeFrame(*f));
            // Both conditions are needed: a peer may close while bytes are still buffered, and
            // those are fed on this pass and decoded on the next before the loop ends.
            if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) {
                closed = true;
                break;
            }
            // bytesAvailable catches data that arrived before the wait began, for which
            // waitForReadyRead can return false.
            if (socket.waitForReadyRead(100) || socket.bytesAvailable() > 0) reader.feed(socket.readAll());
        }
        return answers;
    }
    QTcpSocket socket;
    wire::FrameReader reader;
    bool connected = false;
    bool closed = false;
};

// Concatenates every *.log under the server folder's Log directory in entryList's order. A missing
// directory yields an empty string, and the log checks then fail and print it.
QString serverLog(const ScratchDir& dir) {
    QString all;
    const QDir logs(dir.file(QStringLiteral("server/Log")));
    for (const QString& f : logs.entryList({QStringLiteral("*.log")})) all += readFile(logs.filePath(f));
    return all;
}

// Each case below must throw a Refusal carrying the request id of its own frame, so that id can be
// answered. The bytes that are no frame carry no id and expect 0.
TEST(SignInFrame, OnlyAWellFormedSignInIsRead) {
    const signin::Request ok = signin::read(frameOf(signInCall({"796", "DEMO", "pw", ""}), 7));
    EXPECT_EQ(ok.requestId, 7u);
    EXPECT_EQ(ok.user, "796");
    EXPECT_EQ(ok.company, "DEMO");
    EXPECT_EQ(ok.password, "pw");
    // A 64-character ticket alone, with empty company and password, is read. The cases below
    // refuse a password and a ticket together, and also neither.
    EXPECT_EQ(signin::read(frameOf(signInCall({"796", "", "", QString(64, QLatin1Char('a'))}), 8)).ticket.size(), 64);

    wire::Call other;
    other.objectName = kServer;
    other.member = QStringLiteral("LoadTable");
    other.args = {Variant::arrayOf({"DS", "QLRP44"})};
    const struct {
        const char* what;
        QByteArray frame;
        quint64 id;
    } cases[] = {
        {"a member call before signing in", frameOf(other, 3), 3},
        {"an answer", wire::encodeFrame(wire::Answer::success(4, 1)), 4},
        {"three arguments", frameOf(signInCall({"796", "DEMO", "pw"}), 5), 5},
        {"a user that is a number", frameOf(signInCall({796, "DEMO", "pw", ""}), 6), 6},
        {"no user", frameOf(signInCall({" ", "DEMO", "pw", ""}), 7), 7},
        {"password and ticket", frameOf(signInCall({"796", "DEMO", "pw", "t"}), 8), 8},
        {"neither password nor ticket", frameOf(signInCall({"796", "DEMO", "", ""}), 9), 9},
        {"a password too long", frameOf(signInCall({"796", "DEMO", QString(300, QLatin1Char('x')), ""}), 10), 10},
        {"a control character", frameOf(signInCall({QStringLiteral("79\n6"), "DEMO", "pw", ""}), 11), 11},
        {"an array for a text", frameOf(signInCall({Variant::arrayOf({"796"}), "DEMO", "pw", ""}), 12), 12},
        {"bytes that are no frame", QByteArray("QLRW\x01\x01\xff\xff\xff\x00", 10), 0},
    };
    // A read that returns is a failure. Any exception other than Refusal escapes and fails the
    // test as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            signin::read(c.frame);
            ADD_FAILURE() << "read";
        } catch (const signin::Refusal& e) {
            EXPECT_EQ(e.requestId(), c.id);
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
}

// Hashing the same password twice must give different strings yet both must verify. A trailing
// space, an empty stored hash or a malformed one never match, and an empty password cannot be
// hashed at all.
TEST(Passwords, AreArgon2idHashesWithTheirOwnSalt) {
    const QString a = appserver::hashPassword(QStringLiteral("correct horse"));
    const QString b = appserver::hashPassword(QStringLiteral("correct horse"));
    EXPECT_TRUE(a.startsWith(QLatin1String("$argon2id$"))) << a;
    EXPECT_NE(a, b) << "a salt of its own";
    EXPECT_TRUE(appserver::passwordMatches(a, QStringLiteral("correct horse")));
    EXPECT_FALSE(appserver::passwordMatches(a, QStringLiteral("correct horse ")));
    EXPECT_FALSE(appserver::passwordMatches(QString(), QStringLiteral("x")));
    EXPECT_FALSE(appserver::passwordMatches(QStringLiteral("$argon2id$broken"), QStringLiteral("x")));
    EXPECT_THROW(appserver::hashPassword(QString()), appserver::StorageError);
}

// Starts a real server process on SQLite in the scratch folder. Each probe opens a fresh raw
// socket, so the connection closed by one probe does not touch the next.
TEST_F(Service, WithoutASignInAConnectionGetsOnlyItsRefusal) {
    TestDatabase db(Engine::SQLite, dir);
    ServerProcess server(db.spec(), dir.path());
    ASSERT_TRUE(server.started()) << server.startOutput();
    wire::Call load;
    load.objectName = kServer;
    load.member = QStringLiteral("AS_GetRecords");
    load.args = {"pvdSchemes"};
    const struct {
        const char* what;
        QByteArray first;
    } probes[] = {
        {"a member call", frameOf(load, 5)},
        {"a wrong password", frameOf(signInCall({"DS", "DEMO", "guess", ""}), 5)},
        {"an unknown user", frameOf(signInCall({"MALLORY", "DEMO", kAdminPassword, ""}), 5)},
        {"a made-up ticket", frameOf(signInCall({"DS", "DEMO", "", QString(64, QLatin1Char('0'))}), 5)},
    };
    // Each probe writes two frames at once: a first frame with id 5 that must fail, then a load
    // with id 6. Exactly one answer, for id 5 with an empty result, plus a closed socket shows the
    // second frame was dropped, not served.
    for (const auto& p : probes) {
        SCOPED_TRACE(p.what);
        RawSession s(server.port());
        ASSERT_TRUE(s.connected);
        // The call that follows at once is never answered: the connection is closed.
        const QList<wire::Answer> answers = s.sendAndCollect(p.first + frameOf(load, 6));
        ASSERT_EQ(answers.size(), 1);
        EXPECT_FALSE(answers[0].ok);
        EXPECT_EQ(answers[0].requestId, 5u);
        EXPECT_TRUE(answers[0].result.isEmpty());
        EXPECT_TRUE(s.closed);
    }
    // A client of this library that nobody signed in to does not get connected either.
    ClearClientSignIn();
    // With the client sign-in cleared, opening the library connection throws before any member
    // call is made.
    EXPECT_THROW(connect(server.port()), AutomationError);
    // Here the server answers a refusal, and the library's error must say "refused".
    SetClientSignIn(ClientSignIn{QStringLiteral("796"), QStringLiteral("DEMO"), QStringLiteral("wrong"), false});
    try {
        connect(server.port());
        ADD_FAILURE() << "connected with a wrong password";
    } catch (const AutomationError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("refused"))) << e.message();
    }
    // The server is stopped and waited for first, so its log files are complete before they are
    // read.
    server.signal(SIGTERM);
    server.process().waitForFinished(5000);
    const QString log = serverLog(dir);
    EXPECT_TRUE(log.contains(QLatin1String("refused MALLORY"))) << log;
    EXPECT_TRUE(log.contains(QLatin1String("not signed in"))) << log;
}

// The connection signed in by SetUp creates a scheme and a job under "DS". The process then signs
// in as user 796, whose connection must neither change nor see them.
TEST_F(Service, AnOrdinaryUserReachesOnlyHisOwnSchemesAndJobs) {
    TestDatabase db(Engine::SQLite, dir);
    ServerProcess server(db.spec(), dir.path());
    ASSERT_TRUE(server.started()) << server.startOutput();
    // The administrator's scheme and job.
    auto boss = connect(server.port());
    DispatchPtr admin = boss->AppServer();
    ASSERT_EQ(admin->callv(QStringLiteral("InsertConTable"),
                           Variant::arrayOf({"Boss", "DS", "20240401", "QLRP44", "spA.Value;", "1\r\n", false})).toString(), "");
    const QString bossJob = admin->callv(QStringLiteral("Request"), jobRequest()).toString();
    // A job key is 8 characters; a refused request answers "ERROR" instead, as the loop further
    // down shows.
    ASSERT_EQ(bossJob.size(), 8) << bossJob;

    signInAsUser();
    auto mine = connect(server.port());
    DispatchPtr app = mine->AppServer();
    Variant ownRequest = jobRequest();
    // Puts the caller's own user into element [0][5] of the request. The unchanged jobRequest()
    // further down is refused and names "DS", so that element carries the job's user.
    ownRequest[0][5] = QStringLiteral("796");
    const QString ownJob = app->callv(QStringLiteral("Request"), ownRequest).toString();
    ASSERT_EQ(ownJob.size(), 8) << app->get(QStringLiteral("ErrorDescript")).toString();
    ASSERT_EQ(app->callv(QStringLiteral("InsertConTable"),
                         Variant::arrayOf({"Mine", "796", "20240401", "QLRP44", "spA.Value;", "2\r\n", false})).toString(), "");

    // Members that answer an error text name it; the others raise an error.
    const struct {
        const char* member;
        VariantList args;
    } texts[] = {
        {"InsertConTable", {Variant::arrayOf({"Boss", "DS", "20240401", "QLRP44", "spA.Value;", "X", true})}},
        {"DeleteConTable", {Variant::arrayOf({"Boss", "DS", "QLRP44"})}},
        {"ChangeConName", {Variant::arrayOf({"Boss", "DS", "QLRP44"}), Variant::arrayOf({"Mine2", "DS", "QLRP44"})}},
        {"SetPower", {Variant::arrayOf({"*", "796", "*", "Y,Y,Y,YYYYYYYY,Y,Y"})}},
        {"SetRole", {Variant::arrayOf({"796", "ADMIN"})}},
        {"SetPassword", {Variant::arrayOf({"DS", "taken-over-1"})}},
    };
    // Each of these, aimed at another user's scheme, at rights, at a role or at another user's
    // password, must return a text containing "refused". The args are copied into a local because
    // call takes a non-const list.
    for (const auto& t : texts) {
        SCOPED_TRACE(t.member);
        VariantList args = t.args;
        EXPECT_TRUE(app->call(QString::fromLatin1(t.member), args).toString().contains(QLatin1String("refused")));
    }
    const struct {
        const char* member;
        VariantList args;
    } raising[] = {
        {"LoadTable", {Variant::arrayOf({"DS", "QLRP44"})}},
        {"GetPower", {Variant::arrayOf({"Vantor", "DS", "QLRP44", ""})}},
        {"GetJob", {bossJob}},
        {"UpdateStatus1", {bossJob, "I;000004;done", Variant::fromDate(oledate::now())}},
        {"AS_GetRecords", {"pvdJobHistory", bossJob}},
    };
    // These members refuse by raising: the administrator's table, rights, job, status update and
    // job history.
    for (const auto& r : raising) {
        SCOPED_TRACE(r.member);
        VariantList args = r.args;
        EXPECT_THROW(app->call(QString::fromLatin1(r.member), args), AutomationError);
    }
    // A job in another user's name is refused the way the dialog reads refusals.
    for (const bool viaRequest1 : {false, true}) {
        // Both request members, with or without the extra "PC" argument, answer "ERROR" and name
        // the refused user "DS" in ErrorDescript.
        const QString key = viaRequest1 ? app->callv(QStringLiteral("Request1"), jobRequest(), "PC").toString()
                                        : app->callv(QStringLiteral("Request"), jobRequest()).toString();
        EXPECT_EQ(key, "ERROR");
        EXPECT_TRUE(app->get(QStringLiteral("ErrorDescript")).toString().contains(QLatin1String("\"DS\"")));
    }
    // The lists show the caller's own rows only.
    const Variant schemes = app->callv(QStringLiteral("AS_GetRecords"), "pvdSchemes");
    // Element [1] holds the rows, and bounds(1).count() is their number. So the user sees exactly
    // one scheme, "Mine".
    ASSERT_EQ(schemes[1].bounds(1).count(), 1);
    EXPECT_EQ(schemes[1].at(0, 0).toString(), "Mine");
    const Variant jobs = app->callv(QStringLiteral("AS_GetRecords"), "pvdJobs");
    ASSERT_EQ(jobs[1].bounds(1).count(), 1);
    EXPECT_EQ(jobs[1].at(0, 0).toString(), ownJob);
    // Field 3 of the job's record is its user, here the caller.
    EXPECT_EQ(app->callv(QStringLiteral("GetJob"), ownJob)[1][3].toString(), "796");

    // Nothing of the administrator's changed, and he sees everyone's.
    const Variant all = admin->callv(QStringLiteral("AS_GetRecords"), "pvdSchemes");
    // Both schemes, "Boss" and "Mine", and both jobs are visible to the administrator. The next
    // checks show the user's refused changes left his scheme content "1\r\n" and his job QUEUED.
    EXPECT_EQ(all[1].bounds(1).count(), 2);
    EXPECT_EQ(admin->callv(QStringLiteral("AS_GetRecords"), "pvdJobs")[1].bounds(1).count(), 2);
    admin->callv(QStringLiteral("LoadTable"), Variant::arrayOf({"DS", "QLRP44"}));
    EXPECT_EQ(admin->callv(QStringLiteral("AS_GetRecords"), "pvdConSave")[1].at(0, 4).toString(), "1\r\n");
    EXPECT_EQ(admin->callv(QStringLiteral("GetJob"), bossJob)[1][10].toString(), "QUEUED");
    // The same SetPower the user was refused succeeds here with an empty error text. It writes the
    // administration line checked in the log.
    EXPECT_EQ(admin->callv(QStringLiteral("SetPower"), Variant::arrayOf({"*", "796", "*", "Y,N,N,NNNNNNNN,N,N"})).toString(), "");

    server.signal(SIGTERM);
    server.process().waitForFinished(5000);
    const QString log = serverLog(dir);
    EXPECT_TRUE(log.contains(QLatin1String("signed in: 796"))) << log;
    EXPECT_TRUE(log.contains(QLatin1String("refused SetPower to 796"))) << log;
    EXPECT_TRUE(log.contains(QLatin1String("administration: SetPower by DS"))) << log;
}

// The first connection as 796 signs in with the password. A new sign-in with a wrong password
// discards the earlier ticket, so that connect throws. After signing in again, the later
// connection gets in by ticket, and the log must show "with a ticket".
TEST_F(Service, LaterConnectionsSignInWithTheTicketOfTheFirst) {
    TestDatabase db(Engine::SQLite, dir);
    ServerProcess server(db.spec(), dir.path());
    ASSERT_TRUE(server.started()) << server.startOutput();
    signInAsUser();
    // SQLType serves only as a cheap call on the opened connection.
    connect(server.port())->AppServer()->callv(QStringLiteral("SQLType"));
    // The password is gone from this process's sign-in; the ticket still opens connections.
    SetClientSignIn(ClientSignIn{QStringLiteral("796"), QStringLiteral("DEMO"), QStringLiteral("forgotten"), false});
    EXPECT_THROW(connect(server.port()), AutomationError) << "a new sign-in forgets the tickets";
    signInAsUser();
    connect(server.port())->AppServer()->callv(QStringLiteral("SQLType"));
    auto second = connect(server.port());
    EXPECT_EQ(second->AppServer()->callv(QStringLiteral("AS_GetRecords"), "pvdJobs")[1].bounds(1).count(), 0);
    server.signal(SIGTERM);
    server.process().waitForFinished(5000);
    const QString log = serverLog(dir);
    EXPECT_TRUE(log.contains(QLatin1String("with a ticket"))) << log;

    // A ticket past its time is not taken.
    appserver::AppStorage storage(appserver::StorageConfig::fromSpec(db.spec()));
    // Dates are OLE dates counted in days. 0.001 day is about 86 seconds, so d1 has already
    // expired while d2 runs for roughly 14 minutes. ticketOwner gives an empty result for d1 and
    // the owner pair for d2.
    storage.storeTicket(QStringLiteral("d1"), QStringLiteral("796"), QStringLiteral("DEMO"), oledate::now() - 0.001);
    storage.storeTicket(QStringLiteral("d2"), QStringLiteral("796"), QStringLiteral("DEMO"), oledate::now() + 0.01);
    EXPECT_FALSE(storage.ticketOwner(QStringLiteral("d1"), oledate::now()));
    EXPECT_EQ(storage.ticketOwner(QStringLiteral("d2"), oledate::now())->first, "796");
}

TEST_F(Service, TheInProcessServerActsForTheSignedInClient) {
    TestDatabase db(Engine::SQLite, dir);
    // The guards point the in-process server at the scratch registry, the test database and the
    // server library. InProcessWhenLocal is left unset here, unlike in connection(), and
    // IsInProcess confirms Open loaded the server in process.
    EnvGuard registry("QLRP_REGISTRY", dir.file(QStringLiteral("registry.ini")));
    EnvGuard spec("QLRP_APPSERVER_DB", db.spec());
    EnvGuard lib("QLRP_APPSERVER_LIBRARY", QStringLiteral(QLRP_APPSERVER_LIB));
    signInAsUser();
    TSocketConnection c;
    c.Address = QStringLiteral("127.0.0.1");
    c.ServerName = kServer;
    c.Open();
    ASSERT_TRUE(c.IsInProcess());
    // The in-process object acts for 796. So "DS"'s table raises and a job request in "DS"'s name
    // answers "ERROR", while 796's own table loads.
    EXPECT_THROW(c.AppServer()->callv(QStringLiteral("LoadTable"), Variant::arrayOf({"DS", "QLRP44"})), AutomationError);
    EXPECT_EQ(c.AppServer()->callv(QStringLiteral("Request"), jobRequest()).toString(), "ERROR");
    c.AppServer()->callv(QStringLiteral("LoadTable"), Variant::arrayOf({"796", "QLRP44"}));
    // An object nobody told whom it acts for refuses every member.
    auto unbound = std::make_shared<appserver::TdmDevodiVuzured>();
    EXPECT_THROW(unbound->callv(QStringLiteral("SQLType")), AutomationError);
    EXPECT_EQ(unbound->callv(QStringLiteral("Request"), jobRequest()).toString(), "ERROR");
}

}  // namespace
