/*
 * Converts between OLE date values and Qt dates by counting whole days from the 1899-12-30 epoch
 * with QDate::daysTo and addDays, with the time of day in the fraction. Every conversion refuses
 * years outside 1..9999 and then gives kInvalid, an invalid QDate or an invalid QDateTime.
 */
#include "core/oledate.h"

#include <cmath>

namespace qlrp::oledate {
namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
}  // namespace

double fromYmd(int year, int month, int day) {
    if (year < 1 || year > 9999) return kInvalid;
    const QDate d(year, month, day);
    if (!d.isValid()) return kInvalid;
    return double(kEpoch.daysTo(d));
}

double fromQDate(const QDate& d) {
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) return kInvalid;
    return double(kEpoch.daysTo(d));
}

double fromQDateTime(const QDateTime& dt) {
    if (!dt.isValid()) return kInvalid;
    const double days = fromQDate(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction is subtracted, so that it still counts forward from midnight:
    // one day back at 06:00 gives days -1 and frac 0.25, so -1.25.
    return days >= 0 ? days + frac : days - frac;
}

QDate toQDate(double ole) {
    // A coarse range check that keeps addDays well away from overflow; the year test below decides
    // the exact limits.
    if (!std::isfinite(ole) || ole < -693593.0 || ole > 2958466.0) return {};
    // trunc goes toward zero, so -1.25 lands on day -1, the day whose 06:00 it names.
    const QDate d = kEpoch.addDays(qint64(std::trunc(ole)));
    if (d.year() < 1 || d.year() > 9999) return {};
    return d;
}

QDateTime toQDateTime(double ole) {
    const QDate d = toQDate(ole);
    if (!d.isValid()) return {};
    // fabs takes the fraction of -1.25 as 0.25, that is 06:00, matching fromQDateTime.
    double frac = std::fabs(ole - std::trunc(ole));
    int ms = int(std::llround(frac * kMsPerDay));
    // Rounding a fraction just below 1 could give a full day, which is no valid QTime, so it is
    // held at the last millisecond.
    if (ms >= 86400000) ms = 86399999;
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(ms));
}

bool decode(double ole, int& year, int& month, int& day) {
    const QDate d = toQDate(ole);
    if (!d.isValid()) {
        year = month = day = 0;
        return false;
    }
    year = d.year();
    month = d.month();
    day = d.day();
    return true;
}

int dayOfWeek(double ole) {
    const QDate d = toQDate(ole);
    if (!d.isValid()) return 0;
    // Sunday 7 % 7 + 1 = 1, Monday 1 % 7 + 1 = 2, Saturday 6 % 7 + 1 = 7.
    return d.dayOfWeek() % 7 + 1;  // Qt: Monday=1..Sunday=7
}

double now() { return fromQDateTime(QDateTime::currentDateTime()); }
double today() { return fromQDate(QDate::currentDate()); }

}  // namespace qlrp::oledate
