/*
 * Writes the report as one HTML page into a save file that appears at its path only when end
 * commits it. begin writes the head with the inline style, the header, the conditions, an optional
 * chart and the column headings. Each customer call opens a tbody, and m_openBody lets the next
 * customer call or totals close it. row and subtotal append table rows. totals closes the table
 * and adds the footer and sign-off blocks. Texts from the document are escaped through esc before
 * they are written.
 */
#include "erp/counterpart/htmloutput.h"

namespace qlrp::counterpart {

namespace {

// Escapes markup characters with QString::toHtmlEscaped, so data such as names and notes cannot
// add tags to the page.
QString esc(const QString& s) { return s.toHtmlEscaped(); }

// Sticky column headings stay in view while scrolling. The print rule repeats them on each printed
// page, and avoid-page asks the browser to keep a customer's tbody on one printed page when it
// can.
const char* const kStyle = R"(
body{font-family:"Noto Sans CJK SC","Noto Sans CJK TC",sans-serif;margin:16px 24px;color:#222}
header{display:flex;justify-content:space-between;align-items:flex-end;border-bottom:2px solid #333;margin-bottom:8px}
h1{font-size:22px;margin:0;text-align:center} h2{font-size:18px;margin:4px 0;text-align:center}
.company{flex:1}.printed{font-size:13px;text-align:right;white-space:nowrap}
.conditions{font-size:13px;margin:6px 0 10px}
figure{margin:8px 0 16px} figure svg{max-width:100%;height:auto}
table{border-collapse:collapse;width:100%;font-size:12px}
thead th{position:sticky;top:0;background:#e8eef6;border-bottom:1px solid #333;padding:4px;text-align:left}
td{padding:2px 4px;border-bottom:1px solid #eee;vertical-align:top}
.num{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap;padding-right:12px}
.ctr{text-align:center}
tr.group td{font-weight:bold;background:#f6f6f6;padding-top:6px}
tr.sub td{font-style:italic;border-bottom:1px solid #bbb}
tr.total td{font-weight:bold;border-top:2px solid #333}
tbody.customer{break-inside:avoid-page}
.empty{padding:16px;text-align:center;font-size:14px}
.footer{margin-top:12px;font-size:12px}
.signoff{display:flex;gap:48px;margin-top:24px;font-size:13px}
@media print{thead{display:table-header-group}}
)";

}  // namespace

// The save file only gets its path here; nothing is opened or created until begin.
HtmlOutput::HtmlOutput(const QString& path) : ReportOutput(QStringLiteral("html"), path), m_file(path) {}

void HtmlOutput::begin(const ReportDocument& doc) {
    // Only a pointer is kept, so the document must outlive this output until end.
    m_doc = &doc;
    if (!m_file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("cannot write %1: %2").arg(path(), m_file.errorString()));
    m_out = std::make_unique<QTextStream>(&m_file);
    // UTF-8 output matches the meta charset written in the head.
    m_out->setEncoding(QStringConverter::Utf8);
    const ReportTexts& t = doc.texts();
    // Maps English to "en", traditional Chinese to "zh-Hant" and every other language to
    // "zh-Hans".
    const QString lang = doc.language == Language::ENG ? QStringLiteral("en") : doc.language == Language::CHT ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans");
    QTextStream& o = *m_out;
    o << "<!DOCTYPE html>\n<html lang=\"" << lang << "\"><head><meta charset=\"utf-8\">"
      << "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
      << "<title>" << esc(doc.title) << "</title><style>" << kStyle << "</style></head><body>\n";
    o << "<header><div class=\"company\"><h1>" << esc(doc.data(doc.company.name)) << "</h1><h2>" << esc(doc.title)
      << "</h2></div><div class=\"printed\">" << esc(t.printedOn) << ": " << esc(doc.date(doc.printDate)) << "</div></header>\n";
    o << "<div class=\"conditions\">" << esc(doc.conditions) << "</div>\n";
    // The chart appears only when the overview counts rows. Its SVG bytes are inserted as markup,
    // not escaped.
    if (doc.overview.rows > 0) o << "<figure>" << QString::fromUtf8(chartSvg(doc, QSizeF(1000, 300))) << "</figure>\n";
    o << "<table><thead><tr>";
    // Flags the right-aligned columns by position: the amount, rate and local amount (7 to 9).
    // Column 6, the currency, is centred.
    static const bool numeric[] = {false, false, false, false, false, false, false, true, true, true, false, false};
    for (int i = 0; i < t.columns.size(); ++i)
        o << "<th" << (numeric[i] ? " class=\"num\"" : i == 6 ? " class=\"ctr\"" : "") << ">" << esc(t.columns[i]) << "</th>";
    o << "</tr></thead>\n";
}

void HtmlOutput::customer(const QString& code, const QString& name) {
    // Closes the previous customer's body before the next group opens. The group line spans all
    // twelve columns.
    if (m_openBody) *m_out << "</tbody>\n";
    *m_out << "<tbody class=\"customer\"><tr class=\"group\"><td colspan=\"12\">" << esc(m_doc->customerHeading(code, name)) << "</td></tr>\n";
    m_openBody = true;
}

void HtmlOutput::row(const ReportRow& r) {
    const ReportDocument& d = *m_doc;
    QTextStream& o = *m_out;
    // Cells follow the twelve heading columns in order. Department and salesperson each show code
    // and name joined by a space.
    o << "<tr><td>" << esc(r.entry) << "</td><td>" << esc(d.date(r.date)) << "</td><td>" << esc(r.customer) << "</td><td>"
      << esc(d.data(r.customerName)) << "</td><td>" << esc(r.department) << ' ' << esc(d.data(r.departmentName)) << "</td><td>"
      << esc(r.salesperson) << ' ' << esc(d.data(r.salespersonName)) << "</td><td class=\"ctr\">" << esc(r.currency)
      << "</td><td class=\"num\">" << formatCents(r.amount) << "</td><td class=\"num\">" << formatRate(r.rate)
      << "</td><td class=\"num\">" << formatCents(r.local) << "</td><td>" << esc(r.invoice) << "</td><td>" << esc(d.data(r.note))
      << "</td></tr>\n";
}

void HtmlOutput::subtotal(const QList<CurrencyTotal>& totals, int count) {
    const ReportTexts& t = m_doc->texts();
    // One line per currency of the group. The label spans the first six columns, the rate column
    // stays empty, and the count comes from each CurrencyTotal rather than from `count`.
    for (const CurrencyTotal& c : totals)
        *m_out << "<tr class=\"sub\"><td colspan=\"6\">" << esc(t.subtotal) << " (" << c.count << ' ' << esc(t.entries)
               << ")</td><td class=\"ctr\">" << esc(c.currency) << "</td><td class=\"num\">" << formatCents(c.amount)
               << "</td><td></td><td class=\"num\">" << formatCents(c.local) << "</td><td colspan=\"2\"></td></tr>\n";
    (void)count;
}

void HtmlOutput::totals(const QList<CurrencyTotal>& totals, Cents local, int count) {
    const ReportTexts& t = m_doc->texts();
    QTextStream& o = *m_out;
    // Closes the last customer's body; after this, no group body is open.
    if (m_openBody) o << "</tbody>\n";
    m_openBody = false;
    o << "<tbody>";
    // With no rows at all, the no-rows message takes the place of the groups, and the totals lines
    // still follow.
    if (count == 0) o << "<tr><td class=\"empty\" colspan=\"12\">" << esc(t.noRows) << "</td></tr>";
    for (const CurrencyTotal& c : totals)
        o << "<tr class=\"total\"><td colspan=\"6\">" << esc(t.total) << " (" << c.count << ' ' << esc(t.entries)
          << ")</td><td class=\"ctr\">" << esc(c.currency) << "</td><td class=\"num\">" << formatCents(c.amount)
          << "</td><td></td><td class=\"num\">" << formatCents(c.local) << "</td><td colspan=\"2\"></td></tr>\n";
    // The grand total in the company's local currency leaves the amount and rate columns empty and
    // puts the sum in the local column.
    o << "<tr class=\"total\"><td colspan=\"6\">" << esc(t.localTotal) << " (" << count << ' ' << esc(t.entries) << ")</td><td class=\"ctr\">"
      << esc(m_doc->company.localCurrency) << "</td><td></td><td></td><td class=\"num\">" << formatCents(local)
      << "</td><td colspan=\"2\"></td></tr></tbody></table>\n";
    // The footer comes before the sign-off, both after the closed table.
    textBlock(m_doc->request.conditions.footer, false);
    textBlock(m_doc->request.conditions.signOff, true);
}

void HtmlOutput::textBlock(const TextBlock& block, bool signOff) {
    // A blank block writes nothing, not even its empty div.
    if (block.isBlank()) return;
    QTextStream& o = *m_out;
    o << (signOff ? "<div class=\"signoff\">" : "<div class=\"footer\">");
    for (const QString& line : block.lines) {
        // Blank lines are skipped in both kinds of block.
        if (line.trimmed().isEmpty()) continue;
        // Each sign-off line becomes "label: signOffLine" in a span; the signoff flex style lays
        // them side by side.
        if (signOff) o << "<span>" << esc(m_doc->data(line)) << ": " << m_doc->texts().signOffLine << "</span>";
        else o << "<div>" << esc(m_doc->data(line)) << "</div>";
    }
    o << "</div>\n";
}

void HtmlOutput::end() {
    *m_out << "</body></html>\n";
    m_out->flush();
    // A stream error or a failed commit throws; without a commit the path is not replaced by a
    // partial page.
    if (m_out->status() != QTextStream::Ok || !m_file.commit())
        throw ReportError(QStringLiteral("cannot write %1: %2").arg(path(), m_file.errorString()));
}

}  // namespace qlrp::counterpart
