#pragma once

// Forms: top-level windows that own their components, see keys first when KeyPreview is
// set, keep the focus order and fire enter and exit events, close with an action, run
// modally, and answer window messages (posted close requests, repaint requests, the
// lookup request WM_F2LOOKUP).

#include "core/export.h"
#include "vcl/controls.h"

#include <QEventLoop>
#include <QWidget>

#include <functional>

QLRP_INTERFACE_BEGIN

class TForm : public QWidget, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(int ClientWidth READ GetClientWidth WRITE SetClientWidth)
    Q_PROPERTY(int ClientHeight READ GetClientHeight WRITE SetClientHeight)
    Q_PROPERTY(bool KeyPreview READ GetKeyPreview WRITE SetKeyPreview)
    Q_PROPERTY(qlrp::vcl::TPosition Position READ GetPosition WRITE SetPosition)
    Q_PROPERTY(qlrp::vcl::TFormBorderStyle BorderStyle READ GetBorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(qlrp::vcl::TBorderIcons BorderIcons READ GetBorderIcons WRITE SetBorderIcons)
    Q_PROPERTY(qlrp::vcl::TFormStyle FormStyle READ GetFormStyle WRITE SetFormStyle)
    Q_PROPERTY(qlrp::vcl::TWindowState WindowState READ GetWindowState WRITE SetWindowState)
    Q_PROPERTY(QObject* ActiveControl READ GetActiveControl WRITE SetActiveControl)
    Q_PROPERTY(int ModalResult READ GetModalResult WRITE SetModalResult)
    Q_PROPERTY(bool Scaled READ GetScaled WRITE SetScaled)
    Q_PROPERTY(int PixelsPerInch READ GetPixelsPerInch WRITE SetPixelsPerInch)
    Q_PROPERTY(int TextHeight READ GetTextHeight WRITE SetTextHeight)
    Q_PROPERTY(bool OldCreateOrder READ GetOldCreateOrder WRITE SetOldCreateOrder)
    Q_PROPERTY(bool AutoScroll READ GetAutoScroll WRITE SetAutoScroll)
    VCL_EVENT(OnCreate)
    VCL_EVENT(OnDestroy)
    VCL_EVENT(OnShow)
    VCL_EVENT(OnHide)
    VCL_EVENT(OnClose)
    VCL_EVENT(OnCloseQuery)
    VCL_EVENT(OnResize)
    VCL_EVENT(OnActivate)
    VCL_EVENT(OnDeactivate)
    VCL_EVENT(OnPaint)

public:
    bool IsWindowControl() const override { return true; }
    explicit TForm(QObject* owner = nullptr);
    ~TForm() override;

    // Reads the descriptions registered for the form's classes, ancestors first, then
    // fires OnCreate. qlrp::vcl::CreateForm calls it once the C++ constructors have run;
    // a malformed description raises qlrp::vcl::EComponentError naming class and line.
    virtual void AfterConstruction();

    QString GetCaption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    int GetClientWidth() const { return width(); }
    void SetClientWidth(int w);
    int GetClientHeight() const { return height(); }
    void SetClientHeight(int h);
    bool GetKeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool value) { m_keyPreview = value; }
    qlrp::vcl::TPosition GetPosition() const { return m_position; }
    void SetPosition(qlrp::vcl::TPosition p) { m_position = p; }
    qlrp::vcl::TFormBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(qlrp::vcl::TFormBorderStyle s);
    qlrp::vcl::TBorderIcons GetBorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(qlrp::vcl::TBorderIcons icons);
    qlrp::vcl::TFormStyle GetFormStyle() const { return m_formStyle; }
    void SetFormStyle(qlrp::vcl::TFormStyle s);
    qlrp::vcl::TWindowState GetWindowState() const;
    void SetWindowState(qlrp::vcl::TWindowState s);
    bool GetScaled() const { return m_scaled; }
    void SetScaled(bool v) { m_scaled = v; }
    int GetPixelsPerInch() const { return qlrp::vcl::kPixelsPerInch; }
    void SetPixelsPerInch(int) {}
    int GetTextHeight() const { return m_textHeight; }
    void SetTextHeight(int v) { m_textHeight = v; }
    bool GetOldCreateOrder() const { return false; }
    void SetOldCreateOrder(bool) {}
    bool GetAutoScroll() const { return false; }
    void SetAutoScroll(bool) {}

    // Width and Height include the window frame, as designed sizes did; the client area
    // is smaller by the frame of the border style.
    int GetLeft() const override { return x(); }
    int GetTop() const override { return y(); }
    int GetWidth() const override;
    int GetHeight() const override;
    void SetBounds(int left, int top, int width, int height) override;
    QSize FrameExtra() const;

    bool GetVisible() const override { return isVisible(); }
    void SetVisible(bool visible) override;

    // The control that has (or, while the form is inactive, last had) the focus.
    QObject* GetActiveControl() const;
    void SetActiveControl(QObject* control);
    // Focus moved to `control` (or into it): ActiveControl becomes it, the form's
    // message handler hears CM_FOCUSCHANGED, then OnExit of the controls left fires, from
    // the innermost out, then OnEnter of the controls entered, from the outermost in.
    void SetFocusedControl(qlrp::vcl::WinControl* control);
    // Focuses the next (or previous) control in tab order after `current`.
    void SelectNext(qlrp::vcl::WinControl* current, bool goForward, bool checkTabStop);
    qlrp::vcl::WinControl* FindNextControl(qlrp::vcl::WinControl* current, bool goForward,
                                           bool checkTabStop) const;
    void SelectFirst();

    int GetModalResult() const { return m_modalResult; }
    void SetModalResult(int result);
    bool IsModal() const { return m_modalDepth > 0; }
    // Shows the form modally and returns its modal result once a button, Close or code
    // set one (Close gives mrCancel). A modal hook, when installed, answers instead of
    // a person (tests).
    int ShowModal();
    // Close as the user closes: OnCloseQuery, then OnClose with the action (caHide
    // unless the handler changes it), then hide, minimize or release.
    void Close();
    bool CloseQuery();
    // Frees the form once the event loop runs again (the original posted itself a
    // release message), so a handler of the form can still finish.
    void Release();
    // Frees the form now: OnDestroy first, while the whole form still exists. Forms are
    // freed this way, by Release, by closing with caFree or by their owner; a plain
    // delete fires OnDestroy only after the descendant's parts are gone.
    void Free();
    void BeforeDestruction() override { DoDestroy(); }
    // The number that stands for this window where a handle is passed around.
    qintptr Handle();

    void WndProc(qlrp::vcl::TMessage& message) override;
    // The lookup request: a control asks its form to open its lookup window. Empty here.
    virtual void WMF2Lookup(qlrp::vcl::TMessage& message);

    void Loaded() override;

signals:
    void ModalResultChanged(int result);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool FillsBackground() const override { return true; }
    void Resized() override;
    // Fires OnDestroy once, before the form's parts go.
    void DoDestroy();

private:
    void setClientSize(const QSize& size);
    void closeModal();
    void placeOnScreen();

    bool m_keyPreview = false;
    qlrp::vcl::TPosition m_position = qlrp::vcl::poDesigned;
    qlrp::vcl::TFormBorderStyle m_borderStyle = qlrp::vcl::bsSizeable;
    qlrp::vcl::TBorderIcons m_borderIcons =
        qlrp::vcl::TBorderIcons(qlrp::vcl::biSystemMenu) | qlrp::vcl::biMinimize | qlrp::vcl::biMaximize;
    qlrp::vcl::TFormStyle m_formStyle = qlrp::vcl::fsNormal;
    bool m_scaled = true;
    int m_textHeight = 13;
    int m_modalResult = 0;
    int m_modalDepth = 0;
    QEventLoop* m_modalLoop = nullptr;
    bool m_destroyFired = false;
    bool m_placed = false;
    QPointer<QWidget> m_enteredControl;  // innermost control whose OnEnter ran
    QPointer<QWidget> m_focusedControl;  // where the focus is (or is going): ActiveControl
    QPointer<QWidget> m_pendingActive;   // ActiveControl set while hidden
};

namespace qlrp::vcl {

// Creates a form of class T: the constructors run, then the form reads its descriptions
// and fires OnCreate (AfterConstruction). A malformed description raises
// EComponentError; the half-made form is destroyed first.
template <class T, class... A>
T* CreateForm(QObject* owner, A&&... args) {
    T* form = new T(owner, std::forward<A>(args)...);
    try {
        form->AfterConstruction();
    } catch (...) {
        delete form;
        throw;
    }
    return form;
}

// SendMessage runs the target's message handler at once and returns its Result;
// PostMessage queues the message and returns at once: it is handled when the event loop
// next runs, and dropped when the target is gone by then.
qintptr SendMessage(QObject* target, int msg, int wParam = 0, qintptr lParam = 0);
qintptr SendMessage(QObject* target, int msg, QObject* control, int wParam = 0);
bool PostMessage(QObject* target, int msg, int wParam = 0, qintptr lParam = 0);
bool PostMessage(QObject* target, int msg, QObject* control, int wParam = 0);

// Windows as numbers, for the host window the host passes in: a widget's number is
// stable while it lives, and 0 stands for none.
qintptr WindowHandle(QWidget* window);
QWidget* FindWindowByHandle(qintptr handle);
// Repaint at once (the host asks its window to after the dialog moved).
void RepaintWindow(QWidget* window);

// Application-wide settings the forms change: whether hints show at all, how long a
// hint stays, the application's title (the caption of custom message dialogs).
struct ApplicationSettings {
    QString Title;
    bool ShowHint = true;
    int HintHidePause = 2500;  // milliseconds
};
ApplicationSettings& Application();
// The cursor over every window (crHourGlass while a report runs); crDefault gives each
// control its own back.
void SetScreenCursor(int cursor);
int ScreenCursor();
// Lets the event loop run once, as a long operation does to keep the window painted.
void ProcessMessages();

// Answers modal forms without a person: while a hook is installed, ShowModal shows the
// form, calls the hook and takes its result (a result of 0 leaves the form running, so
// a hook may also click a button itself). Returns the previous hook.
using ModalHook = std::function<int(TForm* form)>;
ModalHook SetModalHook(ModalHook hook);

}  // namespace qlrp::vcl

QLRP_INTERFACE_END
