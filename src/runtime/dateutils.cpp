#include "runtime/dateutils.h"

#include "core/oledate.h"
#include "runtime/textutils.h"

#include <QDate>

#include <limits>

namespace qlrp {
namespace {

constexpr int kRocYearOffset = 1911;
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

// printf's "%.<digits>d": at least `digits` digits, a minus sign in front of them.
void appendPadded(QString& out, int value, int digits) {
    if (value < 0) out += QLatin1Char('-');
    const QString n = QString::number(qAbs(qint64(value)));
    for (qsizetype k = n.size(); k < digits; ++k) out += QLatin1Char('0');
    out += n;
}

// The year as the style writes it, and how many digits it takes at least.
bool styleYear(int style, int year, int& shown, int& digits) {
    switch (style) {
    case 1:
    case 2:
    case 3: shown = year; digits = 4; return true;
    case 4: shown = year - kRocYearOffset; digits = 2; return true;
    case 5: shown = year - kRocYearOffset; digits = 3; return true;
    default: return false;
    }
}

QString format(int style, const QString& separator, double date, bool withDay) {
    if (date == 0) return {};
    int y = 0, m = 0, d = 0;
    if (!oledate::decode(date, y, m, d)) return {};
    int year = 0, yearDigits = 0;
    if (!styleYear(style, y, year, yearDigits)) return {};
    const QString sep = separator.left(1);
    QString out;
    out.reserve(12);
    switch (style) {
    case 2:  // month, (day,) year
        appendPadded(out, m, 2);
        if (withDay) {
            out += sep;
            appendPadded(out, d, 2);
        }
        out += sep;
        appendPadded(out, year, yearDigits);
        break;
    case 3:  // (day,) month, year
        if (withDay) {
            appendPadded(out, d, 2);
            out += sep;
        }
        appendPadded(out, m, 2);
        out += sep;
        appendPadded(out, year, yearDigits);
        break;
    default:  // year, month(, day)
        appendPadded(out, year, yearDigits);
        out += sep;
        appendPadded(out, m, 2);
        if (withDay) {
            out += sep;
            appendPadded(out, d, 2);
        }
        break;
    }
    return out;
}

// One part of a typed date. Parts are held in 16 bits, as the date edits always did;
// a number that does not fit is "not a number" (-1) rather than wrapping around, which
// would turn garbage such as 2003/02/65566 into a real date.
int readDatePart(const QString& token) {
    const QString s = token.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) negative = s[i++] == QLatin1Char('-');
    if (i >= s.size()) return -1;
    int value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
        if (value > std::numeric_limits<qint16>::max() + 1) return -1;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max()) return -1;
    return value;
}

// Year, month and day of a "yyyymmdd" text; a part that is not all digits reads as 0.
bool ymdParts(const QString& ymd, int& y, int& m, int& d) {
    auto part = [&ymd](qsizetype from, qsizetype len) {
        int v = 0;
        for (qsizetype k = from; k < from + len; ++k) {
            const char16_t c = ymd[k].unicode();
            if (c < u'0' || c > u'9') return 0;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    if (ymd.size() != 8) return false;
    y = part(0, 4);
    m = part(4, 2);
    d = part(6, 2);
    return y > 0 && m > 0 && d > 0 && QDate::isValid(y, m, d);
}

QString ymdText(const QDate& d) {
    if (!d.isValid() || d.year() < kMinYear || d.year() > kMaxYear) return {};
    QString out;
    out.reserve(8);
    appendPadded(out, d.year(), 4);
    appendPadded(out, d.month(), 2);
    appendPadded(out, d.day(), 2);
    return out;
}

// The day clamped to the target month: 31 January + 1 month is the end of February.
QDate clampedDate(qint64 year, int month, int day) {
    if (year < kMinYear || year > kMaxYear) return {};
    return QDate(int(year), month, qMin(day, DaysInMonth(int(year), month)));
}

}  // namespace

QString FormatDateByStyle(int style, const QString& separator, double date) {
    return format(style, separator, date, true);
}

QString FormatYearMonthByStyle(int style, const QString& separator, double date) {
    return format(style, separator, date, false);
}

double ParseDateByStyle(const QString& text, int style, const QString& separator) {
    if (text.trimmed().isEmpty()) return 0;
    QString rest = text;
    const int p1 = readDatePart(CutToken(rest, separator));
    const int p2 = readDatePart(CutToken(rest, separator));
    const int p3 = readDatePart(CutToken(rest, separator));
    if (p1 <= 0 || p2 <= 0 || p3 <= 0 || style <= 0) return 0;
    int year = 0, month = 0, day = 0;
    switch (style) {
    case 1: year = p1; month = p2; day = p3; break;
    case 2: year = p3; month = p1; day = p2; break;
    case 3: year = p3; month = p2; day = p1; break;
    case 4:
    case 5: year = p1 + kRocYearOffset; month = p2; day = p3; break;
    default: return 0;
    }
    const double first = oledate::fromYmd(year, month, 1);
    if (first == 0) return 0;
    // The day counts on from the first of the month; the result must still be a date.
    const QDate result = oledate::toQDate(first).addDays(day - 1);
    if (!result.isValid() || result.year() > kMaxYear) return 0;
    return oledate::fromQDate(result);
}

double YmdToDate(const QString& ymd) {
    int y = 0, m = 0, d = 0;
    if (!ymdParts(ymd, y, m, d)) return 0;
    return oledate::fromYmd(y, m, d);
}

bool IsValidYmd(const QString& ymd) {
    if (ymd.isEmpty()) return true;
    int y = 0, m = 0, d = 0;
    if (!ymdParts(ymd.left(8), y, m, d)) return false;
#ifdef QLRP_EARLIER_EDITION
    return true;
#else
    return ymd >= QLatin1String("17530101") && ymd <= QLatin1String("99991231");
#endif
}

QString ShiftYmd(const Variant& date, const QString& unit, qint64 count) {
    double value = 0;
    if (date.isString())
        value = YmdToDate(date.toString());
    else if (date.type() == VarType::Date)
        value = date.toDate();
    else
        return {};
    if (value == 0) return {};
    const QDate from = oledate::toQDate(value);
    if (!from.isValid()) return {};

    // Far beyond any calendar the ERP keeps; also keeps the arithmetic below in range.
    constexpr qint64 kLimit = qint64(kMaxYear) * 12 * 31;
    if (count < -kLimit || count > kLimit) return {};

    const QString u = unit.toUpper();
    if (u == QLatin1String("Y")) return ymdText(clampedDate(from.year() + count, from.month(), from.day()));
    if (u == QLatin1String("M")) {
        const qint64 months = qint64(from.year()) * 12 + from.month() + count;
        qint64 year = months / 12;
        qint64 month = months % 12;
        if (month == 0) {
            month = 12;
            year -= 1;
        }
        if (month < 0) return {};  // only below year 1, which no date reaches
        return ymdText(clampedDate(year, int(month), from.day()));
    }
    if (u == QLatin1String("D")) return ymdText(from.addDays(count));
    return {};
}

int DaysInMonth(int year, int month) {
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12: return 31;
    default: return 0;
    }
}

QString DateToYmd(double date) {
    if (date == 0) return {};
    return ymdText(oledate::toQDate(date));
}

int YmdDayOfWeek(const QString& ymd) {
    int y = 0, m = 0, d = 0;
    if (!ymdParts(ymd, y, m, d)) return 0;
    return QDate(y, m, d).dayOfWeek() % 7 + 1;  // Qt counts Monday = 1 .. Sunday = 7
}

}  // namespace qlrp
