#pragma once

// Page controls whose tabs can be hidden, and the tab sheets they hold.

#include "core/export.h"
#include "vcl/controls.h"

#include <QTabWidget>

QLRP_INTERFACE_BEGIN

class TPageControl;

class TTabSheet : public QWidget, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(bool TabVisible READ GetTabVisible WRITE SetTabVisible)
    Q_PROPERTY(int PageIndex READ GetPageIndex WRITE SetPageIndex)
    Q_PROPERTY(int ImageIndex READ GetImageIndex WRITE SetImageIndex)
    Q_PROPERTY(bool Highlighted READ GetHighlighted WRITE SetHighlighted)
    Q_PROPERTY(QObject* PageControl READ GetPageControl WRITE SetPageControl)
    VCL_EVENT(OnShow)
    VCL_EVENT(OnHide)
public:
    explicit TTabSheet(QObject* owner = nullptr);
    ~TTabSheet() override;

    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& c);
    bool GetTabVisible() const { return m_tabVisible; }
    // A sheet whose tab is hidden keeps its place among the pages but has no tab.
    void SetTabVisible(bool v);
    int GetPageIndex() const;
    void SetPageIndex(int index);
    // The sheet's place among the visible tabs; -1 while its tab is hidden.
    int TabIndex() const;
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int i) { m_imageIndex = i; }
    bool GetHighlighted() const { return m_highlighted; }
    void SetHighlighted(bool v) { m_highlighted = v; }
    QObject* GetPageControl() const;
    void SetPageControl(QObject* pageControl);
    TPageControl* PageControl() const { return m_pageControl.data(); }

    bool SetParentComponent(QObject* parent) override;

protected:
    void ApplyVisibility() override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool FillsBackground() const override { return true; }

private:
    friend class TPageControl;
    QString m_caption;
    bool m_tabVisible = true;
    int m_imageIndex = -1;
    bool m_highlighted = false;
    QPointer<TPageControl> m_pageControl;
};

class TPageControl : public QTabWidget, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QObject* ActivePage READ GetActivePage WRITE SetActivePage)
    Q_PROPERTY(int ActivePageIndex READ GetActivePageIndex WRITE SetActivePageIndex)
    Q_PROPERTY(int PageCount READ PageCount)
    Q_PROPERTY(int TabIndex READ GetTabIndex WRITE SetTabIndex)
    Q_PROPERTY(qlrp::vcl::TTabPosition TabPosition READ GetTabPosition WRITE SetTabPosition)
    Q_PROPERTY(qlrp::vcl::TTabStyle Style READ GetStyle WRITE SetStyle)
    Q_PROPERTY(bool MultiLine READ GetMultiLine WRITE SetMultiLine)
    Q_PROPERTY(bool HotTrack READ GetHotTrack WRITE SetHotTrack)
    Q_PROPERTY(QObject* Images READ GetImages WRITE SetImages)
    Q_PROPERTY(int TabHeight READ GetTabHeight WRITE SetTabHeight)
    Q_PROPERTY(int TabWidth READ GetTabWidth WRITE SetTabWidth)
    Q_PROPERTY(bool OwnerDraw READ GetOwnerDraw WRITE SetOwnerDraw)
    VCL_EVENT(OnChange)
    VCL_EVENT(OnChanging)
public:
    explicit TPageControl(QObject* owner = nullptr);
    ~TPageControl() override;

    int PageCount() const { return int(m_pages.size()); }
    TTabSheet* Pages(int index) const;
    int IndexOfPage(const TTabSheet* page) const { return int(m_pages.indexOf(const_cast<TTabSheet*>(page))); }
    QObject* GetActivePage() const;
    // In code: no OnChanging or OnChange, as the original. A sheet of another page
    // control, or one whose tab is hidden, is refused.
    void SetActivePage(QObject* page);
    TTabSheet* ActivePage() const { return static_cast<TTabSheet*>(GetActivePage()); }
    int GetActivePageIndex() const;
    void SetActivePageIndex(int index);
    // Counted among the visible tabs only.
    int GetTabIndex() const;
    void SetTabIndex(int index);
    qlrp::vcl::TTabPosition GetTabPosition() const { return m_tabPosition; }
    void SetTabPosition(qlrp::vcl::TTabPosition p);
    qlrp::vcl::TTabStyle GetStyle() const { return m_style; }
    void SetStyle(qlrp::vcl::TTabStyle s) { m_style = s; }
    bool GetMultiLine() const { return m_multiLine; }
    void SetMultiLine(bool v) { m_multiLine = v; }
    bool GetHotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool v) { m_hotTrack = v; }
    QObject* GetImages() const { return m_images.data(); }
    void SetImages(QObject* list) { m_images = list; }
    int GetTabHeight() const { return m_tabHeight; }
    void SetTabHeight(int v) { m_tabHeight = v; }
    int GetTabWidth() const { return m_tabWidth; }
    void SetTabWidth(int v) { m_tabWidth = v; }
    bool GetOwnerDraw() const { return m_ownerDraw; }
    void SetOwnerDraw(bool v) { m_ownerDraw = v; }

    // As the user changes pages: OnChanging (which may refuse), the change, OnChange.
    bool SelectPage(TTabSheet* page);
    // The next (or previous) page with a visible tab, round the end, as Ctrl+Tab does.
    void SelectNextPage(bool goForward, bool checkTabVisible = true);
    TTabSheet* FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const;
    bool CanChange();
    void Change();

    void InsertPage(TTabSheet* page, int index = -1);
    void RemovePage(TTabSheet* page);
    void UpdateTab(TTabSheet* page);

protected:
    // For descendants that draw their tabs: the page control keeps watching the new bar
    // (clicks still ask OnChanging). Call it before the first page is added.
    void SetCustomTabBar(QTabBar* bar);
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class TTabSheet;
    QList<TTabSheet*> m_pages;
    qlrp::vcl::TTabPosition m_tabPosition = qlrp::vcl::tpTop;
    qlrp::vcl::TTabStyle m_style = qlrp::vcl::tsTabs;
    bool m_multiLine = false;
    bool m_hotTrack = false;
    QPointer<QObject> m_images;
    int m_tabHeight = 0;
    int m_tabWidth = 0;
    bool m_ownerDraw = false;
    bool m_userChange = false;
};

QLRP_INTERFACE_END
