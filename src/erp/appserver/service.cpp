#include "erp/appserver/service.h"

#include "erp/appserver/session.h"
#include "runtime/logwriter.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>

#include <map>

#include <sys/socket.h>
#include <unistd.h>

namespace qlrp::appserver {

namespace {

const QString kLogName = QStringLiteral("AppServer");

// The objects one connection handed out, by id, so the client can call them again.
class ConnectionMarshaller : public wire::ObjectMarshaller {
public:
    quint64 exportObject(const DispatchPtr& object) override {
        for (const auto& [id, o] : m_objects)
            if (o == object) return id;
        if (m_objects.size() >= 10000) throw wire::WireError(QStringLiteral("too many objects handed out"));
        const quint64 id = ++m_next;
        m_objects[id] = object;
        return id;
    }
    DispatchPtr importObject(quint64 id) override {
        const auto it = m_objects.find(id);
        return it == m_objects.end() ? nullptr : it->second;
    }
    void clear() { m_objects.clear(); }

private:
    std::map<quint64, DispatchPtr> m_objects;
    quint64 m_next = 0;
};

// Bytes a client has written are taken from the socket in pieces of at most this size,
// so what a connection holds is what its frame reader holds plus this much.
constexpr qint64 kReadChunk = 64 * 1024;
// Far more than a user, a company and a password or ticket take.
constexpr qint64 kSignInFrameBytes = 64 * 1024;

// Waits in short steps so that a stopping service does not wait for a slow peer.
bool writeAll(QTcpSocket& socket, const QByteArray& bytes, int timeoutMs = 30000,
              const std::atomic<bool>* stopping = nullptr) {
    if (socket.write(bytes) != bytes.size()) return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || (stopping && stopping->load()) ||
            socket.state() != QAbstractSocket::ConnectedState)
            return false;
        socket.waitForBytesWritten(int(qBound(qint64(1), deadline.remainingTime(), qint64(200))));
    }
    return true;
}

// The memory all connections draw from beyond their own allowance.
class BufferPool {
public:
    BufferPool(std::atomic<qint64>& used, qint64 limit) : m_used(used), m_limit(limit) {}
    // Up to `wanted` bytes; what was granted, possibly nothing.
    qint64 take(qint64 wanted) {
        qint64 used = m_used.load();
        for (;;) {
            const qint64 grant = qMin(wanted, m_limit - used);
            if (grant <= 0) return 0;
            if (m_used.compare_exchange_weak(used, used + grant)) return grant;
        }
    }
    void give(qint64 bytes) {
        if (bytes > 0) m_used -= bytes;
    }

private:
    std::atomic<qint64>& m_used;
    qint64 m_limit;
};

class Connection {
public:
    Connection(const ServiceOptions& options, const std::optional<QSslConfiguration>& tls,
               const std::atomic<bool>& stopping, BufferPool pool)
        : m_options(options),
          m_limits(options.limits),
          m_tls(tls),
          m_stopping(stopping),
          m_pool(pool),
          m_reader(options.limits) {}

    void serve(qintptr descriptor) {
        std::unique_ptr<QTcpSocket> socket = m_tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
        if (!socket->setSocketDescriptor(descriptor)) {
            WriteLog(kLogName, QStringLiteral("cannot take the connection: ") + socket->errorString());
            return;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Qt would otherwise read everything the peer sends into memory of its own.
        socket->setReadBufferSize(kReadChunk);
        m_peer = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        m_session.setPeer(m_peer);
        if (m_tls) {
            auto* ssl = static_cast<QSslSocket*>(socket.get());
            ssl->setSslConfiguration(*m_tls);
            ssl->startServerEncryption();
            QElapsedTimer handshake;
            handshake.start();
            while (!ssl->isEncrypted()) {
                if (m_stopping.load() || handshake.elapsed() >= m_options.frameTimeoutMs ||
                    ssl->state() != QAbstractSocket::ConnectedState) {
                    // A client without TLS, or one that gave up on our certificate: it
                    // gets nothing in clear.
                    WriteLog(kLogName, QStringLiteral("refused %1: no TLS handshake: %2").arg(m_peer, ssl->errorString()));
                    socket->abort();
                    return;
                }
                ssl->waitForEncrypted(200);
            }
        }
        serveFrames(*socket);
        // The server objects (and their database connections) belong to this thread.
        m_objects.clear();
        m_marshaller.clear();
        m_pool.give(m_pooled);
        m_pooled = 0;
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState) socket->waitForDisconnected(1000);
    }

private:
    // Reads frames and answers them until the client goes, the stream breaks, a time-out
    // passes or the service stops.
    void serveFrames(QTcpSocket& socket) {
        QElapsedTimer quiet;    // since the last answer (or the start)
        QElapsedTimer partial;  // since the first byte of the frame being read
        quiet.start();
        while (!m_stopping.load()) {
            const qint64 held = m_reader.pendingBytes();
            if (held > 0 && partial.elapsed() >= m_options.frameTimeoutMs) {
                hangUp(socket, QStringLiteral("the frame did not arrive whole within %1 s (%2 bytes came)")
                                   .arg(m_options.frameTimeoutMs / 1000.0)
                                   .arg(held));
                return;
            }
            // A connection that has not signed in yet is a stranger: it gets the frame
            // time-out to sign in, not the patience an idle signed-in dialog gets, and
            // its first frame may not be bigger than any sign-in can be.
            const qint64 idleLimit = m_session.signedIn() ? m_options.idleTimeoutMs
                                                          : qMin(m_options.idleTimeoutMs, m_options.frameTimeoutMs);
            if (held == 0 && quiet.elapsed() >= idleLimit) {
                hangUp(socket, QStringLiteral("the connection was closed after %1 s without a call")
                                   .arg(idleLimit / 1000.0));
                return;
            }
            if (!m_session.signedIn() && held > kSignInFrameBytes) {
                hangUp(socket, QStringLiteral("a sign-in is at most %1 bytes; %2 came").arg(kSignInFrameBytes).arg(held));
                return;
            }
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(200)) {
                if (socket.state() != QAbstractSocket::ConnectedState) return;
                continue;
            }
            const qint64 want = qMin(socket.bytesAvailable(), kReadChunk);
            if (want <= 0) continue;
            // Memory is taken as the bytes come: the connection's own allowance first,
            // then the shared pool.
            qint64 room = m_options.connectionBufferBytes + m_pooled - held;
            if (want > room) {
                m_pooled += m_pool.take(want - room);
                room = m_options.connectionBufferBytes + m_pooled - held;
            }
            if (room <= 0) {
                // The pool is spent: wait for memory, the frame time-out still counts.
                QThread::msleep(20);
                continue;
            }
            if (held == 0) partial.start();
            m_reader.feed(socket.read(qMin(want, room)));
            bool ok = true;
            while (ok) {
                std::optional<QByteArray> frame = m_reader.next();
                if (!frame) break;
                ok = writeAll(socket, answer(*frame), m_options.frameTimeoutMs, &m_stopping) && !m_session.refused();
                quiet.start();
                partial.start();
            }
            settlePool();
            if (!ok) return;
            if (m_reader.failed()) {
                // The stream cannot be cut into frames any more: say why, then hang up.
                // Other clients are not affected.
                const wire::WireError& e = *m_reader.error();
                WriteLog(kLogName, QStringLiteral("refused a stream from %1: %2").arg(m_peer, e.message()));
                writeAll(socket, wire::encodeFrame(wire::Answer::failure(e)), m_options.frameTimeoutMs, &m_stopping);
                return;
            }
        }
    }

    // Gives back to the pool what the reader no longer holds.
    void settlePool() {
        const qint64 beyond = qMax<qint64>(0, m_reader.pendingBytes() - m_options.connectionBufferBytes);
        if (beyond < m_pooled) {
            m_pool.give(m_pooled - beyond);
            m_pooled = beyond;
        }
    }

    // Says why (as the answer to no request, which a waiting client reads as the
    // refusal of its connection) and ends the connection.
    void hangUp(QTcpSocket& socket, const QString& why) {
        WriteLog(kLogName, QStringLiteral("closed %1: %2").arg(m_peer, why));
        writeAll(socket, wire::encodeFrame(wire::Answer::failure(0, why, AutomationError::kDisconnected)), 1000);
    }

private:
    DispatchPtr objectFor(const QString& progId) {
        const QString key = progId.trimmed().toLower();
        auto it = m_objects.find(key);
        if (it == m_objects.end()) it = m_objects.insert(key, m_session.bind(ObjectRegistry::instance().create(progId)));
        return it.value();
    }

    QByteArray answer(const QByteArray& bytes) {
        // Until the connection signs in, its first frame is taken as the sign-in.
        if (!m_session.signedIn()) return m_session.signIn(bytes, m_limits);
        wire::Frame frame;
        try {
            frame = wire::decodeFrame(bytes, &m_marshaller, m_limits);
        } catch (const wire::WireError& e) {
            return wire::encodeFrame(wire::Answer::failure(e));
        }
        if (std::holds_alternative<wire::Answer>(frame))
            return wire::encodeFrame(wire::Answer::failure(std::get<wire::Answer>(frame).requestId,
                                                           QStringLiteral("the server takes calls, not answers"),
                                                           wire::kBadFrameCode));
        wire::Call& call = std::get<wire::Call>(frame);
        wire::Answer a;
        try {
            DispatchPtr target = call.objectName.isEmpty() ? m_marshaller.importObject(call.objectId)
                                                           : objectFor(call.objectName);
            if (!target)
                throw AutomationError(QStringLiteral("no object with the id %1").arg(call.objectId),
                                      AutomationError::kDisconnected);
            // Arguments go back only when the member may have written to them.
            if (dynamic_cast<const ArgumentsByValue*>(target.get())) {
                Variant result = target->invoke(call.member, call.kind, call.args);
                a = wire::Answer::success(call.requestId, std::move(result));
            } else {
                const VariantList sent = call.args;
                Variant result = target->invoke(call.member, call.kind, call.args);
                a = wire::Answer::success(call.requestId, std::move(result),
                                          call.args == sent ? VariantList() : std::move(call.args));
            }
        } catch (const AutomationError& e) {
            a = wire::Answer::failure(call.requestId, e);
        } catch (const std::exception& e) {
            a = wire::Answer::failure(call.requestId, QString::fromUtf8(e.what()), AutomationError::kException);
        }
        try {
            return wire::encodeFrame(a, &m_marshaller, m_limits);
        } catch (const wire::WireError& e) {
            return wire::encodeFrame(wire::Answer::failure(
                call.requestId, QStringLiteral("%1: the answer cannot be sent: %2").arg(call.member, e.message())));
        }
    }

    const ServiceOptions& m_options;
    wire::Limits m_limits;
    const std::optional<QSslConfiguration>& m_tls;
    const std::atomic<bool>& m_stopping;
    BufferPool m_pool;
    qint64 m_pooled = 0;  // drawn from the pool and not yet given back
    QString m_peer;
    wire::FrameReader m_reader;
    ConnectionMarshaller m_marshaller;
    QHash<QString, DispatchPtr> m_objects;
    ConnectionSession m_session;
};

// The client's address as the per-address cap counts it: IPv4 clients of a server
// listening on every interface count as IPv4.
QString peerAddressOf(qintptr descriptor) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&storage), &length) != 0) return {};
    QHostAddress address(reinterpret_cast<const sockaddr*>(&storage));
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

}  // namespace

AppService::AppService(ServiceOptions options, QObject* parent) : QTcpServer(parent), m_options(std::move(options)) {
    setMaxPendingConnections(64);
}

AppService::~AppService() { stop(); }

bool AppService::start(QString* error) {
    m_stopping = false;
    m_tls.reset();
    if ((!m_options.certificateFile.isEmpty() || !m_options.keyFile.isEmpty()) && !loadTls(error)) return false;
    if (!listen(m_options.address, m_options.port)) {
        if (error) *error = errorString();
        return false;
    }
    return true;
}

bool AppService::loadTls(QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (m_options.certificateFile.isEmpty() || m_options.keyFile.isEmpty())
        return fail(QStringLiteral("TLS wants both a certificate file and a key file"));
    if (!QSslSocket::supportsSsl()) return fail(QStringLiteral("TLS is not available: the OpenSSL library cannot be loaded"));
    QFile certFile(m_options.certificateFile);
    if (!certFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the certificate file %1: %2").arg(m_options.certificateFile, certFile.errorString()));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.read(1024 * 1024), QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull())
        return fail(QStringLiteral("the certificate file %1 holds no PEM certificate").arg(m_options.certificateFile));
    QFile keyFile(m_options.keyFile);
    if (!keyFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the key file %1: %2").arg(m_options.keyFile, keyFile.errorString()));
    const QByteArray keyBytes = keyFile.read(1024 * 1024);
    QSslKey key;
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(keyBytes, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) break;
    }
    if (key.isNull())
        return fail(QStringLiteral("the key file %1 holds no PEM private key without a pass phrase").arg(m_options.keyFile));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    // Clients prove who they are by signing in, not by certificates.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_tls = config;
    return true;
}

int AppService::activeConnections() const {
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const auto& w : m_workers) n += w->done.load() ? 0 : 1;
    return n;
}

void AppService::reapFinished() {
    QMutexLocker lock(&m_mutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if ((*it)->done.load()) {
            (*it)->thread->wait();
            delete (*it)->thread;
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void AppService::incomingConnection(qintptr socketDescriptor) {
    reapFinished();
    const QString peer = peerAddressOf(socketDescriptor);
    // One address never takes every place, so clients elsewhere still get in while it
    // holds its share; its idle connections go when the idle time-out passes.
    const int perAddress = qMax(1, qMin(m_options.maxConnectionsPerAddress, m_options.maxConnections - 1));
    QString refusal;
    {
        QMutexLocker lock(&m_mutex);
        int total = 0, fromPeer = 0;
        for (const auto& w : m_workers) {
            if (w->done.load()) continue;
            ++total;
            if (w->peer == peer) ++fromPeer;
        }
        if (m_stopping.load() || total >= m_options.maxConnections)
            refusal = QStringLiteral("the application server is busy: too many connections");
        else if (fromPeer >= perAddress)
            refusal = QStringLiteral("the application server is busy: too many connections from %1").arg(peer);
    }
    if (!refusal.isEmpty()) {
        QTcpSocket refused;
        if (refused.setSocketDescriptor(socketDescriptor)) {
            // A TLS client could not read the refusal in clear: it just sees the close.
            if (!m_tls) writeAll(refused, wire::encodeFrame(wire::Answer::failure(0, refusal)), 1000);
            refused.disconnectFromHost();
        } else {
            ::close(int(socketDescriptor));
        }
        WriteLog(kLogName, QStringLiteral("refused a connection from %1: %2").arg(peer, refusal));
        return;
    }
    auto worker = std::make_unique<Worker>();
    Worker* w = worker.get();
    w->peer = peer;
    w->thread = QThread::create([w, socketDescriptor, this] {
        Connection(m_options, m_tls, m_stopping, BufferPool(m_pooled, m_options.maxBufferedBytes)).serve(socketDescriptor);
        w->done = true;
    });
    {
        QMutexLocker lock(&m_mutex);
        m_workers.push_back(std::move(worker));
    }
    w->thread->start();
}

void AppService::stop() {
    m_stopping = true;
    if (isListening()) close();
    QMutexLocker lock(&m_mutex);
    for (auto& w : m_workers) {
        w->thread->wait();
        delete w->thread;
    }
    m_workers.clear();
}

}  // namespace qlrp::appserver
