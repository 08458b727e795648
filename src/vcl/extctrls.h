/*
 * Declares a panel and a splitter that are both Qt widgets and VCL-style controls. Their settings
 * are published as Qt properties so they can be set by name, as the form reader does through
 * meta-properties. TPanel is a window control that can hold children and reports resizes through
 * OnResize; TSplitter is a plain control that resizes a neighbour and reports through OnMoved.
 */
#pragma once

// Panels and splitters.

#include "core/export.h"
#include "vcl/controls.h"

#include <QFrame>

QLRP_INTERFACE_BEGIN

class TPanel : public QFrame, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(qlrp::vcl::TAlignment Alignment READ GetAlignment WRITE SetAlignment)
    Q_PROPERTY(qlrp::vcl::TBevelCut BevelInner READ GetBevelInner WRITE SetBevelInner)
    Q_PROPERTY(qlrp::vcl::TBevelCut BevelOuter READ GetBevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(int BevelWidth READ GetBevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(int BorderWidth READ GetBorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(qlrp::vcl::TFormBorderStyle BorderStyle READ GetBorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(bool FullRepaint READ GetFullRepaint WRITE SetFullRepaint)
    VCL_EVENT(OnResize)
public:
    // Starts with no Qt parent; the owner is passed on to the control base.
    explicit TPanel(QObject* owner = nullptr);

    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& c);
    qlrp::vcl::TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(qlrp::vcl::TAlignment a);
    qlrp::vcl::TBevelCut GetBevelInner() const { return m_bevelInner; }
    void SetBevelInner(qlrp::vcl::TBevelCut b);
    qlrp::vcl::TBevelCut GetBevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(qlrp::vcl::TBevelCut b);
    int GetBevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int w);
    int GetBorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int w);
    qlrp::vcl::TFormBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(qlrp::vcl::TFormBorderStyle s);
    // FullRepaint always reads as true and writes are ignored, so descriptions that set it still
    // load.
    bool GetFullRepaint() const { return true; }
    void SetFullRepaint(bool) {}

    // The rectangle children are aligned in: the full rect shrunk by the border width, by each
    // bevel that is set, and by one pixel for any border style.
    QRect AlignRect() const override;
    void Resized() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool FillsBackground() const override { return true; }

private:
    // Shared by the constructor and the bevel and border-style setters; it picks the QFrame style
    // and line width, then realigns and repaints.
    void updateFrame();
    QString m_caption;
    qlrp::vcl::TAlignment m_alignment = qlrp::vcl::taCenter;
    qlrp::vcl::TBevelCut m_bevelInner = qlrp::vcl::bvNone;
    // A new panel is raised by default, with no inner bevel and no border.
    qlrp::vcl::TBevelCut m_bevelOuter = qlrp::vcl::bvRaised;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    qlrp::vcl::TFormBorderStyle m_borderStyle = qlrp::vcl::bsNone;
};

// Drags the edge of the control aligned beside it.
class TSplitter : public QWidget, public qlrp::vcl::Control {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    Q_PROPERTY(int MinSize READ GetMinSize WRITE SetMinSize)
    Q_PROPERTY(bool Beveled READ GetBeveled WRITE SetBeveled)
    Q_PROPERTY(bool AutoSnap READ GetAutoSnap WRITE SetAutoSnap)
    Q_PROPERTY(qlrp::vcl::TResizeStyle ResizeStyle READ GetResizeStyle WRITE SetResizeStyle)
    VCL_EVENT(OnMoved)
public:
    explicit TSplitter(QObject* owner = nullptr);

    int GetMinSize() const { return m_minSize; }
    // MinSize is at least 1: a zero or negative value stores 1.
    void SetMinSize(int v) { m_minSize = std::max(1, v); }
    bool GetBeveled() const { return m_beveled; }
    // Changing Beveled does not repaint by itself.
    void SetBeveled(bool v) { m_beveled = v; }
    bool GetAutoSnap() const { return m_autoSnap; }
    void SetAutoSnap(bool v) { m_autoSnap = v; }
    qlrp::vcl::TResizeStyle GetResizeStyle() const { return m_resizeStyle; }
    void SetResizeStyle(qlrp::vcl::TResizeStyle s) { m_resizeStyle = s; }
    bool ClickOnMouseUp() const override { return false; }

    // The control the splitter resizes: the one aligned to the same side just before it.
    qlrp::vcl::Control* FindResizeControl() const;
    // Moves the splitter by `delta` pixels (towards right or bottom when positive).
    void MoveBy(int delta);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The smallest size a drag may leave the resized control, and also the size kept free for the
    // rest of the area.
    int m_minSize = 30;
    bool m_beveled = false;
    bool m_autoSnap = true;
    qlrp::vcl::TResizeStyle m_resizeStyle = qlrp::vcl::rsPattern;
    // Set by a left press and cleared by the left release; mouse moves resize only while it is
    // set.
    bool m_dragging = false;
    // The last screen position, from which drag deltas are measured.
    QPoint m_lastPos;
};

QLRP_INTERFACE_END
