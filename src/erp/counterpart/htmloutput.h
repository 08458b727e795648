#pragma once

// The bad-debt report as one self-contained HTML page: styles and the picture inline,
// nothing fetched from anywhere.

#include "core/export.h"
#include "erp/counterpart/reportdocument.h"

#include <QSaveFile>
#include <QTextStream>

#include <memory>

QLRP_INTERFACE_BEGIN

namespace qlrp::counterpart {

class HtmlOutput : public ReportOutput {
public:
    explicit HtmlOutput(const QString& path);
    QLRP_REPORT_OUTPUT_OPERATIONS

private:
    void textBlock(const TextBlock& block, bool signOff);

    QSaveFile m_file;
    std::unique_ptr<QTextStream> m_out;
    const ReportDocument* m_doc = nullptr;
    bool m_openBody = false;
};

}  // namespace qlrp::counterpart

QLRP_INTERFACE_END
