#pragma once

// One scripted run: opens the report through the plug-in host as the client does, sends
// the host data packet, runs the steps, dumps, photographs and presses as asked, ends the
// report and gathers the answer (events, results, every step's outcome, every window
// answered, every error).

#include "core/export.h"
#include "erp/client/pluginhost.h"
#include "erp/client/script/windowanswers.h"
#include "erp/client/scriptrunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

QLRP_INTERFACE_BEGIN

namespace qlrp::erp {

class ScriptSession {
public:
    ScriptSession(const ScriptOptions& o, const Variant& hostObject, QWidget* hostWindow);

    QJsonObject run();

    // What the steps work with.
    const ScriptOptions& options() const { return m_o; }
    PluginHost& host() { return m_host; }
    WindowAnswers& answers() { return m_answers; }
    QWidget* form() { return m_host.formWidget(); }
    // Loads the plug-in and runs Execute with the script's user, company and database;
    // Execute's result, -1 when the plug-in cannot be loaded.
    int open();
    // Lets the dialog react to a step for the script's wait time.
    void settle() const { letEventsRun(m_o.waitMs); }

private:
    void error(const QString& e);
    QJsonObject runStep(int number, const QJsonValue& step);

    const ScriptOptions& m_o;
    Variant m_hostObject;
    QWidget* m_hostWindow;
    PluginHost m_host;
    WindowAnswers m_answers;
    QJsonArray m_errors;
    QStringList m_raised;  // exceptions the dialog's handlers let through
};

}  // namespace qlrp::erp

QLRP_INTERFACE_END
