// The dialog started on its own, without the ERP client: the form plays its own host,
// creating the host object "VantorWorkCenter.Manager" over the ERP database of this
// installation, and runs for the demo user and company.

#include "erp/client/hostobject.h"
#include "plugin/report/qlrp44cf.h"
#include "vcl/forms.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qlrp::erp::registerHostObject();
    QPointer<TfrmQLRP44> form = qlrp::vcl::CreateForm<TfrmQLRP44>(nullptr);
    // The executable's own name carries the program code, as the library's does.
    form->SetLibraryFileName(QApplication::applicationFilePath());
    if (!form) return 1;
    form->SetVisible(true);
    QObject::connect(form.data(), &QObject::destroyed, &app, &QApplication::quit);
    return app.exec();
}
