#pragma once

// Signing in to the application server: password hashes, tickets, the sign-in of a TCP
// connection and of the ERP client itself.

#include "core/export.h"
#include "core/automation.h"
#include "core/wire.h"
#include "dataaccess/signin.h"
#include "erp/appserver/storage.h"

#include <QByteArray>
#include <QString>

#include <optional>

QLRP_INTERFACE_BEGIN

namespace qlrp::appserver {

// The role of administrators in QMRPW.
inline constexpr const char* kAdministratorRole = "ADMIN";
// How long a ticket issued at a sign-in is taken: long enough for the dialogs a user
// opens one after another, short enough that a ticket that leaked soon stops working.
inline constexpr int kTicketMinutes = 15;

// An argon2id hash of `password` in libsodium's text form (salt and costs included).
// Throws StorageError when libsodium cannot be used or runs out of memory.
QString hashPassword(const QString& password);
// Whether `password` matches `hash`; false for an empty or malformed hash. At most two
// checks run at once in a process: each takes 64 MB for a moment, and a crowd of
// sign-ins must not take the server's memory with it; a check that waited ten seconds
// for its turn throws StorageError.
bool passwordMatches(const QString& hash, const QString& password);

// The outcome of a sign-in: the identity, or why it was refused (the same text for an
// unknown user and a wrong password, so the answer does not tell which users exist).
struct SignInResult {
    std::optional<SessionIdentity> identity;
    QString refusal;
};
SignInResult checkPassword(AppStorage& storage, const QString& user, const QString& company, const QString& password);
SignInResult checkTicket(AppStorage& storage, const QString& user, const QString& company, const QString& ticket);
// A new ticket for `identity`, stored by its digest; the ticket itself goes to the client.
QString issueTicket(AppStorage& storage, const SessionIdentity& identity);

// Signs this process in as the ERP client does after its sign-in window: checks the
// password and, when it matches, keeps the sign-in, so the in-process server acts for
// that user and TCP connections sign in as that user.
SignInResult signInClient(AppStorage& storage, const QString& user, const QString& company, const QString& password);

// The sign-in state of one TCP connection of the service. Until it signs in, its only
// call is the sign-in; anything else, or a refused sign-in, gets one refusal answer and
// the connection is closed. Afterwards every server object the connection makes acts
// for the signed-in user.
class ConnectionSession {
public:
    void setPeer(const QString& peer) { m_peer = peer; }
    bool signedIn() const { return m_identity.has_value(); }
    // Set once the refusal was answered: the connection is to be closed.
    bool refused() const { return m_refused; }
    // The answer to the connection's first frame.
    QByteArray signIn(const QByteArray& frame, const wire::Limits& limits);
    // Tells a server object whom it acts for; returns it.
    DispatchPtr bind(DispatchPtr object) const;

private:
    QString m_peer;
    std::optional<SessionIdentity> m_identity;
    bool m_refused = false;
};

}  // namespace qlrp::appserver

QLRP_INTERFACE_END
