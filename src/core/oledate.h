#pragma once

// OLE dates, the host's date-time values, to and from calendar dates and times.

#include "core/export.h"

#include <QDate>
#include <QDateTime>

QLRP_INTERFACE_BEGIN

// OLE dates, the host's date-time values: days since 1899-12-30, time of day as the
// fraction. Before the epoch the integer part counts back while the fraction still
// counts forward from midnight (-1.25 is 1899-12-29 06:00), as COM defines it.
namespace qlrp::oledate {

inline constexpr double kInvalid = 0.0;

// 0 when year, month and day do not form a date in 1..9999.
double fromYmd(int year, int month, int day);
double fromQDate(const QDate& d);
double fromQDateTime(const QDateTime& dt);
// The calendar day of a date value; an invalid QDate when the value lies outside 1..9999.
QDate toQDate(double ole);
QDateTime toQDateTime(double ole);
bool decode(double ole, int& year, int& month, int& day);
// 1 = Sunday .. 7 = Saturday (DayOfWeek of the host).
int dayOfWeek(double ole);
double now();
double today();

}  // namespace qlrp::oledate

QLRP_INTERFACE_END
