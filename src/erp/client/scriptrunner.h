#pragma once

// The client's scripted mode as the client sees it: what a run is asked to do, and the
// run itself, which opens a report as a user would and answers, dumps and presses
// instead of a person. Used by automation, support and the tests; runs with a display or
// headless (QT_QPA_PLATFORM=offscreen).

#include "core/export.h"
#include "core/variant.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

QLRP_INTERFACE_BEGIN

class QWidget;

namespace qlrp::erp {

struct ScriptOptions {
    QString pluginPath;
    QString user = QStringLiteral("796");
    QString company = QStringLiteral("REVevi60");
    QString database = QStringLiteral("REVevi60");
    bool omitReserved = false;        // send [user, company, database, window] only
    std::optional<Variant> packet;    // host data packet, sent after the form is shown
    int notifyKind = 0;               // 0: SetData; 5 or 9: Notify with that kind
    QStringList lookupCodes;          // answer lookup windows: rows whose first column matches
    bool lookupGiven = false;         // without it lookup windows are cancelled
    QString dateAnswer;               // answer date windows with this "yyyymmdd"
    QJsonArray steps;                 // the step script, run after the packet (see scriptSyntax)
    QString dumpPath;                 // the form's component tree as JSON
    QString screenshotPath;           // the form as PNG
    QStringList press;                // buttons to press, by component name, in order
    int waitMs = 300;                 // time for the form to react after each step
};

// Runs the script with `hostObject` lent to the plug-in and returns the answer: the
// events received, Execute's result, ResultCode and ResultData, each step's outcome,
// every window answered on the dialog's behalf and every error. The run itself is done
// by the scripted mode's library, loaded on first use; when it cannot be loaded the
// answer says why, with Execute's result -1.
QJsonObject runScript(const ScriptOptions& options, const Variant& hostObject, QWidget* hostWindow = nullptr);

// The scripted mode's library entry, `QlrpRunScript`: runs the script and fills `answer`.
extern "C" {
using QlrpRunScriptFn = void (*)(const ScriptOptions& options, const Variant& hostObject, QWidget* hostWindow,
                                 QJsonObject& answer);
}
// The scripted mode's library (libqlrp_erpscript.so, found where the client's other
// libraries are), loaded once for the process; its entry, or nullptr with the reason in
// `error`. Only the scripted mode loads it: the client's own windows do without the
// component layer the script drives the dialog through.
QlrpRunScriptFn loadScriptRunner(QString* error = nullptr);

// True when the run went as asked: Execute returned 0 and every step succeeded.
bool scriptSucceeded(const QJsonObject& answer);

// The steps a script may hold, as the client's --help shows them.
QString scriptSyntax();

// Lets queued work (shows, closes, deferred deletes) run for about `ms` milliseconds.
void letEventsRun(int ms);

}  // namespace qlrp::erp

QLRP_INTERFACE_END
