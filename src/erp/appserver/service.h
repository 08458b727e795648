#pragma once

// The application server's TCP service: one thread and one set of server objects per client
// connection.

#include "core/export.h"
#include "core/wire.h"

#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>

#include <atomic>
#include <list>
#include <memory>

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

struct ServiceOptions {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;             // 0: any free port (see AppService::port())
    int maxConnections = 200;     // further clients get an error answer and are closed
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

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Worker {
        QThread* thread = nullptr;
        std::atomic<bool> done{false};
    };
    void reapFinished();

    ServiceOptions m_options;
    std::atomic<bool> m_stopping{false};
    mutable QMutex m_mutex;
    std::list<std::unique_ptr<Worker>> m_workers;
};

}  // namespace qlrp::appserver

QLRP_INTERFACE_END
