/*
 * Reads the bad-debt entries in ACRBD that a report's conditions select, through one read-only Qt
 * SQL connection per ReportSource, and holds the money helpers the outputs print with. selectionOf
 * turns the conditions into one WHERE clause and bind list, which overview and fetch both reuse so
 * that the aggregates and the streamed rows cover the same entries. On PostgreSQL the constructor
 * opens a repeatable-read, read-only transaction that the destructor rolls back, so every query in
 * between sees one snapshot. Amounts arrive as doubles and are rounded once into Cents, then added
 * up as integers.
 */
#include "erp/counterpart/reportdata.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace qlrp::counterpart {

namespace {

// Numbers the connections so each ReportSource gets its own Qt connection name; fetchAndAdd
// returns the old value, so the first name is "qlrp_report_1".
QAtomicInt g_connections;

// Appends " AND ..." terms together with their values in the same order, so the n-th "?" matches
// binds[n]. All adds nothing, and a Range bound left empty stays open, so a range with only an end
// selects everything up to it.
void addCodeFilter(Selection& s, const QString& column, const CodeFilter& f) {
    switch (f.kind) {
    case CodeFilter::Kind::All:
        return;
    case CodeFilter::Kind::Range:
        if (!f.begin.isEmpty()) {
            s.where += QStringLiteral(" AND ") + column + QStringLiteral(" >= ?");
            s.binds << f.begin;
        }
        if (!f.end.isEmpty()) {
            s.where += QStringLiteral(" AND ") + column + QStringLiteral(" <= ?");
            s.binds << f.end;
        }
        return;
    case CodeFilter::Kind::List: {
        QStringList marks;
        for (const QString& code : f.codes) {
            marks << QStringLiteral("?");
            s.binds << code;
        }
        // Three codes give "IN (?,?,?)" with the codes bound in list order.
        s.where += QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        return;
    }
    }
}

// Prepares and runs one statement, binding by position; a failed prepare or exec throws
// ReportError whose text starts with `what`, e.g. "reading the entries: ...". Forward-only suits
// the callers, which only step ahead with next().
QSqlQuery run(QSqlDatabase db, const QString& sql, const QVariantList& binds, const char* what) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw ReportError(QStringLiteral("%1: %2").arg(QLatin1String(what), q.lastError().text()));
    for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds[i]);
    if (!q.exec()) throw ReportError(QStringLiteral("%1: %2").arg(QLatin1String(what), q.lastError().text()));
    return q;
}

}  // namespace

// Non-finite values become 0; the rest round to the nearest hundredth with halves away from zero,
// e.g. 2.5 gives 250 and -0.125 gives -13.
Cents toCents(double amount) { return std::isfinite(amount) ? std::llround(amount * 100.0) : 0; }

QString formatCents(Cents cents, bool thousands) {
    const bool negative = cents < 0;
    // Negating the most negative qint64 would overflow, so the magnitude is -(cents+1), plus one
    // in unsigned arithmetic; e.g. -1230 gives 1230, printed "-12.30".
    const quint64 magnitude = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    QString whole = QString::number(magnitude / 100);
    if (thousands)
        for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString formatRate(double rate) {
    QString s = QString::number(rate, 'f', 6);
    while (s.endsWith(QLatin1Char('0')) && s.size() - s.indexOf(QLatin1Char('.')) > 3) s.chop(1);
    return s;
}

// The list must already be in currency order, which holds when only this function builds it; the
// binary search finds the row's currency or the place to insert a zeroed total there.
void addToTotals(QList<CurrencyTotal>& totals, const ReportRow& row) {
    auto it = std::lower_bound(totals.begin(), totals.end(), row.currency,
                               [](const CurrencyTotal& t, const QString& c) { return t.currency < c; });
    if (it == totals.end() || it->currency != row.currency) it = totals.insert(it, CurrencyTotal{row.currency, 0, 0, 0});
    it->amount += row.amount;
    it->local += row.local;
    ++it->count;
}

Selection selectionOf(const ReportConditions& c) {
    Selection s;
    // The "1 = 1" start lets every condition append " AND ..." without checking whether it is the
    // first.
    s.where = QStringLiteral("1 = 1");
    // Values are bound as customer, department, salesperson, date range, currency: the order their
    // "?" appear in the clause.
    addCodeFilter(s, QStringLiteral("d.BD002"), c.customer);
    addCodeFilter(s, QStringLiteral("d.BD003"), c.department);
    addCodeFilter(s, QStringLiteral("d.BD004"), c.salesperson);
    // Dates compare as text, so "yyyymmdd" strings sort the same way as the days they name.
    if (!c.dateBegin.isEmpty()) {
        s.where += QStringLiteral(" AND d.BD005 >= ?");
        s.binds << c.dateBegin;
    }
    if (!c.dateEnd.isEmpty()) {
        s.where += QStringLiteral(" AND d.BD005 <= ?");
        s.binds << c.dateEnd;
    }
    if (!c.currency.isEmpty()) {
        s.where += QStringLiteral(" AND d.BD006 = ?");
        s.binds << c.currency;
    }
    return s;
}

ReportSource::ReportSource(const appserver::StorageConfig& config) {
    using Engine = appserver::StorageConfig::Engine;
    if (!config.valid()) throw ReportError(QStringLiteral("no company database is configured: ") + config.error);
    m_postgres = config.engine == Engine::PostgreSQL;
    // Each source gets a unique connection name, so several reports can hold connections side by
    // side.
    m_connection = QStringLiteral("qlrp_report_%1").arg(g_connections.fetchAndAddRelaxed(1) + 1);
    QString failure;
    {
        // Any engine other than PostgreSQL is opened as a SQLite file.
        QSqlDatabase db = QSqlDatabase::addDatabase(m_postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), m_connection);
        if (m_postgres) {
            config.applyPostgresTo(db);
            // Waits at most ten seconds for an unreachable server.
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        } else {
            // Read only, and never made: a report on a freshly created empty file would
            // say "nothing to report" where the truth is "wrong database".
            if (!QFileInfo(config.sqlitePath).isFile())
                failure = QStringLiteral("the database file %1 does not exist").arg(config.sqlitePath);
            db.setDatabaseName(config.sqlitePath);
            // Waits up to 15 s while another process holds a lock, instead of failing at once.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=15000"));
        }
        // A failure is recorded rather than thrown, so the connection can be removed first; each
        // later step runs only while no failure has been seen.
        if (failure.isEmpty() && !db.open()) failure = db.lastError().text();
        if (failure.isEmpty() && m_postgres) {
            QSqlQuery q(db);
            // Makes the session's transactions read only as well.
            if (!q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"))) failure = q.lastError().text();
            // The overview and the rows come from one snapshot, so the page count printed
            // on the first page is the number of pages that follow.
            if (failure.isEmpty() && !q.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))) failure = q.lastError().text();
            // The schema is lower-cased and stripped of double quotes before being quoted, so
            // "Sales" becomes "sales" and the name cannot close the quoting.
            if (failure.isEmpty() && !config.schema.isEmpty() &&
                !q.exec(QStringLiteral("SET search_path TO \"%1\"").arg(config.schema.toLower().remove(QLatin1Char('"')))))
                failure = q.lastError().text();
        }
    }
    // A constructor that throws never reaches the destructor, so the connection is removed here,
    // after the handle's block has ended.
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(m_connection);
        throw ReportError(QStringLiteral("cannot open the company database (%1): %2").arg(config.describe(), failure));
    }
}

ReportSource::~ReportSource() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        // Ends the transaction begun in the constructor; SQLite has none to end.
        if (m_postgres) QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Throws when no ERP_COMPANY row matches both ids. The settings then replace the defaults: QMR002
// the name and SYS003 the local currency, only when not blank, while SYS002 is taken even when
// empty, which gives dates with no separator.
CompanyFacts ReportSource::company(const QString& companyId, const QString& dbName) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q = run(db, QStringLiteral("SELECT COMPANY_NAME FROM ERP_COMPANY WHERE COMPANY_ID = ? AND DB_NAME = ?"),
                      {companyId, dbName}, "reading the company");
    if (!q.next())
        throw ReportError(QStringLiteral("the company \"%1\" is not kept in the database \"%2\"").arg(companyId, dbName));
    CompanyFacts f;
    f.name = q.value(0).toString();
    QSqlQuery info = run(db, QStringLiteral("SELECT INFO_NAME, INFO_VALUE FROM ERP_SYSINFO WHERE COMPANY_ID = ?"), {companyId},
                         "reading the company's settings");
    while (info.next()) {
        // Setting names are upper-cased, so their case in the table does not matter.
        const QString name = info.value(0).toString().toUpper();
        const QString value = info.value(1).toString();
        if (name == QLatin1String("QMR002") && !value.trimmed().isEmpty()) f.name = value;
        else if (name == QLatin1String("SYS003") && !value.trimmed().isEmpty()) f.localCurrency = value.trimmed();
        else if (name == QLatin1String("SYS002")) f.dateSeparator = value;
    }
    return f;
}

QString ReportSource::programName(const QString& program, bool english) {
    QSqlQuery q = run(QSqlDatabase::database(m_connection, false), QStringLiteral("SELECT MB002, MB008 FROM ADMMB WHERE MB001 = ?"),
                      {program.toUpper()}, "reading the program");
    if (!q.next()) return {};
    const QString chinese = q.value(0).toString(), other = q.value(1).toString();
    // The English name only when asked for and not blank; otherwise the Chinese one.
    return english && !other.trimmed().isEmpty() ? other : chinese;
}

ReportOverview ReportSource::overview(const ReportConditions& c) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const Selection s = selectionOf(c);
    ReportOverview o;
    // One group per customer in code order, the same order fetch streams rows in; MAX just yields
    // the single joined name of each group, and BD009 is the local amount.
    QSqlQuery q = run(db,
                      QStringLiteral("SELECT d.BD002, MAX(c.MA002), COUNT(*), COUNT(DISTINCT d.BD006), SUM(d.BD009) "
                                     "FROM ACRBD d LEFT JOIN COPMA c ON c.MA001 = d.BD002 WHERE ") +
                          s.where + QStringLiteral(" GROUP BY d.BD002 ORDER BY d.BD002"),
                      s.binds, "counting the entries");
    while (q.next()) {
        ReportOverview::Customer cu{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                                    toCents(q.value(4).toDouble())};
        o.rows += cu.rows;
        o.customers.append(cu);
    }
    // A stable sort keeps code order among customers with equal amounts, before the list is cut to
    // ten.
    o.largest = o.customers;
    std::stable_sort(o.largest.begin(), o.largest.end(), [](const auto& a, const auto& b) { return a.local > b.local; });
    if (o.largest.size() > 10) o.largest.resize(10);
    // The first six characters of a "yyyymmdd" date give "yyyymm", and ordering as text keeps the
    // months in time order.
    QSqlQuery m = run(db,
                      QStringLiteral("SELECT substr(d.BD005, 1, 6), SUM(d.BD009) FROM ACRBD d WHERE ") + s.where +
                          QStringLiteral(" GROUP BY substr(d.BD005, 1, 6) ORDER BY 1"),
                      s.binds, "adding up the months");
    while (m.next()) o.months.append({m.value(0).toString(), toCents(m.value(1).toDouble())});
    // Counted again over the whole selection: adding up the per-customer counts would count a
    // currency shared by two customers twice.
    QSqlQuery k = run(db, QStringLiteral("SELECT COUNT(DISTINCT d.BD006) FROM ACRBD d WHERE ") + s.where, s.binds, "counting the currencies");
    if (k.next()) o.currencies = k.value(0).toInt();
    return o;
}

void ReportSource::fetch(const ReportConditions& c, const std::function<void(const ReportRow&)>& each) {
    const Selection s = selectionOf(c);
    // Ordered by customer first, as overview groups them, so the per-customer counts planned from
    // the overview line up with the streamed groups.
    QSqlQuery q = run(QSqlDatabase::database(m_connection, false),
                      QStringLiteral("SELECT d.BD001, d.BD005, d.BD002, c.MA002, d.BD003, e.ME002, d.BD004, k.MK002, d.BD006, "
                                     "d.BD007, d.BD008, d.BD009, d.BD010, d.BD011, f.MF002 FROM ACRBD d "
                                     "LEFT JOIN COPMA c ON c.MA001 = d.BD002 LEFT JOIN CMSME e ON e.ME001 = d.BD003 "
                                     "LEFT JOIN CMSMK k ON k.MK001 = d.BD004 LEFT JOIN CMSMF f ON f.MF001 = d.BD006 WHERE ") +
                          s.where + QStringLiteral(" ORDER BY d.BD002, d.BD005, d.BD001"),
                      s.binds, "reading the entries");
    // One ReportRow is reused with every field overwritten per row, so `each` must copy whatever
    // it keeps beyond the call.
    ReportRow r;
    while (q.next()) {
        r.entry = q.value(0).toString();
        r.date = q.value(1).toString();
        r.customer = q.value(2).toString();
        r.customerName = q.value(3).toString();
        r.department = q.value(4).toString();
        r.departmentName = q.value(5).toString();
        r.salesperson = q.value(6).toString();
        r.salespersonName = q.value(7).toString();
        r.currency = q.value(8).toString();
        // BD007 is the amount in the entry's currency, BD008 its rate and BD009 the local amount.
        r.amount = toCents(q.value(9).toDouble());
        r.rate = q.value(10).toDouble();
        r.local = toCents(q.value(11).toDouble());
        r.invoice = q.value(12).toString();
        r.note = q.value(13).toString();
        r.currencyName = q.value(14).toString();
        each(r);
    }
}

}  // namespace qlrp::counterpart
