/*
 * Implements the application server's automation object. The constructor registers each member as
 * a lambda, and all of them except Request, Request1 and ErrorDescript run inside a guard that
 * first demands a signed-in caller and turns any exception into an AutomationError whose text
 * ErrorDescript then answers. Members unpack one-dimensional array arguments, check that the
 * caller is the user named or that seesAll() holds, and read or write through an AppStorage that
 * is pooled on first use. Providers answer [field names, 2-D rows] packets, and pvdConSave gives
 * rows only after a LoadTable that stored its user and program.
 */
#include "erp/appserver/appserverobject.h"

#include "core/oledate.h"
#include "erp/appserver/session.h"
#include "runtime/logwriter.h"
#include "runtime/drovaneini.h"

#include <QStringList>

namespace qlrp::appserver {

namespace {

// Raised for arguments of the wrong kind or shape, with the type-mismatch code, which callers can
// tell apart from an access refusal.
[[noreturn]] void shapeError(const QString& text) { throw AutomationError(text, AutomationError::kTypeMismatch); }

// E_ACCESSDENIED: the caller may not do this.
constexpr qint32 kAccessDenied = qint32(0x80070005);

// Raised when the caller is not signed in or reaches for another user's data; members that answer
// a text return the refusal instead.
[[noreturn]] void denied(const QString& text) { throw AutomationError(text, kAccessDenied); }

// The elements of a one-dimensional array argument, from its low bound on. Callers pass
// arrays with lower bound 0 (the job request's inner arrays start at 1); the server
// takes either.
QList<Variant> elementsOf(const Variant& v, int minCount, const QString& what) {
    // Only one-dimensional arrays pass; a 2-D array or a plain value is refused, and the error
    // quotes the first 80 characters of its debug text.
    if (!v.isArray() || v.dimCount() != 1)
        shapeError(QStringLiteral("%1: expected an array, got %2").arg(what, v.debugText().left(80)));
    if (v.elementCount() < minCount)
        shapeError(QStringLiteral("%1: expected at least %2 elements, got %3").arg(what).arg(minCount).arg(v.elementCount()));
    // The list is indexed from 0 whatever the array's low bound: for an array [1..3], a[0] is
    // element 1.
    return QList<Variant>(v.elements().begin(), v.elements().end());
}

QString textOf(const Variant& v, const QString& what) {
    bool ok = false;
    // A value that cannot be read as text fails the call rather than becoming an empty string.
    QString s = v.toString(&ok);
    if (!ok) shapeError(QStringLiteral("%1: expected a text, got %2").arg(what, v.debugText().left(80)));
    return s;
}

Variant textArray(const QStringList& names) {
    QList<Variant> items;
    for (const QString& n : names) items << Variant(n);
    return Variant::arrayOf(items);
}

// The packet every provider delivers: [field names, rows], rows a 2-D array with one
// row per record (first index) and one column per field (second index).
Variant packet(const QStringList& fields, const QList<QList<Variant>>& rows) {
    // Two records of six fields give a data array [0..1, 0..5]; a row shorter than the field list
    // leaves its last cells as empty Variants through value(f).
    Variant data = Variant::array(0, int(rows.size()) - 1, 0, int(fields.size()) - 1);
    for (int r = 0; r < rows.size(); ++r)
        for (int f = 0; f < fields.size(); ++f) data.at(r, f) = rows[r].value(f);
    // Names come first and data second, so readers index the packet as [0] and [1].
    return Variant::arrayOf({textArray(fields), data});
}

const QStringList kSchemeFields = {QStringLiteral("NCONDITION"), QStringLiteral("CREATOR"), QStringLiteral("PROGRAMME"),
                                   QStringLiteral("SCONDITION"), QStringLiteral("VCONDITION"), QStringLiteral("CREATE_DATE")};

// The column order of every job packet; jobRow lists its 16 values in this same order.
const QStringList kJobFields = {QStringLiteral("JOB_KEY"),    QStringLiteral("JOB_NO"),        QStringLiteral("PROGRAM"),
                                QStringLiteral("USER_ID"),    QStringLiteral("COMPANY_ID"),    QStringLiteral("DB_NAME"),
                                QStringLiteral("KIND"),       QStringLiteral("GEN_MODE"),      QStringLiteral("RUN_AT"),
                                QStringLiteral("PERIODIC"),   QStringLiteral("STATUS"),        QStringLiteral("MESSAGES"),
                                QStringLiteral("COMPUTER_NAME"), QStringLiteral("SOURCE"),     QStringLiteral("CREATED_AT"),
                                QStringLiteral("UPDATED_AT")};

QList<Variant> jobRow(const JobRecord& j) {
    // PERIODIC is sent as "Y" or "N" and RUN_AT as a date, at the positions kJobFields gives them.
    return {j.key,        j.number,  j.program,  j.user,         j.company, j.dbName,
            j.kind,       j.genMode, Variant::fromDate(j.runAt), j.periodic ? "Y" : "N",
            j.status,     j.messages, j.computerName, j.source, j.createdAt, j.updatedAt};
}

QList<Variant> schemeRow(const SchemeRecord& s) {
    // Same order as kSchemeFields: the scheme name fills NCONDITION and its owner fills CREATOR.
    return {s.name, s.user, s.program, s.fields, s.values, s.createDate};
}

// Reads the parts of a job request the tables index. The request itself is stored
// whole; this only refuses what cannot be a request: the wrong number of parts, parts
// that are not arrays, an environment without a program code, a schedule that does
// not say "Y".
void readJob(const Variant& req, JobRecord& job) {
    // Three parts for a one-off job, five for a periodic one; bounds that do not start at 0 are
    // refused.
    if (!req.isArray() || req.dimCount() != 1 || req.lowBound(1) != 0 ||
        (req.highBound(1) != 2 && req.highBound(1) != 4))
        shapeError(QStringLiteral("the job request must be an array [0..2] or, for a periodic job, [0..4]"));
    for (int i = 0; i <= req.highBound(1); ++i)
        if (!req[i].isArray() || req[i].dimCount() != 1)
            shapeError(QStringLiteral("element %1 of the job request is not an array").arg(i));
    const Variant& env = req[0];
    auto envAt = [&](int i) -> Variant {
        // An index outside the environment gives an empty Variant, so a short environment reads as
        // empty company, user and so on instead of failing here.
        return i >= env.lowBound(1) && i <= env.highBound(1) ? env[i] : Variant();
    };
    if (env.lowBound(1) != 1) shapeError(QStringLiteral("the environment array must start at 1"));
    bool ok = false;
    // The program code is trimmed and upper-cased, so " ab1 " is stored as "AB1".
    job.program = envAt(1).toString(&ok).trimmed().toUpper();
    if (!ok || job.program.isEmpty()) shapeError(QStringLiteral("the environment names no program (element 1)"));
    job.company = envAt(4).toString();
    job.user = envAt(5).toString();
    job.dbName = envAt(6).toString();
    job.kind = envAt(9).toString();
    job.genMode = envAt(10).toInt(&ok);
    // Only a non-empty element 10 that is not a number fails; an empty one is let through.
    if (!ok && !envAt(10).isEmpty()) shapeError(QStringLiteral("the generation mode (element 10) is not a number"));
    // The range check runs on every request, so 3 or -1 fails even though it parsed.
    if (job.genMode < 0 || job.genMode > 2) shapeError(QStringLiteral("generation mode %1 is not 0, 1 or 2").arg(job.genMode));
    // An empty run moment means now; read as a number it would be day 0, 1899-12-30.
    job.runAt = envAt(11).toDate(&ok);
    // Also taken when element 11 is present but cannot be read as a date.
    if (!ok || envAt(11).isEmptyOrNull()) job.runAt = oledate::now();
    // Whether a job is periodic depends on the request's length alone: [0..4] is periodic, [0..2]
    // is not.
    job.periodic = req.highBound(1) == 4;
    if (job.periodic) {
        const Variant& sched = req[3];
        // The schedule's first element, at its own low bound, must be "Y"; for the rest only the
        // count of at least four is checked.
        if (sched.elementCount() < 4 || sched[sched.lowBound(1)].toString() != QLatin1String("Y"))
            shapeError(QStringLiteral("the schedule array must be [\"Y\", run time, period, range]"));
        // Schedule and dynamic dates are kept as given; element 2 of the request is not read here.
        job.schedule = sched;
        job.dynDates = req[4];
    }
}

}  // namespace

// A null sharedStorage is allowed; storage() then opens a pooled one on first use.
TdmDevodiVuzured::TdmDevodiVuzured(std::shared_ptr<AppStorage> sharedStorage)
    : AutoObject(QStringLiteral("TdmDevodiVuzured")), m_storage(std::move(sharedStorage)) {
    // Every member runs inside this guard: a failure becomes an automation error the
    // caller sees (and ErrorDescript remembers), never an exception of another kind
    // that would take the service's connection down with it.
    auto add = [this](const QString& name, MethodFn fn, int minArgs, int maxArgs) {
        addMethod(
            name,
            [this, name, fn = std::move(fn)](VariantList& args) -> Variant {
                try {
                    // The sign-in check comes first, so a caller who has not signed in is refused
                    // with access denied before any argument is read, and the refusal is also kept
                    // for ErrorDescript.
                    caller(name);
                    return fn(args);
                } catch (const AutomationError& e) {
                    // An automation error is rethrown with its code unchanged; only its text is
                    // stored.
                    m_lastError = e.message();
                    throw;
                } catch (const StorageError& e) {
                    m_lastError = e.text();
                    // Storage and Variant errors get the member name as a prefix, such as
                    // "LoadTable: " followed by the text, while ErrorDescript keeps the bare text.
                    throw AutomationError(QStringLiteral("%1: %2").arg(name, e.text()), AutomationError::kException);
                } catch (const VariantError& e) {
                    m_lastError = QString::fromUtf8(e.what());
                    throw AutomationError(QStringLiteral("%1: %2").arg(name, m_lastError), AutomationError::kTypeMismatch);
                } catch (const std::exception& e) {
                    m_lastError = QString::fromUtf8(e.what());
                    throw AutomationError(QStringLiteral("%1: %2").arg(name, m_lastError), AutomationError::kException);
                }
            },
            minArgs, maxArgs);
    };
    // Scheme texts: empty on success, else the error text the dialog shows.
    auto schemeResult = [this](const QString& error) -> Variant {
        // Only an error replaces ErrorDescript; a success answers an empty text and leaves the
        // last error as it was.
        if (!error.isEmpty()) m_lastError = error;
        return error.isEmpty() ? Variant(QStringLiteral("")) : Variant(error);
    };

    add(QStringLiteral("LoadTable"),
        [this](VariantList& args) -> Variant {
            const QList<Variant> a = elementsOf(args[0], 2, QStringLiteral("LoadTable"));
            // The user is checked before the program is read, and a refusal clears m_loaded, so
            // pvdConSave gives no rows from an earlier load.
            m_loadUser = textOf(a[0], QStringLiteral("LoadTable user"));
            if (const QString e = refusedFor(QStringLiteral("LoadTable"), m_loadUser); !e.isEmpty()) {
                m_loaded = false;
                denied(e);
            }
            m_loadProgram = textOf(a[1], QStringLiteral("LoadTable program"));
            // m_loadUser and m_loadProgram are what pvdConSave filters by later.
            m_loaded = true;
            return {};
        },
        1, 1);

    add(QStringLiteral("InsertConTable"),
        [this, schemeResult](VariantList& args) -> Variant {
            const QList<Variant> a = elementsOf(args[0], 6, QStringLiteral("InsertConTable"));
            SchemeRecord r;
            r.name = textOf(a[0], QStringLiteral("scheme name"));
            r.user = textOf(a[1], QStringLiteral("user"));
            r.createDate = textOf(a[2], QStringLiteral("date"));
            r.program = textOf(a[3], QStringLiteral("program"));
            r.fields = textOf(a[4], QStringLiteral("field list"));
            r.values = textOf(a[5], QStringLiteral("value text"));
            // Without the flag nothing is overwritten: a caller that does not know of it
            // must not replace a colleague's scheme by accident.
            const bool replace = a.size() > 6 && a[6].toBool();
            // Scheme members answer a refusal as text rather than raising it.
            if (const QString e = refusedFor(QStringLiteral("InsertConTable"), r.user); !e.isEmpty()) return schemeResult(e);
            return schemeResult(storage().insertScheme(r, replace));
        },
        1, 1);

    add(QStringLiteral("DeleteConTable"),
        [this, schemeResult](VariantList& args) -> Variant {
            const QList<Variant> a = elementsOf(args[0], 3, QStringLiteral("DeleteConTable"));
            // Only the owner named in element 1, or a caller for whom seesAll() holds, may delete.
            if (const QString e = refusedFor(QStringLiteral("DeleteConTable"), textOf(a[1], QStringLiteral("user"))); !e.isEmpty())
                return schemeResult(e);
            return schemeResult(storage().deleteScheme(textOf(a[0], QStringLiteral("scheme name")),
                                                       textOf(a[1], QStringLiteral("user")),
                                                       textOf(a[2], QStringLiteral("program"))));
        },
        1, 1);

    add(QStringLiteral("ChangeConName"),
        [this, schemeResult](VariantList& args) -> Variant {
            const QList<Variant> o = elementsOf(args[0], 3, QStringLiteral("ChangeConName old"));
            const QList<Variant> n = elementsOf(args[1], 3, QStringLiteral("ChangeConName new"));
            const QString user = textOf(o[1], QStringLiteral("user"));
            const QString program = textOf(o[2], QStringLiteral("program"));
            if (const QString e = refusedFor(QStringLiteral("ChangeConName"), user); !e.isEmpty()) return schemeResult(e);
            // A rename keeps owner and program: an old [name, U, P] with a new [name2, U, Q] is
            // refused.
            if (textOf(n[1], QStringLiteral("user")) != user || textOf(n[2], QStringLiteral("program")) != program)
                return schemeResult(QStringLiteral("A scheme cannot move to another user or program"));
            return schemeResult(storage().renameScheme(textOf(o[0], QStringLiteral("old name")),
                                                       textOf(n[0], QStringLiteral("new name")), user, program));
        },
        2, 2);

    add(QStringLiteral("SQLType"),
        [this](VariantList&) -> Variant {
            // The kind of the ERP's main database as the server profile names it
            // (0 any other, 1 ORACLE, 2 DB2); the dialog keeps it for its queries.
            // Read once: a profile with a broken password writes an error report on
            // every reading.
            if (m_sqlType < 0) {
                const TDrovaneIniS ini;
                // While m_sqlType is below 0 the profile is read; after that, the cached kind is
                // answered.
                m_sqlType = ini.MainDBKind;
            }
            return m_sqlType;
        },
        0, 0);

    add(QStringLiteral("GetPower"),
        [this](VariantList& args) -> Variant {
            const QList<Variant> a = elementsOf(args[0], 3, QStringLiteral("GetPower"));
            const QString db = textOf(a[0], QStringLiteral("database"));
            const QString user = textOf(a[1], QStringLiteral("user"));
            const QString program = textOf(a[2], QStringLiteral("program"));
            // Unlike the scheme members, a refusal here raises access denied.
            if (const QString e = refusedFor(QStringLiteral("GetPower"), user); !e.isEmpty()) denied(e);
            Variant p = Variant::array(0, 5);
            p[0] = user;
            const std::optional<RightsRecord> r = storage().rights(db, user, program);
            // With no stored rights the answer still has six elements: the default tokens, empty
            // texts and an empty element 5.
            p[1] = r ? r->tokens : QString::fromLatin1(kDefaultRightTokens);
            p[2] = r ? r->item2 : QString();
            p[3] = r ? r->item3 : QString();
            p[4] = r ? r->item4 : QString();
            p[5] = r ? r->item5 : Variant();
            return p;
        },
        1, 1);

    add(QStringLiteral("SetPower"),
        [this, schemeResult](VariantList& args) -> Variant {
            // The administrator check comes before any argument is read, so a non-administrator is
            // refused whatever it sends.
            if (const QString e = refusedUnlessAdministrator(QStringLiteral("SetPower")); !e.isEmpty()) return schemeResult(e);
            const QList<Variant> a = elementsOf(args[0], 4, QStringLiteral("SetPower"));
            RightsRecord r;
            r.dbName = textOf(a[0], QStringLiteral("database"));
            r.user = textOf(a[1], QStringLiteral("user"));
            r.program = textOf(a[2], QStringLiteral("program"));
            r.tokens = textOf(a[3], QStringLiteral("tokens"));
            // Elements 4 to 7 are optional; a missing one leaves that RightsRecord field at its
            // default.
            if (a.size() > 4) r.item2 = textOf(a[4], QStringLiteral("item 2"));
            if (a.size() > 5) r.item3 = textOf(a[5], QStringLiteral("item 3"));
            if (a.size() > 6) r.item4 = textOf(a[6], QStringLiteral("item 4"));
            if (a.size() > 7) r.item5 = a[7];
            try {
                storage().setRights(r);
            } catch (const StorageError& e) {
                // A storage failure is answered as text here instead of being raised by the guard.
                return schemeResult(e.text());
            }
            // Logged only after the write succeeded.
            logAdministration(QStringLiteral("SetPower"),
                              QStringLiteral("database %1, user %2, program %3: %4").arg(r.dbName, r.user, r.program, r.tokens));
            return schemeResult({});
        },
        1, 1);

    add(QStringLiteral("SetPassword"),
        [this, schemeResult](VariantList& args) -> Variant {
            const QList<Variant> a = elementsOf(args[0], 2, QStringLiteral("SetPassword"));
            const QString user = textOf(a[0], QStringLiteral("user"));
            const QString password = textOf(a[1], QStringLiteral("password"));
            // A user may change their own password; changing another user's needs seesAll().
            if (const QString e = refusedFor(QStringLiteral("SetPassword"), user); !e.isEmpty()) return schemeResult(e);
            // Seven characters fail and eight pass, up to signin::kMaxPasswordLength.
            if (password.size() < 8 || password.size() > signin::kMaxPasswordLength)
                return schemeResult(QStringLiteral("SetPassword: a password has 8 to %1 characters").arg(signin::kMaxPasswordLength));
            // Only the hash is stored, and the log line names the user, never the password.
            storage().setPasswordHash(user, hashPassword(password));
            logAdministration(QStringLiteral("SetPassword"), QStringLiteral("user %1").arg(user));
            return schemeResult({});
        },
        1, 1);

    add(QStringLiteral("SetRole"),
        [this, schemeResult](VariantList& args) -> Variant {
            if (const QString e = refusedUnlessAdministrator(QStringLiteral("SetRole")); !e.isEmpty()) return schemeResult(e);
            const QList<Variant> a = elementsOf(args[0], 2, QStringLiteral("SetRole"));
            const QString user = textOf(a[0], QStringLiteral("user"));
            // The role is trimmed and upper-cased before it is compared with kAdministratorRole;
            // an empty role is accepted and stored as empty.
            const QString role = textOf(a[1], QStringLiteral("role")).trimmed().toUpper();
            if (!role.isEmpty() && role != QLatin1String(kAdministratorRole))
                return schemeResult(QStringLiteral("SetRole: the role is \"%1\" or empty").arg(QLatin1String(kAdministratorRole)));
            storage().setRole(user, role);
            logAdministration(QStringLiteral("SetRole"), QStringLiteral("user %1: \"%2\"").arg(user, role));
            return schemeResult({});
        },
        1, 1);

    // Request and Request1 answer "ERROR" rather than raising: the dialog compares the
    // answer with "ERROR" and then shows ErrorDescript.
    addMethod(QStringLiteral("Request"),
              [this](VariantList& args) -> Variant { return request(args[0], QString(), false); }, 1, 1);
    // Registered without the guard: the computer name is checked here and request() does its own
    // sign-in check, so every failure comes back as "ERROR".
    addMethod(QStringLiteral("Request1"),
              [this](VariantList& args) -> Variant {
                  bool ok = false;
                  const QString computer = args[1].toString(&ok);
                  if (!ok) {
                      m_lastError = QStringLiteral("Request1: the computer name is not a text");
                      return QStringLiteral("ERROR");
                  }
                  return request(args[0], computer, true);
              },
              2, 2);

    add(QStringLiteral("UpdateStatus1"),
        [this](VariantList& args) -> Variant {
            const QString key = textOf(args[0], QStringLiteral("job key"));
            const QString messages = textOf(args[1], QStringLiteral("message text"));
            // ownJob refuses another user's job; a missing key passes it and is caught when
            // updateJobStatus returns false below.
            ownJob(QStringLiteral("UpdateStatus1"), key);
            bool ok = false;
            double at = args[2].toDate(&ok);
            // An empty or unreadable date means now.
            if (!ok || args[2].isEmptyOrNull()) at = oledate::now();
            if (!storage().updateJobStatus(key, QString::fromLatin1(kStatusDone), messages, at))
                throw AutomationError(QStringLiteral("UpdateStatus1: there is no job with the key \"%1\"").arg(key));
            return {};
        },
        3, 3);

    // Registered without the guard, so ErrorDescript can be read even before sign-in.
    addProperty(QStringLiteral("ErrorDescript"), [this](const VariantList&) -> Variant { return m_lastError; });

    add(QStringLiteral("AS_GetProviderNames"),
        [](VariantList&) -> Variant {
            // These are the four names records() accepts; it compares them trimmed and in lower
            // case.
            return textArray({QStringLiteral("pvdConSave"), QStringLiteral("pvdSchemes"), QStringLiteral("pvdJobs"),
                              QStringLiteral("pvdJobHistory")});
        },
        0, 0);

    add(QStringLiteral("AS_GetRecords"),
        [this](VariantList& args) -> Variant {
            // The optional second argument is the job limit for pvdJobs and the job key for
            // pvdJobHistory.
            return records(textOf(args[0], QStringLiteral("provider name")), args.value(1));
        },
        1, 2);

    add(QStringLiteral("GetJob"),
        [this](VariantList& args) -> Variant {
            const QString key = textOf(args[0], QStringLiteral("job key"));
            const std::optional<JobRecord> j = ownJob(QStringLiteral("GetJob"), key);
            if (!j) throw AutomationError(QStringLiteral("GetJob: there is no job with the key \"%1\"").arg(key));
            QStringList names = kJobFields;
            QList<Variant> values = jobRow(*j);
            names << QStringLiteral("REQUEST") << QStringLiteral("SCHEDULE") << QStringLiteral("DYN_DATES");
            // Three more fields than a pvdJobs row, the stored request, schedule and dynamic
            // dates, 19 in all, answered as one record [names, values] rather than as a 2-D
            // packet.
            values << j->request << j->schedule << j->dynDates;
            return Variant::arrayOf({textArray(names), Variant::arrayOf(values)});
        },
        1, 1);
}

AppStorage& TdmDevodiVuzured::storage() {
    // Resolved and pooled on the first call, then kept for this object's life.
    if (!m_storage) m_storage = AppStorage::pooled(StorageConfig::resolve());
    return *m_storage;
}

const SessionIdentity& TdmDevodiVuzured::caller(const QString& member) const {
    // Every guarded member and request() pass through here, so none of them acts without an
    // identity.
    if (!m_identity) denied(QStringLiteral("%1 refused: not signed in").arg(member));
    return *m_identity;
}

QString TdmDevodiVuzured::refusedFor(const QString& member, const QString& user) const {
    const SessionIdentity& c = caller(member);
    // Empty means allowed: the named user is the caller, or seesAll() holds.
    if (seesAll() || user == c.user) return {};
    return QStringLiteral("%1 refused: signed in as \"%2\", not as \"%3\"").arg(member, c.user, user);
}

QString TdmDevodiVuzured::refusedUnlessAdministrator(const QString& member) const {
    const SessionIdentity& c = caller(member);
    if (seesAll()) return {};
    // These refusals are logged, unlike those from refusedFor.
    WriteLog(QStringLiteral("AppServer"), QStringLiteral("refused %1 to %2: not an administrator").arg(member, c.user));
    return QStringLiteral("%1 refused: \"%2\" is not an administrator").arg(member, c.user);
}

std::optional<JobRecord> TdmDevodiVuzured::ownJob(const QString& member, const QString& key) {
    const SessionIdentity& c = caller(member);
    std::optional<JobRecord> j = storage().job(key);
    // A missing job is returned as nullopt without a refusal; each caller decides what that means.
    if (j && !seesAll() && j->user != c.user)
        denied(QStringLiteral("%1 refused: job \"%2\" belongs to another user").arg(member, key));
    return j;
}

void TdmDevodiVuzured::logAdministration(const QString& member, const QString& detail) const {
    // A local identity is logged as the local process rather than by name.
    const QString who = m_identity && !m_identity->local ? m_identity->user : QStringLiteral("the local process");
    WriteLog(QStringLiteral("AppServer"), QStringLiteral("administration: %1 by %2: %3").arg(member, who, detail));
}

Variant TdmDevodiVuzured::request(const Variant& job, const QString& computer, bool fromRequest1) {
    // Cleared first, so that after an "ERROR" answer ErrorDescript describes this request alone.
    m_lastError.clear();
    try {
        JobRecord r;
        // Inside the try, so a caller who has not signed in also gets "ERROR" rather than an
        // exception.
        caller(fromRequest1 ? QStringLiteral("Request1") : QStringLiteral("Request"));
        // Any shape error from readJob is caught below and answered as "ERROR".
        readJob(job, r);
        // A job runs with the rights of the user it names: nobody, administrators
        // included, files one in another user's name.
        if (!m_identity->local && r.user != m_identity->user)
            throw AutomationError(QStringLiteral("the job names the user \"%1\" (element 5 of its environment), but the caller "
                                                 "signed in as \"%2\"").arg(r.user, m_identity->user));
        r.computerName = computer;
        r.source = fromRequest1 ? QStringLiteral("Request1") : QStringLiteral("Request");
        // Request1 always marks the job as a client job; otherwise periodic wins, then the
        // generation mode decides: a [0..2] request with mode 2 gets kStatusTimed, and one with
        // mode 0 gets kStatusQueued.
        r.status = QString::fromLatin1(fromRequest1   ? kStatusClient
                                       : r.periodic   ? kStatusPeriodic
                                       : r.genMode == 2 ? kStatusTimed
                                       : r.genMode == 1 ? kStatusRealTime
                                                        : kStatusQueued);
        // The whole request is stored beside the indexed fields; the answer is the key r holds
        // afterwards.
        storage().insertJob(r, job);
        return r.key;
    } catch (const AutomationError& e) {
        m_lastError = e.message();
    } catch (const StorageError& e) {
        m_lastError = e.text();
    } catch (const std::exception& e) {
        m_lastError = QString::fromUtf8(e.what());
    }
    return QStringLiteral("ERROR");
}

Variant TdmDevodiVuzured::records(const QString& provider, const Variant& parameter) {
    // Provider names are matched trimmed and without regard to case, so " PvdJobs" works.
    const QString p = provider.trimmed().toLower();
    QList<QList<Variant>> rows;
    if (p == QLatin1String("pvdconsave")) {
        // Without a successful LoadTable this provider answers a packet with field names and no
        // rows.
        if (m_loaded)
            for (const SchemeRecord& s : storage().schemes(m_loadUser, m_loadProgram)) rows << schemeRow(s);
        return packet(kSchemeFields, rows);
    }
    if (p == QLatin1String("pvdschemes")) {
        for (const SchemeRecord& s : storage().allSchemes())
            if (seesAll() || s.user == m_identity->user) rows << schemeRow(s);
        return packet(kSchemeFields, rows);
    }
    if (p == QLatin1String("pvdjobs")) {
        bool ok = false;
        int limit = parameter.toInt(&ok);
        // A missing, non-numeric or non-positive limit means 1000 rows; an empty user filter lists
        // every user's jobs for a caller for whom seesAll() holds.
        if (!ok || limit <= 0) limit = 1000;
        for (const JobRecord& j : storage().jobs(limit, seesAll() ? QString() : m_identity->user)) rows << jobRow(j);
        return packet(kJobFields, rows);
    }
    if (p == QLatin1String("pvdjobhistory")) {
        const QString key = textOf(parameter, QStringLiteral("job key"));
        // Refuses another user's job; an unknown key gives an empty history, not an error.
        ownJob(QStringLiteral("pvdJobHistory"), key);
        for (const JobHistoryRecord& h : storage().jobHistory(key)) rows << QList<Variant>{h.status, h.message, h.at};
        return packet({QStringLiteral("STATUS"), QStringLiteral("MESSAGE"), QStringLiteral("AT")}, rows);
    }
    // Raised with the unknown-name code, outside the text-answer convention of the scheme members.
    throw AutomationError(QStringLiteral("AS_GetRecords: there is no provider \"%1\"").arg(provider),
                          AutomationError::kUnknownName);
}

void RegisterAppServer(ObjectRegistry& registry) {
    // The factory passes no storage, so each object made this way pools its own on first use.
    registry.add(QString::fromLatin1(kServerProgId), [] { return std::make_shared<TdmDevodiVuzured>(); });
}

}  // namespace qlrp::appserver

// Declared extern "C" so the loaded library's entry point can be found by name; it adds this
// object to the given registry.
extern "C" QLRP_EXPORT void QlrpRegisterAutomationObjects(qlrp::ObjectRegistry& registry) {
    qlrp::appserver::RegisterAppServer(registry);
}
