/*
 * Tests the text helpers in runtime/textutils.h: 1-based delimited fields, field counts, cutting
 * tokens off the front, repeated replacement, float parsing, the long temp path and small Variant
 * helpers. JoinCountedArray is checked for counts that disagree with the array. The CodePages
 * fixture sets the system ANSI code page to 950, so conversions with an unusable code page visibly
 * fall back to Big5 bytes. Variant conversion is checked on nested and two-dimensional arrays and
 * on nesting deep enough to be logged rather than thrown.
 */
#include "runtime/textutils.h"

#include "core/codepage.h"
#include "testsupport.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

using namespace qlrp;
using qlrp::test::EnvGuard;
using qlrp::test::readFile;
using qlrp::test::ScratchDir;

namespace {
// Character code 3, the separator JoinCountedArray writes after each item.
const QString kSep3(QChar(3));

// Turns the UTF-8 literals in the tables into QString.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TEST(TextUtils, FieldsAndTokens) {
    struct Case {
        const char* text;
        const char* delimiter;
        int n;
        const char* field;
    };
    // Fields are numbered from 1; 0 or a number past the last field gives empty. An empty field
    // still counts, as in "a;;c". "a--b---c" splits at the first "--" of each run, so field 3 is
    // "-c".
    const Case cases[] = {
        {"a;b;c", ";", 1, "a"},
        {"a;b;c", ";", 3, "c"},
        {"a;b;c", ";", 4, ""},
        {"a;b;c", ";", 0, ""},
        {"a;;c", ";", 3, "c"},
        {"a;b;", ";", 2, "b"},
        {"a--b---c", "--", 3, "-c"},
        {"abc", "", 1, "abc"},  // an empty delimiter is never found
        {"abc", "", 2, ""},
        {"", ";", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " #" << c.n);
        EXPECT_EQ(GetDelimitedField(q(c.text), q(c.delimiter), c.n), q(c.field));
    }

    // A trailing delimiter adds an empty last field, so "a;b;" has 3.
    EXPECT_EQ(CountFields("a;b;c", ";"), 3);
    // Empty text has no fields, while "abc" without the delimiter has one.
    EXPECT_EQ(CountFields("", ";"), 0);
    EXPECT_EQ(CountFields("a;b;", ";"), 3);
    EXPECT_EQ(CountFields("abc", ";"), 1);
    // In "a---b" the match at 1 uses up two dashes, so only one delimiter is counted.
    EXPECT_EQ(CountFields("a---b", "--"), 2);  // occurrences do not overlap
    EXPECT_EQ(CountFields("abc", ""), 1);

    // CutToken returns the text before the first delimiter and removes it and the delimiter from
    // the argument. With no delimiter left it returns the rest and empties the argument.
    QString text = q("2003--07--05");
    EXPECT_EQ(CutToken(text, "--"), "2003");
    EXPECT_EQ(text, "07--05");
    EXPECT_EQ(CutToken(text, "--"), "07");
    EXPECT_EQ(CutToken(text, "--"), "05");
    EXPECT_EQ(text, "");
    EXPECT_EQ(CutToken(text, "--"), "");
}

TEST(TextUtils, ReplaceAllEndsForEveryInput) {
    struct Case {
        const char* text;
        const char* searched;
        const char* replacement;
        bool trim;
        const char* expected;
    };
    // Replacement starts over while the searched text keeps turning up, as "aabb" shows. "aab"
    // with "bbaa" gives "abbaa", which holds "ab" again yet is returned as is. "aaab" becomes "a"
    // plus the unmatched "a". An empty searched text replaces nothing, and trimming still applies.
    const Case cases[] = {
        {"a b c", " ", "", false, "abc"},
        {"aabb", "ab", "", false, ""},  // removal starts over: "aabb" -> "ab" -> ""
        {"xaaabbby", "ab", "", false, "xy"},
        {"aaab", "aab", "a", false, "aa"},
        {"  x#y  ", "#", "", true, "xy"},
        {"\x01 x \x04", "#", "", true, "x"},  // trimming takes control characters too
        {"abc", "b", "B", false, "abc"},      // a change of letter case only is no replacement
        {"aXa", "a", "aa", false, "aaXaa"},   // contains the searched text: one pass
        {"aab", "ab", "bbaa", false, "abbaa"},
        {"ab", "ab", "ba", false, "ba"},
        {"abc", "", "x", false, "abc"},
        {" abc ", "", "x", true, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.searched << " / " << c.replacement);
        EXPECT_EQ(ReplaceAll(q(c.text), q(c.searched), q(c.replacement), c.trim), q(c.expected));
    }
}

#ifndef QLRP_EARLIER_EDITION
// Only '.' is a decimal point. Spaces around the number are allowed, but a trailing letter, "inf"
// or "nan" give the default.
TEST(TextUtils, StrToFloatDefAndLongTempPath) {
    EXPECT_EQ(StrToFloatDef("1.5", -1), 1.5);
    EXPECT_EQ(StrToFloatDef(" 2.5 ", -1), 2.5);
    EXPECT_EQ(StrToFloatDef("1e3", -1), 1000);
    EXPECT_EQ(StrToFloatDef("-0.25", -1), -0.25);
    for (const char* bad : {"", "abc", "1,5", "1.5x", "inf", "nan"}) EXPECT_EQ(StrToFloatDef(q(bad), -1), -1) << bad;

    ScratchDir dir;
    // Writing a file inside creates the "real" folder that the link points to.
    dir.write("real/keep", QByteArray());
    ASSERT_TRUE(QFile::link(dir.file("real"), dir.file("link")));
    EnvGuard tmp("TMPDIR", dir.file("link"));
    // GetLongTempPath resolves the link in TMPDIR and ends the path with "/".
    const QString expected = QFileInfo(dir.file("real")).canonicalFilePath() + "/";
    EXPECT_EQ(GetLongTempPath(), expected);
}
#endif

TEST(TextUtils, SmallVariantHelpers) {
    // Only the exact address text matches: no name lookup and no trimming.
    EXPECT_TRUE(IsLocalHost("127.0.0.1"));
    EXPECT_FALSE(IsLocalHost("localhost"));
    EXPECT_FALSE(IsLocalHost(" 127.0.0.1"));
    // Empty and null count as empty, while an empty string and zero do not.
    EXPECT_TRUE(IsEmptyVar(Variant()));
    EXPECT_TRUE(IsEmptyVar(Variant::null()));
    EXPECT_FALSE(IsEmptyVar(Variant("")));
    EXPECT_FALSE(IsEmptyVar(Variant(0)));
    EXPECT_EQ(IfThenVar(false, Variant(1), Variant("b")), Variant("b"));
}

TEST(TextUtils, JoinCountedArray) {
    const QString s = kSep3;
    // Element 0 holds the count. That many elements from index 1 follow, each ended by the
    // separator, so "z", past a count of 2, is not written.
    EXPECT_EQ(JoinCountedArray("T", Variant::arrayOf({2, "x", "y", "z"})), "T" + s + "2" + s + "x" + s + "y" + s);
    EXPECT_EQ(JoinCountedArray("T", Variant::arrayOf({"0"})), "T" + s + "0" + s);
    // A count beyond the array writes what is there and never reads past it.
    EXPECT_EQ(JoinCountedArray("T", Variant::arrayOf({1000000000, "x"})), "T" + s + "1000000000" + s + "x" + s);
    // A negative count is written as it stands, with no elements after it.
    EXPECT_EQ(JoinCountedArray("T", Variant::arrayOf({-3, "x"})), "T" + s + "-3" + s);
    // With the lower bound at 1 there is no element 0 for the count, so the count is written empty
    // and nothing follows.
    EXPECT_EQ(JoinCountedArray("T", Variant::arrayOf({1, "x"}, 1)), "T" + s + s);  // no element 0
    // A value that is not an array gives only the tag and an empty count.
    EXPECT_EQ(JoinCountedArray("T", Variant("2")), "T" + s + s);
}

class CodePages : public ::testing::Test {
protected:
    // Code page 950 is the system one here, so fallbacks give Big5 bytes.
    void SetUp() override { codepage::setSystemAnsiCodePage("950"); }
    void TearDown() override { codepage::setSystemAnsiCodePage(""); }

    const QByteArray gbk = QByteArray::fromHex("d6d0cec4");   // 中文 in code page 936
    const QByteArray big5 = QByteArray::fromHex("a4a4a4e5");  // 中文 in code page 950
};

TEST_F(CodePages, WideAndAnsiByCodePage) {
    EXPECT_EQ(WideToAnsiCP(q("中文"), 936), gbk);
    EXPECT_EQ(WideToAnsiCP(q("中文"), 950), big5);
    EXPECT_EQ(AnsiToWideCP(gbk, 936), q("中文"));
    // A code page this machine cannot convert falls back to the system's (950 here).
    EXPECT_EQ(WideToAnsiCP(q("中文"), 99999), big5);
    EXPECT_EQ(AnsiToWideCP(big5, 99999), q("中文"));
    EXPECT_EQ(WideToAnsiCP(q("中文"), 0), big5);
    // Code page 1252 has no form for 中, which becomes '?', while é becomes its single byte 0xE9.
    EXPECT_EQ(WideToAnsiCP(q("中é"), 1252), QByteArray("?\xE9"));
}

TEST_F(CodePages, VariantsToAnsiAndBack) {
    const Variant twoDim = [] {
        // Bounds 0..1 by 0..0: a two-row, one-column array.
        Variant a = Variant::array(0, 1, 0, 0);
        a.at(0, 0) = q("中文");
        a.at(1, 0) = Variant::arrayOf({q("中文")});  // not walked into
        return a;
    }();
    // Holds a string, an integer, a 1-based array with a string and a null, and the
    // two-dimensional array.
    const Variant request = Variant::arrayOf({q("中文"), 5, Variant::arrayOf({q("中文"), Variant::null()}, 1), twoDim});

    const Variant ansi = VarToAnsiCP(request, 936);
    EXPECT_EQ(ansi[0], Variant::fromAnsi(gbk));
    EXPECT_EQ(ansi[1], Variant(5));
    // The inner array keeps its lower bound of 1, so its elements are at 1 and 2.
    EXPECT_EQ(ansi[2][1], Variant::fromAnsi(gbk));
    EXPECT_TRUE(ansi[2][2].isNull());
    EXPECT_EQ(ansi[3].at(0, 0), Variant::fromAnsi(gbk));
    // An array inside a two-dimensional array is left unconverted.
    EXPECT_EQ(ansi[3].at(1, 0), Variant::arrayOf({q("中文")}));

    // Back with the same code page gives the request again, whatever the system code page.
    EXPECT_EQ(VarToWideCP(ansi, 936), request);
    // Wide text is already text: it is not pushed through the system code page.
    EXPECT_EQ(VarToWideCP(request, 936), request);

    // A single ANSI value holds bytes of the system code page.
    EXPECT_EQ(VarToAnsiCP(Variant::fromAnsi(big5), 936), Variant::fromAnsi(gbk));
    EXPECT_EQ(VarToWideCP(Variant::fromAnsi(gbk), 936), Variant(q("中文")));
    // Empty, null, numbers and dates pass through both ways unchanged.
    for (const Variant& v : {Variant(), Variant::null(), Variant(7), Variant::fromDate(1)}) {
        EXPECT_EQ(VarToAnsiCP(v, 936), v);
        EXPECT_EQ(VarToWideCP(v, 936), v);
    }
}

TEST_F(CodePages, NestingTooDeepIsLoggedNotThrown) {
    ScratchDir dir;
    dir.write("registry.ini", QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nClientPath=%1\n")
                                  .arg(dir.file("inst")));
    // Conversion problems are logged under the libstrs name in this installation's Log folder.
    EnvGuard registry("QLRP_REGISTRY", dir.file("registry.ini"));

    Variant deep = Variant::arrayOf({q("中文")});
    // 101 levels of arrays, deeper than the conversion goes.
    for (int k = 0; k < 100; ++k) deep = Variant::arrayOf({q("中文"), deep});

    const Variant ansi = VarToAnsiCP(deep, 936);
    EXPECT_EQ(ansi[0], Variant::fromAnsi(gbk));  // converted as far as it got
    EXPECT_EQ(VarToWideCP(ansi, 936)[0], Variant(q("中文")));

    const QString log = readFile(dir.file("inst/Log/Alert_libstrs_" + QDate::currentDate().toString("yyyyMMdd") + ".log"));
    // Each conversion direction writes its own line.
    EXPECT_TRUE(log.contains("] LINE[2735] arrays nested too deeply")) << log.toStdString();
    EXPECT_TRUE(log.contains("] LINE[115] arrays nested too deeply")) << log.toStdString();
}
