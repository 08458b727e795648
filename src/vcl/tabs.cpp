#include "vcl/tabs.h"

#include "vcl/classes.h"

#include <QTabBar>
#include <QVBoxLayout>

using namespace qlrp::vcl;
using qlrp::VariantList;

TTabSet::TTabSet(QObject* owner) : QWidget(nullptr), WinControl(this, owner), m_tabs(new TStringList(this)) {
    m_bar = new QTabBar(this);
    m_bar->setShape(QTabBar::RoundedSouth);  // the tabs hang below the line, as the original draws them
    m_bar->setExpanding(false);
    m_bar->setDrawBase(true);
    m_bar->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    layout->addStretch();
    SetTabStop(true);
    setGeometry(0, 0, 185, 21);
    connect(m_tabs, &TStrings::Changed, this, [this] { tabsChanged(); });
    // A click asks OnChange first; a refused change puts the old tab back.
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        if (m_syncing || index == m_tabIndex) return;
        if (!SelectTab(index)) {
            m_syncing = true;
            m_bar->setCurrentIndex(m_tabIndex);
            m_syncing = false;
        }
    });
}

QObject* TTabSet::GetTabs() const { return m_tabs; }

void TTabSet::SetTabs(QObject* tabs) { m_tabs->Assign(tabs); }

void TTabSet::tabsChanged() {
    const int count = m_tabs->Count();
    m_syncing = true;
    while (m_bar->count() > count) m_bar->removeTab(m_bar->count() - 1);
    for (int i = 0; i < count; ++i) {
        if (i < m_bar->count()) m_bar->setTabText(i, m_tabs->Strings(i));
        else m_bar->addTab(m_tabs->Strings(i));
    }
    // The index stays where it was while that tab exists; the first tab is chosen when
    // the list gets its first tabs, none when it loses them all.
    if (count == 0) m_tabIndex = -1;
    else if (m_tabIndex >= count) m_tabIndex = count - 1;
    else if (m_tabIndex < 0) m_tabIndex = 0;
    m_bar->setCurrentIndex(m_tabIndex);
    m_firstIndex = std::clamp(m_firstIndex, 0, std::max(0, count - 1));
    m_syncing = false;
}

void TTabSet::SetTabIndex(int index) {
    if (index < -1 || index >= m_tabs->Count()) return;
    m_tabIndex = index;
    m_syncing = true;
    m_bar->setCurrentIndex(index);
    m_syncing = false;
}

void TTabSet::SetFirstIndex(int index) {
    if (index < 0 || index >= std::max(1, m_tabs->Count())) return;
    m_firstIndex = index;
}

bool TTabSet::SelectTab(int index) {
    if (index < 0 || index >= m_tabs->Count()) return false;
    if (index == m_tabIndex) return true;
    VariantList p{index, true};
    Guarded([&] { Fire("OnChange", p); });
    if (!p.value(1).toBool()) return false;
    SetTabIndex(index);
    return true;
}
