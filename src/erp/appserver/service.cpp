#include "erp/appserver/service.h"

#include "erp/appserver/session.h"
#include "runtime/logwriter.h"

#include <QHash>
#include <QTcpSocket>
#include <QThread>

#include <map>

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

bool writeAll(QTcpSocket& socket, const QByteArray& bytes) {
    if (socket.write(bytes) != bytes.size()) return false;
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(30000)) return false;
    return true;
}

class Connection {
public:
    Connection(const wire::Limits& limits, const std::atomic<bool>& stopping)
        : m_limits(limits), m_stopping(stopping), m_reader(limits) {}

    void serve(qintptr descriptor) {
        QTcpSocket socket;
        if (!socket.setSocketDescriptor(descriptor)) {
            WriteLog(kLogName, QStringLiteral("cannot take the connection: ") + socket.errorString());
            return;
        }
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const QString peer = QStringLiteral("%1:%2").arg(socket.peerAddress().toString()).arg(socket.peerPort());
        m_session.setPeer(peer);
        while (!m_stopping.load()) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(200)) {
                if (socket.state() != QAbstractSocket::ConnectedState) break;
                continue;
            }
            m_reader.feed(socket.readAll());
            bool ok = true;
            while (ok) {
                std::optional<QByteArray> frame = m_reader.next();
                if (!frame) break;
                ok = writeAll(socket, answer(*frame)) && !m_session.refused();
            }
            if (!ok) break;
            if (m_reader.failed()) {
                // The stream cannot be cut into frames any more: say why, then hang up.
                // Other clients are not affected.
                const wire::WireError& e = *m_reader.error();
                WriteLog(kLogName, QStringLiteral("refused a stream from %1: %2").arg(peer, e.message()));
                writeAll(socket, wire::encodeFrame(wire::Answer::failure(e)));
                break;
            }
        }
        // The server objects (and their database connections) belong to this thread.
        m_objects.clear();
        m_marshaller.clear();
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(1000);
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

    wire::Limits m_limits;
    const std::atomic<bool>& m_stopping;
    wire::FrameReader m_reader;
    ConnectionMarshaller m_marshaller;
    QHash<QString, DispatchPtr> m_objects;
    ConnectionSession m_session;
};

}  // namespace

AppService::AppService(ServiceOptions options, QObject* parent) : QTcpServer(parent), m_options(std::move(options)) {
    setMaxPendingConnections(64);
}

AppService::~AppService() { stop(); }

bool AppService::start(QString* error) {
    m_stopping = false;
    if (!listen(m_options.address, m_options.port)) {
        if (error) *error = errorString();
        return false;
    }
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
    if (m_stopping.load() || activeConnections() >= m_options.maxConnections) {
        QTcpSocket refused;
        if (refused.setSocketDescriptor(socketDescriptor)) {
            writeAll(refused, wire::encodeFrame(wire::Answer::failure(
                                  0, QStringLiteral("the application server is busy: too many connections"))));
            refused.disconnectFromHost();
        }
        WriteLog(kLogName, QStringLiteral("refused a connection: %1 connections open").arg(m_options.maxConnections));
        return;
    }
    auto worker = std::make_unique<Worker>();
    Worker* w = worker.get();
    const wire::Limits limits = m_options.limits;
    w->thread = QThread::create([w, limits, socketDescriptor, this] {
        Connection(limits, m_stopping).serve(socketDescriptor);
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
