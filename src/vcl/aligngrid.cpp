/*
 * Keeps a string grid's per-cell, per-row and per-column settings in three hashes of Own records.
 * A record exists only once something has been set for that place. Each lookup resolves by
 * precedence when the grid styles a cell or builds a pick list. Setters ignore places beyond the
 * current column and row counts, and most of them ask the viewport to repaint. Fonts and text
 * lists are made on demand, with the grid as their owner. The list accessors gather them back.
 */
#include "vcl/aligngrid.h"

#include "vcl/classes.h"
#include "vcl/graphics.h"

#include <QHelpEvent>
#include <QStyleOptionViewItem>
#include <QToolTip>

using namespace qlrp::vcl;

namespace {

// Right and centre map to their Qt flags, and anything else falls back to left. Text is always
// centred vertically.
Qt::Alignment toQt(TAlignment a) {
    return (a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Gathers the non-null pointers that `get` picks from each Own in a hash. They come in the hash's
// iteration order, not in place order.
template <class T, class Get>
QList<T*> collect(const auto& hash, Get get) {
    QList<T*> out;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        if (T* p = get(it.value())) out.append(p);
    }
    return out;
}

}  // namespace

TStringAlignGrid::TStringAlignGrid(QObject* owner) : TStringGrid(owner) {}

void TStringAlignGrid::SetAlignment(TAlignment a) {
    m_alignment = a;
    viewport()->update();
}

// Only cells with an entry in m_cells have an Own. A missing cell gives nullptr, so lookups never
// add entries.
const TStringAlignGrid::Own* TStringAlignGrid::cellOwn(int col, int row) const {
    auto it = m_cells.constFind(key(col, row));
    return it == m_cells.cend() ? nullptr : &it.value();
}

// The cell's alignment wins only when its aligned flag is set, because a cell entry may exist just
// for a hint or a font. For example, a cell that has only a hint, in a row set to taCenter, draws
// centred.
TAlignment TStringAlignGrid::AlignCell(int col, int row) const {
    if (const Own* c = cellOwn(col, row); c && c->aligned) return c->alignment;
    if (auto r = m_rows.constFind(row); r != m_rows.cend() && r->aligned) return r->alignment;
    if (auto c = m_cols.constFind(col); c != m_cols.cend() && c->aligned) return c->alignment;
    return m_alignment;
}

void TStringAlignGrid::SetAlignCell(int col, int row, TAlignment a) {
    // Out-of-range places are dropped silently, so nothing is stored for cells beyond the current
    // counts.
    if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount()) return;
    Own& o = m_cells[key(col, row)];
    o.aligned = true;
    o.alignment = a;
    viewport()->update();
}

void TStringAlignGrid::SetAlignCol(int col, TAlignment a) {
    if (col < 0 || col >= GetColCount()) return;
    // operator[] creates the column's Own on first use. The aligned flag marks that the alignment
    // was chosen and is not just the field's default.
    m_cols[col].aligned = true;
    m_cols[col].alignment = a;
    viewport()->update();
}

void TStringAlignGrid::SetAlignRow(int row, TAlignment a) {
    if (row < 0 || row >= GetRowCount()) return;
    m_rows[row].aligned = true;
    m_rows[row].alignment = a;
    viewport()->update();
}

QString TStringAlignGrid::CellHint(int col, int row) const {
    const Own* c = cellOwn(col, row);
    return c ? c->hint : QString();
}

void TStringAlignGrid::SetCellHint(int col, int row, const QString& hint) {
    if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount()) return;
    m_cells[key(col, row)].hint = hint;
}

QList<QPoint> TStringAlignGrid::CellsWithHints() const {
    QList<QPoint> out;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        // Decodes key(): the high 32 bits are the column and the low 32 bits the row. For example,
        // 0x0000000200000005 gives QPoint(2, 5), with x being the column.
        if (!it->hint.isEmpty()) out.append(QPoint(int(it.key() >> 32), int(quint32(it.key()))));
    }
    // Sorts by row, then by column, so hints come out in reading order whatever the hash order.
    std::sort(out.begin(), out.end(), [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
    return out;
}

// A new font starts as a copy of the grid's font when that is a TFont. Every later change to it
// repaints the viewport.
TFont* TStringAlignGrid::newFont() {
    auto* f = new TFont(this);
    if (auto* own = qobject_cast<TFont*>(GetFont())) f->Assign(own);
    connect(f, &TFont::Changed, viewport(), qOverload<>(&QWidget::update));
    return f;
}

TStringList* TStringAlignGrid::newTextList() { return new TStringList(this); }

TFont* TStringAlignGrid::CellFont(int col, int row, bool create) {
    if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount()) return nullptr;
    // Without create this only looks and never adds a cell entry.
    if (!create) {
        const Own* c = cellOwn(col, row);
        return c ? c->font : nullptr;
    }
    Own& o = m_cells[key(col, row)];
    if (!o.font) o.font = newFont();
    return o.font;
}

TFont* TStringAlignGrid::ColFont(int col, bool create) {
    if (col < 0 || col >= GetColCount()) return nullptr;
    // QHash::value gives a default Own with null pointers for a missing column, and inserts
    // nothing.
    if (!create) return m_cols.value(col).font;
    Own& o = m_cols[col];
    if (!o.font) o.font = newFont();
    return o.font;
}

TFont* TStringAlignGrid::FixedColFont(int col, bool create) {
    if (col < 0 || col >= GetColCount()) return nullptr;
    if (!create) return m_cols.value(col).fixedFont;
    Own& o = m_cols[col];
    if (!o.fixedFont) o.fixedFont = newFont();
    return o.fixedFont;
}

TFont* TStringAlignGrid::RowFont(int row, bool create) {
    if (row < 0 || row >= GetRowCount()) return nullptr;
    if (!create) return m_rows.value(row).font;
    Own& o = m_rows[row];
    if (!o.font) o.font = newFont();
    return o.font;
}

TFont* TStringAlignGrid::FixedRowFont(int row, bool create) {
    if (row < 0 || row >= GetRowCount()) return nullptr;
    if (!create) return m_rows.value(row).fixedFont;
    Own& o = m_rows[row];
    if (!o.fixedFont) o.fixedFont = newFont();
    return o.fixedFont;
}

TStrings* TStringAlignGrid::CellTextList(int col, int row, bool create) {
    if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount()) return nullptr;
    if (!create) {
        const Own* c = cellOwn(col, row);
        return c ? c->texts : nullptr;
    }
    Own& o = m_cells[key(col, row)];
    if (!o.texts) o.texts = newTextList();
    return o.texts;
}

TStrings* TStringAlignGrid::ColTextList(int col, bool create) {
    if (col < 0 || col >= GetColCount()) return nullptr;
    if (!create) return m_cols.value(col).texts;
    Own& o = m_cols[col];
    if (!o.texts) o.texts = newTextList();
    return o.texts;
}

TStrings* TStringAlignGrid::RowTextList(int row, bool create) {
    if (row < 0 || row >= GetRowCount()) return nullptr;
    if (!create) return m_rows.value(row).texts;
    Own& o = m_rows[row];
    if (!o.texts) o.texts = newTextList();
    return o.texts;
}

// A cell's own font wins for any cell. After that, rows come before columns, and fixed cells take
// fixedFont instead of font. nullptr means no own font applies anywhere.
TFont* TStringAlignGrid::EffectiveFont(int col, int row) const {
    const bool fixed = IsFixed(col, row);
    if (const Own* c = cellOwn(col, row); c && c->font) return c->font;
    // The Own is copied by value because only its pointers are needed. A missing row yields nulls.
    const Own r = m_rows.value(row);
    if (TFont* f = fixed ? r.fixedFont : r.font) return f;
    const Own c = m_cols.value(col);
    return fixed ? c.fixedFont : c.font;
}

QList<TFont*> TStringAlignGrid::CellFonts() const { return collect<TFont>(m_cells, [](const Own& o) { return o.font; }); }

QList<TFont*> TStringAlignGrid::ColFonts() const {
    // Normal column fonts come first, then fixed ones, each group in hash order.
    QList<TFont*> out = collect<TFont>(m_cols, [](const Own& o) { return o.font; });
    out += collect<TFont>(m_cols, [](const Own& o) { return o.fixedFont; });
    return out;
}

QList<TFont*> TStringAlignGrid::RowFonts() const {
    QList<TFont*> out = collect<TFont>(m_rows, [](const Own& o) { return o.font; });
    out += collect<TFont>(m_rows, [](const Own& o) { return o.fixedFont; });
    return out;
}

QList<TStrings*> TStringAlignGrid::CellTextLists() const {
    return collect<TStrings>(m_cells, [](const Own& o) -> TStrings* { return o.texts; });
}
QList<TStrings*> TStringAlignGrid::ColTextLists() const {
    return collect<TStrings>(m_cols, [](const Own& o) -> TStrings* { return o.texts; });
}
QList<TStrings*> TStringAlignGrid::RowTextLists() const {
    return collect<TStrings>(m_rows, [](const Own& o) -> TStrings* { return o.texts; });
}

// Uses the same cell, row, column precedence as fonts, without the fixed distinction. An own list
// wins even when it is empty, giving an empty pick list. Only when no own list exists is the base
// grid asked.
QStringList TStringAlignGrid::CellPickList(int col, int row) const {
    if (const Own* c = cellOwn(col, row); c && c->texts) return c->texts->ToStringList();
    if (TStringList* r = m_rows.value(row).texts) return r->ToStringList();
    if (TStringList* c = m_cols.value(col).texts) return c->ToStringList();
    return TStringGrid::CellPickList(col, row);
}

// The alignment is always set. Font, metrics and text colour change only when some own font
// applies; otherwise the option keeps its incoming values.
void TStringAlignGrid::StyleCell(int col, int row, QStyleOptionViewItem* option) const {
    option->displayAlignment = toQt(AlignCell(col, row));
    if (TFont* f = EffectiveFont(col, row)) {
        option->font = f->ToQFont();
        // The metrics are rebuilt from the new font, so measurements match the font the text is
        // drawn with.
        option->fontMetrics = QFontMetrics(option->font);
        option->palette.setColor(QPalette::Text, ColorToQColor(f->Color()));
    }
}

// A tool-tip event over a cell with a non-empty hint of its own shows that hint and is consumed.
// Every other event, including tool tips over cells without one, goes on to the base grid.
bool TStringAlignGrid::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QModelIndex index = indexAt(help->pos());
        const QString hint = index.isValid() ? CellHint(index.column(), index.row()) : QString();
        if (!hint.isEmpty()) {
            QToolTip::showText(help->globalPos(), hint, viewport());
            return true;
        }
    }
    return TStringGrid::viewportEvent(e);
}
