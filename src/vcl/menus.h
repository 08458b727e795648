#pragma once

// Pop-up menus and their items. Items are components of the form (found by name, as
// "N7"), nested in the menu the description puts them in.

#include "core/export.h"
#include "vcl/classes.h"

#include <QMenu>
#include <QPointer>

QLRP_INTERFACE_BEGIN

class TPopupMenu;

class TMenuItem : public QObject, public qlrp::vcl::Component {
    Q_OBJECT
    VCL_COMPONENT_PROPERTIES
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ GetChecked WRITE SetChecked)
    Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabled)
    Q_PROPERTY(bool Visible READ GetVisible WRITE SetVisible)
    Q_PROPERTY(bool RadioItem READ GetRadioItem WRITE SetRadioItem)
    Q_PROPERTY(int GroupIndex READ GetGroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool Default READ GetDefault WRITE SetDefault)
    Q_PROPERTY(bool AutoCheck READ GetAutoCheck WRITE SetAutoCheck)
    Q_PROPERTY(int ShortCut READ GetShortCut WRITE SetShortCut)
    Q_PROPERTY(QString Hint READ GetHint WRITE SetHint)
    Q_PROPERTY(int ImageIndex READ GetImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int HelpContext READ GetHelpContext WRITE SetHelpContext)
    VCL_EVENT(OnClick)
public:
    explicit TMenuItem(QObject* owner = nullptr);
    ~TMenuItem() override;

    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& c) { m_caption = c; }
    bool GetChecked() const { return m_checked; }
    // Checking a radio item unchecks the radio items of its group beside it.
    void SetChecked(bool v);
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool v) { m_enabled = v; }
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    bool GetRadioItem() const { return m_radioItem; }
    void SetRadioItem(bool v) { m_radioItem = v; }
    int GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int v) { m_groupIndex = v; }
    bool GetDefault() const { return m_default; }
    void SetDefault(bool v) { m_default = v; }
    bool GetAutoCheck() const { return m_autoCheck; }
    void SetAutoCheck(bool v) { m_autoCheck = v; }
    int GetShortCut() const { return m_shortCut; }
    void SetShortCut(int v) { m_shortCut = v; }
    QString GetHint() const { return m_hint; }
    void SetHint(const QString& v) { m_hint = v; }
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v) { m_imageIndex = v; }
    int GetHelpContext() const { return m_helpContext; }
    void SetHelpContext(int v) { m_helpContext = v; }

    // Sub-items.
    int Count() const { return int(m_items.size()); }
    TMenuItem* Items(int index) const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    void Delete(int index);
    void Clear();
    int IndexOf(const TMenuItem* item) const { return int(m_items.indexOf(const_cast<TMenuItem*>(item))); }
    TMenuItem* Parent() const { return m_parent.data(); }
    int MenuIndex() const { return m_parent ? m_parent->IndexOf(this) : -1; }
    bool IsLine() const { return m_caption == QLatin1String("-"); }
    // The menu the item belongs to, through its parents.
    TPopupMenu* GetParentMenu() const;

    // Fires OnClick when the item is enabled, as choosing it does.
    void Click();
    bool SetParentComponent(QObject* parent) override;

private:
    QString m_caption;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_radioItem = false;
    int m_groupIndex = 0;
    bool m_default = false;
    bool m_autoCheck = false;
    int m_shortCut = 0;
    QString m_hint;
    int m_imageIndex = -1;
    int m_helpContext = 0;
    QList<QPointer<TMenuItem>> m_items;
    QPointer<TMenuItem> m_parent;
    friend class TPopupMenu;
    QPointer<TPopupMenu> m_menu;
};

class TPopupMenu : public QObject, public qlrp::vcl::Component {
    Q_OBJECT
    VCL_COMPONENT_PROPERTIES
    Q_PROPERTY(qlrp::vcl::TPopupAlignment Alignment READ GetAlignment WRITE SetAlignment)
    Q_PROPERTY(bool AutoPopup READ GetAutoPopup WRITE SetAutoPopup)
    Q_PROPERTY(bool OwnerDraw READ GetOwnerDraw WRITE SetOwnerDraw)
    Q_PROPERTY(QObject* Images READ GetImages WRITE SetImages)
    VCL_EVENT(OnPopup)
public:
    explicit TPopupMenu(QObject* owner = nullptr);

    TMenuItem* Items() const { return m_root; }
    qlrp::vcl::TPopupAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(qlrp::vcl::TPopupAlignment a) { m_alignment = a; }
    bool GetAutoPopup() const { return m_autoPopup; }
    void SetAutoPopup(bool v) { m_autoPopup = v; }
    bool GetOwnerDraw() const { return m_ownerDraw; }
    void SetOwnerDraw(bool v) { m_ownerDraw = v; }
    QObject* GetImages() const { return m_images.data(); }
    void SetImages(QObject* images) { m_images = images; }
    QObject* PopupComponent() const { return m_popupComponent.data(); }

    // Shows the menu at screen point (x, y) and returns at once; choosing an item clicks
    // it. The returned menu lives until it closes.
    QMenu* Popup(int x, int y, QObject* popupComponent = nullptr);
    // The Qt menu the items make, without showing it.
    QMenu* BuildMenu(QWidget* parent = nullptr) const;
    // Empties `menu` and fills it with the items as they are now.
    void FillMenu(QMenu* menu) const;

private:
    TMenuItem* m_root;
    qlrp::vcl::TPopupAlignment m_alignment = qlrp::vcl::paLeft;
    bool m_autoPopup = true;
    bool m_ownerDraw = false;
    QPointer<QObject> m_images;
    QPointer<QObject> m_popupComponent;
};

QLRP_INTERFACE_END
