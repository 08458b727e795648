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
#include <QFile>
#include <QThread>
#include <QSet>
#include <QTcpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qlrp;
using namespace qlrp::test;

namespace {

// Reads answer frames from a raw socket; `from` chooses the loopback address the
// connection comes from (the whole of 127/8 is this machine), so tests can be several
// clients' machines at once.
struct RawClient {
    explicit RawClient(int port, const QString& from = {}) {
        if (!from.isEmpty()) socket.bind(QHostAddress(from));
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

// Resident memory of a process in bytes, from /proc.
qint64 residentBytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

QStringList limits(std::initializer_list<std::pair<const char*, qint64>> options) {
    QStringList args;
    for (const auto& [name, value] : options) args << QStringLiteral("--") + QLatin1String(name) << QString::number(value);
    return args;
}

// A header announcing a megabyte, then 200 KB of it.
QByteArray bigFirstFrame() {
    QByteArray frame(200 * 1024, 'x');
    const QByteArray header = callFrame(1, QStringLiteral("SQLType")).left(int(wire::kHeaderSize));
    std::memcpy(frame.data(), header.constData(), size_t(header.size()));
    qToLittleEndian<quint32>(quint32(1024 * 1024), frame.data() + 6);
    return frame;
}

// A client that stops half-way through a frame is dropped once the frame time-out
// passes, one that says nothing once the idle time-out passes (the frame time-out while
// it has not signed in), each with the reason as its last answer; a client that keeps
// calling is not dropped.
TEST_F(Service, HalfAFrameOrSilenceIsDroppedAfterItsTimeOut) {
    TestDatabase db(Engine::SQLite, dir);
    ServerProcess server(db.spec(), dir.path(), limits({{"frame-timeout", 600}, {"idle-timeout", 1500}}));
    ASSERT_TRUE(server.started()) << server.startOutput();
    const struct {
        const char* what;
        QByteArray bytes;
        int timeoutMs;
        const char* reason;
    } cases[] = {
        {"half a frame", callFrame(1, QStringLiteral("SQLType")).left(20), 600, "did not arrive whole"},
        {"a header announcing more", callFrame(2, QStringLiteral("SQLType")).left(int(wire::kHeaderSize)), 600,
         "did not arrive whole"},
        // Before signing in, silence gets the frame time-out, not the idle one.
        {"nothing at all", QByteArray(), 600, "without a call"},
        // No sign-in is that big: dropped as soon as that shows.
        {"a first frame bigger than any sign-in", bigFirstFrame(), 0, "a sign-in is at most"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient raw(server.port());
        ASSERT_TRUE(raw.connected);
        QElapsedTimer t;
        t.start();
        if (!c.bytes.isEmpty()) raw.send(c.bytes);
        auto a = raw.answer();
        ASSERT_TRUE(a) << "still connected after " << t.elapsed() << " ms";
        EXPECT_FALSE(a->ok);
        EXPECT_TRUE(a->errorText.contains(QLatin1String(c.reason))) << a->errorText;
        EXPECT_TRUE(raw.closedByServer());
        EXPECT_GE(t.elapsed(), c.timeoutMs - 100);
        EXPECT_LT(t.elapsed(), c.timeoutMs + 1500);
    }
    // Calls keep a connection: two idle time-outs' worth of calls, spaced below it.
    auto busy = connect(server.port());
    auto idle = connect(server.port());
    idle->AppServer()->callv(QStringLiteral("SQLType"));
    for (int i = 0; i < 6; ++i) {
        busy->AppServer()->callv(QStringLiteral("SQLType"));
        QThread::msleep(500);
    }
    EXPECT_NO_THROW(busy->AppServer()->callv(QStringLiteral("SQLType")));
    // A connection left idle meanwhile hears why on its next call, and opens again.
    try {
        idle->AppServer()->callv(QStringLiteral("SQLType"));
        FAIL() << "an idle connection was kept";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), AutomationError::kDisconnected);
        EXPECT_TRUE(e.message().contains(QLatin1String("without a call"))) << e.message();
    }
    idle->Open();
    EXPECT_NO_THROW(idle->AppServer()->callv(QStringLiteral("SQLType")));
}

// Idle connections from one machine take at most its share of the places: a client
// elsewhere gets in at once. When machines together take every place, a new client is
// refused with a clear text, and gets in once the idle time-out has passed.
TEST_F(Service, IdleConnectionsCannotLockOutANewClientBeyondTheIdleTimeOut) {
    TestDatabase db(Engine::SQLite, dir);
    constexpr int kIdleMs = 3000;  // well above what setting up the hogs takes
    ServerProcess server(db.spec(), dir.path(),
                         limits({{"max-connections", 8}, {"max-connections-per-address", 4}, {"idle-timeout", kIdleMs}}));
    ASSERT_TRUE(server.started()) << server.startOutput();
    auto expectRefused = [&](RawClient& c, const char* text) {
        auto a = c.answer();
        ASSERT_TRUE(a) << "not refused";
        EXPECT_FALSE(a->ok);
        EXPECT_EQ(a->requestId, 0u);
        EXPECT_TRUE(a->errorText.contains(QLatin1String(text))) << a->errorText;
        EXPECT_TRUE(c.closedByServer());
    };
    std::vector<std::unique_ptr<RawClient>> hogs;
    for (int i = 0; i < 20; ++i) hogs.push_back(std::make_unique<RawClient>(server.port(), QStringLiteral("127.0.0.2")));
    // The server takes connections one after the other; the fifth and later are refused
    // at once.
    QThread::msleep(500);
    int refused = 0;
    for (auto& h : hogs) {
        if (h->socket.waitForReadyRead(10)) {
            expectRefused(*h, "too many connections from 127.0.0.2");
            ++refused;
        }
    }
    EXPECT_EQ(refused, 16);
    QElapsedTimer t;
    t.start();
    EXPECT_NO_THROW(connect(server.port())->AppServer()->callv(QStringLiteral("SQLType")));
    EXPECT_LT(t.elapsed(), kIdleMs) << "the client from elsewhere had to wait";
    QThread::msleep(500);  // it has gone, and the server has seen it go

    // A second machine takes the other four places: the server is full.
    for (int i = 0; i < 4; ++i) hogs.push_back(std::make_unique<RawClient>(server.port(), QStringLiteral("127.0.0.3")));
    QThread::msleep(200);
    for (size_t i = hogs.size() - 4; i < hogs.size(); ++i) EXPECT_FALSE(hogs[i]->socket.waitForReadyRead(10)) << "refused";
    RawClient late(server.port());
    expectRefused(late, "too many connections");
    // Those idle connections go with the idle time-out, and the place is free again.
    t.start();
    std::unique_ptr<TSocketConnection> in;
    while (!in && t.elapsed() < kIdleMs + 3000) {
        try {
            in = connect(server.port());
            in->AppServer()->callv(QStringLiteral("SQLType"));
        } catch (const AutomationError&) {
            in.reset();
            QThread::msleep(100);
        }
    }
    ASSERT_TRUE(in) << "still locked out after " << t.elapsed() << " ms";
    EXPECT_LE(t.elapsed(), kIdleMs + 1000);
}

// Connections that each send a frame's worth less one byte hold no more than the
// server's buffer pool and their own allowance; an ordinary call is still answered.
TEST_F(Service, ConnectionsEachAFrameShortStayWithinTheBufferBound) {
    TestDatabase db(Engine::SQLite, dir);
    constexpr qint64 kFrame = 1024 * 1024, kPool = 4 * 1024 * 1024, kOwn = 64 * 1024;
    constexpr int kClients = 150;
    // Under AddressSanitizer freed memory stays resident in its quarantine; the bound is
    // about what the server holds, so the quarantine is turned off for this server.
    const QString asanOptions = qEnvironmentVariable("ASAN_OPTIONS");
    EnvGuard asan("ASAN_OPTIONS", asanOptions + (asanOptions.isEmpty() ? "" : ":") + QStringLiteral("quarantine_size_mb=0"));
    ServerProcess server(db.spec(), dir.path(),
                         limits({{"max-frame-bytes", kFrame},
                                 {"max-buffered-bytes", kPool},
                                 {"max-connections", 200},
                                 {"max-connections-per-address", 150},
                                 {"frame-timeout", 60000}}));
    ASSERT_TRUE(server.started()) << server.startOutput();
    auto probe = connect(server.port());
    probe->AppServer()->callv(QStringLiteral("SQLType"));

    // A header announcing kFrame bytes, then all but the last one, through plain
    // non-blocking sockets so this process holds one buffer, not a hundred.
    QByteArray frame(kFrame - 1, 'x');
    const QByteArray header = callFrame(1, QStringLiteral("SQLType")).left(int(wire::kHeaderSize));
    std::memcpy(frame.data(), header.constData(), size_t(header.size()));
    qToLittleEndian<quint32>(quint32(kFrame - wire::kHeaderSize), frame.data() + 6);
    // Each connection signs in first, with the ticket the probe's sign-in was issued:
    // the bound holds for signed-in clients too, not only for strangers, whose first
    // frame may not be bigger than a sign-in.
    wire::Call signIn = signin::call(QStringLiteral("127.0.0.1:%1").arg(server.port()), true);
    ASSERT_FALSE(signIn.args[3].toString().isEmpty()) << "the probe got no ticket";
    signIn.requestId = 1;
    const QByteArray signInFrame = wire::encodeFrame(signIn);
    std::vector<int> fds;
    std::vector<qint64> sent(kClients, 0);
    for (int i = 0; i < kClients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(server.port()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        ASSERT_EQ(::send(fd, signInFrame.constData(), size_t(signInFrame.size()), MSG_NOSIGNAL), signInFrame.size());
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        fds.push_back(fd);
    }
    // Measured with every connection's thread running, so that only what the frames
    // cost counts.
    QThread::msleep(500);
    const qint64 before = residentBytes(server.pid());
    // Until every byte is out or the server has taken no more for two seconds.
    QElapsedTimer stall;
    stall.start();
    while (stall.elapsed() < 2000) {
        bool progress = false, done = true;
        for (int i = 0; i < kClients; ++i) {
            if (sent[i] == frame.size()) continue;
            done = false;
            const ssize_t n = ::send(fds[i], frame.constData() + sent[i], size_t(frame.size() - sent[i]), MSG_NOSIGNAL);
            if (n > 0) sent[i] += n, progress = true;
        }
        if (done) break;
        if (progress) stall.start();
        else QThread::msleep(50);
    }
    QThread::msleep(1000);
    const qint64 after = residentBytes(server.pid());
    qint64 total = 0;
    for (qint64 n : sent) total += n;
    std::printf("%d x (%lld bytes - 1): sent %lld bytes, server resident memory from %lld to %lld KB\n", kClients,
                kFrame, total, before / 1024, after / 1024);
    EXPECT_GT(total, kPool + kClients * kOwn) << "the probe did not push more than the bound";
    // The bound: the pool, each connection's own allowance and the socket's read buffer
    // of the same size, plus room for the allocator.
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 kSlack = 32 * 1024 * 1024;  // as below, and shadow memory and red zones
#else
    constexpr qint64 kSlack = 12 * 1024 * 1024;  // the allocator's arenas, the threads' stacks in use
#endif
    EXPECT_LT(after - before, kPool + kClients * 2 * kOwn + kSlack);
    QElapsedTimer call;
    call.start();
    EXPECT_NO_THROW(probe->AppServer()->callv(QStringLiteral("SQLType")));
    EXPECT_LT(call.elapsed(), 2000);
    for (int fd : fds) ::close(fd);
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
