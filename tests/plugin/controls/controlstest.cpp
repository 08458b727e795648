/*
 * Installs a modal hook that records each message box's text and answers every modal form with
 * mrOk; the destructor puts the earlier hook back.
 */
#include "controlstest.h"

#include "vcl/dialogs.h"
#include "vcl/stdctrls.h"

#include <QApplication>
#include <QTest>

namespace qlrp::controls::test {

bool ShowActive(QWidget* form) {
    form->show();
    QApplication::setActiveWindow(form);
    form->activateWindow();
    return QTest::qWaitForWindowActive(form, 2000);
}

BoxRecorder::BoxRecorder() {
    m_old = qlrp::vcl::SetModalHook([this](TForm* form) {
        // Only message forms add a text; other modal forms are still answered mrOk.
        if (auto* box = qobject_cast<TMessageForm*>(form)) texts.append(box->MessageLabel()->GetCaption());
        return qlrp::vcl::mrOk;
    });
}

BoxRecorder::~BoxRecorder() { qlrp::vcl::SetModalHook(m_old); }

}  // namespace qlrp::controls::test
