/*
 * Implements the automation object that report plug-ins call back into, and its registration.
 * WorkCenterManager creates a Counter, Validator or LookupWindow on the first read of the matching
 * property and returns that same object afterwards. All of them share one HostContext holding
 * database, settings, parent window, last error and help requests. Members check arguments with
 * text and argumentList, run database work inside guarded, and report failures through fail, which
 * records, logs and throws AutomationError. registerHostObject binds the program id to a given
 * context or to one process-wide context opened on first use.
 */
#include "erp/client/hostobject.h"

#include "erp/client/hostwindows.h"
#include "erp/database/erpdatabase.h"
#include "erp/database/sqlcounter.h"
#include "runtime/drovaneini.h"
#include "runtime/logwriter.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

namespace qlrp::erp {

namespace {

using ContextPtr = std::shared_ptr<HostContext>;

// Never returns: the member-prefixed message is stored in the shared context's lastError and
// written to the log before the throw.
[[noreturn]] void fail(HostContext& ctx, const QString& member, const QString& text) {
    ctx.lastError = QStringLiteral("%1: %2").arg(member, text);
    WriteLog(QStringLiteral("ERPClient"), QStringLiteral("host object error: ") + ctx.lastError);
    throw AutomationError(ctx.lastError);
}

// Runs a member body; database errors become automation errors with the member's name.
template <typename F>
Variant guarded(HostContext& ctx, const QString& member, F&& f) {
    // Only ErpError is translated here. An AutomationError thrown by fail inside f passes through
    // unchanged, so the member name is not added twice.
    try {
        return f();
    } catch (const ErpError& e) {
        fail(ctx, member, e.text());
    }
}

QString text(HostContext& ctx, const QString& member, const Variant& v, const QString& what) {
    bool ok = false;
    // A value that cannot be read as text fails with the member and the argument named, plus the
    // actual variant type.
    const QString s = v.toString(&ok);
    if (!ok) fail(ctx, member, QStringLiteral("%1 must be a text, not %2").arg(what, QString::fromLatin1(varTypeName(v.type()))));
    return s;
}

// The argument array of a query: an array's elements in order, or a single value.
VariantList argumentList(const Variant& args) {
    VariantList out;
    // Arrays may start at any low bound, and elements are copied from low to high. A
    // multi-dimensional array gives an empty list, as do Empty and Null; any other single value
    // becomes a one-element list.
    if (args.isArray()) {
        if (args.dimCount() != 1) return out;
        for (int i = args.lowBound(1); i <= args.highBound(1); ++i) out << args[i];
    } else if (!args.isEmptyOrNull()) {
        out << args;
    }
    return out;
}

Variant rowArray(const VariantList& row) { return Variant::arrayOf(row); }

Variant rowsArray(const QList<VariantList>& rows) {
    // The result is zero-based with one element per row, and each element is itself a
    // one-dimensional row array.
    Variant out = Variant::array(0, int(rows.size()) - 1);
    for (int i = 0; i < rows.size(); ++i) out[i] = rowArray(rows[i]);
    return out;
}

void checkDatabase(HostContext& ctx, const QString& member, const QString& dbName) {
    // Only database names the ERP knows are accepted, so a query or lookup cannot be pointed at
    // another database.
    if (!ctx.db->knowsDatabase(dbName))
        fail(ctx, member, QStringLiteral("database \"%1\" is not a company database of this ERP").arg(dbName));
}

class Counter : public AutoObject {
public:
    explicit Counter(ContextPtr c) : AutoObject(QStringLiteral("Com_Counter")), m_ctx(std::move(c)) {
        addMethod(QStringLiteral("GetSysInfo"), [this](VariantList& a) { return getSysInfo(a); }, 1, 1);
        addMethod(QStringLiteral("GetCounter"), [this](VariantList& a) { return getCounter(a); }, 2, 4);
    }

private:
    Variant getSysInfo(VariantList& a) {
        HostContext& ctx = *m_ctx;
        const QString company = text(ctx, QStringLiteral("GetSysInfo"), a[0], QStringLiteral("the company"));
        return guarded(ctx, QStringLiteral("GetSysInfo"), [&] {
            if (!ctx.db->knowsCompany(company))
                fail(ctx, QStringLiteral("GetSysInfo"), QStringLiteral("company \"%1\" is not known").arg(company));
            const auto info = ctx.db->sysInfo(company);
            // The answer is a 2 × n array: row 0 holds the first item of each info pair and row 1
            // the second, so column i keeps one pair together.
            Variant out = Variant::array(0, 1, 0, int(info.size()) - 1);
            for (int i = 0; i < info.size(); ++i) {
                out.at(0, i) = info[i].first;
                out.at(1, i) = info[i].second;
            }
            return out;
        });
    }

    Variant getCounter(VariantList& a) {
        HostContext& ctx = *m_ctx;
        const QString member = QStringLiteral("GetCounter");
        // The counter name is trimmed and upper-cased, so " simplesql" selects SIMPLESQL.
        const QString name = text(ctx, member, a[0], QStringLiteral("the counter name")).trimmed().toUpper();
        // The optional third argument is [company, database]. When a fourth argument is passed, it
        // receives the cut text.
        const VariantList where = a.size() > 2 ? argumentList(a[2]) : VariantList{};
        const QString company = where.size() > 0 ? where[0].toString() : QString();
        const QString dbName = where.size() > 1 ? where[1].toString() : QString();
        return guarded(ctx, member, [&]() -> Variant {
            if (name == QLatin1String("SIMPLESQL")) {
                checkDatabase(ctx, member, dbName);
                // The query runs in the named database: the company asking must be one of
                // its companies, not one whose data lives elsewhere.
                if (!company.isEmpty() &&
                    ctx.db->select(QStringLiteral("SELECT 1 FROM ERP_COMPANY WHERE COMPANY_ID = ? AND DB_NAME = ?"), {company, dbName}, 1)
                        .rows.isEmpty())
                    fail(ctx, member, QStringLiteral("company \"%1\" does not live in database \"%2\"").arg(company, dbName));
                QString cut;
                const Variant rows = simpleSql(a[1], &cut);
                // The result is written into the caller's fourth argument; it is empty when
                // runCounterQuery reported no cut.
                if (a.size() > 3) a[3] = cut;
                return rows;
            }
            // TODAY needs no database: it is the local date as eight digits, year then month then
            // day.
            if (name == QLatin1String("TODAY")) return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
            fail(ctx, member, QStringLiteral("there is no counter \"%1\"").arg(name));
        });
    }

    // [query, field list]: the rows of a read-only query, each row the values of the
    // listed fields (all fields when the list is empty).
    Variant simpleSql(const Variant& arg, QString* cut) {
        HostContext& ctx = *m_ctx;
        const QString member = QStringLiteral("GetCounter SIMPLESQL");
        const VariantList parts = argumentList(arg);
        if (parts.isEmpty()) fail(ctx, member, QStringLiteral("the argument must be [query, field list]"));
        const QString sql = text(ctx, member, parts[0], QStringLiteral("the query"));
        const QString fieldText = parts.size() > 1 ? text(ctx, member, parts[1], QStringLiteral("the field list")) : QString();
        // The row, byte and time limits come from the host settings and are passed to
        // runCounterQuery.
        const CounterAnswer answer =
            runCounterQuery(*ctx.db, sql, {ctx.settings.sqlMaxRows, ctx.settings.sqlMaxBytes, ctx.settings.sqlTimeoutMs});
        const QueryRows& r = answer.rows;
        *cut = answer.cut;
        if (!cut->isEmpty()) WriteLog(QStringLiteral("ERPClient"), QStringLiteral("SQL counter answer cut: %1; query: %2").arg(*cut, sql));
        QList<int> columns;
        // Fields are split on commas or semicolons with empty parts dropped, so "MA001; MA002,"
        // names two fields. Each is trimmed and matched case-insensitively; when two columns share
        // a name, the later one is used.
        const QStringList fields = fieldText.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
        for (const QString& f : fields) {
            int index = -1;
            for (int c = 0; c < r.columns.size(); ++c)
                if (r.columns[c].compare(f.trimmed(), Qt::CaseInsensitive) == 0) index = c;
            // An unknown field fails the whole call instead of giving an empty column.
            if (index < 0) fail(ctx, member, QStringLiteral("the query has no field \"%1\"").arg(f.trimmed()));
            columns << index;
        }
        // When no fields are listed, every column is returned in query order.
        if (columns.isEmpty())
            for (int c = 0; c < r.columns.size(); ++c) columns << c;
        QList<VariantList> rows;
        for (const VariantList& row : r.rows) {
            VariantList out;
            // Output order follows the field list, not the query, and a field listed twice appears
            // twice.
            for (int c : columns) out << row[c];
            rows << out;
        }
        return rowsArray(rows);
    }

    ContextPtr m_ctx;
};

class Validator : public AutoObject {
public:
    explicit Validator(ContextPtr c) : AutoObject(QStringLiteral("Com_Validator")), m_ctx(std::move(c)) {
        // ProductID and BaseLimited are held for the plug-in to set and read back. They start at 1
        // and an empty text.
        addProperty(QStringLiteral("ProductID"), [this](const VariantList&) { return m_productId; },
                    [this](const Variant& v, const VariantList&) { m_productId = v; });
        addProperty(QStringLiteral("BaseLimited"), [this](const VariantList&) { return m_baseLimited; },
                    [this](const Variant& v, const VariantList&) { m_baseLimited = v; });
        // QueryData and CheckValue share one body and differ only in the member name used in
        // messages.
        addMethod(QStringLiteral("QueryData"), [this](VariantList& a) { return query(QStringLiteral("QueryData"), a); }, 5, 5);
        addMethod(QStringLiteral("CheckValue"), [this](VariantList& a) { return query(QStringLiteral("CheckValue"), a); }, 5, 5);
    }

private:
    // (table, key, database, argument array, var row): true and the row when found.
    Variant query(const QString& member, VariantList& a) {
        HostContext& ctx = *m_ctx;
        const QString table = text(ctx, member, a[0], QStringLiteral("the table")).trimmed();
        const QString key = text(ctx, member, a[1], QStringLiteral("the key")).trimmed();
        const QString dbName = text(ctx, member, a[2], QStringLiteral("the database"));
        // A multi-dimensional argument array fails here rather than silently becoming an empty
        // argument list in argumentList.
        if (a[3].isArray() && a[3].dimCount() != 1)
            fail(ctx, member, QStringLiteral("the argument array must have one dimension"));
        const VariantList args = argumentList(a[3]);
        return guarded(ctx, member, [&]() -> Variant {
            checkDatabase(ctx, member, dbName);
            // The table and key select a catalogue entry; its query SQL takes the argument list as
            // its parameters.
            const auto entry = ctx.db->catalogue(table, key);
            if (!entry || entry->querySql.isEmpty())
                fail(ctx, member, QStringLiteral("no query is defined for table %1, key %2").arg(table, key));
            const QueryRows r = ctx.db->select(entry->querySql, args, 1);
            // The fifth argument is an out value. When nothing matches it is Empty and the call
            // returns false; otherwise it is the first returned row as an array and the call
            // returns true.
            if (r.rows.isEmpty()) {
                a[4] = Variant();
                return false;
            }
            a[4] = rowArray(r.rows.first());
            return true;
        });
    }

    ContextPtr m_ctx;
    Variant m_productId = 1;
    Variant m_baseLimited = QString();
};

class LookupWindow : public AutoObject {
public:
    explicit LookupWindow(ContextPtr c) : AutoObject(QStringLiteral("Com_F2Window")), m_ctx(std::move(c)) {
        addMethod(QStringLiteral("F2GetData"), [this](VariantList& a) { return f2GetData(a[0]); }, 1, 1);
        addMethod(QStringLiteral("GetPhrase"), [this](VariantList& a) { return getPhrase(a); }, 1, 3);
        addMethod(QStringLiteral("ShowInputDay"), [this](VariantList& a) { return showInputDay(a[0]); }, 1, 1);
    }

private:
    // The lookup request: [table, key, arguments, multiple, caption, company, database,
    // window, 1, false, product, "", "", "", base limits, flag 8, flag 7, host object,
    // user]; the earlier plug-in generation sends the first 17 only.
    Variant f2GetData(const Variant& request) {
        HostContext& ctx = *m_ctx;
        const QString member = QStringLiteral("F2GetData");
        // Indices are taken relative to the array's low bound, so a request starting at 1 works
        // like one starting at 0. At least 17 elements are required. The company in element 5 and
        // everything after element 6 are not read here.
        if (!request.isArray() || request.dimCount() != 1)
            fail(ctx, member, QStringLiteral("the lookup request must be an array of 17 or 19 elements"));
        const int low = request.lowBound(1);
        if (request.elementCount() < 17)
            fail(ctx, member, QStringLiteral("the lookup request has %1 elements, expected 17 or 19").arg(request.elementCount()));
        const QString table = text(ctx, member, request[low], QStringLiteral("element 0 (table)")).trimmed();
        const QString key = text(ctx, member, request[low + 1], QStringLiteral("element 1 (key)")).trimmed();
        const VariantList args = argumentList(request[low + 2]);
        const bool multi = request[low + 3].toBool();
        // A caption that is not text counts as none instead of failing.
        const QString caption = request[low + 4].isString() ? request[low + 4].toString() : QString();
        const QString dbName = text(ctx, member, request[low + 6], QStringLiteral("element 6 (database)"));
        return guarded(ctx, member, [&]() -> Variant {
            checkDatabase(ctx, member, dbName);
            const auto entry = ctx.db->catalogue(table, key);
            if (!entry || entry->lookupSql.isEmpty())
                fail(ctx, member, QStringLiteral("no lookup window is defined for table %1, key %2").arg(table, key));
            // Every row the lookup SQL returns is handed to the dialog, which shows the
            // catalogue's lookup columns.
            const QueryRows r = ctx.db->select(entry->lookupSql, args);
            LookupDialog dialog(QStringLiteral("%1 (%2)").arg(entry->title, table), entry->lookupColumns, r.rows, multi,
                                ctx.parentWindow);
            // The caller's text is where the user was: start the search there, unless it
            // would hide everything.
            if (!caption.trimmed().isEmpty()) {
                dialog.setFilterText(caption.trimmed());
                if (dialog.visibleRowCount() == 0) dialog.setFilterText(QString());
            }
            // Cancelling and accepting with nothing chosen both give Empty. Otherwise the chosen
            // rows come back as a zero-based array of row arrays.
            if (runDialog(dialog) != QDialog::Accepted) return Variant();
            const QList<VariantList> chosen = dialog.chosenRows();
            if (chosen.isEmpty()) return Variant();
            return rowsArray(chosen);
        });
    }

    // (user, database, window): a phrase the user picked, or "".
    Variant getPhrase(VariantList& a) {
        HostContext& ctx = *m_ctx;
        const QString member = QStringLiteral("GetPhrase");
        const QString user = text(ctx, member, a[0], QStringLiteral("the user"));
        return guarded(ctx, member, [&]() -> Variant {
            // Phrases are the user's PH003 values in PH002 order. Only the first argument is read.
            const QueryRows r = ctx.db->select(QStringLiteral("SELECT PH003 FROM QMRPH WHERE PH001 = ? ORDER BY PH002"), {user});
            LookupDialog dialog(QStringLiteral("常用语"), {QStringLiteral("常用语")}, r.rows, false, ctx.parentWindow);
            if (runDialog(dialog) != QDialog::Accepted) return QString();
            const auto chosen = dialog.chosenRows();
            // The result is the first column of the first chosen row, or an empty text when the
            // dialog is cancelled or nothing is chosen.
            return chosen.isEmpty() ? QString() : chosen.first().first().toString();
        });
    }

    // ([Republic of China calendar, "yyyymmdd", database]): the chosen date or "".
    Variant showInputDay(const Variant& arg) {
        HostContext& ctx = *m_ctx;
        const VariantList parts = argumentList(arg);
        // Only the first two elements are read; the database given third is not used.
        if (parts.size() < 2) fail(ctx, QStringLiteral("ShowInputDay"), QStringLiteral("the argument must be [calendar flag, date, database]"));
        const bool roc = parts[0].toBool();
        // A missing or unreadable date opens the dialog on today instead of failing.
        QDate start = QDate::fromString(parts[1].toString().trimmed(), QStringLiteral("yyyyMMdd"));
        if (!start.isValid()) start = QDate::currentDate();
        DateDialog dialog(start, roc, ctx.parentWindow);
        if (runDialog(dialog) != QDialog::Accepted) return QString();
        return dialog.date().toString(QStringLiteral("yyyyMMdd"));
    }

    ContextPtr m_ctx;
};

class WorkCenterManager : public AutoObject {
public:
    explicit WorkCenterManager(ContextPtr c) : AutoObject(QString::fromLatin1(kHostProgId)), m_ctx(std::move(c)) {
        // These two properties have only a getter and return values from the host settings.
        addProperty(QStringLiteral("VersionType"), [this](const VariantList&) { return m_ctx->settings.versionType; });
        addProperty(QStringLiteral("ProductID"), [this](const VariantList&) { return m_ctx->settings.productId; });
        // Each sub-object is made on its first read and cached in its slot, so reading Com_Counter
        // twice returns the same object, which shares this host's context.
        addProperty(QStringLiteral("Com_Counter"), [this](const VariantList&) { return Variant(sub(m_counter, [&] { return std::make_shared<Counter>(m_ctx); })); });
        addProperty(QStringLiteral("Com_Validator"), [this](const VariantList&) { return Variant(sub(m_validator, [&] { return std::make_shared<Validator>(m_ctx); })); });
        addProperty(QStringLiteral("Com_F2Window"), [this](const VariantList&) { return Variant(sub(m_f2, [&] { return std::make_shared<LookupWindow>(m_ctx); })); });
        addMethod(QStringLiteral("GetMessage"), [this](VariantList& a) { return getMessage(a); }, 2, 2);
        addMethod(QStringLiteral("CallHelp"), [this](VariantList& a) { return callHelp(a[0]); }, 1, 1);
        addMethod(QStringLiteral("GetFileList"), [this](VariantList& a) { return getFileList(a[0]); }, 1, 1);
    }

private:
    template <typename Make>
    DispatchPtr sub(DispatchPtr& slot, Make make) {
        if (!slot) slot = make();
        return slot;
    }

    Variant getMessage(VariantList& a) {
        HostContext& ctx = *m_ctx;
        const QString member = QStringLiteral("GetMessage");
        const QString type = text(ctx, member, a[0], QStringLiteral("the type")).trimmed().toUpper();
        const QString id = text(ctx, member, a[1], QStringLiteral("the id")).trimmed();
        return guarded(ctx, member, [&]() -> Variant {
            // Messages are looked up in the language derived from the database code page.
            const QString lang = languageOfCodePage(ctx.settings.dbCodePage);
            if (auto t = ctx.db->message(type, id, lang)) return *t;
            WriteLog(QStringLiteral("ERPClient"), QStringLiteral("message %1;%2 is not in the message table").arg(type, id));
            // A missing message is logged and answered with a placeholder that keeps a literal %s:
            // type "err" with id "12" gives "[ERR;12] %s".
            return QStringLiteral("[%1;%2] %s").arg(type, id);
        });
    }

    Variant callHelp(const Variant& arg) {
        const VariantList parts = argumentList(arg);
        const QString module = parts.size() > 0 ? parts[0].toString() : QString();
        const QString context = parts.size() > 1 ? parts[1].toString() : QString();
        // Help requests are only recorded on the shared context as "module;context" and logged;
        // the caller gets Empty.
        m_ctx->helpRequests << module + QLatin1Char(';') + context;
        WriteLog(QStringLiteral("ERPClient"), QStringLiteral("help requested: module %1, context %2").arg(module, context));
        return Variant();
    }

    // ([file name]): where the server copy of a library is and when it changed, in the
    // tag notation; "" when the download folder has no such file.
    Variant getFileList(const Variant& arg) {
        HostContext& ctx = *m_ctx;
        const VariantList parts = argumentList(arg);
        const QString name = parts.isEmpty() ? QString() : parts[0].toString().trimmed();
        // Separators and the dot names are refused, so the name can only select a file directly
        // inside the download folder.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
            name == QLatin1String("."))
            fail(ctx, QStringLiteral("GetFileList"), QStringLiteral("\"%1\" is not a plain file name").arg(name));
        QString folder = ctx.settings.downloadDir;
        // Without a configured folder, the Download folder under the Drovane base path is used.
        // With no base path the answer is an empty text, not an error.
        if (folder.isEmpty()) {
            const QString base = GetDrovaneBasePath();
            if (base.isEmpty()) return QString();
            folder = QDir(base).filePath(QStringLiteral("Download"));
        }
        // Names are compared without regard to case, as the server's file system does.
        const QDir dir(folder);
        // Only files are listed, so subfolders are neither matched nor searched. The first file
        // whose name matches case-insensitively wins.
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Files)) {
            if (fi.fileName().compare(name, Qt::CaseInsensitive) != 0) continue;
            // The answer has the shape <Modify>yyyy-MM-dd HH:mm:ss</Modify><Path>absolute
            // path</Path>, with the file's last change in local time.
            return QStringLiteral("<Modify>%1</Modify><Path>%2</Path>")
                .arg(fi.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), fi.absoluteFilePath());
        }
        return QString();
    }

    ContextPtr m_ctx;
    DispatchPtr m_counter, m_validator, m_f2;
};

}  // namespace

// The stand-alone factory calls this without a parent window.
std::shared_ptr<HostContext> makeHostContext(std::shared_ptr<ErpDatabase> db, HostSettings settings, QWidget* parentWindow) {
    auto c = std::make_shared<HostContext>();
    c->db = std::move(db);
    c->settings = std::move(settings);
    c->parentWindow = parentWindow;
    return c;
}

DispatchPtr createHostObject(std::shared_ptr<HostContext> context) {
    // Each call makes a new top-level object. Objects made from the same context share its
    // database and settings, but each has its own cached sub-objects.
    return std::make_shared<WorkCenterManager>(std::move(context));
}

void registerHostObject(std::shared_ptr<HostContext> context) {
    // The factory runs on each creation of the program id. With a context, every object shares
    // that context; without one, every object shares a single context opened lazily.
    ObjectRegistry::instance().add(QString::fromLatin1(kHostProgId), [context]() -> DispatchPtr {
        if (context) return createHostObject(context);
        // A stand-alone start: one database for the process, opened on first use.
        static QMutex mutex;
        static std::shared_ptr<HostContext> shared;
        // The mutex makes the first open happen once even when objects are created from several
        // threads. The shared context is set only after a successful open, so a failure surfaces
        // as AutomationError and is retried on the next creation.
        QMutexLocker lock(&mutex);
        if (!shared) {
            try {
                TDrovaneIniC ini;
                ini.LoadSettings();
                HostSettings s;
                // Only the code page is taken from the profile. Other settings keep their
                // HostSettings defaults, and the database uses ErpDatabase's default
                // configuration.
                if (!ini.DBCodePage.isEmpty()) s.dbCodePage = ini.DBCodePage;
                shared = makeHostContext(std::make_shared<ErpDatabase>(ErpDatabase::defaultConfig()), s);
            } catch (const ErpError& e) {
                throw AutomationError(QStringLiteral("%1 cannot open the ERP database: %2").arg(QString::fromLatin1(kHostProgId), e.text()));
            }
        }
        return createHostObject(shared);
    });
}

}  // namespace qlrp::erp

// The exported entry ignores the registry passed to it; registerHostObject registers into
// ObjectRegistry::instance() instead.
extern "C" QLRP_EXPORT void QlrpRegisterAutomationObjects(qlrp::ObjectRegistry&) { qlrp::erp::registerHostObject(); }
