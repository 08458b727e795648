/*
 * Reads a Variant request for the bad-debt report into a ReportRequest, checking each element's
 * type, length and shape as it goes. The small readers (text, integer, flag, elementsOf, mark)
 * refuse a bad value by throwing a Refusal whose message names the element. codeFilter, ymd,
 * textBlock and conditions build on them for the nested condition array. readRequest picks the
 * layout from the array bounds and fills a local ReportRequest, copying it to `out` only once
 * every element has passed, so a refused request leaves `out` untouched.
 */
#include "erp/counterpart/reportrequest.h"

#include "core/codepage.h"
#include "runtime/dateutils.h"

#include <cmath>

namespace qlrp::counterpart {

namespace {

// The first element of a range or list array is a one-character text holding a mark; chr(4) marks
// a range [mark, begin, end].
const QChar kRangeMark(4);
// chr(5) marks a list [mark, row, row, ...].
const QChar kListMark(5);

// Each check throws this with the reason; readRequest turns it into the error text.
struct Refusal {
    // The reason is phrased to follow "was refused: ", and readRequest adds the closing full stop.
    QString text;
};

// Marked noreturn so that it can end a branch, as in readRequest's unknown-bounds case, with no
// return value after it.
[[noreturn]] void refuse(const QString& text) { throw Refusal{text}; }

// Every array reader tests this before asking for bounds(1).
bool isOneDimArray(const Variant& v) { return v.isArray() && v.dimCount() == 1; }

// Returns a text element as a QString, or an empty one for an unassigned Variant. Anything that is
// not a string is refused, and so is a text longer than maxLength characters. The length is
// counted on the decoded text, so a GB-encoded code of 40 characters passes kMaxCodeLength even
// though it takes more bytes.
QString text(const Variant& v, const QString& what, int maxLength = kMaxLineLength) {
    if (v.isEmpty()) return {};  // an unassigned text
    if (!v.isString()) refuse(QStringLiteral("%1 is a %2, not a text").arg(what, QString::fromLatin1(varTypeName(v.type()))));
    // The direct query hands the request over as it came back from the application
    // server's code page 936 (texts as GB bytes); decode those here, not by the locale.
    const QString s = v.type() == VarType::AnsiString ? codepage::decode(v.toAnsiBytes(), 936) : v.toString();
    if (s.size() > maxLength) refuse(QStringLiteral("%1 is longer than %2 characters").arg(what).arg(maxLength));
    return s;
}

// Accepts numbers and booleans whose value is a finite whole number no larger than 9e15 in size,
// so the cast below is exact. For example, 3.0 gives 3, while 2.5, NaN, a text or 1e16 are
// refused. Doubles hold every integer exactly only up to 2^53 (about 9.007e15), and the bound
// stays below that.
qint64 integer(const Variant& v, const QString& what) {
    bool ok = v.isNumeric() || v.type() == VarType::Bool;
    double d = ok ? v.toDouble(&ok) : 0;
    if (!ok || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
        refuse(QStringLiteral("%1 is not a whole number").arg(what));
    return static_cast<qint64>(d);
}

// A boolean is taken as it is. A number must be 0, 1 or -1, and -1 also counts as true.
bool flag(const Variant& v, const QString& what) {
    if (v.type() == VarType::Bool) return v.toBool();
    const qint64 n = integer(v, what);
    if (n != 0 && n != 1 && n != -1) refuse(QStringLiteral("%1 is neither 0 nor 1").arg(what));
    return n != 0;
}

// The elements of a one-dimensional array as a list, whatever its lower bound.
VariantList elementsOf(const Variant& v, const QString& what) {
    if (!isOneDimArray(v)) refuse(QStringLiteral("%1 is not a one-dimensional array").arg(what));
    const ArrayBounds b = v.bounds(1);
    VariantList out;
    out.reserve(b.count());
    for (int i = b.low; i <= b.high; ++i) out.append(v.at(i));
    return out;
}

// Refuses an empty array, so callers may read the first element afterwards. The mark must be a
// text of at most one character equal to chr(4) or chr(5).
QString mark(const VariantList& items, const QString& what) {
    if (items.isEmpty()) refuse(QStringLiteral("%1 is an empty array").arg(what));
    const QString m = text(items.first(), what + QStringLiteral(" (its mark)"), 1);
    if (m != QString(kRangeMark) && m != QString(kListMark))
        refuse(QStringLiteral("%1 is neither a range (chr(4)) nor a list (chr(5))").arg(what));
    return m;
}

// Builds a CodeFilter from [chr(4), begin, end] or [chr(5), row, ...]. A range with both ends
// empty becomes All, and any other range becomes Range. A list keeps the first cell of each row,
// drops repeated codes while keeping the first order, and becomes All when it has no rows.
// Example: [chr(5), ["C2"], ["C1"], ["C2"]] gives List {"C2", "C1"}.
CodeFilter codeFilter(const Variant& v, const QString& what) {
    const VariantList items = elementsOf(v, what);
    CodeFilter f;
    if (mark(items, what) == QString(kRangeMark)) {
        if (items.size() != 3) refuse(QStringLiteral("%1 is a range of %2 elements, not [chr(4), begin, end]").arg(what).arg(items.size()));
        f.begin = text(items[1], what + QStringLiteral(" begin"), kMaxCodeLength);
        f.end = text(items[2], what + QStringLiteral(" end"), kMaxCodeLength);
        // The dialog orders a range when the focus leaves it; a request made elsewhere
        // may not have, and a backwards range would quietly select nothing.
        if (!f.begin.isEmpty() && !f.end.isEmpty() && f.begin > f.end) std::swap(f.begin, f.end);
        f.kind = f.begin.isEmpty() && f.end.isEmpty() ? CodeFilter::Kind::All : CodeFilter::Kind::Range;
        return f;
    }
    // Counted before any row is read, so an oversized list is refused without reading its rows;
    // exactly kMaxListCodes rows pass, and one more is refused.
    if (items.size() - 1 > kMaxListCodes) refuse(QStringLiteral("%1 lists more than %2 codes").arg(what).arg(kMaxListCodes));
    for (int i = 1; i < items.size(); ++i) {
        const QString row = QStringLiteral("%1 row %2").arg(what).arg(i);
        const VariantList cells = elementsOf(items[i], row);
        if (cells.isEmpty()) refuse(row + QStringLiteral(" has no code"));
        const QString code = text(cells.first(), row + QStringLiteral(" code"), kMaxCodeLength);
        // Codes are compared exactly and with case, so "c1" and "C1" both stay.
        if (!f.codes.contains(code)) f.codes.append(code);
    }
    f.kind = f.codes.isEmpty() ? CodeFilter::Kind::All : CodeFilter::Kind::List;
    return f;
}

// An empty text is an open date. Otherwise the text must be exactly eight ASCII digits that
// IsValidYmd accepts and YmdToDate turns into a non-zero date. A seven-character text, or one with
// a dash, fails the digit test before either library call.
QString ymd(const Variant& v, const QString& what) {
    const QString s = text(v, what, 8);
    if (s.isEmpty()) return s;
    bool digits = s.size() == 8;
    // isDigit alone also accepts digits of other scripts, such as full-width ones; the unicode() <
    // 128 test keeps only 0..9.
    for (const QChar c : s) digits = digits && c.isDigit() && c.unicode() < 128;
    if (!digits || !IsValidYmd(s) || YmdToDate(s) == 0) refuse(QStringLiteral("%1 \"%2\" is not a date (yyyymmdd)").arg(what, s));
    return s;
}

TextBlock textBlock(const Variant& v, const QString& what) {
    const VariantList items = elementsOf(v, what);
    if (items.size() != 6) refuse(QStringLiteral("%1 has %2 elements, not [caption, every page, code, line, line, line]").arg(what).arg(items.size()));
    TextBlock b;
    text(items[0], what + QStringLiteral(" caption"));
    b.everyPage = flag(items[1], what + QStringLiteral(" every-page box"));
    b.code = text(items[2], what + QStringLiteral(" code"), kMaxCodeLength);
    for (int i = 3; i < 6; ++i) b.lines.append(text(items[i], what + QStringLiteral(" line %1").arg(i - 2)));
    return b;
}

// The condition array must be indexed exactly 1..9, unlike the outer request, which starts at 0.
// Each error names its condition, e.g. "condition 4 (bad-debt date) begin".
ReportConditions conditions(const Variant& v) {
    const QString what = QStringLiteral("the condition values");
    if (!isOneDimArray(v)) refuse(what + QStringLiteral(" are not a one-dimensional array"));
    const ArrayBounds b = v.bounds(1);
    if (b.low != 1 || b.high != 9)
        refuse(QStringLiteral("%1 have the bounds %2..%3, not 1..9").arg(what).arg(b.low).arg(b.high));
    ReportConditions c;
    c.customer = codeFilter(v.at(1), QStringLiteral("condition 1 (customer)"));
    c.department = codeFilter(v.at(2), QStringLiteral("condition 2 (department)"));
    c.salesperson = codeFilter(v.at(3), QStringLiteral("condition 3 (salesperson)"));
    {
        const QString d = QStringLiteral("condition 4 (bad-debt date)");
        const VariantList items = elementsOf(v.at(4), d);
        // The date condition accepts only the range form; a list mark and a wrong element count
        // get the same message.
        if (mark(items, d) != QString(kRangeMark) || items.size() != 3) refuse(d + QStringLiteral(" is not [chr(4), begin, end]"));
        c.dateBegin = ymd(items[1], d + QStringLiteral(" begin"));
        c.dateEnd = ymd(items[2], d + QStringLiteral(" end"));
        // Both sides are eight-digit yyyymmdd texts, so comparing them as strings orders them as
        // dates.
        if (!c.dateBegin.isEmpty() && !c.dateEnd.isEmpty() && c.dateBegin > c.dateEnd) std::swap(c.dateBegin, c.dateEnd);
    }
    // Trimmed after the length check, so up to four characters including spaces pass. An all-space
    // text becomes empty, which means every currency.
    c.currency = text(v.at(5), QStringLiteral("condition 5 (currency)"), 4).trimmed();
    c.signOff = textBlock(v.at(6), QStringLiteral("condition 6 (sign-off)"));
    c.footer = textBlock(v.at(7), QStringLiteral("condition 7 (footer)"));
    {
        const QString d = QStringLiteral("condition 8 (date style)");
        const VariantList items = elementsOf(v.at(8), d);
        if (items.size() != 2) refuse(d + QStringLiteral(" is not [style, caption]"));
        const qint64 style = integer(items[0], d);
        // Only 1..5 is kept; the styled dates and the spreadsheet date format are chosen from this
        // number.
        if (style < 1 || style > 5) refuse(QStringLiteral("%1 is %2, not 1..5").arg(d).arg(style));
        c.dateStyle = static_cast<int>(style);
        // Like the block captions, this is read only so that a wrong type or length is refused.
        text(items[1], d + QStringLiteral(" caption"));
    }
    c.printDate = ymd(v.at(9), QStringLiteral("condition 9 (print date)"));
    return c;
}

// The text must not be empty or all spaces, and is limited to kMaxCodeLength characters. It is
// returned untrimmed.
QString required(const Variant& v, const QString& what) {
    const QString s = text(v, what, kMaxCodeLength);
    if (s.trimmed().isEmpty()) refuse(what + QStringLiteral(" is empty"));
    return s;
}

}  // namespace

// True when every line is empty or whitespace; the code and every-page flag are not looked at, and
// a block with no lines counts as blank.
bool TextBlock::isBlank() const {
    for (const QString& l : lines)
        if (!l.trimmed().isEmpty()) return false;
    return true;
}

// Chooses the layout by the bounds alone: 0..11 is a report request, 0..6 is a batch request, and
// anything else is refused with the bounds seen. On success `out` is replaced and `error` is
// cleared. On refusal `out` keeps its old value and `error`, when given, gets one line. `error`
// may be null; `out` is written through without a check.
bool readRequest(const Variant& request, ReportRequest* out, QString* error) {
    try {
        if (!isOneDimArray(request)) refuse(QStringLiteral("the request is not a one-dimensional array"));
        const ArrayBounds b = request.bounds(1);
        ReportRequest r;
        if (b.low == 0 && b.high == 11) {
            r.jobText = text(request.at(0), QStringLiteral("element 0 (job)"));
            r.extra = text(request.at(1), QStringLiteral("element 1 (extension name)"));
            r.companyId = required(request.at(2), QStringLiteral("element 2 (company)"));
            r.userId = required(request.at(3), QStringLiteral("element 3 (user)"));
            r.dbName = required(request.at(4), QStringLiteral("element 4 (database)"));
            r.conditions = conditions(request.at(5));
            r.mode = static_cast<int>(integer(request.at(6), QStringLiteral("element 6 (mode)")));
            r.kind = text(request.at(7), QStringLiteral("element 7 (kind)"), 2).toUpper();
            // Kind "B" belongs to the batch layout, so a report-layout request may not claim it.
            // The test is on the upper-cased text, so "b" is refused too.
            if (r.kind == QLatin1String("B")) refuse(QStringLiteral("element 7 (kind) is \"B\" but the request has the report layout [0..11]"));
            r.serialText = text(request.at(8), QStringLiteral("element 8 (job number)"));
            r.productId = integer(request.at(9), QStringLiteral("element 9 (product)"));
            r.collectingTexts = flag(request.at(10), QStringLiteral("element 10 (collecting texts)"));
            // The code page must be exactly one of these three texts, with no surrounding spaces.
            r.codePage = text(request.at(11), QStringLiteral("element 11 (code page)"), 4);
            if (r.codePage != QLatin1String("936") && r.codePage != QLatin1String("950") && r.codePage != QLatin1String("437"))
                refuse(QStringLiteral("element 11 (code page) is \"%1\", not 936, 950 or 437").arg(r.codePage));
        } else if (b.low == 0 && b.high == 6) {
            // The batch layout has no extension name, mode, kind, collecting flag or code page.
            // Kind is set to "B" and the rest keep their defaults, with codePage staying "936".
            // Its condition values also come before the database name, unlike in the report
            // layout.
            r.batch = true;
            r.kind = QStringLiteral("B");
            r.jobText = text(request.at(0), QStringLiteral("element 0 (job)"));
            r.companyId = required(request.at(1), QStringLiteral("element 1 (company)"));
            r.userId = required(request.at(2), QStringLiteral("element 2 (user)"));
            r.conditions = conditions(request.at(3));
            r.dbName = required(request.at(4), QStringLiteral("element 4 (database)"));
            r.serialText = text(request.at(5), QStringLiteral("element 5 (job number)"));
            r.productId = integer(request.at(6), QStringLiteral("element 6 (product)"));
        } else {
            refuse(QStringLiteral("the request has the bounds %1..%2; a report request has 0..11, a batch request 0..6")
                       .arg(b.low)
                       .arg(b.high));
        }
        *out = std::move(r);
        if (error) error->clear();
        return true;
    } catch (const Refusal& r) {
        if (error) *error = QStringLiteral("The bad-debt report request was refused: ") + r.text + QLatin1Char('.');
    } catch (const std::exception& e) {
        // Any other standard exception thrown while reading gets the same prefix with its what()
        // text, and no full stop is added.
        if (error) *error = QStringLiteral("The bad-debt report request was refused: ") + QString::fromUtf8(e.what());
    }
    return false;
}

}  // namespace qlrp::counterpart
