/*
 * Pins down the Variant value type. It covers converting each kind to text, integer and real, with
 * ok reporting failure, and arrays with their own bounds in one or two dimensions, refusing bad
 * indexes and sizes. It also covers redim keeping the elements that stay, deep copies, exact
 * type-sensitive equality, and assigning an array's element into that array's own variable. Thing
 * is an empty AutoObject, used only to put an object into a Variant.
 */
#include "core/automation.h"
#include "core/variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

using qlrp::ArrayBounds;
using qlrp::DispatchPtr;
using qlrp::Variant;
using qlrp::VariantError;
using qlrp::VarType;

namespace {
class Thing : public qlrp::AutoObject {};
}  // namespace

// How each kind reads as text, integer and real. A failed conversion gives 0 or "" and
// says so through `ok`; Empty reads as nothing, Null as an empty text but no number.
TEST(Variant, ConvertsInTheHostsRules) {
    const struct {
        const char* name;
        Variant value;
        const char* text;  // nullptr: toString fails
        qint64 integer;
        bool intOk;
        double real;
        bool realOk;
    } cases[] = {
        {"empty", Variant(), "", 0, true, 0, true},
        {"null", Variant::null(), "", 0, false, 0, false},
        {"true", true, "True", -1, true, -1, true},
        {"false", false, "False", 0, true, 0, true},
        {"int", qint64(1) << 40, "1099511627776", qint64(1) << 40, true, 1099511627776.0, true},
        {"half rounds to even", 2.5, "2.5", 2, true, 2.5, true},
        {"other half rounds up", 3.5, "3.5", 4, true, 3.5, true},
        {"fifteen digits", 0.1 + 0.2, "0.3", 0, true, 0.1 + 0.2, true},
        {"too big for an integer", 1e300, "1e+300", 0, false, 1e300, true},
        {"nan", std::nan(""), "NAN", 0, false, std::nan(""), true},
        {"date", Variant::fromDate(45000.0), "2023/03/15", 45000, true, 45000.0, true},
        {"date and time", Variant::fromDate(45000.5), "2023/03/15 12:00:00", 45000, true, 45000.5, true},
        {"padded number", " 12 ", " 12 ", 12, true, 12, true},
        {"hexadecimal", "$1F", "$1F", 31, true, 0, false},
        {"real in text", "1.5", "1.5", 2, true, 1.5, true},
        {"not a number", "abc", "abc", 0, false, 0, false},
        {"empty text", "", "", 0, false, 0, false},
        {"ansi bytes", Variant::fromAnsi("42"), "42", 42, true, 42, true},
        {"array", Variant::arrayOf({1}), nullptr, 0, false, 0, false},
        {"object", Variant(DispatchPtr(std::make_shared<Thing>())), nullptr, 0, false, 0, false},
    };
    // Each case is read three ways, as text, 64-bit integer and double, with the ok flag checked
    // each time. Examples from the table: true reads as -1; 2.5 rounds to 2 and 3.5 to 4, half to
    // even; 0.1 + 0.2 prints as 0.3 at fifteen digits and rounds to the integer 0; $1F is 31 as an
    // integer but gives no double.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        const QString text = c.value.toString(&ok);
        EXPECT_EQ(ok, c.text != nullptr);
        // A failed toString, as for arrays and objects, gives an empty QString.
        EXPECT_EQ(text, c.text ? QString::fromUtf8(c.text) : QString());
        EXPECT_EQ(c.value.toInt64(&ok), c.integer);
        EXPECT_EQ(ok, c.intOk);
        const double real = c.value.toDouble(&ok);
        // NaN never equals itself, so it is checked by kind.
        if (std::isnan(c.real))
            EXPECT_TRUE(std::isnan(real));
        else
            EXPECT_EQ(real, c.real);
        EXPECT_EQ(ok, c.realOk);
    }
    bool ok = true;
    // 2^40 fits 64 bits but not 32, so toInt gives 0 and clears ok.
    EXPECT_EQ(Variant(qint64(1) << 40).toInt(&ok), 0);  // does not fit 32 bits
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Variant::null().isEmptyOrNull());
    EXPECT_TRUE(Variant().isEmptyOrNull());
    // An empty text is a value, not Empty or Null.
    EXPECT_FALSE(Variant("").isEmptyOrNull());
}

TEST(Variant, ArraysKeepTheirBoundsAndRefuseOutsideIndexes) {
    // The second argument is the low bound: three elements from 1 give bounds 1..3, and [] indexes
    // from that bound.
    Variant one = Variant::arrayOf({"a", "b", "c"}, 1);
    EXPECT_EQ(one.dimCount(), 1);
    EXPECT_EQ(one.bounds(1), (ArrayBounds{1, 3}));
    EXPECT_EQ(one[1], Variant("a"));
    EXPECT_EQ(one[3], Variant("c"));

    // The last dimension runs slowest: [0..1, 0..2] stores (0,0) (1,0) (0,1) ...
    Variant two = Variant::array(0, 1, 0, 2);
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 1; ++i) two.at(i, j) = 10 * i + j;
    EXPECT_EQ(two.elementCount(), 6);
    EXPECT_EQ(two.elements()[1], Variant(10));
    EXPECT_EQ(two.elements()[2], Variant(1));
    EXPECT_EQ(two.at(1, 2), Variant(12));

    const Variant scalar = 5;
    const struct {
        const char* name;
        std::function<void()> misuse;
    } cases[] = {
        {"below the low bound", [&] { one.at(0); }},
        {"above the high bound", [&] { one.at(4); }},
        {"two indexes on one dimension", [&] { one.at(1, 1); }},
        {"one index on two dimensions", [&] { two.at(0); }},
        {"second index outside", [&] { two.at(0, 3); }},
        {"first index outside", [&] { two.at(2, 0); }},
        {"dimension 3", [&] { two.bounds(3); }},
        {"dimension 0", [&] { two.bounds(0); }},
        {"scalar indexed", [&] { scalar.at(0); }},
        {"scalar bounds", [&] { scalar.bounds(1); }},
        {"crossed bounds", [] { Variant::array(5, 3); }},
        {"too many elements", [] { Variant::array(0, 4096, 0, 4096); }},
        {"bounds at the ends of int", [] { Variant::array(INT_MIN, INT_MAX); }},
        {"huge rows, no columns", [] { Variant::array(-2, INT_MAX, 0, -1); }},
        {"arrayOf past the end of int", [] { Variant::arrayOf({1, 2}, INT_MAX); }},
    };
    // Every misuse must throw VariantError, and sizes are refused before anything is allocated.
    // 0..4096 twice would be 4097 * 4097 elements, and INT_MIN..INT_MAX would be 2^32. A first
    // dimension of INT_MAX + 3 rows is refused even beside an empty second one. arrayOf starting
    // at INT_MAX would need a high bound past INT_MAX.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.misuse(), VariantError);
    }
    // A high bound one below the low bound is a legal empty array.
    EXPECT_EQ(Variant::array(0, -1).elementCount(), 0);
    // A scalar has no dimensions.
    EXPECT_EQ(scalar.dimCount(), 0);
}

TEST(Variant, RedimKeepsTheElementsThatStay) {
    Variant list = Variant::arrayOf({1, 2, 3});
    // redim sets a new high bound and keeps the low one: {1,2,3} becomes 0..4, and index 4 is
    // Empty.
    list.redim(4);
    EXPECT_EQ(list.bounds(1), (ArrayBounds{0, 4}));
    EXPECT_EQ(list[2], Variant(3));
    EXPECT_TRUE(list[4].isEmpty());
    list.redim(0);
    EXPECT_EQ(list, Variant::arrayOf({1}));
    // -1 is one below the low bound and empties the array; -2 would cross the bounds.
    list.redim(-1);
    EXPECT_EQ(list.elementCount(), 0);
    EXPECT_THROW(list.redim(-2), VariantError);

    // The server-host table [0..1, 0..n-1] grows one column per host; every earlier
    // host stays where it was.
    Variant hosts = Variant::array(0, 1, 0, 0);
    for (int n = 0; n < 4; ++n) {
        // On a 2-D array, redim moves the high bound of the last dimension, which runs slowest, so
        // every earlier column keeps its place.
        if (n > 0) hosts.redim(n);
        hosts.at(0, n) = QStringLiteral("10.0.0.%1").arg(n);
        hosts.at(1, n) = 211 + n;
    }
    EXPECT_EQ(hosts.bounds(1), (ArrayBounds{0, 1}));
    EXPECT_EQ(hosts.bounds(2), (ArrayBounds{0, 3}));
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(hosts.at(0, n), Variant(QStringLiteral("10.0.0.%1").arg(n)));
        EXPECT_EQ(hosts.at(1, n), Variant(211 + n));
    }

    Variant low = Variant::array(INT_MIN, INT_MIN);
    // From INT_MIN, a high bound of INT_MAX would mean 2^32 elements and is refused; INT_MIN keeps
    // the single element.
    EXPECT_THROW(low.redim(INT_MAX), VariantError);
    low.redim(INT_MIN);
    EXPECT_EQ(low.elementCount(), 1);
}

TEST(Variant, CopiesAreDeepAndEqualityIsExact) {
    const Variant original = Variant::arrayOf({Variant::arrayOf({"inner"}), 1}, 1);
    Variant copy = original;
    // The copy's inner array is changed and the copy itself grown, and neither change reaches the
    // original.
    copy[1][0] = "changed";
    copy.redim(3);
    EXPECT_EQ(original[1][0], Variant("inner"));
    EXPECT_EQ(original.bounds(1), (ArrayBounds{1, 2}));

    const auto thing = std::make_shared<Thing>();
    const struct {
        const char* name;
        Variant a, b;
        bool equal;
    } cases[] = {
        {"same int", 1, 1, true},
        {"int and real", 1, 1.0, false},
        {"real and date", 45000.0, Variant::fromDate(45000.0), false},
        {"text and ansi", "a", Variant::fromAnsi("a"), false},
        {"empty and null", Variant(), Variant::null(), false},
        {"empty text and empty", "", Variant(), false},
        {"nan", std::nan(""), std::nan(""), true},
        {"same array", Variant::arrayOf({1, "x"}), Variant::arrayOf({1, "x"}), true},
        {"other bounds", Variant::arrayOf({1, "x"}), Variant::arrayOf({1, "x"}, 1), false},
        {"other shape", Variant::array(0, 1, 0, 0), Variant::array(0, 1), false},
        {"same object", Variant(DispatchPtr(thing)), Variant(DispatchPtr(thing)), true},
        {"other object", Variant(DispatchPtr(thing)), Variant(DispatchPtr(std::make_shared<Thing>())), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Equality needs the same type and the same value: 1 and 1.0 differ, as do a real and a
        // date, text and ANSI bytes, and Empty and Null. NaN equals NaN here. Arrays must match in
        // bounds and shape as well as elements, and objects are equal only when they are the same
        // object.
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

// Taking an element out of an array into the array's own variable ("v := v[0]") is a
// common way to unwrap a one-element answer.
TEST(Variant, AssigningItsOwnElementKeepsTheElement) {
    Variant v = Variant::arrayOf({QStringLiteral("only this text survives, long enough to live on the heap")});
    // The right side reads storage owned by v itself, so the element must outlive the old array
    // being replaced.
    v = v[0];
    EXPECT_EQ(v, Variant(QStringLiteral("only this text survives, long enough to live on the heap")));

    Variant w = Variant::arrayOf({Variant::arrayOf({1, 2}), 3});
    // The same holds when the element is itself an array, and below when it is a double.
    w = w[0];
    EXPECT_EQ(w, Variant::arrayOf({1, 2}));

    Variant n = Variant::arrayOf({7.5});
    n = n[0];
    EXPECT_EQ(n, Variant(7.5));
}
