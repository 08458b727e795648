// The service as a process: hostile bytes, many clients, several servers on one
// database, a server killed in the middle of a stream of jobs, a clean stop.

#include "servicefixture.h"
#include "core/automation.h"
#include "core/wire.h"
#include "dataaccess/signin.h"
#include "dataaccess/socketconnection.h"
#include "erp/appserver/appserverobject.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTcpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace qlrp;
using namespace qlrp::test;

namespace {

// Reads answer frames from a raw socket.
struct RawClient {
    explicit RawClient(int port) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        connected = socket.waitForConnected(5000);
    }
    void send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
    }
    std::optional<wire::Answer> answer() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            if (auto f = reader.next()) return std::get<wire::Answer>(wire::decodeFrame(*f));
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(200) &&
                socket.state() != QAbstractSocket::ConnectedState)
                return std::nullopt;
            reader.feed(socket.readAll());
        }
        return std::nullopt;
    }
    // Signs in as this process's user with the password, as a client's first frame does.
    bool signIn() {
        wire::Call c = signin::call(QStringLiteral("raw"), false);
        c.requestId = 1;
        send(wire::encodeFrame(c));
        const auto a = answer();
        return a && a->ok;
    }
    bool closedByServer() {
        if (socket.state() == QAbstractSocket::UnconnectedState) return true;
        return socket.waitForDisconnected(5000) || socket.state() == QAbstractSocket::UnconnectedState;
    }
    QTcpSocket socket;
    wire::FrameReader reader;
    bool connected = false;
};

QByteArray callFrame(quint64 id, const QString& member, VariantList args = {}) {
    wire::Call c;
    c.requestId = id;
    c.objectName = kServer;
    c.member = member;
    c.args = std::move(args);
    return wire::encodeFrame(c);
}

TEST_F(Service, BrokenFramesGetErrorAnswersWhileOtherClientsAreServed) {
    TestDatabase db(Engine::SQLite, dir);
    ServerProcess server(db.spec(), dir.path(), {QStringLiteral("--max-frame-bytes"), QStringLiteral("65536")});
    ASSERT_TRUE(server.started()) << server.startOutput();
    auto good = connect(server.port());
    ASSERT_NE(good->AppServer()->callv(QStringLiteral("Request"), jobRequest()).toString(), "ERROR");

    {   // A body that cannot be read: an error answer for that request, and the
        // connection goes on (the frame's length was sound).
        RawClient c(server.port());
        ASSERT_TRUE(c.connected);
        ASSERT_TRUE(c.signIn());
        QByteArray bad = callFrame(42, QStringLiteral("SQLType"));
        for (qsizetype i = wire::kHeaderSize; i < bad.size(); ++i) bad[i] = char(0xFF);
        c.send(bad);
        auto a = c.answer();
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->ok);
        EXPECT_EQ(a->requestId, 42u);
        c.send(callFrame(43, QStringLiteral("SQLType")));
        a = c.answer();
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->ok) << a->errorText;
        EXPECT_EQ(a->requestId, 43u);
        // An object nobody registered, an answer where a call belongs.
        wire::Call unknown;
        unknown.requestId = 44;
        unknown.objectName = QStringLiteral("No.Such");
        unknown.member = QStringLiteral("X");
        c.send(wire::encodeFrame(unknown));
        a = c.answer();
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->ok);
        c.send(wire::encodeFrame(wire::Answer::success(45, 1)));
        a = c.answer();
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->ok);
        EXPECT_EQ(a->requestId, 45u);
    }
    const struct {
        const char* what;
        QByteArray bytes;
    } streams[] = {
        {"not our protocol", QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n")},
        {"a frame beyond the limit", callFrame(7, QStringLiteral("LoadTable"), {QString(40000, QLatin1Char('x'))})},
        {"a later version", [] {
             QByteArray b = callFrame(8, QStringLiteral("SQLType"));
             b[4] = char(wire::kVersion + 1);
             return b;
         }()},
    };
    for (const auto& s : streams) {
        SCOPED_TRACE(s.what);
        RawClient c(server.port());
        ASSERT_TRUE(c.connected);
        c.send(s.bytes);
        auto a = c.answer();
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->ok);
        EXPECT_FALSE(a->errorText.isEmpty());
        EXPECT_TRUE(c.closedByServer());
    }
    {   // Half a frame, then the client goes away.
        RawClient c(server.port());
        c.send(callFrame(9, QStringLiteral("SQLType")).left(20));
    }
    EXPECT_NE(good->AppServer()->callv(QStringLiteral("Request"), jobRequest()).toString(), "ERROR");
    EXPECT_NE(connect(server.port())->AppServer()->callv(QStringLiteral("Request"), jobRequest()).toString(), "ERROR");
    EXPECT_EQ(server.process().state(), QProcess::Running);
}

TEST_F(Service, SigtermStopsTheServiceCleanlyWithClientsConnected) {
    TestDatabase db(Engine::SQLite, dir);
    ServerProcess server(db.spec(), dir.path());
    ASSERT_TRUE(server.started()) << server.startOutput();
    auto idle = connect(server.port());
    idle->AppServer()->callv(QStringLiteral("SQLType"));
    server.signal(SIGTERM);
    ASSERT_TRUE(server.process().waitForFinished(5000));
    EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.process().exitCode(), 0);
    EXPECT_TRUE(server.process().readAllStandardOutput().contains("stopped"));
    const QStringList logs = QDir(dir.file(QStringLiteral("server/Log"))).entryList({QStringLiteral("Alert_AppServer_*.log")});
    ASSERT_EQ(logs.size(), 1);
    const QString log = readFile(dir.file(QStringLiteral("server/Log/")) + logs[0]);
    EXPECT_TRUE(log.contains(QStringLiteral("listening on")));
    EXPECT_TRUE(log.contains(QStringLiteral("stopped")));
}

class ServiceOnEngine : public Service, public testing::WithParamInterface<Engine> {};

TEST_P(ServiceOnEngine, ManyClientsAndTwoServersOnOneDatabaseGetDistinctKeys) {
    QLRP_SKIP_WITHOUT_PG(GetParam());
    TestDatabase db(GetParam(), dir);
    ServerProcess a(db.spec(), dir.path());
    ServerProcess b(db.spec(), dir.path());
    ASSERT_TRUE(a.started()) << a.startOutput();
    ASSERT_TRUE(b.started()) << b.startOutput();
    constexpr int kClients = 8, kJobs = 15;
    std::vector<QStringList> keys(kClients);
    std::vector<std::thread> threads;
    for (int t = 0; t < kClients; ++t)
        threads.emplace_back([&, t] {
            try {
                auto c = connect(t % 2 ? a.port() : b.port());
                for (int j = 0; j < kJobs; ++j) keys[t] << c->AppServer()->callv(QStringLiteral("Request"), jobRequest()).toString();
            } catch (const AutomationError& e) {
                keys[t] << QStringLiteral("EXCEPTION ") + e.message();
            }
        });
    for (auto& th : threads) th.join();
    QSet<QString> all;
    for (const QStringList& k : keys)
        for (const QString& key : k) {
            EXPECT_EQ(key.size(), 8) << key;
            all.insert(key);
        }
    EXPECT_EQ(all.size(), kClients * kJobs);
}

// A key the server answered is a job in the table, even when the server dies right
// after answering.
TEST_P(ServiceOnEngine, EveryAcknowledgedJobSurvivesAKilledServer) {
    QLRP_SKIP_WITHOUT_PG(GetParam());
    TestDatabase db(GetParam(), dir);
    QStringList acknowledged;
    {
        ServerProcess server(db.spec(), dir.path());
        ASSERT_TRUE(server.started()) << server.startOutput();
        // Connected (and signed in) before the clock starts: the kill is to fall in the
        // middle of the stream of jobs, not into the sign-in.
        auto c = connect(server.port());
        DispatchPtr app = c->AppServer();
        std::atomic<bool> go{true};
        std::thread killer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            server.signal(SIGKILL);
            go = false;
        });
        const Variant job = jobRequest(QStringLiteral("QLRP44"), true);
        QElapsedTimer t;
        t.start();
        try {
            while (t.elapsed() < 5000) {
                const QString key = app->callv(QStringLiteral("Request"), job).toString();
                ASSERT_NE(key, "ERROR");
                acknowledged << key;
            }
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), AutomationError::kDisconnected) << e.message();
        }
        killer.join();
    }
    ASSERT_GT(acknowledged.size(), 5);
    ServerProcess again(db.spec(), dir.path());
    ASSERT_TRUE(again.started()) << again.startOutput();
    auto c = connect(again.port());
    const Variant jobs = c->AppServer()->callv(QStringLiteral("AS_GetRecords"), "pvdJobs", 1000000);
    QSet<QString> stored;
    for (int r = 0; r < jobs[1].bounds(1).count(); ++r) stored.insert(jobs[1].at(r, 0).toString());
    for (const QString& k : acknowledged) EXPECT_TRUE(stored.contains(k)) << "lost job " << k;
    const QString next = c->AppServer()->callv(QStringLiteral("Request"), jobRequest()).toString();
    EXPECT_FALSE(stored.contains(next)) << "a key handed out twice";
}

INSTANTIATE_TEST_SUITE_P(Engines, ServiceOnEngine, testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const testing::TestParamInfo<Engine>& i) { return std::string(engineName(i.param)); });

}  // namespace
