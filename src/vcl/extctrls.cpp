/*
 * TPanel turns its bevel and border settings into a single QFrame frame style. It shrinks the
 * rectangle its children are aligned in by the border width, each bevel that is set and any border
 * style, then paints its caption over the frame. TSplitter is a thin aligned control. A
 * left-button drag finds the visible sibling aligned to the same side just outside its leading
 * edge and resizes it, clamped by MinSize and by the space other controls take on that axis, and
 * then the parent realigns. OnResize fires after each panel resize, and OnMoved fires once per
 * drag, on release.
 */
#include "vcl/extctrls.h"

#include <QMouseEvent>
#include <QPainter>

using namespace qlrp::vcl;
using qlrp::VariantList;

// ---- TPanel -------------------------------------------------------------------------------

TPanel::TPanel(QObject* owner) : QFrame(nullptr), WinControl(this, owner) {
    setGeometry(0, 0, 185, 41);
    // Gives the default raised outer bevel its frame before any setter runs.
    updateFrame();
    ApplyFontAndColor();
}

void TPanel::SetCaption(const QString& c) {
    m_caption = c;
    update();
}

void TPanel::SetAlignment(TAlignment a) {
    m_alignment = a;
    update();
}

void TPanel::SetBevelInner(TBevelCut b) {
    m_bevelInner = b;
    updateFrame();
}

void TPanel::SetBevelOuter(TBevelCut b) {
    m_bevelOuter = b;
    updateFrame();
}

void TPanel::SetBevelWidth(int w) {
    // Out-of-range widths are clamped, not refused: 0 becomes 1 and 500 becomes 100.
    m_bevelWidth = std::clamp(w, 1, 100);
    updateFrame();
}

void TPanel::SetBorderWidth(int w) {
    m_borderWidth = std::clamp(w, 0, 1000);
    // Border width changes only the inset in AlignRect, not the QFrame, so a realign is all it
    // needs.
    Realign();
}

void TPanel::SetBorderStyle(TFormBorderStyle s) {
    m_borderStyle = s;
    updateFrame();
}

void TPanel::updateFrame() {
    // QFrame draws one frame, so the outer cut wins when both are set; an outer bvNone with an
    // inner bvLowered still draws sunken.
    const TBevelCut cut = m_bevelOuter != bvNone ? m_bevelOuter : m_bevelInner;
    if (cut == bvNone && m_borderStyle == bsNone) {
        setFrameStyle(QFrame::NoFrame);
    } else if (cut == bvNone) {
        // No bevel but a border style gives a one-pixel plain box.
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        // Any cut other than lowered or raised draws a plain panel.
        setFrameStyle(QFrame::Panel | (cut == bvLowered ? QFrame::Sunken : cut == bvRaised ? QFrame::Raised : QFrame::Plain));
        setLineWidth(m_bevelWidth);
    }
    // The frame width moves the contents, so children are realigned before the repaint.
    Realign();
    update();
}

QRect TPanel::AlignRect() const {
    int inset = m_borderWidth;
    // Both bevels count here even though only one is drawn. For example, border width 4, both
    // bevels set with width 2 and a border style other than bsNone give 4+2+2+1 = 9, so a 185x41
    // panel aligns its children in (9,9) 167x23.
    if (m_bevelOuter != bvNone) inset += m_bevelWidth;
    if (m_bevelInner != bvNone) inset += m_bevelWidth;
    if (m_borderStyle != bsNone) inset += 1;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void TPanel::Resized() {
    // The base handling runs before OnResize fires, so the handler sees whatever it has done.
    WinControl::Resized();
    Fire("OnResize");
}

void TPanel::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    // Inner panels carry a blank caption; laying out blanks shows nothing.
    if (m_caption.trimmed().isEmpty()) return;
    // Painted after the frame, so the text lies on top of it.
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // taCenter, and any value other than the two justifications, centres the text.
    const Qt::Alignment h = m_alignment == taLeftJustify ? Qt::AlignLeft : m_alignment == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
    // Drawn on one line, vertically centred, inside the frame's contents rect narrowed by two
    // pixels on each side.
    p.drawText(contentsRect().adjusted(2, 0, -2, 0), int(h | Qt::AlignVCenter | Qt::TextSingleLine), StripHotkey(m_caption));
}

// ---- TSplitter ----------------------------------------------------------------------------

TSplitter::TSplitter(QObject* owner) : QWidget(nullptr), Control(this, owner) {
    setGeometry(0, 0, 3, 100);
    SetAlign(alLeft);
    SetCursor(-14);
    // With no focus, clicking to drag leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

Control* TSplitter::FindResizeControl() const {
    WinControl* parent = ParentControl();
    if (!parent) return nullptr;
    QPoint probe;
    // The probe is one pixel past the splitter's leading edge: aligned alLeft at Left 120 it is
    // (119, Top), while alRight probes just beyond the right edge. Other aligns have no neighbour
    // to resize.
    switch (GetAlign()) {
    case alLeft: probe = QPoint(GetLeft() - 1, GetTop()); break;
    case alRight: probe = QPoint(GetLeft() + GetWidth(), GetTop()); break;
    case alTop: probe = QPoint(GetLeft(), GetTop() - 1); break;
    case alBottom: probe = QPoint(GetLeft(), GetTop() + GetHeight()); break;
    default: return nullptr;
    }
    // The first visible sibling in ChildControls order that has the same alignment and contains
    // the probe wins.
    for (Control* c : parent->ChildControls()) {
        if (c == this || !c->GetVisible() || c->GetAlign() != GetAlign()) continue;
        if (c->BoundsRect().contains(probe)) return c;
    }
    return nullptr;
}

void TSplitter::MoveBy(int delta) {
    Control* c = FindResizeControl();
    WinControl* parent = ParentControl();
    if (!c || !parent || delta == 0) return;
    const QRect area = parent->AlignRect();
    const bool horizontal = GetAlign() == alLeft || GetAlign() == alRight;
    // For alLeft and alTop a positive delta enlarges the control; for alRight and alBottom it
    // shrinks it, since that control lies beyond the splitter.
    const bool grows = GetAlign() == alLeft || GetAlign() == alTop;
    const int current = horizontal ? c->GetWidth() : c->GetHeight();
    int wanted = current + (grows ? delta : -delta);
    // Leave the client control at least MinSize as well.
    const int room = (horizontal ? area.width() : area.height()) - (horizontal ? GetWidth() : GetHeight()) - m_minSize;
    // Sums the other visible controls aligned on the same axis, other splitters included.
    int others = 0;
    for (Control* o : parent->ChildControls()) {
        if (o == c || o == this || !o->GetVisible()) continue;
        if (horizontal && (o->GetAlign() == alLeft || o->GetAlign() == alRight)) others += o->GetWidth();
        if (!horizontal && (o->GetAlign() == alTop || o->GetAlign() == alBottom)) others += o->GetHeight();
    }
    // The upper bound is raised to MinSize when space runs out, because std::clamp needs its low
    // bound not above its high one. For example, an area 600 wide, a splitter 3 wide and MinSize
    // 30 leave room 567; others at 100 cap the width at 467, so a width of 200 dragged by +300
    // becomes 467.
    wanted = std::clamp(wanted, m_minSize, std::max(m_minSize, room - others));
    // An unchanged size skips the realign.
    if (wanted == current) return;
    if (horizontal) c->SetWidth(wanted);
    else c->SetHeight(wanted);
    parent->Realign();
}

void TSplitter::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        m_dragging = true;
        // Screen coordinates are used because the splitter moves during the drag, and widget-local
        // positions would shift with it.
        m_lastPos = e->globalPosition().toPoint();
    }
    QWidget::mousePressEvent(e);
}

void TSplitter::mouseMoveEvent(QMouseEvent* e) {
    if (m_dragging) {
        const QPoint p = e->globalPosition().toPoint();
        const bool horizontal = GetAlign() == alLeft || GetAlign() == alRight;
        const int delta = horizontal ? p.x() - m_lastPos.x() : p.y() - m_lastPos.y();
        if (delta != 0) {
            MoveBy(delta);
            // Taken as the new reference even when MoveBy clamped or ignored the move, so motion
            // past a limit is not stored up.
            m_lastPos = p;
        }
    }
    QWidget::mouseMoveEvent(e);
}

void TSplitter::mouseReleaseEvent(QMouseEvent* e) {
    if (m_dragging && e->button() == Qt::LeftButton) {
        m_dragging = false;
        // Fires once per drag, only for the left button that started it.
        Guarded([this] { Fire("OnMoved"); });
    }
    QWidget::mouseReleaseEvent(e);
}

void TSplitter::paintEvent(QPaintEvent*) {
    // An unbeveled splitter paints nothing, leaving the parent's background.
    if (!m_beveled) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::Light));
    // A light line on the left edge and a dark one on the right, drawn the same way for every
    // alignment.
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
}
