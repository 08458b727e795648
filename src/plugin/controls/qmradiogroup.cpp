/*
 * Implements a group box that owns one TQmGroupButton per line of its Items list, creating,
 * deleting and re-captioning buttons whenever the list changes, and laying them out column by
 * column. ItemIndex is the group's state: SetItemIndex checks the chosen button and counts the
 * choice as a click, while user clicks reach buttonClicked through the button's nextCheckState.
 * m_updating stops the group's OnClick while the group checks buttons itself, and during loading
 * the index is only stored until Loaded applies it. Group and buttons point at each other, and
 * each side cuts the other's link before a deletion.
 */
#include "plugin/controls/qmradiogroup.h"

#include <QKeyEvent>

using namespace qlrp::vcl;

// ---- TQmGroupButton ----------------------------------------------------------------------

TQmGroupButton::TQmGroupButton(TQmRadioGroup* group) : TQmRadioButton(nullptr), m_group(group) {
    // Buttons belong to the group, not to the form: descriptions never store them.
    SetVisible(false);
    // A new button copies the group's enabled state; later changes arrive through the group's
    // SetEnabled.
    SetEnabled(group->GetEnabled());
    SetParentShowHint(false);
    // Standing in the group means the sibling unchecking in TQmRadioButton::SetChecked covers
    // exactly the other radio buttons of this group.
    SetParent(group);
}

// A button deleted from outside takes itself out of the group's list so the indices stay in step.
// The group's own deletions either clear m_group first or take the button out of the list
// beforehand.
TQmGroupButton::~TQmGroupButton() {
    if (m_group) m_group->removeButton(this);
}

// m_inClick blocks re-entry while a click is handled. A missing group, or one that refuses
// changes, leaves the state alone. The base call checks this button and unchecks its siblings, and
// then the group records the index and fires its OnClick. m_group is tested again because handlers
// run by the check may delete the group.
void TQmGroupButton::nextCheckState() {
    if (m_inClick || !m_group || !m_group->CanModify()) return;
    m_inClick = true;
    Guarded([this] {
        TQmRadioButton::nextCheckState();
        if (m_group) m_group->buttonClicked(this);
    });
    m_inClick = false;
}

void TQmGroupButton::keyPressEvent(QKeyEvent* e) {
    // Keys belong to the group; backspace and space only when it takes changes.
    if ((e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Space) && m_group && !m_group->CanModify()) return;
    TQmRadioButton::keyPressEvent(e);
}

// ---- TQmRadioGroup -----------------------------------------------------------------------

TQmRadioGroup::TQmRadioGroup(QObject* owner) : TGroupBox(owner), m_items(new TStringList(this)) {
    SetTabStop(false);
    // Every change to the item list rebuilds the buttons through itemsChanged.
    connect(m_items, &TStrings::Changed, this, [this] { Guarded([this] { itemsChanged(); }); });
}

// m_destroying turns itemsChanged into a no-op for the rest of teardown. The button list is copied
// and cleared, and each back link is cut, so the button destructors never call removeButton.
TQmRadioGroup::~TQmRadioGroup() {
    m_destroying = true;
    const auto buttons = m_buttons;
    m_buttons.clear();
    for (TQmGroupButton* b : buttons) {
        b->m_group = nullptr;
        delete b;
    }
}

void TQmRadioGroup::SetColumns(int n) {
    // Out-of-range counts are clamped, so 0 becomes 1 and 20 becomes 16.
    n = std::clamp(n, 1, 16);
    if (n == m_columns) return;
    m_columns = n;
    ArrangeButtons();
}

void TQmRadioGroup::SetItemIndex(int index) {
    // While loading, the buttons may not exist yet, so the index is kept unchecked and Loaded
    // applies it.
    if (IsLoading()) {
        m_itemIndex = index;
        return;
    }
    // For example, 7 with 3 buttons becomes 2, and -5 becomes -1. With no buttons, every index
    // becomes -1, which unchecks the old button and selects nothing.
    index = std::clamp(index, -1, ButtonCount() - 1);
    if (index == m_itemIndex) return;
    if (m_itemIndex >= 0 && m_itemIndex < ButtonCount()) m_buttons.at(m_itemIndex)->SetChecked(false);
    m_itemIndex = index;
    if (m_itemIndex < 0) return;
    TQmGroupButton* b = m_buttons.at(m_itemIndex);
    b->SetChecked(true);
    // Choosing a button in code is a click on it, as for the platform's radio group: a
    // restored scheme runs the same handler as the user's choice did.
    if (!b->ClicksDisabled()) buttonClicked(b);
}

void TQmRadioGroup::SetItems(QObject* items) { m_items->Assign(items); }

void TQmRadioGroup::itemsChanged() {
    if (m_destroying) return;
    const int n = m_items->Count();
    while (ButtonCount() < n) m_buttons.append(new TQmGroupButton(this));
    while (ButtonCount() > n) delete m_buttons.takeLast();
    for (int i = 0; i < n; ++i) m_buttons.at(i)->SetCaption(m_items->Strings(i));
    if (!IsLoading()) {
        m_itemIndex = std::min(m_itemIndex, n - 1);
        if (m_itemIndex >= 0) {
            // Checking it here is no click of the group.
            m_updating = true;
            // The button's own OnClick is also held back, so a list edit fires no click at all.
            m_buttons.at(m_itemIndex)->SetClicksDisabled(true);
            m_buttons.at(m_itemIndex)->SetChecked(true);
            m_buttons.at(m_itemIndex)->SetClicksDisabled(false);
            m_updating = false;
        }
    }
    ArrangeButtons();
    update();
}

void TQmRadioGroup::ArrangeButtons() {
    // Rows per column round up: 5 items in 2 columns give 3 rows, with items 0..2 in column 0 and
    // items 3..4 in column 1. For height 100 and text height 16, free is 79, each row is 26 high,
    // and top is (79 % 3) / 2 + 17 = 17. Buttons become visible only here, because they are
    // created hidden.
    if (IsLoading() || m_buttons.isEmpty()) return;
    const int n = ButtonCount();
    const int perColumn = (n + m_columns - 1) / m_columns;
    const int textHeight = QFontMetrics(font()).height();
    const int buttonWidth = (width() - 10) / m_columns;
    const int free = height() - textHeight - 5;
    const int buttonHeight = free / perColumn;
    const int top = (free % perColumn) / 2 + textHeight + 1;
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < n; ++i) {
        const int column = i / perColumn;
        const int row = i % perColumn;
        int left = 8 + column * buttonWidth;
        // In a right-to-left group, columns are counted from the right edge.
        if (mirrored) left = width() - left - buttonWidth;
        TQmGroupButton* b = m_buttons.at(i);
        b->SetBounds(left, top + row * buttonHeight, buttonWidth, buttonHeight);
        b->SetVisible(true);
    }
}

void TQmRadioGroup::buttonClicked(TQmGroupButton* button) {
    if (m_updating) return;
    const int index = int(m_buttons.indexOf(button));
    // A button that is no longer in the list is ignored.
    if (index < 0) return;
    m_itemIndex = index;
    Fire("OnClick");
}

void TQmRadioGroup::SetEnabled(bool enabled) {
    TGroupBox::SetEnabled(enabled);
    for (TQmGroupButton* b : m_buttons) b->SetEnabled(enabled);
}

void TQmRadioGroup::Loaded() {
    TGroupBox::Loaded();
    const int wanted = m_itemIndex;
    // Resetting to -1 makes SetItemIndex see a change and check the button even when the stored
    // index already equals it. m_updating keeps buttonClicked from firing the group's OnClick.
    m_itemIndex = -1;
    // The stored choice comes with the form; nobody clicked.
    m_updating = true;
    SetItemIndex(wanted);
    m_updating = false;
    // The layout runs here because ArrangeButtons skipped every call made while loading.
    ArrangeButtons();
}

void TQmRadioGroup::Resized() {
    TGroupBox::Resized();
    ArrangeButtons();
}

void TQmRadioGroup::changeEvent(QEvent* e) {
    TGroupBox::changeEvent(e);
    // Row heights depend on the font's text height, so a font change re-arranges the buttons.
    if (e->type() == QEvent::FontChange) ArrangeButtons();
}
