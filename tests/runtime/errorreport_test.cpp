/*
 * Tests the alert-log error reports, single alert lines, database password scrambling and the
 * common exception root. The AlertLog fixture writes a registry file whose ClientPath is a scratch
 * "inst/" folder, points QLRP_REGISTRY at it and fixes the ANSI code page to 1252. Each report or
 * alert line therefore lands in a dated Alert_DIZURGenerator log under inst/Log/, which texts()
 * reads back with the stamps removed. Report cases delete that log first, so only the current
 * report is compared. Password cases check known scrambled forms, round trips, and that
 * undecodable input both returns kPasswordErrorMarker and writes a report.
 */
#include "runtime/errorreport.h"

#include "core/codepage.h"
#include "core/wire.h"
#include "runtime/daterules.h"
#include "testsupport.h"

#include <QDate>
#include <QLocale>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace qlrp;
using qlrp::test::EnvGuard;
using qlrp::test::readFile;
using qlrp::test::ScratchDir;

namespace {

// Every test gets its own scratch installation folder and registry file, so log paths can be
// predicted from today's date alone.
class AlertLog : public ::testing::Test {
protected:
    void SetUp() override {
        // Scrambling goes through ANSI bytes, so the code page is fixed before any password is
        // encoded or decoded.
        codepage::setSystemAnsiCodePage(QStringLiteral("1252"));
        dir.write(QStringLiteral("registry.ini"),
                  QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nClientPath=%1\n").arg(dir.file(QStringLiteral("inst/"))));
    }
    // Clears the code page set in SetUp so it does not carry into other tests.
    void TearDown() override { codepage::setSystemAnsiCodePage(QString()); }

    QString logFile() const {
        // The name holds today's date as yyyyMMdd, so it matches the writer's daily file only
        // while the test runs within the same day.
        return dir.file(QStringLiteral("inst/Log/Alert_DIZURGenerator_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    }
    // The log's lines without their "[date time] " stamps.
    QStringList texts() const {
        // Anchored at the start, so only the leading "[...] " stamp goes; a bracket later in the
        // text stays. For example, "[d t] a [b] c" becomes "a [b] c".
        static const QRegularExpression stamp(QStringLiteral(R"(^\[[^\]]+\] )"));
        QStringList out;
        // The loop variable is a copy so remove() can change it; empty lines, such as the one
        // after the final newline, are skipped.
        for (QString line : readFile(logFile()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) out << line.remove(stamp);
        return out;
    }

    // Declared before registry, so the guard's path can be built from it, and the guard is undone
    // before the folder goes.
    ScratchDir dir;
    EnvGuard registry{"QLRP_REGISTRY", dir.file(QStringLiteral("registry.ini"))};
};

// A report's head line is this rule, " on <where> " and the rule again.
const QString kRule = QStringLiteral("----------------------------------");

}  // namespace

// The cases show the report layout: a head line, the info line and one numbered line per error
// entry or message, then the count line. A programmer line follows only when that text is not
// blank. Without an exception, only the head line and the programmer line are written.
TEST_F(AlertLog, ErrorReportLinesByKindOfError) {
    using Make = std::function<std::unique_ptr<std::exception>()>;
    struct Case {
        const char* what;
        Make make;  // empty: no exception
        QString where, programmer;
        QStringList expected;
    };
    const QString head = kRule + QStringLiteral(" on LoadScheme ") + kRule;
    const QString info = QStringLiteral("讯息信息:");
    // A where-text of spaces only drops " on ... " and leaves the two rules joined. A blank
    // programmer text drops its line.
    const Case cases[] = {
        {"engine errors, one line each",
         [] {
             // Two entries give lines numbered 01 and 02 and "ErrorMessage Count: 2". The "%" in a
             // message is written as it is.
             return std::make_unique<EDBEngineError>(QStringLiteral("engine"),
                                                     QList<EDBEngineError::DBError>{{8708, QStringLiteral("Deadlock")},
                                                                                    {13059, QStringLiteral("50% done")}});
         },
         QStringLiteral("LoadScheme"), QStringLiteral("saving the scheme"),
         {head, info, QStringLiteral("EDBEngineError Error 01: Code: 8708, Message: Deadlock"),
          QStringLiteral("EDBEngineError Error 02: Code: 13059, Message: 50% done"), QStringLiteral("ErrorMessage Count: 2"),
          QStringLiteral("Programer Message: saving the scheme")}},
        {"engine error without entries",
         [] { return std::make_unique<EDBEngineError>(QStringLiteral("engine"), QList<EDBEngineError::DBError>{}); },
         QStringLiteral("LoadScheme"), QString(), {head, info, QStringLiteral("ErrorMessage Count: 0")}},
        {"system error", [] { return std::make_unique<EWin32Error>(QStringLiteral("Access denied"), 5); },
         QStringLiteral("LoadScheme"), QString(),
         {head, info, QStringLiteral("EWin32Error Error 01: Code: 5, Message: Access denied"), QStringLiteral("ErrorMessage Count: 1")}},
        {"I/O error", [] { return std::make_unique<EInOutError>(QStringLiteral("Disk full"), 112); },
         QStringLiteral("LoadScheme"), QString(),
         {head, info, QStringLiteral("EInOutError Error 01: Code: 112, Message: Disk full"), QStringLiteral("ErrorMessage Count: 1")}},
        {"foreign exception, message with % kept", [] { return std::make_unique<std::runtime_error>("100% %s %d done"); },
         QStringLiteral("LoadScheme"), QString(),
         {head, info, QStringLiteral("Exception is std::runtime_error"), QStringLiteral("Message 01: 100% %s %d done"),
          QStringLiteral("ErrorMessage Count: 1")}},
        {"own exception", [] { return std::make_unique<EConvertError>(QStringLiteral("'x' is not a number")); },
         QStringLiteral("LoadScheme"), QString(),
         {head, info, QStringLiteral("Exception is EConvertError"), QStringLiteral("Message 01: 'x' is not a number"),
          QStringLiteral("ErrorMessage Count: 1")}},
        {"no exception, blank where", {}, QStringLiteral("   "), QStringLiteral("only this"),
         {kRule + kRule, QStringLiteral("Programer Message: only this")}},
        {"nothing but the head", {}, QStringLiteral("Exit"), QStringLiteral("  "),
         {kRule + QStringLiteral(" on Exit ") + kRule}},
    };
    // A case with no factory passes a null exception, which takes the no-exception layout.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the log first keeps the previous case's report out of the comparison.
        QFile::remove(logFile());
        const auto e = c.make ? c.make() : nullptr;
        EXPECT_TRUE(WriteErrorReport(e.get(), c.where, c.programmer));
        // Comparing joined std::strings makes a failure print both reports in full.
        EXPECT_EQ(texts().join(QLatin1Char('\n')).toStdString(), c.expected.join(QLatin1Char('\n')).toStdString());
    }
}

// Two lines are written, then the stamp format is checked, then the folder used when no
// installation is registered.
TEST_F(AlertLog, AlertLineStampAndFallbacks) {
    ASSERT_TRUE(WriteAlertLine(QStringLiteral("first")));
    ASSERT_TRUE(WriteAlertLine(QStringLiteral("second")));
    EXPECT_EQ(AlertLogFileName(), logFile());
    const QStringList raw = readFile(logFile()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each call appends exactly one line.
    ASSERT_EQ(raw.size(), 2);
    // "[<the user's short date> HH:mm:ss] text".
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    // The date is regex-escaped because a short date may hold characters such as '.' or '/'; the
    // time part is HH:mm:ss without milliseconds.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\[%1 \d{2}:\d{2}:\d{2}\] second$)").arg(QRegularExpression::escape(date)))
                    .match(raw[1])
                    .hasMatch())
        << raw[1].toStdString();

    // Without an installation the alert log goes below the temporary folder.
    QFile::remove(dir.file(QStringLiteral("registry.ini")));
    // The guard restores TMPDIR when the test ends.
    EnvGuard tmp("TMPDIR", dir.file(QStringLiteral("tmp")));
    ASSERT_TRUE(WriteAlertLine(QStringLiteral("to temp")));
    const QString tempLog = dir.file(QStringLiteral("tmp/Log/Alert_DIZURGenerator_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    EXPECT_EQ(AlertLogFileName(), tempLog);
    EXPECT_TRUE(readFile(tempLog).endsWith(QStringLiteral("] to temp\n")));
}

// A file named "inst" blocks creating inst/Log, so every write below must fail. Each call must
// return false or the marker rather than throw.
TEST_F(AlertLog, UnwritableAlertLogGivesFalseAndNeverThrows) {
    dir.write(QStringLiteral("inst"), QByteArrayLiteral("a file where the installation folder should be"));
    EXPECT_FALSE(WriteAlertLine(QStringLiteral("lost")));
    const std::runtime_error e("boom");
    EXPECT_FALSE(WriteErrorReport(&e, QStringLiteral("here"), QStringLiteral("lost too")));
    // Decoding still returns the error marker even though its report cannot be written.
    EXPECT_EQ(DecodeDBPassword(QStringLiteral("zz")), QString::fromLatin1(kPasswordErrorMarker));
}

TEST_F(AlertLog, PasswordScrambling) {
    struct Case {
        const char* codePage;
        const char* plain;
        const char* scrambled;
    };
    // Scrambled forms are lowercase hex, two digits per byte. Three ANSI bytes of "abc" give six
    // digits, and the four GBK bytes of the last case give eight.
    const Case known[] = {
        {"1252", "abc", "b0986c"},
        {"1252", "é€", "f420"},      // bytes of the ANSI code page, high bits rotate too
        {"936", "中文", "6b34d94c"},  // two bytes per character in GBK
    };
    for (const Case& c : known) {
        SCOPED_TRACE(c.plain);
        // The code page is set per case because the same characters give different bytes, and so
        // different scrambled text, in 1252 and 936.
        codepage::setSystemAnsiCodePage(QString::fromLatin1(c.codePage));
        EXPECT_EQ(EncodeDBPassword(QString::fromUtf8(c.plain)), QString::fromLatin1(c.scrambled));
        EXPECT_EQ(DecodeDBPassword(QString::fromLatin1(c.scrambled)), QString::fromUtf8(c.plain));
    }
    // Restores 1252 after the 936 case, for the round trips below.
    codepage::setSystemAnsiCodePage(QStringLiteral("1252"));
    // Past eight characters the rotation starts over.
    for (const char* p : {"x", "password", "password1", "P@ss w0rd;=[]", "QM_Say_Password_Error"})
        EXPECT_EQ(DecodeDBPassword(EncodeDBPassword(QString::fromLatin1(p))), QString::fromLatin1(p)) << p;

    const QString emptyScrambled = EncodeDBPassword(QString());
    // Scrambling an empty password gives the same text as scrambling kEmptyPasswordMarker.
    // Decoding that text gives an empty string, so the marker itself never survives a round trip.
    EXPECT_EQ(emptyScrambled, EncodeDBPassword(QString::fromLatin1(kEmptyPasswordMarker)));
    EXPECT_EQ(DecodeDBPassword(emptyScrambled), QString());
    EXPECT_EQ(DecodeDBPassword(QString()), QString());
    // Uppercase hex digits decode the same as lowercase.
    EXPECT_EQ(DecodeDBPassword(QStringLiteral("B0986C")), QStringLiteral("abc"));
    EXPECT_EQ(DecodeDBPassword(QStringLiteral("b0986c7")), QStringLiteral("abc"));  // a lone last digit is ignored
    // None of the decodes above was an error, so no alert log may exist.
    EXPECT_FALSE(QFile::exists(logFile()));
}

TEST_F(AlertLog, PasswordThatIsNotHexadecimalIsReported) {
    // Each input fails as hex in its own way: a non-digit inside, a "0x" prefix, a leading space,
    // a sign, and non-ASCII text.
    for (const char* junk : {"b0zz6c", "0x12", " 1b0", "b0-1", "中文"}) {
        SCOPED_TRACE(junk);
        // Each case needs a fresh log, because six lines are counted.
        QFile::remove(logFile());
        EXPECT_EQ(DecodeDBPassword(QString::fromUtf8(junk)), QString::fromLatin1(kPasswordErrorMarker));
        const QStringList lines = texts();
        // The report is head, info, exception class, message, count and programmer line; the info
        // line, lines[1], is not checked here.
        ASSERT_EQ(lines.size(), 6);
        // The where-text is itself scrambled; existing alert logs read that way.
        EXPECT_EQ(lines[0], kRule + QStringLiteral(" on ") + EncodeDBPassword(QStringLiteral("DecodeSQLSa")) + QLatin1Char(' ') + kRule);
        EXPECT_EQ(lines[2], QStringLiteral("Exception is EConvertError"));
        // Only the start of the message is fixed, since the rest depends on the input.
        EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Message 01: '$"))) << lines[3].toStdString();
        EXPECT_EQ(lines[4], QStringLiteral("ErrorMessage Count: 1"));
        EXPECT_EQ(lines[5], QStringLiteral("Programer Message: 解析 Sa 时发生错误!"));
    }
}

// Every error of the product derives from the one root, and a report still names the
// class that was thrown, with the text it carries (a wire error's text grows as the
// codec adds where in the value it happened).
TEST(ExceptionRoot, ReportsNameTheThrownClassAndItsText) {
    // The offset and the "[2]" path are given at construction. prependField puts "call.args" in
    // front, which gives the text checked in texts[2].
    wire::WireError wireError(QStringLiteral("String too long"), QStringLiteral("[2]"), 57);
    wireError.prependField(QStringLiteral("call.args"));
    // Three unrelated-looking classes are thrown and caught through the one base reference below.
    const std::function<void()> throwers[] = {
        [] { throw VariantError("array too large"); },
        [] { throw DateRuleError(QStringLiteral("'x' is not a valid integer value").toStdString()); },
        [&] { throw wireError; },
    };
    const char* const names[] = {"VariantError", "DateRuleError", "wire::WireError"};
    const char* const texts[] = {"array too large", "'x' is not a valid integer value",
                                 "call.args[2]: String too long (at offset 57)"};
    // ADD_FAILURE runs only if a thrower returns. Anything thrown that does not derive from
    // Exception escapes the catch and fails the test.
    for (int i = 0; i < 3; ++i) {
        try {
            throwers[i]();
            ADD_FAILURE() << names[i] << " not thrown";
        } catch (const Exception& e) {
            // The class name keeps its namespace, as in "wire::WireError".
            EXPECT_EQ(ExceptionClassName(e), QString::fromLatin1(names[i]));
            EXPECT_STREQ(e.what(), texts[i]);
            // what() and Message() must carry the same text.
            EXPECT_EQ(e.Message(), QString::fromLatin1(texts[i]));
        }
    }
}
