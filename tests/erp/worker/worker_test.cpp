// qlrp-report-worker as the job runner and a person start it: the real bad-debt report
// from a request file, and a library that fails, crashes or hangs, which ends only its
// worker and leaves no file behind.

#include "erp/database/erpdatabase.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace qlrp;
using namespace qlrp::test;

namespace {

// One worker run as the tests see it; exitCode stays -1 when the process did not end with a normal
// exit, so any status a test expects means the worker itself exited on its own.
struct WorkerRun {
    int exitCode = -1;
    QString out, err;
    qint64 ms = 0;
};

// Starts the worker executable with the given arguments and waits up to 120 s; a timeout only
// fails the expectation, so the run is still recorded. The elapsed time includes process start-up.
WorkerRun worker(const QStringList& args) {
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(QLRP_WORKER_EXE), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    WorkerRun r;
    r.ms = clock.elapsed();
    // A worker killed by a signal reports -1 here, so the "crash" case's expected status 4 holds
    // only if the worker survives its library's SIGSEGV.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The request as the dialog makes it for "all customers, USD", in the scripted mode's JSON.
const char* const kReportRequest = R"([
  "2024040100000001", "", "REVevi60", "796", "REVevi60",
  {"low": 1, "items": [
    ["\u0004", "C00001", "C00060"], ["\u0005"], ["\u0004", "", ""], ["\u0004", "20230101", "20241231"], "USD",
    ["签核", false, "", "制表", "审核", "核准"], ["页脚", true, "F01", "本报表仅供内部使用", "", ""],
    [1, "公历 YYYYMMDD"], "20240131"]},
  1, "R", "202404010001", 0, 0, "936"])";

}  // namespace

TEST(ReportWorker, TurnsARequestFileIntoTheReportsFiles) {
    ScratchDir dir;
    // The ErpDatabase is built and destroyed in its own scope, so the file exists and is closed
    // before the worker opens the same spec.
    const QString db = QStringLiteral("sqlite:") + dir.file(QStringLiteral("demo.sqlite3"));
    { erp::ErpDatabase make(appserver::StorageConfig::fromSpec(db)); }
    const QString request = dir.write(QStringLiteral("request.json"), QByteArray(kReportRequest));
    const WorkerRun r = worker({QStringLiteral("--request"), request, QStringLiteral("--out"), dir.file(QStringLiteral("out")),
                          QStringLiteral("--library"), QStringLiteral(QLRP_COUNTERPART_FILE), QStringLiteral("--db"), db});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Hidden files and folders are listed too, so a leftover partial file or subfolder would show;
    // sorting by name fixes the order for the comparison.
    const QStringList files = QDir(dir.file(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Name);
    // Each name joins QLRP44_ with the 202404010001 that the request carries, one file per output
    // kind.
    EXPECT_EQ(files, (QStringList{QStringLiteral("QLRP44_202404010001.html"), QStringLiteral("QLRP44_202404010001.json"),
                                  QStringLiteral("QLRP44_202404010001.pdf"), QStringLiteral("QLRP44_202404010001.xlsx")}));
    const QJsonObject summary = QJsonDocument::fromJson(readFile(dir.file(QStringLiteral("out/QLRP44_202404010001.json"))).toUtf8()).object();
    EXPECT_GT(summary[QStringLiteral("entries")].toInt(), 0);
    EXPECT_EQ(summary[QStringLiteral("conditions")].toObject()[QStringLiteral("currency")].toString(), QStringLiteral("USD"));
    // The worker prints one stdout line for each file it wrote: four here, matching the listing
    // above.
    EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 4) << "one line per file";

    // The job's output choice: HTML only.
    const WorkerRun html = worker({QStringLiteral("--request"), request, QStringLiteral("--out"), dir.file(QStringLiteral("html")),
                             QStringLiteral("--library"), QStringLiteral(QLRP_COUNTERPART_FILE), QStringLiteral("--db"), db,
                             QStringLiteral("--outputs"), QStringLiteral("2")});
    ASSERT_EQ(html.exitCode, 0) << html.err.toStdString();
    // Only the absence of the PDF is checked for this run.
    EXPECT_EQ(QDir(dir.file(QStringLiteral("html"))).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList{});
}

TEST(ReportWorker, EveryFailureHasItsStatusAndLeavesNoFile) {
    ScratchDir dir;
    struct Case {
        const char* job;
        QStringList extra;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"write", {}, 0, ""},
        {"fail", {}, 1, "no such report: fail"},
        {"crash", {}, 4, "crashed"},
        {"hang", {QStringLiteral("--time-limit"), QStringLiteral("2")}, 3, "longer than 2 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        // A folder per case, so one case's leftovers cannot satisfy or spoil the next case's
        // listing.
        const QString out = dir.file(QString::fromLatin1(c.job));
        const QString request = dir.write(QStringLiteral("%1.json").arg(QLatin1String(c.job)), QStringLiteral("[\"%1\"]").arg(QLatin1String(c.job)));
        const WorkerRun r = worker(QStringList{QStringLiteral("--request"), request, QStringLiteral("--out"), out, QStringLiteral("--library"),
                                         QStringLiteral(QLRP_TEST_COUNTERPART_FILE)} + c.extra);
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        const QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot);
        EXPECT_EQ(left, c.status == 0 ? QStringList{QStringLiteral("report.html")} : QStringList{});
        // Well under the library's ten-minute sleep: the "hang" case must be ended by the
        // two-second limit.
        EXPECT_LT(r.ms, 60000);
    }
}

TEST(ReportWorker, AWrongCommandLineOrRequestIsStatus2AndAMissingLibrary5) {
    ScratchDir dir;
    const QString good = dir.write(QStringLiteral("r.json"), QByteArray("[\"write\"]"));
    const QString bad = dir.write(QStringLiteral("bad.json"), QByteArray("[\"write\""));
    const QString lib = QStringLiteral(QLRP_TEST_COUNTERPART_FILE);
    // No --request at all: a command-line error.
    EXPECT_EQ(worker({QStringLiteral("--out"), dir.path()}).exitCode, 2);
    // The bad request lacks its closing bracket, so the JSON does not parse.
    EXPECT_EQ(worker({QStringLiteral("--request"), bad, QStringLiteral("--out"), dir.path(), QStringLiteral("--library"), lib}).exitCode, 2);
    // A zero time limit is refused as a wrong command line rather than taken as no limit.
    EXPECT_EQ(worker({QStringLiteral("--request"), good, QStringLiteral("--out"), dir.path(), QStringLiteral("--library"), lib,
                      QStringLiteral("--time-limit"), QStringLiteral("0")}).exitCode, 2);
    EXPECT_EQ(worker({QStringLiteral("--request"), good, QStringLiteral("--out"), dir.path(), QStringLiteral("--library"),
                      dir.file(QStringLiteral("none.so"))}).exitCode, 5);
    // No library given and none in the (empty) installation's work-library folders.
    EnvGuard registry("QLRP_REGISTRY", dir.write(QStringLiteral("registry.ini"), QByteArray("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nServerPath=") + dir.path().toUtf8() + "/\n"));
    // Without --library the worker searches under the ServerPath from the registry file named by
    // QLRP_REGISTRY; the scratch folder has no library, so it fails with 5 and names the file it
    // wanted.
    const WorkerRun r = worker({QStringLiteral("--request"), good, QStringLiteral("--out"), dir.path()});
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_TRUE(r.err.contains(QStringLiteral("QLRP44S.so"))) << r.err.toStdString();
}
