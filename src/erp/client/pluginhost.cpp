/*
 * Loads a report plug-in library, gets its controller through the GetController export and
 * forwards the host's calls to it, catching every exception at that boundary. Until load succeeds,
 * the other calls return neutral values (-1, false, "freed", null) without reaching the plug-in.
 * The plug-in reports its window's life cycle through OnHostEvent, a plain function pointer with
 * this object as its data. handleEvent records each code, captures the result on the destroy event
 * and re-emits both as Qt signals. Each failure is kept as the last error and written both to the
 * in-memory log and to the client's log.
 */
#include "erp/client/pluginhost.h"

#include "core/automation.h"
#include "runtime/logwriter.h"

#include <QFileInfo>
#include <QWidget>

namespace qlrp::erp {

// Codes outside the five known ones give "unknown"; the name is used only in log lines.
QString hostEventName(int code) {
    switch (code) {
    case kHostEventCreated: return QStringLiteral("created");
    case kHostEventShow: return QStringLiteral("show");
    case kHostEventHide: return QStringLiteral("hide");
    case kHostEventDestroy: return QStringLiteral("destroy");
    case kHostEventCustom: return QStringLiteral("custom");
    }
    return QStringLiteral("unknown");
}

PluginHost::PluginHost(QObject* parent) : QObject(parent) {}

// The controller is deleted through guarded, so an exception from the plug-in's destructor is
// logged instead of escaping this destructor.
PluginHost::~PluginHost() { releaseController(); }

void PluginHost::logLine(const QString& text) {
    // Every line is kept in memory as well as written to the "ERPClient" log.
    m_log << text;
    WriteLog(QStringLiteral("ERPClient"), text);
}

void PluginHost::fail(const QString& what) {
    m_error = what;
    logLine(QStringLiteral("error: ") + what);
}

// Runs one call into the plug-in. The contract lets only its two internal errors out,
// but a faulty plug-in must not take the client down with anything else either.
template <typename F>
bool PluginHost::guarded(const QString& what, F&& f) {
    try {
        f();
        return true;
    } catch (const EDLLInternalError& e) {
        // Carriage returns in the plug-in's text become spaces, so the error stays on one log
        // line.
        fail(QStringLiteral("%1: %2").arg(what, e.text().replace(QLatin1Char('\r'), QLatin1Char(' '))));
    } catch (const AutomationError& e) {
        fail(QStringLiteral("%1: %2").arg(what, e.message()));
    } catch (const std::exception& e) {
        fail(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        fail(QStringLiteral("%1: unknown exception").arg(what));
    }
    // Reached only after fail has recorded the error, so false always comes with a logged reason.
    return false;
}

bool PluginHost::load(const QString& libraryPath) {
    // Any previous controller is released and the last error cleared first, so a failed load
    // leaves no controller. m_path holds the path even when loading fails.
    releaseController();
    m_error.clear();
    m_path = libraryPath;
    if (!QFileInfo(libraryPath).isFile()) {
        fail(QStringLiteral("plug-in file %1 does not exist").arg(libraryPath));
        return false;
    }
    QString loaderError;
    m_library = platform::loadLibrary(libraryPath, &loaderError);
    if (!m_library) {
        fail(QStringLiteral("cannot load plug-in %1: %2").arg(libraryPath, loaderError));
        return false;
    }
    auto getController = reinterpret_cast<GetControllerFn>(platform::findExport(m_library, QLRP_GET_CONTROLLER_EXPORT));
    if (!getController) {
        fail(QStringLiteral("plug-in %1 has no export GetController").arg(libraryPath));
        return false;
    }
    TDLLBaseController* c = nullptr;
    // An exception inside GetController and a null return are reported separately.
    if (!guarded(QStringLiteral("GetController"), [&] { c = getController(); })) return false;
    if (!c) {
        fail(QStringLiteral("GetController of %1 returned no controller").arg(libraryPath));
        return false;
    }
    m_controller = c;
    // The static onHostEvent gets this object back as its data pointer and casts it to reach
    // handleEvent.
    m_controller->OnHostEvent.Code = &PluginHost::onHostEvent;
    m_controller->OnHostEvent.Data = this;
    logLine(QStringLiteral("loaded %1").arg(libraryPath));
    return true;
}

void PluginHost::onHostEvent(void* data, qint32 code, TDLLBaseController* sender) {
    static_cast<PluginHost*>(data)->handleEvent(code, sender);
}

void PluginHost::handleEvent(qint32 code, TDLLBaseController* sender) {
    m_events << code;
    logLine(QStringLiteral("event %1 (%2)").arg(code).arg(hostEventName(code)));
    // The result is copied from the sender before hostEvent is emitted, so slots connected to
    // hostEvent already see it. resultReady follows with the data's text form, or its debug text
    // when it has none.
    if (code == kHostEventDestroy && sender) {
        m_resultCode = sender->ResultCode;
        m_resultData = sender->ResultData;
        m_haveResult = true;
        logLine(QStringLiteral("result code %1, data %2").arg(m_resultCode).arg(m_resultData.debugText()));
    }
    emit hostEvent(code);
    if (code == kHostEventDestroy && sender) {
        bool ok = false;
        const QString text = m_resultData.toString(&ok);
        emit resultReady(m_resultCode, ok ? text : m_resultData.debugText());
    }
}

int PluginHost::execute(const Variant& hostObject, const Variant& params) {
    if (!m_controller) {
        fail(QStringLiteral("Execute: no plug-in loaded"));
        return -1;
    }
    int result = -1;
    // The host object is handed over before Execute, so the plug-in can use it during that call.
    // -1 also stands for an exception or a missing controller.
    m_controller->HostObject = hostObject;
    if (!guarded(QStringLiteral("Execute"), [&] { result = m_controller->Execute(params); })) return -1;
    logLine(QStringLiteral("Execute returned %1").arg(result));
    return result;
}

void PluginHost::setFormVisible(bool visible) {
    if (m_controller) guarded(QStringLiteral("SetFormVisible"), [&] { m_controller->SetFormVisible(visible ? 1 : 0); });
}

bool PluginHost::isFormVisible() {
    qint32 v = 0;
    // v stays 0 when the call throws, so a failure reads as not visible.
    if (m_controller) guarded(QStringLiteral("GetFormVisible"), [&] { v = m_controller->GetFormVisible(); });
    return v != 0;
}

bool PluginHost::isFormFreed() {
    bool freed = true;
    // With no controller, or a failing call, the form counts as freed.
    if (m_controller) guarded(QStringLiteral("IsFormFreed"), [&] { freed = m_controller->IsFormFreed(); });
    return freed;
}

QWidget* PluginHost::formWidget() {
    quintptr handle = 0;
    if (m_controller) guarded(QStringLiteral("GetFormHandle"), [&] { handle = m_controller->GetFormHandle(); });
    // The plug-in returns a native window id; QWidget::find gives null when no widget of this
    // process has that id.
    return handle ? QWidget::find(WId(handle)) : nullptr;
}

int PluginHost::setData(const Variant& packet) {
    if (!m_controller) return -1;
    int r = -1;
    // SetData reads the packet from element 1 of what it gets.
    const Variant value = Variant::arrayOf({Variant(), packet});
    // A thrown exception leaves r at -1, which is still logged.
    guarded(QStringLiteral("SetData"), [&] { r = m_controller->SetData(value); });
    logLine(QStringLiteral("SetData returned %1").arg(r));
    return r;
}

int PluginHost::notify(int kind, const Variant& packet) {
    if (!m_controller) return -1;
    int r = -1;
    guarded(QStringLiteral("Notify"), [&] { r = m_controller->Notify(kind, packet); });
    logLine(QStringLiteral("Notify(%1) returned %2").arg(kind).arg(r));
    return r;
}

bool PluginHost::formInfo(Variant& info) {
    qint32 r = -1;
    if (m_controller) guarded(QStringLiteral("GetFormInfo"), [&] { r = m_controller->GetFormInfo(info); });
    // Only 0 counts as success; info is whatever the plug-in wrote into it.
    return r == 0;
}

void PluginHost::freeForm() {
    if (m_controller) guarded(QStringLiteral("FreeForm"), [&] { m_controller->FreeForm(); });
}

void PluginHost::releaseController() {
    if (!m_controller) return;
    TDLLBaseController* c = m_controller;
    guarded(QStringLiteral("freeing the controller"), [&] { delete c; });
    // The pointer is cleared even when the delete throws, so the controller is never deleted
    // twice.
    m_controller = nullptr;
}

}  // namespace qlrp::erp
