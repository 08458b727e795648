/*
 * Owns one socket connection and a lazily made scheme dataset for the form. Open creates the
 * server object inside this process for the local address, or else opens the socket. SchemeDataSet
 * reads through provider pvdConSave on that connection.
 */
#include "plugin/framework/serversession.h"

#include "dataaccess/clientdataset.h"
#include "dataaccess/socketconnection.h"

namespace qlrp::framework {

ServerSession::ServerSession() : m_connection(std::make_unique<TSocketConnection>()) {
    // The session decides between a socket and the in-process server itself (Open).
    m_connection->InProcessWhenLocal = false;
}

ServerSession::~ServerSession() = default;

bool ServerSession::IsLocal() const { return m_connection->Address == QLatin1String("127.0.0.1"); }

Variant ServerSession::Open() {
    // Closing first makes every Open start afresh, even on a live connection.
    if (m_connection->Connected()) m_connection->Close();
    if (IsLocal()) {
        DispatchPtr server = CreateInProcessObject(m_connection->ServerName);
        m_connection->SetAppServer(server);
        return Variant(server);
    }
    m_connection->Open();
    return m_connection->Connected() ? Variant(m_connection->AppServer()) : Variant();
}

TClientDataSet* ServerSession::SchemeDataSet() {
    if (!m_schemes) {
        m_schemes = std::make_unique<TClientDataSet>();
        m_schemes->ProviderName = QStringLiteral("pvdConSave");
        m_schemes->RemoteServer = m_connection.get();
        m_schemes->AddIndex(QStringLiteral("Index1"), QStringLiteral("NCONDITION;CREATOR;PROGRAMME"));
        m_schemes->SetIndexName(QStringLiteral("Index1"));
    }
    return m_schemes.get();
}

}  // namespace qlrp::framework
