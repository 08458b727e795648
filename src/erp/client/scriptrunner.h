#pragma once

#include "core/variant.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The client's scripted mode: opens a report as a user would, and answers, dumps and
// presses instead of a person. Used by automation, support and the tests; runs with a
// display or headless (QT_QPA_PLATFORM=offscreen).
namespace qlrp::erp {

class PluginHost;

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
    QString dumpPath;                 // the form's component tree as JSON
    QString screenshotPath;           // the form as PNG
    QStringList press;                // buttons to press, by component name, in order
    int waitMs = 300;                 // time for the form to react after each step
};

// Runs the script with `hostObject` lent to the plug-in and returns the answer: the
// events received, Execute's result, ResultCode and ResultData, and every error.
QJsonObject runScript(const ScriptOptions& options, const Variant& hostObject, QWidget* hostWindow = nullptr);

// The component tree of a form: name, class, caption/text, hint, visible, enabled,
// geometry, item texts and the published properties that say a control's style, mode
// and values, for every child.
QJsonObject dumpComponentTree(QWidget* form);

// Lets queued work (shows, closes, deferred deletes) run for about `ms` milliseconds.
void letEventsRun(int ms);

}  // namespace qlrp::erp
