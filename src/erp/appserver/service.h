#pragma once

// The application server's TCP service: one thread and one set of server objects per client
// connection.

#include "core/export.h"
#include "core/wire.h"

#include <QHostAddress>
#include <QMutex>
#include <QSslConfiguration>
#include <QTcpServer>

#include <atomic>
#include <list>
#include <memory>
#include <optional>

QLRP_INTERFACE_BEGIN

class QThread;

// The application server's TCP service. Every client connection gets a thread of its
// own with its own server objects and database connection, so one slow report request
// never holds up the others, and a client that sends garbage only loses its own
// connection. A call names its object by program identifier ("DevodiVuzuredS.
// dmDevodiVuzured": created from the object registry on the connection's first call,
// kept for the life of the connection) or by an id an earlier answer exported.
namespace qlrp::appserver {

// Objects that never write to their arguments derive from this as well: the service
// then sends no arguments back with their answers and keeps no copy to compare them
// with (a job request is large, and it would otherwise travel twice).
class ArgumentsByValue {
public:
    virtual ~ArgumentsByValue() = default;
};

// What one server takes from its clients. Time-outs and memory bounds hold for every
// connection, so a client that connects and says nothing, stops half-way through a
// frame or opens connection after connection can hold the server's threads and memory
// for the time-outs at most.
struct ServiceOptions {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;             // 0: any free port (see AppService::port())
    // Further clients get an error answer and are closed (over TLS they are just closed:
    // a refusal in clear would mean nothing to them).
    int maxConnections = 200;
    // Connections from one address. Kept below maxConnections (the service takes the
    // smaller of this and maxConnections - 1), so one machine cannot take every place.
    int maxConnectionsPerAddress = 32;
    // A connection with no call for this long is closed; a dialog left open opens a new
    // one when it needs the server again.
    int idleTimeoutMs = 15 * 60 * 1000;
    // A frame, or the TLS handshake, must arrive whole within this time of its first
    // byte; an answer must be taken by the client within it too.
    int frameTimeoutMs = 60 * 1000;
    // Memory for frames on their way in, counted as the bytes arrive. Each connection
    // may hold this much of its own (a job request, a scheme and every ordinary call
    // fit), so small calls never wait for memory...
    qint64 connectionBufferBytes = 64 * 1024;
    // ...and beyond that, connections draw from one pool of this size for the whole
    // server. A connection that finds the pool empty reads nothing more until memory is
    // given back, while its frame time-out keeps running.
    qint64 maxBufferedBytes = 128 * 1024 * 1024;
    // TLS: both files in PEM form, the key without a pass phrase. Empty: plain TCP.
    QString certificateFile;
    QString keyFile;
    // What a client may send. A job request is a few kilobytes and a scheme's value
    // text rarely more; 8 MB a frame keeps a full house of clients within memory.
    wire::Limits limits = [] {
        wire::Limits l;
        l.maxFrameBytes = 8 * 1024 * 1024;
        return l;
    }();
};

class AppService : public QTcpServer {
    Q_OBJECT
public:
    explicit AppService(ServiceOptions options, QObject* parent = nullptr);
    ~AppService() override;

    bool start(QString* error);
    quint16 port() const { return serverPort(); }
    // Stops listening, ends every connection (a call in progress finishes first) and
    // waits for their threads.
    void stop();
    int activeConnections() const;
    bool usesTls() const { return m_tls.has_value(); }
    // Bytes the connections hold beyond their own allowance, from the shared pool.
    qint64 pooledBufferBytes() const { return m_pooled.load(); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Worker {
        QThread* thread = nullptr;
        QString peer;  // the client's address, for the per-address cap
        std::atomic<bool> done{false};
    };
    void reapFinished();
    bool loadTls(QString* error);

    ServiceOptions m_options;
    std::optional<QSslConfiguration> m_tls;
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_pooled{0};
    mutable QMutex m_mutex;
    std::list<std::unique_ptr<Worker>> m_workers;
};

}  // namespace qlrp::appserver

QLRP_INTERFACE_END
