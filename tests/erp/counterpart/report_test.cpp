// The bad-debt report on the demo company, on SQLite and PostgreSQL: each set of
// conditions selects exactly the rows an independent SQL sum counts, and the outputs
// carry the totals, the footer and sign-off by their rules, and the report's language.

#include "counterpart_support.h"
#include "erp/counterpart/badebtreport.h"
#include "erp/database/erpdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <map>
#include <memory>

using namespace qlrp;
using namespace qlrp::counterpart;
using namespace qlrp::test;

namespace {

// The parameter of the Report suite; each engine gets its own demo company.
enum class Engine { SQLite, PostgreSQL };

// The demo company, made once per engine for the whole program.
struct DemoCompany {
    appserver::StorageConfig config;
    // Empty for SQLite; for PostgreSQL the schema holding this run's tables.
    QString schema;
};

// One folder for the whole program, so the SQLite demo file outlives every test that uses it.
ScratchDir& scratch() {
    static ScratchDir dir;
    return dir;
}

// Filled lazily by demo(); static so every test in the program shares one company per engine.
std::map<Engine, std::unique_ptr<DemoCompany>>& made() {
    static std::map<Engine, std::unique_ptr<DemoCompany>> companies;
    return companies;
}

// Returns the cached company or makes it on first use; returns null for PostgreSQL when
// QLRP_TEST_PG is unset.
const DemoCompany* demo(Engine engine) {
    // operator[] leaves an empty entry behind when PostgreSQL is skipped, so a later call tries
    // again and TearDown has to check for null.
    auto& slot = made()[engine];
    if (slot) return slot.get();
    auto d = std::make_unique<DemoCompany>();
    if (engine == Engine::SQLite) {
        d->config = appserver::StorageConfig::fromSpec(QStringLiteral("sqlite:") + scratch().file(QStringLiteral("demo.sqlite3")));
    } else {
        const QString pg = qEnvironmentVariable("QLRP_TEST_PG");
        if (pg.isEmpty()) return nullptr;
        // Twelve hex digits of a random UUID give each run its own schema, so runs against one
        // cluster do not share tables.
        d->schema = QStringLiteral("t_report_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // The storage spec is the connection text from the environment with the schema appended.
        d->config = appserver::StorageConfig::fromSpec(QStringLiteral("pgsql:") + pg + QStringLiteral(" schema=") + d->schema);
    }
    // Built only for its side effect; the connection closes at the end of this function and just
    // the config is kept.
    erp::ErpDatabase made_(d->config);  // tables and the demo company
    slot = std::move(d);
    return slot.get();
}

// Drops the PostgreSQL schema when the program ends.
struct DropSchemas : ::testing::Environment {
    // Runs once after every test in the program.
    void TearDown() override {
        const auto it = made().find(Engine::PostgreSQL);
        // The entry may exist yet be null when PostgreSQL tests were skipped.
        if (it == made().end() || !it->second) return;  // this program made none
        const DemoCompany* d = it->second.get();
        erp::ErpDatabase db(d->config);
        // Keeps the notices the cascading drop would print out of the test output.
        QSqlQuery(db.database()).exec(QStringLiteral("SET client_min_messages TO WARNING"));
        // The schema name is a fixed prefix plus hex digits from demo(), so it is inserted as it
        // stands.
        QSqlQuery(db.database()).exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(d->schema));
    }
};
// Registering in a static initializer is what makes the environment run; gtest takes ownership of
// the object, and the variable itself is never read.
const auto* const g_drop = ::testing::AddGlobalTestEnvironment(new DropSchemas);

// Declares company in the calling test and skips the test when it is null; only the PostgreSQL
// engine can be null, so SQLite-only tests call demo() directly.
#define DEMO_OR_SKIP(engine)                                                                              \
    const DemoCompany* company = demo(engine);                                                            \
    if (!company) GTEST_SKIP() << "QLRP_TEST_PG is not set: start a cluster with scripts/pg.sh start and export it"

// Compared field by field with EXPECT_EQ; the ordered map means both sides must name the same
// currencies with the same pairs.
struct Sums {
    int rows = 0;
    std::map<QString, std::pair<Cents, Cents>> perCurrency;  // amount, local
    Cents local = 0;
};

// The independent sum: the test's own WHERE text over ACRBD, through a connection of its own.
Sums independentSum(const DemoCompany& d, const QString& where) {
    // A separate connection, so the check does not go through the report code it checks.
    erp::ErpDatabase db(d.config);
    Sums s;
    // Groups by currency and sums the amount and local columns; the WHERE text comes from the
    // test's own case table.
    const auto rows = db.select(QStringLiteral("SELECT BD006, COUNT(*), SUM(BD007), SUM(BD009) FROM ACRBD WHERE ") + where +
                                QStringLiteral(" GROUP BY BD006"), {}, 100);
    for (const auto& r : rows.rows) {
        s.rows += r[1].toInt();
        // Each group is converted to cents once, the same way summarySums converts the report's
        // strings.
        s.perCurrency[r[0].toString()] = {toCents(r[2].toDouble()), toCents(r[3].toDouble())};
        // The local total is the sum of the per-currency cents, so rounding happens per currency
        // on both sides.
        s.local += toCents(r[3].toDouble());
    }
    return s;
}

Sums summarySums(const QJsonObject& summary) {
    Sums s;
    s.rows = summary[QStringLiteral("entries")].toInt();
    const auto cents = [](const QJsonValue& v) { return toCents(v.toString().toDouble()); };
    for (const QJsonValue& t : summary[QStringLiteral("totals")].toArray()) {
        const QJsonObject o = t.toObject();
        s.perCurrency[o[QStringLiteral("currency")].toString()] = {cents(o[QStringLiteral("amount")]), cents(o[QStringLiteral("local")])};
    }
    s.local = cents(summary[QStringLiteral("localTotal")]);
    return s;
}

// A request that does not parse records a non-fatal failure and hands back a default
// ReportRequest.
ReportRequest requestOf(const Variant& v) {
    ReportRequest r;
    QString error;
    EXPECT_TRUE(readRequest(v, &r, &error)) << error;
    return r;
}

// Unless told otherwise asks for the report file and HTML; the traditional converter is a stub
// that swaps one word, so seeing that word converted proves data texts went through the converter.
ReportResult run(const DemoCompany& d, const Variant& request, const QString& out, int outputs = kOutputReportFile | kOutputHtml) {
    ReportSettings s;
    s.outputDir = out;
    s.outputs = outputs;
    s.storage = d.config;
    s.toTraditional = [](const QString& t) { return QString(t).replace(QStringLiteral("业务"), QStringLiteral("業務")); };
    ReportResult result = produceReport(requestOf(request), s);
    // QLRP_TEST_KEEP_REPORTS=<folder> keeps a copy of every output to look at.
    const QString keep = qEnvironmentVariable("QLRP_TEST_KEEP_REPORTS");
    if (!keep.isEmpty()) {
        // Every run writes the same file names, so a counter shared by all calls prefixes each
        // copy to keep them apart.
        static int n = 0;
        QDir().mkpath(keep);
        ++n;
        for (const WrittenFile& f : result.files) QFile::copy(f.path, QDir(keep).filePath(QStringLiteral("%1-").arg(n) + QFileInfo(f.path).fileName()));
    }
    return result;
}

// Extracts one page with its layout kept, written to standard output.
QString pdfText(const QString& pdf, int page) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    // The extractor gives some CJK characters back as their radical look-alikes
    // (U+2F64 for 用, U+2EDA for 页); fold them to compare with what was drawn.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).replace(QChar(0x2EDA), QChar(0x9875));
}

// Reads the page count from the Pages: line; -1 when no such line comes back.
int pdfPages(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

class Report : public ::testing::TestWithParam<Engine> {};

}  // namespace

TEST_P(Report, EveryConditionSetAddsUpToAnIndependentSum) {
    DEMO_OR_SKIP(GetParam());
    // codePage defaults to 936, so only the cases that need another interface set it.
    struct Case {
        const char* name;
        std::function<void(Variant&)> set;
        const char* where;  // the same selection, written by hand
        const char* codePage = "936";
    };
    using Set = std::pair<int, Variant>;
    // Captures the pairs by value and returns a setter that writes each one into the condition
    // values at its index.
    const auto at = [](std::vector<Set> values) {
        return [values](Variant& v) {
            for (const auto& [i, value] : values) v.at(i) = value;
        };
    };
    // Indexes 1 to 4 feed BD002 to BD005 and index 5 BD006; a backwards range expects the swapped
    // BETWEEN, and values shaped like SQL must match nothing.
    const Case cases[] = {
        {"everything", at({}), "1 = 1"},
        {"customer range open at the start", at({Set(1, rangeValue({}, QStringLiteral("C00050")))}), "BD002 <= 'C00050'"},
        {"customer range open at the end", at({Set(1, rangeValue(QStringLiteral("C00300"), {}))}), "BD002 >= 'C00300'"},
        {"customer range typed backwards", at({Set(1, rangeValue(QStringLiteral("C00120"), QStringLiteral("C00007")))}),
         "BD002 BETWEEN 'C00007' AND 'C00120'"},
        {"customer list", at({Set(1, listValue({QStringLiteral("C00001"), QStringLiteral("C00002"), QStringLiteral("C00017")}))}),
         "BD002 IN ('C00001', 'C00002', 'C00017')"},
        {"empty lists mean all", at({Set(1, listValue({})), Set(2, listValue({})), Set(3, listValue({}))}), "1 = 1"},
        {"currency", at({Set(5, Variant(QStringLiteral("USD")))}), "BD006 = 'USD'"},
        {"dates across a year's end", at({Set(4, rangeValue(QStringLiteral("20231201"), QStringLiteral("20240131")))}),
         "BD005 BETWEEN '20231201' AND '20240131'"},
        {"lists and ranges mixed",
         at({Set(1, rangeValue(QStringLiteral("C00010"), QStringLiteral("C00200"))),
             Set(2, listValue({QStringLiteral("B01"), QStringLiteral("B10"), QStringLiteral("B20")})),
             Set(3, rangeValue(QStringLiteral("S0001"), QStringLiteral("S0020"))),
             Set(4, rangeValue(QStringLiteral("20230101"), {}))}),
         "BD002 BETWEEN 'C00010' AND 'C00200' AND BD003 IN ('B01', 'B10', 'B20') AND BD004 BETWEEN 'S0001' AND 'S0020' "
         "AND BD005 >= '20230101'"},
        {"a Big5 interface", at({Set(5, Variant(QStringLiteral("EUR"))), Set(8, Variant::arrayOf({4, QStringLiteral("民國年 YYMMDD")}))}),
         "BD006 = 'EUR'", "950"},
        {"an English interface in style 3", at({Set(3, listValue({QStringLiteral("S0003")})), Set(8, Variant::arrayOf({3, QStringLiteral("DDMMYYYY")}))}),
         "BD004 = 'S0003'", "437"},
        {"quotes, percent signs and SQL words are only values",
         at({Set(1, listValue({QStringLiteral("C00001' OR '1'='1"), QStringLiteral("%"), QStringLiteral("x;DROP TABLE ACRBD")})),
             Set(5, Variant(QStringLiteral("'--")))}),
         "1 = 0"},
        {"nothing matches", at({Set(4, rangeValue(QStringLiteral("19990101"), QStringLiteral("19991231")))}), "1 = 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The values are indexed from 1, which is why nine entries allow at(9) elsewhere.
        Variant values = conditionValues();
        c.set(values);
        ScratchDir out;
        // Outputs 0 asks for no optional file, so only the always-written ones should appear.
        const ReportResult result = run(*company, reportRequest(values, QString::fromLatin1(c.codePage)), out.path(), 0);
        const Sums expected = independentSum(*company, QString::fromUtf8(c.where));
        const Sums got = summarySums(result.summary);
        EXPECT_EQ(got.rows, expected.rows);
        EXPECT_EQ(got.perCurrency, expected.perCurrency);
        EXPECT_EQ(got.local, expected.local);
        // The row count the result reports must also agree with the independent count.
        EXPECT_EQ(result.rows, expected.rows);
        // The spreadsheet and the summary are always written, and nothing else was asked for.
        QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(files, (QStringList{QStringLiteral("QLRP44_202404010001.json"), QStringLiteral("QLRP44_202404010001.xlsx")}));
    }
    // The table is still there after the values that looked like SQL.
    EXPECT_EQ(independentSum(*company, QStringLiteral("1 = 1")).rows, 3200);
}

// A batch request carries no code page, and the summary records it as a batch in simplified
// Chinese.
TEST_P(Report, TheBatchRequestMakesTheSameReportInSimplifiedChinese) {
    DEMO_OR_SKIP(GetParam());
    Variant values = conditionValues();
    values.at(5) = Variant(QStringLiteral("HKD"));
    ScratchDir out;
    const ReportResult result = run(*company, batchRequest(values), out.path(), kOutputHtml);
    EXPECT_EQ(result.summary[QStringLiteral("request")].toString(), QStringLiteral("batch"));
    EXPECT_EQ(result.summary[QStringLiteral("language")].toString(), QStringLiteral("CHS"));
    const Sums expected = independentSum(*company, QStringLiteral("BD006 = 'HKD'"));
    EXPECT_EQ(summarySums(result.summary).perCurrency, expected.perCurrency);
    const QString html = readFile(out.file(QStringLiteral("QLRP44_202404010001.html")));
    EXPECT_TRUE(html.contains(QStringLiteral("坏账明细表")));
    EXPECT_TRUE(html.contains(QStringLiteral("瑞维精密机械股份有限公司")));
}

// The name generator gives readable suffixes for the two instantiations.
INSTANTIATE_TEST_SUITE_P(Engines, Report, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) { return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL"; });

// Styles 4 and 5 print the Minguo year, 2003 minus 1911 = 92, as two and as three digits.
TEST(ReportOutputs, HeaderDatesAndTextsFollowTheLanguageAndTheDateStyle) {
    const DemoCompany* company = demo(Engine::SQLite);
    struct Case {
        int style;
        const char* codePage;
        const char* printed;  // 5 July 2003 as the header prints it
        const char* words;
    };
    const Case cases[] = {
        {1, "936", "2003/07/05", "制表日期"}, {2, "437", "07/05/2003", "Printed on"}, {3, "437", "05/07/2003", "Bad-debt date"},
        {4, "950", "92/07/05", "製表日期"},   {5, "950", "092/07/05", "壞賬處理日期"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Variant values = conditionValues();
        values.at(3) = listValue({QStringLiteral("S0003")});
        values.at(8) = Variant::arrayOf({c.style, QString()});
        // Index 9 holds the date the header prints, 5 July 2003 in every case.
        values.at(9) = Variant(QStringLiteral("20030705"));
        ScratchDir out;
        run(*company, reportRequest(values, QString::fromLatin1(c.codePage)), out.path(), kOutputHtml);
        const QString html = readFile(out.file(QStringLiteral("QLRP44_202404010001.html")));
        EXPECT_TRUE(html.contains(QString::fromUtf8(c.printed))) << c.printed;
        EXPECT_TRUE(html.contains(QString::fromUtf8(c.words))) << c.words;
        EXPECT_TRUE(html.contains(QStringLiteral("<svg"))) << "the picture is inline";
        // The HTML must carry its picture inline and load nothing from the network.
        EXPECT_FALSE(html.contains(QStringLiteral("src=\"http"))) << "nothing is fetched";
    }
    // Data texts of a Big5 report go through the converter.
    Variant values = conditionValues();
    ScratchDir out;
    run(*company, reportRequest(values, QStringLiteral("950")), out.path(), kOutputHtml);
    const QString html = readFile(out.file(QStringLiteral("QLRP44_202404010001.html")));
    // The stub converter swaps only this word, so its traditional form shows that data texts went
    // through the converter.
    EXPECT_TRUE(html.contains(QStringLiteral("業務一部")));
    EXPECT_FALSE(html.contains(QStringLiteral("业务一部")));
}

TEST(ReportOutputs, FooterAndSignOffGoOnEveryPageOrOnceAtTheEnd) {
    // The checks below need pdftotext and pdfinfo; a missing pdftotext skips the test.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    const DemoCompany* company = demo(Engine::SQLite);
    for (const bool everyPage : {false, true}) {
        SCOPED_TRACE(everyPage ? "every page" : "once");
        Variant values = conditionValues();
        // Thirty customers give enough rows for at least three pages.
        values.at(1) = rangeValue(QStringLiteral("C00001"), QStringLiteral("C00030"));
        // Index 6 holds the sign-off lines and index 7 the footer text, each with the same
        // every-page flag.
        values.at(6) = textBlockValue(everyPage, {QStringLiteral("制表"), QStringLiteral("审核"), QStringLiteral("核准")});
        values.at(7) = textBlockValue(everyPage, {QStringLiteral("本报表仅供内部使用")});
        ScratchDir out;
        const ReportResult result = run(*company, reportRequest(values), out.path(), kOutputReportFile);
        const QString pdf = out.file(QStringLiteral("QLRP44_202404010001.pdf"));
        const int pages = pdfPages(pdf);
        ASSERT_GE(pages, 3);
        // The page count the report prints on each page has to match what pdfinfo reads.
        EXPECT_EQ(result.pages, pages) << "the page count printed on every page is the real one";
        int totalsPage = 0, footers = 0;
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfText(pdf, page);
            SCOPED_TRACE(page);
            EXPECT_TRUE(text.contains(QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pages)));
            EXPECT_TRUE(text.contains(QStringLiteral("坏账单号"))) << "column headings on every page";
            // When the totals label sits on several pages, the last of them wins.
            if (text.contains(QStringLiteral("本币合计"))) totalsPage = page;
            const bool footer = text.contains(QStringLiteral("本报表仅供内部使用"));
            footers += footer ? 1 : 0;
            // A page carries the sign-off exactly when it carries the footer.
            EXPECT_EQ(text.contains(QStringLiteral("审核: __________")), footer) << "the sign-off goes with the footer";
            if (everyPage) {
                EXPECT_TRUE(footer);
            }
        }
        ASSERT_GT(totalsPage, 0);
        if (!everyPage) {
            EXPECT_EQ(footers, 1);
            // In once mode the single footer must follow the totals on that page.
            EXPECT_TRUE(pdfText(pdf, totalsPage).contains(QStringLiteral("本报表仅供内部使用"))) << "once, after the totals";
        }
    }
}

// No row has currency XXX, yet with default outputs all four files are written and say so.
TEST(ReportOutputs, AnEmptyResultIsAReportThatSaysSo) {
    const DemoCompany* company = demo(Engine::SQLite);
    Variant values = conditionValues();
    values.at(5) = Variant(QStringLiteral("XXX"));
    values.at(7) = textBlockValue(false, {QStringLiteral("本报表仅供内部使用")});
    ScratchDir out;
    const ReportResult result = run(*company, reportRequest(values), out.path());
    EXPECT_EQ(result.rows, 0);
    EXPECT_EQ(result.files.size(), 4);
    const QString html = readFile(out.file(QStringLiteral("QLRP44_202404010001.html")));
    EXPECT_TRUE(html.contains(QStringLiteral("无符合条件的坏账记录")));
    EXPECT_TRUE(html.contains(QStringLiteral("本报表仅供内部使用")));
    // The PDF text is checked only when pdftotext is there.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        EXPECT_TRUE(pdfText(out.file(QStringLiteral("QLRP44_202404010001.pdf")), 1).contains(QStringLiteral("无符合条件的坏账记录")));
    }
}

TEST(ReportOutputs, AMissingDatabaseOrCompanyIsAnErrorAndLeavesNoFile) {
    const DemoCompany* company = demo(Engine::SQLite);
    ScratchDir out;
    ReportSettings s;
    s.outputDir = out.path();
    // Points at a file that does not exist; the report must fail rather than create it.
    s.storage = appserver::StorageConfig::fromSpec(QStringLiteral("sqlite:") + out.file(QStringLiteral("nothing.sqlite3")));
    try {
        produceReport(requestOf(reportRequest(conditionValues())), s);
        ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("does not exist"))) << e.text();
    }
    EXPECT_FALSE(QFile::exists(out.file(QStringLiteral("nothing.sqlite3")))) << "a report never makes a database";
    s.storage = company->config;
    Variant other = reportRequest(conditionValues());
    // Request element 2 names the company; an unknown one must be named in the error.
    other.at(2) = Variant(QStringLiteral("NOSUCH"));
    try {
        produceReport(requestOf(other), s);
        ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("NOSUCH"))) << e.text();
    }
    // Neither failure leaves a file behind.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

TEST(ReportOutputs, TheSpreadsheetHoldsNumbersDatesAndFormulasOverItsDetail) {
    // The xlsx parts are read with unzip -p, so the test skips without it.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip is missing";
    const DemoCompany* company = demo(Engine::SQLite);
    Variant values = conditionValues();
    values.at(1) = listValue({QStringLiteral("C00001"), QStringLiteral("C00003")});
    ScratchDir out;
    const ReportResult result = run(*company, reportRequest(values), out.path(), 0);
    const auto part = [&](const char* name) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), out.file(QStringLiteral("QLRP44_202404010001.xlsx")), QString::fromLatin1(name)});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString detail = part("xl/worksheets/sheet1.xml"), totals = part("xl/worksheets/sheet2.xml"), book = part("xl/workbook.xml");
    // Columns A to L with one heading row, so two entries give A1:L3.
    EXPECT_TRUE(detail.contains(QStringLiteral("<dimension ref=\"A1:L%1\"/>").arg(result.rows + 1))) << "a heading and one row per entry";
    EXPECT_TRUE(detail.contains(QStringLiteral("state=\"frozen\"")));
    // The first entry of C00001 (2022-05-09): the date as a serial number, the amount as a number.
    EXPECT_TRUE(detail.contains(QStringLiteral("<v>44690</v>"))) << "dates are dates";
    EXPECT_TRUE(detail.contains(QStringLiteral("<v>270747</v>"))) << "amounts are numbers";
    // The workbook keeps this defined name for the detail sheet's autofilter.
    EXPECT_TRUE(book.contains(QStringLiteral("_xlnm._FilterDatabase"))) << "the detail sheet has an autofilter";
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"明细\"")));
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"汇总\"")));
    // The totals sheet sums column J of the detail sheet for the rows whose column C holds the
    // customer code.
    EXPECT_TRUE(totals.contains(QStringLiteral("SUMIFS('明细'!$J:$J,'明细'!$C:$C,\"C00003\"")));
    EXPECT_TRUE(totals.contains(QStringLiteral("SUM('明细'!$J:$J)")));
}
