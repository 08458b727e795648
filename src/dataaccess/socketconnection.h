#pragma once

// The connection to the application server: over TCP, or in process for 127.0.0.1.

#include "core/export.h"
#include "core/automation.h"

#include <QString>

#include <memory>

QLRP_INTERFACE_BEGIN

// The client side of the application-server connection, as the dialog's multi-tier
// data-access layer sees it: a socket connection that hands out the server's automation
// object, and client datasets on the server's named providers (clientdataset.h).
namespace qlrp {

namespace dataaccess {
class Channel;
}

// Program identifier -> object, in this process: the object registry's factory, and
// when the registry does not know the name yet, the application server's library is
// loaded first (it registers its objects when loaded). The library is the file named by
// QLRP_APPSERVER_LIBRARY when that is set, else "libqlrp_appserver.so" next to the
// running program, in "../lib/" beside its folder (the build and install layouts), or
// wherever the dynamic loader finds it. Throws AutomationError.
DispatchPtr CreateInProcessObject(const QString& progId);

// A socket connection to the application server (the original TSocketConnection).
// When Address is "127.0.0.1" and InProcessWhenLocal is set, opening it creates the
// server object inside this process instead (the embedded default): no socket, the same
// members. Calls through a remote object block until the answer comes or Timeout
// passes; a failed call, a timeout or a lost connection raise AutomationError.
// Use it from one thread.
class TSocketConnection {
public:
    TSocketConnection();
    ~TSocketConnection();
    TSocketConnection(const TSocketConnection&) = delete;
    TSocketConnection& operator=(const TSocketConnection&) = delete;

    QString Address;
    int Port = 211;
    QString ServerName;
    int Timeout = 30000;            // milliseconds for connecting and for each call
    bool InProcessWhenLocal = true;
    // TLS: the CA certificates (PEM or DER) the server's certificate must come from; the
    // certificate must name Address. Empty: plain TCP.
    QString CaFile;
    // CaFile from a client profile's [Server Information] CAFile; a relative name is
    // below the profile's folder.
    void ReadTlsSettings(const QString& profileFile);

    bool Connected() const;
    // Opens the connection and obtains the server object. Throws AutomationError.
    void Open();
    void Close();
    void SetConnected(bool value) { value ? Open() : Close(); }
    bool IsInProcess() const { return m_inProcess; }

    // The server's automation object; opens the connection first when it is closed.
    DispatchPtr AppServer();
    // Gives the connection an object made elsewhere (the dialog's local path does).
    void SetAppServer(DispatchPtr server);

private:
    std::shared_ptr<dataaccess::Channel> m_channel;
    DispatchPtr m_appServer;
    bool m_inProcess = false;
};

}  // namespace qlrp

QLRP_INTERFACE_END
