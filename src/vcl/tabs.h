#pragma once

// Tab sets: a row of tabs named by a string list, without pages of their own (forms
// switch what they show in OnChange).

#include "core/export.h"
#include "vcl/controls.h"

#include <QWidget>

QLRP_INTERFACE_BEGIN

class QTabBar;
class TStrings;

class TTabSet : public QWidget, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QObject* Tabs READ GetTabs WRITE SetTabs)
    Q_PROPERTY(int TabIndex READ GetTabIndex WRITE SetTabIndex)
    Q_PROPERTY(int FirstIndex READ GetFirstIndex WRITE SetFirstIndex)
    Q_PROPERTY(bool AutoScroll READ GetAutoScroll WRITE SetAutoScroll)
    Q_PROPERTY(int SelectedColor READ GetSelectedColor WRITE SetSelectedColor)
    Q_PROPERTY(int UnselectedColor READ GetUnselectedColor WRITE SetUnselectedColor)
    VCL_EVENT(OnChange)
public:
    explicit TTabSet(QObject* owner = nullptr);

    QObject* GetTabs() const;
    void SetTabs(QObject* tabs);
    TStrings* Tabs() const { return m_tabs; }
    // -1 when there are no tabs. In code: no OnChange, as the original; an index
    // outside the tabs is refused.
    int GetTabIndex() const { return m_tabIndex; }
    void SetTabIndex(int index);
    int GetFirstIndex() const { return m_firstIndex; }
    void SetFirstIndex(int index);
    bool GetAutoScroll() const { return m_autoScroll; }
    void SetAutoScroll(bool v) { m_autoScroll = v; }
    qlrp::vcl::TColor GetSelectedColor() const { return m_selectedColor; }
    void SetSelectedColor(qlrp::vcl::TColor c) { m_selectedColor = c; }
    qlrp::vcl::TColor GetUnselectedColor() const { return m_unselectedColor; }
    void SetUnselectedColor(qlrp::vcl::TColor c) { m_unselectedColor = c; }

    // As the user picks a tab: OnChange hears the new index and may refuse it (its
    // second parameter, AllowChange).
    bool SelectTab(int index);
    QTabBar* TabBar() const { return m_bar; }

private:
    void tabsChanged();

    TStrings* m_tabs;
    QTabBar* m_bar;
    int m_tabIndex = -1;
    int m_firstIndex = 0;
    bool m_autoScroll = true;
    qlrp::vcl::TColor m_selectedColor = qlrp::vcl::clBtnFace;
    qlrp::vcl::TColor m_unselectedColor = qlrp::vcl::clWindow;
    bool m_syncing = false;
};

QLRP_INTERFACE_END
