#pragma once

// String grids: a table of texts whose first rows and columns can be fixed (headers).
// Each column holds one kind of cell: plain text, text with a button in the cell, a
// text picked from a list, or a check box.

#include "core/export.h"
#include "vcl/controls.h"

#include <QTableWidget>

QLRP_INTERFACE_BEGIN

class QStyleOptionViewItem;

// The grid with the cell texts; TStringGrid adds nothing but its name, as the string
// grid of the original is a draw grid with texts.
class TDrawGrid : public QTableWidget, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(int ColCount READ GetColCount WRITE SetColCount)
    Q_PROPERTY(int RowCount READ GetRowCount WRITE SetRowCount)
    Q_PROPERTY(int FixedCols READ GetFixedCols WRITE SetFixedCols)
    Q_PROPERTY(int FixedRows READ GetFixedRows WRITE SetFixedRows)
    Q_PROPERTY(int DefaultColWidth READ GetDefaultColWidth WRITE SetDefaultColWidth)
    Q_PROPERTY(int DefaultRowHeight READ GetDefaultRowHeight WRITE SetDefaultRowHeight)
    Q_PROPERTY(qlrp::vcl::TGridOptions Options READ GetOptions WRITE SetOptions)
    Q_PROPERTY(int Col READ GetCol WRITE SetCol)
    Q_PROPERTY(int Row READ GetRow WRITE SetRow)
    Q_PROPERTY(int FixedColor READ GetFixedColor WRITE SetFixedColor)
    Q_PROPERTY(qlrp::vcl::TScrollStyle ScrollBars READ GetScrollBars WRITE SetScrollBars)
    Q_PROPERTY(int GridLineWidth READ GetGridLineWidth WRITE SetGridLineWidth)
    VCL_EVENT(OnSelectCell)
    VCL_EVENT(OnSetEditText)
    VCL_EVENT(OnEditButtonClick)
    VCL_EVENT(OnCheckClick)
public:
    explicit TDrawGrid(QObject* owner = nullptr);

    // Column and row counts are kept above the fixed ones and below sane limits.
    int GetColCount() const { return columnCount(); }
    void SetColCount(int n);
    int GetRowCount() const { return rowCount(); }
    void SetRowCount(int n);
    int GetFixedCols() const { return m_fixedCols; }
    void SetFixedCols(int n);
    int GetFixedRows() const { return m_fixedRows; }
    void SetFixedRows(int n);
    int GetDefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int w);
    int GetDefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int h);
    qlrp::vcl::TGridOptions GetOptions() const { return m_options; }
    void SetOptions(qlrp::vcl::TGridOptions o);
    int GetCol() const { return std::max(currentColumn(), m_fixedCols); }
    void SetCol(int c);
    int GetRow() const { return std::max(currentRow(), m_fixedRows); }
    void SetRow(int r);
    qlrp::vcl::TColor GetFixedColor() const { return m_fixedColor; }
    void SetFixedColor(qlrp::vcl::TColor c);
    qlrp::vcl::TScrollStyle GetScrollBars() const { return m_scrollBars; }
    void SetScrollBars(qlrp::vcl::TScrollStyle s);
    int GetGridLineWidth() const { return showGrid() ? 1 : 0; }
    void SetGridLineWidth(int w) { setShowGrid(w > 0); }

    // Cells[ACol, ARow]; outside the grid the text is empty and setting does nothing.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    QStringList Cols(int col) const;
    QStringList Rows(int row) const;
    int ColWidths(int col) const { return columnWidth(col); }
    void SetColWidths(int col, int width);
    int RowHeights(int row) const { return rowHeight(row); }
    void SetRowHeights(int row, int height);
    // Moves the focus to a cell, as the user does: OnSelectCell may refuse it.
    bool SelectCell(int col, int row);

    qlrp::vcl::TCellKind ColumnKind(int col) const { return m_kinds.value(col, qlrp::vcl::ckPlain); }
    void SetColumnKind(int col, qlrp::vcl::TCellKind kind);
    QStringList PickList(int col) const { return m_pickLists.value(col); }
    void SetPickList(int col, const QStringList& items) { m_pickLists.insert(col, items); }
    // What the drop-down of one pick-list cell offers; the column's pick list here.
    virtual QStringList CellPickList(int col, int row) const {
        Q_UNUSED(row);
        return PickList(col);
    }
    // Descendants adjust how one cell is drawn (alignment, font).
    virtual void StyleCell(int col, int row, QStyleOptionViewItem* option) const {
        Q_UNUSED(col);
        Q_UNUSED(row);
        Q_UNUSED(option);
    }
    bool CellChecked(int col, int row) const;
    // Setting it in code does not fire OnCheckClick; toggling by click or space does.
    void SetCellChecked(int col, int row, bool checked);
    // Toggles a check cell as a click does.
    void ToggleCheck(int col, int row);
    // The button of an edit-button cell was pressed.
    void EditButtonClicked(int col, int row);

    bool WantsSpecialKey(int vk, qlrp::vcl::TShiftState shift) const override;
    bool IsFixed(int col, int row) const;
    using QTableWidget::edit;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event = nullptr) const override;
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
    void keyPressEvent(QKeyEvent* e) override;

private:
    QTableWidgetItem* cell(int col, int row, bool create);

    void styleFixedCells();
    void applyOptions();
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    qlrp::vcl::TGridOptions m_options;
    qlrp::vcl::TColor m_fixedColor = qlrp::vcl::clBtnFace;
    qlrp::vcl::TScrollStyle m_scrollBars = qlrp::vcl::ssBoth;
    QHash<int, qlrp::vcl::TCellKind> m_kinds;
    QHash<int, QStringList> m_pickLists;
    bool m_moving = false;
};

class TStringGrid : public TDrawGrid {
    Q_OBJECT
public:
    explicit TStringGrid(QObject* owner = nullptr) : TDrawGrid(owner) {}
};

QLRP_INTERFACE_END
