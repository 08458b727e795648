#pragma once

// A scratch installation whose registry names its own server folder, with clients that
// reach real qlrp-appserver processes over TCP: shared by the service tests and the
// connection tests of the data-access layer.

#include "appserver_support.h"
#include "dataaccess/socketconnection.h"
#include "erp/appserver/appserverobject.h"

#include <memory>

namespace qlrp::test {

inline const QString kServer = QString::fromLatin1(appserver::kServerProgId);

class Service : public testing::Test {
protected:
    void SetUp() override {
        signInAsAdministrator();
        dir.write(QStringLiteral("registry.ini"), QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\n"
                                                                 "ServerPath=%1/server/\n")
                                                      .arg(dir.path()));
    }
    // A connection over TCP to the server on `port`, not opened yet.
    std::unique_ptr<TSocketConnection> connection(int port) {
        auto c = std::make_unique<TSocketConnection>();
        c->Address = QStringLiteral("127.0.0.1");
        c->InProcessWhenLocal = false;
        c->Port = port;
        c->ServerName = kServer;
        c->Timeout = 10000;
        return c;
    }
    std::unique_ptr<TSocketConnection> connect(int port) {
        auto c = connection(port);
        c->Open();
        return c;
    }
    ScratchDir dir;
};

}  // namespace qlrp::test
