#pragma once

// Tree views: nodes with texts under nodes, shown by a Qt tree widget. Nodes are
// addressed as the original does, by their place in node order (a node, then its
// children, then its next sibling), which language files use (Items_0.Text).

#include "core/export.h"
#include "vcl/controls.h"

#include <QTreeWidget>

QLRP_INTERFACE_BEGIN

class TTreeNodes;
class TTreeView;

class TTreeNode : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(int ImageIndex READ GetImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int SelectedIndex READ GetSelectedIndex WRITE SetSelectedIndex)
    Q_PROPERTY(int StateIndex READ GetStateIndex WRITE SetStateIndex)
    Q_PROPERTY(bool Expanded READ GetExpanded WRITE SetExpanded)
    Q_PROPERTY(bool Selected READ GetSelected WRITE SetSelected)
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(int Level READ Level)
    Q_PROPERTY(int Index READ Index)
    Q_PROPERTY(int AbsoluteIndex READ AbsoluteIndex)
public:
    ~TTreeNode() override;

    QString GetText() const { return m_text; }
    void SetText(const QString& text);
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int i) { m_imageIndex = i; }
    int GetSelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int i) { m_selectedIndex = i; }
    int GetStateIndex() const { return m_stateIndex; }
    void SetStateIndex(int i) { m_stateIndex = i; }
    bool GetExpanded() const;
    void SetExpanded(bool v);
    bool GetSelected() const;
    void SetSelected(bool v);
    // The children, in order.
    int Count() const { return int(m_children.size()); }
    Q_INVOKABLE QObject* Item(int index) const { return Child(index); }
    TTreeNode* Child(int index) const { return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr; }
    TTreeNode* Parent() const { return m_parent; }
    // Depth below the top level (0 for a top-level node), place among its siblings, and
    // place in node order.
    int Level() const;
    int Index() const;
    int AbsoluteIndex() const;
    void* Data() const { return m_data; }
    void SetData(void* data) { m_data = data; }
    TTreeNodes* Owner() const { return m_owner; }
    QTreeWidgetItem* WidgetItem() const { return m_item; }
    void Delete();

private:
    friend class TTreeNodes;
    friend class TTreeView;
    TTreeNode(TTreeNodes* owner, TTreeNode* parent);

    TTreeNodes* m_owner;
    TTreeNode* m_parent;
    QList<TTreeNode*> m_children;
    QTreeWidgetItem* m_item;
    QString m_text;
    int m_imageIndex = -1;
    int m_selectedIndex = -1;
    int m_stateIndex = -1;
    void* m_data = nullptr;
};

class TTreeNodes : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
public:
    explicit TTreeNodes(TTreeView* owner);
    ~TTreeNodes() override;

    // All nodes, at every level.
    int Count() const;
    // Node `index` in node order; nullptr outside.
    Q_INVOKABLE QObject* Items(int index) const { return Item(index); }
    TTreeNode* Item(int index) const;
    TTreeNode* GetFirstNode() const { return m_roots.value(0); }
    // A node after the last sibling of `sibling` (at the top level when it is nullptr).
    TTreeNode* Add(TTreeNode* sibling, const QString& text);
    // A node before the first sibling of `sibling`.
    TTreeNode* AddFirst(TTreeNode* sibling, const QString& text);
    // A node just before `sibling` (at the end of the top level when it is nullptr).
    TTreeNode* Insert(TTreeNode* sibling, const QString& text);
    // The last, or the first, child of `parent` (a top-level node when it is nullptr).
    TTreeNode* AddChild(TTreeNode* parent, const QString& text);
    TTreeNode* AddChildFirst(TTreeNode* parent, const QString& text);
    // Removes the node with its children (OnDeletion hears each, children first).
    void Delete(TTreeNode* node);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    bool Assign(const QObject* source) override;
    TTreeView* Owner() const { return m_owner; }

private:
    friend class TTreeNode;
    TTreeNode* insertNode(TTreeNode* parent, int position, const QString& text);
    QList<TTreeNode*>& siblingsOf(TTreeNode* parent) { return parent ? parent->m_children : m_roots; }
    const QList<TTreeNode*>& order() const;

    TTreeView* m_owner;
    QList<TTreeNode*> m_roots;
    mutable QList<TTreeNode*> m_order;  // node order, rebuilt after the tree changed
    mutable bool m_orderValid = false;
    int m_updateCount = 0;
};

class TTreeView : public QTreeWidget, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QObject* Items READ GetItems WRITE SetItems)
    Q_PROPERTY(QObject* Selected READ GetSelected WRITE SetSelected)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool ShowLines READ GetShowLines WRITE SetShowLines)
    Q_PROPERTY(bool ShowRoot READ GetShowRoot WRITE SetShowRoot)
    Q_PROPERTY(bool ShowButtons READ GetShowButtons WRITE SetShowButtons)
    Q_PROPERTY(bool HideSelection READ GetHideSelection WRITE SetHideSelection)
    Q_PROPERTY(bool RowSelect READ GetRowSelect WRITE SetRowSelect)
    Q_PROPERTY(bool AutoExpand READ GetAutoExpand WRITE SetAutoExpand)
    Q_PROPERTY(int Indent READ GetIndent WRITE SetIndent)
    Q_PROPERTY(QObject* Images READ GetImages WRITE SetImages)
    VCL_EVENT(OnChange)
    VCL_EVENT(OnChanging)
    VCL_EVENT(OnDeletion)
    VCL_EVENT(OnEdited)
public:
    explicit TTreeView(QObject* owner = nullptr);
    ~TTreeView() override;

    QObject* GetItems() const;
    void SetItems(QObject* items);
    TTreeNodes* Items() const { return m_nodes; }
    QObject* GetSelected() const;
    // Selects a node of this tree (nullptr: none), without OnChanging, as code does.
    void SetSelected(QObject* node);
    TTreeNode* Selected() const { return static_cast<TTreeNode*>(GetSelected()); }
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v);
    bool GetShowLines() const { return m_showLines; }
    void SetShowLines(bool v) { m_showLines = v; }
    bool GetShowRoot() const { return rootIsDecorated(); }
    void SetShowRoot(bool v) { setRootIsDecorated(v); }
    bool GetShowButtons() const { return itemsExpandable(); }
    void SetShowButtons(bool v) { setItemsExpandable(v); }
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool v) { m_hideSelection = v; }
    bool GetRowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool v) { m_rowSelect = v; }
    bool GetAutoExpand() const { return m_autoExpand; }
    void SetAutoExpand(bool v) { m_autoExpand = v; }
    int GetIndent() const { return indentation(); }
    void SetIndent(int v) { setIndentation(std::clamp(v, 0, 1000)); }
    QObject* GetImages() const { return m_images.data(); }
    void SetImages(QObject* list) { m_images = list; }

    // The node shown by a widget item of this tree.
    TTreeNode* NodeOf(const QTreeWidgetItem* item) const;
    void FullExpand() { expandAll(); }
    void FullCollapse() { collapseAll(); }

protected:
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }

private:
    friend class TTreeNodes;
    friend class TTreeNode;
    void nodeRemoving(TTreeNode* node);

    TTreeNodes* m_nodes;
    bool m_readOnly = false;
    bool m_showLines = true;
    bool m_hideSelection = true;
    bool m_rowSelect = false;
    bool m_autoExpand = false;
    QPointer<QObject> m_images;
    bool m_syncing = false;
    QPointer<TTreeNode> m_current;
};

QLRP_INTERFACE_END
