/*
 * Table-driven checks of the run-date rules. ComputeFirstRunDate turns a yyyymmdd start date and a
 * nested Variant descriptor into a job's first run date. ShiftRunDate and AnchorWeek move a base
 * date by months or weeks and pin it to an edge of that period. Each table runs in a loop under
 * SCOPED_TRACE, so a failing row names its inputs. Unreadable dates and descriptors give an empty
 * string, while a shift or day count that is not an integer throws DateRuleError.
 */
#include "runtime/daterules.h"

#include <gtest/gtest.h>

using namespace qlrp;

namespace {

// The first cell picks the kind: 1 is weekly with [cycle, weekday], and 2 is monthly. A monthly
// rule with leading 0 adds [cycle, day of month], and one with leading 1 adds [cycle, nth,
// weekday]. Cycles and days travel as strings and the rest as integers.
Variant weekly(const char* n, int weekday) { return Variant::arrayOf({1, Variant::arrayOf({n, weekday})}); }
Variant monthlyOnDay(const char* n, const char* day) { return Variant::arrayOf({2, Variant::arrayOf({0, n, day})}); }
Variant monthlyOnWeekday(const char* n, int nth, int weekday) {
    return Variant::arrayOf({2, Variant::arrayOf({1, n, nth, weekday})});
}

// Sun = 0 through Sat = 6, so weekly("1", 7) below is out of range.
enum { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
// First = 0 through Last = 4, so an nth of 5 is refused.
enum { First, Second, Third, Fourth, Last };

}  // namespace

// A weekly rule takes the first matching weekday on or after the start, then adds cycle minus one
// weeks. From Wednesday the 10th, weekly("2", Mon) finds Monday the 15th and adds 7 days, giving
// the 22nd. weekly("2", Wed) gives the 17th.
TEST(DateRules, FirstRunDate) {
    struct Case {
        const char* start;
        Variant descriptor;
        const char* expected;
    };
    // A day-of-month rule takes the first such day on or after the start, clamped to the month's
    // length, then adds cycle minus one months. From 2024-01-20, monthlyOnDay("2", "15") reaches
    // February 15 and then March 15. Day 31 asked from 2024-02-10 becomes February 29.
    const Case cases[] = {
        // 2024-01-10 is a Wednesday.
        {"20240110", weekly("1", Mon), "20240115"},
        {"20240110", weekly("1", Fri), "20240112"},
        {"20240110", weekly("1", Wed), "20240110"},
        {"20240110", weekly("2", Mon), "20240122"},
        {"20240110", weekly("2", Fri), "20240119"},
        {"20240110", weekly("2", Wed), "20240117"},
        {"20240110", weekly("1", Sun), "20240114"},
        {"20240113", weekly("1", Sat), "20240113"},

        {"20240120", monthlyOnDay("1", "15"), "20240215"},
        {"20240120", monthlyOnDay("1", "20"), "20240120"},
        {"20240120", monthlyOnDay("2", "25"), "20240225"},
        {"20240120", monthlyOnDay("2", "15"), "20240315"},
        {"20240210", monthlyOnDay("1", "31"), "20240229"},
        {"20240131", monthlyOnDay("1", "30"), "20240229"},
        {"20231220", monthlyOnDay("1", "5"), "20240105"},

        {"20240120", monthlyOnWeekday("1", First, Mon), "20240205"},
        {"20240120", monthlyOnWeekday("1", Last, Fri), "20240126"},
        {"20240102", monthlyOnWeekday("1", First, Mon), "20240205"},
        {"20240110", monthlyOnWeekday("1", Second, Tue), "20240213"},
        {"20240110", monthlyOnWeekday("1", Third, Sun), "20240121"},
        {"20240130", monthlyOnWeekday("1", Fourth, Sat), "20240224"},
        {"20240120", monthlyOnWeekday("2", Last, Sun), "20240225"},
        {"20240120", monthlyOnWeekday("2", First, Mon), "20240205"},
        {"20240101", monthlyOnWeekday("1", First, Mon), "20240101"},

        {"20240110", Variant::arrayOf({0, "3"}), "20240110"},
        {"20240110", Variant::arrayOf({0, "x"}), "20240110"},
        {"20240110", Variant::arrayOf({3, 1.5}), ""},
        {"20240110", Variant::arrayOf({7, "1"}), ""},

        // Descriptors that cannot be read give no date.
        {"20240110", Variant(), ""},
        {"20240110", Variant::arrayOf({1}), ""},
        {"20240110", Variant::arrayOf({"x", "1"}), ""},
        {"20240110", weekly("x", Mon), ""},
        {"20240110", weekly("1.5", Mon), ""},
        {"20240110", weekly("0", Mon), ""},  // a cycle of no weeks would land before the start
        {"20240110", weekly("1", 7), ""},
        {"20240110", Variant::arrayOf({1, Variant::arrayOf({"1"})}), ""},
        {"20240120", monthlyOnDay("1", "x"), ""},
        {"20240120", monthlyOnDay("1", "123"), ""},
        {"20240120", monthlyOnDay("-1", "15"), ""},
        {"20240120", monthlyOnWeekday("1", 5, Mon), ""},
        {"20240120", Variant::arrayOf({2, Variant::arrayOf({2, "1", "15"})}), ""},
        {"2024011", weekly("1", Mon), ""},
        {"20240230", monthlyOnDay("1", "15"), ""},
        {"99991220", monthlyOnDay("1", "15"), ""},
    };
    // Kind 0 hands the start back whatever follows it, while kinds 3 and 7 give no date.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.descriptor.debugText().toStdString());
        EXPECT_EQ(ComputeFirstRunDate(QString::fromUtf8(c.start), c.descriptor), QString::fromUtf8(c.expected));
    }
}

// Unit "1" shifts by months and "0" by weeks. Anchor "1" pins to the month's first day or the
// week's Sunday, and "2" to the last day or the Saturday. Anchor "0" keeps the day and adds the
// days argument: 2024-03-15 plus one week is the 22nd, plus 2 days the 24th.
TEST(DateRules, MovingDates) {
    struct Case {
        const char* base;
        const char* shift;
        const char* unit;
        const char* anchor;
        const char* days;
        const char* expected;
    };
    // Six-digit yyyymm bases return yyyymm and count the shift in months even with unit "0":
    // 202402 shifted -3 is 202311. Their days argument is not read. An empty base returns empty
    // before the other arguments are parsed.
    const Case cases[] = {
        // 2024-03-15 is a Friday.
        {"20240315", "-1", "1", "1", "0", "20240201"},
        {"20240315", "-1", "1", "2", "0", "20240229"},
        {"20240315", "-1", "1", "0", "-1", "20240214"},
        {"20240315", "-1", "1", "9", "0", "20240215"},
        {"20240331", "-1", "1", "0", "0", "20240229"},
        {"20240315", "0", "0", "1", "0", "20240310"},
        {"20240315", "0", "0", "2", "0", "20240316"},
        {"20240315", "-1", "0", "1", "0", "20240303"},
        {"20240315", "-1", "0", "2", "0", "20240309"},
        {"20240315", "1", "0", "0", "2", "20240324"},
        {"20240310", "0", "0", "1", "0", "20240310"},
        {"20240316", "0", "0", "2", "0", "20240316"},
        {"20240315", " +2 ", "1", "1", "x", "20240501"},  // days only count with anchor "0"

        {"202403", "-1", "1", "0", "0", "202402"},
        {"202402", "-3", "0", "1", "0", "202311"},
        {"202402", "12", "1", "2", "5", "202502"},
        {"202402", "12", "1", "2", "x", "202502"},

        {"", "1", "1", "1", "0", ""},
        {"", "x", "x", "x", "x", ""},  // a job without a first run date
        {"2024", "1", "1", "1", "0", ""},
        {"20240230", "1", "1", "1", "0", ""},
        {"20240230", "0", "0", "1", "0", ""},
        {"99991215", "1", "1", "1", "0", ""},
        {"99991231", "1", "0", "2", "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.shift << " " << c.unit << " " << c.anchor << " " << c.days);
        EXPECT_EQ(ShiftRunDate(c.base, c.shift, c.unit, c.anchor, c.days), QString::fromUtf8(c.expected));
    }
}

// These inputs must throw DateRuleError instead of yielding an empty date. They include an empty
// shift and one too large for an integer. Days are only parsed with anchor "0", so "x" throws
// there.
TEST(DateRules, ShiftOrDaysThatAreNoIntegerReachTheCaller) {
    struct Case {
        const char* base;
        const char* shift;
        const char* unit;
        const char* anchor;
        const char* days;
    };
    const Case cases[] = {
        {"20240315", "x", "1", "1", "0"},       {"20240315", "1.5", "1", "1", "0"},
        {"20240315", "", "0", "1", "0"},        {"20240315", "1", "1", "0", "x"},
        {"20240315", "1", "0", "0", "2.0"},     {"202403", "abc", "1", "1", "0"},
        {"20240315", "99999999999", "1", "1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.shift << " " << c.days);
        EXPECT_THROW(ShiftRunDate(c.base, c.shift, c.unit, c.anchor, c.days), DateRuleError);
    }
    EXPECT_THROW(AnchorWeek("20240315", "one", "1"), DateRuleError);
}

// Anchor "1" gives the week's Sunday, while "2" and "7" both give its Saturday, across a year end
// too: Tuesday 2024-12-31 goes to 2025-01-04. A date that is not eight digits gives empty.
TEST(DateRules, AnchorWeek) {
    EXPECT_EQ(AnchorWeek("20240315", "0", "1"), "20240310");
    EXPECT_EQ(AnchorWeek("20240315", "0", "2"), "20240316");
    EXPECT_EQ(AnchorWeek("20240315", "0", "7"), "20240316");
    EXPECT_EQ(AnchorWeek("20240315", "2", "1"), "20240324");
    EXPECT_EQ(AnchorWeek("20241231", "0", "2"), "20250104");
    EXPECT_EQ(AnchorWeek("2024031", "0", "1"), "");
}
