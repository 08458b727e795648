/*
 * Draws the report as an A4 landscape PDF with a QPainter on a QPdfWriter over m_file, which end
 * commits. PdfPager makes every page-break decision. countPages runs it without a painter over the
 * overview's per-customer row and currency counts to learn the page total. begin runs it again
 * with a painter and that total, so every page can show its number out of the total. The runs
 * agree only while the output calls move the pager exactly as countPages does: a heading per
 * customer, a row per entry, subtotal lines per currency, then totalLines.
 */
#include "erp/counterpart/pdfoutput.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <memory>

namespace qlrp::counterpart {

namespace {

// Geometry in millimetres on A4 landscape: eleven columns of a bad-debt ledger do not fit
// a portrait page at a readable size. 20 mm on the left to punch and file.
constexpr double kPageW = 297, kPageH = 210;
// The usable width is 297 - 10 - 20 = 267 mm, which is exactly the sum of kWidths.
constexpr double kLeft = 20, kRight = kPageW - 10, kTop = 10, kBottom = kPageH - 10;
// The height of one line in millimetres. Every heading, row or amount line moves the pager down by
// this much.
constexpr double kLine = 4.6;
// The chart's height in millimetres, placed after the totals.
constexpr double kChartH = 72;
constexpr int kResolution = 300;
// Column widths, in report order; they add up to the width between the margins.
constexpr double kWidths[12] = {24, 18, 16, 35, 26, 22, 14, 25, 15, 25, 22, 25};
enum Align { L, C, R };
// The currency column is centred and the amount, rate and local amount columns are right-aligned;
// the rest are left-aligned.
constexpr Align kAlign[12] = {L, L, L, L, L, L, C, R, R, R, L, L};

}  // namespace

// Places every line of the report on its page, with or without drawing: run once without
// a painter it counts the pages, run again with one it draws them, and both runs take
// the same decisions.
class PdfPager {
public:
    // pages is the total for the page labels and is 0 on the counting run. For an every-page
    // footer of 3 non-blank lines plus an every-page sign-off, m_reserved is 3 × 4.6 + 9.2 = 23
    // mm, so the body ends at 200 - 23 = 177 mm.
    PdfPager(const ReportDocument& doc, QPdfWriter* writer, QPainter* painter, int pages)
        : m_doc(doc), m_writer(writer), m_p(painter), m_pages(pages) {
        const auto& c = doc.request.conditions;
        m_footerLines = nonBlank(c.footer);
        if (c.footer.everyPage) m_reserved += m_footerLines * kLine;
        if (c.signOff.everyPage && !c.signOff.isBlank()) m_reserved += kLine * 2;
        // Fonts and metrics are made only when drawing. The counting run never measures text,
        // because its decisions depend on line counts alone.
        if (m_p) {
            m_font = QFont(reportFontFamily());
            m_font.setPointSizeF(7.5);
            m_bold = m_font;
            m_bold.setBold(true);
            m_metrics = std::make_unique<QFontMetricsF>(m_font, painter->device());
            m_boldMetrics = std::make_unique<QFontMetricsF>(m_bold, painter->device());
        }
    }

    int page() const { return m_page; }

    // Must be called once before anything is placed; it opens page 1 and sets m_y to the body top.
    void start() { newPage(); }

    void heading(const QString& text) {
        // A group never starts in the last three lines of a page.
        if (m_y + kLine * 4 > bodyBottom()) newPage();
        if (m_p) cell(kLeft, kRight - kLeft, text, L, true, QColor(0xf2, 0xf2, 0xf2));
        m_y += kLine;
    }

    void row(const ReportRow* r) {
        // The counting run passes null; it breaks and advances exactly like a drawn row.
        if (m_y + kLine > bodyBottom()) newPage();
        if (m_p && r) {
            const ReportDocument& d = m_doc;
            const QString cells[12] = {r->entry, d.date(r->date), r->customer, d.data(r->customerName),
                                       r->department + QLatin1Char(' ') + d.data(r->departmentName),
                                       r->salesperson + QLatin1Char(' ') + d.data(r->salespersonName), r->currency,
                                       formatCents(r->amount), formatRate(r->rate), formatCents(r->local), r->invoice, d.data(r->note)};
            drawCells(cells, false);
        }
        m_y += kLine;
    }

    void amountLine(const QString& label, const QString& currency, const QString& amount, const QString& local, bool strong) {
        if (m_y + kLine > bodyBottom()) newPage();
        if (m_p) {
            const QString cells[12] = {label, {}, {}, {}, {}, {}, currency, amount, {}, local, {}, {}};
            // A span of 6 joins the first six columns for the label, so the currency, amount and
            // local amount land under their own headings.
            drawCells(cells, strong, 6);
        }
        m_y += kLine;
    }

    // Keeps a block of `lines` lines on one page when it fits on a page at all.
    void keep(int lines) {
        // Moves to a new page only if the block fits on an empty page. With nothing reserved, the
        // body is 200 - 37 = 163 mm, or 35 lines, so a taller block just breaks where it falls.
        if (m_y + kLine * lines > bodyBottom() && kLine * lines <= bodyBottom() - bodyTop()) newPage();
    }

    // Draws at the current line's top edge and does not move m_y, so it takes no room in either
    // run.
    void rule() {
        if (m_p) {
            m_p->setPen(QPen(Qt::black, mm(0.3)));
            m_p->drawLine(QPointF(mm(kLeft), mm(m_y)), QPointF(mm(kRight), mm(m_y)));
        }
    }

    void message(const QString& text) {
        // The message and its blank line stay on one page.
        keep(2);
        if (m_p) cell(kLeft, kRight - kLeft, text, C, false);
        m_y += kLine * 2;
    }

    // Footer and sign-off once at the end (unless they are on every page), then the picture.
    void finish(bool picture) {
        const auto& c = m_doc.request.conditions;
        // A half-line gap separates the last totals line from what follows.
        m_y += kLine * 0.5;
        if (!c.footer.everyPage && m_footerLines > 0) {
            keep(m_footerLines);
            footerLines(m_y);
            m_y += m_footerLines * kLine;
        }
        if (!c.signOff.everyPage && !c.signOff.isBlank()) {
            keep(2);
            signOff(m_y + kLine * 0.5);
            m_y += kLine * 2;
        }
        if (picture) {
            // The chart needs its height plus one line of gap, and it moves whole to a new page
            // when that does not fit.
            if (m_y + kChartH + kLine > bodyBottom()) newPage();
            if (m_p) drawChart(*m_p, QRectF(mm(kLeft), mm(m_y + kLine), mm(kRight - kLeft), mm(kChartH)), m_doc);
            m_y += kChartH + kLine;
        }
    }

private:
    // Counts only the lines that footerLines draws, so the reserved height equals the drawn
    // height.
    static int nonBlank(const TextBlock& b) {
        int n = 0;
        for (const QString& l : b.lines) n += l.trimmed().isEmpty() ? 0 : 1;
        return n;
    }
    double mm(double v) const { return v * kResolution / 25.4; }
    // The body starts 27 mm below the top margin: title (8 mm), title line and printed date (6),
    // conditions and page number at +14, column headings from +20 to +26, then 1 mm of space.
    double bodyTop() const { return kTop + 27; }
    double bodyBottom() const { return kBottom - m_reserved; }

    void newPage() {
        // The writer already has its first page once the painter begins, so only later pages call
        // newPage; the counting run has no writer at all.
        if (m_page > 0 && m_writer) m_writer->newPage();
        ++m_page;
        m_y = bodyTop();
        // Counting stops here: m_page and m_y are the only state that page breaks change.
        if (!m_p) return;
        const ReportTexts& t = m_doc.texts();
        QFont big = m_bold;
        big.setPointSizeF(14);
        QFont mid = m_bold;
        mid.setPointSizeF(11);
        QFont small = m_font;
        small.setPointSizeF(8);
        m_p->setPen(Qt::black);
        m_p->setFont(big);
        m_p->drawText(QRectF(mm(kLeft), mm(kTop), mm(kRight - kLeft), mm(8)), Qt::AlignCenter, m_doc.data(m_doc.company.name));
        m_p->setFont(mid);
        m_p->drawText(QRectF(mm(kLeft), mm(kTop + 8), mm(kRight - kLeft), mm(6)), Qt::AlignCenter, m_doc.title);
        m_p->setFont(small);
        m_p->drawText(QRectF(mm(kRight - 70), mm(kTop + 8), mm(70), mm(5)), Qt::AlignRight | Qt::AlignVCenter,
                      t.printedOn + QStringLiteral(": ") + m_doc.date(m_doc.printDate));
        m_p->drawText(QRectF(mm(kRight - 70), mm(kTop + 14), mm(70), mm(5)), Qt::AlignRight | Qt::AlignVCenter,
                      pageText(m_doc.language, m_page, m_pages));
        // The conditions line leaves 60 mm on the right for the page number and is cut with an
        // ellipsis to its width.
        const double condW = kRight - kLeft - 60;
        m_p->drawText(QRectF(mm(kLeft), mm(kTop + 14), mm(condW), mm(5)), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(small, m_p->device()).elidedText(m_doc.conditions, Qt::ElideRight, mm(condW)));
        // Column headings on every page.
        m_y = kTop + 20;
        m_p->fillRect(QRectF(mm(kLeft), mm(m_y), mm(kRight - kLeft), mm(6)), QColor(0xe8, 0xee, 0xf6));
        double x = kLeft;
        m_p->setFont(m_bold);
        for (int i = 0; i < 12; ++i) {
            m_p->drawText(QRectF(mm(x + 0.8), mm(m_y), mm(kWidths[i] - 1.6), mm(6)), alignOf(kAlign[i]) | Qt::AlignVCenter, t.columns.value(i));
            x += kWidths[i];
        }
        m_p->setPen(QPen(Qt::black, mm(0.3)));
        m_p->drawLine(QPointF(mm(kLeft), mm(m_y + 6)), QPointF(mm(kRight), mm(m_y + 6)));
        m_y = bodyTop();
        // What goes on every page at the bottom.
        const auto& c = m_doc.request.conditions;
        // Every-page blocks are drawn in the reserved band below the body bottom, the footer
        // first, then the sign-off half a line lower.
        double yb = kBottom - m_reserved;
        if (c.footer.everyPage && m_footerLines > 0) {
            footerLines(yb);
            yb += m_footerLines * kLine;
        }
        if (c.signOff.everyPage && !c.signOff.isBlank()) signOff(yb + kLine * 0.5);
    }

    static Qt::Alignment alignOf(Align a) { return a == R ? Qt::AlignRight : a == C ? Qt::AlignHCenter : Qt::AlignLeft; }

    void footerLines(double y) {
        if (!m_p) return;
        m_p->setFont(m_font);
        m_p->setPen(Qt::black);
        for (const QString& l : m_doc.request.conditions.footer.lines) {
            if (l.trimmed().isEmpty()) continue;
            m_p->drawText(QRectF(mm(kLeft), mm(y), mm(kRight - kLeft), mm(kLine)), Qt::AlignLeft | Qt::AlignVCenter, m_doc.data(l));
            y += kLine;
        }
    }

    // Sign-off lines take thirds of the width in order. A blank line draws nothing but still uses
    // its third, so later names keep their places.
    void signOff(double y) {
        if (!m_p) return;
        m_p->setFont(m_font);
        m_p->setPen(Qt::black);
        double x = kLeft;
        const double w = (kRight - kLeft) / 3;
        for (const QString& l : m_doc.request.conditions.signOff.lines) {
            if (!l.trimmed().isEmpty())
                m_p->drawText(QRectF(mm(x), mm(y), mm(w), mm(kLine)), Qt::AlignLeft | Qt::AlignVCenter,
                              m_doc.data(l) + QStringLiteral(": ") + m_doc.texts().signOffLine);
            x += w;
        }
    }

    void cell(double x, double w, const QString& text, Align a, bool strong, const QColor& fill = QColor()) {
        // A fill is painted only when a valid colour is passed; the text has 0.8 mm padding on
        // each side.
        if (fill.isValid()) m_p->fillRect(QRectF(mm(x), mm(m_y), mm(w), mm(kLine)), fill);
        m_p->setFont(strong ? m_bold : m_font);
        m_p->setPen(Qt::black);
        m_p->drawText(QRectF(mm(x + 0.8), mm(m_y), mm(w - 1.6), mm(kLine)), alignOf(a) | Qt::AlignVCenter, text);
    }

    // A row of cells; `span` first cells are joined into one (labels of total lines).
    // Cells are placed by their measured width at a baseline rather than laid out in a
    // rectangle: a long report draws millions of them, and the layout path costs several
    // times more. Only the free-text columns can be too long and are cut with "…".
    void drawCells(const QString (&cells)[12], bool strong, int span = 1) {
        // The metrics were made once in the constructor and must match the font set on the next
        // line for the widths to be right.
        const QFontMetricsF& fm = strong ? *m_boldMetrics : *m_metrics;
        m_p->setFont(strong ? m_bold : m_font);
        m_p->setPen(Qt::black);
        // Places the baseline so the text sits centred in the line: the line's middle plus half of
        // ascent minus descent.
        const double baseline = mm(m_y + kLine / 2) + (fm.ascent() - fm.descent()) / 2;
        const double pad = mm(0.8);
        double x = kLeft;
        for (int i = 0; i < 12; ++i) {
            double w = kWidths[i];
            // The first cell takes the width of the next span - 1 cells too, and those cells are
            // skipped. A span of 6 gives 24 + 18 + 16 + 35 + 26 + 22 = 141 mm.
            if (i == 0)
                for (int j = 1; j < span; ++j) w += kWidths[j];
            else if (i < span) continue;
            if (!cells[i].isEmpty()) {
                const double room = mm(w) - 2 * pad;
                // Entry, customer name, department, salesperson and note are cut to fit. Other
                // cells are drawn at full length.
                const bool freeText = i == 0 || i == 3 || i == 4 || i == 5 || i == 11;
                const QString text = freeText ? fm.elidedText(cells[i], Qt::ElideRight, room) : cells[i];
                const Align a = i == 0 ? L : kAlign[i];
                const double left = mm(x) + pad;
                // Right-aligned text ends at the right padding; centred text splits the spare
                // room. Both use the measured advance of the text as drawn.
                const double tx = a == L ? left : a == R ? left + room - fm.horizontalAdvance(text) : left + (room - fm.horizontalAdvance(text)) / 2;
                m_p->drawText(QPointF(tx, baseline), text);
            }
            x += w;
        }
        // Total and subtotal lines get a thin grey underline along the line's bottom edge.
        if (strong) {
            m_p->setPen(QPen(QColor(0x99, 0x99, 0x99), mm(0.15)));
            m_p->drawLine(QPointF(mm(kLeft), mm(m_y + kLine)), QPointF(mm(kRight), mm(m_y + kLine)));
        }
    }

    const ReportDocument& m_doc;
    QPdfWriter* m_writer;
    QPainter* m_p;
    int m_pages;
    // The current page number, counted from 1 after start. The counting run's final value is the
    // page total.
    int m_page = 0;
    // The top of the next line, in millimetres from the top of the page.
    double m_y = 0;
    // The height kept below the body for every-page footer and sign-off.
    double m_reserved = 0;
    int m_footerLines = 0;
    QFont m_font, m_bold;
    std::unique_ptr<QFontMetricsF> m_metrics, m_boldMetrics;  // made once: every cell is measured
};

namespace {

// The order of lines every run of the pager follows, from the overview (counting) or from
// the rows (drawing) alike.
void subtotalLines(PdfPager& pager, const ReportDocument& doc, const QList<CurrencyTotal>* totals, int lines) {
    // Keeps all currency lines of the group on one page. Counting passes the overview's currency
    // count and null totals; drawing passes totals.size(). These must be equal for the page total
    // to hold.
    pager.keep(lines);
    for (int i = 0; i < lines; ++i) {
        if (!totals) {
            pager.amountLine({}, {}, {}, {}, false);
            continue;
        }
        const CurrencyTotal& c = (*totals)[i];
        pager.amountLine(QStringLiteral("%1 (%2 %3)").arg(doc.texts().subtotal).arg(c.count).arg(doc.texts().entries), c.currency,
                         formatCents(c.amount), formatCents(c.local), true);
    }
}

void totalLines(PdfPager& pager, const ReportDocument& doc, const QList<CurrencyTotal>* totals, int currencies, Cents local, int count) {
    const ReportTexts& t = doc.texts();
    // With no rows, the no-rows message comes before the totals block.
    if (count == 0) pager.message(t.noRows);
    // Keeps the per-currency totals and the local grand total on one page, and the rule above
    // them.
    pager.keep(currencies + 1);
    pager.rule();
    for (int i = 0; i < currencies; ++i) {
        if (!totals) {
            pager.amountLine({}, {}, {}, {}, true);
            continue;
        }
        const CurrencyTotal& c = (*totals)[i];
        pager.amountLine(QStringLiteral("%1 (%2 %3)").arg(t.total).arg(c.count).arg(t.entries), c.currency, formatCents(c.amount),
                         formatCents(c.local), true);
    }
    pager.amountLine(QStringLiteral("%1 (%2 %3)").arg(t.localTotal).arg(count).arg(t.entries), doc.company.localCurrency, {},
                     formatCents(local), true);
    // The chart is added only when there were rows.
    pager.finish(count > 0);
}

}  // namespace

int PdfOutput::countPages(const ReportDocument& doc) {
    // With no writer and no painter, the pager only moves lines and pages.
    PdfPager pager(doc, nullptr, nullptr, 0);
    pager.start();
    // Follows the same call order as writeOutputs, with overview counts instead of rows: an empty
    // heading per customer, null rows, and blank amount lines.
    for (const auto& c : doc.overview.customers) {
        pager.heading({});
        for (int i = 0; i < c.rows; ++i) pager.row(nullptr);
        subtotalLines(pager, doc, nullptr, c.currencies);
    }
    totalLines(pager, doc, nullptr, doc.overview.currencies, 0, doc.overview.rows);
    return pager.page();
}

PdfOutput::PdfOutput(const QString& path) : ReportOutput(QStringLiteral("pdf"), path), m_file(path) {}

PdfOutput::~PdfOutput() {
    // A report that did not finish leaves no file: the temporary one goes with m_file.
    if (m_painter && m_painter->isActive()) m_painter->end();
}

void PdfOutput::begin(const ReportDocument& doc) {
    // The writer is placed on the opened file, so failing here leaves nothing drawn.
    if (!m_file.open(QIODevice::WriteOnly)) throw ReportError(QStringLiteral("cannot write %1: %2").arg(path(), m_file.errorString()));
    m_writer = std::make_unique<QPdfWriter>(&m_file);
    m_writer->setResolution(kResolution);
    // Zero margins make mm() coordinates start at the page corner; the pager keeps its own
    // margins.
    m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    m_writer->setTitle(doc.title);
    m_writer->setCreator(QStringLiteral("QLRP44S"));
    m_painter = std::make_unique<QPainter>();
    // A painter that cannot begin throws before any page is placed.
    if (!m_painter->begin(m_writer.get())) throw ReportError(QStringLiteral("cannot draw into %1").arg(path()));
    // Counts the pages before the drawing pager exists, so the page labels know the total from the
    // first page on.
    m_pager = std::make_unique<PdfPager>(doc, m_writer.get(), m_painter.get(), countPages(doc));
    m_doc = &doc;
    // Draws the first page's header and column headings before any customer arrives.
    m_pager->start();
}

void PdfOutput::customer(const QString& code, const QString& name) { m_pager->heading(m_doc->customerHeading(code, name)); }

void PdfOutput::row(const ReportRow& r) { m_pager->row(&r); }

// The group's count is ignored; each line prints the count of its own CurrencyTotal.
void PdfOutput::subtotal(const QList<CurrencyTotal>& totals, int) { subtotalLines(*m_pager, *m_doc, &totals, int(totals.size())); }

void PdfOutput::totals(const QList<CurrencyTotal>& totals, Cents local, int count) {
    totalLines(*m_pager, *m_doc, &totals, int(totals.size()), local, count);
}

void PdfOutput::end() {
    // Ending the painter completes the PDF into the file before it is committed; a failed commit
    // throws.
    m_painter->end();
    if (!m_file.commit()) throw ReportError(QStringLiteral("cannot write %1: %2").arg(path(), m_file.errorString()));
}

}  // namespace qlrp::counterpart
