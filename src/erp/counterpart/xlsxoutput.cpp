/*
 * Writes the bad-debt report as an xlsx workbook with a detail sheet and a totals sheet, using
 * libxlsxwriter in constant-memory mode. begin must come first, because it sets m_doc and creates
 * the book, sheets, formats and headings that every other call writes to. customer records the
 * code and name that the following subtotal calls write, row appends to the detail sheet, and
 * totals finishes the totals sheet. end closes the book and renames the part file onto `path`. The
 * totals cells are SUMIFS/COUNTIFS formulas over the detail sheet, each written with its computed
 * value cached.
 */
#include "erp/counterpart/xlsxoutput.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

namespace qlrp::counterpart {

namespace {

// Column letters of the detail sheet that the totals sheet's formulas add up.
constexpr const char* kCustomerCol = "C";
// Index 6, where row() writes the currency; these letters must move with the column indexes in
// row().
constexpr const char* kCurrencyCol = "G";
// Index 7, the original-currency amount.
constexpr const char* kAmountCol = "H";
// Index 9, the local amount.
constexpr const char* kLocalCol = "J";

// libxlsxwriter takes UTF-8 C strings; a temporary QByteArray lasts until the end of the full call
// expression that uses it.
QByteArray u8(const QString& s) { return s.toUtf8(); }

// Excel cannot write Republic of China years in a number format that every reader
// understands; those styles keep their order with the Gregorian year.
QByteArray dateFormat(int style, const QString& separator) {
    QString sep = separator.left(1);
    if (!sep.isEmpty() && sep != QLatin1String("/") && sep != QLatin1String("-") && sep != QLatin1String(".")) sep = QLatin1Char('\\') + sep;
    QStringList parts;
    switch (style) {
    // Style 2 is month-day-year and style 3 is day-month-year; every other style, 1, 4 and 5
    // included, is year-month-day.
    case 2:
        parts = {QStringLiteral("mm"), QStringLiteral("dd"), QStringLiteral("yyyy")};
        break;
    case 3:
        parts = {QStringLiteral("dd"), QStringLiteral("mm"), QStringLiteral("yyyy")};
        break;
    default:
        parts = {QStringLiteral("yyyy"), QStringLiteral("mm"), QStringLiteral("dd")};
    }
    return parts.join(sep).toUtf8();
}

// Wraps a text in double quotes and doubles any quote inside, as a formula string literal needs,
// so A"B becomes "A""B".
QByteArray quoted(const QString& s) { return u8(QStringLiteral("\"") + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"')); }

}  // namespace

// All writing goes to path + ".part", so `path` only changes once the workbook has closed without
// error.
XlsxOutput::XlsxOutput(const QString& path) : ReportOutput(QStringLiteral("xlsx"), path), m_partPath(path + QStringLiteral(".part")) {}

// Closes the book and deletes the part file when end never took the book; end clears m_book first,
// so a book is never closed twice.
XlsxOutput::~XlsxOutput() {
    if (m_book) {
        workbook_close(m_book);
        QFile::remove(m_partPath);
    }
}

void XlsxOutput::begin(const ReportDocument& doc) {
    m_doc = &doc;
    // Removes a part file left by an earlier run before the library creates a new one.
    QFile::remove(m_partPath);
    const QByteArray tmp = QDir::tempPath().toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as they come: a million rows must not sit in memory
    options.tmpdir = const_cast<char*>(tmp.constData());
    // Zip64 lets the file grow past the 4 GB zip limit, which a very long detail sheet can reach.
    options.use_zip64 = LXW_TRUE;
    m_book = workbook_new_opt(QFile::encodeName(m_partPath).constData(), &options);
    if (!m_book) throw ReportError(QStringLiteral("cannot write %1").arg(m_partPath));
    const ReportTexts& t = doc.texts();
    m_detailName = t.sheetDetail;
    // Sheet names come from the report language, and m_detailName keeps the detail name for the
    // formulas on the totals sheet.
    m_detail = workbook_add_worksheet(m_book, u8(t.sheetDetail).constData());
    m_totals = workbook_add_worksheet(m_book, u8(t.sheetTotals).constData());
    m_head = workbook_add_format(m_book);
    format_set_bold(m_head);
    format_set_bg_color(m_head, 0xE8EEF6);
    format_set_bottom(m_head, LXW_BORDER_THIN);
    m_bold = workbook_add_format(m_book);
    format_set_bold(m_bold);
    m_money = workbook_add_format(m_book);
    format_set_num_format(m_money, "#,##0.00");
    m_moneyBold = workbook_add_format(m_book);
    format_set_num_format(m_moneyBold, "#,##0.00");
    format_set_bold(m_moneyBold);
    m_rate = workbook_add_format(m_book);
    format_set_num_format(m_rate, "0.00####");
    m_date = workbook_add_format(m_book);
    // The date cell format follows the request's date style and the company's date separator,
    // through dateFormat.
    format_set_num_format(m_date, dateFormat(doc.request.conditions.dateStyle, doc.company.dateSeparator).constData());
    // One width for each of the twelve detail columns. Heading i is t.columns.value(i), which is
    // empty when the list is shorter.
    const double widths[12] = {16, 12, 10, 30, 20, 16, 8, 15, 10, 15, 16, 30};
    for (int i = 0; i < 12; ++i) {
        worksheet_set_column(m_detail, i, i, widths[i], nullptr);
        worksheet_write_string(m_detail, 0, i, u8(t.columns.value(i)).constData(), m_head);
    }
    worksheet_freeze_panes(m_detail, 1, 0);
    // Row 0 holds the frozen headings, so data starts at row 1.
    m_row = 1;
    // The totals headings reuse detail headings 2, 3, 6, 7 and 9 (customer code, name, currency,
    // amount, local amount), with t.entries for the count column, matching the six widths below.
    const QStringList totalsHead{t.columns.value(2), t.columns.value(3), t.columns.value(6), t.entries, t.columns.value(7), t.columns.value(9)};
    const double totalWidths[6] = {12, 34, 8, 8, 16, 16};
    for (int i = 0; i < totalsHead.size(); ++i) {
        worksheet_set_column(m_totals, i, i, totalWidths[i], nullptr);
        worksheet_write_string(m_totals, 0, i, u8(totalsHead[i]).constData(), m_head);
    }
    worksheet_freeze_panes(m_totals, 1, 0);
    m_totalRow = 1;
}

// Only remembers the customer for the subtotal calls that follow; the name passes through the
// document's data conversion once, here.
void XlsxOutput::customer(const QString& code, const QString& name) {
    m_customer = code;
    m_customerName = m_doc->data(name);
}

void XlsxOutput::row(const ReportRow& r) {
    // m_row counts the heading row too. Once it reaches kMaxSheetRows, further rows are not
    // written and m_truncated is set.
    if (m_row >= kMaxSheetRows) {
        m_truncated = true;
        return;
    }
    const ReportDocument& d = *m_doc;
    const int y = m_row++;
    worksheet_write_string(m_detail, y, 0, u8(r.entry).constData(), nullptr);
    // An eight-character date is split into year, month and day and written as an Excel date in
    // the m_date format; any other text, empty included, is written as it is.
    if (r.date.size() == 8) {
        lxw_datetime dt{r.date.left(4).toInt(), r.date.mid(4, 2).toInt(), r.date.mid(6, 2).toInt(), 0, 0, 0};
        worksheet_write_datetime(m_detail, y, 1, &dt, m_date);
    } else {
        worksheet_write_string(m_detail, y, 1, u8(r.date).constData(), nullptr);
    }
    worksheet_write_string(m_detail, y, 2, u8(r.customer).constData(), nullptr);
    worksheet_write_string(m_detail, y, 3, u8(d.data(r.customerName)).constData(), nullptr);
    // Code and name are joined with one space, so a row with no name ends in a space.
    worksheet_write_string(m_detail, y, 4, u8(r.department + QLatin1Char(' ') + d.data(r.departmentName)).constData(), nullptr);
    worksheet_write_string(m_detail, y, 5, u8(r.salesperson + QLatin1Char(' ') + d.data(r.salespersonName)).constData(), nullptr);
    worksheet_write_string(m_detail, y, 6, u8(r.currency).constData(), nullptr);
    // Amounts are held in cents, and dividing by 100 gives the currency value, so 123456 shows as
    // 1,234.56.
    worksheet_write_number(m_detail, y, 7, double(r.amount) / 100.0, m_money);
    // The rate is written as stored, shown by m_rate with at least two and up to six decimals.
    worksheet_write_number(m_detail, y, 8, r.rate, m_rate);
    worksheet_write_number(m_detail, y, 9, double(r.local) / 100.0, m_money);
    worksheet_write_string(m_detail, y, 10, u8(r.invoice).constData(), nullptr);
    worksheet_write_string(m_detail, y, 11, u8(d.data(r.note)).constData(), nullptr);
}

// Writes one totals row per currency for the customer set by the last customer call. Each count
// and sum is a formula over whole detail columns, filtered by that customer code and currency. The
// computed values are cached so that a reader that does not recalculate still shows them.
void XlsxOutput::subtotal(const QList<CurrencyTotal>& totals, int) {
    // Turning the double quotes into single quotes gives the 'Sheet' form that a sheet reference
    // in a formula uses.
    const QByteArray sheet = quoted(m_detailName).replace('"', '\'');
    for (const CurrencyTotal& c : totals) {
        const int y = m_totalRow++;
        worksheet_write_string(m_totals, y, 0, u8(m_customer).constData(), nullptr);
        worksheet_write_string(m_totals, y, 1, u8(m_customerName).constData(), nullptr);
        worksheet_write_string(m_totals, y, 2, u8(c.currency).constData(), nullptr);
        const auto sumifs = [&](const char* col) {
            return QByteArray("=SUMIFS(") + sheet + "!$" + col + ":$" + col + "," + sheet + "!$" + kCustomerCol + ":$" + kCustomerCol + "," +
                   quoted(m_customer) + "," + sheet + "!$" + kCurrencyCol + ":$" + kCurrencyCol + "," + quoted(c.currency) + ")";
        };
        const QByteArray count = QByteArray("=COUNTIFS(") + sheet + "!$" + kCustomerCol + ":$" + kCustomerCol + "," + quoted(m_customer) + "," +
                                 sheet + "!$" + kCurrencyCol + ":$" + kCurrencyCol + "," + quoted(c.currency) + ")";
        worksheet_write_formula_num(m_totals, y, 3, count.constData(), nullptr, c.count);
        worksheet_write_formula_num(m_totals, y, 4, sumifs(kAmountCol).constData(), m_money, double(c.amount) / 100.0);
        worksheet_write_formula_num(m_totals, y, 5, sumifs(kLocalCol).constData(), m_money, double(c.local) / 100.0);
    }
}

// Leaves one blank row below the last subtotal, then writes one bold total row per currency and a
// local-currency total over the whole local column. When count is 0, a no-rows note goes two rows
// lower. It also sets the detail sheet's autofilter over the rows written so far, so it belongs
// after the last row call.
void XlsxOutput::totals(const QList<CurrencyTotal>& totals, Cents local, int count) {
    const ReportTexts& t = m_doc->texts();
    const QByteArray sheet = quoted(m_detailName).replace('"', '\'');
    int y = m_totalRow + 1;
    for (const CurrencyTotal& c : totals) {
        worksheet_write_string(m_totals, y, 0, u8(t.total).constData(), m_bold);
        worksheet_write_string(m_totals, y, 2, u8(c.currency).constData(), m_bold);
        const QByteArray crit = "," + sheet + "!$" + kCurrencyCol + ":$" + kCurrencyCol + "," + quoted(c.currency) + ")";
        worksheet_write_formula_num(m_totals, y, 3, (QByteArray("=COUNTIFS(") + sheet + "!$" + kCurrencyCol + ":$" + kCurrencyCol + "," + quoted(c.currency) + ")").constData(), m_bold, c.count);
        worksheet_write_formula_num(m_totals, y, 4, (QByteArray("=SUMIFS(") + sheet + "!$" + kAmountCol + ":$" + kAmountCol + crit).constData(), m_moneyBold, double(c.amount) / 100.0);
        worksheet_write_formula_num(m_totals, y, 5, (QByteArray("=SUMIFS(") + sheet + "!$" + kLocalCol + ":$" + kLocalCol + crit).constData(), m_moneyBold, double(c.local) / 100.0);
        ++y;
    }
    worksheet_write_string(m_totals, y, 0, u8(t.localTotal).constData(), m_bold);
    worksheet_write_string(m_totals, y, 2, u8(m_doc->company.localCurrency).constData(), m_bold);
    worksheet_write_number(m_totals, y, 3, count, m_bold);
    // This row has no amount cell, because amounts in different currencies are not added together.
    worksheet_write_formula_num(m_totals, y, 5, (QByteArray("=SUM(") + sheet + "!$" + kLocalCol + ":$" + kLocalCol + ")").constData(), m_moneyBold, double(local) / 100.0);
    if (count == 0) worksheet_write_string(m_totals, y + 2, 0, u8(t.noRows).constData(), nullptr);
    // The filter covers the heading row through the last written row; with no data rows, m_row - 1
    // is 0 and only the heading is covered.
    worksheet_autofilter(m_detail, 0, 0, std::max(0, m_row - 1), 11);
}

// m_book is cleared before closing, so the destructor will not close the book again even if this
// throws. On a close error the part file is deleted. Otherwise the old file at path() is removed
// first, because QFile::rename does not overwrite an existing file.
void XlsxOutput::end() {
    lxw_workbook* book = m_book;
    m_book = nullptr;
    const lxw_error err = workbook_close(book);
    if (err != LXW_NO_ERROR) {
        QFile::remove(m_partPath);
        throw ReportError(QStringLiteral("cannot write %1: %2").arg(path(), QString::fromUtf8(lxw_strerror(err))));
    }
    QFile::remove(path());
    if (!QFile::rename(m_partPath, path())) {
        QFile::remove(m_partPath);
        throw ReportError(QStringLiteral("cannot rename %1 to %2").arg(m_partPath, path()));
    }
}

}  // namespace qlrp::counterpart
