#pragma once

// The control part every visible component shares: a parent control, bounds in the
// parent's client area, alignment and anchors, a font and a colour that can follow the
// parent's, hints, and the mouse, key and focus events, fired at the moments the forms
// expect them. Component classes are Qt widgets that also inherit Control (graphic
// controls such as labels) or WinControl (controls that take the focus and contain
// others).

#include "core/export.h"
#include "vcl/classes.h"
#include "vcl/graphics.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

QLRP_INTERFACE_BEGIN

// Published properties of every control.
#define VCL_CONTROL_PROPERTIES                                                              \
    VCL_COMPONENT_PROPERTIES                                                                \
    Q_PROPERTY(int Left READ GetLeft WRITE SetLeft)                                         \
    Q_PROPERTY(int Top READ GetTop WRITE SetTop)                                            \
    Q_PROPERTY(int Width READ GetWidth WRITE SetWidth)                                      \
    Q_PROPERTY(int Height READ GetHeight WRITE SetHeight)                                   \
    Q_PROPERTY(qlrp::vcl::TAlign Align READ GetAlign WRITE SetAlign)                        \
    Q_PROPERTY(qlrp::vcl::TAnchors Anchors READ GetAnchors WRITE SetAnchors)                \
    Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabled)                               \
    Q_PROPERTY(bool Visible READ GetVisible WRITE SetVisible)                               \
    Q_PROPERTY(QString Hint READ GetHint WRITE SetHint)                                     \
    Q_PROPERTY(bool ShowHint READ GetShowHint WRITE SetShowHint)                            \
    Q_PROPERTY(bool ParentShowHint READ GetParentShowHint WRITE SetParentShowHint)          \
    Q_PROPERTY(int Color READ GetColor WRITE SetColor)                                      \
    Q_PROPERTY(bool ParentColor READ GetParentColor WRITE SetParentColor)                   \
    Q_PROPERTY(QObject* Font READ GetFont WRITE SetFont)                                    \
    Q_PROPERTY(bool ParentFont READ GetParentFont WRITE SetParentFont)                      \
    Q_PROPERTY(int Cursor READ GetCursor WRITE SetCursor)                                   \
    Q_PROPERTY(QObject* PopupMenu READ GetPopupMenu WRITE SetPopupMenu)                     \
    Q_PROPERTY(int HelpContext READ GetHelpContext WRITE SetHelpContext)                    \
    Q_PROPERTY(qlrp::Method OnClick READ GetOnClick WRITE SetOnClick)                       \
    Q_PROPERTY(qlrp::Method OnDblClick READ GetOnDblClick WRITE SetOnDblClick)              \
    Q_PROPERTY(qlrp::Method OnMouseDown READ GetOnMouseDown WRITE SetOnMouseDown)           \
    Q_PROPERTY(qlrp::Method OnMouseMove READ GetOnMouseMove WRITE SetOnMouseMove)           \
    Q_PROPERTY(qlrp::Method OnMouseUp READ GetOnMouseUp WRITE SetOnMouseUp)

// Published properties of every windowed control (it takes the focus, holds others).
#define VCL_WINCONTROL_PROPERTIES                                                           \
    VCL_CONTROL_PROPERTIES                                                                  \
    Q_PROPERTY(int TabOrder READ GetTabOrder WRITE SetTabOrder)                             \
    Q_PROPERTY(bool TabStop READ GetTabStop WRITE SetTabStop)                               \
    Q_PROPERTY(qlrp::Method OnEnter READ GetOnEnter WRITE SetOnEnter)                       \
    Q_PROPERTY(qlrp::Method OnExit READ GetOnExit WRITE SetOnExit)                          \
    Q_PROPERTY(qlrp::Method OnKeyDown READ GetOnKeyDown WRITE SetOnKeyDown)                 \
    Q_PROPERTY(qlrp::Method OnKeyPress READ GetOnKeyPress WRITE SetOnKeyPress)              \
    Q_PROPERTY(qlrp::Method OnKeyUp READ GetOnKeyUp WRITE SetOnKeyUp)

#define VCL_EVENT_ACCESSORS(EventName)                                                  \
    qlrp::Method Get##EventName() const { return Event(#EventName); }                   \
    void Set##EventName(const qlrp::Method& handler) { SetEvent(#EventName, handler); }

class TForm;

namespace qlrp::vcl {

class WinControl;

class Control : public Component {
public:
    Control(QWidget* self, QObject* owner);
    ~Control() override;

    QWidget* widget() const { return m_widget; }

    // ---- Parent: the control this one stands in (the nearest control among the Qt
    // ancestors). Setting it moves the widget there and takes over the parent's font,
    // colour and hint settings where this control follows them.
    QWidget* GetParent() const;
    WinControl* ParentControl() const;
    virtual void SetParent(QWidget* parent);

    // ---- Bounds, in the parent's client coordinates.
    virtual int GetLeft() const;
    virtual int GetTop() const;
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    void SetLeft(int v) { SetBounds(v, GetTop(), GetWidth(), GetHeight()); }
    void SetTop(int v) { SetBounds(GetLeft(), v, GetWidth(), GetHeight()); }
    void SetWidth(int v) { SetBounds(GetLeft(), GetTop(), v, GetHeight()); }
    void SetHeight(int v) { SetBounds(GetLeft(), GetTop(), GetWidth(), v); }
    virtual void SetBounds(int left, int top, int width, int height);
    QRect BoundsRect() const { return QRect(GetLeft(), GetTop(), GetWidth(), GetHeight()); }
    TAlign GetAlign() const { return m_align; }
    void SetAlign(TAlign align);
    TAnchors GetAnchors() const { return m_anchors; }
    void SetAnchors(TAnchors anchors);

    // ---- State.
    bool GetEnabled() const;
    virtual void SetEnabled(bool enabled);
    // The control's own flag; it shows only when its parents show too (Showing()).
    virtual bool GetVisible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Showing() const;
    QString GetHint() const { return m_hint; }
    void SetHint(const QString& hint);
    bool GetShowHint() const;
    void SetShowHint(bool show);
    bool GetParentShowHint() const { return m_parentShowHint; }
    void SetParentShowHint(bool value);
    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    bool GetParentColor() const { return m_parentColor; }
    void SetParentColor(bool value);
    QObject* GetFont() const;
    void SetFont(QObject* font);
    TFont* Font() const { return m_font; }
    bool GetParentFont() const { return m_parentFont; }
    void SetParentFont(bool value);
    int GetCursor() const { return m_cursor; }
    void SetCursor(int cursor);
    QObject* GetPopupMenu() const { return m_popupMenu.data(); }
    void SetPopupMenu(QObject* menu) { m_popupMenu = menu; }
    int GetHelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }

    VCL_EVENT_ACCESSORS(OnClick)
    VCL_EVENT_ACCESSORS(OnDblClick)
    VCL_EVENT_ACCESSORS(OnMouseDown)
    VCL_EVENT_ACCESSORS(OnMouseMove)
    VCL_EVENT_ACCESSORS(OnMouseUp)

    // ---- Actions.
    // Fires OnClick, as a click on the control does.
    virtual void Click();
    bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    void Repaint();
    QPoint ClientToScreen(const QPoint& p) const;
    QPoint ScreenToClient(const QPoint& p) const;
    // Where child controls go: the whole control unless a border or caption takes room.
    virtual QRect ClientRect() const;

    // ---- What the event dispatch asks of a control.
    virtual bool IsWinControl() const { return false; }
    Control* ControlPart() override { return this; }
    // Plain controls are clicked by a left-button press and release on them; buttons and
    // check boxes click through their own logic instead.
    virtual bool ClickOnMouseUp() const { return true; }
    // Keys the control handles itself that the form would otherwise take (Tab moving
    // on, Enter pressing the default button, Escape the cancel button).
    virtual bool WantsSpecialKey(int vk, TShiftState shift) const;
    // Fire the key and mouse events; the key ones give true when the handler swallowed
    // the key (set it to 0, or to an empty or #0 character).
    bool DoKeyDown(int& key, TShiftState shift);
    bool DoKeyPress(QString& key);
    bool DoKeyUp(int& key, TShiftState shift);
    void DoMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void DoMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void DoMouseMove(TShiftState shift, int x, int y);
    void DoDblClick();

    // After the widget's Qt parent changed under us (a page control adopting a sheet).
    void ParentChanged();
    // A parent's font, colour or hint setting changed.
    void ParentFontChanged();
    void ParentColorChanged();
    // Records the bounds that anchors are kept relative to.
    void UpdateAnchorOrigin();
    // Recomputes the bounds an anchored control gets in a parent of the current size.
    void ApplyAnchors();
    // Bounds set by alignment or anchors, which are not the designed bounds.
    void SetAutoBounds(const QRect& r);

    void Loaded() override;
    bool SetParentComponent(QObject* parent) override;

protected:
    // Puts the font and colour into the widget's font and palette.
    virtual void ApplyFontAndColor();
    // True for controls that are windows of their own (forms), which show without a parent.
    virtual bool IsWindowControl() const { return false; }
    // Tells the child controls that this control's font or colour changed.
    void ParentLooksChanged();
    // The palette role that Color paints.
    virtual QPalette::ColorRole BackgroundRole() const { return QPalette::Window; }
    // Whether Color fills the background (containers, edits) or only tints it.
    virtual bool FillsBackground() const { return false; }
    virtual void VisibleChanged() {}
    // Shows or hides the widget by the Visible flag once it has a parent.
    virtual void ApplyVisibility();
    virtual void FontChanged() {}
    void RequestParentRealign();

private:
    void onFontChanged();

    QWidget* m_widget;
    TFont* m_font;
    TColor m_color = clBtnFace;
    bool m_parentFont = true;
    bool m_parentColor = false;
    bool m_fontFromParent = false;
    bool m_visible = true;
    QString m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    TAlign m_align = alNone;
    TAnchors m_anchors = TAnchors(akLeft) | akTop;
    QRect m_anchorRect;
    QSize m_anchorParentSize;
    bool m_autoBounds = false;
    int m_cursor = crDefault;
    QPointer<QObject> m_popupMenu;
    int m_helpContext = 0;
};

class WinControl : public Control {
public:
    WinControl(QWidget* self, QObject* owner);

    bool IsWinControl() const override { return true; }
    WinControl* WinControlPart() override { return this; }

    // The place among the parent's windowed controls in which Tab visits them; setting
    // it moves the others along, as the original does. -1 without a parent.
    int GetTabOrder() const;
    void SetTabOrder(int order);
    bool GetTabStop() const { return m_tabStop; }
    void SetTabStop(bool value) { m_tabStop = value; }

    VCL_EVENT_ACCESSORS(OnEnter)
    VCL_EVENT_ACCESSORS(OnExit)
    VCL_EVENT_ACCESSORS(OnKeyDown)
    VCL_EVENT_ACCESSORS(OnKeyPress)
    VCL_EVENT_ACCESSORS(OnKeyUp)

    // The controls whose parent this is, in creation order.
    QList<Control*> ChildControls() const;
    int ControlCount() const { return int(ChildControls().size()); }
    QWidget* Controls(int index) const;
    // The windowed children in tab order, and all windowed controls below this one in
    // the order Tab visits them.
    QList<WinControl*> TabList() const;
    void GetTabOrderList(QList<WinControl*>& out) const;
    bool ContainsControl(const Control* control) const;

    // Lays out the aligned and anchored children.
    void Realign();
    // The part of the client area aligned children share.
    virtual QRect AlignRect() const { return ClientRect(); }
    // The size changed: lay out the children, tell OnResize where there is one.
    virtual void Resized();
    // Calls Resized() unless the control was last laid out at its present size: a hidden
    // control is laid out when its bounds are set, and Qt tells it of the same size
    // again when it is first shown. Forms are always told (their OnResize runs on show).
    void SizeChanged();

    virtual void DoEnter();
    virtual void DoExit();

    // Used by the parent's tab ordering.
    int tabOrderKey() const { return m_tabOrder; }
    qint64 creationSequence() const { return m_sequence; }
    void setTabOrderKey(int key) { m_tabOrder = key; }

    void Loaded() override;

private:
    int m_tabOrder = 0x3fffffff;  // unplaced: after every placed control
    qint64 m_sequence;
    QSize m_laidOutSize{-1, -1};
    bool m_tabStop = false;
    bool m_aligning = false;
};

// The control of a component, or nullptr.
Control* AsControl(const QObject* object);
WinControl* AsWinControl(const QObject* object);
// The control a widget belongs to: the widget itself or its nearest ancestor that is a
// control (widgets inside a control, such as a list's viewport, belong to it).
Control* FindControl(const QWidget* widget);
// The form a control stands on (the outermost one when forms are nested).
TForm* GetParentForm(const QObject* control);

// Exceptions must not cross Qt's event dispatch. Where Qt calls into event handlers (a
// signal, a key, a posted message), the call runs inside this guard: an exception is
// handed to the exception handler (by default a warning on the log), and the form stays
// usable.
using ExceptionHandler = std::function<void(const QString& message)>;
ExceptionHandler SetExceptionHandler(ExceptionHandler handler);
void HandleException(const QString& message);
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        HandleException(QString::fromUtf8(e.what()));
    } catch (...) {
        HandleException(QStringLiteral("unknown exception"));
    }
}

// The dispatcher that turns Qt's key, mouse and focus traffic into the events above. It
// is installed on the application once, when the first control is made.
void EnsureEventHub();

}  // namespace qlrp::vcl

class QPainter;

// The bases of controls that draw themselves: a windowed one that takes the focus
// (check boxes drawn from glyphs, owner-drawn buttons) and a graphic one that does not.
// Descendants publish what they need and draw in Paint.
class TCustomControl : public QWidget, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
public:
    explicit TCustomControl(QObject* owner = nullptr);
    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& caption);

protected:
    // Fills the client area with Color; descendants draw the rest.
    virtual void Paint(QPainter& canvas);
    void paintEvent(QPaintEvent* e) override;
    bool FillsBackground() const override { return true; }

private:
    QString m_caption;
};

class TGraphicControl : public QWidget, public qlrp::vcl::Control {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
public:
    explicit TGraphicControl(QObject* owner = nullptr);
    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& caption);

protected:
    virtual void Paint(QPainter& canvas);
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_caption;
};

QLRP_INTERFACE_END
