// The dialog started on its own, without the ERP client: the form plays its own host,
// creating the host object "VantorWorkCenter.Manager" over the ERP database of this
// installation through the object registry, and runs for the demo user and company.
//
//   QLRP44CE [--help] [--version]

#include "core/automation.h"
#include "core/platform.h"
#include "core/version.h"
#include "plugin/report/qlrp44cf.h"
#include "vcl/forms.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qlrp::applyProductVersion();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The bad-debt report dialog on its own, with the ERP client's host object."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    // The host object comes from the ERP client's host library, which registers it when
    // loaded; it is found where the application server's library is. Without it the
    // form runs as it does when the host object cannot be made: without a host.
    try {
        qlrp::ObjectRegistry::instance().loadLibrary(qlrp::platform::productLibraryPath(QStringLiteral("libqlrp_erphost.so")));
    } catch (const qlrp::AutomationError& e) {
        std::fprintf(stderr, "QLRP44CE: %s\n", qPrintable(e.message()));
    }
    QPointer<TfrmQLRP44> form = qlrp::vcl::CreateForm<TfrmQLRP44>(nullptr);
    if (!form) return 1;
    // The executable's own name carries the program code, as the library's does.
    form->SetLibraryFileName(QApplication::applicationFilePath());
    form->SetVisible(true);
    QObject::connect(form.data(), &QObject::destroyed, &app, &QApplication::quit);
    return app.exec();
}
