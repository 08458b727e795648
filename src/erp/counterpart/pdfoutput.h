#pragma once

// The bad-debt report as a printable PDF: A4 landscape, the CJK font, headings on every
// page, page numbers "of N" known before the first page is drawn.

#include "core/export.h"
#include "erp/counterpart/reportdocument.h"

#include <QSaveFile>

#include <memory>

class QPainter;
class QPdfWriter;

QLRP_INTERFACE_BEGIN

namespace qlrp::counterpart {

class PdfPager;

class PdfOutput : public ReportOutput {
public:
    explicit PdfOutput(const QString& path);
    ~PdfOutput() override;
    QLRP_REPORT_OUTPUT_OPERATIONS

    // The number of pages the report takes, from the overview alone (the same layout run
    // without drawing).
    static int countPages(const ReportDocument& doc);

private:
    QSaveFile m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<PdfPager> m_pager;
    const ReportDocument* m_doc = nullptr;
};

}  // namespace qlrp::counterpart

QLRP_INTERFACE_END
