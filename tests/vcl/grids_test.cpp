/*
 * Exercises TStringGrid through a shared fixture: cell storage addressed as column then row, fixed
 * cells that refuse focus and editing, the OnSelectCell veto, clamping of row and fixed-row
 * counts, and three per-column cell kinds driven through real editors, clicks and keys. The form
 * is shown active before the editor test so that focus changes take effect. A last test checks
 * TSpinEdit limits and its change event.
 */
#include "vcl/forms.h"
#include "vcl/grids.h"
#include "vcl/spin.h"

#include "vcltest.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace qlrp::vcl;
using qlrp::Method;
using qlrp::VariantList;

namespace {
// Builds a 500x300 form holding an editable grid of 4 columns and 3 rows, in which row 0 and
// column 0 act as fixed; column 1 gets an edit button, column 2 a two-item pick list and column 3
// a check box.
struct GridForm {
    GridForm() {
        form.SetClientWidth(500);
        form.SetClientHeight(300);
        grid = new TStringGrid(&form);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 480, 200);
        grid->SetColCount(4);
        grid->SetRowCount(3);
        grid->SetOptions(grid->GetOptions() | goEditing);
        grid->SetCells(0, 0, QStringLiteral("#"));
        grid->SetCells(1, 0, QStringLiteral("Receiver"));
        grid->SetColumnKind(1, ckEditButton);
        grid->SetColumnKind(2, ckPickList);
        grid->SetPickList(2, {QStringLiteral("Mail"), QStringLiteral("SMS")});
        grid->SetColumnKind(3, ckCheckBox);
    }
    // Takes column then row, like Cells, and swaps them into the model's row-then-column order.
    QModelIndex index(int col, int row) const { return grid->model()->index(row, col); }
    TForm form;
    TStringGrid* grid;
};
}  // namespace

// Cells by column and row, fixed cells that never take the focus, and counts that stay
// within sense.
TEST(StringGrid, CellsAndFixedCells) {
    GridForm f;
    EXPECT_EQ(f.grid->Cells(1, 0), QStringLiteral("Receiver"));
    // Reading outside the 4x3 grid yields an empty string, and the write below is dropped rather
    // than growing the grid, so the column count stays 4.
    EXPECT_EQ(f.grid->Cells(9, 9), QString());
    f.grid->SetCells(9, 9, QStringLiteral("ignored"));
    EXPECT_EQ(f.grid->GetColCount(), 4);
    EXPECT_TRUE(f.grid->IsFixed(1, 0));
    f.grid->edit(f.index(1, 0));
    EXPECT_EQ(f.grid->viewport()->findChild<QLineEdit*>(), nullptr) << "a fixed cell is not edited";
    EXPECT_FALSE(f.grid->SelectCell(0, 1)) << "the fixed column";
    EXPECT_TRUE(f.grid->SelectCell(2, 2));
    EXPECT_EQ(f.grid->GetCol(), 2);
    EXPECT_EQ(f.grid->GetRow(), 2);
    // Writing false into the third parameter vetoes the move; here it is false whenever the second
    // parameter is 1, which covers cell (1,1).
    f.grid->SetOnSelectCell(Method([](QObject*, VariantList& p) { p[2] = p[1].toInt() != 1; }));
    EXPECT_FALSE(f.grid->SelectCell(1, 1));
    EXPECT_EQ(f.grid->GetRow(), 2) << "OnSelectCell kept the focus where it was";
    // A zero row count is raised to 2 and a huge one is capped at a million or less; with 3 rows
    // the fixed rows are then held to one less than the row count, so 5 becomes 2.
    f.grid->SetRowCount(0);
    EXPECT_EQ(f.grid->GetRowCount(), 2) << "one row beyond the fixed one at least";
    f.grid->SetRowCount(1 << 30);
    EXPECT_LE(f.grid->GetRowCount(), 1000000);
    f.grid->SetRowCount(3);
    f.grid->SetFixedRows(5);
    EXPECT_EQ(f.grid->GetFixedRows(), 2);
}

// Per-column cell kinds: a button in the cell that reports itself, a pick list whose
// choice lands in the cell, a check box toggled by click and space.
TEST(StringGrid, CellKinds) {
    GridForm f;
    QList<int> buttonAt;
    QList<int> checkAt;
    f.grid->SetOnEditButtonClick(Method([&](QObject*, VariantList& p) { buttonAt << p[0].toInt() << p[1].toInt(); }));
    f.grid->SetOnCheckClick(Method([&](QObject*, VariantList& p) { checkAt << p[0].toInt() << p[1].toInt(); }));
    ASSERT_TRUE(test::ShowActive(&f.form));

    // setCurrentCell takes row then column, the reverse of Cells and index: this is cell (1,1),
    // and (2,1) below moves to row 2 so that the open editor commits.
    f.grid->setCurrentCell(1, 1);
    f.grid->edit(f.index(1, 1));
    QWidget* editor = f.grid->indexWidget(f.index(1, 1));
    if (!editor) editor = f.grid->viewport()->findChild<QLineEdit*>(QStringLiteral("edit"))->parentWidget();
    ASSERT_NE(editor, nullptr);
    auto* button = editor->findChild<QToolButton*>(QStringLiteral("button"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(buttonAt, (QList<int>{1, 1}));
    auto* line = editor->findChild<QLineEdit*>(QStringLiteral("edit"));
    line->setText(QStringLiteral("王"));
    f.grid->setCurrentCell(2, 1);  // commits the edit
    EXPECT_EQ(f.grid->Cells(1, 1), QStringLiteral("王"));

    f.grid->setCurrentCell(1, 2);
    f.grid->edit(f.index(2, 1));
    auto* box = f.grid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 2);
    box->setCurrentIndex(1);
    f.grid->setCurrentCell(2, 2);
    EXPECT_EQ(f.grid->Cells(2, 1), QStringLiteral("SMS"));

    const QRect r = f.grid->visualRect(f.index(3, 1));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(f.grid->CellChecked(3, 1));
    f.grid->setCurrentCell(1, 3);
    QTest::keyClick(f.grid, Qt::Key_Space);
    EXPECT_FALSE(f.grid->CellChecked(3, 1));
    // The click and the space key each report column 3, row 1; SetCellChecked adds nothing.
    EXPECT_EQ(checkAt, (QList<int>{3, 1, 3, 1}));
    f.grid->SetCellChecked(3, 2, true);
    EXPECT_EQ(checkAt.size(), 4) << "code does not click";
}

// The spin edit reads its value from its text; equal limits mean none.
TEST(SpinEdit, ValueLimitsAndChange) {
    TForm form;
    auto* spin = new TSpinEdit(&form);
    spin->SetParent(&form);
    QStringList log;
    spin->SetOnChange(test::Logger(&log, QStringLiteral("change")));
    spin->SetValue(-500);
    EXPECT_EQ(spin->GetValue(), -500) << "no limits while both are 0";
    spin->SetMinValue(1);
    spin->SetMaxValue(12);
    spin->SetValue(40);
    EXPECT_EQ(spin->GetValue(), 12);
    spin->SetText(QString());
    EXPECT_EQ(spin->GetValue(), 1) << "an empty text reads as the minimum";
    spin->SetIncrement(3);
    EXPECT_EQ(spin->singleStep(), 3);
    EXPECT_EQ(log.size(), 3);
}
