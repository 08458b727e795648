/*
 * Delivers numbered messages to components either at once or through the event queue, and hands
 * out stable numeric handles for widgets. SendMessage builds a TMessage, passes it to the
 * component's WndProc and returns the Result that WndProc left in it. PostMessage puts the same
 * message in a PostedMessageEvent for later delivery. Window handles live in a process-wide table
 * keyed by number, and each entry goes when its widget is destroyed.
 */
#include "vcl/forms.h"
#include "vcl/postedmessage.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

namespace qlrp::vcl {

QEvent::Type PostedMessageType() {
    // Registered on the first call; every later call returns the same type.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// ---- Messages ---------------------------------------------------------------------------
qintptr SendMessage(QObject* target, int msg, int wParam, qintptr lParam) {
    Component* c = AsComponent(target);
    // A target that is not a component gets nothing and the result is 0.
    if (!c) return 0;
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    c->WndProc(m);
    return m.Result;
}

qintptr SendMessage(QObject* target, int msg, QObject* control, int wParam) {
    Component* c = AsComponent(target);
    if (!c) return 0;
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    // The control pointer travels in LParam as well as in Control.
    m.LParam = qintptr(control);
    m.Control = control;
    c->WndProc(m);
    return m.Result;
}

bool PostMessage(QObject* target, int msg, int wParam, qintptr lParam) {
    // False for a target that is not a component, with nothing queued; true means queued, not
    // delivered.
    if (!AsComponent(target)) return false;
    EnsureEventHub();
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    QCoreApplication::postEvent(target, new PostedMessageEvent(m));
    return true;
}

bool PostMessage(QObject* target, int msg, QObject* control, int wParam) {
    if (!AsComponent(target)) return false;
    EnsureEventHub();
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = qintptr(control);
    m.Control = control;
    QCoreApplication::postEvent(target, new PostedMessageEvent(m));
    return true;
}

// ---- Window handles ---------------------------------------------------------------------

namespace {
QHash<qintptr, QPointer<QWidget>>& handleTable() {
    static QHash<qintptr, QPointer<QWidget>> table;
    return table;
}
}  // namespace

qintptr WindowHandle(QWidget* window) {
    if (!window) return 0;
    // Handles start at 0x10000 and step by 4, so 0 is never issued and FindWindowByHandle can
    // treat it as none.
    static qintptr next = 0x10000;
    const QVariant have = window->property("qlrp_window_handle");
    // A widget keeps the handle it got first, stored as a property.
    if (have.isValid()) return have.value<qintptr>();
    const qintptr h = next;
    next += 4;
    window->setProperty("qlrp_window_handle", QVariant::fromValue(h));
    handleTable().insert(h, window);
    // Removes the entry when the widget is destroyed, so the handle then finds nothing.
    QObject::connect(window, &QObject::destroyed, [h] { handleTable().remove(h); });
    return h;
}

QWidget* FindWindowByHandle(qintptr handle) {
    if (handle == 0) return nullptr;
    return handleTable().value(handle).data();
}

void RepaintWindow(QWidget* window) {
    if (window) window->repaint();
}

}  // namespace qlrp::vcl
