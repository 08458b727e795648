#include "plugin/controls/qmspin.h"

#include <QKeyEvent>
#include <QLineEdit>

using namespace qlrp::vcl;

TQmSpinEdit::TQmSpinEdit(QObject* owner) : TSpinEdit(owner) {
    // The inherited change event stays unassigned (handlers are kept under our own
    // name), so only textChanged() below reports changes.
    Editor()->installEventFilter(this);
    connect(Editor(), &QLineEdit::textChanged, this, [this] { Guarded([this] { textChanged(); }); });
}

namespace {
bool hasStraySign(const QString& text) {
    return text.size() > 1 && (text.mid(1).contains(QLatin1Char('+')) || text.mid(1).contains(QLatin1Char('-')));
}
}  // namespace

bool TQmSpinEdit::eventFilter(QObject* watched, QEvent* e) {
    // The edit is still busy with a typed key while it reports the change; the stray
    // sign goes once it is done with it.
    if (watched == Editor() && e->type() == QEvent::KeyPress && !m_inKey) {
        m_inKey = true;
        Editor()->event(e);
        m_inKey = false;
        if (hasStraySign(Editor()->text())) Guarded([this] { textChanged(); });
        return true;
    }
    return TSpinEdit::eventFilter(watched, e);
}

void TQmSpinEdit::textChanged() {
    QLineEdit* ed = Editor();
    QString text = ed->text();
    if (hasStraySign(text)) {
        if (m_inKey) return;
        // Each removal is a change of its own, as the original removed one character
        // per change notification.
        text.chop(1);
        ed->setText(text);  // re-enters for the next removal
        return;
    }
    const Component* root = AsComponent(RootOwner(this));
    if (root && root->IsLoading()) return;
    if (!text.trimmed().isEmpty()) Fire("QmOnChange");
}
