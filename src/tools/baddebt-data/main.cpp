// qlrp-baddebt-data: fills a company database with believable bad-debt entries for
// benchmarks and for trying the report at real sizes.
//
//   qlrp-baddebt-data --db SPEC --entries N [--seed N]
//
// The database gets the ERP tables and the demo company first when it has none; then
// entries are added until ACRBD holds N rows (entries already there count). The new
// entries belong to the demo company's customers, with their departments, salespersons
// and currencies, dated over ten years, a few customers owning most of the amount as in
// real ledgers. The same seed gives the same entries.
#include "core/version.h"
#include "erp/appserver/storage.h"
#include "erp/database/erpdatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <cstdio>
#include <random>

using namespace qlrp;

namespace {

// Prints the message to stderr under the tool's name and returns exit status 1, so every failure
// path can return it directly.
int fail(const QString& text) {
    std::fprintf(stderr, "qlrp-baddebt-data: %s\n", qPrintable(text));
    return 1;
}

// One COPMA customer; its fields are copied into each entry it draws, and weight is its share of
// the draws.
struct Customer {
    QString code, dept, sales, currency;
    double weight;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qlrp-baddebt-data"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fills a company database with bad-debt entries for benchmarks."));
    const QList<QCommandLineOption> options{
        {QStringLiteral("db"), QStringLiteral("The database: sqlite:<file> or pgsql:<settings>."), QStringLiteral("spec")},
        {QStringLiteral("entries"), QStringLiteral("How many entries ACRBD holds afterwards."), QStringLiteral("n")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the generator."), QStringLiteral("n"), QStringLiteral("44")}};
    // The references index the options list, so their order must follow the list.
    const QCommandLineOption &dbOpt = options[0], &entriesOpt = options[1], &seedOpt = options[2];
    parser.addOptions(options);
    if (!parseCommandLine(parser)) return fail(parser.errorText());
    bool ok = false;
    const qint64 wanted = parser.value(entriesOpt).toLongLong(&ok);
    // A missing or non-numeric --entries leaves ok false, so it fails here like a missing --db.
    if (!parser.isSet(dbOpt) || !ok || wanted < 0 || wanted > 100000000) return fail(QStringLiteral("--db SPEC and --entries N (0..100000000) are needed"));
    const auto config = appserver::StorageConfig::fromSpec(parser.value(dbOpt));
    if (!config.valid()) return fail(config.error);

    QElapsedTimer clock;
    clock.start();
    try {
        { erp::ErpDatabase make(config); }  // the tables and the demo company, once
        appserver::AppStorage storage(config);
        QSqlDatabase db = storage.database();
        QSqlQuery q(db);
        // Unqualified table names below then resolve in that PostgreSQL schema.
        if (!config.schema.isEmpty()) q.exec(QStringLiteral("SET search_path TO ") + config.schema);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ACRBD")) || !q.next()) return fail(q.lastError().text());
        const qint64 have = q.value(0).toLongLong();
        // Rows already in ACRBD count toward the target, and new keys are numbered from that
        // count.
        if (have >= wanted) {
            std::printf("ACRBD already holds %lld entries\n", have);
            return 0;
        }
        // Currencies missing from CMSMF fall back to rate 1.0 and 2 decimals when amounts are
        // computed.
        QHash<QString, std::pair<double, int>> currencies;  // rate, decimals
        if (!q.exec(QStringLiteral("SELECT MF001, MF003, MF004 FROM CMSMF"))) return fail(q.lastError().text());
        while (q.next()) currencies[q.value(0).toString()] = {q.value(1).toDouble(), q.value(2).toInt()};
        // The weights below are drawn from the same generator in MA001 order, so the same seed on
        // the same data gives the same entries.
        std::mt19937_64 rng(parser.value(seedOpt).toULongLong());
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        QList<Customer> customers;
        if (!q.exec(QStringLiteral("SELECT MA001, MA006, MA007, MA008 FROM COPMA ORDER BY MA001"))) return fail(q.lastError().text());
        while (q.next()) customers.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                           std::pow(unit(rng), 3.0) + 0.02});
        if (customers.isEmpty()) return fail(QStringLiteral("the database has no customers"));
        // Running sums of the weights. For weights 0.1, 0.5 and 0.2 they are 0.1, 0.6 and 0.8, and
        // a pick of 0.35 lands on customer 1 through lower_bound below.
        std::vector<double> cumulative;
        double sum = 0;
        for (const Customer& c : customers) cumulative.push_back(sum += c.weight);

        static const char* const reasons[] = {"客户破产清算, 无可执行财产", "逾期超过三年, 催收无果", "法院裁定终结执行",
                                              "诉讼败诉, 转列坏账", "质量纠纷折让后余额无法收回", "客户注销登记", "债务重组损失"};
        const QDate first(2015, 1, 1);
        // Both end days are counted, and unit*days truncates to an offset from 0 to days-1.
        const int days = int(first.daysTo(QDate(2024, 12, 31))) + 1;
        const bool sqlite = config.engine == appserver::StorageConfig::Engine::SQLite;
        QSqlQuery ins(db);
        // For SQLite, BEGIN IMMEDIATE takes the write lock when the transaction opens.
        const auto begin = [&] { return QSqlQuery(db).exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")); };
        const auto commit = [&] { return QSqlQuery(db).exec(QStringLiteral("COMMIT")); };
        if (!begin()) return fail(db.lastError().text());
        if (!ins.prepare(QStringLiteral("INSERT INTO ACRBD (BD001, BD002, BD003, BD004, BD005, BD006, BD007, BD008, BD009, BD010, BD011) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            return fail(ins.lastError().text());
        for (qint64 n = have; n < wanted; ++n) {
            const double pick = unit(rng) * sum;
            // The modulo keeps the index in range if lower_bound returns the end.
            const Customer& c = customers[int(std::lower_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin()) % customers.size()];
            const auto [rate, decimals] = currencies.value(c.currency, {1.0, 2});
            // Local amounts are spread log-uniformly from e^6 (about 403.43) to e^12.5 (about
            // 268337.29). Example: local 1000, rate 7.0 and 2 decimals give an amount of 142.86,
            // and 142.86*7 gives a local value of 1000.02.
            const double local = std::round(std::exp(6.0 + unit(rng) * 6.5) * 100.0) / 100.0;
            const double scale = std::pow(10.0, decimals);
            const double amount = std::round(local / rate * scale) / scale;
            const QDate date = first.addDays(qint64(unit(rng) * days));
            // Key BG plus n+1 padded to ten digits: n=41 gives BG0000000042.
            ins.addBindValue(QStringLiteral("BG%1").arg(n + 1, 10, 10, QLatin1Char('0')));
            ins.addBindValue(c.code);
            ins.addBindValue(c.dept);
            ins.addBindValue(c.sales);
            ins.addBindValue(date.toString(QStringLiteral("yyyyMMdd")));
            ins.addBindValue(c.currency);
            ins.addBindValue(amount);
            ins.addBindValue(rate);
            ins.addBindValue(std::round(amount * rate * 100.0) / 100.0);
            // The invoice number is the year before the entry's year followed by a number from
            // 100000 to 999999.
            ins.addBindValue(QStringLiteral("INV%1%2").arg(date.year() - 1).arg(100000 + int(unit(rng) * 900000)));
            ins.addBindValue(QString::fromUtf8(reasons[int(unit(rng) * 7) % 7]));
            if (!ins.exec()) return fail(ins.lastError().text());
            // Every 50000 rows the transaction is committed and a new one opened, which bounds the
            // size of each transaction.
            if ((n + 1) % 50000 == 0 && !(commit() && begin())) return fail(db.lastError().text());
        }
        if (!commit()) return fail(db.lastError().text());
        // Only PostgreSQL refreshes its planner statistics after the bulk insert.
        if (!sqlite) QSqlQuery(db).exec(QStringLiteral("ANALYZE ACRBD"));
        std::printf("ACRBD holds %lld entries (%lld added in %.1f s)\n", wanted, wanted - have, clock.elapsed() / 1000.0);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
