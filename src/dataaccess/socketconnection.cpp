#include "dataaccess/socketconnection.h"

#include "core/platform.h"
#include "core/wire.h"
#include "dataaccess/signin.h"

#include "core/inifile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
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

    void connect(const QString& host, int port, const QString& caFile) {
        if (caFile.isEmpty()) {
            m_socket = std::make_unique<QTcpSocket>();
            m_socket->connectToHost(host, quint16(port));
        } else {
            // The server must show a certificate for `host` issued by the CA the profile
            // names, and by no other: the system's store is not asked.
            const QList<QSslCertificate> authorities = readAuthorities(caFile);
            auto ssl = std::make_unique<QSslSocket>();
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setCaCertificates(authorities);
            config.setPeerVerifyMode(QSslSocket::VerifyPeer);
            config.setProtocol(QSsl::TlsV1_2OrLater);
            ssl->setSslConfiguration(config);
            ssl->connectToHostEncrypted(host, quint16(port));
            m_socket = std::move(ssl);
        }
        if (!m_socket->waitForConnected(m_timeout)) fail(host, port, m_socket->errorString());
        if (auto* ssl = qobject_cast<QSslSocket*>(m_socket.get()); ssl && !ssl->waitForEncrypted(m_timeout)) {
            QStringList why;
            for (const QSslError& e : ssl->sslHandshakeErrors()) why << e.errorString();
            if (why.isEmpty()) why << ssl->errorString();
            fail(host, port, QStringLiteral("no encrypted connection: ") + why.join(QStringLiteral("; ")));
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
        refusedMeanwhile();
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
    // The server closes a connection that stayed without a call too long, saying why in
    // an answer to no request; that reason, not a bare lost connection, is what the
    // caller gets. Answers to calls that timed out earlier are dropped on the way.
    void refusedMeanwhile() {
        if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(0)) return;
        m_reader.feed(m_socket->readAll());
        while (std::optional<QByteArray> frame = m_reader.next()) {
            wire::Frame f;
            try {
                f = wire::decodeFrame(*frame, this);
            } catch (const wire::WireError&) {
                continue;
            }
            if (const auto* a = std::get_if<wire::Answer>(&f); a && a->requestId == 0 && !a->ok) {
                close();
                a->throwIfFailed();
            }
        }
    }

    [[noreturn]] void fail(const QString& host, int port, const QString& why) {
        m_socket.reset();
        throw AutomationError(
            QStringLiteral("Cannot connect to the application server at %1:%2: %3").arg(host).arg(port).arg(why),
            AutomationError::kDisconnected);
    }

    static QList<QSslCertificate> readAuthorities(const QString& caFile) {
        if (!QSslSocket::supportsSsl())
            throw AutomationError(QStringLiteral("Cannot connect to the application server: TLS is not available "
                                                 "(the OpenSSL library cannot be loaded)"),
                                  AutomationError::kDisconnected);
        QFile file(caFile);
        if (!file.open(QIODevice::ReadOnly))
            throw AutomationError(QStringLiteral("Cannot read the CA file %1: %2").arg(caFile, file.errorString()),
                                  AutomationError::kDisconnected);
        const QByteArray bytes = file.read(4 * 1024 * 1024);
        QList<QSslCertificate> authorities = QSslCertificate::fromData(bytes, QSsl::Pem);
        if (authorities.isEmpty()) authorities = QSslCertificate::fromData(bytes, QSsl::Der);
        if (authorities.isEmpty())
            throw AutomationError(QStringLiteral("The CA file %1 holds no certificate").arg(caFile),
                                  AutomationError::kDisconnected);
        return authorities;
    }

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
    DispatchPtr object = registry.create(progId);
    // The embedded server acts for whoever signed in to this client.
    if (auto* actor = dynamic_cast<ActsForUser*>(object.get())) actor->ActFor(InProcessIdentity());
    return object;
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
    // The first frame signs in; a refused ticket (expired, or issued by a server since
    // restarted on another database) is forgotten and the password tried once.
    const QString server = QStringLiteral("%1:%2").arg(Address.trimmed()).arg(Port);
    std::shared_ptr<dataaccess::Channel> channel;
    for (bool useTicket : {true, false}) {
        channel = std::make_shared<dataaccess::Channel>(Timeout);
        channel->connect(Address.trimmed(), Port, CaFile.trimmed());
        wire::Call signIn = signin::call(server, useTicket);
        const bool withTicket = !signIn.args[3].toString().isEmpty();
        const wire::Answer answer = channel->call(signIn);
        if (answer.ok || !withTicket) {
            if (!answer.ok) channel->close();
            signin::accept(answer, server);
            break;
        }
        channel->close();
        signin::forgetTicket(server);
    }
    m_channel = channel;
    m_appServer = std::make_shared<dataaccess::RemoteDispatch>(channel, ServerName.trimmed(), 0);
}

void TSocketConnection::ReadTlsSettings(const QString& profileFile) {
    CaFile = profileFile.isEmpty()
                 ? QString()
                 : IniFile(profileFile).readFileName(QStringLiteral("Server Information"), QStringLiteral("CAFile"));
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
