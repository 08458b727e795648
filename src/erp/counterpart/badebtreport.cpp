/*
 * Produces one bad-debt report from a request. prepareDocument collects the header facts and the
 * overview from a ReportSource. writeOutputs streams the fetched rows through every ReportOutput
 * in one pass, and produceReport wraps both with an output folder, a JSON summary and the list of
 * written files. Outputs always receive begin first, then for each customer group a customer call,
 * its rows and a subtotal, and finally totals and end. Groups split wherever the customer code
 * changes between consecutive rows. A failure while finishing outputs or writing the summary
 * removes the files already finished before the error goes on to the caller.
 */
#include "erp/counterpart/badebtreport.h"

#include "erp/counterpart/htmloutput.h"
#include "erp/counterpart/pdfoutput.h"
#include "erp/counterpart/reportdocument.h"
#include "erp/counterpart/xlsxoutput.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <memory>
#include <vector>

namespace qlrp::counterpart {

namespace {

// Gives a one-key object: {"range": [begin, end]}, {"list": [codes]} or {"all": true}. The All
// kind, and any kind not listed in the switch, reaches the "all" form after the switch.
QJsonObject codeFilterJson(const CodeFilter& f) {
    switch (f.kind) {
    case CodeFilter::Kind::Range:
        return {{QStringLiteral("range"), QJsonArray{f.begin, f.end}}};
    case CodeFilter::Kind::List:
        return {{QStringLiteral("list"), QJsonArray::fromStringList(f.codes)}};
    case CodeFilter::Kind::All:
        break;
    }
    return {{QStringLiteral("all"), true}};
}

// Records the footer or sign-off block as it was asked for, including its every-page flag, so the
// summary shows what the printed outputs were told to add.
QJsonObject blockJson(const TextBlock& b) {
    return {{QStringLiteral("everyPage"), b.everyPage}, {QStringLiteral("code"), b.code}, {QStringLiteral("lines"), QJsonArray::fromStringList(b.lines)}};
}

// One object per currency in list order. Amounts use formatCents with false, the same form as the
// summary's localTotal.
QJsonArray totalsJson(const QList<CurrencyTotal>& totals) {
    QJsonArray out;
    for (const CurrencyTotal& c : totals)
        out.append(QJsonObject{{QStringLiteral("currency"), c.currency}, {QStringLiteral("entries"), c.count},
                               {QStringLiteral("amount"), formatCents(c.amount, false)}, {QStringLiteral("local"), formatCents(c.local, false)}});
    return out;
}

}  // namespace

ReportDocument prepareDocument(ReportSource& source, const ReportRequest& request, const ReportSettings& settings) {
    ReportDocument doc;
    doc.request = request;
    // A batch run always gets simplified Chinese; otherwise the request's code page decides.
    doc.language = request.batch ? Language::CHS : languageOfCodePage(request.codePage);
    // Only a traditional-Chinese document carries the converter, so doc.data changes texts only
    // for that language.
    if (doc.language == Language::CHT) doc.convert = settings.toTraditional;
    doc.company = source.company(request.companyId, request.dbName);
    // The flag asks the source for the English program name when the document is English; doc.data
    // then applies any conversion.
    doc.title = doc.data(source.programName(QStringLiteral("QLRP44"), doc.language == Language::ENG));
    // A blank name from the source falls back to the built-in title text of the chosen language.
    if (doc.title.trimmed().isEmpty()) doc.title = doc.texts().title;
    // An empty print date in the conditions means today, written as yyyyMMdd like a given one.
    doc.printDate = request.conditions.printDate.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) : request.conditions.printDate;
    // Needs the company's date separator, so the company must be read before this line.
    doc.conditions = conditionLine(request.conditions, doc.language, doc.company.dateSeparator, doc.convert);
    // The overview is read before any row. PdfOutput::countPages lays out its pages from it, so it
    // must describe the same rows that fetch later delivers.
    doc.overview = source.overview(request.conditions);
    return doc;
}

// The caller's result is added to, not reset. Pass a fresh ReportResult, whose counters start at
// zero.
void writeOutputs(ReportSource& source, const ReportDocument& doc, const std::vector<ReportOutput*>& outputs, ReportResult* result) {
    for (ReportOutput* o : outputs) o->begin(doc);
    QString current;
    bool any = false;
    QList<CurrencyTotal> sub;
    int subCount = 0;
    // Emits the subtotal of the group just ended, then starts the next one from zero. `any` stops
    // it before the first row. The call after the fetch closes the last group. For rows A, A, B,
    // outputs see subtotal(count 2) when B arrives and subtotal(count 1) after the fetch.
    const auto closeGroup = [&] {
        if (!any) return;
        for (ReportOutput* o : outputs) o->subtotal(sub, subCount);
        sub.clear();
        subCount = 0;
    };
    source.fetch(doc.request.conditions, [&](const ReportRow& r) {
        // A group starts on the first row and on every change of customer code. A code that comes
        // back after another customer opens a second group for it.
        if (!any || r.customer != current) {
            closeGroup();
            current = r.customer;
            any = true;
            for (ReportOutput* o : outputs) o->customer(r.customer, r.customerName);
        }
        for (ReportOutput* o : outputs) o->row(r);
        // The same row feeds the group subtotal and the report totals, so the per-currency lists
        // of both always cover the same rows.
        addToTotals(sub, r);
        addToTotals(result->totals, r);
        ++subCount;
        ++result->rows;
        result->local += r.local;
    });
    closeGroup();
    // Called even when no row came, with count 0, so outputs can print their no-rows text.
    for (ReportOutput* o : outputs) o->totals(result->totals, result->local, result->rows);
    // Every output finishes before any is announced; a failure takes them all.
    std::vector<QString> done;
    // Outputs end in list order. A path is recorded only after its end returned, so the output
    // that threw is not removed here; any later outputs never end at all.
    try {
        for (ReportOutput* o : outputs) {
            o->end();
            done.push_back(o->path());
        }
    } catch (...) {
        // Removes each earlier output's already committed file before rethrowing the original
        // exception.
        for (const QString& f : done) QFile::remove(f);
        throw;
    }
}

QString reportBaseName(const ReportRequest& request) {
    // The serial number is preferred; the job text is used only when it is empty.
    QString serial = request.serialText.isEmpty() ? request.jobText : request.serialText;
    QString safe;
    // Keeps ASCII letters and digits, '-' and '_'; every other character, including non-ASCII
    // letters, becomes '_'. For example "A/1 x" becomes "A_1_x".
    for (const QChar c : serial) safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_') ? c : QLatin1Char('_');
    // Keeps at most 60 cleaned characters, so "A/1 x" gives "QLRP44_A_1_x". An empty serial gives
    // the bare program code.
    return safe.isEmpty() ? QStringLiteral("QLRP44") : QStringLiteral("QLRP44_") + safe.left(60);
}

ReportResult produceReport(const ReportRequest& request, const ReportSettings& settings) {
    QElapsedTimer clock;
    clock.start();
    // Both folder checks run before the source is opened, so a bad folder fails without touching
    // the data.
    if (settings.outputDir.isEmpty()) throw ReportError(QStringLiteral("no output folder was given"));
    if (!QDir().mkpath(settings.outputDir)) throw ReportError(QStringLiteral("cannot make the output folder %1").arg(settings.outputDir));

    ReportSource source(settings.storage);
    const ReportDocument doc = prepareDocument(source, request, settings);

    const QDir dir(settings.outputDir);
    const QString base = reportBaseName(request);
    std::vector<std::unique_ptr<ReportOutput>> outputs;
    // Only the PDF and HTML outputs depend on the choice bits.
    if (settings.outputs & kOutputReportFile) outputs.push_back(std::make_unique<PdfOutput>(dir.filePath(base + QStringLiteral(".pdf"))));
    if (settings.outputs & kOutputHtml) outputs.push_back(std::make_unique<HtmlOutput>(dir.filePath(base + QStringLiteral(".html"))));
    // The spreadsheet is always made. The raw pointer is kept to read truncated() for the summary,
    // while the vector owns the object.
    auto* xlsx = new XlsxOutput(dir.filePath(base + QStringLiteral(".xlsx")));
    outputs.emplace_back(xlsx);
    // writeOutputs takes plain pointers; the unique_ptrs keep every output alive until this
    // function returns or throws.
    std::vector<ReportOutput*> all;
    for (auto& o : outputs) all.push_back(o.get());

    ReportResult result;
    writeOutputs(source, doc, all, &result);
    // The page total comes from a fresh counting run over the overview. PdfOutput::begin uses the
    // same count, so it matches the page labels; it stays 0 without a PDF.
    if (settings.outputs & kOutputReportFile) result.pages = PdfOutput::countPages(doc);
    // Sizes are read from disk after each output committed its file in end.
    for (auto& o : outputs) result.files.append({o->kind(), o->path(), QFileInfo(o->path()).size()});

    QJsonObject conditions{
        {QStringLiteral("customer"), codeFilterJson(request.conditions.customer)},
        {QStringLiteral("department"), codeFilterJson(request.conditions.department)},
        {QStringLiteral("salesperson"), codeFilterJson(request.conditions.salesperson)},
        {QStringLiteral("badDebtDate"), QJsonArray{request.conditions.dateBegin, request.conditions.dateEnd}},
        {QStringLiteral("currency"), request.conditions.currency},
        {QStringLiteral("signOff"), blockJson(request.conditions.signOff)},
        {QStringLiteral("footer"), blockJson(request.conditions.footer)},
        {QStringLiteral("dateStyle"), request.conditions.dateStyle},
        {QStringLiteral("printDate"), doc.printDate},
    };
    QJsonArray files;
    for (const WrittenFile& f : result.files)
        files.append(QJsonObject{{QStringLiteral("kind"), f.kind}, {QStringLiteral("file"), QFileInfo(f.path).fileName()}, {QStringLiteral("bytes"), f.size}});
    const QString summaryPath = dir.filePath(base + QStringLiteral(".json"));
    result.summary = QJsonObject{
        {QStringLiteral("program"), QStringLiteral("QLRP44")},
        {QStringLiteral("request"), request.batch ? QStringLiteral("batch") : QStringLiteral("report")},
        {QStringLiteral("company"), request.companyId},
        {QStringLiteral("companyName"), doc.company.name},
        {QStringLiteral("database"), request.dbName},
        {QStringLiteral("user"), request.userId},
        {QStringLiteral("job"), request.jobText},
        {QStringLiteral("jobNumber"), request.serialText},
        {QStringLiteral("language"), languageName(doc.language)},
        {QStringLiteral("conditions"), conditions},
        {QStringLiteral("entries"), result.rows},
        {QStringLiteral("customers"), int(doc.overview.customers.size())},
        {QStringLiteral("totals"), totalsJson(result.totals)},
        {QStringLiteral("localCurrency"), doc.company.localCurrency},
        {QStringLiteral("localTotal"), formatCents(result.local, false)},
        {QStringLiteral("pages"), result.pages},
        {QStringLiteral("spreadsheetTruncated"), xlsx->truncated()},
        {QStringLiteral("outputs"), files},
        {QStringLiteral("milliseconds"), qint64(clock.elapsed())},
    };
    // If opening, writing or committing the summary fails, the report's other files are removed as
    // well, keeping the promise that a failed report leaves no files behind.
    QSaveFile summary(summaryPath);
    if (!summary.open(QIODevice::WriteOnly) || summary.write(QJsonDocument(result.summary).toJson()) < 0 || !summary.commit()) {
        for (const WrittenFile& f : result.files) QFile::remove(f.path);
        throw ReportError(QStringLiteral("cannot write %1").arg(summaryPath));
    }
    // The summary's own entry is added only after it is written, so the "outputs" list inside the
    // JSON never names the JSON file.
    result.files.append({QStringLiteral("json"), summaryPath, QFileInfo(summaryPath).size()});
    return result;
}

}  // namespace qlrp::counterpart
