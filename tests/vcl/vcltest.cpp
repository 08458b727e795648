/*
 * Shared helpers: showing a form as the active window, and a handler that logs a tag.
 */
#include "vcltest.h"

#include <QApplication>
#include <QTest>

namespace qlrp::vcl::test {

bool ShowActive(QWidget* form) {
    form->show();
    QApplication::setActiveWindow(form);
    form->activateWindow();
    // Waits up to two seconds.
    return QTest::qWaitForWindowActive(form, 2000);
}

qlrp::Method Logger(QStringList* log, const QString& tag) {
    return qlrp::Method([log, tag](QObject*, VariantList&) { log->append(tag); }, log);
}

}  // namespace qlrp::vcl::test
