/*
 * Keeps an ordered list of tab sheets in step with the Qt tab widget's tabs, index for index, and
 * routes user page changes through an OnChanging veto. InsertPage and RemovePage update m_pages,
 * the sheet's back pointer and the Qt tab together, with signals blocked. A sheet moves between
 * controls through SetPageControl. Tab-bar clicks and arrow keys are caught by eventFilter and,
 * like the Ctrl key moves in keyPressEvent, go to SelectPage, which asks CanChange before
 * switching and fires OnChange after. SetActivePage switches with neither event.
 */
#include "vcl/pagecontrol.h"

#include <QKeyEvent>
#include <QTabBar>

using namespace qlrp::vcl;
using qlrp::VariantList;

// ---- TTabSheet ---------------------------------------------------------------------------------

TTabSheet::TTabSheet(QObject* owner) : QWidget(nullptr), WinControl(this, owner) {
    SetParentColor(true);
    setGeometry(0, 0, 200, 150);
}

TTabSheet::~TTabSheet() {
    // Leaves the page list before the widget goes, so m_pages never holds a destroyed sheet.
    if (m_pageControl) m_pageControl->RemovePage(this);
}

void TTabSheet::ApplyVisibility() {
    // The page control shows the active sheet and hides the others.
}

void TTabSheet::SetCaption(const QString& c) {
    m_caption = c;
    if (m_pageControl) m_pageControl->UpdateTab(this);
}

void TTabSheet::SetTabVisible(bool v) {
    m_tabVisible = v;
    if (m_pageControl) m_pageControl->UpdateTab(this);
}

int TTabSheet::GetPageIndex() const { return m_pageControl ? m_pageControl->IndexOfPage(this) : -1; }

void TTabSheet::SetPageIndex(int index) {
    if (!m_pageControl) return;
    const int from = GetPageIndex();
    // Clamped into range, so -1 moves the sheet first; moving the Qt tab too keeps tab and page
    // order matching.
    index = std::clamp(index, 0, m_pageControl->PageCount() - 1);
    if (from == index) return;
    TPageControl* pc = m_pageControl;
    pc->m_pages.move(from, index);
    pc->tabBar()->moveTab(from, index);
}

// Counts visible tabs only: with pages A, hidden B and C, C's TabIndex is 1. A sheet with a hidden
// tab gives -1.
int TTabSheet::TabIndex() const {
    if (!m_pageControl || !m_tabVisible) return -1;
    int k = 0;
    for (TTabSheet* p : m_pageControl->m_pages) {
        if (p == this) return k;
        if (p->m_tabVisible) ++k;
    }
    return -1;
}

QObject* TTabSheet::GetPageControl() const { return m_pageControl.data(); }

void TTabSheet::SetPageControl(QObject* pageControl) {
    auto* pc = qobject_cast<TPageControl*>(pageControl);
    // Setting the control a sheet already has does nothing, ParentChanged included.
    if (pc == m_pageControl) return;
    if (m_pageControl) m_pageControl->RemovePage(this);
    if (pc) pc->InsertPage(this);
    else setParent(nullptr);
    ParentChanged();
}

bool TTabSheet::SetParentComponent(QObject* parent) {
    if (!parent) {
        SetPageControl(nullptr);
        return true;
    }
    auto* pc = qobject_cast<TPageControl*>(parent);
    if (!pc) return false;
    SetPageControl(pc);
    return true;
}

void TTabSheet::showEvent(QShowEvent* e) {
    // Only non-spontaneous shows and hides, such as those from page switches, fire the events;
    // ones from the window system do not.
    if (!e->spontaneous()) Guarded([this] { Fire("OnShow"); });
    QWidget::showEvent(e);
}

void TTabSheet::hideEvent(QHideEvent* e) {
    if (!e->spontaneous()) Guarded([this] { Fire("OnHide"); });
    QWidget::hideEvent(e);
}

// ---- TPageControl -----------------------------------------------------------------------------

TPageControl::TPageControl(QObject* owner) : QTabWidget(nullptr), WinControl(this, owner) {
    SetTabStop(true);
    SetParentColor(true);
    setGeometry(0, 0, 289, 193);
    // The filter sends tab clicks and keys through SelectPage instead of Qt's own switching.
    tabBar()->installEventFilter(this);
}

// A replacement bar gets the filter too; a null bar is ignored.
void TPageControl::SetCustomTabBar(QTabBar* bar) {
    if (!bar) return;
    setTabBar(bar);
    bar->installEventFilter(this);
}

TPageControl::~TPageControl() {
    // Clears the back pointers, so sheets destroyed later do not call RemovePage on this control.
    for (TTabSheet* p : std::as_const(m_pages)) p->m_pageControl = nullptr;
    m_pages.clear();
}

TTabSheet* TPageControl::Pages(int index) const {
    if (index < 0 || index >= m_pages.size()) return nullptr;
    return m_pages.at(index);
}

void TPageControl::InsertPage(TTabSheet* page, int index) {
    if (!page || m_pages.contains(page)) return;
    // Any index outside 0..count appends.
    if (index < 0 || index > m_pages.size()) index = int(m_pages.size());
    m_pages.insert(index, page);
    page->m_pageControl = this;
    // Keeps currentChanged from firing for this insertion.
    const QSignalBlocker block(this);
    insertTab(index, page, page->m_caption);
    setTabVisible(index, page->m_tabVisible);
}

void TPageControl::RemovePage(TTabSheet* page) {
    const int i = IndexOfPage(page);
    if (i < 0) return;
    m_pages.removeAt(i);
    page->m_pageControl = nullptr;
    const QSignalBlocker block(this);
    removeTab(i);
}

void TPageControl::UpdateTab(TTabSheet* page) {
    const int i = IndexOfPage(page);
    if (i < 0) return;
    setTabText(i, page->m_caption);
    setTabVisible(i, page->m_tabVisible);
}

QObject* TPageControl::GetActivePage() const {
    auto* p = qobject_cast<TTabSheet*>(currentWidget());
    // Null when the current widget is not one of this control's sheets.
    return p && m_pages.contains(p) ? p : nullptr;
}

void TPageControl::SetActivePage(QObject* page) {
    auto* p = qobject_cast<TTabSheet*>(page);
    // Sheets with hidden tabs cannot become active; no OnChanging or OnChange fires.
    if (!p || !m_pages.contains(p) || !p->GetTabVisible()) return;
    setCurrentWidget(p);
}

int TPageControl::GetActivePageIndex() const {
    auto* p = qobject_cast<TTabSheet*>(GetActivePage());
    return p ? IndexOfPage(p) : -1;
}

void TPageControl::SetActivePageIndex(int index) { SetActivePage(Pages(index)); }

int TPageControl::GetTabIndex() const {
    auto* p = qobject_cast<TTabSheet*>(GetActivePage());
    return p ? p->TabIndex() : -1;
}

void TPageControl::SetTabIndex(int index) {
    for (TTabSheet* p : std::as_const(m_pages)) {
        if (p->TabIndex() == index && index >= 0) {
            SetActivePage(p);
            return;
        }
    }
}

void TPageControl::SetTabPosition(TTabPosition p) {
    m_tabPosition = p;
    setTabPosition(p == tpBottom ? QTabWidget::South : p == tpLeft ? QTabWidget::West : p == tpRight ? QTabWidget::East : QTabWidget::North);
}

bool TPageControl::CanChange() {
    // OnChanging handlers get a true flag that they may set false to veto the change; the flag is
    // read back from the list.
    VariantList p{true};
    Fire("OnChanging", p);
    return p.value(0).toBool();
}

void TPageControl::Change() { Fire("OnChange"); }

bool TPageControl::SelectPage(TTabSheet* page) {
    if (!page || !m_pages.contains(page) || page == GetActivePage() || !page->GetTabVisible()) return false;
    // Handlers may delete the control or the sheet; the guards catch that before the switch.
    QPointer<TPageControl> self(this);
    QPointer<TTabSheet> target(page);
    if (!CanChange() || !self || !target) return false;
    // True only while setCurrentWidget runs for a user change.
    m_userChange = true;
    setCurrentWidget(target);
    m_userChange = false;
    Change();
    return true;
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
    const int n = PageCount();
    if (n == 0) return nullptr;
    // Without a current page the search starts just outside the list, so forward finds the first
    // page and backward the last.
    int i = current ? IndexOfPage(current) : (goForward ? -1 : n);
    for (int step = 0; step < n; ++step) {
        // Wraps around: with 3 pages, forward from 2 gives 0 and backward from 0 gives 2. After n
        // steps it has come back to current, which it returns when nothing else qualifies.
        i = goForward ? (i + 1) % n : (i <= 0 ? n - 1 : i - 1);
        TTabSheet* p = m_pages.at(i);
        if (!checkTabVisible || p->GetTabVisible()) return p;
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
    TTabSheet* next = FindNextPage(ActivePage(), goForward, checkTabVisible);
    // Nothing happens when the found page is already active.
    if (next && next != ActivePage()) Guarded([&] { SelectPage(next); });
}

bool TPageControl::eventFilter(QObject* watched, QEvent* e) {
    if (watched == tabBar()) {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            // Other mouse buttons are swallowed and do not switch tabs.
            if (me->button() != Qt::LeftButton) return true;
            const int idx = tabBar()->tabAt(me->position().toPoint());
            // The tab index is the page index because tabs and pages are kept in step.
            if (idx >= 0 && idx < m_pages.size() && m_pages.at(idx) != GetActivePage())
                Guarded([&] { SelectPage(m_pages.at(idx)); });
            return true;
        }
        case QEvent::Wheel:
            // Wheel scrolling over the tabs is swallowed.
            return true;
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(e);
            // Left and Up go back, Right and Down go forward, both through the veto.
            if (ke->key() == Qt::Key_Left || ke->key() == Qt::Key_Up) {
                SelectNextPage(false);
                return true;
            }
            if (ke->key() == Qt::Key_Right || ke->key() == Qt::Key_Down) {
                SelectNextPage(true);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QTabWidget::eventFilter(watched, e);
}

void TPageControl::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Ctrl+Tab or Ctrl+PageDown moves forward, and Backtab or Ctrl+PageUp moves back, all through
    // SelectPage.
    if (ctrl && (e->key() == Qt::Key_Tab || e->key() == Qt::Key_PageDown)) {
        SelectNextPage(true);
        return;
    }
    if (ctrl && (e->key() == Qt::Key_Backtab || e->key() == Qt::Key_PageUp)) {
        SelectNextPage(false);
        return;
    }
    QTabWidget::keyPressEvent(e);
}
