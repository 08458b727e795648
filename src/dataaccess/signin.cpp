/*
 * Keeps this client's process-wide sign-in and the tickets servers issued, and builds and checks
 * the sign-in frame a TCP connection starts with. All of this state lives in one ClientState
 * guarded by its mutex. SetClientSignIn and ClearClientSignIn drop every ticket, so tickets never
 * outlive the sign-in they came from. On the client, call builds the first frame, accept keeps the
 * ticket from a successful answer, and forgetTicket drops a refused one. On the server, read turns
 * the frame into a Request or throws Refusal carrying the frame's request id.
 */
#include "dataaccess/signin.h"

#include <QHash>
#include <QMutex>

namespace qlrp {

ActsForUser::~ActsForUser() = default;

namespace {

struct ClientState {
    QMutex mutex;
    std::optional<ClientSignIn> signIn;
    QHash<QString, QString> tickets;  // server "host:port" -> ticket it issued
};

// Function-local static: built on first use, so no other static's initialisation order can reach
// it before it exists.
ClientState& state() {
    static ClientState s;
    return s;
}

}  // namespace

void SetClientSignIn(const ClientSignIn& signIn) {
    ClientState& s = state();
    QMutexLocker lock(&s.mutex);
    s.signIn = signIn;
    s.tickets.clear();
}

void ClearClientSignIn() {
    ClientState& s = state();
    QMutexLocker lock(&s.mutex);
    s.signIn.reset();
    s.tickets.clear();
}

std::optional<ClientSignIn> CurrentClientSignIn() {
    ClientState& s = state();
    QMutexLocker lock(&s.mutex);
    return s.signIn;
}

SessionIdentity InProcessIdentity() {
    const std::optional<ClientSignIn> c = CurrentClientSignIn();
    // With no one signed in, user and company are empty and both administrator and local are true,
    // so the object acts as the process itself.
    if (!c) return SessionIdentity{QString(), QString(), true, true};
    return SessionIdentity{c->user, c->company, c->administrator, false};
}

namespace signin {

namespace {

// Accepts a string or an empty variant, which reads as empty text. The length is checked before
// the caller trims, so "  bob " counts 6. Characters below 0x20 and DEL are refused, tab and
// newline among them.
QString textArgument(const Variant& v, const char* what, int maxLength, quint64 id) {
    if (v.type() != VarType::String && !v.isEmpty())
        throw Refusal(QStringLiteral("sign-in refused: the %1 is not a text").arg(QLatin1String(what)), id);
    const QString s = v.toString();
    if (s.size() > maxLength)
        throw Refusal(QStringLiteral("sign-in refused: the %1 is longer than %2 characters").arg(QLatin1String(what)).arg(maxLength), id);
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            throw Refusal(QStringLiteral("sign-in refused: the %1 holds control characters").arg(QLatin1String(what)), id);
    return s;
}

}  // namespace

Request read(QByteArrayView frame, const wire::Limits& limits) {
    wire::Frame f;
    try {
        // No marshaller: a sign-in carries texts, never objects.
        f = wire::decodeFrame(frame, nullptr, limits);
    } catch (const wire::WireError& e) {
        throw Refusal(QStringLiteral("sign-in refused: ") + e.message(), e.requestId());
    }
    // A frame that decodes but is not a Call is an Answer here, so its request id goes with the
    // refusal.
    if (!std::holds_alternative<wire::Call>(f))
        throw Refusal(QStringLiteral("sign-in refused: the first frame must be a sign-in call"),
                      std::get<wire::Answer>(f).requestId);
    const wire::Call& c = std::get<wire::Call>(f);
    // Any call other than kObject's kMember (compared case-insensitively) is refused, echoing at
    // most 80 characters of the member name.
    if (c.objectName.compare(QLatin1String(kObject), Qt::CaseInsensitive) != 0 ||
        c.member.compare(QLatin1String(kMember), Qt::CaseInsensitive) != 0)
        throw Refusal(QStringLiteral("not signed in: sign in before calling %1").arg(c.member.left(80)), c.requestId);
    if (c.args.size() != 4)
        throw Refusal(QStringLiteral("sign-in refused: expected user, company, password and ticket"), c.requestId);
    Request r;
    r.requestId = c.requestId;
    r.user = textArgument(c.args[0], "user", kMaxCodeLength, c.requestId).trimmed();
    r.company = textArgument(c.args[1], "company", kMaxCodeLength, c.requestId).trimmed();
    r.password = textArgument(c.args[2], "password", kMaxPasswordLength, c.requestId);
    r.ticket = textArgument(c.args[3], "ticket", kTicketLength, c.requestId);
    if (r.user.isEmpty()) throw Refusal(QStringLiteral("sign-in refused: no user given"), c.requestId);
    // Exactly one of password and ticket: both empty or both given is refused.
    if (r.password.isEmpty() == r.ticket.isEmpty())
        throw Refusal(QStringLiteral("sign-in refused: give either a password or a ticket"), c.requestId);
    return r;
}

wire::Call call(const QString& server, bool useTicket) {
    ClientState& s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.signIn)
        throw AutomationError(QStringLiteral("Nobody is signed in: the application server at %1 takes no calls before a sign-in")
                                  .arg(server),
                              AutomationError::kDisconnected);
    // When useTicket is false or no ticket is kept for server, ticket is empty and the password is
    // sent. With a ticket, the password slot is left empty, so the two never travel together.
    const QString ticket = useTicket ? s.tickets.value(server) : QString();
    wire::Call c;
    c.objectName = QString::fromLatin1(kObject);
    c.member = QString::fromLatin1(kMember);
    c.args = {s.signIn->user, s.signIn->company, ticket.isEmpty() ? s.signIn->password : QString(), ticket};
    return c;
}

void accept(const wire::Answer& answer, const QString& server) {
    if (!answer.ok)
        throw AutomationError(QStringLiteral("The application server at %1 refused the sign-in: %2").arg(server, answer.errorText),
                              AutomationError::kDisconnected);
    const Variant& r = answer.result;
    // The ticket is the first element of a one-dimensional array result; any other result keeps
    // nothing. An empty ticket, or one longer than kTicketLength, is ignored and leaves an earlier
    // ticket in place.
    if (r.isArray() && r.dimCount() == 1 && r.elementCount() >= 1) {
        const QString ticket = r[r.lowBound(1)].toString();
        ClientState& s = state();
        QMutexLocker lock(&s.mutex);
        if (!ticket.isEmpty() && ticket.size() <= kTicketLength) s.tickets.insert(server, ticket);
    }
}

void forgetTicket(const QString& server) {
    ClientState& s = state();
    QMutexLocker lock(&s.mutex);
    s.tickets.remove(server);
}

}  // namespace signin

}  // namespace qlrp
