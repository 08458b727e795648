#include "dataaccess/socketconnection.h"

#include "core/platform.h"
#include "core/wire.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QTcpSocket>

namespace qlrp {

namespace dataaccess {

// RPC_E_TIMEOUT: the server did not answer in time.
constexpr qint32 kTimeoutCode = qint32(0x8001011F);

class Channel;

// The server's object as the client sees it: every member call is a frame to the
// server and a blocking wait for its answer.
class RemoteDispatch : public Dispatch {
public:
    RemoteDispatch(std::shared_ptr<Channel> channel, QString objectName, quint64 objectId)
        : m_channel(std::move(channel)), m_objectName(std::move(objectName)), m_objectId(objectId) {}
    Variant invoke(const QString& member, CallKind kind, VariantList& args) override;
    QString typeName() const override {
        return m_objectName.isEmpty() ? QStringLiteral("remote object %1").arg(m_objectId) : m_objectName;
    }

private:
    std::shared_ptr<Channel> m_channel;
    QString m_objectName;
    quint64 m_objectId;
};

// One TCP connection to the server, shared by the server object and every object an
// answer handed out.
class Channel : public std::enable_shared_from_this<Channel>, public wire::ObjectMarshaller {
public:
    explicit Channel(int timeoutMs) : m_timeout(timeoutMs) {}

    void connect(const QString& host, int port) {
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->connectToHost(host, quint16(port));
        if (!m_socket->waitForConnected(m_timeout)) {
            const QString why = m_socket->errorString();
            m_socket.reset();
            throw AutomationError(QStringLiteral("Cannot connect to the application server at %1:%2: %3")
                                      .arg(host)
                                      .arg(port)
                                      .arg(why),
                                  AutomationError::kDisconnected);
        }
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }

    bool connected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

    void close() {
        if (m_socket) {
            m_socket->abort();
            m_socket.reset();
        }
        m_reader = wire::FrameReader();
    }

    wire::Answer call(wire::Call& call) {
        if (!connected())
            throw AutomationError(QStringLiteral("The connection to the application server is closed"),
                                  AutomationError::kDisconnected);
        call.requestId = ++m_nextId;
        QByteArray bytes;
        try {
            // Objects of this process never travel to the server: no marshaller.
            bytes = wire::encodeFrame(call);
        } catch (const wire::WireError& e) {
            throw AutomationError(QStringLiteral("%1: the arguments cannot be sent: %2").arg(call.member, e.message()),
                                  AutomationError::kTypeMismatch);
        }
        const QDeadlineTimer deadline(m_timeout);
        if (m_socket->write(bytes) != bytes.size()) lost(QStringLiteral("the call could not be sent"));
        while (m_socket->bytesToWrite() > 0)
            if (!m_socket->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
                lost(QStringLiteral("the call could not be sent"));
        for (;;) {
            while (std::optional<QByteArray> frame = m_reader.next()) {
                wire::Frame f;
                try {
                    f = wire::decodeFrame(*frame, this);
                } catch (const wire::WireError& e) {
                    if (e.requestId() == call.requestId)
                        throw AutomationError(QStringLiteral("%1: the answer cannot be read: %2").arg(call.member, e.message()),
                                              wire::kBadFrameCode);
                    continue;
                }
                if (!std::holds_alternative<wire::Answer>(f)) continue;
                wire::Answer& a = std::get<wire::Answer>(f);
                // Id 0 is the server refusing the connection itself (busy, bad stream).
                if (a.requestId == call.requestId || (a.requestId == 0 && !a.ok)) return std::move(a);
                // Anything else answers a call that timed out earlier: too late now.
            }
            if (m_reader.failed()) lost(QStringLiteral("the server sent data that is not an answer: ") +
                                        m_reader.error()->message());
            if (m_socket->bytesAvailable() > 0) {
                m_reader.feed(m_socket->readAll());
                continue;
            }
            if (deadline.hasExpired())
                throw AutomationError(QStringLiteral("%1: the application server did not answer within %2 ms")
                                          .arg(call.member)
                                          .arg(m_timeout),
                                      kTimeoutCode);
            if (!m_socket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                if (m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0)
                    lost(QStringLiteral("the application server closed the connection"));
            }
            m_reader.feed(m_socket->readAll());
        }
    }

    // Objects of this process cannot be called from the server.
    quint64 exportObject(const DispatchPtr&) override {
        throw wire::WireError(QStringLiteral("objects of the client cannot be passed to the server"));
    }
    DispatchPtr importObject(quint64 id) override {
        return std::make_shared<RemoteDispatch>(shared_from_this(), QString(), id);
    }

private:
    [[noreturn]] void lost(const QString& why) {
        close();
        throw AutomationError(QStringLiteral("Connection to the application server lost: ") + why,
                              AutomationError::kDisconnected);
    }

    int m_timeout;
    std::unique_ptr<QTcpSocket> m_socket;
    wire::FrameReader m_reader;
    quint64 m_nextId = 0;
};

Variant RemoteDispatch::invoke(const QString& member, CallKind kind, VariantList& args) {
    wire::Call c;
    c.objectName = m_objectName;
    c.objectId = m_objectId;
    c.member = member;
    c.kind = kind;
    c.args = args;
    wire::Answer a = m_channel->call(c);
    a.throwIfFailed();
    // By-reference arguments come back with the answer.
    if (a.args.size() == args.size()) args = std::move(a.args);
    return std::move(a.result);
}

}  // namespace dataaccess

DispatchPtr CreateInProcessObject(const QString& progId) {
    ObjectRegistry& registry = ObjectRegistry::instance();
    if (!registry.contains(progId)) {
        // Loading twice is harmless: the loader hands back the library already loaded,
        // whose registration then puts back a factory someone removed.
        static QMutex mutex;
        QMutexLocker lock(&mutex);
        const QString file = QStringLiteral("libqlrp_appserver.so");
        const QString configured = qEnvironmentVariable("QLRP_APPSERVER_LIBRARY");
        if (!configured.isEmpty() && !QFileInfo::exists(configured))
            throw AutomationError(QStringLiteral("QLRP_APPSERVER_LIBRARY names a missing file: ") + configured);
        registry.loadLibrary(configured.isEmpty() ? platform::productLibraryPath(file) : configured);
    }
    return registry.create(progId);
}

TSocketConnection::TSocketConnection() = default;

TSocketConnection::~TSocketConnection() { Close(); }

bool TSocketConnection::Connected() const {
    if (m_inProcess) return m_appServer != nullptr;
    return m_channel && m_channel->connected();
}

void TSocketConnection::Open() {
    if (Connected()) return;
    Close();
    if (ServerName.trimmed().isEmpty())
        throw AutomationError(QStringLiteral("No application server name given"), AutomationError::kInvalidClass);
    if (InProcessWhenLocal && Address.trimmed() == QLatin1String("127.0.0.1")) {
        m_appServer = CreateInProcessObject(ServerName);
        m_inProcess = true;
        return;
    }
    // A port outside 1..65535 (a profile's 99999) would wrap to another one.
    if (Port < 1 || Port > 65535)
        throw AutomationError(QStringLiteral("The application server port %1 is not a port (1 to 65535)").arg(Port),
                              AutomationError::kDisconnected);
    auto channel = std::make_shared<dataaccess::Channel>(Timeout);
    channel->connect(Address.trimmed(), Port);
    m_channel = channel;
    m_appServer = std::make_shared<dataaccess::RemoteDispatch>(channel, ServerName.trimmed(), 0);
}

void TSocketConnection::Close() {
    if (m_channel) m_channel->close();
    m_channel.reset();
    m_appServer.reset();
    m_inProcess = false;
}

DispatchPtr TSocketConnection::AppServer() {
    if (!m_appServer) Open();
    return m_appServer;
}

void TSocketConnection::SetAppServer(DispatchPtr server) {
    Close();
    m_appServer = std::move(server);
    m_inProcess = m_appServer != nullptr;
}

}  // namespace qlrp
