/*
 * Runs one scripted session against a report plug-in and returns everything it saw as one JSON
 * object. run points the host-window hook, the modal hook and the exception handler at this
 * session, then opens the plug-in and optionally sends a packet. It then runs the steps, writes
 * the dump and the screenshot, and presses the listed components. Last it frees the form and the
 * controller and puts back the earlier hooks. runStep picks exactly one verb per step, checks the
 * form or component that verb needs, and turns any exception into the step's error. Problems
 * gather in m_errors, and every line goes to the host's log.
 */
#include "erp/client/script/scriptsession.h"

#include "erp/client/hostwindows.h"
#include "erp/client/script/componentdump.h"
#include "erp/client/script/components.h"
#include "erp/client/script/scriptverbs.h"
#include "core/variantjson.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QWidget>

namespace qlrp::erp {

ScriptSession::ScriptSession(const ScriptOptions& o, const Variant& hostObject, QWidget* hostWindow)
    : m_o(o), m_hostObject(hostObject), m_hostWindow(hostWindow), m_answers(o, m_host) {}

void ScriptSession::error(const QString& e) {
    m_errors.append(e);
    m_host.logLine(QStringLiteral("script: ") + e);
}

int ScriptSession::open() {
    if (!m_host.load(m_o.pluginPath)) return -1;
    // The bounds are 0..3, or 0..4 when the reserved empty string in the fifth slot is kept. Index
    // 3 carries the host window's native id, or 0 without a window.
    Variant params = Variant::array(0, m_o.omitReserved ? 3 : 4);
    params[0] = m_o.user;
    params[1] = m_o.company;
    params[2] = m_o.database;
    params[3] = qint64(m_hostWindow ? m_hostWindow->winId() : 0);
    if (!m_o.omitReserved) params[4] = QString();
    const int r = m_host.execute(m_hostObject, params);
    // The form is shown only when Execute left one alive.
    if (!m_host.isFormFreed()) m_host.setFormVisible(true);
    letEventsRun(m_o.waitMs);
    return r;
}

QJsonObject ScriptSession::runStep(int number, const QJsonValue& step) {
    QJsonObject outcome{{QStringLiteral("step"), number}};
    const StepVerb* verb = nullptr;
    QString problem;
    if (!step.isObject()) {
        problem = QStringLiteral("a step is a JSON object such as {\"press\": \"btnOk\"}");
    } else {
        QList<const StepVerb*> found;
        for (const StepVerb& v : stepVerbs())
            if (step.toObject().contains(QLatin1String(v.name))) found << &v;
        // An answer may photograph its window: there "screenshot" is a parameter.
        if (found.size() == 2 && found.first()->answer && qstrcmp(found.last()->name, "screenshot") == 0) found.removeLast();
        if (found.size() > 1)
            problem = QStringLiteral("a step does one thing: \"%1\" or \"%2\"").arg(QLatin1String(found[0]->name), QLatin1String(found[1]->name));
        else if (found.size() == 1) verb = found.first();
        if (!verb && problem.isEmpty())
            problem = QStringLiteral("unknown step %1 (steps: %2)")
                          .arg(QString::fromUtf8(QJsonDocument(step.toObject()).toJson(QJsonDocument::Compact)),
                               stepVerbNames().join(QStringLiteral(", ")));
    }
    if (verb) outcome[QStringLiteral("do")] = QLatin1String(verb->name);
    if (problem.isEmpty()) {
        // Exceptions raised while this step runs are those appended after this count. They are
        // reported under this step alone.
        const qsizetype raisedBefore = m_raised.size();
        const QJsonObject s = step.toObject();
        const QJsonValue arg = s.value(QLatin1String(verb->name));
        StepCall call{*this, s, arg, arg.toString(), outcome};
        try {
            // The form and the component are stored in call as they are checked, so the handler
            // receives them already resolved.
            if (verb->needs != StepVerb::Nothing && !(call.form = form())) problem = QStringLiteral("the dialog is closed");
            else if (verb->needs == StepVerb::Component && !(call.component = findComponentPath(call.form, call.target)))
                problem = QStringLiteral("the dialog has no component \"%1\"").arg(call.target);
            else problem = verb->handler(call);
        } catch (const std::exception& e) {
            problem = QStringLiteral("failed: %1").arg(QString::fromUtf8(e.what()));
        } catch (...) {
            problem = QStringLiteral("failed with an unknown exception");
        }
        if (m_raised.size() > raisedBefore)
            outcome[QStringLiteral("raised")] = QJsonArray::fromStringList(m_raised.mid(raisedBefore));
    }
    outcome[QStringLiteral("ok")] = problem.isEmpty();
    if (!problem.isEmpty()) {
        outcome[QStringLiteral("error")] = problem;
        m_host.logLine(QStringLiteral("script: step %1: %2").arg(number).arg(problem));
    }
    return outcome;
}

QJsonObject ScriptSession::run() {
    QJsonObject out;
    // The script stands in for the person at the host's windows and at the dialog's own
    // modal windows (messages, input boxes, the plug-in's smaller dialogs).
    setDialogHook([this](QDialog& d) { return m_answers.answerHostWindow(d); });
    // The previous hooks are kept and restored after the run, even when the load fails.
    vcl::ModalHook previousModal = vcl::SetModalHook([this](TForm* f) { return m_answers.answerForm(f); });
    vcl::ExceptionHandler previousHandler = vcl::SetExceptionHandler([this](const QString& m) {
        m_raised << m;
        m_host.logLine(QStringLiteral("exception in the dialog: ") + m);
    });

    out[QStringLiteral("plugin")] = m_o.pluginPath;
    const int executeResult = open();
    if (m_host.isLoaded()) {
        if (m_o.packet) {
            // A notifyKind of 0 sends the packet through SetData. Any other value sends it through
            // Notify with that kind.
            const int r = m_o.notifyKind == 0 ? m_host.setData(*m_o.packet) : m_host.notify(m_o.notifyKind, *m_o.packet);
            out[m_o.notifyKind == 0 ? QStringLiteral("setData") : QStringLiteral("notify")] = r;
            letEventsRun(m_o.waitMs);
        }
        Variant info;
        if (m_host.formInfo(info)) out[QStringLiteral("formInfo")] = variantToJson(info);

        QJsonArray steps;
        for (int i = 0; i < m_o.steps.size(); ++i) steps.append(runStep(i + 1, m_o.steps.at(i)));

        if (!m_o.dumpPath.isEmpty()) {
            if (const QString e = writeDump(form(), m_o.dumpPath); !e.isEmpty()) error(e);
            else out[QStringLiteral("dump")] = QFileInfo(m_o.dumpPath).absoluteFilePath();
        }
        if (!m_o.screenshotPath.isEmpty()) {
            if (const QString e = writeScreenshot(form(), m_o.screenshotPath); !e.isEmpty()) error(e);
            else out[QStringLiteral("screenshot")] = QFileInfo(m_o.screenshotPath).absoluteFilePath();
        }
        for (const QString& name : m_o.press) {
            QWidget* f = form();
            QObject* c = f ? findComponentPath(f, name) : nullptr;
            if (!c) {
                error(QStringLiteral("the form has no component \"%1\" to press").arg(name));
                continue;
            }
            if (const QString e = pressComponent(c, name); !e.isEmpty()) error(e);
            letEventsRun(m_o.waitMs);
        }
        // The host ends the report: a form still open goes, and its result with it.
        if (!m_host.isFormFreed()) m_host.freeForm();
        letEventsRun(20);
        m_host.releaseController();

        // An answer no window asked for means the script expected a window that never came.
        for (const WindowAnswer& a : m_answers.answers()) {
            // Answers are checked only after the controller is released, so windows that appeared
            // during teardown count as used. An unused answer tied to step 3 turns step 3 into a
            // failure. Answers with no valid step number are skipped.
            const QString problem = !a.used ? QStringLiteral("no window asked for this answer") : a.problem;
            if (problem.isEmpty() || a.step < 1 || a.step > steps.size()) continue;
            QJsonObject s = steps.at(a.step - 1).toObject();
            s[QStringLiteral("ok")] = false;
            s[QStringLiteral("error")] = problem;
            steps[a.step - 1] = s;
        }
        if (!m_o.steps.isEmpty()) out[QStringLiteral("steps")] = steps;
    }
    setDialogHook({});
    vcl::SetModalHook(previousModal);
    vcl::SetExceptionHandler(previousHandler);

    QJsonArray events, eventNames;
    for (int e : m_host.events()) {
        events.append(e);
        eventNames.append(hostEventName(e));
    }
    out[QStringLiteral("execute")] = executeResult;
    out[QStringLiteral("events")] = events;
    out[QStringLiteral("eventNames")] = eventNames;
    out[QStringLiteral("haveResult")] = m_host.haveResult();
    out[QStringLiteral("resultCode")] = m_host.resultCode();
    out[QStringLiteral("resultData")] = variantToJson(m_host.resultData());
    out[QStringLiteral("windows")] = m_answers.windows();
    for (const QString& r : m_raised) m_errors.append(QStringLiteral("exception in the dialog: ") + r);
    // A host failure, such as a failed load, is added to the front of the errors unless the same
    // text is already listed.
    if (!m_host.errorText().isEmpty() && !m_errors.contains(m_host.errorText())) m_errors.prepend(m_host.errorText());
    out[QStringLiteral("errors")] = m_errors;
    out[QStringLiteral("log")] = QJsonArray::fromStringList(m_host.log());
    return out;
}

}  // namespace qlrp::erp

// The library's entry, found by the client with dlsym when it runs in scripted mode.
extern "C" QLRP_EXPORT void QlrpRunScript(const qlrp::erp::ScriptOptions& options, const qlrp::Variant& hostObject,
                                            QWidget* hostWindow, QJsonObject& answer) {
    // The session and its hooks exist only for this call; the caller keeps just the JSON answer.
    qlrp::erp::ScriptSession session(options, hostObject, hostWindow);
    answer = session.run();
}
