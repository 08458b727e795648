#pragma once

// Dates as the ERP shows and stores them: the five date styles, yyyymmdd texts and date
// arithmetic.

#include "core/export.h"
#include "core/variant.h"

#include <QString>

QLRP_INTERFACE_BEGIN

// Dates as the ERP shows and stores them. A "date value" is an OLE date (days since
// 1899-12-30, see core/oledate.h); 0 means "no date", which is also what every routine
// here answers for input that is not a date. Nothing here throws.
//
// Date styles (the host's system parameter "Sys001"):
//   1 yyyy/mm/dd   2 mm/dd/yyyy   3 dd/mm/yyyy
//   4 yy/mm/dd and 5 yyy/mm/dd in the Republic of China calendar (year - 1911)
// Only the first character of the separator is written; an empty separator writes none.
namespace qlrp {

QString FormatDateByStyle(int style, const QString& separator, double date);
// The same with year and month only: "2003/07", "07/2003", "92/07".
QString FormatYearMonthByStyle(int style, const QString& separator, double date);

// Reads a date typed in `style`. The text is cut at the whole separator; each of the three
// parts must be a positive number below 32768. A day past the end of the month runs on
// into the next month (2003/02/30 is 2 March 2003) because users type that on purpose;
// a month or year that cannot be a date gives 0.
double ParseDateByStyle(const QString& text, int style, const QString& separator);

// "yyyymmdd" (exactly eight digits) to a date value; 0 when it is not a date.
double YmdToDate(const QString& ymd);
// True for the empty text (no date) and for a real "yyyymmdd" date. The current edition
// also keeps the stored range "17530101".."99991231", compared as text.
bool IsValidYmd(const QString& ymd);

// Moves a date by `count` units: "Y" years, "M" months, "D" days (any letter case).
// `date` is a "yyyymmdd" text (ANSI or wide) or a Date; anything else, an unknown unit or
// a result outside the years 1..9999 gives the empty text. Moving by years or months
// onto a day the target month lacks gives that month's last day (31 January + 1 month
// is 28 or 29 February).
QString ShiftYmd(const Variant& date, const QString& unit, qint64 count);

// 28..31, or 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// A date value as "yyyymmdd"; the empty text for 0 or a value outside the years 1..9999.
QString DateToYmd(double date);
// The weekday of a "yyyymmdd" text: 1 = Sunday .. 7 = Saturday; 0 when it is not a date.
int YmdDayOfWeek(const QString& ymd);

}  // namespace qlrp

QLRP_INTERFACE_END
