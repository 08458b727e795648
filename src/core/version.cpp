/*
 * Takes the product version from the QLRP_PRODUCT_VERSION build macro and gives it, together with
 * the standard help and version options, to a program's QCommandLineParser.
 */
#include "core/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace qlrp {

QString productVersion() { return QStringLiteral(QLRP_PRODUCT_VERSION); }

void applyProductVersion() { QCoreApplication::setApplicationVersion(productVersion()); }

bool parseCommandLine(QCommandLineParser& parser) {
    applyProductVersion();
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (!parser.parse(QCoreApplication::arguments())) return false;
    // showHelp and showVersion both end the process, so a return of true means neither option was
    // given.
    if (parser.isSet(help)) parser.showHelp(0);
    if (parser.isSet(version)) parser.showVersion();
    return true;
}

}  // namespace qlrp
