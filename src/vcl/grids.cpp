/*
 * A string grid built on QTableWidget, addressed as (column, row) while Qt takes (row, column).
 * Leading fixed rows and columns act as headers: the delegate paints them in the fixed colour,
 * selectionCommand and edit refuse them, and the currentCellChanged handler moves the focus off
 * them. Column kinds stored by SetColumnKind choose the editor in GridDelegate, and check columns
 * toggle by click or Space instead of opening an editor. Edits and clicks are reported through
 * Fire as OnSelectCell, OnSetEditText, OnCheckClick and OnEditButtonClick, with the column and row
 * first in the parameters.
 */
#include "vcl/grids.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolButton>

using namespace qlrp::vcl;
using qlrp::VariantList;

namespace {

// Upper bounds for SetColCount, SetRowCount and SetColumnKind.
constexpr int kMaxCols = 10000;
constexpr int kMaxRows = 1000000;

// Editors by column kind: a line edit with a button for edit-button cells, a list for
// pick-list cells, a line edit otherwise. Check cells have no editor.
class GridDelegate : public QStyledItemDelegate {
public:
    // The grid is the delegate's Qt parent, so the stored pointer lives at least as long as the
    // delegate.
    explicit GridDelegate(TDrawGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int col = index.column();
        const int row = index.row();
        switch (m_grid->ColumnKind(col)) {
        case ckCheckBox:
            // Returning no editor leaves check cells to the grid's click and Space handling.
            return nullptr;
        case ckPickList: {
            auto* box = new QComboBox(parent);
            // The list is read for each cell when editing starts, so it can differ by row.
            box->addItems(m_grid->CellPickList(col, row));
            return box;
        }
        case ckEditButton: {
            auto* w = new QWidget(parent);
            auto* layout = new QHBoxLayout(w);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            auto* edit = new QLineEdit(w);
            // The object names let setEditorData and setModelData find the line edit inside the
            // composite editor.
            edit->setObjectName(QStringLiteral("edit"));
            auto* button = new QToolButton(w);
            button->setObjectName(QStringLiteral("button"));
            button->setText(QStringLiteral("..."));
            // Because the button takes no focus, the keyboard focus stays in the line edit while
            // the button is clicked.
            button->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(edit);
            layout->addWidget(button);
            w->setFocusProxy(edit);
            // Through the QPointer, a click that arrives after the grid is destroyed does nothing.
            QPointer<TDrawGrid> grid(m_grid);
            QObject::connect(button, &QToolButton::clicked, w, [grid, col, row] {
                if (grid) grid->EditButtonClicked(col, row);
            });
            return w;
        }
        default:
            return QStyledItemDelegate::createEditor(parent, option, index);
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // findText gives -1 for a text that is not in the list, which leaves no item chosen.
            box->setCurrentIndex(box->findText(text));
        } else if (auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("edit"))) {
            edit->setText(text);
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QString text;
        // The combo box and the composite editor are checked before a plain line edit. Any other
        // editor goes to the base class, which writes through the model without firing
        // OnSetEditText.
        if (auto* box = qobject_cast<QComboBox*>(editor)) text = box->currentText();
        else if (auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("edit"))) text = edit->text();
        else if (auto* line = qobject_cast<QLineEdit*>(editor)) text = line->text();
        else {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        // The text is stored before OnSetEditText fires, so a handler that reads Cells sees the
        // new value.
        m_grid->SetCells(index.column(), index.row(), text);
        VariantList p{index.column(), index.row(), text};
        Guarded([&] { m_grid->Fire("OnSetEditText", p); });
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Fixed cells take the fixed colour and get no check box, even in a check column.
        if (m_grid->IsFixed(index.column(), index.row())) {
            option->backgroundBrush = ColorToQColor(m_grid->GetFixedColor());
        } else if (m_grid->ColumnKind(index.column()) == ckCheckBox) {
            option->features |= QStyleOptionViewItem::HasCheckIndicator;
            option->checkState = m_grid->CellChecked(index.column(), index.row()) ? Qt::Checked : Qt::Unchecked;
        }
        // StyleCell runs last, so it can override both settings above.
        m_grid->StyleCell(index.column(), index.row(), option);
    }

private:
    TDrawGrid* m_grid;
};

}  // namespace

TDrawGrid::TDrawGrid(QObject* owner) : QTableWidget(nullptr), WinControl(this, owner) {
    SetTabStop(true);
    SetColor(clWindow);
    setGeometry(0, 0, 320, 120);
    // Qt's own headers are hidden; fixed cells take their place.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    m_options = TGridOptions(goFixedVertLine) | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    setColumnCount(5);
    setRowCount(5);
    SetDefaultColWidth(64);
    SetDefaultRowHeight(24);
    applyOptions();
    styleFixedCells();
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int prevRow, int prevCol) {
        // m_moving skips the signal raised by the corrective setCurrentCell below; a negative
        // index means there is no current cell.
        if (m_moving || row < 0 || col < 0) return;
        // Fixed cells never take the focus; OnSelectCell may keep it where it was.
        bool allowed = row >= m_fixedRows && col >= m_fixedCols;
        if (allowed) {
            // The third parameter starts as true; a handler that sets it to false vetoes the move.
            VariantList p{col, row, true};
            Guarded([&] { Fire("OnSelectCell", p); });
            allowed = p.value(2).toBool();
        }
        if (!allowed) {
            m_moving = true;
            // When the previous cell was fixed or absent, the focus falls back to the first
            // non-fixed cell: with one fixed row and one fixed column in a 5 by 5 grid, that is
            // column 1, row 1.
            if (prevRow >= m_fixedRows && prevCol >= m_fixedCols) setCurrentCell(prevRow, prevCol);
            else setCurrentCell(std::min(m_fixedRows, rowCount() - 1), std::min(m_fixedCols, columnCount() - 1));
            m_moving = false;
        }
    });
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int col) {
        // Fixed rows are excluded here; ToggleCheck also rejects fixed columns.
        if (ColumnKind(col) == ckCheckBox && row >= m_fixedRows) ToggleCheck(col, row);
    });
}

// Items are created only when writing, so unwritten cells cost nothing; out-of-range coordinates
// give null.
QTableWidgetItem* TDrawGrid::cell(int col, int row, bool create) {
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount()) return nullptr;
    QTableWidgetItem* it = item(row, col);
    if (!it && create) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
    }
    return it;
}

QString TDrawGrid::Cells(int col, int row) const {
    // Reads never create items, and a missing item reads as empty.
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount()) return {};
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void TDrawGrid::SetCells(int col, int row, const QString& text) {
    if (QTableWidgetItem* it = cell(col, row, true)) it->setText(text);
}

// One entry per row, with empty strings for cells that have no item.
QStringList TDrawGrid::Cols(int col) const {
    QStringList out;
    for (int r = 0; r < rowCount(); ++r) out.append(Cells(col, r));
    return out;
}

QStringList TDrawGrid::Rows(int row) const {
    QStringList out;
    for (int c = 0; c < columnCount(); ++c) out.append(Cells(c, row));
    return out;
}

void TDrawGrid::SetColCount(int n) {
    // At least one non-fixed column remains: with two fixed columns, a count of 1 becomes 3.
    n = std::clamp(n, std::max(1, m_fixedCols + 1), kMaxCols);
    setColumnCount(n);
    styleFixedCells();
}

void TDrawGrid::SetRowCount(int n) {
    n = std::clamp(n, std::max(1, m_fixedRows + 1), kMaxRows);
    setRowCount(n);
    styleFixedCells();
}

void TDrawGrid::SetFixedCols(int n) {
    // Keeps one scrollable column: asking for 9 fixed columns in a 5-column grid gives 4.
    m_fixedCols = std::clamp(n, 0, std::max(0, columnCount() - 1));
    styleFixedCells();
}

void TDrawGrid::SetFixedRows(int n) {
    m_fixedRows = std::clamp(n, 0, std::max(0, rowCount() - 1));
    styleFixedCells();
}

void TDrawGrid::SetDefaultColWidth(int w) {
    m_defaultColWidth = std::clamp(w, 0, 10000);
    // A minimum of 0 lets a width of 0 hide a column.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(m_defaultColWidth);
    // Only the first 1000 columns are resized one by one, which bounds the cost on large grids.
    for (int c = 0; c < std::min(columnCount(), 1000); ++c) setColumnWidth(c, m_defaultColWidth);
}

void TDrawGrid::SetDefaultRowHeight(int h) {
    m_defaultRowHeight = std::clamp(h, 1, 10000);
    // Rows keep at least 1 pixel, unlike columns, which may be 0.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    for (int r = 0; r < std::min(rowCount(), 1000); ++r) setRowHeight(r, m_defaultRowHeight);
}

void TDrawGrid::SetColWidths(int col, int width) {
    if (col >= 0 && col < columnCount()) setColumnWidth(col, std::clamp(width, 0, 10000));
}

void TDrawGrid::SetRowHeights(int row, int height) {
    if (row >= 0 && row < rowCount()) setRowHeight(row, std::clamp(height, 1, 10000));
}

void TDrawGrid::SetOptions(TGridOptions o) {
    m_options = o;
    applyOptions();
}

void TDrawGrid::applyOptions() {
    // goEditing opens an editor on double click, on the edit key, on typing or on clicking a
    // selected cell; without it, nothing opens an editor.
    setEditTriggers(m_options.testFlag(goEditing)
                        ? QAbstractItemView::EditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked)
                        : QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(m_options.testFlag(goRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // Qt draws either both kinds of grid line or none, so either line option alone shows both.
    setShowGrid(m_options.testFlag(goVertLine) || m_options.testFlag(goHorzLine));
    // This matches WantsSpecialKey, which claims Tab only under goTabs.
    setTabKeyNavigation(m_options.testFlag(goTabs));
}

void TDrawGrid::SetFixedColor(TColor c) {
    m_fixedColor = c;
    styleFixedCells();
}

void TDrawGrid::SetScrollBars(TScrollStyle s) {
    m_scrollBars = s;
    // Enabled axes show a scroll bar only when needed; the other axes never show one.
    setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TDrawGrid::styleFixedCells() {
    // Fixed cells look like headers through the delegate, refuse editing in edit() and
    // selection in selectionCommand(); only cells that hold something have items, so a
    // grid of many rows costs nothing here.
    viewport()->update();
}

QItemSelectionModel::SelectionFlags TDrawGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    // NoUpdate keeps clicks and drags on fixed cells from changing the selection.
    if (index.isValid() && IsFixed(index.column(), index.row())) return QItemSelectionModel::NoUpdate;
    return QTableWidget::selectionCommand(index, event);
}

bool TDrawGrid::IsFixed(int col, int row) const { return row < m_fixedRows || col < m_fixedCols; }

bool TDrawGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Check cells change only by toggling, so no text editor opens for them.
    if (index.isValid() && (IsFixed(index.column(), index.row()) || ColumnKind(index.column()) == ckCheckBox)) return false;
    return QTableWidget::edit(index, trigger, event);
}

void TDrawGrid::SetCol(int c) { SelectCell(c, GetRow()); }
void TDrawGrid::SetRow(int r) { SelectCell(GetCol(), r); }

bool TDrawGrid::SelectCell(int col, int row) {
    if (col < m_fixedCols || row < m_fixedRows || col >= columnCount() || row >= rowCount()) return false;
    setCurrentCell(row, col);
    // The result tells whether the move held, since an OnSelectCell handler can send the focus
    // back.
    return currentRow() == row && currentColumn() == col;
}

void TDrawGrid::SetColumnKind(int col, TCellKind kind) {
    // Kinds can be set for columns that do not exist yet and take effect once the column count
    // grows.
    if (col < 0 || col >= kMaxCols) return;
    m_kinds.insert(col, kind);
    viewport()->update();
}

bool TDrawGrid::CellChecked(int col, int row) const {
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount()) return false;
    const QTableWidgetItem* it = item(row, col);
    // The check state lives in the item's CheckStateRole; a cell without an item reads as
    // unchecked.
    return it && it->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TDrawGrid::SetCellChecked(int col, int row, bool checked) {
    if (QTableWidgetItem* it = cell(col, row, true)) {
        it->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
    }
}

void TDrawGrid::ToggleCheck(int col, int row) {
    if (row < m_fixedRows || col < m_fixedCols || ColumnKind(col) != ckCheckBox) return;
    // The state flips before OnCheckClick fires, so handlers see the new value.
    SetCellChecked(col, row, !CellChecked(col, row));
    VariantList p{col, row};
    Guarded([&] { Fire("OnCheckClick", p); });
}

void TDrawGrid::EditButtonClicked(int col, int row) {
    VariantList p{col, row};
    Guarded([&] { Fire("OnEditButtonClick", p); });
}

bool TDrawGrid::WantsSpecialKey(int vk, TShiftState) const {
    return vk == VK_TAB && m_options.testFlag(goTabs);
}

void TDrawGrid::keyPressEvent(QKeyEvent* e) {
    // Space in a check column toggles the cell and is consumed, so the base class never receives
    // it.
    if (e->key() == Qt::Key_Space && ColumnKind(currentColumn()) == ckCheckBox) {
        ToggleCheck(currentColumn(), currentRow());
        return;
    }
    QTableWidget::keyPressEvent(e);
}
