#pragma once

// A form that records the lookup requests it gets, and a guard that answers error boxes
// and remembers their texts.

#include "vcl/forms.h"

#include <QList>
#include <QPointer>
#include <QStringList>

namespace qlrp::controls::test {

class LookupForm : public TForm {
    Q_OBJECT
public:
    explicit LookupForm(QObject* owner = nullptr) : TForm(owner) { SetBounds(0, 0, 500, 400); }
    QList<QPointer<QObject>> requests;
    void WMF2Lookup(qlrp::vcl::TMessage& message) override { requests.append(message.Control); }
};

// Shows the form and waits until it is the active window, so focus really moves.
bool ShowActive(QWidget* form);

class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    QStringList texts;

private:
    qlrp::vcl::ModalHook m_old;
};

}  // namespace qlrp::controls::test
