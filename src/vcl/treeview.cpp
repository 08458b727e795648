/*
 * Tree nodes over a QTreeWidget. Each TTreeNode owns one widget item and stores its own address in
 * that item under a private role, so widget callbacks can find the node. TTreeNodes keeps the tree
 * as root and child lists, builds a depth-first order only when counts or absolute indexes need
 * it, and drops that order on every insert or delete. TTreeView forwards current-item changes and
 * in-place edits to OnChanging, OnChange and OnEdited, and tells OnDeletion before nodes go.
 * Changes made from code raise m_syncing around widget calls, so their signals are not taken for
 * user actions.
 */
#include "vcl/treeview.h"

#include "vcl/classes.h"

#include <QHeaderView>

using namespace qlrp::vcl;
using qlrp::VariantList;

namespace {
// Item data role that holds the owning node's address; every item of this view carries it in
// column 0.
constexpr int kNodeRole = Qt::UserRole + 7;
}

// ---- TTreeNode ----------------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeNodes* owner, TTreeNode* parent)
    : QObject(nullptr), m_owner(owner), m_parent(parent), m_item(new QTreeWidgetItem) {
    // NodeOf reads this back to map a widget item to its node.
    m_item->setData(0, kNodeRole, QVariant::fromValue(quintptr(this)));
    // Every item can be edited in place; SetReadOnly decides which triggers start an edit.
    m_item->setFlags(m_item->flags() | Qt::ItemIsEditable);
}

TTreeNode::~TTreeNode() {
    // Children first: deleting a widget item deletes its child items with it.
    const auto children = m_children;
    // Clearing first leaves no pointers to deleted children in m_children while the deletes run.
    m_children.clear();
    qDeleteAll(children);
    delete m_item;
}

void TTreeNode::SetText(const QString& text) {
    m_text = text;
    TTreeView* tv = m_owner ? m_owner->Owner() : nullptr;
    // m_syncing is up during setText, so itemChanged does not take the new text for a user edit.
    // The old value is put back rather than cleared, so a rename made inside another quiet step
    // keeps that step quiet.
    const bool was = tv ? tv->m_syncing : false;
    if (tv) tv->m_syncing = true;
    m_item->setText(0, text);
    if (tv) tv->m_syncing = was;
}

// The expanded state lives only in the widget item.
bool TTreeNode::GetExpanded() const { return m_item->isExpanded(); }
void TTreeNode::SetExpanded(bool v) { m_item->setExpanded(v); }

// A node counts as selected exactly when it is its view's current node.
bool TTreeNode::GetSelected() const { return m_owner && m_owner->Owner() && m_owner->Owner()->Selected() == this; }

void TTreeNode::SetSelected(bool v) {
    TTreeView* tv = m_owner ? m_owner->Owner() : nullptr;
    if (!tv) return;
    // Deselecting clears the view only when this node is the current one.
    if (v) tv->SetSelected(this);
    else if (GetSelected()) tv->SetSelected(nullptr);
}

int TTreeNode::Level() const {
    int level = 0;
    // Roots are level 0; for example, a child of a child of a root is level 2.
    for (TTreeNode* p = m_parent; p; p = p->m_parent) ++level;
    return level;
}

int TTreeNode::Index() const {
    // The position among siblings, or among the roots when there is no parent; -1 if the node is
    // not found.
    const QList<TTreeNode*>& siblings = m_parent ? m_parent->m_children : m_owner->m_roots;
    return int(siblings.indexOf(const_cast<TTreeNode*>(this)));
}

// The position in depth-first order over the whole tree: a root, then all its descendants, then
// the next root. For example, with roots A (child A1) and B, A is 0, A1 is 1 and B is 2.
int TTreeNode::AbsoluteIndex() const { return m_owner ? int(m_owner->order().indexOf(const_cast<TTreeNode*>(this))) : -1; }

void TTreeNode::Delete() {
    if (m_owner) m_owner->Delete(this);
}

// ---- TTreeNodes ---------------------------------------------------------------------------

TTreeNodes::TTreeNodes(TTreeView* owner) : TPersistent(owner), m_owner(owner) {}

TTreeNodes::~TTreeNodes() {
    const auto roots = m_roots;
    m_roots.clear();
    m_orderValid = false;
    qDeleteAll(roots);
}

const QList<TTreeNode*>& TTreeNodes::order() const {
    if (m_orderValid) return m_order;
    m_order.clear();
    // Depth first without recursion: a description may nest nodes deeply.
    QList<TTreeNode*> stack(m_roots.crbegin(), m_roots.crend());
    while (!stack.isEmpty()) {
        TTreeNode* n = stack.takeLast();
        m_order.append(n);
        for (auto it = n->m_children.crbegin(); it != n->m_children.crend(); ++it) stack.append(*it);
    }
    m_orderValid = true;
    return m_order;
}

// Count and Item rebuild the order once after any change, then reuse it.
int TTreeNodes::Count() const { return int(order().size()); }

TTreeNode* TTreeNodes::Item(int index) const {
    const QList<TTreeNode*>& all = order();
    return index >= 0 && index < all.size() ? all.at(index) : nullptr;
}

TTreeNode* TTreeNodes::insertNode(TTreeNode* parent, int position, const QString& text) {
    QList<TTreeNode*>& siblings = siblingsOf(parent);
    // Positions out of range are clamped; for example, position 10 among 3 siblings appends at 3,
    // and -1 inserts first.
    position = std::clamp(position, 0, int(siblings.size()));
    auto* node = new TTreeNode(this, parent);
    node->m_text = text;
    node->m_item->setText(0, text);
    siblings.insert(position, node);
    // Any change to the structure drops the cached order.
    m_orderValid = false;
    const bool was = m_owner->m_syncing;
    // The widget insert runs quiet, so the currentItemChanged and itemChanged handlers ignore it.
    m_owner->m_syncing = true;
    if (parent) parent->m_item->insertChild(position, node->m_item);
    else m_owner->insertTopLevelItem(position, node->m_item);
    m_owner->m_syncing = was;
    return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const QString& text) {
    // Appends after the last sibling of the given node; a null sibling adds a new root at the end.
    TTreeNode* parent = sibling ? sibling->m_parent : nullptr;
    return insertNode(parent, int(siblingsOf(parent).size()), text);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const QString& text) {
    return insertNode(sibling ? sibling->m_parent : nullptr, 0, text);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const QString& text) {
    // A null or foreign sibling adds a root at the end. Otherwise the new node takes the sibling's
    // place and pushes it one down.
    if (!sibling || sibling->m_owner != this) return insertNode(nullptr, int(m_roots.size()), text);
    return insertNode(sibling->m_parent, sibling->Index(), text);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const QString& text) {
    // A parent from another node list gives null; a null parent makes a root.
    if (parent && parent->m_owner != this) return nullptr;
    return insertNode(parent, int(siblingsOf(parent).size()), text);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const QString& text) {
    if (parent && parent->m_owner != this) return nullptr;
    return insertNode(parent, 0, text);
}

void TTreeNodes::Delete(TTreeNode* node) {
    if (!node || node->m_owner != this) return;
    QPointer<TTreeNode> guard(node);
    // OnDeletion runs for the node and all its descendants before any of them is removed, and the
    // current node is dropped if it is among them.
    m_owner->nodeRemoving(node);
    if (!guard) return;  // a handler took it already
    // The node is unlinked before it is deleted. Its destructor then frees its subtree and widget
    // item, and deleting a widget item also takes it out of the tree widget.
    siblingsOf(node->m_parent).removeOne(node);
    m_orderValid = false;
    const bool was = m_owner->m_syncing;
    m_owner->m_syncing = true;
    delete node;
    m_owner->m_syncing = was;
}

void TTreeNodes::Clear() {
    // Roots go from the last one to the first inside one update bracket, so the widget repaints
    // only once.
    BeginUpdate();
    while (!m_roots.isEmpty()) {
        const qsizetype before = m_roots.size();
        Delete(m_roots.last());
        if (m_roots.size() == before) m_roots.removeLast();  // never loop on a node that stays
    }
    EndUpdate();
}

void TTreeNodes::BeginUpdate() {
    if (m_updateCount++ == 0) m_owner->setUpdatesEnabled(false);
}

void TTreeNodes::EndUpdate() {
    // An unmatched EndUpdate is ignored, and only the outermost pair turns repainting off and on.
    // For example, Assign calls BeginUpdate and then Clear does too: the count goes 1, 2, 1, 0,
    // and updates resume only at 0.
    if (m_updateCount == 0) return;
    if (--m_updateCount == 0) m_owner->setUpdatesEnabled(true);
}

bool TTreeNodes::Assign(const QObject* source) {
    const auto* other = qobject_cast<const TTreeNodes*>(source);
    if (!other) return false;
    // Assigning a list to itself changes nothing; anything that is not a node list is refused.
    if (other == this) return true;
    BeginUpdate();
    Clear();
    // Copies level by level, keeping each copy beside its original.
    QList<std::pair<const TTreeNode*, TTreeNode*>> work;
    for (const TTreeNode* root : other->m_roots) work.append({root, nullptr});
    // work grows while it is read, breadth first. Each entry pairs a source node with the copy
    // that becomes its parent, so copies land in order under the right parents. Text, image
    // indexes and data are copied; expansion and selection are not.
    for (qsizetype i = 0; i < work.size(); ++i) {
        const auto [src, parent] = work.at(i);
        TTreeNode* copy = AddChild(parent, src->m_text);
        copy->m_imageIndex = src->m_imageIndex;
        copy->m_selectedIndex = src->m_selectedIndex;
        copy->m_stateIndex = src->m_stateIndex;
        copy->m_data = src->m_data;
        for (const TTreeNode* child : src->m_children) work.append({child, copy});
    }
    EndUpdate();
    return true;
}

// ---- TTreeView ----------------------------------------------------------------------------

TTreeView::TTreeView(QObject* owner) : QTreeWidget(nullptr), WinControl(this, owner) {
    m_nodes = new TTreeNodes(this);
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    SetTabStop(true);
    SetColor(clWindow);
    setGeometry(0, 0, 121, 97);
    // Views are editable by default.
    SetReadOnly(false);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        if (m_syncing) return;
        // A null item, such as when the current item is cleared, maps to a null node.
        TTreeNode* node = NodeOf(now);
        // Moving to the node that is already current fires nothing.
        if (node == m_current) return;
        // OnChanging may refuse: the old node comes back.
        VariantList ask{ObjectVariant(node), true};
        Guarded([&] { Fire("OnChanging", ask); });
        if (!ask.value(1).toBool()) {
            m_syncing = true;
            // The old item is put back quietly, so this handler does not fire again.
            setCurrentItem(before);
            m_syncing = false;
            return;
        }
        m_current = node;
        VariantList told{ObjectVariant(node)};
        Guarded([&] { Fire("OnChange", told); });
    });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        TTreeNode* node = NodeOf(item);
        // Only user edits of column 0 that really change the text reach OnEdited. SetText raises
        // m_syncing, so renames made from code never arrive here.
        if (m_syncing || column != 0 || !node || item->text(0) == node->m_text) return;
        // The user edited the text: OnEdited sees it and may change it.
        VariantList p{ObjectVariant(node), item->text(0)};
        // OnEdited may delete the node, and the guard then skips writing the text back. Whatever
        // text the handler leaves in the second parameter becomes the node's text, which may undo
        // the edit.
        QPointer<TTreeNode> guard(node);
        Guarded([&] { Fire("OnEdited", p); });
        if (guard) guard->SetText(p.value(1).toString());
    });
}

TTreeView::~TTreeView() {
    // The nodes go while the widget items they own still stand.
    m_syncing = true;
    delete m_nodes;
    m_nodes = nullptr;
}

QObject* TTreeView::GetItems() const { return m_nodes; }
// Copies from another node list through TTreeNodes::Assign.
void TTreeView::SetItems(QObject* items) { m_nodes->Assign(items); }

QObject* TTreeView::GetSelected() const { return m_current.data(); }

void TTreeView::SetSelected(QObject* node) {
    auto* n = qobject_cast<TTreeNode*>(node);
    // Nodes of another view are ignored. A null node clears the current node; neither case fires
    // OnChanging or OnChange.
    if (n && n->m_owner != m_nodes) return;
    m_syncing = true;
    setCurrentItem(n ? n->m_item : nullptr);
    m_syncing = false;
    m_current = n;
}

void TTreeView::SetReadOnly(bool v) {
    m_readOnly = v;
    // An editable view starts an edit with the edit key or a click on an item that is already
    // selected.
    setEditTriggers(v ? QAbstractItemView::NoEditTriggers
                      : QAbstractItemView::EditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked));
}

TTreeNode* TTreeView::NodeOf(const QTreeWidgetItem* item) const {
    // Items of another widget map to null.
    if (!item || item->treeWidget() != this) return nullptr;
    return reinterpret_cast<TTreeNode*>(item->data(0, kNodeRole).value<quintptr>());
}

void TTreeView::nodeRemoving(TTreeNode* node) {
    // Children are told before their parent, as they go first.
    QList<QPointer<TTreeNode>> gone;
    QList<TTreeNode*> stack{node};
    bool current = false;
    while (!stack.isEmpty()) {
        TTreeNode* n = stack.takeLast();
        // Prepending as nodes come off the depth-first stack puts descendants before their
        // ancestors; for example, A with children B and C gives B, C, A.
        gone.prepend(n);
        current |= n == m_current;
        stack.append(n->m_children);
    }
    // The current node is cleared first, so OnDeletion handlers never see a node that is about to
    // go as Selected.
    if (current) m_current = nullptr;
    if (!HasEvent("OnDeletion")) return;
    for (const QPointer<TTreeNode>& n : std::as_const(gone)) {
        // A node deleted by an earlier handler is skipped.
        if (!n) continue;
        VariantList p{ObjectVariant(n.data())};
        Guarded([&] { Fire("OnDeletion", p); });
    }
}
