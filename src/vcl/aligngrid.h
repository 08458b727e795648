#pragma once

// The aligned string grid: a string grid whose cells, rows and columns can have an
// alignment, a font and a list of texts (what a drop-down cell offers) of their own, and
// whose cells can have a hint of their own. A cell's own setting comes first, then its
// row's, then its column's, then the grid's.

#include "core/export.h"
#include "vcl/grids.h"

#include <QHash>

QLRP_INTERFACE_BEGIN

class TFont;
class TStrings;
class TStringList;

class TStringAlignGrid : public TStringGrid {
    Q_OBJECT
    Q_PROPERTY(qlrp::vcl::TAlignment Alignment READ GetAlignment WRITE SetAlignment)
public:
    explicit TStringAlignGrid(QObject* owner = nullptr);

    qlrp::vcl::TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(qlrp::vcl::TAlignment a);

    // The alignment a cell is drawn with.
    qlrp::vcl::TAlignment AlignCell(int col, int row) const;
    void SetAlignCell(int col, int row, qlrp::vcl::TAlignment a);
    void SetAlignCol(int col, qlrp::vcl::TAlignment a);
    void SetAlignRow(int row, qlrp::vcl::TAlignment a);

    // A cell's own hint, shown over that cell instead of the grid's.
    QString CellHint(int col, int row) const;
    void SetCellHint(int col, int row, const QString& hint);
    QList<QPoint> CellsWithHints() const;

    // Own fonts and text lists: made on the first request with `create`, nullptr when
    // there is none (or the place is outside the grid's limits). Columns and rows have
    // one font for their normal cells and one for their fixed cells.
    TFont* CellFont(int col, int row, bool create = false);
    TFont* ColFont(int col, bool create = false);
    TFont* FixedColFont(int col, bool create = false);
    TFont* RowFont(int row, bool create = false);
    TFont* FixedRowFont(int row, bool create = false);
    TStrings* CellTextList(int col, int row, bool create = false);
    TStrings* ColTextList(int col, bool create = false);
    TStrings* RowTextList(int row, bool create = false);
    // The font a cell is drawn with: nullptr means the grid's own.
    TFont* EffectiveFont(int col, int row) const;

    // Every own font and text list, cells first, then columns, then rows.
    QList<TFont*> CellFonts() const;
    QList<TFont*> ColFonts() const;
    QList<TFont*> RowFonts() const;
    QList<TStrings*> CellTextLists() const;
    QList<TStrings*> ColTextLists() const;
    QList<TStrings*> RowTextLists() const;

    QStringList CellPickList(int col, int row) const override;
    void StyleCell(int col, int row, QStyleOptionViewItem* option) const override;

protected:
    bool viewportEvent(QEvent* e) override;

private:
    struct Own {
        bool aligned = false;
        qlrp::vcl::TAlignment alignment = qlrp::vcl::taLeftJustify;
        QString hint;
        TFont* font = nullptr;
        TFont* fixedFont = nullptr;
        TStringList* texts = nullptr;
    };
    static quint64 key(int col, int row) { return (quint64(quint32(col)) << 32) | quint32(row); }
    TFont* newFont();
    TStringList* newTextList();
    const Own* cellOwn(int col, int row) const;

    qlrp::vcl::TAlignment m_alignment = qlrp::vcl::taLeftJustify;
    QHash<quint64, Own> m_cells;
    QHash<int, Own> m_cols;
    QHash<int, Own> m_rows;
};

QLRP_INTERFACE_END
