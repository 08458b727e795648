#pragma once

// Runs one bad-debt report from a request to its files: the query, the outputs chosen,
// the JSON summary.

#include "core/export.h"
#include "erp/counterpart/reportdata.h"
#include "erp/counterpart/reportdocument.h"
#include "erp/counterpart/reportrequest.h"
#include "runtime/storageconfig.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <vector>

QLRP_INTERFACE_BEGIN

namespace qlrp::counterpart {

// Output choice bits, as the job's environment element 13 carries them.
inline constexpr int kOutputReportFile = 1;  // the PDF
inline constexpr int kOutputHtml = 2;

struct ReportSettings {
    QString outputDir;              // created when missing
    int outputs = kOutputReportFile | kOutputHtml;  // the spreadsheet and the summary always
    appserver::StorageConfig storage;
    // Data texts for a Big5 interface; null leaves them as stored.
    std::function<QString(const QString&)> toTraditional;
};

struct WrittenFile {
    QString kind;  // "pdf", "html", "xlsx", "json"
    QString path;
    qint64 size = 0;
};

struct ReportResult {
    int rows = 0;
    QList<CurrencyTotal> totals;
    Cents local = 0;
    int pages = 0;
    QList<WrittenFile> files;
    QJsonObject summary;
};

// The base name of the files: the program code and the job number, with anything that
// could leave the folder or confuse a shell replaced.
QString reportBaseName(const ReportRequest& request);

// Throws ReportError; then no file of this report is left in the folder.
ReportResult produceReport(const ReportRequest& request, const ReportSettings& settings);

// The two steps of produceReport, for callers that choose their own outputs (the
// benchmarks): the header facts and the overview, then one pass over the rows into
// every output (begin to end). Both throw ReportError.
ReportDocument prepareDocument(ReportSource& source, const ReportRequest& request, const ReportSettings& settings);
void writeOutputs(ReportSource& source, const ReportDocument& doc, const std::vector<ReportOutput*>& outputs, ReportResult* result);

}  // namespace qlrp::counterpart

QLRP_INTERFACE_END
