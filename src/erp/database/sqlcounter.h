#pragma once

// The host's SQL counter on the ERP database: one read-only query of a plug-in's own
// text, bounded in time, rows and bytes, and kept away from the application server's
// tables.

#include "core/export.h"
#include "erp/database/erpdatabase.h"

#include <QSet>
#include <QString>

QLRP_INTERFACE_BEGIN

// A plug-in may send any SELECT through the counter, so the text is untrusted. What keeps
// it in bounds, from the outside in:
// - the statement check (refuseUnlessSingleSelect, a scanner that knows quoted texts and
//   names) refuses several statements, writes and comments, and counterStatementProblem
//   refuses the application server's tables by name and the functions that run SQL text
//   or change the session;
// - SQLite: an authorizer on the connection while the query is prepared lets it read the
//   ERP's own tables only (and nothing but read), a progress handler stops it at the time
//   limit, and the length limit keeps one value below the byte limit;
// - PostgreSQL: a read-only transaction under the role qlrp_sql_counter, which may read
//   the ERP's own tables only (made and granted on first use when this database user
//   may; otherwise the counter refuses and says what an administrator grants), with
//   statement_timeout at the time limit;
// - rows are taken one by one until the row or byte limit; what is cut is reported.
namespace qlrp::erp {

struct CounterLimits {
    int maxRows = 10000;
    qint64 maxBytes = 16 * 1024 * 1024;  // of the values kept, texts counted in UTF-16
    int timeoutMs = 10000;
};

struct CounterAnswer {
    QueryRows rows;
    QString cut;  // empty when the answer is whole, else what was left out and why
};

// The PostgreSQL role the counter's queries run as.
inline constexpr const char* kCounterRole = "qlrp_sql_counter";

// Upper-case names of the tables the counter may read: those the ERP's schema makes.
const QSet<QString>& counterReadableTables();
// Upper-case names of the application server's tables and sequences.
const QSet<QString>& appServerTables();

// Empty when `sql` passes the statement check and names neither an application-server
// table nor a function that runs SQL text, reads files or changes the session; else why
// not.
QString counterStatementProblem(const QString& sql);

// Runs one counter query within `limits`. Throws ErpError with a plain reason when it is
// refused, fails or runs out of time.
CounterAnswer runCounterQuery(ErpDatabase& db, const QString& sql, const CounterLimits& limits = {});

}  // namespace qlrp::erp

QLRP_INTERFACE_END
