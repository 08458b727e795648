/*
 * Checks the helpers that convert between day numbers built with oledate::fromYmd and text. They
 * cover style-driven formatting and parsing, eight-digit yyyymmdd strings, shifts by years, months
 * or days, month lengths and weekdays. A day number of 0 stands for no date throughout: formatting
 * it gives empty text, and failed parses and conversions give 0. IsValidYmd's oldest accepted year
 * depends on the build edition, so its expectation switches on kEarlierEdition.
 */
#include "runtime/dateutils.h"

#include "core/edition.h"
#include "core/oledate.h"

#include <gtest/gtest.h>

using namespace qlrp;

namespace {
double ymd(int y, int m, int d) { return oledate::fromYmd(y, m, d); }
}  // namespace

// Style 1 writes year-month-day, 2 month-day-year and 3 day-month-year. Styles 4 and 5 write the
// year less 1911, zero-padded to two and three digits, so 2003 gives 92 and 092. Styles outside 1
// to 5 give empty text.
TEST(DateUtils, FormatsEveryStyle) {
    struct Case {
        int style;
        const char* sep;
        double date;
        const char* full;
        const char* yearMonth;
    };
    const Case cases[] = {
        {1, "/", ymd(2003, 7, 5), "2003/07/05", "2003/07"},
        {2, "-", ymd(2003, 7, 5), "07-05-2003", "07-2003"},
        {3, ".", ymd(2003, 7, 5), "05.07.2003", "07.2003"},
        {4, "/", ymd(2003, 7, 5), "92/07/05", "92/07"},
        {5, "/", ymd(2003, 7, 5), "092/07/05", "092/07"},
        {4, "/", ymd(1915, 1, 2), "04/01/02", "04/01"},      // the year keeps its minimum width
        {5, "/", ymd(2011, 12, 31), "100/12/31", "100/12"},  // and grows past it
        {1, "--", ymd(2003, 7, 5), "2003-07-05", "2003-07"},  // only the first character separates
        {1, "", ymd(2003, 7, 5), "20030705", "200307"},
        {1, "/", ymd(812, 3, 4), "0812/03/04", "0812/03"},
        {1, "/", ymd(2003, 7, 5) + 0.75, "2003/07/05", "2003/07"},  // the time of day is not shown
        {1, "/", 0, "", ""},                                         // no date
        {0, "/", ymd(2003, 7, 5), "", ""},
        {6, "/", ymd(2003, 7, 5), "", ""},
        {1, "/", 1e12, "", ""},  // no calendar day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.full);
        EXPECT_EQ(FormatDateByStyle(c.style, QString::fromUtf8(c.sep), c.date), QString::fromUtf8(c.full));
        EXPECT_EQ(FormatYearMonthByStyle(c.style, QString::fromUtf8(c.sep), c.date), QString::fromUtf8(c.yearMonth));
    }
}

// Each part is trimmed, and the text is split at the whole separator. A day past the month's end
// runs on, so 2003/02/30 is two days after February 28, March 2. Days up to 32767 are accepted;
// larger ones, months outside 1 to 12, missing parts, an empty separator, a bad style or a result
// past 9999 give 0.
TEST(DateUtils, ParsesTypedDates) {
    struct Case {
        const char* text;
        int style;
        const char* sep;
        double expected;
    };
    const Case cases[] = {
        {"92/7/5", 4, "/", ymd(2003, 7, 5)},
        {"092/07/05", 5, "/", ymd(2003, 7, 5)},
        {"07-05-2003", 2, "-", ymd(2003, 7, 5)},
        {"05.07.2003", 3, ".", ymd(2003, 7, 5)},
        {" 2003 / 7 / 5 ", 1, "/", ymd(2003, 7, 5)},
        {"2003--07--05", 1, "--", ymd(2003, 7, 5)},  // cut at the whole separator
        {"2003/02/30", 1, "/", ymd(2003, 3, 2)},     // a day past the month runs on
        {"2004/02/30", 1, "/", ymd(2004, 3, 1)},
        {"2003/02/32767", 1, "/", ymd(2092, 10, 17)},
        {"2003/13/01", 1, "/", 0},
        {"2003/0/01", 1, "/", 0},
        {"2003/x/01", 1, "/", 0},
        {"2003/02", 1, "/", 0},
        {"", 1, "/", 0},
        {"   ", 1, "/", 0},
        {"2003/07/05", 1, "", 0},
        {"2003/07/05", 0, "/", 0},
        {"2003/07/05", 6, "/", 0},
        {"9999/12/32", 1, "/", 0},      // runs off the calendar
        {"2003/02/65566", 1, "/", 0},   // would wrap to day 30 in 16 bits
        {"2003/02/32768", 1, "/", 0},
        {"2003/65537/01", 1, "/", 0},   // would wrap to month 1
        {"-2003/07/05", 1, "/", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDateByStyle(QString::fromUtf8(c.text), c.style, QString::fromUtf8(c.sep)), c.expected);
    }
}

// Writing and reading back in every style and separator must give the same day number. For styles
// 4 and 5 this means the year offset is undone on parsing.
TEST(DateUtils, WhatIsWrittenReadsBack) {
    const double dates[] = {ymd(1912, 1, 1), ymd(2000, 2, 29), ymd(2003, 7, 5), ymd(2099, 12, 31)};
    for (int style = 1; style <= 5; ++style) {
        for (const char* sep : {"/", "-", "."}) {
            for (double d : dates) {
                const QString text = FormatDateByStyle(style, QString::fromUtf8(sep), d);
                EXPECT_EQ(ParseDateByStyle(text, style, QString::fromUtf8(sep)), d) << style << " " << text.toStdString();
            }
        }
    }
}

// YmdToDate needs exactly eight digits naming a real day, so a ninth character gives 0, while
// IsValidYmd looks only at the first eight. Empty text is valid yet converts to 0. Only the
// earlier edition accepts 1752-12-31.
TEST(DateUtils, EightDigitDates) {
    struct Case {
        const char* text;
        double date;   // YmdToDate
        bool current;  // IsValidYmd, current edition
        bool earlier;  // IsValidYmd, earlier edition
    };
    const Case cases[] = {
        {"20030705", ymd(2003, 7, 5), true, true},
        {"", 0, true, true},
        {"17530101", ymd(1753, 1, 1), true, true},
        {"17521231", ymd(1752, 12, 31), false, true},
        {"99991231", ymd(9999, 12, 31), true, true},
        {"20030230", 0, false, false},
        {"20031301", 0, false, false},
        {"00000101", 0, false, false},
        {"2003070", 0, false, false},
        {"2003+701", 0, false, false},  // a sign is no digit
        {"200307x5", 0, false, false},
        {"200307051", 0, true, true},  // only the first eight characters must be a date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(YmdToDate(QString::fromUtf8(c.text)), c.date);
        EXPECT_EQ(IsValidYmd(QString::fromUtf8(c.text)), kEarlierEdition ? c.earlier : c.current);
    }
    // The year is padded to four digits.
    EXPECT_EQ(DateToYmd(ymd(812, 3, 4)), "08120304");
    EXPECT_EQ(DateToYmd(0), "");
}

// Units are Y, M or D in either case. A bad unit, an unreadable date, a result outside 0001 to
// 9999 or an extreme count gives empty text.
TEST(DateUtils, ShiftsByYearsMonthsAndDays) {
    struct Case {
        Variant date;
        const char* unit;
        qint64 count;
        const char* expected;
    };
    // Month and year shifts clamp to the target month's end: 2004-01-31 plus one month is
    // 2004-02-29. The count -12*3-11 is -47 months, taking 2003-12-15 to 2000-01-15. A date
    // Variant loses its time of day, while the integer 20040131 is not taken as a date.
    const Case cases[] = {
        {"20040131", "M", 1, "20040229"},
        {"20040229", "Y", 1, "20050228"},
        {"20031231", "M", -12, "20021231"},
        {"20031231", "M", 1, "20040131"},
        {"20031215", "M", -12 * 3 - 11, "20000115"},
        {"20040131", "m", 1, "20040229"},
        {"20031231", "D", 1, "20040101"},
        {"20040301", "d", -1, "20040229"},
        {"20040131", "X", 1, ""},
        {"20040131", "", 1, ""},
        {"20040131", "MM", 1, ""},
        {"", "D", 1, ""},
        {"20030230", "D", 1, ""},
        {"99991231", "D", 1, ""},
        {"99991231", "Y", 1, ""},
        {"00010101", "M", -1, ""},
        {"20040131", "D", std::numeric_limits<qint64>::max(), ""},
        {"20040131", "M", std::numeric_limits<qint64>::min(), ""},
        {Variant::fromAnsi("20040131"), "M", 1, "20040229"},
        {Variant::fromDate(ymd(2004, 1, 31) + 0.5), "M", 1, "20040229"},
        {Variant::fromDate(0), "D", 1, ""},
        {Variant(20040131), "D", 1, ""},
        {Variant(), "D", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.date.debugText().toStdString() << " " << c.unit << " " << c.count);
        EXPECT_EQ(ShiftYmd(c.date, QString::fromUtf8(c.unit), c.count), QString::fromUtf8(c.expected));
    }
}

// Centuries count as leap years only when divisible by 400, so 1900 has 28 February days and 2000
// has 29. Months outside 1 to 12 give 0.
TEST(DateUtils, MonthLengthsAndWeekdays) {
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2004, 2), 29);
    EXPECT_EQ(DaysInMonth(2003, 2), 28);
    EXPECT_EQ(DaysInMonth(2003, 4), 30);
    EXPECT_EQ(DaysInMonth(2003, 12), 31);
    EXPECT_EQ(DaysInMonth(2003, 13), 0);
    EXPECT_EQ(DaysInMonth(2003, 0), 0);

    // Sunday is 1 and Saturday 7, so Friday 2024-03-15 is 6. A date that does not exist gives 0.
    EXPECT_EQ(YmdDayOfWeek("20240310"), 1);  // Sunday
    EXPECT_EQ(YmdDayOfWeek("20240315"), 6);
    EXPECT_EQ(YmdDayOfWeek("20240316"), 7);  // Saturday
    EXPECT_EQ(YmdDayOfWeek("18991230"), 7);  // the day whose date value is 0 still has a weekday
    EXPECT_EQ(YmdDayOfWeek("20240230"), 0);
}
