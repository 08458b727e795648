/*
 * Declares the tool bar and its buttons as Qt widgets that also carry the form library's control
 * and property interface. Each Q_PROPERTY is read and written by name through the Get and Set pair
 * beside it, so forms can set these values from their descriptions. TToolBar is a friend of
 * TToolButton, so its layout can raise the button's m_arranging flag directly.
 */
#pragma once

// Tool bars and their buttons, with pictures from the bar's image list.

#include "core/export.h"
#include "vcl/controls.h"

#include <QToolButton>

QLRP_INTERFACE_BEGIN

class TToolBar;

// A tool button whose bar is the TToolBar that is its parent control; it takes its place and size
// from that bar's layout.
class TToolButton : public QToolButton, public qlrp::vcl::Control {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(int ImageIndex READ GetImageIndex WRITE SetImageIndex)
    Q_PROPERTY(qlrp::vcl::TToolButtonStyle Style READ GetStyle WRITE SetStyle)
    Q_PROPERTY(QObject* DropdownMenu READ GetDropdownMenu WRITE SetDropdownMenu)
    Q_PROPERTY(bool Down READ GetDown WRITE SetDown)
    Q_PROPERTY(bool Grouped READ GetGrouped WRITE SetGrouped)
    Q_PROPERTY(bool AllowAllUp READ GetAllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(bool Indeterminate READ GetIndeterminate WRITE SetIndeterminate)
    Q_PROPERTY(bool Marked READ GetMarked WRITE SetMarked)
    Q_PROPERTY(bool Wrap READ GetWrap WRITE SetWrap)
    Q_PROPERTY(bool AutoSize READ GetAutoSize WRITE SetAutoSize)
public:
    explicit TToolButton(QObject* owner = nullptr);

    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& c);
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int i);
    qlrp::vcl::TToolButtonStyle GetStyle() const { return m_style; }
    void SetStyle(qlrp::vcl::TToolButtonStyle s);
    QObject* GetDropdownMenu() const { return m_dropdownMenu.data(); }
    void SetDropdownMenu(QObject* menu);
    // Check buttons report Qt's checked state, so a toggle made by nextCheckState shows here;
    // other styles report the stored flag.
    bool GetDown() const { return m_style == qlrp::vcl::tbsCheck ? isChecked() : m_down; }
    void SetDown(bool d);
    bool GetGrouped() const { return m_grouped; }
    void SetGrouped(bool v) { m_grouped = v; }
    bool GetAllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool v) { m_allowAllUp = v; }
    bool GetIndeterminate() const { return m_indeterminate; }
    void SetIndeterminate(bool v) { m_indeterminate = v; }
    bool GetMarked() const { return m_marked; }
    void SetMarked(bool v) { m_marked = v; }
    bool GetWrap() const { return m_wrap; }
    void SetWrap(bool v) { m_wrap = v; }
    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v) { m_autoSize = v; }
    TToolBar* ToolBar() const;
    // The width the button was given; separators keep it, buttons take the bar's.
    int OwnWidth() const { return m_ownWidth; }
    // Records the width as OwnWidth, except while the bar is placing the button.
    void SetBounds(int left, int top, int width, int height) override;
    bool ClickOnMouseUp() const override { return false; }
    // Moves the button to a new parent and, on success, refreshes it for its new bar.
    bool SetParentComponent(QObject* parent) override;
    // Redraws the picture from the tool bar's image list and the caption setting.
    void UpdateLook();

protected:
    // Qt calls this on each click of a checkable button. Only check-style buttons change state,
    // and a grouped one stays down unless AllowAllUp is set.
    void nextCheckState() override;
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_caption;
    int m_imageIndex = -1;
    qlrp::vcl::TToolButtonStyle m_style = qlrp::vcl::tbsButton;
    // A guarded pointer, so a destroyed menu reads as null and the drop-down then fills nothing.
    QPointer<QObject> m_dropdownMenu;
    bool m_down = false;
    bool m_grouped = false;
    bool m_allowAllUp = false;
    bool m_indeterminate = false;
    bool m_marked = false;
    bool m_wrap = false;
    bool m_autoSize = false;
    // Starting width for separators, used until a width is set from outside.
    int m_ownWidth = 8;
    // Set by TToolBar while it places the button; SetBounds leaves OwnWidth alone while it is up.
    bool m_arranging = false;
    friend class TToolBar;
};

// A bar that lays out its tool-button children left to right in rows and hands them its image list
// and caption settings.
class TToolBar : public QWidget, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(bool Flat READ GetFlat WRITE SetFlat)
    Q_PROPERTY(QObject* Images READ GetImages WRITE SetImages)
    Q_PROPERTY(QObject* HotImages READ GetHotImages WRITE SetHotImages)
    Q_PROPERTY(QObject* DisabledImages READ GetDisabledImages WRITE SetDisabledImages)
    Q_PROPERTY(int ButtonWidth READ GetButtonWidth WRITE SetButtonWidth)
    Q_PROPERTY(int ButtonHeight READ GetButtonHeight WRITE SetButtonHeight)
    Q_PROPERTY(bool ShowCaptions READ GetShowCaptions WRITE SetShowCaptions)
    Q_PROPERTY(bool List READ GetList WRITE SetList)
    Q_PROPERTY(bool Wrapable READ GetWrapable WRITE SetWrapable)
    Q_PROPERTY(bool Transparent READ GetTransparent WRITE SetTransparent)
    Q_PROPERTY(bool AutoSize READ GetAutoSize WRITE SetAutoSize)
    Q_PROPERTY(int Indent READ GetIndent WRITE SetIndent)
    Q_PROPERTY(int EdgeBorders READ GetEdgeBorders WRITE SetEdgeBorders)
public:
    explicit TToolBar(QObject* owner = nullptr);

    bool GetFlat() const { return m_flat; }
    void SetFlat(bool v);
    // Buttons show pictures only when this is a TImageList; any other object leaves them without
    // icons.
    QObject* GetImages() const { return m_images.data(); }
    void SetImages(QObject* list);
    QObject* GetHotImages() const { return m_hotImages.data(); }
    void SetHotImages(QObject* list) { m_hotImages = list; }
    QObject* GetDisabledImages() const { return m_disabledImages.data(); }
    void SetDisabledImages(QObject* list) { m_disabledImages = list; }
    int GetButtonWidth() const { return m_buttonWidth; }
    // Kept within 1 to 1000; the setter lays the buttons out again at once.
    void SetButtonWidth(int w);
    int GetButtonHeight() const { return m_buttonHeight; }
    void SetButtonHeight(int h);
    bool GetShowCaptions() const { return m_showCaptions; }
    void SetShowCaptions(bool v);
    bool GetList() const { return m_list; }
    void SetList(bool v);
    bool GetWrapable() const { return m_wrapable; }
    void SetWrapable(bool v) { m_wrapable = v; }
    bool GetTransparent() const { return m_transparent; }
    void SetTransparent(bool v) { m_transparent = v; }
    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v) { m_autoSize = v; }
    int GetIndent() const { return m_indent; }
    void SetIndent(int v);
    int GetEdgeBorders() const { return m_edgeBorders; }
    void SetEdgeBorders(int v) { m_edgeBorders = v; }

    int ButtonCount() const;
    TToolButton* Buttons(int index) const;
    // Places the buttons side by side in their order.
    void ArrangeButtons();
    void Resized() override;
    void Loaded() override;

private:
    bool m_flat = false;
    // A guarded pointer, so an image list that is destroyed reads as null here.
    QPointer<QObject> m_images;
    QPointer<QObject> m_hotImages;
    QPointer<QObject> m_disabledImages;
    int m_buttonWidth = 23;
    int m_buttonHeight = 22;
    bool m_showCaptions = false;
    bool m_list = false;
    // Wrapping is on by default.
    bool m_wrapable = true;
    bool m_transparent = false;
    bool m_autoSize = false;
    int m_indent = 0;
    int m_edgeBorders = 1;
};

QLRP_INTERFACE_END
