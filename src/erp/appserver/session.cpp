/*
 * Checks who a client is and lets it in. Passwords are kept as libsodium hash strings, and tickets
 * are random hex texts of which only a digest is stored. ConnectionSession::signIn turns a
 * connection's first frame into one answer: it reads the request, checks a ticket or a password
 * against AppStorage, and on success keeps the identity and answers with a ticket and the
 * administrator flag. A refusal is answered with E_ACCESSDENIED and marks the session as refused.
 * A failed check also sleeps longer with each consecutive failure of that user, and hashing shares
 * a process-wide limit of two at a time.
 */
#include "erp/appserver/session.h"

#include "core/oledate.h"
#include "runtime/logwriter.h"

#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <sodium.h>

#include <algorithm>

namespace qlrp::appserver {

namespace {

const QString kLogName = QStringLiteral("AppServer");
// E_ACCESSDENIED: the caller may not do this.
constexpr qint32 kAccessDenied = qint32(0x80070005);
const QString kWrongPassword = QStringLiteral("sign-in refused: unknown user or wrong password");

void requireSodium() {
    // sodium_init runs once per process, on the first call from any thread (a function-local
    // static). Later calls only read its result, so after a failed start every call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw StorageError(QStringLiteral("libsodium cannot be initialised"));
}

QSemaphore& hashingSlots() {
    // Two permits shared by hashPassword and passwordMatches across all threads.
    static QSemaphore available(2);
    return available;
}

// Consecutive failed sign-ins per user in this process. Each failure answers a little
// later than the one before, so guessing a password costs time; a success forgets them.
struct Failures {
    QMutex mutex;
    QHash<QString, int> count;
};
Failures& failures() {
    static Failures f;
    return f;
}

void slowDownAfterFailure(const QString& user) {
    int n = 0;
    {
        Failures& f = failures();
        QMutexLocker lock(&f.mutex);
        // The whole map is emptied once it passes 10000 names, which forgets real users' counts
        // too.
        if (f.count.size() > 10000) f.count.clear();  // names made up by a prober
        n = ++f.count[user];
    }
    // The delay doubles from 250 ms: the 1st failure sleeps 250, the 2nd 500, the 3rd 1000 and the
    // 4th 2000; the 5th and every later one sleep 4000. The sleep runs after the lock is released,
    // so other users' sign-ins go on meanwhile.
    QThread::msleep(std::min(250UL << std::min(n - 1, 4), 4000UL));
}

void forgetFailures(const QString& user) {
    Failures& f = failures();
    QMutexLocker lock(&f.mutex);
    f.count.remove(user);
}

QString hex(const unsigned char* bytes, size_t n) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(n)).toHex());
}

QString ticketDigest(const QString& ticket) {
    requireSodium();
    const QByteArray t = ticket.toLatin1();
    unsigned char digest[32];
    // An unkeyed 32-byte generic hash, so the same ticket always yields the same 64 hex characters
    // that storeTicket and ticketOwner compare.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(t.constData()), quint64(t.size()),
                       nullptr, 0);
    return hex(digest, sizeof digest);
}

SessionIdentity identityOf(const UserSignInRecord& r, const QString& company) {
    // A user is an administrator when the stored role equals kAdministratorRole ignoring case. The
    // company comes from the request, not from the user record.
    return SessionIdentity{r.user, company, r.role.compare(QLatin1String(kAdministratorRole), Qt::CaseInsensitive) == 0,
                           false};
}

}  // namespace

QString hashPassword(const QString& password) {
    requireSodium();
    if (password.isEmpty()) throw StorageError(QStringLiteral("a password may not be empty"));
    QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Waits for a hashing slot with no time limit. The releaser returns it even when
    // crypto_pwhash_str fails or throws.
    hashingSlots().acquire();
    const QSemaphoreReleaser slot(hashingSlots());
    const int rc = crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // The UTF-8 copy of the password is wiped before the result is checked.
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    if (rc != 0) throw StorageError(QStringLiteral("the password cannot be hashed: out of memory"));
    return QString::fromLatin1(out);
}

bool passwordMatches(const QString& hash, const QString& password) {
    requireSodium();
    const QByteArray h = hash.toLatin1();
    // An empty hash, an empty password or a hash that would not fit in the buffer with its
    // terminating zero fails at once, without taking a slot.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES || password.isEmpty()) return false;
    char stored[crypto_pwhash_STRBYTES] = {};
    // stored is zero-filled and the hash is shorter than the buffer, so the copy stays
    // zero-terminated for crypto_pwhash_str_verify.
    std::copy(h.begin(), h.end(), stored);
    // A crowd of sign-ins waits its turn, but not for ever: its connections have
    // time-outs of their own.
    if (!hashingSlots().tryAcquire(1, 10000))
        throw StorageError(QStringLiteral("too many sign-ins at once, try again in a moment"));
    const QSemaphoreReleaser slot(hashingSlots());
    QByteArray bytes = password.toUtf8();
    // The hash text carries its own salt and costs, so the check needs only that text and the
    // password.
    const bool ok = crypto_pwhash_str_verify(stored, bytes.constData(), quint64(bytes.size())) == 0;
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return ok;
}

SignInResult checkPassword(AppStorage& storage, const QString& user, const QString& company, const QString& password) {
    const std::optional<UserSignInRecord> r = storage.userSignIn(user);
    // An unknown user costs as much as a wrong password: the time does not tell either.
    const bool matches = passwordMatches(r ? r->passwordHash : QString(), password) && r;
    if (!matches) return {std::nullopt, kWrongPassword};
    return {identityOf(*r, company), QString()};
}

SignInResult checkTicket(AppStorage& storage, const QString& user, const QString& company, const QString& ticket) {
    // Looks the ticket up by its digest among unexpired rows. The ticket must also belong to the
    // user and company that the request names.
    const auto owner = storage.ticketOwner(ticketDigest(ticket), oledate::now());
    if (!owner || owner->first != user || owner->second != company)
        return {std::nullopt, QStringLiteral("sign-in refused: the ticket is unknown or expired")};
    // The role is read again: an administrator demoted meanwhile is one no more.
    const std::optional<UserSignInRecord> r = storage.userSignIn(user);
    // A user whose row is gone, or whose password hash was cleared, is refused even with a live
    // ticket.
    if (!r || r->passwordHash.isEmpty())
        return {std::nullopt, QStringLiteral("sign-in refused: the user can no longer sign in")};
    return {identityOf(*r, company), QString()};
}

QString issueTicket(AppStorage& storage, const SessionIdentity& identity) {
    requireSodium();
    // kTicketLength / 2 random bytes give kTicketLength hex characters.
    unsigned char random[signin::kTicketLength / 2];
    randombytes_buf(random, sizeof random);
    const QString ticket = hex(random, sizeof random);
    // OLE dates count days, so 15 minutes add 15 / 1440, about 0.0104, to now.
    storage.storeTicket(ticketDigest(ticket), identity.user, identity.company, oledate::now() + kTicketMinutes / (24.0 * 60.0));
    return ticket;
}

SignInResult signInClient(AppStorage& storage, const QString& user, const QString& company, const QString& password) {
    SignInResult r = checkPassword(storage, user, company, password);
    // The password is kept with the client sign-in only after it has matched.
    if (r.identity) SetClientSignIn(ClientSignIn{user, company, password, r.identity->administrator});
    return r;
}

QByteArray ConnectionSession::signIn(const QByteArray& frame, const wire::Limits& limits) {
    quint64 id = 0;
    QString refusal;
    QString who;
    try {
        const signin::Request r = signin::read(frame, limits);
        id = r.requestId;
        who = r.user;
        // SQLite storage is reused per thread; a PostgreSQL one is opened for this call alone.
        const std::shared_ptr<AppStorage> storage = AppStorage::pooled(StorageConfig::resolve());
        const bool withTicket = !r.ticket.isEmpty();
        const SignInResult result = withTicket ? checkTicket(*storage, r.user, r.company, r.ticket)
                                               : checkPassword(*storage, r.user, r.company, r.password);
        if (result.identity) {
            forgetFailures(r.user);
            m_identity = result.identity;
            // A ticket sign-in hands back the same ticket, which keeps its stored expiry. A
            // password sign-in gets a new ticket.
            const QString ticket = withTicket ? r.ticket : issueTicket(*storage, *m_identity);
            WriteLog(kLogName, QStringLiteral("signed in: %1 (company %2%3) from %4 with a %5")
                                   .arg(r.user, r.company, m_identity->administrator ? QStringLiteral(", administrator") : QString(),
                                        m_peer, withTicket ? QStringLiteral("ticket") : QStringLiteral("password")));
            return wire::encodeFrame(wire::Answer::success(id, Variant::arrayOf({ticket, m_identity->administrator})));
        }
        refusal = result.refusal;
        // Only a failed check is slowed down. A malformed frame or a storage error is answered at
        // once.
        slowDownAfterFailure(r.user);
    } catch (const signin::Refusal& e) {
        id = e.requestId();
        refusal = e.Message();
    } catch (const StorageError& e) {
        // id still holds the request id when the frame was read before storage failed, and 0
        // otherwise.
        refusal = QStringLiteral("sign-in failed: ") + e.text();
    }
    // Every refusal marks the session, whatever its cause, so the connection closes after this
    // answer.
    m_refused = true;
    WriteLog(kLogName, QStringLiteral("refused %1 from %2: %3").arg(who.isEmpty() ? QStringLiteral("a connection") : who, m_peer, refusal));
    return wire::encodeFrame(wire::Answer::failure(id, refusal, kAccessDenied));
}

DispatchPtr ConnectionSession::bind(DispatchPtr object) const {
    // Objects that do not derive from ActsForUser, and every object of a session not yet signed
    // in, pass through unchanged.
    if (auto* actor = dynamic_cast<ActsForUser*>(object.get()); actor && m_identity) actor->ActFor(*m_identity);
    return object;
}

}  // namespace qlrp::appserver
