#pragma once

// Loading a report plug-in and driving it through the controller contract, with nothing it
// throws getting past.

#include "core/export.h"
#include "core/platform.h"
#include "core/variant.h"
#include "plugin/host/dllbasectrller.h"

#include <QList>
#include <QObject>
#include <QString>

QLRP_INTERFACE_BEGIN

class QWidget;

// The client's side of a report plug-in: loads the library, asks it for a controller,
// lends it the host object and the event callback, and drives it. Nothing the plug-in
// throws gets past this class: every failure becomes -1 (or false) and a text in
// errorText(), written to the client's log too.
namespace qlrp::erp {

class PluginHost : public QObject {
    Q_OBJECT
public:
    explicit PluginHost(QObject* parent = nullptr);
    // Frees the controller (and with it the form). The library itself stays loaded for
    // the life of the process: a plug-in's Qt types and statics must outlive every
    // object it handed out, and unloading buys nothing in a desktop client.
    ~PluginHost() override;

    // dlopen the file and call its GetController. False with errorText() on a missing or
    // broken file, a missing export, or a GetController that throws or returns nothing.
    bool load(const QString& libraryPath);
    bool isLoaded() const { return m_controller != nullptr; }
    TDLLBaseController* controller() const { return m_controller; }
    QString libraryPath() const { return m_path; }

    // Sets HostObject and OnHostEvent, then Execute(params). -1 when anything throws.
    int execute(const Variant& hostObject, const Variant& params);
    void setFormVisible(bool visible);
    bool isFormVisible();
    bool isFormFreed();
    QWidget* formWidget();
    int setData(const Variant& packet);
    int notify(int kind, const Variant& packet);
    bool formInfo(Variant& info);
    void freeForm();
    // Deletes the controller now (its form goes with it, raising 304 first).
    void releaseController();

    QList<int> events() const { return m_events; }
    qint32 resultCode() const { return m_resultCode; }
    Variant resultData() const { return m_resultData; }
    bool haveResult() const { return m_haveResult; }
    QString errorText() const { return m_error; }
    QStringList log() const { return m_log; }

    // Every line the client writes about the plug-in; kept for the script's output and
    // written to the "ERPClient" log.
    void logLine(const QString& text);

signals:
    void hostEvent(int code);
    void resultReady(int code, const QString& data);

private:
    static void onHostEvent(void* data, qint32 code, TDLLBaseController* sender);
    void handleEvent(qint32 code, TDLLBaseController* sender);
    void fail(const QString& what);
    template <typename F>
    bool guarded(const QString& what, F&& f);

    QString m_path;
    platform::LibraryHandle m_library = nullptr;
    TDLLBaseController* m_controller = nullptr;
    QList<int> m_events;
    qint32 m_resultCode = 0;
    Variant m_resultData;
    bool m_haveResult = false;
    QString m_error;
    QStringList m_log;
};

// A short name for an event code, for logs.
QString hostEventName(int code);

}  // namespace qlrp::erp

QLRP_INTERFACE_END
