// qlrp-config: prints what the plug-in will read of this installation (registry file,
// client and server profiles, code pages, application servers, work-library folders,
// logs), so that an integrator sees at once why a dialog would not start.

#include "doctor.h"

#include "core/codepage.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

const char* const kUsage =
    "Usage: qlrp-config [--registry FILE] [--codepage N] [--help]\n"
    "\n"
    "Prints the installation's configuration as the report plug-in reads it.\n"
    "\n"
    "  --registry FILE  read this registry file (else QLRP_REGISTRY, else /etc/qlrp/registry.ini)\n"
    "  --codepage N     take N as the system ANSI code page (936, 950, 1252, ...)\n"
    "  --help           this text\n"
    "\n"
    "Exit status: 0 when the client configuration loads, 1 when it does not,\n"
    "2 for a wrong command line.\n";

int usageError(const QString& text) {
    QTextStream err(stderr);
    err << "qlrp-config: " << text << "\n\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == QLatin1String("--registry") || a == QLatin1String("--codepage")) {
            if (i + 1 >= args.size()) return usageError(a + QStringLiteral(" needs a value"));
            const QString value = args.at(++i);
            if (a == QLatin1String("--registry")) {
                qputenv("QLRP_REGISTRY", value.toLocal8Bit());
            } else {
                bool ok = false;
                value.toInt(&ok);
                if (!ok) return usageError(QStringLiteral("--codepage wants a number, not \"%1\"").arg(value));
                qlrp::codepage::setSystemAnsiCodePage(value);
            }
            continue;
        }
        return usageError(QStringLiteral("unknown argument \"%1\"").arg(a));
    }

    const qlrp::doctor::Report report = qlrp::doctor::BuildReport();
    QTextStream out(stdout);
    out << report.text;
    out.flush();
    return report.clientLoaded ? 0 : 1;
}
