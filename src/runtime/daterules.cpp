/*
 * Implements the period rules declared in daterules.h on top of the yyyymmdd helpers of dateutils.
 * ComputeFirstRunDate reads its descriptor through element, countOf and indexIn, which throw the
 * local BadDescriptor on any malformed part, then picks the weekly or monthly finder and turns
 * every failure into the empty text. ShiftRunDate and AnchorWeek read their integer texts through
 * ruleInteger, so a bad shift or day count escapes as DateRuleError, while a base that is not a
 * date still ends as the empty text through ShiftYmd.
 */
#include "runtime/daterules.h"

#include "runtime/dateutils.h"

#include <limits>

namespace qlrp {
namespace {

// A period descriptor that cannot be read; ComputeFirstRunDate answers the empty text.
struct BadDescriptor {};

// Accepts an optional sign and at least one digit after trimming, nothing else. The magnitude is
// checked after every digit so it stays within int, which also rejects "-2147483648".
bool readInteger(const QString& text, qint64& out) {
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) negative = s[i++] == QLatin1Char('-');
    if (i >= s.size()) return false;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
        if (v > std::numeric_limits<int>::max()) return false;
    }
    out = negative ? -v : v;
    return true;
}

qint64 ruleInteger(const QString& text) {
    qint64 v = 0;
    if (!readInteger(text, v)) throw DateRuleError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return v;
}

// A descriptor that is not a one-dimensional array, or an index outside its bounds, becomes
// BadDescriptor, so a short or flat descriptor ends as the empty text.
const Variant& element(const Variant& a, int i) {
    if (!a.isArray() || a.dimCount() != 1 || i < a.lowBound(1) || i > a.highBound(1)) throw BadDescriptor{};
    return a.at(i);
}

// A count the descriptor holds as text ("2"); an integer is taken as it is.
qint64 countOf(const Variant& v) {
    qint64 n = 0;
    // An integer Variant skips both the parsing and the int range check.
    if (v.type() == VarType::Int) return v.toInt64();
    if (!v.isString() || !readInteger(v.toString(), n)) throw BadDescriptor{};
    return n;
}

// An index the descriptor holds as an integer, checked against its range.
qint64 indexIn(const Variant& v, qint64 low, qint64 high) {
    bool ok = false;
    const qint64 n = v.toInt64(&ok);
    if (!ok || n < low || n > high) throw BadDescriptor{};
    return n;
}

QString checked(const QString& ymd) {
    if (ymd.isEmpty()) throw BadDescriptor{};
    return ymd;
}

QString addDays(const QString& ymd, qint64 days) { return ShiftYmd(Variant(ymd), QStringLiteral("D"), days); }
QString addMonths(const QString& ymd, qint64 months) { return ShiftYmd(Variant(ymd), QStringLiteral("M"), months); }

QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

// "yyyymm" + the number of days of that month.
QString lastDayOf(const QString& ymd) {
    return ymd.left(6) + twoDigits(DaysInMonth(ymd.left(4).toInt(), ymd.mid(4, 2).toInt()));
}

QString weekly(const QString& start, const Variant& params) {
    const qint64 n = countOf(element(params, 0));
    const qint64 weekday = indexIn(element(params, 1), 0, 6) + 1;
    if (n < 1) throw BadDescriptor{};
    const int b = YmdDayOfWeek(start);
    if (b == 0) throw BadDescriptor{};
    // A weekday earlier in the week than the start's cannot be reached this week.
    const qint64 k = weekday < b ? n : n - 1;
    // Example: a Wednesday start (b = 4) with N = 1 and Monday (2) gives k = 1, so t is the next
    // Wednesday and 2 - 4 = -2 days lands on the following Monday. Friday (6) gives k = 0, the
    // Friday of the start's own week.
    const QString t = checked(addDays(start, 7 * k));
    return checked(addDays(t, weekday - YmdDayOfWeek(t)));
}

QString monthlyOnDay(const QString& start, const Variant& params) {
    const qint64 n = countOf(element(params, 1));
    const qint64 day = countOf(element(params, 2));
    // Days past 31 would make the "yyyymm" + day text longer than a date.
    if (n < 1 || day < 1 || day > 31) throw BadDescriptor{};
    if (YmdToDate(start) == 0) throw BadDescriptor{};
    // A day on or after the start's day can still fall in the start's month: start 20030215 with N
    // = 1 and D = 20 gives 20030220, while D = 10 gives 20030310.
    const qint64 k = day >= start.mid(6, 2).toInt() ? n - 1 : n;
    const QString t = checked(addMonths(start, k));
    const QString candidate = t.left(6) + twoDigits(int(day));
    // A day the month lacks, such as 31 in April, falls back to that month's last day, 20030430.
    return IsValidYmd(candidate) ? candidate : lastDayOf(t);
}

QString nthWeekdayOfMonth(const QString& start, qint64 k, qint64 nth, qint64 weekday) {
    const QString t = checked(addMonths(start, k));
    // nth 4 is the last such weekday, found by stepping back 0..6 days from the month's last day.
    if (nth == 4) {
        const QString last = lastDayOf(t);
        const qint64 d = YmdDayOfWeek(last) - weekday;
        return checked(addDays(last, d >= 0 ? -d : -(d + 7)));
    }
    const QString first = t.left(6) + QStringLiteral("01");
    const qint64 c = weekday - YmdDayOfWeek(first);
    // Example: the first is a Wednesday (4) and Monday (2) is wanted, so c = -2 and the first
    // Monday is 5 days on, the 6th; each further nth adds a week.
    return checked(addDays(first, c >= 0 ? c + 7 * nth : c + 7 * (nth + 1)));
}

QString monthlyOnWeekday(const QString& start, const Variant& params) {
    const qint64 n = countOf(element(params, 1));
    const qint64 nth = indexIn(element(params, 2), 0, 4);
    const qint64 weekday = indexIn(element(params, 3), 0, 6) + 1;
    if (n < 1) throw BadDescriptor{};
    if (YmdToDate(start) == 0) throw BadDescriptor{};
    const QString first = nthWeekdayOfMonth(start, n - 1, nth, weekday);
    // Trying month N - 1 first lets the start's own month serve while its wanted weekday is not
    // yet past. The text comparison orders equal-length yyyymmdd texts by date.
    return first < start ? nthWeekdayOfMonth(start, n, nth, weekday) : first;
}

}  // namespace

QString ComputeFirstRunDate(const QString& start, const Variant& periodDescriptor) {
    try {
        // The mode only has to be an integer; its value picks the case below.
        const qint64 mode = indexIn(element(periodDescriptor, 0), std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::max());
        switch (mode) {
        case 0: return start;
        case 1: return weekly(start, element(periodDescriptor, 1));
        case 2: {
            const Variant& params = element(periodDescriptor, 1);
            switch (indexIn(element(params, 0), 0, 1)) {
            case 0: return monthlyOnDay(start, params);
            default: return monthlyOnWeekday(start, params);
            }
        }
        default: return {};  // hourly jobs run at submission; unknown modes have no date
        }
    } catch (const BadDescriptor&) {
        return {};
    } catch (const std::exception&) {
        // Any std::exception from the date helpers also ends as the empty text.
        return {};
    }
}

QString ShiftRunDate(const QString& base, const QString& shift, const QString& unit, const QString& anchor,
                     const QString& days) {
    // A job without a first run date has nothing to move.
    if (base.isEmpty()) return {};
    // The shift is read before the base is checked as a date, so a bad shift throws even when the
    // result would be empty.
    const qint64 s = ruleInteger(shift);
    // Example: base "200301" with shift "-1" becomes 20030101, moves to 20021201 and returns
    // "200212".
    if (base.size() < 7) return addMonths(base + QStringLiteral("01"), s).left(6);

    if (unit != QLatin1String("0")) {
        const QString t = addMonths(base, s);
        if (t.isEmpty()) return {};
        // The days are added after the month move: 20030131 moved by 1 month is 20030228, and days
        // "2" then give 20030302.
        if (anchor == QLatin1String("0")) return addDays(t, ruleInteger(days));
        if (anchor == QLatin1String("1")) return t.left(6) + QStringLiteral("01");
        if (anchor == QLatin1String("2")) return lastDayOf(t);
        return t;
    }
    if (anchor != QLatin1String("0")) return AnchorWeek(base, shift, anchor);
    // Weeks and days form one day count: shift "2" with days "-1" moves 13 days.
    return addDays(base, 7 * s + ruleInteger(days));
}

QString AnchorWeek(const QString& date, const QString& shift, const QString& anchor) {
    const QString t = addDays(date, 7 * ruleInteger(shift));
    const int q = YmdDayOfWeek(t);
    if (q == 0) return {};
    // With q running 1..7 from Sunday, 1 - q steps back to that week's Sunday and 7 - q forward to
    // its Saturday. A Sunday t therefore gives t itself or t + 6.
    return anchor == QLatin1String("1") ? addDays(t, 1 - q) : addDays(t, 7 - q);
}

}  // namespace qlrp
