// The client side of the application-server connection against real servers: a server
// that dies under its caller, and the in-process path that loads the server by name.

#include "servicefixture.h"
#include "core/automation.h"
#include "dataaccess/socketconnection.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace qlrp;
using namespace qlrp::test;

TEST_F(Service, ADeadServerRaisesDisconnectedInTheCaller) {
    TestDatabase db(Engine::SQLite, dir);
    ServerProcess server(db.spec(), dir.path());
    ASSERT_TRUE(server.started()) << server.startOutput();
    auto c = connect(server.port());
    DispatchPtr app = c->AppServer();
    app->callv(QStringLiteral("SQLType"));
    server.signal(SIGKILL);
    server.process().waitForFinished(5000);
    try {
        app->callv(QStringLiteral("SQLType"));
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), AutomationError::kDisconnected) << e.message();
    }
    EXPECT_FALSE(c->Connected());
    EXPECT_THROW(connect(server.port()), AutomationError) << "nobody listens any more";
}

TEST_F(Service, TheInProcessPathLoadsTheServerLibraryByName) {
    TestDatabase db(Engine::SQLite, dir);
    EnvGuard registry("QLRP_REGISTRY", dir.file(QStringLiteral("registry.ini")));
    EnvGuard spec("QLRP_APPSERVER_DB", db.spec());
    ObjectRegistry::instance().remove(kServer);
    TSocketConnection c;
    c.Address = QStringLiteral("127.0.0.1");
    c.ServerName = kServer;
    c.Open();
    EXPECT_TRUE(c.IsInProcess());
    EXPECT_TRUE(ObjectRegistry::instance().contains(kServer));
    EXPECT_NE(c.AppServer()->callv(QStringLiteral("Request"), jobRequest()).toString(), "ERROR");
    // The dialog's own local path hands the connection an object it made.
    TSocketConnection given;
    given.SetAppServer(ObjectRegistry::instance().create(kServer));
    EXPECT_TRUE(given.Connected());

    TSocketConnection nameless;
    nameless.Address = QStringLiteral("127.0.0.1");
    EXPECT_THROW(nameless.Open(), AutomationError);
}
