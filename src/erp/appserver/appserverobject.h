#pragma once

// The application-server object the dialogs call: schemes, rights, job requests and providers.

#include "core/export.h"
#include "core/automation.h"
#include "dataaccess/signin.h"
#include "erp/appserver/service.h"
#include "erp/appserver/storage.h"

#include <QString>

#include <memory>

QLRP_INTERFACE_BEGIN

// The ERP's application-server object, "DevodiVuzuredS.dmDevodiVuzured": the scheme
// store, the access rights, the job requests and their status, and the providers the
// client datasets read. One object serves one client: it remembers that client's last
// LoadTable and last error. Its database connection is opened on the first call, in
// the thread that makes it (the client's thread in process, the connection's thread in
// the service), and may only be used from there.
//
// Members (names match without regard to case):
//   LoadTable([user, program])                         -> Empty; pvdConSave then shows them
//   InsertConTable([name, user, yyyymmdd, program, fields, values, replace])
//                                                      -> "" or an error text
//   DeleteConTable([name, user, program])              -> "" or an error text
//   ChangeConName([old, user, program], [new, user, program]) -> "" or an error text
//   SQLType()                                          -> main database kind of the profile
//   GetPower([database, user, program, ""])            -> rights packet [0..5]
//   Request(job), Request1(job, computer)              -> job key, or "ERROR"
//   UpdateStatus1(key, messages, date-time)            -> Empty
//   ErrorDescript                                      -> text of the last error
//   AS_GetProviderNames()                              -> names of the providers
//   AS_GetRecords(provider [, parameter])              -> [field names, rows[0..r-1, 0..f-1]]
//   GetJob(key)                                        -> [field names, values], request decoded
//   SetPower([database, user, program, tokens, item2, item3, item4, item5]) -> "" or error
//   SetPassword([user, password])                      -> "" or error (administrators, or
//                                                         the user for himself)
//   SetRole([user, role])                              -> "" or error ("ADMIN" or "")
// Every member acts for the user the object was told of (ActFor): an ordinary user
// reaches only his own schemes, rights and jobs (an argument naming another user is
// refused with an error text; Request and Request1 answer "ERROR"); administrators
// reach everyone's, and only they call SetPower and SetRole. An object told of no one
// refuses every member.
// Providers: "pvdConSave" (the schemes of the last LoadTable), "pvdSchemes" (all),
// "pvdJobs" (newest first; parameter: how many, 1000 by default), "pvdJobHistory"
// (parameter: the job key; the status changes after the job was registered, whose own
// moment and status the job row keeps).
namespace qlrp::appserver {

inline constexpr const char* kServerProgId = "DevodiVuzuredS.dmDevodiVuzured";
// Job states as the tables hold them.
inline constexpr const char* kStatusQueued = "QUEUED";      // Request, generation mode 0
inline constexpr const char* kStatusRealTime = "REALTIME";  // Request, generation mode 1
inline constexpr const char* kStatusTimed = "TIMED";        // Request, generation mode 2
inline constexpr const char* kStatusPeriodic = "PERIODIC";  // Request with a schedule
inline constexpr const char* kStatusClient = "CLIENT";      // Request1: the client runs it
inline constexpr const char* kStatusDone = "DONE";          // after UpdateStatus1

// The rights packet a user without any row in QLRP_RIGHTS gets: every flag granted, so
// a fresh installation works before an administrator writes rights.
inline constexpr const char* kDefaultRightTokens = "Y,Y,Y,YYYYYYYY,Y,Y";

class TdmDevodiVuzured : public AutoObject, public ArgumentsByValue, public ActsForUser {
public:
    // Without a storage the object opens the one StorageConfig::resolve() names.
    explicit TdmDevodiVuzured(std::shared_ptr<AppStorage> storage = {});

    QString lastError() const { return m_lastError; }
    void ActFor(const SessionIdentity& identity) override { m_identity = identity; }

private:
    const SessionIdentity& caller(const QString& member) const;
    bool seesAll() const { return m_identity && (m_identity->local || m_identity->administrator); }
    // Empty when the caller may act on `user`'s data in `member`, else why not.
    QString refusedFor(const QString& member, const QString& user) const;
    // Empty when the caller is an administrator, else why `member` is refused.
    QString refusedUnlessAdministrator(const QString& member) const;
    // The job of `key` when the caller may see it; throws otherwise.
    std::optional<JobRecord> ownJob(const QString& member, const QString& key);
    void logAdministration(const QString& member, const QString& detail) const;
    AppStorage& storage();
    Variant request(const Variant& job, const QString& computer, bool fromRequest1);
    Variant records(const QString& provider, const Variant& parameter);

    std::shared_ptr<AppStorage> m_storage;
    std::optional<SessionIdentity> m_identity;
    QString m_lastError;
    bool m_loaded = false;
    QString m_loadUser;
    QString m_loadProgram;
    int m_sqlType = -1;
};

// Puts the server's factory into `registry` under kServerProgId.
void RegisterAppServer(ObjectRegistry& registry);

}  // namespace qlrp::appserver

// The library's entry for ObjectRegistry::loadLibrary: the in-process path loads the
// server by file name and finds this.
extern "C" QLRP_EXPORT void QlrpRegisterAutomationObjects(qlrp::ObjectRegistry& registry);

QLRP_INTERFACE_END
