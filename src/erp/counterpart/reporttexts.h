#pragma once

// The bad-debt report's own words in simplified Chinese, traditional Chinese and English,
// and the conditions and dates as the header prints them.

#include "core/export.h"
#include "erp/counterpart/reportrequest.h"

#include <QString>
#include <QStringList>

#include <functional>

QLRP_INTERFACE_BEGIN

namespace qlrp::counterpart {

enum class Language { CHS, CHT, ENG };

// The interface code page chooses the language: "950" traditional Chinese, "437" English,
// anything else simplified Chinese.
Language languageOfCodePage(const QString& codePage);
// "CHS", "CHT", "ENG".
QString languageName(Language l);

// The report's fixed texts. Written out in all three languages rather than converted, so
// that the wording (壞賬, 製表日期) is the one a Taiwanese clerk reads.
struct ReportTexts {
    QString title;  // when the program table has no name
    QString printedOn, page, customer, department, salesperson, badDebtDate, currency, all;
    QString subtotal, total, localTotal, entries, noRows, preparedBy;
    QStringList columns;  // the eleven column headings, in report order
    QString chartMonths, chartLargest, sheetDetail, sheetTotals, signOffLine;
};
const ReportTexts& textsOf(Language l);

// "第 1 页 / 共 5 页", "Page 1 of 5".
QString pageText(Language l, int page, int pages);

// A "yyyymmdd" date in one of the five styles with the separator; the text as it is when
// it is not a date.
QString styledDate(const QString& ymd, int style, const QString& separator);

// The header's condition line: "客户: C00007 ~ C00120   部门: 全部   ..." with ranges as
// "~", lists joined with "、", empty conditions as "全部". `data` converts data texts
// (codes typed by the user) for the report's language.
QString conditionLine(const ReportConditions& c, Language l, const QString& dateSeparator,
                      const std::function<QString(const QString&)>& data = {});

}  // namespace qlrp::counterpart

QLRP_INTERFACE_END
