// The bad-debt report at benchmark sizes, each output against the bare SQL fetch of the
// same rows in the same run, alternating within every iteration so that load on a
// shared machine falls on both. Goals for 100,000 entries: HTML at most 2, PDF at most 4,
// spreadsheet at most 3 times the bare fetch ("ratio"). For 1,000,000 entries all outputs
// at once, with the growth of the process's peak memory ("peak_mb", goal under 100).
//
// The databases are made once by qlrp-baddebt-data in the temporary folder and kept
// (qlrp-bench-report-<N>.sqlite3); QLRP_BENCH_REPORT_DIR chooses another folder.
#include "erp/counterpart/badebtreport.h"
#include "erp/counterpart/htmloutput.h"
#include "erp/counterpart/pdfoutput.h"
#include "erp/counterpart/xlsxoutput.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using namespace qlrp;
using namespace qlrp::counterpart;

namespace {

QString databaseWith(int entries) {
    static int argc = 1;
    static char name[] = "qlrp_bench", *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);  // fonts and the PDF painter; never destroyed
    const QString dir = qEnvironmentVariableIsEmpty("QLRP_BENCH_REPORT_DIR") ? QDir::tempPath() : qEnvironmentVariable("QLRP_BENCH_REPORT_DIR");
    const QString file = QDir(dir).filePath(QStringLiteral("qlrp-bench-report-%1.sqlite3").arg(entries));
    if (!QFile::exists(file)) {
        QProcess gen;
        gen.start(QStringLiteral(QLRP_BADDEBT_DATA_EXE), {QStringLiteral("--db"), QStringLiteral("sqlite:") + file, QStringLiteral("--entries"), QString::number(entries)});
        gen.waitForFinished(-1);
    }
    return file;
}

ReportRequest everything(int style = 1) {
    ReportRequest r;
    r.companyId = r.dbName = QStringLiteral("REVevi60");
    r.userId = QStringLiteral("796");
    r.serialText = QStringLiteral("bench");
    r.conditions.dateStyle = style;
    r.conditions.printDate = QStringLiteral("20241231");
    r.conditions.footer.lines = r.conditions.signOff.lines = {QStringLiteral("制表"), QStringLiteral("审核"), QStringLiteral("核准")};
    return r;
}

// The process's CPU time: on a machine shared with others the wall clock counts their
// work too, so the ratio is given both ways.
qint64 cpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The bare fetch: the report's rows, with the names joined in, read column by column.
qint64 bareFetch(const QString& file) {
    QElapsedTimer t;
    t.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT d.BD001, d.BD005, d.BD002, c.MA002, d.BD003, e.ME002, d.BD004, k.MK002, d.BD006, d.BD007, d.BD008, "
                              "d.BD009, d.BD010, d.BD011, f.MF002 FROM ACRBD d LEFT JOIN COPMA c ON c.MA001 = d.BD002 "
                              "LEFT JOIN CMSME e ON e.ME001 = d.BD003 LEFT JOIN CMSMK k ON k.MK001 = d.BD004 "
                              "LEFT JOIN CMSMF f ON f.MF001 = d.BD006 ORDER BY d.BD002, d.BD005, d.BD001"));
        qint64 n = 0;
        while (q.next())
            for (int i = 0; i < 15; ++i) n += q.value(i).toString().size();
        benchmark::DoNotOptimize(n);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return t.nsecsElapsed();
}

enum Kind { Html, Pdf, Xlsx };

qint64 oneOutput(const QString& file, Kind kind, const QString& out) {
    QElapsedTimer t;
    t.start();
    ReportSettings s;
    s.storage = appserver::StorageConfig::fromSpec(QStringLiteral("sqlite:") + file);
    ReportSource source(s.storage);
    const ReportDocument doc = prepareDocument(source, everything(), s);
    std::unique_ptr<ReportOutput> o;
    if (kind == Html) o = std::make_unique<HtmlOutput>(QDir(out).filePath(QStringLiteral("r.html")));
    if (kind == Pdf) o = std::make_unique<PdfOutput>(QDir(out).filePath(QStringLiteral("r.pdf")));
    if (kind == Xlsx) o = std::make_unique<XlsxOutput>(QDir(out).filePath(QStringLiteral("r.xlsx")));
    ReportResult result;
    writeOutputs(source, doc, {o.get()}, &result);
    benchmark::DoNotOptimize(result.rows);
    return t.nsecsElapsed();
}

void BM_ReportOutputVsBareFetch(benchmark::State& state) {
    const QString file = databaseWith(int(state.range(1)));
    QTemporaryDir out;
    qint64 reportNs = 0, bareNs = 0, reportCpu = 0, bareCpu = 0;
    for (auto _ : state) {
        qint64 c = cpuNs();
        bareNs += bareFetch(file);
        bareCpu += cpuNs() - c;
        c = cpuNs();
        reportNs += oneOutput(file, Kind(state.range(0)), out.path());
        reportCpu += cpuNs() - c;
    }
    state.counters["ratio"] = bareNs > 0 ? double(reportNs) / double(bareNs) : 0.0;
    state.counters["cpu_ratio"] = bareCpu > 0 ? double(reportCpu) / double(bareCpu) : 0.0;
    state.counters["bare_ms"] = double(bareNs) / 1e6 / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(1));
    state.SetLabel(state.range(0) == Html ? "html" : state.range(0) == Pdf ? "pdf" : "xlsx");
}
BENCHMARK(BM_ReportOutputVsBareFetch)->Args({Html, 100000})->Args({Pdf, 100000})->Args({Xlsx, 100000})->Iterations(3)->Unit(benchmark::kMillisecond);

// The process's peak resident size in kB (VmHWM); writing 5 to clear_refs starts it anew.
qint64 peakKb(bool reset) {
    if (reset) {
        QFile c(QStringLiteral("/proc/self/clear_refs"));
        if (c.open(QIODevice::WriteOnly)) c.write("5");
    }
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

void BM_ReportAllOutputsPeakMemory(benchmark::State& state) {
    const QString file = databaseWith(int(state.range(0)));
    QTemporaryDir out;
    qint64 growthKb = 0, bareNs = 0, reportNs = 0;
    for (auto _ : state) {
        bareNs += bareFetch(file);
        const qint64 before = peakKb(true);
        QElapsedTimer t;
        t.start();
        ReportSettings s;
        s.outputDir = out.path();
        s.storage = appserver::StorageConfig::fromSpec(QStringLiteral("sqlite:") + file);
        benchmark::DoNotOptimize(produceReport(everything(), s).rows);
        reportNs += t.nsecsElapsed();
        growthKb = std::max(growthKb, peakKb(false) - before);
    }
    state.counters["peak_mb"] = double(growthKb) / 1024.0;
    state.counters["ratio"] = bareNs > 0 ? double(reportNs) / double(bareNs) : 0.0;
    state.counters["bare_ms"] = double(bareNs) / 1e6 / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReportAllOutputsPeakMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
