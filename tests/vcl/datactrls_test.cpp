/*
 * Tests for the tab set, DB navigator, tree view and string align grid. Each test makes a TForm,
 * parents one control to it and drives it through its own API, through the Qt widget it wraps
 * (QTabBar, the navigator's buttons, tree widget items) or through the meta-object system. It then
 * checks the control's state and the wrapped widget's state together. Events are hooked with
 * Method lambdas that get a VariantList: the handler reads the arguments from it and, for
 * OnChange, writes its answer back into it. invokeItems reaches tree nodes by name, as a property
 * path does.
 */
#include "vcl/aligngrid.h"
#include "vcl/dbctrls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/tabs.h"
#include "vcl/treeview.h"

#include "vcltest.h"

#include <gtest/gtest.h>

#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace qlrp::vcl;
using qlrp::Method;
using qlrp::VariantList;

namespace {
QObject* invokeItems(QObject* list, int index) {
    QObject* out = nullptr;
    QMetaObject::invokeMethod(list, "Items", Q_RETURN_ARG(QObject*, out), Q_ARG(int, index));
    return out;
}
}  // namespace

// A click on a tab asks OnChange, which may refuse; the chosen tab survives a change of
// the tab texts and moves back when its tab goes.
TEST(TabSet, ClicksAskOnChangeAndTheIndexFollowsTheTabs) {
    TForm form;
    auto* tabs = new TTabSet(&form);
    tabs->SetParent(&form);
    tabs->SetBounds(0, 0, 300, 24);
    // A new tab set has no chosen tab (-1); filling its texts chooses the first, index 0.
    EXPECT_EQ(tabs->GetTabIndex(), -1);
    tabs->Tabs()->SetStringList({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
    EXPECT_EQ(tabs->GetTabIndex(), 0);
    bool allow = false;
    QList<int> asked;
    // The handler records the index it is asked about from p[0] and answers in p[1]. While allow
    // is false, every change is refused.
    tabs->SetOnChange(Method([&](QObject*, VariantList& p) {
        asked << p.value(0).toInt();
        p[1] = allow;
    }));
    ASSERT_TRUE(qlrp::vcl::test::ShowActive(&form));
    QTabBar* bar = tabs->TabBar();
    // A click at the centre of the third tab is refused, so both the tab set and the bar stay on
    // tab 0.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(tabs->GetTabIndex(), 0);
    EXPECT_EQ(bar->currentIndex(), 0) << "a refused change puts the old tab back";
    allow = true;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(tabs->GetTabIndex(), 2);
    // Both clicks were asked about with index 2, the refused one as well as the allowed one, so
    // OnChange runs before the change and not only on success.
    EXPECT_EQ(asked, (QList<int>{2, 2}));

    tabs->SetTabIndex(7);  // refused: no such tab
    EXPECT_EQ(tabs->GetTabIndex(), 2);
    // The new text still gives three tabs, so index 2 is kept and only its caption changes.
    tabs->Tabs()->SetText(QStringLiteral("One\nTwo\nThree\n"));
    EXPECT_EQ(tabs->GetTabIndex(), 2);
    EXPECT_EQ(bar->tabText(2), QStringLiteral("Three"));
    // Deleting the chosen last tab moves the index to 1, the new last tab; Clear then leaves -1
    // and an empty bar.
    tabs->Tabs()->Delete(2);
    EXPECT_EQ(tabs->GetTabIndex(), 1);
    tabs->Tabs()->Clear();
    EXPECT_EQ(tabs->GetTabIndex(), -1);
    EXPECT_EQ(bar->count(), 0);
}

// Own hints replace the standard ones line by line; a button tells OnClick its number,
// and a hidden button does nothing.
TEST(DBNavigator, HintsAndButtons) {
    TForm form;
    auto* nav = new TDBNavigator(&form);
    nav->SetParent(&form);
    nav->SetBounds(0, 0, 203, 25);
    // The first entry replaces button 0's standard hint. The empty second entry leaves button 1
    // its standard text, and buttons with no entry keep theirs. Index 10 is past buttons 0 to 9
    // and gives an empty hint.
    nav->Hints()->SetStringList({QStringLiteral("首笔"), QString()});
    EXPECT_EQ(nav->ButtonHint(0), QStringLiteral("首笔"));
    EXPECT_EQ(nav->Button(0)->toolTip(), QStringLiteral("首笔"));
    EXPECT_EQ(nav->ButtonHint(1), QStringLiteral("Prior record"));
    EXPECT_EQ(nav->ButtonHint(9), QStringLiteral("Refresh data"));
    EXPECT_EQ(nav->ButtonHint(10), QString());

    QList<int> clicked;
    nav->SetOnClick(Method([&](QObject*, VariantList& p) { clicked << p.value(0).toInt(); }));
    nav->SetVisibleButtons(TDBNavigator::nbFirst | TDBNavigator::nbNext | TDBNavigator::nbRefresh);
    ASSERT_TRUE(qlrp::vcl::test::ShowActive(&form));
    // A mouse click on button 2 and BtnClick(9) both reach OnClick with their numbers. BtnClick on
    // hidden button 1 is ignored, so the list ends as {2, 9}.
    QTest::mouseClick(nav->Button(2), Qt::LeftButton);
    nav->BtnClick(1);  // hidden
    nav->BtnClick(9);
    EXPECT_EQ(clicked, (QList<int>{2, 9}));
    // The shown buttons share the whole width.
    EXPECT_FALSE(nav->Button(1)->isVisible());
    // The 203 pixels are split among the three visible buttons with nothing left over.
    EXPECT_EQ(nav->Button(0)->width() + nav->Button(2)->width() + nav->Button(9)->width(), 203);
}

// Nodes are numbered in node order (a node, its children, then its next sibling), as
// language files address them; deleting a node takes its children, each told before its
// parent.
TEST(TreeView, NodeOrderAndDeletion) {
    TForm form;
    auto* tv = new TTreeView(&form);
    tv->SetParent(&form);
    TTreeNodes* nodes = tv->Items();
    // Add(east, …) puts west after east at the top level. AddChildFirst puts anhui before
    // shanghai, and Insert(west, …) puts central before west. This gives the order east, anhui,
    // shanghai, pudong, central, west.
    TTreeNode* east = nodes->AddChild(nullptr, QStringLiteral("east"));
    TTreeNode* west = nodes->Add(east, QStringLiteral("west"));
    TTreeNode* shanghai = nodes->AddChild(east, QStringLiteral("shanghai"));
    nodes->AddChildFirst(east, QStringLiteral("anhui"));
    nodes->AddChild(shanghai, QStringLiteral("pudong"));
    nodes->Insert(west, QStringLiteral("central"));
    QStringList order;
    for (int i = 0; i < nodes->Count(); ++i) order << nodes->Item(i)->GetText();
    EXPECT_EQ(order, (QStringList{"east", "anhui", "shanghai", "pudong", "central", "west"}));
    EXPECT_EQ(shanghai->Level(), 1);
    // anhui is east's child 0, so shanghai is child 1 at level 1. west's absolute index 5 counts
    // the five nodes before it in node order.
    EXPECT_EQ(shanghai->Index(), 1);
    EXPECT_EQ(west->AbsoluteIndex(), 5);
    EXPECT_EQ(tv->topLevelItemCount(), 3);
    EXPECT_EQ(east->WidgetItem()->child(1)->text(0), QStringLiteral("shanghai"));

    // By property path, as a language file does: Items_3.Text.
    ASSERT_TRUE(invokeItems(nodes, 3)->setProperty("Text", QStringLiteral("浦东")));
    EXPECT_EQ(shanghai->WidgetItem()->child(0)->text(0), QStringLiteral("浦东"));
    // There are six nodes, so index 6 is past the end and gives null.
    EXPECT_EQ(invokeItems(nodes, 6), nullptr);

    // The selected pudong lies under east, so deleting east must also clear the selection.
    tv->SetSelected(shanghai->Child(0));
    QStringList gone;
    tv->SetOnDeletion(Method([&](QObject*, VariantList& p) {
        gone << qobject_cast<TTreeNode*>(VariantObject(p.value(0)))->GetText();
    }));
    nodes->Delete(east);
    // Deletion is depth first with children before their parent. central and west remain as the
    // two top-level items.
    EXPECT_EQ(gone, (QStringList{"anhui", "浦东", "shanghai", "east"}));
    EXPECT_EQ(tv->Selected(), nullptr);
    EXPECT_EQ(nodes->Count(), 2);
    EXPECT_EQ(tv->topLevelItemCount(), 2);
    TTreeNode* child = nodes->AddChild(west, QString());
    // The new child of west follows it in node order: central 0, west 1, child 2.
    EXPECT_EQ(nodes->Item(2), child);
    nodes->Clear();
    EXPECT_EQ(nodes->Count(), 0);
    EXPECT_EQ(tv->topLevelItemCount(), 0);
}

// A cell's own setting wins over its row's, the row's over the column's, the column's
// over the grid's; places outside the grid get nothing.
TEST(StringAlignGrid, OwnSettingsOfCellsRowsAndColumns) {
    TForm form;
    auto* grid = new TStringAlignGrid(&form);
    grid->SetParent(&form);
    grid->SetColCount(3);
    grid->SetRowCount(3);
    grid->SetAlignment(taCenter);
    grid->SetAlignCol(1, taRightJustify);
    grid->SetAlignRow(2, taLeftJustify);
    // Cell (1,2) is set to centre, which beats both row 2's left and column 1's right.
    grid->SetAlignCell(1, 2, taCenter);
    grid->SetPickList(2, {QStringLiteral("col")});
    grid->ColTextList(2, true)->Add(QStringLiteral("own column"));
    grid->RowTextList(1, true)->Add(QStringLiteral("own row"));
    grid->CellTextList(2, 2, true)->Add(QStringLiteral("own cell"));
    grid->ColFont(1, true)->SetName(QStringLiteral("Col Font"));
    grid->FixedColFont(1, true)->SetName(QStringLiteral("Fixed Font"));
    grid->CellFont(1, 2, true)->SetName(QStringLiteral("Cell Font"));

    const struct {
        int col, row;
        TAlignment align;
        const char* pick;
        const char* font;
    } cases[] = {
        {0, 1, taCenter, "own row", nullptr},
        {1, 1, taRightJustify, "own row", "Col Font"},
        {1, 0, taRightJustify, "", "Fixed Font"},
        {0, 2, taLeftJustify, "", nullptr},
        {1, 2, taCenter, "", "Cell Font"},
        {2, 2, taLeftJustify, "own cell", nullptr},
        {2, 0, taCenter, "own column", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.col).arg(c.row).toStdString());
        EXPECT_EQ(grid->AlignCell(c.col, c.row), c.align);
        EXPECT_EQ(grid->CellPickList(c.col, c.row).value(0), QString::fromUtf8(c.pick));
        TFont* f = grid->EffectiveFont(c.col, c.row);
        EXPECT_EQ(f ? f->Name() : QString(), c.font ? QString::fromLatin1(c.font) : QString());
        QStyleOptionViewItem option;
        // StyleCell writes the effective alignment into the option's horizontal bits: right gives
        // AlignRight, centre gives AlignHCenter, left gives AlignLeft.
        grid->StyleCell(c.col, c.row, &option);
        EXPECT_EQ(option.displayAlignment & Qt::AlignHorizontal_Mask,
                  c.align == taRightJustify ? Qt::AlignRight : c.align == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    // Column 3 and row -1 lie outside the 3 by 3 grid, so even with true no settings object is
    // given.
    EXPECT_EQ(grid->CellFont(3, 0, true), nullptr);
    EXPECT_EQ(grid->RowTextList(-1, true), nullptr);
    // The hint at (9,9) lies outside the grid and is dropped, so only (2,1) is listed.
    grid->SetCellHint(9, 9, QStringLiteral("x"));
    grid->SetCellHint(2, 1, QStringLiteral("提示"));
    EXPECT_EQ(grid->CellsWithHints(), QList<QPoint>{QPoint(2, 1)});
}
