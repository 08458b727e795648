/*
 * Builds the pieces every output shares: dates and headings passed through the document's
 * conversion, the report font, and the chart. drawChart paints both halves of the picture from the
 * overview alone on any QPainter, and chartSvg runs it on an SVG generator writing to an in-memory
 * buffer, so the PDF's figure and the HTML page's picture come from one routine.
 */
#include "erp/counterpart/reportdocument.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPainter>
#include <QSvgGenerator>

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace qlrp::counterpart {

// Formats with the request's date style and the separator the company's settings gave.
QString ReportDocument::date(const QString& ymd) const { return styledDate(ymd, request.conditions.dateStyle, company.dateSeparator); }

QString ReportDocument::customerHeading(const QString& code, const QString& name) const {
    // Without a name the heading is just the code; otherwise two spaces and the converted name
    // follow.
    return name.isEmpty() ? code : code + QStringLiteral("  ") + data(name);
}

QString reportFontFamily() {
    // Noto Sans CJK has both character sets and digits of one width; the SC face draws
    // the simplified and the traditional characters alike.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* wanted : {"Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Serif CJK SC"})
            if (families.contains(QLatin1String(wanted))) return QString::fromLatin1(wanted);
        return QStringLiteral("Sans Serif");
    }();
    return family;
}

void drawChart(QPainter& p, const QRectF& area, const ReportDocument& doc) {
    const ReportTexts& t = doc.texts();
    const QColor ink(0x33, 0x33, 0x33), bar(0x3b, 0x6e, 0xa8), barTop(0xc0, 0x50, 0x4d), grid(0xdd, 0xdd, 0xdd);
    // Saved and restored around the drawing, so the caller's pen, font and hints come back
    // unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font(reportFontFamily());
    // The text size follows the area: an area 440 high gives 20-pixel text, never below 6.
    font.setPixelSize(std::max(6, int(area.height() / 22)));
    QFont bold = font;
    bold.setBold(true);
    const qreal lh = QFontMetricsF(font).height();
    // The left half gets 55% and the right 45% of the width, each giving up one line height at the
    // split.
    const QRectF left(area.left(), area.top(), area.width() * 0.55 - lh, area.height());
    const QRectF right(area.left() + area.width() * 0.55 + lh, area.top(), area.width() * 0.45 - lh, area.height());

    // Months: one bar each, the largest month's value written over its bar.
    p.setPen(ink);
    p.setFont(bold);
    p.drawText(QRectF(left.left(), left.top(), left.width(), lh), Qt::AlignLeft | Qt::AlignVCenter, t.chartMonths);
    p.setFont(font);
    // Room on both sides for the first and last month's labels, centred under their bars.
    const QRectF plot(left.left() + lh * 2, left.top() + lh * 2.4, left.width() - lh * 4, left.height() - lh * 4.2);
    // Starting at 1 keeps the divisor above zero when there are no months or none is positive.
    Cents most = 1;
    for (const auto& m : doc.overview.months) most = std::max(most, m.second);
    // A pen width of 0 draws the thinnest line the device has.
    p.setPen(QPen(grid, 0));
    // Five grid lines, at 0, 25, 50, 75 and 100% of the plot's height.
    for (int i = 0; i <= 4; ++i) {
        const qreal y = plot.bottom() - plot.height() * i / 4;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    const int n = int(doc.overview.months.size());
    if (n > 0) {
        const qreal slot = plot.width() / n;
        // Labels only every k-th month so neighbouring labels stay 1.2 label widths apart: a
        // 60-wide "0000/00" in 30-wide slots gives ceil(2.4) = 3, one label every third month.
        const int labelEvery = std::max(1, int(std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("0000/00")) * 1.2 / slot)));
        for (int i = 0; i < n; ++i) {
            const auto& [month, value] = doc.overview.months[i];
            // Negative months draw no bar.
            const qreal h = plot.height() * double(std::max<Cents>(value, 0)) / double(most);
            const QRectF b(plot.left() + slot * i + slot * 0.15, plot.bottom() - h, slot * 0.7, h);
            // Every month equal to the largest value is highlighted and has its amount written
            // above it.
            p.fillRect(b, value == most ? barTop : bar);
            if (value == most) {
                p.setPen(ink);
                p.drawText(QRectF(b.center().x() - lh * 5, b.top() - lh * 1.1, lh * 10, lh), Qt::AlignCenter, formatCents(value));
            }
            if (i % labelEvery == 0) {
                p.setPen(ink);
                // "yyyymm" is shown as "yyyy/mm"; any other text as it stands.
                const QString label = month.size() == 6 ? month.left(4) + QLatin1Char('/') + month.mid(4) : month;
                p.drawText(QRectF(plot.left() + slot * i - lh * 2, plot.bottom() + lh * 0.2, slot + lh * 4, lh), Qt::AlignHCenter | Qt::AlignTop, label);
            }
        }
    }
    p.setPen(QPen(ink, 0));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());

    // The ten largest customers: name left, bar, amount at the bar's end.
    p.setFont(bold);
    p.drawText(QRectF(right.left(), right.top(), right.width(), lh), Qt::AlignLeft | Qt::AlignVCenter, t.chartLargest);
    p.setFont(font);
    const auto& largest = doc.overview.largest;
    // Rows are 1.6 lines high unless ten of them would not fit below the heading.
    const qreal rowH = std::min(lh * 1.6, (right.height() - lh * 2.4) / 10.0);
    const qreal nameW = right.width() * 0.42, amountW = right.width() * 0.2;
    // largest is sorted descending, so its first entry sets the scale; at least 1 keeps the
    // division away from zero.
    const Cents top = largest.isEmpty() ? 1 : std::max<Cents>(1, largest.first().local);
    for (int i = 0; i < largest.size(); ++i) {
        const auto& c = largest[i];
        const qreal y = right.top() + lh * 2.4 + rowH * i;
        // Short names repeat across customers; the code tells them apart.
        const QString name = c.code + QLatin1Char(' ') + doc.data(c.name);
        p.setPen(ink);
        p.drawText(QRectF(right.left(), y, nameW - lh * 0.4, rowH), Qt::AlignRight | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(name, Qt::ElideRight, nameW - lh * 0.4));
        // Bar length is proportional to the first customer's amount; a negative amount draws no
        // bar.
        const qreal w = (right.width() - nameW - amountW) * double(std::max<Cents>(c.local, 0)) / double(top);
        p.fillRect(QRectF(right.left() + nameW, y + rowH * 0.15, w, rowH * 0.7), i == 0 ? barTop : bar);
        p.drawText(QRectF(right.left() + nameW + w + lh * 0.3, y, amountW + lh * 4, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                   formatCents(c.local));
    }
    p.restore();
}

QByteArray chartSvg(const ReportDocument& doc, const QSizeF& size) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size.toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), size));
    svg.setTitle(doc.texts().chartMonths);
    {
        // The painter is scoped so that it ends, and the generator completes the SVG, before the
        // buffer is read.
        QPainter p(&svg);
        drawChart(p, QRectF(QPointF(0, 0), size), doc);
    }
    QByteArray out = buffer.data();
    // The page holds the picture inline: the XML declaration and doctype go.
    const int start = out.indexOf("<svg");
    // When "<svg" is not found, indexOf gives -1 and the text is returned whole.
    return start > 0 ? out.mid(start) : out;
}

}  // namespace qlrp::counterpart
