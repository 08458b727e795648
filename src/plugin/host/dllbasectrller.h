#pragma once

// The contract between the ERP client and a report plug-in. The client and every plug-in
// compile against this one declaration: the client calls the controller's operations by
// their position in the virtual table and reads and writes its fields directly, so the
// order of both below is fixed. Append, never insert or reorder.
//
// What a plug-in must do:
//  - export `GetController` (extern "C", by name) returning a new controller of its own
//    class derived from TDLLBaseController; every call returns a new instance and the
//    plug-in keeps no reference to it. If the plug-in has no controller class to make,
//    it throws EDLLControllerClassMissing, the one exception GetController lets out;
//  - implement the eleven pure operations; Execute may throw EDLLFormClassMissing when the
//    plug-in has no form class, and no operation lets any other exception reach the host;
//  - raise the host events only through RaiseHostEvent, which calls OnHostEvent when it is
//    set (a descendant may filter or translate events by overriding RaiseHostEvent);
//  - never touch HostReserved; write ResultCode and ResultData before raising 304.
//
// What the host does: load the library, call GetController, fill HostObject and
// OnHostEvent, call Execute with [user, company, database name, host window, reserved],
// then SetFormVisible or ShowFormModal, queries, SetData/Notify, and finally delete the
// controller (the destructor is virtual and runs in the plug-in, which frees its form).
// The host keeps the library loaded while any controller it made lives.
//
// Everything that crosses the boundary is a qlrp::Variant (automation objects travel as
// DispatchPtr inside one). Both sides link the shared core library, so they see one
// object registry and one Variant implementation.

#include "core/export.h"
#include "core/exception.h"
#include "core/variant.h"

#include <QString>
#include <QtGlobal>

QLRP_INTERFACE_BEGIN

class QObject;

namespace qlrp {

class TDLLBaseController;

// Event codes the controller raises to the host.
inline constexpr qint32 kHostEventCreated = 256;  // the form was created, before its initialization
inline constexpr qint32 kHostEventShow = 272;     // the form was shown
inline constexpr qint32 kHostEventHide = 288;     // the form was hidden
inline constexpr qint32 kHostEventDestroy = 304;  // the form is going; ResultCode/ResultData are final
inline constexpr qint32 kHostEventCustom = 320;   // raised only by NotifyCustom

// The host's event callback as code and data: a plain function and the object it belongs
// to. A C function pointer and a void* mean the same in the host and in a dlopen'ed
// library, whatever either was built with, and the pair can be compared and copied like
// the method pointer the host installs. The library calls Code(Data, EventCode, Sender)
// with the controller as Sender. The callback counts as empty when Code is null.
struct THostEventMethod {
    using CodeFn = void (*)(void* data, qint32 eventCode, TDLLBaseController* sender);
    CodeFn Code = nullptr;
    void* Data = nullptr;

    bool isAssigned() const { return Code != nullptr; }
};

// The two internal errors that may travel from the plug-in to the host. Each carries
// the exact text the host shows and logs.
class EDLLInternalError : public Exception {
public:
    using Exception::Exception;
    QString text() const { return QString::fromUtf8(what()); }
};

// GetController found no controller class registered in the library.
class EDLLControllerClassMissing : public EDLLInternalError {
public:
    EDLLControllerClassMissing()
        : EDLLInternalError("QMR DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible") {}
};

// Execute found no form class registered in the library.
class EDLLFormClassMissing : public EDLLInternalError {
public:
    EDLLFormClassMissing()
        : EDLLInternalError("QMR DLL Internal Error :\rNot Assign \"frmBaseGeneClass\" varible") {}
};

class TDLLBaseController {
public:
    TDLLBaseController() = default;
    TDLLBaseController(const TDLLBaseController&) = delete;
    TDLLBaseController& operator=(const TDLLBaseController&) = delete;

    // ---- Virtual operations, in table order (slots 0..17) ----
    // 1. The form's version text; empty with no form.
    virtual QString GetFormVersion() = 0;
    // 2. -1 when the form is visible, else 0 (also with no form).
    virtual qint32 GetFormVisible() = 0;
    // 3. Any non-zero Value shows the form (restored and brought to the front), 0 hides it.
    virtual void SetFormVisible(qint16 Value) = 0;
    // 4. The form's native window id (QWidget::winId), 0 with no form.
    virtual quintptr GetFormHandle() = 0;
    // 5. Params = [user, company, database name, host window, reserved]; 0 success, -1 failure.
    virtual qint32 Execute(Variant Params) = 0;
    // 6. Host data packet in Value[1]; 0 accepted, -1 not.
    virtual qint32 SetData(Variant Value) = 0;
    // 7. Kinds 5 and 9 carry a host data packet; 0 accepted, -1 not.
    virtual qint32 Notify(qint32 Kind, Variant Value) = 0;
    // 8. The modal result as an integer in a Variant; 2 (cancel) with no form.
    virtual Variant ShowFormModal() = 0;
    // 9. Frees the form if there is one.
    virtual void FreeForm() = 0;
    // 10. Info := [user, company, program code, program name]; 0 filled, -1 with no form.
    virtual qint32 GetFormInfo(Variant& Info) = 0;
    // 11. True (1) when there is no form.
    virtual bool IsFormFreed() = 0;
    // 12..16. Each raises its event; Show/Hide/Destroy have the shape of a form
    // notification handler so a controller can install them on its form directly.
    virtual void NotifyCreated() { RaiseHostEvent(kHostEventCreated); }
    virtual void NotifyShow(QObject* Sender) {
        (void)Sender;
        RaiseHostEvent(kHostEventShow);
    }
    virtual void NotifyHide(QObject* Sender) {
        (void)Sender;
        RaiseHostEvent(kHostEventHide);
    }
    virtual void NotifyDestroy(QObject* Sender) {
        (void)Sender;
        RaiseHostEvent(kHostEventDestroy);
    }
    virtual void NotifyCustom() { RaiseHostEvent(kHostEventCustom); }
    // 17. Calls OnHostEvent when it is set; whatever the host's handler throws travels on
    // to the caller of the operation that raised the event.
    virtual void RaiseHostEvent(qint32 EventCode) {
        if (!OnHostEvent.isAssigned()) return;
        OnHostEvent.Code(OnHostEvent.Data, EventCode, this);
    }
    // 18. Keeps the slot so operations added later keep their positions.
    virtual void SpareOperation() {}
    // After the operations, so that they keep slots 0..17. Runs the plug-in's own
    // destructor, which frees its form.
    virtual ~TDLLBaseController() = default;

    // ---- Fields, in contract order ----
    qint32 HostReserved = 0;           // the host's; a plug-in never reads or writes it
    Variant HostObject;                // the host's automation object, set before Execute
    qint32 ResultCode = 0;             // 1 job submitted, 2 cancelled; final at event 304
    Variant ResultData;                // e.g. the job key; final at event 304
    THostEventMethod OnHostEvent;      // may be empty
};

}  // namespace qlrp

// The library's one export. The name is looked up with dlsym, so it is not mangled.
extern "C" {
using GetControllerFn = qlrp::TDLLBaseController* (*)();
}
#define QLRP_GET_CONTROLLER_EXPORT "GetController"

QLRP_INTERFACE_END
