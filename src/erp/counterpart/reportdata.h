#pragma once

// The bad-debt entries a report's conditions select, read from the company's database as
// a stream of rows, with the company's own facts and the totals the report prints.

#include "core/export.h"
#include "core/exception.h"
#include "erp/counterpart/reportrequest.h"
#include "runtime/storageconfig.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

QLRP_INTERFACE_BEGIN

namespace qlrp::counterpart {

class ReportError : public Exception {
public:
    explicit ReportError(const QString& text) : Exception(text) {}
    QString text() const { return Message(); }
};

// Amounts are kept in hundredths (the database holds two decimals) so that totals add up
// exactly, whatever the engine answers NUMERIC with.
using Cents = qint64;
Cents toCents(double amount);
// "1,234,567.89", "-12.30".
QString formatCents(Cents cents, bool thousands = true);
// A rate as stored: up to six decimals, trailing zeros dropped down to two.
QString formatRate(double rate);

struct ReportRow {
    QString entry;
    QString date;  // "yyyymmdd"
    QString customer, customerName;
    QString department, departmentName;
    QString salesperson, salespersonName;
    QString currency, currencyName;
    Cents amount = 0;
    double rate = 0;
    Cents local = 0;
    QString invoice;
    QString note;
};

struct CurrencyTotal {
    QString currency;
    Cents amount = 0;
    Cents local = 0;
    int count = 0;
};

// Adds one row to a list of totals kept in currency order.
void addToTotals(QList<CurrencyTotal>& totals, const ReportRow& row);

// What the whole selection holds, known before the first row is written: the page plan
// of the PDF and the picture at the top of the HTML page need it. Cheap aggregate queries.
struct ReportOverview {
    struct Customer {
        QString code;
        QString name;
        int rows = 0;
        int currencies = 0;
        Cents local = 0;
    };
    QList<Customer> customers;                 // in report order
    QList<std::pair<QString, Cents>> months;   // "yyyymm", local amount; in order
    QList<Customer> largest;                   // up to ten, largest local amount first
    int rows = 0;
    int currencies = 0;                        // distinct currencies selected
};

struct CompanyFacts {
    QString name;
    QString localCurrency = QStringLiteral("RMB");
    QString dateSeparator = QStringLiteral("/");
};

// The WHERE clause of a set of conditions over ACRBD (alias d), every value a "?"
// parameter in `binds`. Kept public so tests and benchmarks run the same selection.
struct Selection {
    QString where;
    QVariantList binds;
};
Selection selectionOf(const ReportConditions& c);

// One read-only connection to the company's database, as the server profile (or an
// explicit storage) names it. Never creates anything: a file that is not there is an error.
class ReportSource {
public:
    // Throws ReportError when the database cannot be opened.
    explicit ReportSource(const appserver::StorageConfig& config);
    ~ReportSource();
    ReportSource(const ReportSource&) = delete;
    ReportSource& operator=(const ReportSource&) = delete;

    // Throws ReportError when the company is not kept in `dbName`.
    CompanyFacts company(const QString& companyId, const QString& dbName);
    // The program's name from ADMMB: the Chinese name, or the English one for "ENG";
    // empty when the program is not there.
    QString programName(const QString& program, bool english);
    ReportOverview overview(const ReportConditions& c);
    // Calls `each` for every selected row, ordered by customer, date and entry number.
    // Rows are read one at a time; nothing is kept.
    void fetch(const ReportConditions& c, const std::function<void(const ReportRow&)>& each);

private:
    QString m_connection;
    bool m_postgres = false;
};

}  // namespace qlrp::counterpart

QLRP_INTERFACE_END
