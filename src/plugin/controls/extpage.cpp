/*
 * Takes over the painting of the tab bar through an event filter. Each visible tab is drawn either
 * by the OnDrawTab handler or by DrawTab; the handler draws on the painter that Canvas() returns
 * during the call. The tab indices handed to both count visible tabs only, and PageOfTab maps such
 * an index back to its page.
 */
#include "plugin/controls/extpage.h"

#include <QPainter>
#include <QPaintEvent>
#include <QTabBar>

using namespace qlrp::vcl;
using qlrp::Variant;
using qlrp::VariantList;

TExtPageControl::TExtPageControl(QObject* owner) : TPageControl(owner) {
    SetOwnerDraw(true);
    tabBar()->installEventFilter(this);
}

TTabSheet* TExtPageControl::PageOfTab(int tabIndex) const {
    if (tabIndex < 0) return nullptr;
    int k = -1;
    for (int i = 0; i < PageCount(); ++i) {
        TTabSheet* page = Pages(i);
        // Because of the &&, ++k runs only for visible pages: with pages A, hidden B and C, tab 1
        // gives C.
        if (page && page->GetTabVisible() && ++k == tabIndex) return page;
    }
    return nullptr;
}

void TExtPageControl::DrawTab(QPainter& p, int tabIndex, const QRect& rect, bool active) {
    QRect r = rect;
    QFont f = font();
    QColor brush;
    if (active) {
        r.adjust(2, 2, -2, -2);
        f.setBold(true);
        p.setPen(ColorToQColor(clCaptionText));
        brush = ColorToQColor(clActiveCaption);
    } else {
        f.setBold(false);
        p.setPen(ColorToQColor(clInactiveCaptionText));
        brush = ColorToQColor(clInactiveCaption);
    }
    // The background is filled before the page lookup, so a tab without a page still gets its
    // colour; an inactive tab's text is then moved 2 pixels down.
    p.fillRect(r, brush);
    if (!active) r.translate(0, 2);
    TTabSheet* page = PageOfTab(tabIndex);
    if (!page) return;
    p.setFont(f);
    p.drawText(r, int(Qt::TextSingleLine | Qt::AlignCenter | Qt::TextShowMnemonic), page->GetCaption());
}

void TExtPageControl::paintTabs() {
    QTabBar* bar = tabBar();
    QPainter p(bar);
    p.fillRect(bar->rect(), palette().color(QPalette::Window));
    int k = -1;
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        ++k;
        const QRect r = bar->tabRect(i);
        const bool active = i == bar->currentIndex();
        p.save();
        if (GetOnDrawTab()) {
            // Canvas() is valid only while the handler runs. The rectangle is passed as right =
            // left + width, so its right and bottom are exclusive.
            m_canvas = &p;
            VariantList params{ObjectVariant(this), k,
                               Variant::arrayOf({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}),
                               active};
            Guarded([&] { Fire("OnDrawTab", params); });
            m_canvas = nullptr;
        } else {
            DrawTab(p, k, r, active);
        }
        p.restore();
    }
}

bool TExtPageControl::eventFilter(QObject* watched, QEvent* e) {
    if (watched == tabBar() && e->type() == QEvent::Paint) {
        paintTabs();
        // Returning true keeps the tab bar from painting its own tabs over the ones drawn here.
        return true;
    }
    return TPageControl::eventFilter(watched, e);
}
