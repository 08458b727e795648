#pragma once

// The dialog's session with the application server: the connection and the client
// dataset of the scheme list. The form decides when to connect and what to tell the
// user; this is the part that knows how the server is reached.

#include "core/export.h"
#include "core/variant.h"

#include <memory>

QLRP_INTERFACE_BEGIN

namespace qlrp {
class TClientDataSet;
class TSocketConnection;
}  // namespace qlrp

namespace qlrp::framework {

class ServerSession {
public:
    ServerSession();
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    // The connection whose address, port and server name the form fills in.
    TSocketConnection* Connection() const { return m_connection.get(); }
    // True when the address is the local one: the server object is then made inside
    // this process, with no socket.
    bool IsLocal() const;
    // Opens the session afresh and gives the server object (empty when a socket did
    // not connect). Throws AutomationError.
    Variant Open();
    // The schemes of the user and program the server last loaded, read through the
    // provider "pvdConSave" and indexed on name, user and program. Made on first use.
    TClientDataSet* SchemeDataSet();

private:
    std::unique_ptr<TSocketConnection> m_connection;
    std::unique_ptr<TClientDataSet> m_schemes;
};

}  // namespace qlrp::framework

QLRP_INTERFACE_END
