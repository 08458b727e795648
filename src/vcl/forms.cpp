/*
 * Implements the form window, a top-level widget whose Width and Height include a frame allowance.
 * After construction it reads its descriptions and fires OnCreate, and it tracks focus so that
 * OnExit and OnEnter fire along the control tree. ShowModal runs nested event loops until a modal
 * result is set by a button, Close, a hide or an installed modal hook; closeModal then consults
 * OnCloseQuery and OnClose and may clear the result so the loop continues. Qt show, hide, close,
 * activation and deferred-delete events become the form's events. DoDestroy keeps OnDestroy to one
 * firing, whether Free, BeforeDestruction, a deferred delete or the destructor reaches it first.
 */
#include "vcl/forms.h"

#include "vcl/formreader.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>

namespace qlrp::vcl {

// ---- Modal hook -------------------------------------------------------------------------

namespace {
// A function-local static, so the hook exists on first use and stays empty until SetModalHook
// installs one.
ModalHook& modalHook() {
    static ModalHook hook;
    return hook;
}
}  // namespace

// Hands back the previous hook so a caller can restore it afterwards; passing an empty function
// uninstalls the hook.
ModalHook SetModalHook(ModalHook hook) {
    ModalHook old = std::move(modalHook());
    modalHook() = std::move(hook);
    return old;
}

}  // namespace qlrp::vcl

// ---- TForm --------------------------------------------------------------------------------

using namespace qlrp::vcl;
using qlrp::VariantList;

// The widget never has a parent, so it is always a window; the owner only goes to WinControl.
TForm::TForm(QObject* owner) : QWidget(nullptr, Qt::Window), WinControl(this, owner) {
    // A form does not take its owner's font: it starts from the default one.
    {
        const TFont defaults;
        // The font's signals are blocked while the defaults are assigned, and ApplyFontAndColor
        // then applies the font once.
        const QSignalBlocker quiet(Font());
        Font()->Assign(&defaults);
    }
    SetParentFont(false);
    SetTabStop(false);
    ApplyFontAndColor();
}

// Fires OnDestroy only if Free, BeforeDestruction or a deferred delete has not already done so.
TForm::~TForm() { DoDestroy(); }

// Descriptions are read before OnCreate so its handler sees the components. A Visible = True read
// during loading only set the property, so the form is shown after OnCreate. The property is
// cleared first so a later call does not show it again.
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

// For example, the default bsSizeable gives 8 by 27, so a Width of 400 leaves a client width of
// 392.
QSize TForm::FrameExtra() const {
    switch (m_borderStyle) {
    case bsNone: return {0, 0};
    case bsToolWindow: case bsSizeToolWin: return {6, 22};
    default: return {8, 27};
    }
}

int TForm::GetWidth() const { return width() + FrameExtra().width(); }
int TForm::GetHeight() const { return height() + FrameExtra().height(); }

// For example, SetBounds(10, 20, 400, 300) with bsSizeable moves the form to 10,20 and makes the
// client area 392 by 273; a negative client size becomes 0.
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
    // Dialog and tool styles replace Qt::Window rather than adding to it; bsSingle and bsSizeable
    // keep a plain window.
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
    // The stored style always changes, but the stay-on-top flag is only applied while the form is
    // hidden.
    if (!isVisible()) setWindowFlag(Qt::WindowStaysOnTopHint, s == fsStayOnTop);
}

TWindowState TForm::GetWindowState() const {
    // Minimized is checked first, so a state that is both minimized and maximized reports
    // wsMinimized.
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
    // When the form itself holds the focus, no active control is reported. When nothing is
    // focused, the control chosen while hidden is reported instead.
    if (m_focusedControl) return m_focusedControl.data() == this ? nullptr : m_focusedControl.data();
    return m_pendingActive.data();
}

// Null or a non-control clears the pending choice. A control that cannot take focus yet is
// remembered and focused in showEvent.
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
    // Repeated notices for a control that is already focused and entered return early, so OnEnter
    // and OnExit do not fire twice.
    if (m_focusedControl == target->widget() && (m_enteredControl == target->widget() || target == this)) return;
    // The new control is the active one already while the old ones hear OnExit, so an
    // exit check can see where the user is going (to a Cancel button, say).
    m_focusedControl = target->widget();
    QPointer<QWidget> targetGuard(target->widget());
    // Any handler below may destroy the target or move the focus elsewhere. Once that happens this
    // call stops and leaves the rest to the newer focus change.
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
        // The entered control moves up to the parent before DoExit runs, so a focus change started
        // from the OnExit handler begins from the state after leaving.
        m_enteredControl = (up && up != static_cast<WinControl*>(this)) ? up->widget() : nullptr;
        entered->DoExit();
        if (!stillGoing()) return;
    }
    // Enter the controls down to the target, outermost first.
    QList<WinControl*> path;
    // Walks from the target up to the form and stops at the control already entered. For example,
    // with form > Panel1 > btnOk and Panel1 entered, the path is just btnOk.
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
    // If current is null or not in the list, i is -1, so a forward scan starts at index 0 and a
    // backward scan at n-1.
    int i = current ? int(list.indexOf(current)) : -1;
    // The scan wraps around and stops on reaching current, so current itself is never returned.
    // For example, with n = 3 and current at 2, a forward scan checks 0, then 1, then meets 2 and
    // returns null.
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
    // A result of 0 is only recorded; any other result ends the running modal loop.
    if (result != 0 && m_modalLoop) m_modalLoop->quit();
}

int TForm::ShowModal() {
    // The hook, the event loop or the close handlers may delete the form; `self` detects that, and
    // the method then returns mrCancel without touching members.
    QPointer<TForm> self(this);
    m_modalResult = 0;
    ++m_modalDepth;
    setWindowModality(Qt::ApplicationModal);
    show();
    activateWindow();
    for (;;) {
        // The hook is consulted only while there is no result. Its non-zero answer is used unless
        // a result was set during the call, for example by a button the hook clicked.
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
            // The loop quit without a result, so the form is offered to the hook and the event
            // loop again.
            if (m_modalResult == 0) continue;
        }
        // closeModal resets the result to 0 when OnCloseQuery refuses or OnClose answers caNone,
        // and the form keeps running.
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
    // OnClose receives caHide in a one-element list and may replace it. A refused CloseQuery
    // counts as caNone. caFree defers deletion, and ShowModal still returns the result.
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
    // The handler vetoes by setting the first element to false; true is the default.
    VariantList p{true};
    Fire("OnCloseQuery", p);
    return p.value(0).toBool();
}

void TForm::Close() {
    // Inside ShowModal only mrCancel is set; the modal loop then runs the query and OnClose
    // through closeModal.
    if (m_modalDepth > 0) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    VariantList p{int(caHide)};
    QPointer<TForm> self(this);
    Fire("OnClose", p);
    // OnClose may have freed the form.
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
    // OnDestroy runs while the derived parts still exist; the flag it sets stops the destructor
    // from firing it again.
    DoDestroy();
    delete this;
}

qintptr TForm::Handle() { return WindowHandle(this); }

void TForm::WndProc(TMessage& message) {
    switch (message.Msg) {
    // A WM_CLOSE message goes through Close, so OnCloseQuery and OnClose apply; unhandled messages
    // go to WinControl.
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
    // The form is centred only on its first show; later shows keep the position it has.
    if (m_placed) return;
    m_placed = true;
    switch (m_position) {
    case poScreenCenter: case poDesktopCenter: case poMainFormCenter: case poOwnerFormCenter: {
        QRect area;
        // Owner centring falls back to the screen when the owner is not a visible widget; the
        // other centred positions use the available screen area. For example, a 400 by 300 form on
        // a 1920 by 1040 area at the origin moves to 759,369.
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
        // OnDestroy fires here, before QWidget::event performs the deletion, so handlers still see
        // the whole form.
        DoDestroy();
        break;
    case QEvent::Move: {
        TMessage m;
        m.Msg = WM_MOVE;
        Guarded([&] { WndProc(m); });
        break;
    }
    case QEvent::WindowActivate: {
        // On activation, if nothing has the focus and no ActiveControl is pending, focus goes to
        // the first tab-stop control.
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
    // The window-system close is always ignored; Close decides whether to hide, minimize, release
    // or keep the form.
    e->ignore();
    Guarded([this] { Close(); });
}

void TForm::showEvent(QShowEvent* e) {
    // Spontaneous show events come from the window system, so positioning, OnShow and the pending
    // ActiveControl apply only to shows the application makes.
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
    // OnPaint fires after the base widget has painted.
    Guarded([this] { Fire("OnPaint"); });
}
