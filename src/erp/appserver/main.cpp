// qlrp-appserver: the application server as a service for a shared installation.
//
//   qlrp-appserver [--listen ADDRESS] [--port N] [--db SPEC] [--max-connections N]
//                  [--max-connections-per-address N] [--max-frame-bytes N]
//                  [--max-buffered-bytes N] [--idle-timeout MS] [--frame-timeout MS]
//                  [--certificate FILE --key FILE]
//
// Address and port default to the server profile's [DBPasswordCtrl] ComputerName and
// ServerPort (an empty computer name listens on every interface; without a profile the
// server listens on 127.0.0.1 only, port 211); --port 0 takes any free port. TLS is on
// when the same section names CertificateFile and KeyFile (PEM; relative names are
// below the profile's folder) or --certificate and --key name them. The
// storage is the one StorageConfig::resolve() chooses; --db SPEC sets
// QLRP_APPSERVER_DB for this process. Once listening, one line goes to standard output:
//   qlrp-appserver listening on 127.0.0.1:211 with SQLite file ... (server profile)
// SIGTERM or SIGINT ends it cleanly: no new connections, calls in progress finish.
#include "core/inifile.h"
#include "core/version.h"
#include "erp/appserver/appserverobject.h"
#include "erp/appserver/service.h"
#include "erp/appserver/storage.h"
#include "runtime/drovaneini.h"
#include "runtime/logwriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostInfo>
#include <QSocketNotifier>

#include <climits>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace qlrp;
using namespace qlrp::appserver;

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

QHostAddress addressFor(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QHostAddress(QHostAddress::Any);
    QHostAddress a(t);
    if (!a.isNull()) return a;
    const QHostInfo info = QHostInfo::fromName(t);
    for (const QHostAddress& h : info.addresses())
        if (h.protocol() == QAbstractSocket::IPv4Protocol) return h;
    return info.addresses().isEmpty() ? QHostAddress() : info.addresses().first();
}

int fail(const QString& text) {
    std::fprintf(stderr, "qlrp-appserver: %s\n", qPrintable(text));
    WriteLog(QStringLiteral("AppServer"), text);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qlrp-appserver"));
    applyProductVersion();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The ERP application server: schemes, rights and job requests."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listenOpt(QStringLiteral("listen"), QStringLiteral("Address to listen on."), QStringLiteral("address"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."), QStringLiteral("n"));
    const QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("Storage: sqlite:<file> or pgsql:<settings>."), QStringLiteral("spec"));
    const QCommandLineOption maxConnOpt(QStringLiteral("max-connections"), QStringLiteral("Most clients at once."), QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption maxFrameOpt(QStringLiteral("max-frame-bytes"), QStringLiteral("Largest frame a client may send (8 MB by default)."), QStringLiteral("n"));
    const QCommandLineOption perAddressOpt(QStringLiteral("max-connections-per-address"), QStringLiteral("Most clients at once from one address (32 by default, always below --max-connections)."), QStringLiteral("n"));
    const QCommandLineOption bufferedOpt(QStringLiteral("max-buffered-bytes"), QStringLiteral("Memory for frames on their way in, all clients together, beyond 64 KB each (128 MB by default)."), QStringLiteral("n"));
    const QCommandLineOption idleOpt(QStringLiteral("idle-timeout"), QStringLiteral("Milliseconds a connection may stay without a call (15 minutes by default)."), QStringLiteral("ms"));
    const QCommandLineOption frameTimeOpt(QStringLiteral("frame-timeout"), QStringLiteral("Milliseconds a frame or the TLS handshake may take from its first byte (60 seconds by default)."), QStringLiteral("ms"));
    const QCommandLineOption certOpt(QStringLiteral("certificate"), QStringLiteral("TLS: the server's certificate chain, PEM (default: the server profile's [DBPasswordCtrl] CertificateFile)."), QStringLiteral("file"));
    const QCommandLineOption keyOpt(QStringLiteral("key"), QStringLiteral("TLS: the certificate's private key, PEM without a pass phrase (default: [DBPasswordCtrl] KeyFile)."), QStringLiteral("file"));
    parser.addOptions({listenOpt, portOpt, dbOpt, maxConnOpt, maxFrameOpt, perAddressOpt, bufferedOpt, idleOpt, frameTimeOpt,
                       certOpt, keyOpt});
    parser.process(app);

    if (parser.isSet(dbOpt)) qputenv("QLRP_APPSERVER_DB", parser.value(dbOpt).toUtf8());

    ServiceOptions options;
    {
        const TDrovaneIniS ini;
        const Variant& s = ini.DBSettings;
        const bool have = s.isArray() && s.dimCount() == 2;
        options.address = addressFor(parser.isSet(listenOpt) ? parser.value(listenOpt)
                                     : have                  ? s.at(2, 0).toString()
                                                             : QStringLiteral("127.0.0.1"));
        int port = have ? s.at(2, 1).toInt() : 211;
        // A profile's port outside 1..65535 would wrap to another one as a 16-bit number.
        if (!parser.isSet(portOpt) && (port < 1 || port > 65535))
            return fail(QStringLiteral("[DBPasswordCtrl] ServerPort %1 in %2 is not a port (1 to 65535)").arg(port).arg(ini.IniFileName));
        if (parser.isSet(portOpt)) {
            bool ok = false;
            port = parser.value(portOpt).toInt(&ok);
            if (!ok || port < 0 || port > 65535) return fail(QStringLiteral("--port wants 0 to 65535"));
        }
        options.port = quint16(port);
        // TLS from the same section as the socket settings.
        const IniFile profile = ini.IniFileName.isEmpty() ? IniFile() : IniFile(ini.IniFileName);
        const QString section = QStringLiteral("DBPasswordCtrl");
        options.certificateFile = parser.isSet(certOpt) ? parser.value(certOpt)
                                                        : profile.readFileName(section, QStringLiteral("CertificateFile"));
        options.keyFile = parser.isSet(keyOpt) ? parser.value(keyOpt) : profile.readFileName(section, QStringLiteral("KeyFile"));
    }
    if (options.address.isNull()) return fail(QStringLiteral("the listening address cannot be resolved"));
    options.maxConnections = qMax(1, parser.value(maxConnOpt).toInt());
    // Limits given on the command line: whole numbers from `least` to `most`.
    QString badNumber;
    auto number = [&](const QCommandLineOption& opt, qint64 least, qint64 most, auto& field) {
        if (!parser.isSet(opt)) return;
        bool ok = false;
        const qint64 n = parser.value(opt).toLongLong(&ok);
        if (ok && n >= least && n <= most)
            field = std::remove_reference_t<decltype(field)>(n);
        else if (badNumber.isEmpty())
            badNumber = QStringLiteral("--%1 wants a whole number from %2 to %3").arg(opt.names().first()).arg(least).arg(most);
    };
    number(perAddressOpt, 1, INT_MAX, options.maxConnectionsPerAddress);
    number(bufferedOpt, 0, qint64(1) << 40, options.maxBufferedBytes);
    number(idleOpt, 1, INT_MAX, options.idleTimeoutMs);
    number(frameTimeOpt, 1, INT_MAX, options.frameTimeoutMs);
    if (!badNumber.isEmpty()) return fail(badNumber);
    if (parser.isSet(maxFrameOpt)) {
        const qint64 n = parser.value(maxFrameOpt).toLongLong();
        if (n < wire::kHeaderSize) return fail(QStringLiteral("--max-frame-bytes is too small"));
        options.limits.maxFrameBytes = n;
    }

    // Check the storage before taking clients: a wrong password or a missing folder is
    // better said once at start than on every call.
    const StorageConfig storageConfig = StorageConfig::resolve();
    try {
        AppStorage probe(storageConfig);
    } catch (const StorageError& e) {
        return fail(e.text());
    }

    RegisterAppServer(ObjectRegistry::instance());

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return fail(QStringLiteral("socketpair failed"));
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    AppService service(options);
    QString error;
    if (!service.start(&error))
        return fail(QStringLiteral("cannot listen on %1:%2: %3").arg(options.address.toString()).arg(options.port).arg(error));

    const QString banner = QStringLiteral("qlrp-appserver listening on %1:%2%3 with %4")
                               .arg(options.address.toString())
                               .arg(service.port())
                               .arg(service.usesTls() ? QStringLiteral(" (TLS, certificate %1)").arg(options.certificateFile)
                                                      : QString())
                               .arg(storageConfig.describe());
    std::printf("%s\n", qPrintable(banner));
    std::fflush(stdout);
    WriteLog(QStringLiteral("AppServer"), banner);

    const int rc = app.exec();
    service.stop();
    WriteLog(QStringLiteral("AppServer"), QStringLiteral("qlrp-appserver stopped"));
    std::printf("qlrp-appserver stopped\n");
    std::fflush(stdout);
    return rc;
}
