#pragma once

// List views with four view styles (icon, small icon, list, report): their columns,
// items and icon options, on Qt's tree and list views over one model.

#include "core/export.h"
#include "vcl/controls.h"

QLRP_INTERFACE_BEGIN

class QTreeView;
class QListView;
class QAbstractItemView;
class QItemSelectionModel;
class QVBoxLayout;
class TListView;

namespace qlrp::vcl {
class ListViewModel;
class ListSubItems;
}

class TListColumn : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(int Width READ GetWidth WRITE SetWidth)
    Q_PROPERTY(qlrp::vcl::TAlignment Alignment READ GetAlignment WRITE SetAlignment)
    Q_PROPERTY(bool AutoSize READ GetAutoSize WRITE SetAutoSize)
    Q_PROPERTY(int MinWidth READ GetMinWidth WRITE SetMinWidth)
    Q_PROPERTY(int MaxWidth READ GetMaxWidth WRITE SetMaxWidth)
    Q_PROPERTY(int ImageIndex READ GetImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int Tag READ GetTag WRITE SetTag)
public:
    // Widths that ask the list to size the column: to its contents, or to its header.
    static constexpr int ColumnTextWidth = -1;
    static constexpr int ColumnHeaderWidth = -2;

    explicit TListColumn(TCollection* columns);

    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& c);
    // The width shown; a column set to -1 or -2 reads the width it was sized to.
    int GetWidth() const;
    void SetWidth(int w);
    int StoredWidth() const { return m_width; }
    qlrp::vcl::TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(qlrp::vcl::TAlignment a);
    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v);
    int GetMinWidth() const { return m_minWidth; }
    void SetMinWidth(int v) { m_minWidth = std::max(0, v); }
    int GetMaxWidth() const { return m_maxWidth; }
    void SetMaxWidth(int v) { m_maxWidth = std::max(0, v); }
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v) { m_imageIndex = v; }
    int GetTag() const { return m_tag; }
    void SetTag(int v) { m_tag = v; }
    TListView* ListView() const;

private:
    QString m_caption;
    int m_width = 50;
    qlrp::vcl::TAlignment m_alignment = qlrp::vcl::taLeftJustify;
    bool m_autoSize = false;
    int m_minWidth = 0;
    int m_maxWidth = 0;
    int m_imageIndex = -1;
    int m_tag = 0;
};

class TListColumns : public TCollection {
    Q_OBJECT
public:
    explicit TListColumns(TListView* owner);
    TListColumn* Column(int index) const { return static_cast<TListColumn*>(Item(index)); }
    TListColumn* AddColumn() { return static_cast<TListColumn*>(Add()); }
    TListView* Owner() const { return m_owner; }

protected:
    TCollectionItem* CreateItem() override { return new TListColumn(this); }

private:
    TListView* m_owner;
};

class TListItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(QObject* SubItems READ GetSubItems WRITE SetSubItems)
    Q_PROPERTY(int ImageIndex READ GetImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int StateIndex READ GetStateIndex WRITE SetStateIndex)
    Q_PROPERTY(bool Checked READ GetChecked WRITE SetChecked)
    Q_PROPERTY(bool Selected READ GetSelected WRITE SetSelected)
    Q_PROPERTY(bool Focused READ GetFocused WRITE SetFocused)
    Q_PROPERTY(int Index READ Index)
public:
    explicit TListItem(TListView* owner);

    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& c);
    QObject* GetSubItems() const;
    void SetSubItems(QObject* strings);
    TStrings* SubItems() const { return m_subItems; }
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int i);
    int GetStateIndex() const { return m_stateIndex; }
    void SetStateIndex(int i) { m_stateIndex = i; }
    bool GetChecked() const { return m_checked; }
    void SetChecked(bool v);
    bool GetSelected() const { return m_selected; }
    void SetSelected(bool v);
    bool GetFocused() const;
    void SetFocused(bool v);
    int Index() const;
    // Whatever the owner attaches to the row; the list never looks at it.
    void* Data() const { return m_data; }
    void SetData(void* data) { m_data = data; }
    TListView* ListView() const { return m_owner; }
    void Delete();

private:
    friend class TListView;
    friend class TListItems;
    friend class qlrp::vcl::ListSubItems;
    TListView* m_owner;
    QString m_caption;
    TStrings* m_subItems;
    int m_imageIndex = -1;
    int m_stateIndex = -1;
    bool m_checked = false;
    bool m_selected = false;
    void* m_data = nullptr;
};

class TListItems : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
public:
    explicit TListItems(TListView* owner);
    ~TListItems() override;

    int Count() const { return int(m_items.size()); }
    Q_INVOKABLE QObject* Items(int index) const { return Item(index); }
    Q_INVOKABLE QObject* Add() { return AddItem(); }
    TListItem* Item(int index) const;
    TListItem* AddItem();
    TListItem* Insert(int index);
    bool Delete(int index);
    void Clear();
    // From the end: the item asked about is nearly always one just added or changed, and
    // a multi-select lookup adds thousands of rows one by one.
    int IndexOf(const TListItem* item) const { return int(m_items.lastIndexOf(const_cast<TListItem*>(item))); }
    void BeginUpdate();
    void EndUpdate();
    bool Assign(const QObject* source) override;
    TListView* Owner() const { return m_owner; }

private:
    friend class TListView;
    friend class TListItem;
    TListView* m_owner;
    QList<TListItem*> m_items;
    int m_updateCount = 0;
};

class TIconOptions : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(qlrp::vcl::TIconArrangement Arrangement READ GetArrangement WRITE SetArrangement)
    Q_PROPERTY(bool AutoArrange READ GetAutoArrange WRITE SetAutoArrange)
    Q_PROPERTY(bool WrapText READ GetWrapText WRITE SetWrapText)
public:
    explicit TIconOptions(TListView* owner);
    qlrp::vcl::TIconArrangement GetArrangement() const { return m_arrangement; }
    void SetArrangement(qlrp::vcl::TIconArrangement a);
    bool GetAutoArrange() const { return m_autoArrange; }
    void SetAutoArrange(bool v) { m_autoArrange = v; }
    bool GetWrapText() const { return m_wrapText; }
    void SetWrapText(bool v);

private:
    TListView* m_owner;
    qlrp::vcl::TIconArrangement m_arrangement = qlrp::vcl::iaTop;
    bool m_autoArrange = false;
    bool m_wrapText = true;
};

class TListView : public QWidget, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(qlrp::vcl::TViewStyle ViewStyle READ GetViewStyle WRITE SetViewStyle)
    Q_PROPERTY(QObject* Columns READ GetColumns WRITE SetColumns)
    Q_PROPERTY(QObject* Items READ GetItems WRITE SetItems)
    Q_PROPERTY(QObject* Selected READ GetSelected WRITE SetSelected)
    Q_PROPERTY(QObject* ItemFocused READ GetItemFocused WRITE SetItemFocused)
    Q_PROPERTY(int ItemIndex READ GetItemIndex WRITE SetItemIndex)
    Q_PROPERTY(int SelCount READ GetSelCount)
    Q_PROPERTY(qlrp::vcl::TSortType SortType READ GetSortType WRITE SetSortType)
    Q_PROPERTY(bool MultiSelect READ GetMultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool RowSelect READ GetRowSelect WRITE SetRowSelect)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool HideSelection READ GetHideSelection WRITE SetHideSelection)
    Q_PROPERTY(bool ShowColumnHeaders READ GetShowColumnHeaders WRITE SetShowColumnHeaders)
    Q_PROPERTY(bool ColumnClick READ GetColumnClick WRITE SetColumnClick)
    Q_PROPERTY(bool Checkboxes READ GetCheckboxes WRITE SetCheckboxes)
    Q_PROPERTY(bool GridLines READ GetGridLines WRITE SetGridLines)
    Q_PROPERTY(bool HotTrack READ GetHotTrack WRITE SetHotTrack)
    Q_PROPERTY(QObject* LargeImages READ GetLargeImages WRITE SetLargeImages)
    Q_PROPERTY(QObject* SmallImages READ GetSmallImages WRITE SetSmallImages)
    Q_PROPERTY(QObject* StateImages READ GetStateImages WRITE SetStateImages)
    Q_PROPERTY(QObject* IconOptions READ GetIconOptions WRITE SetIconOptions)
    Q_PROPERTY(qlrp::vcl::TFormBorderStyle BorderStyle READ GetBorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(int AllocBy READ GetAllocBy WRITE SetAllocBy)
    VCL_EVENT(OnChange)
    VCL_EVENT(OnChanging)
    VCL_EVENT(OnSelectItem)
    VCL_EVENT(OnColumnClick)
    VCL_EVENT(OnCompare)
    VCL_EVENT(OnDeletion)
    VCL_EVENT(OnInsert)
    VCL_EVENT(OnEdited)
    VCL_EVENT(OnEditing)
public:
    explicit TListView(QObject* owner = nullptr);
    ~TListView() override;

    qlrp::vcl::TViewStyle GetViewStyle() const { return m_viewStyle; }
    void SetViewStyle(qlrp::vcl::TViewStyle style);
    QObject* GetColumns() const;
    void SetColumns(QObject* columns);
    TListColumns* Columns() const { return m_columns; }
    QObject* GetItems() const;
    void SetItems(QObject* items);
    TListItems* Items() const { return m_items; }
    // The first selected item; setting it selects that item (alone, unless MultiSelect),
    // and nullptr clears the selection.
    QObject* GetSelected() const;
    void SetSelected(QObject* item);
    TListItem* Selected() const { return static_cast<TListItem*>(GetSelected()); }
    QObject* GetItemFocused() const;
    void SetItemFocused(QObject* item);
    int GetItemIndex() const;
    void SetItemIndex(int index);
    int GetSelCount() const;
    qlrp::vcl::TSortType GetSortType() const { return m_sortType; }
    void SetSortType(qlrp::vcl::TSortType t);
    bool GetMultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool v);
    bool GetRowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool v) { m_rowSelect = v; }
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v);
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool v) { m_hideSelection = v; }
    bool GetShowColumnHeaders() const { return m_showHeaders; }
    void SetShowColumnHeaders(bool v);
    bool GetColumnClick() const { return m_columnClick; }
    void SetColumnClick(bool v);
    bool GetCheckboxes() const { return m_checkboxes; }
    void SetCheckboxes(bool v);
    bool GetGridLines() const { return m_gridLines; }
    void SetGridLines(bool v) { m_gridLines = v; }
    bool GetHotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool v) { m_hotTrack = v; }
    QObject* GetLargeImages() const { return m_largeImages.data(); }
    void SetLargeImages(QObject* list);
    QObject* GetSmallImages() const { return m_smallImages.data(); }
    void SetSmallImages(QObject* list);
    QObject* GetStateImages() const { return m_stateImages.data(); }
    void SetStateImages(QObject* list) { m_stateImages = list; }
    QObject* GetIconOptions() const;
    void SetIconOptions(QObject* options);
    qlrp::vcl::TFormBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(qlrp::vcl::TFormBorderStyle s);
    int GetAllocBy() const { return 0; }
    void SetAllocBy(int) {}

    // Sorts the items by OnCompare, or by caption when there is no handler.
    bool AlphaSort();
    // Sorts with `compare` (negative, 0, positive), as a sort callback does.
    using CompareFn = std::function<int(TListItem*, TListItem*)>;
    bool CustomSort(const CompareFn& compare);
    // Sorts by one column's text (0: the caption), ascending or not; ties are ordered
    // by the caption.
    void SortByColumn(int column, bool ascending = true);
    TListItem* FindCaption(int startIndex, const QString& text, bool partial, bool inclusive) const;
    TListItem* GetItemAt(int x, int y) const;
    void ClearSelection();
    void SelectAll();
    // Starts editing the caption of `item` (when ReadOnly is off).
    void EditCaption(TListItem* item);
    // Fits the columns whose width is -1 or -2.
    void UpdateColumnWidths();
    // The view that shows the current style. The Qt views are made when the list is first
    // shown or one of these asks for them: a list that stays hidden costs no view.
    QWidget* ActiveView() const;
    QTreeView* ReportView() const;
    QListView* IconView() const;

    bool ClickOnMouseUp() const override { return false; }

    // Used by items and columns.
    void ItemChanged(TListItem* item, qlrp::vcl::TItemChange change);
    bool ItemChanging(TListItem* item, qlrp::vcl::TItemChange change);
    void ItemSelectionChanged(TListItem* item);
    void ColumnsChanged();
    void ItemsReset();
    void ItemInserting(int index);
    void ItemInserted(TListItem* item);
    void ItemRemoving(TListItem* item);
    void ItemRemoved();
    bool IsUpdating() const;
    void ResortIfNeeded();
    // Moves one item whose caption changed to its place in a sorted list.
    void Reposition(TListItem* item);
    int CompareItems(TListItem* a, TListItem* b);
    // Tells the views now about texts changed since the event loop last ran (they are
    // told once per turn of the loop, not once per change).
    void FlushChanges();
    // Grows with every row added, removed or re-texted (and every reset): whoever keeps
    // something measured over the rows knows from it when that is stale.
    quint64 ContentRevision() const { return m_contentRevision; }

Q_SIGNALS:
    // A click on a column header (only while ColumnClick is on), after OnColumnClick.
    void HeaderClicked(int section);

protected:
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
    void showEvent(QShowEvent* e) override;
    // A Qt view was just made; descendants that watch the view hook in here.
    virtual void ViewCreated(QAbstractItemView* view) { Q_UNUSED(view); }
    // The views as far as they exist, without making them.
    QTreeView* ReportViewIfMade() const { return m_tree; }
    QListView* IconViewIfMade() const { return m_list; }

private:
    friend class TIconOptions;
    void syncSelectionToView();
    void viewSelectionChanged();
    void applyViewStyle();
    QAbstractItemView* makeView(bool report);
    QItemSelectionModel* selectionModel();
    void adoptSelection(QItemSelectionModel* selection);
    // Makes the current style's view if needed and gives it the items.
    QAbstractItemView* ensureActiveView();
    void attachActiveView(QAbstractItemView* active);
    void markChanged(int row, bool text);
    qlrp::Variant itemVariant(TListItem* item);

    qlrp::vcl::ListViewModel* m_model;
    QVBoxLayout* m_layout;
    QTreeView* m_tree = nullptr;
    QListView* m_list = nullptr;
    QItemSelectionModel* m_selection = nullptr;
    TListColumns* m_columns;
    TListItems* m_items;
    TIconOptions* m_iconOptions;
    qlrp::vcl::TViewStyle m_viewStyle = qlrp::vcl::vsIcon;
    qlrp::vcl::TSortType m_sortType = qlrp::vcl::stNone;
    bool m_multiSelect = false;
    bool m_rowSelect = false;
    bool m_readOnly = false;
    bool m_hideSelection = true;
    bool m_showHeaders = true;
    bool m_columnClick = true;
    bool m_checkboxes = false;
    bool m_gridLines = false;
    bool m_hotTrack = false;
    qlrp::vcl::TFormBorderStyle m_borderStyle = qlrp::vcl::bsSingle;
    QPointer<QObject> m_largeImages;
    QPointer<QObject> m_smallImages;
    QPointer<QObject> m_stateImages;
    bool m_syncing = false;
    bool m_sorting = false;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
    // Rows changed since the views were last told, and whether a text changed.
    int m_changedFirst = -1;
    int m_changedLast = -1;
    bool m_textChanged = false;
    bool m_flushPosted = false;
    qlrp::Variant m_recentItem;
    quint64 m_contentRevision = 0;
};

QLRP_INTERFACE_END
