// The client side of the application-server connection against real servers: a server
// that dies under its caller, the in-process path that loads the server by name, and
// TLS with certificates from a throw-away CA.

#include "servicefixture.h"
#include "core/automation.h"
#include "core/wire.h"
#include "dataaccess/socketconnection.h"

#include <QProcess>
#include <QTcpSocket>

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

namespace {

// Runs the openssl command in `folder`; its output when it fails.
QString openssl(const QString& folder, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("openssl %1: %2").arg(args.join(QLatin1Char(' ')), QString::fromUtf8(p.readAll()) + p.errorString());
    return {};
}

// A CA of its own (NAME.pem, NAME.key) in `folder`.
QString makeCa(const QString& folder, const QString& name) {
    return openssl(folder, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                            QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                            name + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=") + name});
}

// A server certificate NAME.pem with key NAME.key, for `altName` ("IP:127.0.0.1"),
// issued by the CA `ca`.
QString makeServerCertificate(const ScratchDir& dir, const QString& folder, const QString& name, const QString& ca,
                              const QString& altName) {
    dir.write(QStringLiteral("tls/") + name + QStringLiteral(".ext"), QStringLiteral("subjectAltName=") + altName + QLatin1Char('\n'));
    QString e = openssl(folder, {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                 QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                                 name + QStringLiteral(".key"), QStringLiteral("-out"), name + QStringLiteral(".csr"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=") + name});
    if (!e.isEmpty()) return e;
    return openssl(folder, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), name + QStringLiteral(".csr"),
                            QStringLiteral("-CA"), ca + QStringLiteral(".pem"), QStringLiteral("-CAkey"), ca + QStringLiteral(".key"),
                            QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), name + QStringLiteral(".pem"),
                            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), name + QStringLiteral(".ext")});
}

class Tls : public Service {
protected:
    void SetUp() override {
        Service::SetUp();
        tls = dir.file(QStringLiteral("tls"));
        dir.write(QStringLiteral("tls/.keep"), QByteArray());
        for (const QString& e : {makeCa(tls, QStringLiteral("ca")), makeCa(tls, QStringLiteral("otherca")),
                                 makeServerCertificate(dir, tls, QStringLiteral("server"), QStringLiteral("ca"),
                                                       QStringLiteral("IP:127.0.0.1")),
                                 makeServerCertificate(dir, tls, QStringLiteral("elsewhere"), QStringLiteral("ca"),
                                                       QStringLiteral("DNS:erp.example.com"))})
            ASSERT_TRUE(e.isEmpty()) << e.toStdString();
    }
    // A connection whose client profile names `caFile` (relative to the profile's folder).
    std::unique_ptr<TSocketConnection> client(int port, const QString& caFile) {
        auto c = connection(port);
        c->ReadTlsSettings(dir.write(QStringLiteral("client/DrovaneC.ini"),
                                     QStringLiteral("[Server Information]\nComputerName=127.0.0.1\nCAFile=%1\n").arg(caFile)));
        return c;
    }
    // The server's certificate and key from its profile, as an administrator sets them.
    void serverProfile(const QString& certificate, const QString& key) {
        dir.write(QStringLiteral("server/DrovaneS.ini"),
                  QStringLiteral("[DBPasswordCtrl]\nCertificateFile=%1\nKeyFile=%2\n").arg(certificate, key));
    }
    QString tls;
};

// The server takes TLS when its profile names a certificate and key; a client that
// trusts the CA talks, one that trusts another CA, or gets a certificate for another
// name, refuses to connect and says why, and a client without TLS gets nothing.
TEST_F(Tls, OnlyAClientThatTrustsTheServersCaTalks) {
    serverProfile(QStringLiteral("../tls/server.pem"), dir.file(QStringLiteral("tls/server.key")));
    TestDatabase db(Engine::SQLite, dir);
    ServerProcess server(db.spec(), dir.path());
    ASSERT_TRUE(server.started()) << server.startOutput();
    EXPECT_TRUE(server.startOutput().contains(QStringLiteral("TLS"))) << server.startOutput();

    auto good = client(server.port(), QStringLiteral("../tls/ca.pem"));
    EXPECT_NE(good->AppServer()->callv(QStringLiteral("Request"), jobRequest()).toString(), "ERROR");
    // A frame of megabytes crosses in the server's small reads as over plain TCP: the
    // member refuses the stray argument, the connection stays.
    try {
        good->AppServer()->callv(QStringLiteral("SQLType"), QString(3000000, QLatin1Char('x')));
    } catch (const AutomationError& e) {
        EXPECT_NE(e.code(), AutomationError::kDisconnected) << e.message();
        EXPECT_FALSE(e.message().contains(QLatin1String("did not answer"))) << e.message();
    }

    const struct {
        const char* what;
        QString caFile;
        const char* says;
    } refused[] = {
        {"another CA", QStringLiteral("../tls/otherca.pem"), "no encrypted connection"},
        {"a CA file that is not there", QStringLiteral("../tls/none.pem"), "Cannot read the CA file"},
        {"a CA file without a certificate", QStringLiteral("../tls/server.ext"), "holds no certificate"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        auto c = client(server.port(), r.caFile);
        try {
            c->Open();
            FAIL() << "connected";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), AutomationError::kDisconnected);
            EXPECT_TRUE(e.message().contains(QLatin1String(r.says))) << e.message();
        }
        EXPECT_FALSE(c->Connected());
    }

    // A client without TLS reaches the port, but its call gets no answer.
    auto plain = client(server.port(), QString());
    try {
        plain->AppServer()->callv(QStringLiteral("SQLType"));
        FAIL() << "a plain client was answered";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.code(), AutomationError::kDisconnected) << e.message();
    }
    // Nor does a frame sent in clear get any byte of an answer.
    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.port()));
    ASSERT_TRUE(raw.waitForConnected(5000));
    wire::Call call;
    call.requestId = 1;
    call.objectName = kServer;
    call.member = QStringLiteral("SQLType");
    raw.write(wire::encodeFrame(call));
    QByteArray got;
    while (raw.waitForReadyRead(2000)) got += raw.readAll();
    EXPECT_FALSE(got.contains(QByteArray(wire::kMagic, 4))) << got.toHex().toStdString();
    EXPECT_NE(good->AppServer()->callv(QStringLiteral("Request"), jobRequest()).toString(), "ERROR");
}

TEST_F(Tls, ACertificateForAnotherNameOrAPlainServerIsRefused) {
    TestDatabase db(Engine::SQLite, dir);
    for (const bool plainServer : {false, true}) {
        SCOPED_TRACE(plainServer ? "plain server" : "certificate for another name");
        ServerProcess server(db.spec(), dir.path(),
                             plainServer ? QStringList()
                                         : QStringList{QStringLiteral("--certificate"), dir.file(QStringLiteral("tls/elsewhere.pem")),
                                                       QStringLiteral("--key"), dir.file(QStringLiteral("tls/elsewhere.key"))});
        ASSERT_TRUE(server.started()) << server.startOutput();
        auto c = client(server.port(), dir.file(QStringLiteral("tls/ca.pem")));
        try {
            c->Open();
            FAIL() << "connected";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.code(), AutomationError::kDisconnected);
            EXPECT_TRUE(e.message().contains(QLatin1String("no encrypted connection"))) << e.message();
            if (!plainServer) {
                EXPECT_TRUE(e.message().contains(QLatin1String("name"))) << e.message();
            }
        }
    }
}

// A server that cannot take the files it was given does not start, and says which.
TEST_F(Tls, AServerWithUnusableFilesSaysWhyAndDoesNotStart) {
    TestDatabase db(Engine::SQLite, dir);
    const QString cert = dir.file(QStringLiteral("tls/server.pem")), key = dir.file(QStringLiteral("tls/server.key"));
    const struct {
        const char* what;
        QString certificate, key;
        const char* says;
    } cases[] = {
        {"a key without a certificate", QString(), key, "both a certificate file and a key file"},
        {"a missing certificate", dir.file(QStringLiteral("tls/none.pem")), key, "cannot read the certificate file"},
        {"a key file holding a certificate", cert, cert, "holds no PEM private key"},
        {"a certificate file holding a key", key, key, "holds no PEM certificate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serverProfile(c.certificate, c.key);
        ServerProcess server(db.spec(), dir.path());
        EXPECT_FALSE(server.started());
        server.process().waitForFinished(5000);
        EXPECT_NE(server.process().exitCode(), 0);
        EXPECT_TRUE(server.startOutput().contains(QLatin1String(c.says))) << server.startOutput();
    }
}

}  // namespace
