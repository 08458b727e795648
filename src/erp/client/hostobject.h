#pragma once

// The host automation object a plug-in borrows, with its counter, validator and lookup-window
// sub-objects.

#include "core/export.h"
#include "core/automation.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

QLRP_INTERFACE_BEGIN

// The automation object the client lends a plug-in ("VantorWorkCenter.Manager") and its
// three sub-objects: the counter (system information and counters, including the
// read-only SQL counter), the validator (master-data checks and queries through the
// catalogue) and the lookup window (F2 lists, phrases, the date window).
//
// Texts and code pages: inside the process every text is a QString, so the database code
// page of the client profile decides only which language the host answers in. Message
// texts come from the message table's column of that code page (936 simplified Chinese,
// 950 traditional Chinese, 437 English); master data goes out as the database stores it,
// and the plug-in's own converter turns it into the interface's script.
//
// The SQL counter (GetCounter "SIMPLESQL", [query, field list], [company, database]
// [, var cut]) runs in the database of the company named, which must be the company's
// own; its limits and guards are those of runCounterQuery (erp/database/sqlcounter.h).
// An answer cut at the row or byte limit keeps its first rows; the optional fourth
// argument, passed by reference, then receives what was cut and why (else ""), and the
// client's log says so too.
//
// Every failure reaches the caller as an AutomationError with a plain text and is also
// written to the client's log ("ERPClient"), so a plug-in that swallows it still leaves
// a trace.
namespace qlrp::erp {

class ErpDatabase;

struct HostSettings {
    QString dbCodePage = QStringLiteral("936");
    int versionType = 1;   // the ERP's product line
    int productId = 1;     // the installed product
    // Where GetFileList finds the server copies of libraries; empty: ClientPath + "Download/".
    QString downloadDir;
    // Bounds of one SQL counter query: it runs on the user-interface thread.
    int sqlMaxRows = 10000;
    qint64 sqlMaxBytes = 16 * 1024 * 1024;
    int sqlTimeoutMs = 10000;
};

// Shared by the host object and its sub-objects.
struct HostContext {
    std::shared_ptr<ErpDatabase> db;
    HostSettings settings;
    QPointer<QWidget> parentWindow;   // owner of the host's windows; may be null
    QStringList helpRequests;         // "module;context" per CallHelp, newest last
    QString lastError;                // the last failure, as logged
};

// The host object over an open ERP database.
DispatchPtr createHostObject(std::shared_ptr<HostContext> context);
std::shared_ptr<HostContext> makeHostContext(std::shared_ptr<ErpDatabase> db, HostSettings settings = {},
                                             QWidget* parentWindow = nullptr);

// Registers "VantorWorkCenter.Manager" in the object registry. Objects it creates share
// `context`; without one they open the default database on first use.
void registerHostObject(std::shared_ptr<HostContext> context = {});

inline constexpr const char* kHostProgId = "VantorWorkCenter.Manager";

}  // namespace qlrp::erp

QLRP_INTERFACE_END
