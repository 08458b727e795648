// The request reader: the two layouts the dialog sends are read as they are, and every
// other shape is refused with a text that names the element, without a crash.

#include "counterpart_support.h"

using namespace qlrp;
using namespace qlrp::counterpart;
using namespace qlrp::test;

TEST(ReportRequestReader, ReadsTheReportLayoutWithEveryConditionShape) {
    Variant values = conditionValues();
    // The customer range is entered end first, and the reader is expected to swap it: begin
    // becomes C00007 and end becomes C00120, as checked below.
    values.at(1) = rangeValue(QStringLiteral("C00120"), QStringLiteral("C00007"));  // typed backwards
    // B01 appears twice. The reader keeps the first one and drops the repeat, so the list comes
    // back as B01, B20 in their original order.
    values.at(2) = listValue({QStringLiteral("B01"), QStringLiteral("B20"), QStringLiteral("B01")});
    values.at(3) = listValue({});
    // The date range is entered backwards as well, so it is expected back swapped, with 20230201
    // as the start and 20241130 as the end.
    values.at(4) = rangeValue(QStringLiteral("20241130"), QStringLiteral("20230201"));
    values.at(5) = Variant(QStringLiteral("USD"));
    values.at(6) = textBlockValue(true, {QStringLiteral("制表"), QStringLiteral("审核"), QStringLiteral("核准")});
    // The date style is a pair of a number and a label. Only the number, 5, is carried into
    // dateStyle.
    values.at(8) = Variant::arrayOf({5, QStringLiteral("民国年 YYYMMDD")});
    values.at(9) = Variant(QStringLiteral("20240131"));
    ReportRequest r;
    QString error;
    // The code page passed to reportRequest is copied into the request's codePage field unchanged.
    ASSERT_TRUE(readRequest(reportRequest(values, QStringLiteral("950")), &r, &error)) << error;
    EXPECT_FALSE(r.batch);
    EXPECT_EQ(r.companyId, QStringLiteral("REVevi60"));
    EXPECT_EQ(r.codePage, QStringLiteral("950"));
    EXPECT_EQ(r.serialText, QStringLiteral("202404010001"));
    // All later checks read the parsed conditions through this one reference.
    const ReportConditions& c = r.conditions;
    EXPECT_EQ(c.customer.kind, CodeFilter::Kind::Range);
    EXPECT_EQ(c.customer.begin, QStringLiteral("C00007"));
    EXPECT_EQ(c.customer.end, QStringLiteral("C00120"));
    EXPECT_EQ(c.department.kind, CodeFilter::Kind::List);
    EXPECT_EQ(c.department.codes, (QStringList{QStringLiteral("B01"), QStringLiteral("B20")}));
    EXPECT_EQ(c.salesperson.kind, CodeFilter::Kind::All);  // the empty list means all
    EXPECT_EQ(c.dateBegin, QStringLiteral("20230201"));
    EXPECT_EQ(c.dateEnd, QStringLiteral("20241130"));
    EXPECT_EQ(c.currency, QStringLiteral("USD"));
    EXPECT_TRUE(c.signOff.everyPage);
    EXPECT_EQ(c.signOff.lines.value(1), QStringLiteral("审核"));
    EXPECT_EQ(c.dateStyle, 5);
    EXPECT_EQ(c.printDate, QStringLiteral("20240131"));
}

TEST(ReportRequestReader, ReadsTheBatchLayout) {
    ReportRequest r;
    QString error;
    // The batch layout carries the user and database name in its own elements. The untouched
    // default conditions give a customer filter of All.
    ASSERT_TRUE(readRequest(batchRequest(conditionValues()), &r, &error)) << error;
    EXPECT_TRUE(r.batch);
    EXPECT_EQ(r.companyId, QStringLiteral("REVevi60"));
    EXPECT_EQ(r.userId, QStringLiteral("796"));
    EXPECT_EQ(r.dbName, QStringLiteral("REVevi60"));
    EXPECT_EQ(r.serialText, QStringLiteral("202404010001"));
    EXPECT_EQ(r.conditions.customer.kind, CodeFilter::Kind::All);
}

// Texts the direct query hands over as GB bytes (code page 936) read back as Chinese.
TEST(ReportRequestReader, DecodesTextsHeldAsCodePage936Bytes) {
    Variant values = conditionValues();
    values.at(7) = textBlockValue(false, {QStringLiteral("本报表仅供内部使用")});
    // The block's element 3 is swapped for raw code page 936 bytes. The reader must decode them
    // back, so the footer's first line still compares equal to the Unicode text.
    values.at(7).at(3) = Variant::fromAnsi(codepage::encode(QStringLiteral("本报表仅供内部使用"), 936));
    ReportRequest r;
    QString error;
    ASSERT_TRUE(readRequest(reportRequest(values), &r, &error)) << error;
    EXPECT_EQ(r.conditions.footer.lines.value(0), QStringLiteral("本报表仅供内部使用"));
}

// Each case builds a request that must be refused. The error text must then contain the given
// fragment, so the message names the offending element.
TEST(ReportRequestReader, RefusesEveryOtherShapeNamingTheElement) {
    struct Case {
        const char* name;
        std::function<Variant()> make;
        const char* names;  // part of the error text
    };
    // withValue changes one condition value, by index into the values array, and then wraps the
    // result in a report request. Both i and v are captured by value, so each call builds a fresh
    // request.
    const auto withValue = [](int i, Variant v) {
        return [i, v] {
            Variant values = conditionValues();
            values.at(i) = v;
            return reportRequest(values);
        };
    };
    // withElement changes one element of the whole report request, for example element 2 for the
    // company or element 11 for the code page, after the default request has been built.
    const auto withElement = [](int i, Variant v) {
        return [i, v] {
            Variant r = reportRequest(conditionValues());
            r.at(i) = v;
            return r;
        };
    };
    // In these cases r4 starts a range of exactly two codes, and r5 starts a list whose rows must
    // be non-empty arrays.
    const QString r4 = QString(QChar(4)), r5 = QString(QChar(5));
    // The cases pin down the limits: a request spans 0..11, condition values span 1..9, and codes
    // may be at most 40 characters (41 is refused). They also show a currency of five letters and
    // a date style of 6 being refused.
    const Case cases[] = {
        {"not an array", [] { return Variant(QStringLiteral("QLRP44")); }, "not a one-dimensional array"},
        {"empty", [] { return Variant(); }, "not a one-dimensional array"},
        {"two dimensions", [] { return Variant::array(0, 11, 0, 1); }, "not a one-dimensional array"},
        {"bounds 1..12", [] { return Variant::array(1, 12); }, "0..11"},
        {"bounds 0..10", [] { return Variant::array(0, 10); }, "0..11"},
        {"report layout with kind B", withElement(7, Variant(QStringLiteral("b"))), "element 7"},
        {"company missing", withElement(2, Variant()), "element 2"},
        {"company a number", withElement(2, Variant(42)), "element 2"},
        {"mode a text", withElement(6, Variant(QStringLiteral("1"))), "element 6"},
        {"mode a fraction", withElement(6, Variant(1.5)), "element 6"},
        {"flag 2", withElement(10, Variant(2)), "element 10"},
        {"code page 1252", withElement(11, Variant(QStringLiteral("1252"))), "element 11"},
        {"values not an array", withElement(5, Variant(QStringLiteral("x"))), "condition values"},
        {"values 0..8", withElement(5, Variant::array(0, 8)), "1..9"},
        {"values 1..8", withElement(5, Variant::array(1, 8)), "1..9"},
        {"customer a text", withValue(1, Variant(QStringLiteral("C00001"))), "condition 1"},
        {"customer unknown mark", withValue(1, Variant::arrayOf({QStringLiteral("x"), QStringLiteral("A"), QStringLiteral("B")})), "condition 1"},
        {"customer empty array", withValue(1, Variant::array(0, -1)), "condition 1"},
        {"range of two", withValue(2, Variant::arrayOf({r4, QStringLiteral("A")})), "condition 2"},
        {"range with a number", withValue(2, Variant::arrayOf({r4, 1, QStringLiteral("B")})), "condition 2"},
        {"list row not an array", withValue(3, Variant::arrayOf({r5, QStringLiteral("S0001")})), "condition 3 (salesperson) row 1"},
        {"list row empty", withValue(3, Variant::arrayOf({r5, Variant::array(0, -1)})), "condition 3 (salesperson) row 1"},
        {"code too long", withValue(1, rangeValue(QString(41, QLatin1Char('C')), QString())), "condition 1"},
        {"date not a date", withValue(4, rangeValue(QStringLiteral("20240230"), QString())), "condition 4"},
        {"date with letters", withValue(4, rangeValue(QStringLiteral("2024O101"), QString())), "condition 4"},
        {"date too short", withValue(4, rangeValue(QStringLiteral("2024011"), QString())), "condition 4"},
        {"date as a list", withValue(4, Variant::arrayOf({r5})), "condition 4"},
        {"currency too long", withValue(5, Variant(QStringLiteral("USDXX"))), "condition 5"},
        {"sign-off of three", withValue(6, Variant::arrayOf({QStringLiteral("签核"), true, QStringLiteral("")})), "condition 6"},
        {"footer flag a text", withValue(7, Variant::arrayOf({QStringLiteral("页脚"), QStringLiteral("Y"), QString(), QString(), QString(), QString()})), "condition 7"},
        {"date style 6", withValue(8, Variant::arrayOf({6, QStringLiteral("?")})), "condition 8"},
        {"date style a text", withValue(8, Variant::arrayOf({QStringLiteral("1"), QStringLiteral("?")})), "condition 8"},
        {"print date not a date", withValue(9, Variant(QStringLiteral("20241301"))), "condition 9"},
        {"batch without user", [] { Variant b = batchRequest(conditionValues()); b.at(2) = Variant(QString()); return b; }, "element 2 (user)"},
        {"batch with bad values", [] { Variant b = batchRequest(conditionValues()); b.at(3) = Variant::array(1, 9); return b; }, "condition 1"},
    };
    // A new ReportRequest and error text are used for each case, so one case cannot leak a partly
    // filled result into the next.
    for (const Case& c : cases) {
        ReportRequest r;
        QString error;
        // c.make() is called here, so every case starts from a freshly built request.
        EXPECT_FALSE(readRequest(c.make(), &r, &error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.names))) << c.name << ": " << error.toStdString();
    }
}

TEST(ReportRequestReader, RefusesAListLongerThanAnyDialogSends) {
    QStringList codes;
    // The loop runs from 0 to kMaxListCodes inclusive, giving one code more than the limit. Each
    // code is padded to five digits, so i = 7 gives C00007. That keeps every code distinct and
    // short, so only the count can cause the refusal.
    for (int i = 0; i <= kMaxListCodes; ++i) codes << QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
    Variant values = conditionValues();
    values.at(1) = listValue(codes);
    ReportRequest r;
    QString error;
    EXPECT_FALSE(readRequest(reportRequest(values), &r, &error));
    // The refusal is reported by the size of the list, not as a bad code in a single row.
    EXPECT_TRUE(error.contains(QStringLiteral("more than"))) << error.toStdString();
}
