#pragma once

// The bad-debt report as a spreadsheet (.xlsx, through libxlsxwriter): a detail sheet of
// real numbers and dates, and a totals sheet whose formulas add up the detail sheet.

#include "core/export.h"
#include "erp/counterpart/reportdocument.h"

QLRP_INTERFACE_BEGIN

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace qlrp::counterpart {

class XlsxOutput : public ReportOutput {
public:
    explicit XlsxOutput(const QString& path);
    ~XlsxOutput() override;
    QLRP_REPORT_OUTPUT_OPERATIONS

    // A worksheet holds this many rows; entries past it are left out of the detail sheet
    // (the totals sheet still has their sums) and `truncated()` says so.
    static constexpr int kMaxSheetRows = 1048576;
    bool truncated() const { return m_truncated; }

private:
    QString m_partPath;
    const ReportDocument* m_doc = nullptr;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_detail = nullptr;
    lxw_worksheet* m_totals = nullptr;
    lxw_format* m_head = nullptr;
    lxw_format* m_money = nullptr;
    lxw_format* m_moneyBold = nullptr;
    lxw_format* m_rate = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_bold = nullptr;
    int m_row = 0;       // next detail row
    int m_totalRow = 0;  // next totals row
    QString m_customer, m_customerName;
    QString m_detailName;
    bool m_truncated = false;
};

}  // namespace qlrp::counterpart

QLRP_INTERFACE_END
