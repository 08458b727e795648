/*
 * Tests the list view, page control and tool bar components as they sit on Qt widgets. ListForm
 * and PageForm build a small fresh form for each test. Tests that need real Qt views, mouse clicks
 * or keyboard focus show the form with ShowActive first. Events are driven with QTest and
 * processEvents. Handlers are Methods that read and write VariantList slots, which is how the
 * tests both log events and refuse changes.
 */
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/toolbar.h"
#include "vcl/forms.h"
#include "vcl/imglist.h"
#include "vcl/menus.h"

#include "vcltest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

using namespace qlrp::vcl;
using qlrp::Method;
using qlrp::VariantList;
using qlrp::vcl::test::Logger;
using qlrp::vcl::test::ShowActive;

namespace {

// A 400×300 form with one report-style list filling it. The list has two columns, the second sized
// to its header, and three unsorted items: delta, alpha and charlie.
struct ListForm {
    ListForm() {
        form.SetClientWidth(400);
        form.SetClientHeight(300);
        lv = new TListView(&form);
        lv->SetName(QStringLiteral("lstCondition"));
        lv->SetParent(&form);
        lv->SetAlign(alClient);
        lv->SetViewStyle(vsReport);
        TListColumn* c0 = lv->Columns()->AddColumn();
        c0->SetCaption(QStringLiteral("方案名称"));
        c0->SetWidth(120);
        TListColumn* c1 = lv->Columns()->AddColumn();
        c1->SetCaption(QStringLiteral("创建时间"));
        c1->SetWidth(TListColumn::ColumnHeaderWidth);
        for (const char* name : {"delta", "alpha", "charlie"}) {
            TListItem* it = lv->Items()->AddItem();
            it->SetCaption(QString::fromLatin1(name));
            // Count is read after AddItem, so the sub-items are 2024-01-01, -02 and -03 in adding
            // order.
            it->SubItems()->Add(QStringLiteral("2024-01-0%1").arg(lv->Items()->Count()));
        }
    }
    QString caption(int i) const { return lv->Items()->Item(i)->GetCaption(); }
    TForm form;
    TListView* lv;
};

// Calls the invokable Items(int) through the meta-object, the way language files address
// "Items_3". If the call fails or the index is out of range, out stays null.
QObject* invokeItems(QObject* list, int index) {
    QObject* out = nullptr;
    QMetaObject::invokeMethod(list, "Items", Q_RETURN_ARG(QObject*, out), Q_ARG(int, index));
    return out;
}

}  // namespace

// The four view styles show the same items (and keep the selection) in Qt's views;
// columns carry captions and widths, -2 fitting the header.
TEST(ListView, ViewStylesShowTheSameItems) {
    ListForm f;
    ASSERT_TRUE(ShowActive(&f.form));
    // Row 1 is selected before the styles change, so every view must take over the selection.
    f.lv->Items()->Item(1)->SetSelected(true);
    // vsReport uses the tree ReportView. The other three share IconView and differ only in view
    // mode and flow.
    const struct {
        TViewStyle style;
        bool report;
        QListView::ViewMode mode;
        QListView::Flow flow;
    } cases[] = {
        {vsReport, true, QListView::ListMode, QListView::TopToBottom},
        {vsIcon, false, QListView::IconMode, QListView::LeftToRight},
        {vsSmallIcon, false, QListView::ListMode, QListView::LeftToRight},
        {vsList, false, QListView::ListMode, QListView::TopToBottom},
    };
    for (const auto& c : cases) {
        f.lv->SetViewStyle(c.style);
        // ActiveView is the report view for vsReport and for no other style.
        EXPECT_EQ(f.lv->ActiveView() == f.lv->ReportView(), c.report) << c.style;
        EXPECT_TRUE(f.lv->ActiveView()->isVisible());
        const auto* view = qobject_cast<const QAbstractItemView*>(f.lv->ActiveView());
        EXPECT_EQ(view->model()->rowCount(), 3);
        EXPECT_EQ(view->model()->index(2, 0).data().toString(), QStringLiteral("charlie"));
        EXPECT_TRUE(view->selectionModel()->isRowSelected(1, {})) << "selection survives the style " << c.style;
        if (!c.report) {
            EXPECT_EQ(f.lv->IconView()->viewMode(), c.mode);
            EXPECT_EQ(f.lv->IconView()->flow(), c.flow);
        }
    }
    f.lv->SetViewStyle(vsReport);
    QAbstractItemModel* m = f.lv->ReportView()->model();
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("创建时间"));
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("2024-01-01"));
    EXPECT_EQ(f.lv->Columns()->Column(0)->GetWidth(), 120);
    // fit is the header caption's pixel width in the header's font. ColumnHeaderWidth must give at
    // least that, plus a margin under 40 pixels.
    const int fit = QFontMetrics(f.lv->ReportView()->header()->font()).horizontalAdvance(QStringLiteral("创建时间"));
    EXPECT_GE(f.lv->Columns()->Column(1)->GetWidth(), fit);
    EXPECT_LT(f.lv->Columns()->Column(1)->GetWidth(), fit + 40);

    // Items and columns by index, as language files address them (Items_3.Caption).
    EXPECT_TRUE(invokeItems(f.lv->Items(), 2)->setProperty("Caption", QStringLiteral("查理")));
    EXPECT_EQ(f.caption(2), QStringLiteral("查理"));
    EXPECT_TRUE(invokeItems(f.lv->Columns(), 1)->setProperty("Caption", QStringLiteral("Created")));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Created"));
    // Index 9 lies past the three items, so no object comes back.
    EXPECT_EQ(invokeItems(f.lv->Items(), 9), nullptr);
}

// A list that is never shown makes no Qt view; the view made when it shows carries what
// was set before (selection, focus, modes, headers, column widths), and another style
// makes its own view then.
TEST(ListView, ViewsAreMadeWhenShownWithEarlierSettings) {
    ListForm f;
    f.lv->SetMultiSelect(true);
    f.lv->SetReadOnly(true);
    f.lv->SetShowColumnHeaders(false);
    f.lv->Items()->Item(0)->SetSelected(true);
    f.lv->Items()->Item(2)->SetSelected(true);
    f.lv->SetItemFocused(f.lv->Items()->Item(1));
    // Before the form shows, the list has no direct child view; the settings above live on the
    // list alone.
    EXPECT_TRUE(f.lv->findChildren<QAbstractItemView*>(Qt::FindDirectChildrenOnly).isEmpty());
    // The count comes from items 0 and 2 alone, without any view.
    EXPECT_EQ(f.lv->GetSelCount(), 2);

    ASSERT_TRUE(ShowActive(&f.form));
    const auto views = f.lv->findChildren<QAbstractItemView*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(views.size(), 1);
    auto* tree = qobject_cast<QTreeView*>(views.first());
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isVisible());
    // With alClient, the single view fills the list exactly.
    EXPECT_EQ(tree->size(), f.lv->size());
    EXPECT_EQ(tree->model()->rowCount(), 3);
    // MultiSelect gives ExtendedSelection, ReadOnly gives no edit triggers, and hiding column
    // headers hides the tree's header.
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_EQ(tree->header()->sectionSize(0), 120);
    EXPECT_TRUE(tree->selectionModel()->isRowSelected(0, {}));
    EXPECT_FALSE(tree->selectionModel()->isRowSelected(1, {}));
    EXPECT_TRUE(tree->selectionModel()->isRowSelected(2, {}));
    EXPECT_EQ(f.lv->GetItemFocused(), f.lv->Items()->Item(1));

    f.lv->SetViewStyle(vsList);
    QListView* list = f.lv->IconView();
    // Switching to vsList adds a second view beside the tree, which stays but is hidden.
    EXPECT_EQ(f.lv->findChildren<QAbstractItemView*>(Qt::FindDirectChildrenOnly).size(), 2);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(tree->isVisible());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(2, {}));
}

// Selecting, by code or by the user, tells OnChange and OnSelectItem for each item whose
// state changes (the one left first); OnChanging can refuse.
TEST(ListView, SelectionEvents) {
    ListForm f;
    QStringList log;
    // p[0] carries the item as an object Variant, and p[1] whether it is now selected.
    f.lv->SetOnSelectItem(Method([&](QObject*, VariantList& p) {
        auto* it = qobject_cast<TListItem*>(VariantObject(p[0]));
        log << QStringLiteral("%1 %2").arg(it->GetCaption(), p[1].toBool() ? "on" : "off");
    }));
    ASSERT_TRUE(ShowActive(&f.form));
    f.lv->SetSelected(f.lv->Items()->Item(0));
    f.lv->SetItemIndex(2);
    // Moving from item 0 to item 2 reports the item left ("delta off") before the one reached.
    EXPECT_EQ(log, (QStringList{"delta on", "delta off", "charlie on"}));
    EXPECT_EQ(f.lv->Selected(), f.lv->Items()->Item(2));
    EXPECT_EQ(f.lv->GetSelCount(), 1);
    log.clear();

    QTreeView* view = f.lv->ReportView();
    const QRect r = view->visualRect(view->model()->index(1, 0));
    // Clicks the centre of row 1's first cell, as a user would.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(log, (QStringList{"charlie off", "alpha on"}));
    EXPECT_EQ(f.lv->GetItemIndex(), 1);
    log.clear();

    // p[2] is the permission flag; writing false refuses every change that follows.
    f.lv->SetOnChanging(Method([&](QObject*, VariantList& p) { p[2] = false; }));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(f.lv->GetItemIndex(), 1);
    // The refused click had already moved the view's selection, so the view must be set back to
    // the items' state.
    EXPECT_TRUE(view->selectionModel()->isRowSelected(1, {})) << "the view goes back to the items' selection";
    f.lv->SetSelected(nullptr);
    // Clearing the selection in code also goes through OnChanging, so the count stays 1.
    EXPECT_EQ(f.lv->GetSelCount(), 1) << "refused in code too";
}

// Sorted by text the list keeps its order as items come and change; OnCompare orders
// otherwise; a column click is reported with the column.
TEST(ListView, SortingAndColumnClicks) {
    ListForm f;
    // stText sorts at once, giving alpha, charlie, delta.
    f.lv->SetSortType(stText);
    EXPECT_EQ(f.caption(0), QStringLiteral("alpha"));
    // "bravo" lands at index 1. Renaming alpha to "zulu" then moves it last, to index 3.
    f.lv->Items()->AddItem()->SetCaption(QStringLiteral("bravo"));
    EXPECT_EQ(f.caption(1), QStringLiteral("bravo"));
    f.lv->Items()->Item(0)->SetCaption(QStringLiteral("zulu"));
    EXPECT_EQ(f.caption(3), QStringLiteral("zulu"));

    f.lv->SetOnCompare(Method([](QObject*, VariantList& p) {
        auto* a = qobject_cast<TListItem*>(VariantObject(p[0]));
        auto* b = qobject_cast<TListItem*>(VariantObject(p[1]));
        p[3] = b->GetCaption().compare(a->GetCaption());  // descending
    }));
    // With OnCompare set, AlphaSort orders by it: zulu, delta, charlie, bravo.
    f.lv->AlphaSort();
    EXPECT_EQ(f.caption(0), QStringLiteral("zulu"));
    EXPECT_EQ(f.caption(3), QStringLiteral("bravo"));
    // Ordered by the first sub-item: bravo has none and comes first, then delta with 2024-01-01.
    f.lv->SortByColumn(1, true);
    EXPECT_EQ(f.caption(0), QStringLiteral("bravo")) << "no sub-item sorts first";
    EXPECT_EQ(f.lv->Items()->Item(1)->SubItems()->Strings(0), QStringLiteral("2024-01-01"));

    QObject* clicked = nullptr;
    f.lv->SetOnColumnClick(Method([&](QObject*, VariantList& p) { clicked = VariantObject(p[0]); }));
    ASSERT_TRUE(ShowActive(&f.form));
    QHeaderView* header = f.lv->ReportView()->header();
    // Clicks 5 pixels inside header section 1, at half the header's height.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(clicked, f.lv->Columns()->Column(1));

    QStringList gone;
    f.lv->SetOnDeletion(Method([&](QObject*, VariantList& p) { gone << qobject_cast<TListItem*>(VariantObject(p[0]))->GetCaption(); }));
    // Delete(0) reports one item and Clear the other three, which makes four.
    f.lv->Items()->Delete(0);
    f.lv->Items()->Clear();
    EXPECT_EQ(gone.size(), 4);
    EXPECT_EQ(f.lv->ReportView()->model()->rowCount(), 0);
}

// Changed texts reach the views once the event loop runs, for the rows as they stand by
// then; an item's late-bound object never stands for another item made later.
TEST(ListView, ChangesReachTheViewsForTheRowsWhereTheyNowStand) {
    ListForm f;
    // The spy counts the model's dataChanged signals, so the test can see when and how the changes
    // reach the view.
    QSignalSpy spy(f.lv->ReportView()->model(), &QAbstractItemModel::dataChanged);
    f.lv->Items()->Item(1)->SetCaption(QStringLiteral("bravo"));
    f.lv->Items()->Item(1)->SubItems()->SetStrings(0, QStringLiteral("2025-01-01"));
    f.lv->Items()->Insert(0)->SetCaption(QStringLiteral("zero"));  // moves "bravo" to row 2
    // Nothing is sent while the changes are made; they wait for the event loop.
    EXPECT_EQ(spy.count(), 0);
    QCoreApplication::processEvents();
    // All three changes arrive as one dataChanged signal. Its range covers row 0, where "zero" was
    // inserted, through row 2, where "bravo" now stands, and column 1.
    ASSERT_EQ(spy.count(), 1);
    const QModelIndex from = spy.at(0).at(0).value<QModelIndex>();
    const QModelIndex to = spy.at(0).at(1).value<QModelIndex>();
    EXPECT_LE(from.row(), 0);
    EXPECT_GE(to.row(), 2);
    EXPECT_EQ(to.column(), 1);
    // The new sub-item text is read where the insert moved it, row 2 and not row 1.
    EXPECT_EQ(f.lv->ReportView()->model()->index(2, 1).data().toString(), QStringLiteral("2025-01-01"));

    // A column sized to its texts follows a longer text.
    f.lv->Columns()->Column(0)->SetWidth(TListColumn::ColumnTextWidth);
    // Under ColumnTextWidth, the width grows only after the event loop carries the longer caption
    // to the column.
    const int before = f.lv->Columns()->Column(0)->GetWidth();
    f.lv->Items()->Item(3)->SetCaption(QStringLiteral("a much, much longer caption than before"));
    QCoreApplication::processEvents();
    EXPECT_GT(f.lv->Columns()->Column(0)->GetWidth(), before);

    // The Variant refers to item 0 ("zero") while it lives.
    qlrp::Variant first = ObjectVariant(f.lv->Items()->Item(0));
    EXPECT_EQ(VariantObject(first), f.lv->Items()->Item(0));
    f.lv->Items()->Delete(0);
    // Once the item is deleted, the old Variant resolves to null.
    EXPECT_EQ(VariantObject(first), nullptr);
    // Fifty new items each resolve to themselves, and none is ever reached through the deleted
    // item's Variant.
    for (int i = 0; i < 50; ++i) {
        TListItem* it = f.lv->Items()->AddItem();
        EXPECT_EQ(VariantObject(ObjectVariant(it)), it);
        EXPECT_EQ(VariantObject(first), nullptr);
    }
}

// Captions are edited in place in the view on show: OnEditing may refuse, OnEdited sees
// the typed text and may change it; a read-only list never opens an editor.
TEST(ListView, InPlaceCaptionEditing) {
    // Editing is checked in both the tree (vsReport) and the list view (vsList).
    for (const TViewStyle style : {vsReport, vsList}) {
        SCOPED_TRACE(int(style));
        ListForm f;
        f.lv->SetViewStyle(style);
        ASSERT_TRUE(ShowActive(&f.form));
        bool allow = false;
        // OnEditing's p[1] is the permission. OnEdited's p[1] is the typed text, which this
        // handler upper-cases.
        f.lv->SetOnEditing(Method([&](QObject*, VariantList& p) { p[1] = allow; }));
        f.lv->SetOnEdited(Method([](QObject*, VariantList& p) { p[1] = p.value(1).toString().toUpper(); }));
        QWidget* view = f.lv->ActiveView();
        // The in-place editor is the focused line edit, but only if it lies inside the active
        // view.
        auto editor = [&]() -> QLineEdit* {
            auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return e && view->isAncestorOf(e) ? e : nullptr;
        };
        f.lv->EditCaption(f.lv->Items()->Item(1));
        EXPECT_EQ(editor(), nullptr) << "refused by OnEditing";
        allow = true;
        f.lv->EditCaption(f.lv->Items()->Item(1));
        QLineEdit* edit = editor();
        ASSERT_NE(edit, nullptr);
        // Item 1 is "alpha"; selecting all first makes the typed text replace it entirely.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("echo"));
        EXPECT_EQ(edit->text(), QStringLiteral("echo"));
        QTest::keyClick(edit, Qt::Key_Return);
        // Processing events lets the committed edit reach the item before its caption is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(f.caption(1), QStringLiteral("ECHO"));
        // Read-only wins even though allow is still true.
        f.lv->SetReadOnly(true);
        f.lv->EditCaption(f.lv->Items()->Item(0));
        EXPECT_EQ(editor(), nullptr);
    }
}

namespace {
// Three sheets on one page control. OnChange logs "change"; OnChanging logs "changing" and writes
// the allow flag into p[0], so a test can refuse page changes.
struct PageForm {
    PageForm() {
        form.SetClientWidth(400);
        form.SetClientHeight(300);
        pc = new TPageControl(&form);
        pc->SetParent(&form);
        pc->SetAlign(alClient);
        for (const char* n : {"基本选项", "系统选项", "通知"}) {
            auto* ts = new TTabSheet(&form);
            ts->SetCaption(QString::fromUtf8(n));
            ts->SetPageControl(pc);
            sheets << ts;
        }
        pc->SetOnChange(Logger(&log, QStringLiteral("change")));
        pc->SetOnChanging(Method([this](QObject*, VariantList& p) {
            log << QStringLiteral("changing");
            p[0] = allow;
        }));
    }
    TForm form;
    TPageControl* pc;
    QList<TTabSheet*> sheets;
    QStringList log;
    bool allow = true;
};
}  // namespace

// A sheet with a hidden tab keeps its place among the pages; tab indexes count the
// visible tabs only, and neither the user nor Ctrl+Tab reaches the hidden page.
TEST(PageControl, HiddenTabs) {
    PageForm f;
    // Hiding sheet 1's tab keeps the sheet in PageCount and at page index 1.
    f.sheets[1]->SetTabVisible(false);
    EXPECT_EQ(f.pc->PageCount(), 3);
    EXPECT_EQ(f.sheets[1]->GetPageIndex(), 1);
    // Hidden sheets have tab index -1, so sheet 2 becomes tab 1.
    EXPECT_EQ(f.sheets[1]->TabIndex(), -1);
    EXPECT_EQ(f.sheets[2]->TabIndex(), 1);
    EXPECT_FALSE(f.pc->isTabVisible(1));

    f.pc->SetActivePage(f.sheets[1]);
    EXPECT_EQ(f.pc->ActivePage(), f.sheets[0]) << "a hidden page is not activated";
    // Moving on from sheet 0 skips hidden sheet 1 and lands on sheet 2.
    f.pc->SelectNextPage(true);
    EXPECT_EQ(f.pc->ActivePage(), f.sheets[2]);
    EXPECT_EQ(f.pc->GetTabIndex(), 1);
    f.pc->SelectNextPage(true);
    EXPECT_EQ(f.pc->ActivePage(), f.sheets[0]) << "round the end";
    // SetTabIndex counts visible tabs only, so tab 1 is sheet 2.
    f.pc->SetTabIndex(1);
    EXPECT_EQ(f.pc->ActivePage(), f.sheets[2]);

    f.sheets[1]->SetTabVisible(true);
    // Showing the tab again restores sheet 2 to tab index 2.
    EXPECT_EQ(f.sheets[2]->TabIndex(), 2);
}

// Code changes the page silently; the user's change asks OnChanging first (which may
// refuse it) and tells OnChange after; the sheet shown fires its OnShow.
TEST(PageControl, ChangingAndChangeEvents) {
    PageForm f;
    f.sheets[2]->SetOnShow(Logger(&f.log, QStringLiteral("show 3")));
    ASSERT_TRUE(ShowActive(&f.form));
    // A change made in code logs nothing at all.
    f.pc->SetActivePageIndex(1);
    EXPECT_EQ(f.pc->GetActivePageIndex(), 1);
    EXPECT_TRUE(f.log.isEmpty());

    QTabBar* bar = f.pc->tabBar();
    f.allow = false;
    // A click on tab 2 while refused asks OnChanging, and the page stays 1.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(f.pc->GetActivePageIndex(), 1);
    EXPECT_EQ(f.log, (QStringList{"changing"}));
    f.log.clear();
    f.allow = true;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(f.pc->GetActivePageIndex(), 2);
    // The order is asking first, then the new sheet's OnShow, then OnChange.
    EXPECT_EQ(f.log, (QStringList{"changing", "show 3", "change"}));
    f.log.clear();
    // Ctrl+Tab from the last page wraps to page 0. Sheet 0 has no OnShow logger, so only two
    // entries appear.
    QTest::keyClick(f.pc, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(f.pc->GetActivePageIndex(), 0);
    EXPECT_EQ(f.log, (QStringList{"changing", "change"}));
}

// Tool buttons line up by order and take their pictures from the bar's image list;
// a drop-down button offers its menu.
TEST(ToolBar, ButtonsLineUpWithTheirImages) {
    TForm form;
    auto* images = new TImageList(&form);
    images->SetWidth(18);
    images->SetHeight(18);
    // A 54×18 strip is cut into three 18×18 images. Add returns the index of the first.
    QImage strip(54, 18, QImage::Format_RGB32);
    strip.fill(Qt::blue);
    EXPECT_EQ(images->Add(strip), 0);
    EXPECT_EQ(images->Count(), 3);
    auto* bar = new TToolBar(&form);
    bar->SetParent(&form);
    bar->SetButtonWidth(25);
    bar->SetButtonHeight(24);
    bar->SetImages(images);
    auto* menu = new TPopupMenu(&form);
    auto* item = new TMenuItem(&form);
    item->SetCaption(QStringLiteral("大型图标(&G)"));
    menu->Items()->Add(item);
    QList<TToolButton*> buttons;
    for (int i = 0; i < 3; ++i) {
        auto* b = new TToolButton(&form);
        b->SetParentComponent(bar);
        b->SetImageIndex(i);
        buttons << b;
    }
    buttons[1]->SetStyle(tbsSeparator);
    buttons[2]->SetStyle(tbsDropDown);
    buttons[2]->SetDropdownMenu(menu);
    EXPECT_EQ(bar->ButtonCount(), 3);
    // Buttons are 25 wide; the separator occupies 25–33, so it is 8 wide.
    EXPECT_EQ(buttons[0]->GetLeft(), 0);
    EXPECT_EQ(buttons[1]->GetLeft(), 25);
    EXPECT_EQ(buttons[2]->GetLeft(), 33) << "a separator is narrow";
    EXPECT_EQ(buttons[2]->GetHeight(), 24);
    EXPECT_FALSE(buttons[0]->icon().isNull());
    ASSERT_NE(buttons[2]->menu(), nullptr);
    // The drop-down menu's actions are checked only after aboutToShow is emitted, as it would be
    // when the menu opens.
    emit buttons[2]->menu()->aboutToShow();
    ASSERT_EQ(buttons[2]->menu()->actions().size(), 1);
    EXPECT_EQ(buttons[2]->menu()->actions().first()->text(), QStringLiteral("大型图标(&G)"));
}
