/*
 * Tool buttons that lay themselves out inside a tool bar and take their pictures from the bar's
 * image list. A button finds its bar as its parent control. When its style or parent changes, it
 * calls UpdateLook and asks the bar to ArrangeButtons; caption and image changes only call
 * UpdateLook. The bar in turn pushes its Flat, Images, ShowCaptions and List settings to every
 * button through UpdateLook, and lays the buttons out again on resize and after loading. Grouped
 * check buttons on one bar act together, so pressing one releases the others.
 */
#include "vcl/toolbar.h"

#include "vcl/imglist.h"
#include "vcl/menus.h"

#include <QMenu>
#include <QPainter>

using namespace qlrp::vcl;
using qlrp::VariantList;

// ---- TToolButton --------------------------------------------------------------------------------

TToolButton::TToolButton(QObject* owner) : QToolButton(nullptr), Control(this, owner) {
    setFocusPolicy(Qt::NoFocus);
    SetParentColor(true);
    setGeometry(0, 0, 23, 22);
    connect(this, &QToolButton::clicked, this, [this] { Guarded([this] { Click(); }); });
}

void TToolButton::SetBounds(int left, int top, int width, int height) {
    // Only sizes set from outside are remembered as the own width. ArrangeButtons raises
    // m_arranging around its own placement, so the width it hands out does not overwrite the
    // separator width kept here.
    if (!m_arranging) m_ownWidth = width;
    Control::SetBounds(left, top, width, height);
}

// Null when the button's parent is not a tool bar, which every caller here checks.
TToolBar* TToolButton::ToolBar() const { return qobject_cast<TToolBar*>(GetParent()); }

void TToolButton::SetCaption(const QString& c) {
    m_caption = c;
    UpdateLook();
}

void TToolButton::SetImageIndex(int i) {
    m_imageIndex = i;
    UpdateLook();
}

void TToolButton::SetStyle(TToolButtonStyle s) {
    m_style = s;
    setCheckable(s == tbsCheck);
    // Drop-down buttons get a separate arrow part for the menu; other styles open a set menu only
    // after the press is held.
    setPopupMode(s == tbsDropDown ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    // Separators and dividers are always disabled; other styles go back to the control's own
    // Enabled value.
    setEnabled(s != tbsSeparator && s != tbsDivider ? GetEnabled() : false);
    UpdateLook();
    // The style decides whether the button keeps its own width or takes the bar's, so the bar lays
    // its buttons out again.
    if (TToolBar* tb = ToolBar()) tb->ArrangeButtons();
}

void TToolButton::SetDropdownMenu(QObject* menu) {
    m_dropdownMenu = menu;
    auto* popup = qobject_cast<TPopupMenu*>(menu);
    // Any object other than a TPopupMenu removes the Qt menu. Once made, the Qt menu is kept and
    // reused; it reads m_dropdownMenu each time it opens, so switching to another popup needs no
    // new menu.
    if (!popup) {
        setMenu(nullptr);
        return;
    }
    if (!this->menu()) {
        auto* qmenu = new QMenu(this);
        // Just before the menu shows, the popup's OnPopup handler runs and then the popup fills
        // the Qt menu, so changes made in OnPopup appear in that same showing.
        connect(qmenu, &QMenu::aboutToShow, this, [this, qmenu] {
            if (auto* pm = qobject_cast<TPopupMenu*>(m_dropdownMenu.data())) {
                Guarded([&] { pm->Fire("OnPopup"); });
                pm->FillMenu(qmenu);
            }
        });
        setMenu(qmenu);
    }
}

void TToolButton::SetDown(bool d) {
    m_down = d;
    // Check buttons keep their state in Qt's checked flag, which GetDown reads; other styles only
    // show the pressed look and keep m_down.
    if (m_style == tbsCheck) setChecked(d);
    else setDown(d);
    // Pressing a grouped check button releases every other grouped check button on the same bar,
    // as radio buttons do. The others are changed directly rather than through SetDown, so no
    // further sweep runs.
    if (d && m_style == tbsCheck && m_grouped) {
        if (TToolBar* tb = ToolBar()) {
            for (int i = 0; i < tb->ButtonCount(); ++i) {
                TToolButton* b = tb->Buttons(i);
                if (b != this && b->m_style == tbsCheck && b->m_grouped) {
                    b->m_down = false;
                    b->setChecked(false);
                }
            }
        }
    }
}

// Replaces Qt's own toggle on a click. A grouped button that is down stays down unless AllowAllUp
// is set, so a group keeps one button pressed; styles other than check never change state here.
void TToolButton::nextCheckState() {
    if (m_style != tbsCheck) return;
    if (isChecked()) {
        if (!m_grouped || m_allowAllUp) SetDown(false);
    } else {
        SetDown(true);
    }
}

bool TToolButton::SetParentComponent(QObject* parent) {
    // Only after a successful move does the button refresh its look from the new bar and have that
    // bar lay out its buttons again.
    if (!Control::SetParentComponent(parent)) return false;
    UpdateLook();
    if (TToolBar* tb = ToolBar()) tb->ArrangeButtons();
    return true;
}

void TToolButton::UpdateLook() {
    TToolBar* tb = ToolBar();
    QIcon icon;
    // The picture comes only from the bar's Images list. A button outside a bar, with a negative
    // index, or with an index that gives a null pixmap has no icon. The icon size follows the
    // pixmap.
    if (tb && m_imageIndex >= 0) {
        if (auto* il = qobject_cast<TImageList*>(tb->GetImages())) {
            const QPixmap pm = il->GetPixmap(m_imageIndex);
            if (!pm.isNull()) {
                icon = QIcon(pm);
                setIconSize(pm.size());
            }
        }
    }
    const bool separator = m_style == tbsSeparator || m_style == tbsDivider;
    setIcon(separator ? QIcon() : icon);
    const bool captions = tb && tb->GetShowCaptions();
    setText(separator ? QString() : m_caption);
    // When there is no icon and captions are off, or the button is a separator, the style is
    // text-only or icon-only by whether an icon was found. Otherwise, with captions off only the
    // icon shows; with captions on, the text shows alone when there is no icon, and beside the
    // icon on a List bar or under it on other bars.
    if (separator || (icon.isNull() && !captions)) setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    else if (!captions) setToolButtonStyle(Qt::ToolButtonIconOnly);
    else if (icon.isNull()) setToolButtonStyle(Qt::ToolButtonTextOnly);
    else setToolButtonStyle(tb->GetList() ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
    // On a Flat bar buttons raise only on hover; outside a bar they are never auto-raised.
    setAutoRaise(tb ? tb->GetFlat() : false);
}

void TToolButton::paintEvent(QPaintEvent* e) {
    // Separators paint nothing and leave a gap. Dividers draw a dark and a light vertical line
    // side by side at the middle, inset 2 pixels top and bottom; for example, width 8 puts the
    // lines at x 3 and 4.
    if (m_style == tbsSeparator) return;
    if (m_style == tbsDivider) {
        QPainter p(this);
        const int x = width() / 2;
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(x - 1, 2, x - 1, height() - 3);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(x, 2, x, height() - 3);
        return;
    }
    QToolButton::paintEvent(e);
}

// ---- TToolBar ------------------------------------------------------------------------------------

TToolBar::TToolBar(QObject* owner) : QWidget(nullptr), WinControl(this, owner) {
    // A new bar follows its parent's colour and docks at the top.
    SetParentColor(true);
    setGeometry(0, 0, 150, 29);
    SetAlign(alTop);
}

void TToolBar::SetFlat(bool v) {
    m_flat = v;
    // Flat and List only change how each button looks, so the buttons redraw without a new layout.
    for (int i = 0; i < ButtonCount(); ++i) Buttons(i)->UpdateLook();
}

void TToolBar::SetImages(QObject* list) {
    m_images = list;
    for (int i = 0; i < ButtonCount(); ++i) Buttons(i)->UpdateLook();
    ArrangeButtons();
}

void TToolBar::SetButtonWidth(int w) {
    // Widths and heights are kept within 1 to 1000; for example, 0 becomes 1 and 5000 becomes
    // 1000.
    m_buttonWidth = std::clamp(w, 1, 1000);
    ArrangeButtons();
}

void TToolBar::SetButtonHeight(int h) {
    m_buttonHeight = std::clamp(h, 1, 1000);
    ArrangeButtons();
}

void TToolBar::SetShowCaptions(bool v) {
    m_showCaptions = v;
    for (int i = 0; i < ButtonCount(); ++i) Buttons(i)->UpdateLook();
    // Captions widen buttons to their size hint, so the layout is redone after the looks change.
    ArrangeButtons();
}

void TToolBar::SetList(bool v) {
    m_list = v;
    for (int i = 0; i < ButtonCount(); ++i) Buttons(i)->UpdateLook();
}

void TToolBar::SetIndent(int v) {
    // The indent is the left margin of every row, kept within 0 to 1000.
    m_indent = std::clamp(v, 0, 1000);
    ArrangeButtons();
}

int TToolBar::ButtonCount() const {
    int n = 0;
    // Only tool buttons count; other child controls are left out of the count, the indexes and the
    // layout.
    for (Control* c : ChildControls()) n += dynamic_cast<TToolButton*>(c) ? 1 : 0;
    return n;
}

// The index runs over tool buttons only, in ChildControls order, and an index out of range gives
// null. Each call walks the whole list, so a loop over Buttons(i) walks it once per step.
TToolButton* TToolBar::Buttons(int index) const {
    int n = 0;
    for (Control* c : ChildControls()) {
        if (auto* b = dynamic_cast<TToolButton*>(c)) {
            if (n++ == index) return b;
        }
    }
    return nullptr;
}

void TToolBar::ArrangeButtons() {
    // While the root form is still loading nothing is placed; Loaded does the layout once all
    // properties are in.
    const Component* root = AsComponent(RootOwner(this));
    if (root && root->IsLoading()) return;
    int x = m_indent;
    int y = 0;
    for (int i = 0; i < ButtonCount(); ++i) {
        TToolButton* b = Buttons(i);
        if (!b->GetVisible()) continue;
        const bool separator = b->GetStyle() == tbsSeparator || b->GetStyle() == tbsDivider;
        // Separators keep their own width. Other buttons take ButtonWidth, widened to fit the
        // caption when captions show. Hidden buttons take no room.
        int w = separator ? b->OwnWidth() : m_buttonWidth;
        if (!separator && m_showCaptions) w = std::max(w, b->sizeHint().width());
        // On a wrapable bar, a button that would pass the right edge starts a new row unless it is
        // already first in its row. For example, with indent 0, buttons 23 wide and a bar 50 wide,
        // buttons go at x 0 and 23, and the third wraps to x 0, y 22.
        if (m_wrapable && x > m_indent && x + w > width()) {
            x = m_indent;
            y += m_buttonHeight;
        }
        // While this flag is up, the SetBounds override does not take the width given here as the
        // button's own.
        b->m_arranging = true;
        b->SetAutoBounds(QRect(x, y, w, m_buttonHeight));
        b->m_arranging = false;
        x += w;
    }
}

void TToolBar::Resized() {
    // A new width can change where the rows wrap.
    WinControl::Resized();
    ArrangeButtons();
}

void TToolBar::Loaded() {
    WinControl::Loaded();
    // Buttons loaded before their bar's Images and caption settings were in refresh now.
    for (int i = 0; i < ButtonCount(); ++i) Buttons(i)->UpdateLook();
    ArrangeButtons();
}
