#pragma once

// A page control whose tabs are drawn by the owner (OnDrawTab) or in the caption
// colours of the desktop: the active tab like an active window title, the others like
// inactive ones.

#include "core/export.h"
#include "vcl/pagecontrol.h"

QLRP_INTERFACE_BEGIN

class QPainter;

class TExtPageControl : public TPageControl {
    Q_OBJECT
    // (control, tab index, [left, top, right, bottom], active); draw on Canvas().
    VCL_EVENT(OnDrawTab)
public:
    explicit TExtPageControl(QObject* owner = nullptr);

    // The painter of the tab being drawn; null outside OnDrawTab.
    QPainter* Canvas() const { return m_canvas; }
    // The page whose caption tab `tabIndex` shows: the tabIndex-th page (from 0) whose
    // tab is visible; null when there is none.
    TTabSheet* PageOfTab(int tabIndex) const;
    // The default drawing of one tab.
    void DrawTab(QPainter& painter, int tabIndex, const QRect& rect, bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void paintTabs();
    QPainter* m_canvas = nullptr;
};

QLRP_INTERFACE_END
