/*
 * Shows list items through one table model in either a tree view (report style) or a list view
 * (icon, small icon and list styles). Items, columns and the selected flags live in plain objects.
 * The views are made on demand, when the list is shown or a view is asked for, and only the active
 * one is attached to the model. TListItem setters call the TListView hooks (ItemChanging,
 * ItemChanged, ItemInserting and the rest). These fire the script events, collect repaints for one
 * queued FlushChanges and keep text sorting in order. Selection is mirrored both ways:
 * syncSelectionToView pushes the items' flags into the shared selection model under m_syncing, and
 * viewSelectionChanged takes user changes back, asking OnChanging for each item.
 */
#include "vcl/listview.h"

#include "vcl/imglist.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <QVBoxLayout>

using namespace qlrp::vcl;
using qlrp::VariantList;

namespace qlrp::vcl {

// The rows of a list view for Qt's views: one row per item, the caption in column 0 and
// sub-item k in column k + 1.
class ListViewModel : public QAbstractTableModel {
public:
    explicit ListViewModel(TListView* lv) : QAbstractTableModel(lv), m_lv(lv) {}

    // The items go before the views while the list is destroyed; the views may still ask.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !m_lv->Items() ? 0 : m_lv->Items()->Count();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        // There is at least one column, so captions still show when no columns are defined.
        return parent.isValid() ? 0 : std::max(1, m_lv->Columns()->Count());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        TListItem* item = m_lv->Items() ? m_lv->Items()->Item(index.row()) : nullptr;
        if (!item) return {};
        const int col = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Column k above 0 reads sub-item k − 1: column 2 shows sub-item 1.
            return col == 0 ? item->GetCaption() : item->SubItems()->Strings(col - 1);
        case Qt::DecorationRole: {
            if (col != 0) return {};
            // Icon style takes the large images and every other style the small ones. An object
            // that is not a TImageList gives no icon.
            auto* images = qobject_cast<TImageList*>(m_lv->GetViewStyle() == vsIcon ? m_lv->GetLargeImages()
                                                                                      : m_lv->GetSmallImages());
            if (!images || item->GetImageIndex() < 0) return {};
            const QPixmap pm = images->GetPixmap(item->GetImageIndex());
            // An index past the image list's end gives a null pixmap, which is turned into no
            // decoration at all.
            return pm.isNull() ? QVariant() : QVariant(pm);
        }
        case Qt::CheckStateRole:
            if (col != 0 || !m_lv->GetCheckboxes()) return {};
            return item->GetChecked() ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole: {
            TListColumn* c = m_lv->Columns()->Column(col);
            if (!c) return {};
            const TAlignment a = c->GetAlignment();
            // Column alignment maps right, centre or anything else to Qt's horizontal flags,
            // always centred vertically.
            return int((a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal) return {};
        TListColumn* c = m_lv->Columns()->Column(section);
        // Sections without a TListColumn, such as the single fallback column, get an empty
        // caption.
        if (role == Qt::DisplayRole) return c ? c->GetCaption() : QString();
        if (role == Qt::TextAlignmentRole && c) {
            const TAlignment a = c->GetAlignment();
            return int((a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Only column 0, the caption, can be edited or checked.
        if (index.column() == 0 && !m_lv->GetReadOnly()) f |= Qt::ItemIsEditable;
        if (index.column() == 0 && m_lv->GetCheckboxes()) f |= Qt::ItemIsUserCheckable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        TListItem* item = m_lv->Items() ? m_lv->Items()->Item(index.row()) : nullptr;
        if (!item || index.column() != 0) return false;
        if (role == Qt::CheckStateRole) {
            // Check toggles skip OnChanging. SetChecked only reports the change afterwards.
            item->SetChecked(value.toInt() == Qt::Checked);
            return true;
        }
        if (role != Qt::EditRole) return false;
        QString text = value.toString();
        // OnEdited gets the item and the new text, and may rewrite the text in place. The caption
        // becomes whatever the second value holds afterwards.
        VariantList p{ObjectVariant(item), text};
        QPointer<TListItem> guard(item);
        Guarded([&] { m_lv->Fire("OnEdited", p); });
        // If the handler destroyed the item, the guard is null and nothing is written.
        if (!guard) return false;
        text = p.value(1).toString();
        // SetCaption may still be refused by OnChanging or move the item when sorting by text, yet
        // true is returned.
        item->SetCaption(text);
        return true;
    }

    // Repaints every column of rows first..last.
    void rowsChanged(int first, int last) { emit dataChanged(index(first, 0), index(last, columnCount() - 1)); }
    void beginInsert(int row) { beginInsertRows({}, row, row); }
    void endInsert() { endInsertRows(); }
    void beginRemove(int row) { beginRemoveRows({}, row, row); }
    void endRemove() { endRemoveRows(); }
    // Qt wants the row before which the moved row lands, counted before the move, so moving down
    // adds one: row 2 ending at row 5 passes 6. Returns false when Qt rejects the move.
    bool beginMove(int from, int to) { return beginMoveRows({}, from, from, {}, to > from ? to + 1 : to); }
    void endMove() { endMoveRows(); }
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

private:
    TListView* m_lv;
};

}  // namespace qlrp::vcl

namespace {

// The views ask the list before a caption edit starts (OnEditing may refuse it).
template <class Base>
class EditGuardedView : public Base {
public:
    explicit EditGuardedView(TListView* lv) : Base(lv), m_lv(lv) {}

protected:
    bool edit(const QModelIndex& index, QAbstractItemView::EditTrigger trigger, QEvent* event) override {
        // Calls with NoEditTriggers and edits of other columns skip the OnEditing question.
        if (trigger != QAbstractItemView::NoEditTriggers && index.isValid() && index.column() == 0) {
            TListItem* item = m_lv->Items() ? m_lv->Items()->Item(index.row()) : nullptr;
            if (!item || m_lv->GetReadOnly()) return false;
            // OnEditing gets the item and a flag that starts true. A handler clearing the flag
            // cancels the edit.
            VariantList p{ObjectVariant(item), true};
            Guarded([&] { m_lv->Fire("OnEditing", p); });
            if (!p.value(1).toBool()) return false;
        }
        return Base::edit(index, trigger, event);
    }

private:
    TListView* m_lv;
};

}  // namespace

// ---- TListColumn ------------------------------------------------------------------------------

TListColumn::TListColumn(TCollection* columns) : TCollectionItem(columns) {}

TListView* TListColumn::ListView() const {
    auto* cols = qobject_cast<TListColumns*>(Collection());
    // Null when the column sits in another kind of collection.
    return cols ? cols->Owner() : nullptr;
}

void TListColumn::SetCaption(const QString& c) {
    m_caption = c;
    Changed();
}

int TListColumn::GetWidth() const {
    // Negative stored widths are automatic. Pending row changes are flushed first, since they can
    // resize text-sized columns. Then the actual section size is read from the report view, which
    // ReportView makes if there is none.
    if (m_width >= 0) return m_width;
    TListView* lv = ListView();
    if (lv) lv->FlushChanges();
    if (lv && lv->ReportView()) return lv->ReportView()->header()->sectionSize(Index());
    return m_width;
}

void TListColumn::SetWidth(int w) {
    // Widths below −2 become −2 and widths above 100000 become 100000. The negative values select
    // the automatic sizing done in UpdateColumnWidths.
    m_width = std::clamp(w, -2, 100000);
    Changed();
}

void TListColumn::SetAlignment(TAlignment a) {
    m_alignment = a;
    Changed();
}

void TListColumn::SetAutoSize(bool v) {
    m_autoSize = v;
    Changed();
}

TListColumns::TListColumns(TListView* owner) : TCollection(owner), m_owner(owner) {
    // Any change to the collection resets the model and resizes the columns.
    connect(this, &TCollection::Changed, this, [this](QObject*) { m_owner->ColumnsChanged(); });
}

// ---- TListItem -------------------------------------------------------------------------------

namespace qlrp::vcl {

// A row's sub-items tell the row's list themselves: a connection per row would cost more
// than the row when a lookup adds thousands of them.
class ListSubItems final : public TStringList {
public:
    explicit ListSubItems(TListItem* item) : TStringList(item), m_item(item) {}

protected:
    void AfterChange() override {
        // An item's m_owner is cleared before it is deleted, so sub-item edits of a detached item
        // tell no list.
        if (m_item->m_owner) m_item->m_owner->ItemChanged(m_item, ctText);
    }

private:
    TListItem* m_item;
};

}  // namespace qlrp::vcl

TListItem::TListItem(TListView* owner) : QObject(nullptr), m_owner(owner), m_subItems(new ListSubItems(this)) {}

void TListItem::SetCaption(const QString& c) {
    if (c == m_caption) return;
    // An equal caption returns before OnChanging is asked. A refusal leaves the old caption.
    if (m_owner && !m_owner->ItemChanging(this, ctText)) return;
    m_caption = c;
    if (m_owner) {
        m_owner->ItemChanged(this, ctText);
        // When sorting by text, the new caption moves the item to its sorted place.
        if (m_owner) m_owner->Reposition(this);
    }
}

QObject* TListItem::GetSubItems() const { return m_subItems; }

void TListItem::SetSubItems(QObject* strings) { m_subItems->Assign(strings); }

void TListItem::SetImageIndex(int i) {
    if (i == m_imageIndex) return;
    if (m_owner && !m_owner->ItemChanging(this, ctImage)) return;
    m_imageIndex = i;
    if (m_owner) m_owner->ItemChanged(this, ctImage);
}

void TListItem::SetChecked(bool v) {
    if (v == m_checked) return;
    // Checked state skips OnChanging, unlike caption, image and selection.
    m_checked = v;
    if (m_owner) m_owner->ItemChanged(this, ctState);
}

void TListItem::SetSelected(bool v) {
    if (v == m_selected) return;
    if (!m_owner) {
        m_selected = v;
        return;
    }
    if (!m_owner->ItemChanging(this, ctState)) return;
    QPointer<TListItem> self(this);
    // In single-select mode, every other selected item is cleared first, each with its own
    // notification. A handler that deletes this item ends the call.
    if (v && !m_owner->GetMultiSelect()) {
        for (TListItem* other : m_owner->Items()->m_items) {
            if (other != this && other->m_selected) {
                other->m_selected = false;
                m_owner->ItemSelectionChanged(other);
                if (!self) return;
            }
        }
    }
    m_selected = v;
    m_owner->ItemSelectionChanged(this);
}

// Focus is the selection model's current index, not a flag on the item.
bool TListItem::GetFocused() const { return m_owner && m_owner->GetItemFocused() == this; }

void TListItem::SetFocused(bool v) {
    if (!m_owner) return;
    // Unfocusing acts only when this item holds the focus, so unfocusing another item leaves the
    // focus where it is.
    if (v) m_owner->SetItemFocused(this);
    else if (GetFocused()) m_owner->SetItemFocused(nullptr);
}

// A linear search through the list; −1 when the item is detached.
int TListItem::Index() const { return m_owner ? m_owner->Items()->IndexOf(this) : -1; }

void TListItem::Delete() {
    if (m_owner) m_owner->Items()->Delete(Index());
}

// ---- TListItems ------------------------------------------------------------------------------

TListItems::TListItems(TListView* owner) : TPersistent(owner), m_owner(owner) {}

TListItems::~TListItems() {
    // The list is copied and emptied first. Each item's m_owner is cleared before deletion so its
    // teardown reports nothing to the view.
    const auto items = m_items;
    m_items.clear();
    for (TListItem* it : items) {
        it->m_owner = nullptr;
        delete it;
    }
}

TListItem* TListItems::Item(int index) const {
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.at(index);
}

TListItem* TListItems::AddItem() { return Insert(Count()); }

TListItem* TListItems::Insert(int index) {
    // Out-of-range indexes clamp: −3 inserts at 0, and Count() + 5 appends.
    index = std::clamp(index, 0, Count());
    // Owned by the list, not parented to it: Qt would tell the list of every child, and
    // taking one child out of ten thousand walks them all.
    auto* item = new TListItem(m_owner);
    // ItemInserting runs before the list grows, so the model's beginInsert sees the old row count.
    // ItemInserted runs after the item is in place.
    m_owner->ItemInserting(index);
    m_items.insert(index, item);
    m_owner->ItemInserted(item);
    return item;
}

bool TListItems::Delete(int index) {
    TListItem* item = Item(index);
    if (!item) return false;
    // OnDeletion fires here, while the item is still in the list.
    m_owner->ItemRemoving(item);
    const int at = IndexOf(item);  // a handler may have moved it
    if (at < 0) return false;
    m_items.removeAt(at);
    m_owner->ItemRemoved();
    // m_owner is cleared before delete so the item's destruction notifies nothing.
    item->m_owner = nullptr;
    delete item;
    return true;
}

void TListItems::Clear() {
    if (m_items.isEmpty()) return;
    // Clearing is one batch: the model is reset at the start and end instead of hearing every
    // removal.
    BeginUpdate();
    while (!m_items.isEmpty()) {
        TListItem* item = m_items.last();
        // Items go from last to first, each announced with OnDeletion. If a handler removed the
        // item or added after it, it is no longer last, and the loop goes on with whatever is last
        // now.
        VariantList p{ObjectVariant(item)};
        Guarded([&] { m_owner->Fire("OnDeletion", p); });
        if (!m_items.isEmpty() && m_items.last() == item) {
            m_items.removeLast();
            item->m_owner = nullptr;
            delete item;
        }
    }
    EndUpdate();
}

void TListItems::BeginUpdate() {
    // Updates nest. Only the outermost BeginUpdate resets the model, and only the matching
    // EndUpdate resets again and resorts. Begin, Begin, End, End resets on the first and the last
    // call only.
    if (m_updateCount++ == 0) m_owner->ItemsReset();
}

void TListItems::EndUpdate() {
    // An unmatched EndUpdate is ignored.
    if (m_updateCount == 0) return;
    if (--m_updateCount == 0) {
        m_owner->ItemsReset();
        m_owner->ResortIfNeeded();
    }
}

bool TListItems::Assign(const QObject* source) {
    const auto* other = qobject_cast<const TListItems*>(source);
    if (!other) return false;
    if (other == this) return true;
    BeginUpdate();
    Clear();
    // Fields are copied straight into the new items, so no OnChanging or OnChange fires per field.
    // OnInsert still fires from AddItem, before the fields are set. Selection is not copied.
    for (TListItem* src : other->m_items) {
        TListItem* it = AddItem();
        it->m_caption = src->m_caption;
        it->m_subItems->SetStringList(src->m_subItems->ToStringList());
        it->m_imageIndex = src->m_imageIndex;
        it->m_stateIndex = src->m_stateIndex;
        it->m_checked = src->m_checked;
        it->m_data = src->m_data;
    }
    EndUpdate();
    return true;
}

// ---- TIconOptions ----------------------------------------------------------------------------

TIconOptions::TIconOptions(TListView* owner) : TPersistent(owner), m_owner(owner) {}

void TIconOptions::SetArrangement(TIconArrangement a) {
    m_arrangement = a;
    // iaTop lays icons out left to right and any other arrangement top to bottom. Only an existing
    // list view changes here; makeView reads the options when it creates one.
    if (m_owner->m_list) m_owner->m_list->setFlow(a == iaTop ? QListView::LeftToRight : QListView::TopToBottom);
}

void TIconOptions::SetWrapText(bool v) {
    m_wrapText = v;
    if (m_owner->m_list) m_owner->m_list->setWordWrap(v);
}

// ---- TListView --------------------------------------------------------------------------------

TListView::TListView(QObject* owner) : QWidget(nullptr), WinControl(this, owner) {
    m_columns = new TListColumns(this);
    m_items = new TListItems(this);
    m_iconOptions = new TIconOptions(this);
    m_model = new ListViewModel(this);
    m_layout = new QVBoxLayout(this);
    // The active view fills the widget through this margin-free layout.
    m_layout->setContentsMargins(0, 0, 0, 0);
    SetTabStop(true);
    SetColor(clWindow);
    setGeometry(0, 0, 250, 150);
    // A new hidden widget builds no view here; only the model is reset.
    applyViewStyle();
}

QItemSelectionModel* TListView::selectionModel() {
    // Made with the first view or the first focused item: the items hold their own
    // selection, and a list that stays hidden needs no more.
    if (!m_selection) adoptSelection(new QItemSelectionModel(m_model, this));
    return m_selection;
}

void TListView::adoptSelection(QItemSelectionModel* selection) {
    // Reparented to the list, so it lives as long as the list whichever view made it.
    selection->setParent(this);
    m_selection = selection;
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] { viewSelectionChanged(); });
    // A new selection model at once takes on the items' current flags.
    syncSelectionToView();
}

QAbstractItemView* TListView::makeView(bool report) {
    QAbstractItemView* view;
    if (report) {
        auto* tree = new EditGuardedView<QTreeView>(this);
        tree->setRootIsDecorated(false);
        tree->setItemsExpandable(false);
        tree->setUniformRowHeights(true);
        tree->setAllColumnsShowFocus(true);
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionsMovable(false);
        tree->header()->setSectionsClickable(m_columnClick);
        if (!m_showHeaders) tree->setHeaderHidden(true);
        // OnColumnClick fires for sections that have a column. If its handler destroys the list,
        // HeaderClicked is not emitted. HeaderClicked is emitted for every section while
        // ColumnClick is on.
        connect(tree->header(), &QHeaderView::sectionClicked, this, [this](int section) {
            if (!m_columnClick) return;
            if (TListColumn* c = m_columns->Column(section)) {
                QPointer<TListView> self(this);
                VariantList p{ObjectVariant(c)};
                Guarded([&] { Fire("OnColumnClick", p); });
                if (!self) return;
            }
            emit HeaderClicked(section);
        });
        m_tree = tree;
        view = tree;
    } else {
        auto* list = new EditGuardedView<QListView>(this);
        // The list view shows only the caption column.
        list->setModelColumn(0);
        list->setResizeMode(QListView::Adjust);
        list->setMovement(QListView::Static);
        list->setFlow(m_iconOptions->GetArrangement() == iaTop ? QListView::LeftToRight : QListView::TopToBottom);
        list->setWordWrap(m_iconOptions->GetWrapText());
        m_list = list;
        view = list;
    }
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(m_multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    view->setEditTriggers(m_readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::EditTriggers(QAbstractItemView::EditKeyPressed |
                                                                       QAbstractItemView::SelectedClicked));
    if (m_borderStyle == bsNone) view->setFrameShape(QFrame::NoFrame);
    // Views start hidden; attachActiveView shows the active one.
    view->setVisible(false);
    m_layout->addWidget(view);
    ViewCreated(view);
    return view;
}

TListView::~TListView() {
    // Items and columns go before the views that show them.
    m_syncing = true;
    delete m_items;
    m_items = nullptr;
}

void TListView::SetViewStyle(TViewStyle style) {
    m_viewStyle = style;
    applyViewStyle();
}

void TListView::applyViewStyle() {
    // Until the list is shown or its view asked for, only the items follow the style.
    QAbstractItemView* active = m_viewStyle == vsReport ? static_cast<QAbstractItemView*>(m_tree) : m_list;
    // A view is made only when one already exists or the list is on screen. Otherwise building
    // waits for showEvent or a view accessor.
    if (!active && (m_tree || m_list || isVisible())) active = makeView(m_viewStyle == vsReport);
    if (active) attachActiveView(active);
    // The reset makes the model's decorations and column count follow the new style.
    m_model->beginReset();
    m_model->endReset();
    syncSelectionToView();
    ColumnsChanged();
}

QAbstractItemView* TListView::ensureActiveView() {
    const bool report = m_viewStyle == vsReport;
    QAbstractItemView* active = report ? static_cast<QAbstractItemView*>(m_tree) : m_list;
    if (!active) active = makeView(report);
    // A view that was detached while the other style was active, or is hidden, is attached again.
    // Report views then get their widths, which UpdateColumnWidths skips while the tree is
    // detached.
    if (active->model() != m_model || active->isHidden()) {
        attachActiveView(active);
        if (report) UpdateColumnWidths();
    }
    return active;
}

void TListView::attachActiveView(QAbstractItemView* active) {
    const bool report = m_viewStyle == vsReport;
    QAbstractItemView* idle = report ? static_cast<QAbstractItemView*>(m_list) : m_tree;
    // Focus is read before the swap so it can be handed to the new view.
    const bool hadFocus = hasFocus() || (m_tree && m_tree->hasFocus()) || (m_list && m_list->hasFocus());
    // Only the view that shows the items follows them: the other one would otherwise
    // hear of every row added, for nothing.
    if (idle && idle->model() == m_model) idle->setModel(nullptr);
    if (active->model() != m_model) {
        active->setModel(m_model);
        // A view whose model was just set holds Qt's default selection model for it.
        QItemSelectionModel* own = active->selectionModel();
        if (!m_selection && own && own->model() == m_model) {
            // The first view's own selection becomes the list's: no second one to make.
            adoptSelection(own);
        } else {
            // Later views get the shared selection, and their own model is deleted unless it
            // already is the shared one.
            QItemSelectionModel* shared = selectionModel();
            active->setSelectionModel(shared);
            if (own != shared) delete own;
        }
    }
    if (idle) idle->setVisible(false);
    active->setVisible(true);
    // The icon size comes from a TImageList's width and height. Otherwise it falls back to 32 for
    // large icons and 16 for small ones.
    auto imageSize = [](QObject* list, int fallback) {
        auto* il = qobject_cast<TImageList*>(list);
        return il ? QSize(il->GetWidth(), il->GetHeight()) : QSize(fallback, fallback);
    };
    switch (m_viewStyle) {
    case vsIcon:
        m_list->setViewMode(QListView::IconMode);
        m_list->setFlow(m_iconOptions->GetArrangement() == iaTop ? QListView::LeftToRight : QListView::TopToBottom);
        m_list->setWrapping(true);
        m_list->setIconSize(imageSize(m_largeImages, 32));
        // Grid cells are the icon plus 40 each way, at least 76 wide: 32×32 icons give 76×72
        // cells, and 48×48 icons give 88×88.
        m_list->setGridSize(QSize(std::max(76, m_list->iconSize().width() + 40), m_list->iconSize().height() + 40));
        m_list->setWordWrap(m_iconOptions->GetWrapText());
        break;
    case vsSmallIcon:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setWrapping(true);
        // An empty grid size lets items take their natural size.
        m_list->setGridSize(QSize());
        m_list->setIconSize(imageSize(m_smallImages, 16));
        break;
    case vsList:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::TopToBottom);
        m_list->setWrapping(true);
        m_list->setGridSize(QSize());
        m_list->setIconSize(imageSize(m_smallImages, 16));
        break;
    case vsReport:
        m_tree->setIconSize(imageSize(m_smallImages, 16));
        break;
    }
    if (m_list) m_list->setMovement(QListView::Static);
    setFocusProxy(active);
    // The new view takes focus only when the list or one of its views had it.
    if (hadFocus) active->setFocus();
    // A view made while the list is on screen takes its place now, not at the next turn
    // of the event loop: the first paint may come before that.
    m_layout->activate();
}

void TListView::showEvent(QShowEvent* e) {
    // A list filled while hidden builds and attaches its view here, on first show.
    ensureActiveView();
    QWidget::showEvent(e);
}

QWidget* TListView::ActiveView() const { return const_cast<TListView*>(this)->ensureActiveView(); }

QTreeView* TListView::ReportView() const {
    auto* self = const_cast<TListView*>(this);
    // In report style the tree is the active view and gets attached. Otherwise it is made but left
    // hidden and detached, so it has no model.
    if (m_viewStyle == vsReport) self->ensureActiveView();
    else if (!m_tree) self->makeView(true);
    return m_tree;
}

QListView* TListView::IconView() const {
    auto* self = const_cast<TListView*>(this);
    // The list view follows the same rule for the non-report styles.
    if (m_viewStyle != vsReport) self->ensureActiveView();
    else if (!m_list) self->makeView(false);
    return m_list;
}

QObject* TListView::GetColumns() const { return m_columns; }
// Within one update, copies each source column's caption, stored width (keeping the automatic
// modes) and alignment.
void TListView::SetColumns(QObject* columns) {
    auto* src = qobject_cast<TListColumns*>(columns);
    if (!src || src == m_columns) return;
    m_columns->BeginUpdate();
    m_columns->Clear();
    for (int i = 0; i < src->Count(); ++i) {
        TListColumn* c = m_columns->AddColumn();
        TListColumn* s = src->Column(i);
        c->SetCaption(s->GetCaption());
        c->SetWidth(s->StoredWidth());
        c->SetAlignment(s->GetAlignment());
    }
    m_columns->EndUpdate();
}

QObject* TListView::GetItems() const { return m_items; }
void TListView::SetItems(QObject* items) { m_items->Assign(items); }
QObject* TListView::GetIconOptions() const { return m_iconOptions; }
void TListView::SetIconOptions(QObject* options) {
    if (auto* o = qobject_cast<TIconOptions*>(options); o && o != m_iconOptions) {
        m_iconOptions->SetArrangement(o->GetArrangement());
        m_iconOptions->SetAutoArrange(o->GetAutoArrange());
        m_iconOptions->SetWrapText(o->GetWrapText());
    }
}

QObject* TListView::GetSelected() const {
    if (!m_items) return nullptr;
    // Returns the first selected item in list order.
    for (TListItem* it : m_items->m_items) {
        if (it->m_selected) return it;
    }
    return nullptr;
}

void TListView::SetSelected(QObject* item) {
    auto* it = qobject_cast<TListItem*>(item);
    // A null object, a non-item or an item of another list clears the selection.
    if (it && it->m_owner == this) {
        it->SetSelected(true);
        return;
    }
    ClearSelection();
}

QObject* TListView::GetItemFocused() const {
    // Without a selection model, no item has been focused yet.
    if (!m_selection) return nullptr;
    const QModelIndex cur = m_selection->currentIndex();
    return cur.isValid() ? m_items->Item(cur.row()) : nullptr;
}

void TListView::SetItemFocused(QObject* item) {
    auto* it = qobject_cast<TListItem*>(item);
    const bool was = m_syncing;
    m_syncing = true;
    // NoUpdate moves only the current index and leaves the selection as it is. m_syncing is
    // restored to its old value, so nested calls keep the outer state.
    if (it && it->m_owner == this) selectionModel()->setCurrentIndex(m_model->index(it->Index(), 0), QItemSelectionModel::NoUpdate);
    else if (m_selection) m_selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_syncing = was;
}

int TListView::GetItemIndex() const {
    TListItem* it = Selected();
    return it ? it->Index() : -1;
}

void TListView::SetItemIndex(int index) {
    TListItem* it = m_items->Item(index);
    if (!it) {
        ClearSelection();
        return;
    }
    // In multi-select mode every other item is deselected one by one. In single-select mode
    // SetSelected already does that.
    if (m_multiSelect) {
        for (TListItem* other : m_items->m_items) {
            if (other != it) other->SetSelected(false);
        }
    }
    it->SetSelected(true);
    SetItemFocused(it);
}

int TListView::GetSelCount() const {
    int n = 0;
    for (TListItem* it : m_items->m_items) n += it->m_selected ? 1 : 0;
    return n;
}

void TListView::ClearSelection() {
    // Works on a copy, so handlers that add or remove items do not disturb the loop.
    const auto items = m_items->m_items;
    for (TListItem* it : items) it->SetSelected(false);
}

void TListView::SelectAll() {
    // Does nothing in single-select mode.
    if (!m_multiSelect) return;
    const auto items = m_items->m_items;
    for (TListItem* it : items) it->SetSelected(true);
}

void TListView::SetSortType(TSortType t) {
    m_sortType = t;
    // Switching to a text sort reorders at once. Other types keep the current order.
    ResortIfNeeded();
}

void TListView::SetMultiSelect(bool v) {
    m_multiSelect = v;
    const auto mode = v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    if (m_tree) m_tree->setSelectionMode(mode);
    if (m_list) m_list->setSelectionMode(mode);
}

void TListView::SetReadOnly(bool v) {
    m_readOnly = v;
    const auto triggers = v ? QAbstractItemView::NoEditTriggers
                            : QAbstractItemView::EditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    if (m_tree) m_tree->setEditTriggers(triggers);
    if (m_list) m_list->setEditTriggers(triggers);
}

void TListView::SetShowColumnHeaders(bool v) {
    m_showHeaders = v;
    if (m_tree) m_tree->setHeaderHidden(!v);
}

void TListView::SetColumnClick(bool v) {
    m_columnClick = v;
    if (m_tree) m_tree->header()->setSectionsClickable(v);
}

void TListView::SetCheckboxes(bool v) {
    m_checkboxes = v;
    ItemsReset();
}

void TListView::SetLargeImages(QObject* list) {
    m_largeImages = list;
    applyViewStyle();
}

void TListView::SetSmallImages(QObject* list) {
    m_smallImages = list;
    applyViewStyle();
}

void TListView::SetBorderStyle(TFormBorderStyle s) {
    m_borderStyle = s;
    const auto shape = s == bsNone ? QFrame::NoFrame : QFrame::StyledPanel;
    if (m_tree) m_tree->setFrameShape(shape);
    if (m_list) m_list->setFrameShape(shape);
}

int TListView::CompareItems(TListItem* a, TListItem* b) {
    VariantList p{ObjectVariant(a), ObjectVariant(b), 0, 0};
    // OnCompare gets both items and two more values. When Fire reports a handler, the fourth value
    // is the result: negative puts a first. Otherwise captions compare by locale.
    if (Fire("OnCompare", p)) return p.value(3).toInt();
    return QString::localeAwareCompare(a->GetCaption(), b->GetCaption());
}

bool TListView::CustomSort(const CompareFn& compare) {
    // A nested sort, such as a compare handler calling AlphaSort, returns false.
    if (!compare || m_sorting) return false;
    m_sorting = true;
    // Focus is kept by pointer because rows move. The QPointer drops it if a compare handler
    // deletes the item.
    QPointer<TListItem> focused = static_cast<TListItem*>(GetItemFocused());
    m_model->beginReset();
    std::stable_sort(m_items->m_items.begin(), m_items->m_items.end(),
                     [&](TListItem* a, TListItem* b) { return compare(a, b) < 0; });
    m_model->endReset();
    // The reset drops the view's selection, so the items' flags are pushed back.
    syncSelectionToView();
    if (focused) SetItemFocused(focused);
    m_sorting = false;
    return true;
}

bool TListView::AlphaSort() {
    return CustomSort([this](TListItem* a, TListItem* b) { return CompareItems(a, b); });
}

void TListView::SortByColumn(int column, bool ascending) {
    // m_sortColumn records the column, never below 0.
    m_sortColumn = std::max(0, column);
    m_sortAscending = ascending;
    auto text = [](TListItem* it, int col) { return col == 0 ? it->GetCaption() : it->SubItems()->Strings(col - 1); };
    CustomSort([=](TListItem* a, TListItem* b) {
        // The comparison ignores case. Ties on a sub-item column fall back to the caption.
        // Descending negates the result: "b" against "a" gives a positive value, which becomes
        // negative, so "b" sorts first.
        int r = QString::localeAwareCompare(text(a, column).toLower(), text(b, column).toLower());
        if (r == 0 && column != 0) r = QString::localeAwareCompare(a->GetCaption().toLower(), b->GetCaption().toLower());
        return ascending ? r : -r;
    });
}

void TListView::Reposition(TListItem* item) {
    // Skipped during a sort, during a batch (EndUpdate resorts then) and for detached items.
    if (m_sorting || IsUpdating() || !m_items || !item || item->m_owner != this) return;
    if (m_sortType != stText && m_sortType != stBoth) return;
    // The others are in order already: one binary search puts this one among them,
    // after those that compare equal.
    QList<TListItem*>& list = m_items->m_items;
    const int from = int(list.indexOf(item));
    if (from < 0) return;
    const int others = int(list.size()) - 1;
    // other(k) reads the list as if the item were taken out: with from = 2, k = 0, 1, 2 map to
    // rows 0, 1, 3.
    auto other = [&](int k) { return list.at(k < from ? k : k + 1); };
    int lo = 0;
    int hi = others;
    // m_sorting stays set while OnCompare runs, so caption changes made inside it do not
    // reposition recursively.
    m_sorting = true;
    // This finds the first other item that compares greater. Item "c" among "a", "b", "c", "d"
    // ends at 3, after the existing "c".
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (CompareItems(item, other(mid)) < 0) hi = mid;
        else lo = mid + 1;
    }
    m_sorting = false;
    // lo counts the places among the others, which is the final index the move needs.
    const int to = lo;
    if (to == from || !m_items) return;
    if (m_changedFirst >= 0) {
        // A pending repaint range grows to cover both ends of the move.
        m_changedFirst = std::min({m_changedFirst, from, to});
        m_changedLast = std::max({m_changedLast, from, to});
    }
    // The list moves only when the model accepts the move.
    if (m_model->beginMove(from, to)) {
        list.move(from, to);
        m_model->endMove();
    }
}

void TListView::ResortIfNeeded() {
    if (m_sorting || IsUpdating() || !m_items) return;
    if (m_sortType == stText || m_sortType == stBoth) AlphaSort();
}

TListItem* TListView::FindCaption(int startIndex, const QString& text, bool partial, bool inclusive) const {
    const int n = m_items->Count();
    // Inclusive starts at startIndex, otherwise after it, and never below 0: startIndex −1, not
    // inclusive, starts at row 0.
    for (int i = std::max(0, inclusive ? startIndex : startIndex + 1); i < n; ++i) {
        TListItem* it = m_items->Item(i);
        // Partial means a case-insensitive prefix. Otherwise the whole caption must match,
        // ignoring case.
        const bool hit = partial ? it->GetCaption().startsWith(text, Qt::CaseInsensitive)
                                 : it->GetCaption().compare(text, Qt::CaseInsensitive) == 0;
        if (hit) return it;
    }
    return nullptr;
}

TListItem* TListView::GetItemAt(int x, int y) const {
    auto* view = static_cast<QAbstractItemView*>(ActiveView());
    // x and y are in the list's coordinates, mapped into the active view's viewport. The view is
    // made first if needed.
    const QPoint p = view->viewport()->mapFrom(this, QPoint(x, y));
    const QModelIndex idx = view->indexAt(p);
    return idx.isValid() ? m_items->Item(idx.row()) : nullptr;
}

void TListView::EditCaption(TListItem* item) {
    if (!item || item->m_owner != this || m_readOnly) return;
    auto* view = static_cast<QAbstractItemView*>(ActiveView());
    // Goes through EditGuardedView, so OnEditing can still refuse.
    view->edit(m_model->index(item->Index(), 0));
}

void TListView::UpdateColumnWidths() {
    // A list without its report view yet sizes the columns when the view is made.
    if (!m_tree || m_tree->model() != m_model) return;
    QHeaderView* header = m_tree->header();
    const QFontMetrics fm(header->font());
    for (int i = 0; i < m_columns->Count(); ++i) {
        TListColumn* c = m_columns->Column(i);
        const int w = c->StoredWidth();
        // Widths of 0 or more are set as stored, and ColumnTextWidth fits the contents. Any other
        // negative width is the caption's width plus 16, so a 60-pixel caption gives 76.
        if (w >= 0) header->resizeSection(i, w);
        else if (w == TListColumn::ColumnTextWidth) m_tree->resizeColumnToContents(i);
        else header->resizeSection(i, fm.horizontalAdvance(c->GetCaption()) + 16);
    }
}

void TListView::ColumnsChanged() {
    // m_items is null during destruction, so column changes are ignored then.
    if (!m_items) return;
    m_model->beginReset();
    m_model->endReset();
    syncSelectionToView();
    UpdateColumnWidths();
}

void TListView::ItemsReset() {
    // m_contentRevision counts content changes: resets, inserts, removals and non-state item
    // changes.
    ++m_contentRevision;
    if (!m_items) return;
    m_model->beginReset();
    m_model->endReset();
    syncSelectionToView();
}

bool TListView::IsUpdating() const { return m_items && m_items->m_updateCount > 0; }

void TListView::ItemInserting(int index) {
    // Rows at or after the new one move down by one.
    if (m_changedFirst >= 0) {
        // With 3..5 pending, an insert at 4 gives 3..6 and an insert at 2 gives 4..6.
        if (index <= m_changedLast) ++m_changedLast;
        if (index <= m_changedFirst) ++m_changedFirst;
    }
    // During a batch the model hears nothing; EndUpdate resets it instead.
    if (!IsUpdating()) m_model->beginInsert(index);
}

void TListView::ItemInserted(TListItem* item) {
    ++m_contentRevision;
    if (!IsUpdating()) m_model->endInsert();
    if (!HasEvent("OnInsert")) return;
    VariantList p{itemVariant(item)};
    Guarded([&] { Fire("OnInsert", p); });
}

void TListView::ItemRemoving(TListItem* item) {
    if (HasEvent("OnDeletion")) {
        VariantList p{ObjectVariant(item)};
        Guarded([&] { Fire("OnDeletion", p); });
    }
    // The row is read after OnDeletion, since the handler may move or remove the item. −1 skips
    // the model notice.
    const int row = m_items->IndexOf(item);
    if (row >= 0 && m_changedFirst >= 0) {
        // Later rows shift up, and an emptied range is cleared. With 4..4 pending, removing row 4
        // gives last 3 below first 4, so the range resets to −1.
        if (row <= m_changedLast) --m_changedLast;
        if (row < m_changedFirst) --m_changedFirst;
        if (m_changedLast < m_changedFirst) m_changedFirst = m_changedLast = -1;
    }
    if (!IsUpdating() && row >= 0) m_model->beginRemove(row);
}

void TListView::ItemRemoved() {
    ++m_contentRevision;
    if (!IsUpdating()) m_model->endRemove();
}

bool TListView::ItemChanging(TListItem* item, TItemChange change) {
    // Without a handler, the change is allowed. A handler refuses by clearing the third value.
    if (!HasEvent("OnChanging")) return true;
    VariantList p{itemVariant(item), int(change), true};
    if (!Fire("OnChanging", p)) return true;
    return p.value(2).toBool();
}

void TListView::ItemChanged(TListItem* item, TItemChange change) {
    if (change != ctState) ++m_contentRevision;
    if (!m_items || IsUpdating()) return;
    // Repaints are collected rather than sent. Non-state changes also mark text for remeasuring
    // text-sized columns.
    markChanged(item->Index(), change != ctState);
    if (!HasEvent("OnChange")) return;
    VariantList p{itemVariant(item), int(change)};
    Guarded([&] { Fire("OnChange", p); });
}

qlrp::Variant TListView::itemVariant(TListItem* item) {
    // The events of one row come in a burst (inserted, caption, sub-items): they share one
    // late-bound object instead of making one each.
    if (VariantObject(m_recentItem) != item) m_recentItem = ObjectVariant(item);
    return m_recentItem;
}

void TListView::markChanged(int row, bool text) {
    if (row < 0) return;
    m_changedFirst = m_changedFirst < 0 ? row : std::min(m_changedFirst, row);
    m_changedLast = std::max(m_changedLast, row);
    m_textChanged |= text;
    // One queued flush per turn of the event loop covers all changes marked until then.
    if (m_flushPosted) return;
    m_flushPosted = true;
    QMetaObject::invokeMethod(this, [this] { FlushChanges(); }, Qt::QueuedConnection);
}

void TListView::FlushChanges() {
    m_flushPosted = false;
    if (!m_items) return;
    const int first = m_changedFirst;
    // The range is clamped to the current count, since rows may have been removed after they were
    // marked.
    const int last = std::min(m_changedLast, m_items->Count() - 1);
    const bool text = m_textChanged;
    m_changedFirst = m_changedLast = -1;
    m_textChanged = false;
    if (first >= 0 && first <= last)
        m_model->rowsChanged(first, last);
    if (text && m_columns) {
        bool autoCols = false;
        // Only columns sized to their text need measuring again after text changes.
        for (int i = 0; i < m_columns->Count(); ++i) autoCols |= m_columns->Column(i)->StoredWidth() == TListColumn::ColumnTextWidth;
        if (autoCols) UpdateColumnWidths();
    }
}

void TListView::ItemSelectionChanged(TListItem* item) {
    // The view is synced first, so handlers see the selection as the items hold it.
    syncSelectionToView();
    QPointer<TListItem> guard(item);
    if (HasEvent("OnChange")) {
        VariantList change{ObjectVariant(item), int(ctState)};
        Guarded([&] { Fire("OnChange", change); });
        // If a handler deleted the item, OnSelectItem is skipped.
        if (!guard) return;
    }
    if (!HasEvent("OnSelectItem")) return;
    VariantList select{ObjectVariant(item), item->m_selected};
    Guarded([&] { Fire("OnSelectItem", select); });
}

void TListView::syncSelectionToView() {
    if (!m_items || !m_selection) return;
    const bool was = m_syncing;
    m_syncing = true;
    QItemSelection sel;
    // Each selected item covers its whole row, from column 0 to the last.
    const int cols = m_model->columnCount() - 1;
    for (int i = 0; i < m_items->Count(); ++i) {
        if (m_items->m_items.at(i)->m_selected) sel.select(m_model->index(i, 0), m_model->index(i, cols));
    }
    // ClearAndSelect replaces the view selection with exactly the items' flags. m_syncing keeps
    // the resulting signal from being read back as a user change.
    m_selection->select(sel, QItemSelectionModel::ClearAndSelect);
    m_syncing = was;
}

void TListView::viewSelectionChanged() {
    if (m_syncing || !m_items) return;
    // The user changed the selection in the view: items take it over, each change asked
    // for (OnChanging) and told (OnChange, OnSelectItem), deselections first.
    bool refused = false;
    QList<QPointer<TListItem>> gone;
    QList<QPointer<TListItem>> come;
    // Differences are collected first, as QPointers, because handlers may delete items while later
    // ones are processed.
    for (int i = 0; i < m_items->Count(); ++i) {
        TListItem* it = m_items->m_items.at(i);
        const bool sel = m_selection->isRowSelected(i, QModelIndex());
        if (sel != it->m_selected) (sel ? come : gone).append(it);
    }
    // Deselections come before selections, so in single-select mode OnSelectItem(false) fires
    // before OnSelectItem(true).
    for (const auto& list : {gone, come}) {
        for (const auto& it : list) {
            if (!it || !m_items) continue;
            // A refused item keeps its flag. After the loop the view is reset to the flags,
            // undoing the refused part of the user's change.
            if (!ItemChanging(it, ctState)) {
                refused = true;
                continue;
            }
            // The flag is flipped directly, not through SetSelected, which would sync the view and
            // clear other items again.
            it->m_selected = !it->m_selected;
            QPointer<TListItem> guard(it);
            VariantList change{ObjectVariant(it), int(ctState)};
            Guarded([&] { Fire("OnChange", change); });
            if (!guard) continue;
            VariantList select{ObjectVariant(it), it->m_selected};
            Guarded([&] { Fire("OnSelectItem", select); });
        }
    }
    if (refused) syncSelectionToView();
}
