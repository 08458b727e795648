/*
 * Installs one application-wide event filter that turns Qt key, mouse, tooltip, context-menu,
 * resize, focus and posted-message events into the controls' own handlers and events. Key and
 * mouse events are handled once, by the first widget that receives them. A record of the last
 * event stops the same event from being handled again as Qt passes it up through the parent
 * widgets. Key handling offers each key first to a form with KeyPreview, then to the control
 * itself. It resends a key a handler changed, and otherwise performs Tab navigation and the
 * default and cancel buttons. Handler calls run inside Guarded. After each handler, QPointer
 * guards check whether the control or form was destroyed.
 */
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/postedmessage.h"
#include "vcl/stdctrls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace qlrp::vcl {

// ---- Event hub --------------------------------------------------------------------------

namespace {

TMouseButton mouseButton(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
    }
}

// Climbs from a control through its parents to the first one that is windowed. Returns null if
// none is found, including for a null start.
WinControl* windowedControl(Control* c) {
    while (c) {
        if (auto* w = dynamic_cast<WinControl*>(c)) return w;
        c = c->ParentControl();
    }
    return nullptr;
}

// Searches the form's tab order for the first button that can take focus and is marked default, or
// cancel when `cancel` is true.
TButton* findDialogButton(TForm* form, bool cancel) {
    QList<WinControl*> list;
    form->GetTabOrderList(list);
    for (WinControl* w : list) {
        auto* b = qobject_cast<TButton*>(w->widget());
        if (!b || !b->CanFocus()) continue;
        if (cancel ? b->GetCancel() : b->GetDefault()) return b;
    }
    return nullptr;
}

class EventHub : public QObject {
public:
    EventHub() {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &EventHub::focusChanged);
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Returning true swallows the key, so neither the widget nor its parents see it.
            return o->isWidgetType() && keyEvent(static_cast<QWidget*>(o), static_cast<QKeyEvent*>(e));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // Mouse events are never swallowed. Qt still delivers them after the handlers have
            // run.
            if (o->isWidgetType()) mouseEvent(static_cast<QWidget*>(o), static_cast<QMouseEvent*>(e));
            return false;
        case QEvent::ToolTip:
            return o->isWidgetType() && toolTip(static_cast<QWidget*>(o), static_cast<QHelpEvent*>(e));
        case QEvent::ContextMenu:
            if (o->isWidgetType()) return contextMenu(static_cast<QWidget*>(o), static_cast<QContextMenuEvent*>(e));
            return false;
        case QEvent::Resize:
            if (WinControl* w = AsWinControl(o)) Guarded([w] { w->SizeChanged(); });
            return false;
        default:
            if (e->type() == PostedMessageType()) {
                if (Component* c = AsComponent(o)) {
                    TMessage m = static_cast<PostedMessageEvent*>(e)->message;
                    Guarded([&] { c->WndProc(m); });
                }
                // A posted message is consumed even when the receiver is not a component, so it
                // never reaches Qt's own handling.
                return true;
            }
            return false;
        }
    }

private:
    // A key or mouse event travels from the widget that got it up through its parents
    // while nobody accepts it. Only its first receiver turns it into events, so a record
    // of the last one tells a travelling event from a new one.
    struct KeyRecord {
        // The event pointer alone could match a new event created at the same address, so the key,
        // modifiers and text are compared as well.
        const QEvent* ptr = nullptr;
        QEvent::Type type = QEvent::None;
        int key = 0;
        Qt::KeyboardModifiers mods;
        QString text;
        bool matches(const QKeyEvent* e) const {
            return ptr == e && type == e->type() && key == e->key() && mods == e->modifiers() && text == e->text();
        }
    };
    // Holds no pointer. A mouse event is recognised as the same one by its type, global position,
    // timestamp and button.
    struct MouseRecord {
        QEvent::Type type = QEvent::None;
        QPointF global;
        quint64 timestamp = 0;
        Qt::MouseButton button = Qt::NoButton;
        bool matches(const QMouseEvent* e) const {
            return type == e->type() && global == e->globalPosition() && timestamp == e->timestamp() &&
                   button == e->button();
        }
    };

    bool keyEvent(QWidget* w, QKeyEvent* e) {
        // Events sent by resend pass straight through. The widget gets the replacement key without
        // the handlers running a second time.
        if (m_synthesizing || m_key.matches(e)) return false;
        m_key = KeyRecord{e, e->type(), e->key(), e->modifiers(), e->text()};
        Control* c = FindControl(w);
        if (!c) return false;
        bool swallow = false;
        Guarded([&] { swallow = e->type() == QEvent::KeyPress ? keyPress(w, c, e) : keyRelease(c, e); });
        if (swallow) e->accept();
        return swallow;
    }

    bool keyPress(QWidget* w, Control* c, QKeyEvent* e) {
        QPointer<QWidget> guard(c->widget());
        TForm* form = GetParentForm(c->widget());
        QPointer<TForm> formGuard(form);
        // Preview applies only when the control is not the form itself. Otherwise the form's
        // handler would run twice.
        const bool preview = form && form != c->widget() && form->GetKeyPreview();
        const int vk = VirtualKeyFromQt(e->key(), e->modifiers());
        const TShiftState shift = ShiftStateFromQt(e->modifiers());
        if (vk != 0) {
            int key = vk;
            if (preview && form->DoKeyDown(key, shift)) return true;
            // A handler that destroyed the control or its form ends the key's handling. The event
            // is swallowed so nothing touches the dead widget.
            if (!guard) return true;
            if (c->DoKeyDown(key, shift)) return true;
            if (!guard || (form && !formGuard)) return true;
            // The handler changed the key code. The original is swallowed and the new key is sent
            // with no text.
            if (key != vk) {
                resend(w, e, QtKeyFromVirtualKey(key), QString());
                return true;
            }
            const bool plain = !(shift & (TShiftState(ssCtrl) | ssAlt));
            // A plain Tab, or Shift+Tab to go backwards, moves focus within the form unless the
            // control keeps Tab for itself.
            if (form && key == VK_TAB && plain && !c->WantsSpecialKey(VK_TAB, shift)) {
                form->SelectNext(windowedControl(c), !shift.testFlag(ssShift), true);
                return true;
            }
            if (form && key == VK_RETURN && shift == TShiftState() && !c->WantsSpecialKey(VK_RETURN, shift)) {
                TButton* b = qobject_cast<TButton*>(c->widget());
                // Return clicks the button that has focus, else the form's default button. With
                // neither, the key goes on as a character.
                if (!b) b = findDialogButton(form, false);
                if (b) {
                    b->click();
                    return true;
                }
            }
            if (form && key == VK_ESCAPE && shift == TShiftState() && !c->WantsSpecialKey(VK_ESCAPE, shift)) {
                if (TButton* b = findDialogButton(form, true)) {
                    b->click();
                    return true;
                }
            }
        }
        const QString text = e->text();
        // Keys without text, and text starting with 0x7f, get no key-press handling.
        if (text.isEmpty() || text.at(0).unicode() == 0x7f) return false;
        QString ch = text.left(1);
        const QString original = ch;
        if (preview && form->DoKeyPress(ch)) return true;
        if (!guard) return true;
        if (c->DoKeyPress(ch)) return true;
        if (!guard) return true;
        if (ch != original) {
            const QChar q = ch.at(0);
            // ASCII letters and digits map to the upper-case Qt key code. When a handler turns "a"
            // into "b", the widget gets key 'B' with text "b". A carriage return becomes
            // Key_Return.
            int qtKey = q.isLetterOrNumber() && q.unicode() < 128 ? q.toUpper().unicode() : e->key();
            if (q.unicode() == '\r') qtKey = Qt::Key_Return;
            resend(w, e, qtKey, ch);
            return true;
        }
        return false;
    }

    bool keyRelease(Control* c, QKeyEvent* e) {
        const int vk = VirtualKeyFromQt(e->key(), e->modifiers());
        if (vk == 0) return false;
        QPointer<QWidget> guard(c->widget());
        TForm* form = GetParentForm(c->widget());
        const TShiftState shift = ShiftStateFromQt(e->modifiers());
        int key = vk;
        // Key-up follows the same order as key-down: the previewing form first, then the control,
        // unless the control has been destroyed in between.
        if (form && form != c->widget() && form->GetKeyPreview() && form->DoKeyUp(key, shift)) return true;
        if (!guard) return true;
        return c->DoKeyUp(key, shift);
    }

    // The handler changed the key: the control gets the new one instead.
    void resend(QWidget* w, QKeyEvent* e, int qtKey, const QString& text) {
        QKeyEvent replacement(e->type(), qtKey, e->modifiers(), text, e->isAutoRepeat());
        m_synthesizing = true;
        QCoreApplication::sendEvent(w, &replacement);
        m_synthesizing = false;
    }

    void mouseEvent(QWidget* w, QMouseEvent* e) {
        if (m_mouse.matches(e)) return;
        m_mouse = MouseRecord{e->type(), e->globalPosition(), e->timestamp(), e->button()};
        Control* c = FindControl(w);
        if (!c || !c->widget()->isEnabled()) return;
        // The point is mapped to the control's own widget, because the event may have come to one
        // of its child widgets.
        const QPoint p = c->widget()->mapFromGlobal(e->globalPosition().toPoint());
        const TShiftState shift = ShiftStateFromQt(e->modifiers(), e->buttons());
        Guarded([&] {
            switch (e->type()) {
            case QEvent::MouseButtonPress:
                if (e->button() == Qt::LeftButton) m_pressed = c->widget();
                c->DoMouseDown(mouseButton(e->button()), shift, p.x(), p.y());
                break;
            case QEvent::MouseButtonRelease: {
                QPointer<QWidget> guard(c->widget());
                c->DoMouseUp(mouseButton(e->button()), shift, p.x(), p.y());
                // A click needs a left press and release on the same widget, with the release
                // inside its rectangle, and the control must not raise OnClick some other way. The
                // guard skips this when OnMouseUp destroyed the control.
                if (guard && e->button() == Qt::LeftButton && m_pressed == c->widget() && c->ClickOnMouseUp() &&
                    c->widget()->rect().contains(p))
                    c->Click();
                if (e->button() == Qt::LeftButton) m_pressed = nullptr;
                break;
            }
            case QEvent::MouseButtonDblClick:
                c->DoDblClick();
                break;
            default:
                c->DoMouseMove(shift, p.x(), p.y());
                break;
            }
        });
    }

    // A control's hint shows only when hints are on for it and for the application, and
    // stays as long as the application says.
    bool toolTip(QWidget* w, QHelpEvent* e) {
        Control* c = FindControl(w);
        if (!c) return false;
        if (!c->GetShowHint() || !Application().ShowHint) {
            QToolTip::hideText();
            // Returning true stops Qt from showing its own tooltip for the widget.
            return true;
        }
        const QString tip = GetShortHint(c->GetHint());
        if (tip.isEmpty()) return false;
        QToolTip::showText(e->globalPos(), tip, c->widget(), QRect(), Application().HintHidePause);
        return true;
    }

    bool contextMenu(QWidget* w, QContextMenuEvent* e) {
        // The first popup menu found on the control or one of its parents is used. Without one, Qt
        // handles the event as usual.
        for (Control* c = FindControl(w); c; c = c->ParentControl()) {
            if (auto* menu = qobject_cast<TPopupMenu*>(c->GetPopupMenu())) {
                Guarded([&] { menu->Popup(e->globalPos().x(), e->globalPos().y(), c->widget()); });
                return true;
            }
        }
        return false;
    }

    void focusChanged(QWidget*, QWidget* now) {
        if (!now) return;
        WinControl* w = windowedControl(FindControl(now));
        if (!w) return;
        TForm* form = GetParentForm(w->widget());
        // A form being destroyed is not told about focus moving inside it.
        if (!form || form->IsDestroying()) return;
        Guarded([&] { form->SetFocusedControl(w); });
    }

    KeyRecord m_key;
    MouseRecord m_mouse;
    QPointer<QWidget> m_pressed;
    bool m_synthesizing = false;
};

}  // namespace

void EnsureEventHub() {
    // One hub per application object; it goes with it.
    static QPointer<EventHub> hub;
    if (!hub && qApp) {
        hub = new EventHub;
        hub->setParent(qApp);
    }
}

}  // namespace qlrp::vcl
