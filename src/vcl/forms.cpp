#include "vcl/forms.h"

#include "vcl/formreader.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>

namespace qlrp::vcl {

// ---- Exceptions at Qt's boundary --------------------------------------------------------

namespace {
ExceptionHandler& exceptionHandler() {
    static ExceptionHandler handler;
    return handler;
}
}  // namespace

ExceptionHandler SetExceptionHandler(ExceptionHandler handler) {
    ExceptionHandler old = std::move(exceptionHandler());
    exceptionHandler() = std::move(handler);
    return old;
}

void HandleException(const QString& message) {
    if (exceptionHandler()) {
        try {
            exceptionHandler()(message);
            return;
        } catch (...) {
        }
    }
    qWarning("event handler failed: %s", qPrintable(message));
}

// ---- Messages ---------------------------------------------------------------------------

namespace {

QEvent::Type messageEventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

class MessageEvent : public QEvent {
public:
    explicit MessageEvent(const TMessage& m) : QEvent(messageEventType()), message(m) {}
    TMessage message;
};

}  // namespace

qintptr SendMessage(QObject* target, int msg, int wParam, qintptr lParam) {
    Component* c = AsComponent(target);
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
    m.LParam = qintptr(control);
    m.Control = control;
    c->WndProc(m);
    return m.Result;
}

bool PostMessage(QObject* target, int msg, int wParam, qintptr lParam) {
    if (!AsComponent(target)) return false;
    EnsureEventHub();
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    QCoreApplication::postEvent(target, new MessageEvent(m));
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
    QCoreApplication::postEvent(target, new MessageEvent(m));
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
    static qintptr next = 0x10000;
    const QVariant have = window->property("qlrp_window_handle");
    if (have.isValid()) return have.value<qintptr>();
    const qintptr h = next;
    next += 4;
    window->setProperty("qlrp_window_handle", QVariant::fromValue(h));
    handleTable().insert(h, window);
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

// ---- Application ---------------------------------------------------------------------------

ApplicationSettings& Application() {
    static ApplicationSettings settings;
    return settings;
}

namespace {
int g_screenCursor = crDefault;
}

void SetScreenCursor(int cursor) {
    if (cursor == g_screenCursor) return;
    if (g_screenCursor != crDefault) QApplication::restoreOverrideCursor();
    g_screenCursor = cursor;
    if (cursor != crDefault) QApplication::setOverrideCursor(QCursor(cursorShape(cursor)));
}

int ScreenCursor() { return g_screenCursor; }

void ProcessMessages() { QCoreApplication::processEvents(); }

// ---- Modal hook -------------------------------------------------------------------------

namespace {
ModalHook& modalHook() {
    static ModalHook hook;
    return hook;
}
}  // namespace

ModalHook SetModalHook(ModalHook hook) {
    ModalHook old = std::move(modalHook());
    modalHook() = std::move(hook);
    return old;
}

// ---- Event hub --------------------------------------------------------------------------

namespace {

TMouseButton mouseButton(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
    }
}

WinControl* windowedControl(Control* c) {
    while (c) {
        if (auto* w = dynamic_cast<WinControl*>(c)) return w;
        c = c->ParentControl();
    }
    return nullptr;
}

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
            return o->isWidgetType() && keyEvent(static_cast<QWidget*>(o), static_cast<QKeyEvent*>(e));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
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
            if (e->type() == messageEventType()) {
                if (Component* c = AsComponent(o)) {
                    TMessage m = static_cast<MessageEvent*>(e)->message;
                    Guarded([&] { c->WndProc(m); });
                }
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
        const QEvent* ptr = nullptr;
        QEvent::Type type = QEvent::None;
        int key = 0;
        Qt::KeyboardModifiers mods;
        QString text;
        bool matches(const QKeyEvent* e) const {
            return ptr == e && type == e->type() && key == e->key() && mods == e->modifiers() && text == e->text();
        }
    };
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
        const bool preview = form && form != c->widget() && form->GetKeyPreview();
        const int vk = VirtualKeyFromQt(e->key(), e->modifiers());
        const TShiftState shift = ShiftStateFromQt(e->modifiers());
        if (vk != 0) {
            int key = vk;
            if (preview && form->DoKeyDown(key, shift)) return true;
            if (!guard) return true;
            if (c->DoKeyDown(key, shift)) return true;
            if (!guard || (form && !formGuard)) return true;
            if (key != vk) {
                resend(w, e, QtKeyFromVirtualKey(key), QString());
                return true;
            }
            const bool plain = !(shift & (TShiftState(ssCtrl) | ssAlt));
            if (form && key == VK_TAB && plain && !c->WantsSpecialKey(VK_TAB, shift)) {
                form->SelectNext(windowedControl(c), !shift.testFlag(ssShift), true);
                return true;
            }
            if (form && key == VK_RETURN && shift == TShiftState() && !c->WantsSpecialKey(VK_RETURN, shift)) {
                TButton* b = qobject_cast<TButton*>(c->widget());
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
        if (text.isEmpty() || text.at(0).unicode() == 0x7f) return false;
        QString ch = text.left(1);
        const QString original = ch;
        if (preview && form->DoKeyPress(ch)) return true;
        if (!guard) return true;
        if (c->DoKeyPress(ch)) return true;
        if (!guard) return true;
        if (ch != original) {
            const QChar q = ch.at(0);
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
            return true;
        }
        const QString tip = GetShortHint(c->GetHint());
        if (tip.isEmpty()) return false;
        QToolTip::showText(e->globalPos(), tip, c->widget(), QRect(), Application().HintHidePause);
        return true;
    }

    bool contextMenu(QWidget* w, QContextMenuEvent* e) {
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

// ---- TForm --------------------------------------------------------------------------------

using namespace qlrp::vcl;
using qlrp::VariantList;

TForm::TForm(QObject* owner) : QWidget(nullptr, Qt::Window), WinControl(this, owner) {
    // A form does not take its owner's font: it starts from the default one.
    {
        const TFont defaults;
        const QSignalBlocker quiet(Font());
        Font()->Assign(&defaults);
    }
    SetParentFont(false);
    SetTabStop(false);
    ApplyFontAndColor();
}

TForm::~TForm() { DoDestroy(); }

void TForm::AfterConstruction() {
    ReadFormDescriptions(this);
    Guarded([this] { Fire("OnCreate"); });
    if (property("qlrp_show_after_load").toBool()) {
        setProperty("qlrp_show_after_load", QVariant());
        show();
    }
}

void TForm::DoDestroy() {
    if (m_destroyFired) return;
    m_destroyFired = true;
    Guarded([this] { Fire("OnDestroy"); });
}

QSize TForm::FrameExtra() const {
    switch (m_borderStyle) {
    case bsNone: return {0, 0};
    case bsToolWindow: case bsSizeToolWin: return {6, 22};
    default: return {8, 27};
    }
}

int TForm::GetWidth() const { return width() + FrameExtra().width(); }
int TForm::GetHeight() const { return height() + FrameExtra().height(); }

void TForm::SetBounds(int left, int top, int w, int h) {
    const QSize extra = FrameExtra();
    move(std::clamp(left, -100000, 100000), std::clamp(top, -100000, 100000));
    setClientSize(QSize(std::clamp(w - extra.width(), 0, 100000), std::clamp(h - extra.height(), 0, 100000)));
}

void TForm::SetClientWidth(int w) { setClientSize(QSize(std::clamp(w, 0, 100000), height())); }
void TForm::SetClientHeight(int h) { setClientSize(QSize(width(), std::clamp(h, 0, 100000))); }

void TForm::setClientSize(const QSize& size) {
    const QSize old = this->size();
    resize(size);
    // A hidden form hears of its new size only when shown; lay it out now.
    if (old != this->size() && !isVisible()) Guarded([this] { Resized(); });
}

void TForm::SetBorderStyle(TFormBorderStyle s) {
    m_borderStyle = s;
    if (isVisible()) return;  // flags apply when the window is next created
    Qt::WindowFlags f = Qt::Window;
    switch (s) {
    case bsNone: f |= Qt::FramelessWindowHint; break;
    case bsDialog: f = Qt::Dialog; break;
    case bsToolWindow: case bsSizeToolWin: f = Qt::Tool; break;
    default: break;
    }
    setWindowFlags(f);
}

void TForm::SetBorderIcons(TBorderIcons icons) { m_borderIcons = icons; }
void TForm::SetFormStyle(TFormStyle s) {
    m_formStyle = s;
    if (!isVisible()) setWindowFlag(Qt::WindowStaysOnTopHint, s == fsStayOnTop);
}

TWindowState TForm::GetWindowState() const {
    if (windowState() & Qt::WindowMinimized) return wsMinimized;
    if (windowState() & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState s) {
    setWindowState(s == wsMinimized ? Qt::WindowMinimized : s == wsMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
}

void TForm::SetVisible(bool visible) {
    if (IsLoading()) {
        // Shown once the form is complete, as a stored Visible = True did.
        setProperty("qlrp_show_after_load", visible);
        return;
    }
    if (visible) show();
    else hide();
}

QObject* TForm::GetActiveControl() const {
    if (m_focusedControl) return m_focusedControl.data() == this ? nullptr : m_focusedControl.data();
    return m_pendingActive.data();
}

void TForm::SetActiveControl(QObject* control) {
    Control* c = AsControl(control);
    if (!c) {
        m_pendingActive = nullptr;
        return;
    }
    if (isVisible() && c->CanFocus()) c->SetFocus();
    else m_pendingActive = c->widget();
}

void TForm::SetFocusedControl(WinControl* target) {
    if (!target) return;
    if (m_focusedControl == target->widget() && (m_enteredControl == target->widget() || target == this)) return;
    // The new control is the active one already while the old ones hear OnExit, so an
    // exit check can see where the user is going (to a Cancel button, say).
    m_focusedControl = target->widget();
    QPointer<QWidget> targetGuard(target->widget());
    auto stillGoing = [&] { return targetGuard && m_focusedControl == targetGuard; };
    TMessage changed;
    changed.Msg = CM_FOCUSCHANGED;
    changed.Control = target->widget();
    changed.LParam = qintptr(target->widget());
    WndProc(changed);
    if (!stillGoing()) return;
    // Leave the controls that do not contain the target, innermost first.
    while (m_enteredControl) {
        WinControl* entered = AsWinControl(m_enteredControl.data());
        if (!entered) {
            m_enteredControl = nullptr;
            break;
        }
        if (entered == target || entered->ContainsControl(target)) break;
        WinControl* up = entered->ParentControl();
        m_enteredControl = (up && up != static_cast<WinControl*>(this)) ? up->widget() : nullptr;
        entered->DoExit();
        if (!stillGoing()) return;
    }
    // Enter the controls down to the target, outermost first.
    QList<WinControl*> path;
    for (WinControl* w = target; w && w != static_cast<WinControl*>(this); w = w->ParentControl()) {
        if (m_enteredControl && w->widget() == m_enteredControl) break;
        path.prepend(w);
    }
    for (WinControl* w : path) {
        m_enteredControl = w->widget();
        w->DoEnter();
        if (!stillGoing()) return;
    }
}

WinControl* TForm::FindNextControl(WinControl* current, bool goForward, bool checkTabStop) const {
    QList<WinControl*> list;
    GetTabOrderList(list);
    const int n = int(list.size());
    if (n == 0) return nullptr;
    int i = current ? int(list.indexOf(current)) : -1;
    for (int step = 0; step < n; ++step) {
        if (goForward) i = (i + 1) % n;
        else i = i <= 0 ? n - 1 : i - 1;
        WinControl* w = list.at(i);
        if (w == current) break;
        if ((!checkTabStop || w->GetTabStop()) && w->CanFocus()) return w;
    }
    return nullptr;
}

void TForm::SelectNext(WinControl* current, bool goForward, bool checkTabStop) {
    if (WinControl* w = FindNextControl(current, goForward, checkTabStop)) w->SetFocus();
}

void TForm::SelectFirst() {
    if (WinControl* w = FindNextControl(nullptr, true, true)) w->SetFocus();
}

void TForm::SetModalResult(int result) {
    m_modalResult = result;
    emit ModalResultChanged(result);
    if (result != 0 && m_modalLoop) m_modalLoop->quit();
}

int TForm::ShowModal() {
    QPointer<TForm> self(this);
    m_modalResult = 0;
    ++m_modalDepth;
    setWindowModality(Qt::ApplicationModal);
    show();
    activateWindow();
    for (;;) {
        if (modalHook() && m_modalResult == 0) {
            int r = 0;
            Guarded([&] { r = modalHook()(this); });
            if (!self) return mrCancel;
            if (r != 0 && m_modalResult == 0) SetModalResult(r);
        }
        if (m_modalResult == 0) {
            QEventLoop loop;
            m_modalLoop = &loop;
            loop.exec(QEventLoop::DialogExec);
            if (!self) return mrCancel;
            m_modalLoop = nullptr;
            if (m_modalResult == 0) continue;
        }
        closeModal();
        if (!self) return mrCancel;
        if (m_modalResult != 0) break;
    }
    --m_modalDepth;
    const int result = m_modalResult;
    hide();
    setWindowModality(Qt::NonModal);
    return result;
}

void TForm::closeModal() {
    int action = caNone;
    if (CloseQuery()) {
        action = caHide;
        VariantList p{action};
        Fire("OnClose", p);
        action = p.value(0).toInt();
    }
    if (action == caNone) m_modalResult = 0;
    else if (action == caFree) Release();
}

bool TForm::CloseQuery() {
    VariantList p{true};
    Fire("OnCloseQuery", p);
    return p.value(0).toBool();
}

void TForm::Close() {
    if (m_modalDepth > 0) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    VariantList p{int(caHide)};
    QPointer<TForm> self(this);
    Fire("OnClose", p);
    if (!self) return;
    switch (p.value(0).toInt()) {
    case caNone: break;
    case caMinimize: showMinimized(); break;
    case caFree: Release(); break;
    default: hide(); break;
    }
}

// The form stays on screen until the event loop frees it, as a posted release does: the
// key that closed it (Escape) still reaches the form's Cancel button, so closing with
// Escape reports the same result as pressing Cancel.
void TForm::Release() { deleteLater(); }

void TForm::Free() {
    DoDestroy();
    delete this;
}

qintptr TForm::Handle() { return WindowHandle(this); }

void TForm::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_CLOSE: Close(); break;
    case WM_PAINT: repaint(); break;
    case WM_F2LOOKUP: WMF2Lookup(message); break;
    default: WinControl::WndProc(message); break;
    }
}

void TForm::WMF2Lookup(TMessage&) {}

void TForm::Loaded() { WinControl::Loaded(); }

void TForm::Resized() {
    WinControl::Resized();
    Fire("OnResize");
}

void TForm::placeOnScreen() {
    if (m_placed) return;
    m_placed = true;
    switch (m_position) {
    case poScreenCenter: case poDesktopCenter: case poMainFormCenter: case poOwnerFormCenter: {
        QRect area;
        if (m_position == poOwnerFormCenter) {
            if (auto* o = qobject_cast<QWidget*>(Owner()); o && o->isVisible()) area = o->geometry();
        }
        if (area.isNull()) {
            QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
            if (s) area = s->availableGeometry();
        }
        if (!area.isNull()) move(area.center() - QPoint(width() / 2, height() / 2));
        break;
    }
    default: break;
    }
}

bool TForm::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::DeferredDelete:
        // A released form leaves the screen (OnHide) only now, just before it is destroyed.
        if (isVisible()) hide();
        DoDestroy();
        break;
    case QEvent::Move: {
        TMessage m;
        m.Msg = WM_MOVE;
        Guarded([&] { WndProc(m); });
        break;
    }
    case QEvent::WindowActivate: {
        if (!m_focusedControl && !m_pendingActive && !focusWidget()) SelectFirst();
        Guarded([this] { Fire("OnActivate"); });
        break;
    }
    case QEvent::WindowDeactivate:
        Guarded([this] { Fire("OnDeactivate"); });
        break;
    default: break;
    }
    return QWidget::event(e);
}

void TForm::closeEvent(QCloseEvent* e) {
    e->ignore();
    Guarded([this] { Close(); });
}

void TForm::showEvent(QShowEvent* e) {
    if (!e->spontaneous()) {
        placeOnScreen();
        Guarded([this] { Fire("OnShow"); });
        if (m_pendingActive) {
            if (Control* c = AsControl(m_pendingActive.data())) c->SetFocus();
            m_pendingActive = nullptr;
        }
    }
    QWidget::showEvent(e);
}

void TForm::hideEvent(QHideEvent* e) {
    if (!e->spontaneous()) {
        Guarded([this] { Fire("OnHide"); });
        // A modal form hidden without a result would never return.
        if (m_modalDepth > 0 && m_modalResult == 0) SetModalResult(mrCancel);
    }
    QWidget::hideEvent(e);
}

void TForm::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    Guarded([this] { Fire("OnPaint"); });
}
