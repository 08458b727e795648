#pragma once

// The calendar rules of periodic jobs: the first run date and how date conditions move with
// each run.

#include "core/export.h"
#include "core/exception.h"
#include "core/variant.h"

#include <QString>

QLRP_INTERFACE_BEGIN

// Calendar rules of periodic report jobs: where the first run of a job falls, and how a
// date condition moves with the run date. Dates are "yyyymmdd" texts, year-months
// "yyyymm"; weekdays run 1 = Sunday .. 7 = Saturday, a week from Sunday to Saturday.
namespace qlrp {

// Thrown by ShiftRunDate and AnchorWeek when a shift or a day count is not an integer.
// The moving rules come from a saved schedule; a broken one must reach whoever handles
// the job instead of moving the date somewhere arbitrary.
class DateRuleError : public Exception {
public:
    using Exception::Exception;
};

// The first run of a periodic job, never before `start`. The period descriptor is
// [mode, parameters] with bounds 0..1:
//   0  every N days:                       N as text        -> `start` itself
//   1  every N weeks on weekday W:          [N text, W 0..6 (0 = Sunday)]
//   2  every N months on day D:             [0, N text, D text]
//   2  every N months on the n-th weekday:  [1, N text, n 0..3 (first..fourth) or 4 (last), W]
//   3  every X hours, or any other mode:   the empty text
// A descriptor that cannot be read (missing elements, texts that are not numbers, N
// below 1, a weekday or week number out of range) also gives the empty text; this
// routine never throws.
QString ComputeFirstRunDate(const QString& start, const Variant& periodDescriptor);

// Moves `base` by the rule of one dynamic date:
//   shift   whole weeks or months, an integer text;
//   unit    "0" weeks, any other text months;
//   anchor  "0" then add `days` days, "1" the first day, "2" the last day of the week or
//           month reached; any other anchor gives the base moved by `shift` months (with
//           weeks: the Saturday, as AnchorWeek);
//   days    an integer text, read only with anchor "0".
// A base shorter than 7 characters is a year-month "yyyymm": it moves by `shift` months
// and the result is a year-month; unit, anchor and days play no part. An empty base, or
// one that is not a date, gives the empty text.
// Throws DateRuleError when `shift`, or `days` with anchor "0", is not an integer.
QString ShiftRunDate(const QString& base, const QString& shift, const QString& unit, const QString& anchor,
                     const QString& days);

// The Sunday (anchor "1") or the Saturday (any other anchor) of the week `shift` weeks
// after `date`; the empty text when `date` is not a date.
// Throws DateRuleError when `shift` is not an integer.
QString AnchorWeek(const QString& date, const QString& shift, const QString& anchor);

}  // namespace qlrp

QLRP_INTERFACE_END
