#pragma once

// The report and batch requests of the bad-debt report, read and checked into plain values.

#include "core/export.h"
#include "core/variant.h"

#include <QString>
#include <QStringList>

QLRP_INTERFACE_BEGIN

// The dialog sends one of two Variant arrays (lower bound 0):
//   report request [0..11]: job text, extra, company, user, database, condition values,
//     mode, kind (anything but "B"), serial text, product id, collecting-texts flag (0/1),
//     interface code page ("936", "950", "437");
//   batch request [0..6]: job text, company, user, condition values, database, serial
//     text, product id (no code page: the report is written in simplified Chinese).
// The condition values are an array 1..9: customer, department and salesperson (a range
// [chr(4), begin, end] or a list [chr(5), row, ...] with rows [code, ...]), the bad-debt
// date range [chr(4), yyyymmdd, yyyymmdd], the currency text, the sign-off and the footer
// [caption, every page, code, line 1, line 2, line 3], the date style [1..5, caption] and
// the print date "yyyymmdd".
//
// The reader takes nothing on trust: a request comes from another process or library and
// a wrong shape must end as an error text, never as a crash or a query on half a filter.
namespace qlrp::counterpart {

// One of the three code conditions: everything, a range (an empty side is open) or a
// list of codes (an empty list is everything).
struct CodeFilter {
    enum class Kind { All, Range, List };
    Kind kind = Kind::All;
    QString begin;
    QString end;
    QStringList codes;

    bool operator==(const CodeFilter&) const = default;
};

// A footer or sign-off block: the three lines and whether they go on every page.
struct TextBlock {
    bool everyPage = false;
    QString code;
    QStringList lines;  // always three, possibly empty

    bool isBlank() const;
    bool operator==(const TextBlock&) const = default;
};

struct ReportConditions {
    CodeFilter customer;
    CodeFilter department;
    CodeFilter salesperson;
    QString dateBegin;  // "yyyymmdd" or empty (open)
    QString dateEnd;
    QString currency;   // empty: every currency
    TextBlock signOff;
    TextBlock footer;
    int dateStyle = 1;  // 1..5
    QString printDate;  // "yyyymmdd"; empty: today

    bool operator==(const ReportConditions&) const = default;
};

struct ReportRequest {
    bool batch = false;
    QString jobText;
    QString extra;
    QString companyId;
    QString userId;
    QString dbName;
    int mode = 0;
    QString kind;
    QString serialText;
    qint64 productId = 0;
    bool collectingTexts = false;
    QString codePage = QStringLiteral("936");
    ReportConditions conditions;
};

// Limits that no dialog reaches and that keep a hostile request from costing much.
inline constexpr int kMaxCodeLength = 40;
inline constexpr int kMaxListCodes = 5000;
inline constexpr int kMaxLineLength = 255;

// Reads a request. False with the reason in `error` (one line, naming the element) for
// anything that is not one of the two layouts. Ranges typed backwards come out in order.
bool readRequest(const Variant& request, ReportRequest* out, QString* error);

}  // namespace qlrp::counterpart

QLRP_INTERFACE_END
