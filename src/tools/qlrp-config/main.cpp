// qlrp-config: prints what the plug-in will read of this installation (registry file,
// client and server profiles, code pages, application servers, work-library folders,
// logs), so that an integrator sees at once why a dialog would not start.

#include "doctor.h"

#include "core/codepage.h"
#include "core/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Writes the message and the whole help text to standard error, then returns 2, the exit status
// the description gives for a wrong command line.
int usageError(const QCommandLineParser& parser, const QString& text) {
    QTextStream err(stderr);
    err << "qlrp-config: " << text << "\n\n" << parser.helpText();
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the installation's configuration as the report plug-in reads it.\n"
        "\n"
        "Exit status: 0 when the client configuration loads, 1 when it does not,\n"
        "2 for a wrong command line."));
    const QCommandLineOption registryOpt(QStringLiteral("registry"),
                                         QStringLiteral("Read this registry file (else QLRP_REGISTRY, else /etc/qlrp/registry.ini)."),
                                         QStringLiteral("FILE"));
    const QCommandLineOption codepageOpt(QStringLiteral("codepage"),
                                         QStringLiteral("Take N as the system ANSI code page (936, 950, 1252, ...)."), QStringLiteral("N"));
    parser.addOptions({registryOpt, codepageOpt});
    // A failed parse is reported with the parser's own error text. Stray positional arguments are
    // rejected next, because the tool takes none.
    if (!qlrp::parseCommandLine(parser)) return usageError(parser, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(parser, QStringLiteral("unknown argument \"%1\"").arg(parser.positionalArguments().first()));
    // The option reaches BuildReport through the environment. The file is then read exactly as if
    // the caller had set QLRP_REGISTRY.
    if (parser.isSet(registryOpt)) qputenv("QLRP_REGISTRY", parser.value(registryOpt).toLocal8Bit());
    if (parser.isSet(codepageOpt)) {
        const QString value = parser.value(codepageOpt);
        bool ok = false;
        // This only checks that the text is a whole number, so "--codepage abc" exits with 2. The
        // text itself, not the parsed number, goes to setSystemAnsiCodePage.
        value.toInt(&ok);
        if (!ok) return usageError(parser, QStringLiteral("--codepage wants a number, not \"%1\"").arg(value));
        qlrp::codepage::setSystemAnsiCodePage(value);
    }

    const qlrp::doctor::Report report = qlrp::doctor::BuildReport();
    QTextStream out(stdout);
    out << report.text;
    out.flush();
    // The report is printed either way. The exit status is 0 only when the client configuration
    // loads, and 1 otherwise.
    return report.clientLoaded ? 0 : 1;
}
