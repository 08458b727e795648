/*
 * Checks a plug-in's query text and then runs it on the ERP database under engine-specific guards.
 * The scanner splits the text into tokens; refuseUnlessSingleSelect and counterStatementProblem
 * refuse by shape, by words, by application-server table names and by function names.
 * runCounterQuery must be given text that passes those checks; for SQLite it then installs an
 * authorizer, a progress handler and a length limit, and for PostgreSQL it opens a read-only
 * transaction under kCounterRole. The table sets are read once per process from the compiled-in
 * schema scripts and shared by the checks, the SQLite authorizer and the PostgreSQL grants.
 */
#include "erp/database/sqlcounter.h"

#include "erp/appserver/storage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <climits>

namespace qlrp::erp {

namespace {

// ---- Reading the statement ------------------------------------------------------------
//
// The words of a statement as both engines read them. Where SQLite and PostgreSQL would
// read a text differently (backslashes before a quote, dollar quotes, brackets and
// backticks), the statement is refused rather than guessed at.

struct Token {
    // Open marks "(" so a name can be recognised as a call; Other covers each remaining single
    // character (commas, operators, digits).
    enum Kind { Word, Name, Text, Semicolon, Open, Other };
    Kind kind;
    QString text;  // words upper-cased; names and texts without their quotes
};

// A non-empty problem means scanning stopped at the first refusal; the tokens read so far are then
// not used by callers.
struct Scan {
    QList<Token> tokens;
    QString problem;
};

// Any character at or above 0x80 starts a word, so non-ASCII names stay whole; '$' may continue a
// word but never start one.
bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80; }
bool isWordChar(QChar c) { return isWordStart(c) || c.isDigit() || c == QLatin1Char('$'); }

// Consumes one token per pass. Example: "select 'it''s', x;" gives Word SELECT, Text it's, Other
// ",", Word X, Semicolon.
Scan scan(const QString& sql) {
    Scan out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Returns the scan with the reason set; whatever tokens were collected go along with it.
    auto fail = [&](const QString& why) {
        out.problem = why;
        return out;
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Only the two-character openers count: "- -" with a space between is read as two Other
        // tokens.
        if ((c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) ||
            (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')))
            return fail(QStringLiteral("comments are not allowed in a query"));
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted text or name; the quote doubled stands for itself.
            QString body;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                const QChar d = sql.at(j);
                if (d == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        body += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                // PostgreSQL's E'...' (and servers without standard strings) read \' as
                // a quote inside the text; SQLite reads it as the text's end.
                if (c == QLatin1Char('\'') && d == QLatin1Char('\\') && j + 1 < n && sql.at(j + 1) == QLatin1Char('\''))
                    return fail(QStringLiteral("a backslash before a quote in a text is read differently by the database engines"));
                body += d;
                ++j;
            }
            // Text ending inside quotes, e.g. "select 'abc", is refused rather than read as a
            // shorter statement.
            if (!closed) return fail(QStringLiteral("a quoted text or name is not closed"));
            // Names keep the case they were written in; counterStatementProblem upper-cases them
            // before comparing.
            out.tokens.append({c == QLatin1Char('\'') ? Token::Text : Token::Name, body});
            // Steps past the closing quote.
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('$') || c == QLatin1Char('`') || c == QLatin1Char('[') || c == QLatin1Char(']'))
            return fail(QStringLiteral("\"%1\" is not allowed outside quotes (use '...' for texts, \"...\" for names)").arg(c));
        if (c == QLatin1Char(';')) {
            out.tokens.append({Token::Semicolon, QStringLiteral(";")});
            ++i;
            continue;
        }
        // Digits cannot start a word, so "1e5" becomes Other "1" followed by Word "E5".
        if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(sql.at(j))) ++j;
            // Upper-casing here makes every word comparison below case-insensitive.
            out.tokens.append({Token::Word, sql.mid(i, j - i).toUpper()});
            i = j;
            continue;
        }
        out.tokens.append({c == QLatin1Char('(') ? Token::Open : Token::Other, QString(c)});
        ++i;
    }
    return out;
}

// Words that make a statement write, lock, or run something else.
const QSet<QString>& writingWords() {
    // Only Word tokens are matched, so these words are refused even as aliases, while a quoted
    // "into" is a Name and passes.
    static const QSet<QString> words{
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"),  QStringLiteral("DELETE"),  QStringLiteral("DROP"),
        QStringLiteral("ALTER"),  QStringLiteral("CREATE"),  QStringLiteral("ATTACH"),  QStringLiteral("DETACH"),
        QStringLiteral("PRAGMA"), QStringLiteral("VACUUM"),  QStringLiteral("GRANT"),   QStringLiteral("REVOKE"),
        QStringLiteral("TRUNCATE"), QStringLiteral("COPY"),  QStringLiteral("INTO"),    QStringLiteral("MERGE"),
        QStringLiteral("REINDEX"), QStringLiteral("LOCK"),   QStringLiteral("CALL"),    QStringLiteral("EXECUTE"),
        QStringLiteral("PREPARE"), QStringLiteral("NOTIFY"), QStringLiteral("LISTEN"),  QStringLiteral("UPSERT"),
    };
    return words;
}

// Schema script names: what "CREATE TABLE/SEQUENCE [IF NOT EXISTS] name" makes.
QSet<QString> createdNames(const QString& resource) {
    // If the resource cannot be opened the set is empty, so neither table set holds anything.
    QFile f(resource);
    QSet<QString> names;
    if (!f.open(QIODevice::ReadOnly)) return names;
    // Captures only a bare identifier: "create table if not exists t1 (" yields T1, but a quoted
    // or schema-qualified name is not matched.
    static const QRegularExpression created(
        QStringLiteral("CREATE\\s+(?:TABLE|SEQUENCE)\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    auto it = created.globalMatch(QString::fromUtf8(f.readAll()));
    while (it.hasNext()) names.insert(it.next().captured(1).toUpper());
    return names;
}

// Functions that run a text as SQL, reach files or other databases, or change the
// session's settings (and with them the role a query runs as).
bool isForbiddenFunction(const QString& word) {
    static const QSet<QString> names{QStringLiteral("SET_CONFIG"), QStringLiteral("TS_STAT"), QStringLiteral("TS_REWRITE"),
                                     QStringLiteral("LOAD_EXTENSION"), QStringLiteral("FTS3_TOKENIZER"),
                                     QStringLiteral("READFILE"), QStringLiteral("WRITEFILE"), QStringLiteral("EDIT")};
    // Prefix and infix rules cover families: PG_SLEEP matches by its prefix, QUERY_TO_XML by
    // "_TO_XML".
    return names.contains(word) || word.startsWith(QLatin1String("PG_")) || word.startsWith(QLatin1String("LO_")) ||
           word.startsWith(QLatin1String("DBLINK")) || word.contains(QLatin1String("_TO_XML"));
}

}  // namespace

QString refuseUnlessSingleSelect(const QString& sql) {
    const Scan s = scan(sql);
    if (!s.problem.isEmpty()) return s.problem;
    QList<Token> tokens = s.tokens;
    while (!tokens.isEmpty() && tokens.last().kind == Token::Semicolon) tokens.removeLast();
    // Text made only of spaces or semicolons ends up here.
    if (tokens.isEmpty()) return QStringLiteral("the query is empty");
    for (const Token& t : tokens)
        if (t.kind == Token::Semicolon) return QStringLiteral("only one statement is allowed");
    // "(select 1)" is refused because its first token is Open, not a Word.
    if (tokens.first().kind != Token::Word ||
        (tokens.first().text != QLatin1String("SELECT") && tokens.first().text != QLatin1String("WITH")))
        return QStringLiteral("only SELECT queries are allowed");
    // A data-changing statement hidden in a WITH clause, SELECT ... INTO, FOR UPDATE:
    // the read-only run would refuse them as well, this says why in plain words.
    for (const Token& t : tokens)
        if (t.kind == Token::Word && writingWords().contains(t.text)) return QStringLiteral("the query may not contain %1").arg(t.text);
    // An empty answer is the acceptance.
    return {};
}

const QSet<QString>& counterReadableTables() {
    // Names that both schema scripts create are subtracted, so they count only as the application
    // server's.
    static const QSet<QString> names = createdNames(QStringLiteral(":/qlrp/erp/schema.sql")) - appServerTables();
    return names;
}

const QSet<QString>& appServerTables() {
    static const QSet<QString> names = createdNames(QStringLiteral(":/qlrp/appserver/schema.sql"));
    return names;
}

QString counterStatementProblem(const QString& sql) {
    const QString shape = refuseUnlessSingleSelect(sql);
    if (!shape.isEmpty()) return shape;
    // This rescan cannot fail, because the shape check above already scanned the same text without
    // a problem.
    const QList<Token> tokens = scan(sql).tokens;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens.at(i);
        // Text tokens are skipped: a table name inside '...' is data, not a reference.
        if (t.kind != Token::Word && t.kind != Token::Name) continue;
        const QString upper = t.text.toUpper();
        if (appServerTables().contains(upper))
            return QStringLiteral("%1 belongs to the application server and is not readable here").arg(upper);
        // A Word is checked whether or not it is called; a Name only when "(" follows, so a quoted
        // "pg_x" used as a column passes but "pg_x"() does not.
        const bool called = i + 1 < tokens.size() && tokens.at(i + 1).kind == Token::Open;
        if ((called || t.kind == Token::Word) && isForbiddenFunction(upper))
            return QStringLiteral("the query may not use %1").arg(upper);
    }
    return {};
}

// ---- Running it -----------------------------------------------------------------------

namespace {

// What the SQLite authorizer allows while a counter query is prepared.
struct SqliteGuard {
    // readable points at the process-wide static set; stored must be filled before the authorizer
    // is installed.
    const QSet<QString>* readable = nullptr;
    QSet<QString> stored;  // upper-case names of the tables and views the file holds
    QString refused;       // what it refused first, for the error text
};

// Called by SQLite while the statement is prepared; for SQLITE_READ, a is the table and dbName the
// schema, and for SQLITE_FUNCTION, b is the function name.
int authorize(void* data, int action, const char* a, const char* b, const char* dbName, const char*) {
    auto* guard = static_cast<SqliteGuard*>(data);
    // Keeps only the first refusal for the message; SQLITE_DENY makes the prepare fail.
    auto refuse = [&](const QString& what) {
        if (guard->refused.isEmpty()) guard->refused = what;
        return SQLITE_DENY;
    };
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        // These actions read nothing by themselves; what they read arrives as separate SQLITE_READ
        // calls.
        return SQLITE_OK;
    case SQLITE_READ: {
        // A WITH RECURSIVE clause reads its own name as a table; only what the file
        // stores (and SQLite's own tables) is kept to the ERP's tables.
        const QString table = QString::fromUtf8(a).toUpper();
        // CTE names are not in stored and pass; names starting with SQLITE_ go on to the checks
        // and are refused, since they are not among the readable tables.
        if (!guard->stored.contains(table) && !table.startsWith(QLatin1String("SQLITE_"))) return SQLITE_OK;
        // A readable name in the temp schema or an attached one is still refused.
        if (dbName && qstrcmp(dbName, "main") != 0) return refuse(QStringLiteral("read the database %1").arg(QString::fromUtf8(dbName)));
        if (!guard->readable->contains(table)) return refuse(QStringLiteral("read the table %1").arg(table));
        return SQLITE_OK;
    }
    case SQLITE_FUNCTION:
        if (isForbiddenFunction(QString::fromUtf8(b).toUpper()))
            return refuse(QStringLiteral("use the function %1").arg(QString::fromUtf8(b)));
        return SQLITE_OK;
    default:
        return refuse(QStringLiteral("anything but read (SQLite action %1)").arg(action));
    }
}

struct Deadline {
    QElapsedTimer timer;
    qint64 ms = 0;
    // Strictly greater: with ms 0, any elapsed millisecond counts as passed.
    bool passed() const { return timer.elapsed() > ms; }
};

// A nonzero return interrupts the statement; SQLite calls this every 1000 virtual-machine steps,
// as registered below.
int progress(void* data) { return static_cast<Deadline*>(data)->passed() ? 1 : 0; }

sqlite3* sqliteHandle(QSqlDatabase db) {
    const QVariant h = db.driver()->handle();
    // Only the Qt SQLite driver hands out a "sqlite3*" handle; any other driver yields nullptr,
    // which runCounterQuery refuses to run under.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.data());
}

// A rough cost per value: byte arrays their length plus 16, texts 2 bytes per UTF-16 unit plus 16,
// anything else 16; "abc" costs 22.
qint64 sizeOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray().size() + 16;
    if (v.typeId() == QMetaType::QString) return qint64(v.toString().size()) * 2 + 16;
    return 16;
}

void exec(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    // Throwing ErpError lets the catch in prepareCounterRole roll back the half-done setup.
    if (!q.exec(sql)) throw ErpError(q.lastError().text());
}

// The role exists, may read the ERP's tables and nothing else granted here, and this
// user may take it. Done once per database and process; concurrent first uses wait for
// each other (grants on one table at once fail).
void prepareCounterRole(ErpDatabase& erp) {
    // Keyed by the storage description and filled only after COMMIT, so a failed setup is tried
    // again on the next query.
    static QSet<QString> prepared;
    const QString key = erp.config().describe();
    if (prepared.contains(key)) return;
    QSqlDatabase db = erp.database();
    const QString role = QString::fromLatin1(kCounterRole);
    // All steps share one transaction, so a failure leaves no partial role or grants behind.
    exec(db, QStringLiteral("BEGIN"));
    try {
        // A transaction-scoped advisory lock, released at COMMIT or ROLLBACK, makes concurrent
        // first uses run one after another.
        exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(4404283)"));
        // The exception handler absorbs a race in which another session creates the role between
        // the check and the CREATE.
        exec(db, QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                                "CREATE ROLE %1 NOLOGIN; END IF; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
                     .arg(role));
        QSqlQuery member(db);
        if (!member.exec(QStringLiteral("SELECT pg_has_role(current_user, '%1', 'MEMBER')").arg(role)) || !member.next())
            throw ErpError(member.lastError().text());
        // Membership is what later lets SET LOCAL ROLE switch to the role.
        if (!member.value(0).toBool()) exec(db, QStringLiteral("GRANT %1 TO CURRENT_USER").arg(role));
        QSqlQuery schema(db);
        if (!schema.exec(QStringLiteral("SELECT current_schema()")) || !schema.next()) throw ErpError(schema.lastError().text());
        // Only the connection's current schema gets USAGE.
        exec(db, QStringLiteral("GRANT USAGE ON SCHEMA \"%1\" TO %2").arg(schema.value(0).toString(), role));
        for (const QString& table : counterReadableTables()) {
            QSqlQuery has(db);
            has.prepare(QStringLiteral("SELECT has_table_privilege('%1', ?, 'SELECT')").arg(role));
            // Bound in lower case because PostgreSQL folds unquoted names to lower case; the GRANT
            // below relies on that same folding.
            has.addBindValue(table.toLower());
            if (!has.exec() || !has.next()) throw ErpError(has.lastError().text());
            if (!has.value(0).toBool()) exec(db, QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table, role));
        }
        exec(db, QStringLiteral("COMMIT"));
    } catch (const ErpError& e) {
        // The ROLLBACK result is ignored; the rethrown error carries the first failure plus the
        // grants an administrator would run, with tables sorted for a stable text.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        QStringList tables = counterReadableTables().values();
        tables.sort();
        throw ErpError(QStringLiteral("the SQL counter runs its queries as the database role %1, which this database user "
                                      "cannot prepare (%2); an administrator runs: CREATE ROLE %1 NOLOGIN; GRANT %1 TO <user>; "
                                      "GRANT USAGE ON SCHEMA <schema> TO %1; GRANT SELECT ON %3 TO %1")
                           .arg(role, e.text(), tables.join(QStringLiteral(", "))));
    }
    prepared.insert(key);
}

}  // namespace

CounterAnswer runCounterQuery(ErpDatabase& erp, const QString& sql, const CounterLimits& limits) {
    // The text is checked before the connection is touched at all.
    const QString problem = counterStatementProblem(sql);
    if (!problem.isEmpty()) throw ErpError(QStringLiteral("query refused: ") + problem);
    QSqlDatabase db = erp.database();
    const bool sqlite = erp.config().engine == appserver::StorageConfig::Engine::SQLite;
    Deadline deadline;
    deadline.ms = limits.timeoutMs;
    bool stoppedByServer = false;
    SqliteGuard guard;
    guard.readable = &counterReadableTables();
    // Stays nullptr on PostgreSQL; the scope guard branches on it to choose what to undo.
    sqlite3* handle = nullptr;
    int oldLength = 0;
    if (sqlite) {
        handle = sqliteHandle(db);
        if (!handle) throw ErpError(QStringLiteral("the SQLite connection cannot be guarded; the query is not run"));
        // Every schema the connection sees, an attached or temporary one as well.
        QSqlQuery names(db);
        if (!names.exec(QStringLiteral("SELECT name FROM pragma_database_list")))
            throw ErpError(QStringLiteral("query failed: ") + names.lastError().text());
        QStringList schemas;
        while (names.next()) schemas << names.value(0).toString();
        for (const QString& schema : schemas) {
            QSqlQuery tables(db);
            if (!tables.exec(QStringLiteral("SELECT name FROM \"%1\".sqlite_master WHERE type IN ('table', 'view')").arg(schema)))
                throw ErpError(QStringLiteral("query failed: ") + tables.lastError().text());
            while (tables.next()) guard.stored.insert(tables.value(0).toString().toUpper());
        }
    } else {
        // Runs before BEGIN READ ONLY, because the role setup commits its own transaction.
        prepareCounterRole(erp);
    }
    QString error;
    CounterAnswer answer;
    {
        QSqlQuery q(db);
        // Forward-only, so Qt does not keep the rows it has already read.
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        // Declared before anything is installed, so even a throw from BEGIN or SET LOCAL still
        // restores the connection or rolls back.
        auto restore = qScopeGuard([&] {
            q.finish();
            q.clear();
            if (handle) {
                sqlite3_set_authorizer(handle, nullptr, nullptr);
                sqlite3_progress_handler(handle, 0, nullptr, nullptr);
                sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, oldLength);
            } else {
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            }
        });
        // The deadline starts before the handlers, so it covers preparing as well as stepping.
        deadline.timer.start();
        if (handle) {
            sqlite3_set_authorizer(handle, authorize, &guard);
            sqlite3_progress_handler(handle, 1000, progress, &deadline);
            // sqlite3_limit takes an int and returns the previous limit; the default of 16 MiB
            // passes through as 16777216.
            oldLength = sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, int(qMin<qint64>(limits.maxBytes, INT_MAX)));
        } else {
            // SET LOCAL lasts only inside a transaction, so BEGIN comes first; the role change
            // comes last.
            exec(db, QStringLiteral("BEGIN READ ONLY"));
            // qMax keeps the value at 1 or more, since a statement_timeout of 0 would turn the
            // limit off.
            exec(db, QStringLiteral("SET LOCAL statement_timeout = %1").arg(qMax(1, limits.timeoutMs)));
            exec(db, QStringLiteral("SET LOCAL ROLE %1").arg(QString::fromLatin1(kCounterRole)));
        }
        // PostgreSQL's own clock may stop the query a hair before ours says the time is
        // up: its "query canceled" code counts as the time limit too.
        auto timedOut = [&q] { return q.lastError().nativeErrorCode() == QLatin1String("57014"); };
        // An authorizer denial surfaces here as a prepare failure; guard.refused explains it
        // further down.
        if (!q.exec(sql)) {
            error = q.lastError().text();
            stoppedByServer = timedOut();
        } else {
            const QSqlRecord rec = q.record();
            for (int c = 0; c < rec.count(); ++c) answer.rows.columns << rec.fieldName(c);
            qint64 bytes = 0;
            while (q.next()) {
                // Checked before a row is read, so exactly maxRows are kept: with maxRows 2 and
                // three rows, the third sets cut.
                if (answer.rows.rows.size() >= limits.maxRows) {
                    answer.cut = QStringLiteral("the answer has more than %1 rows; the first %1 were kept").arg(limits.maxRows);
                    break;
                }
                VariantList row;
                row.reserve(rec.count());
                qint64 rowBytes = 0;
                for (int c = 0; c < rec.count(); ++c) {
                    const QVariant v = q.value(c);
                    rowBytes += sizeOf(v);
                    row << variantFromSql(v);
                }
                // A row that would cross the limit is dropped whole: with maxBytes 100 and rows of
                // 60, the first is kept and the second (120) cuts.
                if (bytes + rowBytes > limits.maxBytes) {
                    answer.cut = QStringLiteral("the answer is larger than %1 bytes; the first %2 rows were kept")
                                     .arg(limits.maxBytes)
                                     .arg(answer.rows.rows.size());
                    break;
                }
                bytes += rowBytes;
                answer.rows.rows << row;
            }
            // A driver error ends the rows as well (an interrupted or timed-out query).
            if (q.lastError().isValid()) {
                error = q.lastError().text();
                stoppedByServer = timedOut();
            }
        }
    }
    // On any error the rows read so far are dropped; the time limit takes precedence over the
    // authorizer's reason, which takes precedence over the driver's text.
    if (!error.isEmpty()) {
        // deadline.passed() catches the SQLite interrupt raised by the progress handler.
        if (stoppedByServer || deadline.passed())
            throw ErpError(QStringLiteral("the query ran longer than %1 ms and was stopped").arg(limits.timeoutMs));
        if (!guard.refused.isEmpty()) throw ErpError(QStringLiteral("query refused: it may not %1").arg(guard.refused));
        throw ErpError(QStringLiteral("query failed: ") + error);
    }
    // The truncated flag mirrors cut, so callers that only see QueryRows still learn that rows
    // were left out.
    answer.rows.truncated = !answer.cut.isEmpty();
    return answer;
}

}  // namespace qlrp::erp
