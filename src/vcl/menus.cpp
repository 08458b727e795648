/*
 * Keeps menu items in a tree of guarded pointers and builds Qt menus from it on demand. Each
 * TMenuItem lists its sub-items in m_items and points back through m_parent; Insert, Remove and
 * the destructor keep both sides in step. A TPopupMenu owns a root item whose m_menu points back
 * to the menu, which is how GetParentMenu reaches it from any item. BuildMenu, FillMenu and Popup
 * rebuild a QMenu from the current tree on each call, and choosing an action calls the item's
 * Click.
 */
#include "vcl/menus.h"

#include "vcl/controls.h"
#include "vcl/imglist.h"

#include <QAction>
#include <QActionGroup>

using namespace qlrp::vcl;
using qlrp::VariantList;

TMenuItem::TMenuItem(QObject* owner) : QObject(nullptr), Component(this, owner) {}

TMenuItem::~TMenuItem() {
    // Drops the item from its parent's list, so Count and the indexes of its siblings stay right
    // once it is gone.
    if (m_parent) m_parent->m_items.removeAll(this);
}

void TMenuItem::SetChecked(bool v) {
    m_checked = v;
    // Only checking a radio item clears others, and only radio siblings under the same parent with
    // the same GroupIndex; their fields are set directly, not through SetChecked.
    if (v && m_radioItem && m_parent) {
        for (const auto& sibling : m_parent->m_items) {
            if (sibling && sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex)
                sibling->m_checked = false;
        }
    }
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.at(index).data();
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item || item == this) return;
    // Inserting one of this item's ancestors would make a cycle, and GetParentMenu's upward walk
    // would then never end.
    for (TMenuItem* p = this; p; p = p->m_parent) {
        if (p == item) return;  // an item cannot hold its own parent
    }
    // An item has one parent at a time, so it is moved, not copied.
    if (item->m_parent) item->m_parent->Remove(item);
    // Takes Qt ownership only of an item with no QObject parent; Clear deletes just those.
    if (!item->parent()) item->setParent(this);
    // Out-of-range indexes are clamped: -3 inserts first, 99 appends.
    m_items.insert(std::clamp(index, 0, Count()), item);
    item->m_parent = this;
}

void TMenuItem::Remove(TMenuItem* item) {
    if (m_items.removeAll(item) > 0 && item) item->m_parent = nullptr;
}

void TMenuItem::Delete(int index) {
    if (TMenuItem* item = Items(index)) Remove(item);
}

void TMenuItem::Clear() {
    // Iterates a copy because Remove changes m_items.
    const auto items = m_items;
    for (const auto& item : items) {
        if (!item) continue;
        Remove(item);
        if (item->parent() == this) delete item.data();
    }
    m_items.clear();
}

TPopupMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* top = this;
    while (top->m_parent) top = top->m_parent;
    return top->m_menu.data();
}

// Disabled items do nothing; with AutoCheck the check flips, clearing radio siblings, before
// OnClick fires.
void TMenuItem::Click() {
    if (!m_enabled) return;
    if (m_autoCheck) SetChecked(!m_checked);
    Fire("OnClick");
}

bool TMenuItem::SetParentComponent(QObject* parent) {
    if (!parent) {
        if (m_parent) m_parent->Remove(this);
        return true;
    }
    // A popup menu takes the item under its root item.
    if (auto* menu = qobject_cast<TPopupMenu*>(parent)) {
        menu->Items()->Add(this);
        return true;
    }
    if (auto* item = qobject_cast<TMenuItem*>(parent)) {
        item->Add(this);
        // False when Add refused the item, e.g. because it is an ancestor of parent.
        return item->IndexOf(this) >= 0;
    }
    return false;
}

// ---- TPopupMenu -------------------------------------------------------------------------

TPopupMenu::TPopupMenu(QObject* owner) : QObject(nullptr), Component(this, owner), m_root(new TMenuItem(nullptr)) {
    m_root->setParent(this);
    m_root->m_menu = this;
}

namespace {
// Invisible items are skipped along with their sub-items. An item with sub-items becomes a submenu
// with no action of its own, so choosing from the menu never clicks it.
void fillMenu(QMenu* menu, const TMenuItem* parent, TImageList* images) {
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item || !item->GetVisible()) continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        if (item->Count() > 0) {
            QMenu* sub = menu->addMenu(item->GetCaption());
            sub->setEnabled(item->GetEnabled());
            fillMenu(sub, item, images);
            continue;
        }
        QAction* a = menu->addAction(item->GetCaption());
        a->setEnabled(item->GetEnabled());
        // An item shows a check box only when it is checked, a radio item or auto-checking.
        a->setCheckable(item->GetChecked() || item->GetRadioItem() || item->GetAutoCheck());
        a->setChecked(item->GetChecked());
        if (item->GetDefault()) {
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
        }
        if (images && item->GetImageIndex() >= 0) a->setIcon(QIcon(images->GetPixmap(item->GetImageIndex())));
        // The item may be deleted while the built menu still exists; the guard then turns the
        // action into a no-op.
        QPointer<TMenuItem> guard(item);
        QObject::connect(a, &QAction::triggered, a, [guard] {
            if (guard) Guarded([&] { guard->Click(); });
        });
    }
}
}  // namespace

void TPopupMenu::FillMenu(QMenu* menu) const {
    menu->clear();
    fillMenu(menu, m_root, qobject_cast<TImageList*>(m_images.data()));
}

QMenu* TPopupMenu::BuildMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    fillMenu(menu, m_root, qobject_cast<TImageList*>(m_images.data()));
    return menu;
}

QMenu* TPopupMenu::Popup(int x, int y, QObject* popupComponent) {
    m_popupComponent = popupComponent;
    Guarded([this] { Fire("OnPopup"); });
    QMenu* menu = BuildMenu(qobject_cast<QWidget*>(popupComponent));
    // The menu deletes itself when closed, and popup returns without waiting for a choice.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(QPoint(x, y));
    return menu;
}
