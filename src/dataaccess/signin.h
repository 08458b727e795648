#pragma once

// Who this client process signed in as, the sign-in a TCP connection sends first, and the
// server objects that act for one signed-in user.

#include "core/export.h"
#include "core/automation.h"
#include "core/wire.h"

#include <QString>

#include <optional>

QLRP_INTERFACE_BEGIN

// A connection to the application server belongs to one ERP user. Over TCP its first frame
// is the sign-in below (user, company, and the password or a ticket the server issued
// earlier); the server answers it once and closes a connection it refuses. In process the
// server object is told whom it acts for when it is made.
namespace qlrp {

// Whom an application-server object acts for.
struct SessionIdentity {
    QString user;
    QString company;
    bool administrator = false;  // sees every user's schemes and jobs, changes rights
    // No one signed in: the process itself, which opened the database and is trusted
    // with all of it (tools and tests that make the server object directly).
    bool local = false;
};

// Server objects that act for one signed-in user derive from this. An object never told
// whom it acts for refuses every member.
class ActsForUser {
public:
    virtual ~ActsForUser();
    virtual void ActFor(const SessionIdentity& identity) = 0;
};

// What the ERP client keeps of its sign-in: the in-process server acts for this user,
// and TCP connections sign in with the ticket a server issued, else the password.
struct ClientSignIn {
    QString user;
    QString company;
    QString password;
    bool administrator = false;
};
void SetClientSignIn(const ClientSignIn& signIn);
void ClearClientSignIn();
std::optional<ClientSignIn> CurrentClientSignIn();
// The identity a server object made in this process acts for: the signed-in user, or
// the process itself when no one signed in.
SessionIdentity InProcessIdentity();

namespace signin {

// The object name and member of the sign-in call.
inline constexpr const char* kObject = "QLRP.Session";
inline constexpr const char* kMember = "SignIn";
// Longest texts a sign-in may carry: user and company codes as the ERP keeps them, a
// password a person types, a ticket as the server makes them.
inline constexpr int kMaxCodeLength = 60;
inline constexpr int kMaxPasswordLength = 256;
inline constexpr int kTicketLength = 64;

// A sign-in as the server reads it.
struct Request {
    quint64 requestId = 0;
    QString user;
    QString company;
    QString password;  // one of password and ticket is given
    QString ticket;
};

// Why a first frame is not a sign-in; the request id is the frame's when it could be read.
class Refusal : public Exception {
public:
    Refusal(const QString& text, quint64 requestId) : Exception(text), m_requestId(requestId) {}
    quint64 requestId() const { return m_requestId; }

private:
    quint64 m_requestId;
};

// Reads the first frame of a connection (one whole frame, as wire::FrameReader hands it
// out). Throws Refusal for anything that is not a well-formed sign-in.
Request read(QByteArrayView frame, const wire::Limits& limits = {});

// The sign-in call this process sends to `server` ("host:port"): with the ticket that
// server issued when there is one and `useTicket`, else with the password. Throws
// AutomationError when no one signed in.
wire::Call call(const QString& server, bool useTicket);
// Takes the server's answer to call(): keeps the ticket it issued; raises the refusal
// as an AutomationError.
void accept(const wire::Answer& answer, const QString& server);
// Forgets the ticket of `server` (it was refused: expired, or the server forgot it).
void forgetTicket(const QString& server);

}  // namespace signin

}  // namespace qlrp

QLRP_INTERFACE_END
