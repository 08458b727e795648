/*
 * Client side of the scripted mode: loads the scripted mode's library once, calls its entry to do
 * the run, judges the answer, and gives the step help text and the event pump that steps use.
 * runScript goes through loadScriptRunner; when the library or its entry is missing, the answer
 * holds only the error and an execute of -1, which scriptSucceeded counts as failure. letEventsRun
 * also runs deferred deletes on each pass, since the scripted run may not be inside a running
 * event loop.
 */
#include "erp/client/scriptrunner.h"

#include "core/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMutex>
#include <QThread>

namespace qlrp::erp {

void letEventsRun(int ms) {
    QElapsedTimer t;
    t.start();
    // A do-while, so even 0 ms gives one pass of events.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Outside a running event loop deferred deletes wait for one; a closing form
        // must go now so that its result reaches the host.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Sleeps only while time is left, so the last pass does not overshoot by the sleep.
        if (t.elapsed() < ms) QThread::msleep(5);
    } while (t.elapsed() < ms);
}

QlrpRunScriptFn loadScriptRunner(QString* error) {
    // Both are static: a found entry is cached for the process, while a failed load is not cached,
    // so a later call tries again.
    static QMutex mutex;
    static QlrpRunScriptFn entry = nullptr;
    QMutexLocker lock(&mutex);
    if (entry) return entry;
    // Found the way the application server's library is: beside the program's libraries.
    const QString path = platform::productLibraryPath(QStringLiteral("libqlrp_erpscript.so"));
    QString loaderError;
    platform::LibraryHandle lib = platform::loadLibrary(path, &loaderError);
    if (!lib) {
        if (error) *error = QStringLiteral("cannot load the scripted mode's library %1: %2").arg(path, loaderError);
        return nullptr;
    }
    // The library stays loaded for the life of the process, as the plug-ins do.
    entry = reinterpret_cast<QlrpRunScriptFn>(platform::findExport(lib, "QlrpRunScript"));
    if (!entry && error) *error = QStringLiteral("%1 exports no QlrpRunScript").arg(path);
    return entry;
}

QJsonObject runScript(const ScriptOptions& options, const Variant& hostObject, QWidget* hostWindow) {
    QString error;
    const QlrpRunScriptFn run = loadScriptRunner(&error);
    if (!run) return QJsonObject{{QStringLiteral("errors"), QJsonArray{error}}, {QStringLiteral("execute"), -1}};
    QJsonObject answer;
    // The library fills the answer itself.
    run(options, hostObject, hostWindow, answer);
    return answer;
}

bool scriptSucceeded(const QJsonObject& answer) {
    // A missing "execute" reads as -1 and fails the run.
    if (answer.value(QStringLiteral("execute")).toInt(-1) != 0) return false;
    // No "steps" array means no step fails; a step whose "ok" is missing or not true counts as
    // failed.
    for (const QJsonValue& s : answer.value(QStringLiteral("steps")).toArray())
        if (!s.toObject().value(QStringLiteral("ok")).toBool()) return false;
    return true;
}

QString scriptSyntax() {
    // Lists the same verbs as the stepVerbs table; a verb added there needs its line here.
    return QStringLiteral(
        "Steps (--steps FILE: a JSON array, run in order once the dialog shows; names of\n"
        "components and properties in any letter case):\n"
        "  {\"set\": \"sp01.BeginEdit.Text\", \"value\": \"C00001\"}  set a published property\n"
        "  {\"focus\": \"ed05\"}                 give a control the focus\n"
        "  {\"key\": \"Enter\"}                  a key to the focused control (Escape, F2, Tab, Shift+Tab...)\n"
        "  {\"text\": \"C00001\"}                type characters into the focused control\n"
        "  {\"press\": \"btnOpen\"}              press a button\n"
        "  {\"select\": \"lstCondition\", \"item\": \"A\"}  select a list item by caption\n"
        "  {\"page\": 1} or {\"page\": \"tsOption2\", \"control\": \"pgOption\"}  switch page as a click does\n"
        "  {\"input\": \"text\"}                 answer the next input box\n"
        "  {\"message\": \"Yes\"}                answer the next message with that button\n"
        "  {\"lookup\": [\"C00001\"]}            answer the next lookup window ([] cancels)\n"
        "  {\"date\": \"20240131\"}              answer the next date window (\"\" cancels)\n"
        "  {\"form\": \"btnOK\", \"fill\": {\"edName.Text\": \"x\"}}  answer the next other window\n"
        "  {\"dump\": \"tree.json\"}  {\"screenshot\": \"page.png\"}\n"
        "  {\"close\": \"OK\"|\"Cancel\"|\"Escape\"}  end the dialog\n"
        "  {\"reopen\": true}                  free the controller, open the program again\n"
        "  {\"wait\": 500}                     let the dialog work for that many milliseconds\n"
        "An answer may add \"screenshot\": \"file.png\" to photograph its window first.\n"
        "Windows without a queued answer are cancelled (messages: Cancel, else No, else OK).\n"
        "Each step's outcome is in \"steps\"; the exit code is 0 when Execute returned 0 and\n"
        "every step succeeded.");
}

}  // namespace qlrp::erp
