#pragma once

// One bad-debt report being written: what every output prints (header facts, conditions,
// words, dates) and the interface each output implements to take the rows as they stream.

#include "core/export.h"
#include "erp/counterpart/reportdata.h"
#include "erp/counterpart/reportrequest.h"
#include "erp/counterpart/reporttexts.h"

#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

QLRP_INTERFACE_BEGIN

namespace qlrp::counterpart {

struct ReportDocument {
    ReportRequest request;
    Language language = Language::CHS;
    CompanyFacts company;
    QString title;
    QString printDate;   // "yyyymmdd"
    QString conditions;  // the header's condition line
    ReportOverview overview;
    // Data texts for the report's language: traditional characters for a Big5 interface.
    std::function<QString(const QString&)> convert;

    const ReportTexts& texts() const { return textsOf(language); }
    QString data(const QString& text) const { return convert ? convert(text) : text; }
    QString date(const QString& ymd) const;
    // "C00007 瑞维…" as a group heading prints it.
    QString customerHeading(const QString& code, const QString& name) const;
};

// An output takes the report in order: begin, then for every customer its heading, its
// rows and its subtotals, then the grand totals and end. Each writes under a temporary
// name and renames the file in end(); a writer that is destroyed before end() removes
// what it wrote.
class ReportOutput {
public:
    ReportOutput(const QString& kind, const QString& path) : m_kind(kind), m_path(path) {}
    virtual ~ReportOutput() = default;
    virtual void begin(const ReportDocument& doc) = 0;
    virtual void customer(const QString& code, const QString& name) = 0;
    virtual void row(const ReportRow& row) = 0;
    virtual void subtotal(const QList<CurrencyTotal>& totals, int count) = 0;
    virtual void totals(const QList<CurrencyTotal>& totals, Cents local, int count) = 0;
    // Finishes and renames the file; throws ReportError when it cannot be written.
    virtual void end() = 0;
    QString kind() const { return m_kind; }  // "pdf", "html", "xlsx"
    QString path() const { return m_path; }

private:
    QString m_kind;
    QString m_path;
};

// The operations every output implements, declared in one place.
#define QLRP_REPORT_OUTPUT_OPERATIONS                                                  \
    void begin(const ReportDocument& doc) override;                                    \
    void customer(const QString& code, const QString& name) override;                  \
    void row(const ReportRow& row) override;                                           \
    void subtotal(const QList<CurrencyTotal>& totals, int count) override;             \
    void totals(const QList<CurrencyTotal>& totals, Cents local, int count) override;  \
    void end() override;

// The picture: bad debts in local currency by month as bars (left) and the ten largest
// customers as horizontal bars (right). The one routine behind the PDF's figure, the
// HTML page's SVG and a PNG.
void drawChart(QPainter& painter, const QRectF& area, const ReportDocument& doc);
// The same picture as a self-contained SVG text (no outside references).
QByteArray chartSvg(const ReportDocument& doc, const QSizeF& size);
// The family of the CJK font the project installs, for every output.
QString reportFontFamily();

}  // namespace qlrp::counterpart

QLRP_INTERFACE_END
