/*
 * Implements the report controller that a host gets through GetController. CreateController calls
 * the registered DLLControllerClass, which the start-up lambda below sets to make a TDLLRPCtrller
 * unless something set it earlier. Execute creates the module form through frmBaseGeneClass on
 * first use and passes it the library file name and the host object. It also installs the
 * controller's own show, hide and destroy handlers, keeping the form's previous ones and calling
 * them first. SetData and Notify forward packets to the form. NotifyDestroy saves the form's
 * result code and data and clears Form, after which the Get methods return their empty values.
 */
#include "plugin/host/dllrpctrller.h"

#include "core/platform.h"
#include "plugin/framework/basegene.h"

#include <dlfcn.h>

namespace qlrp {

TDLLControllerClass DLLControllerClass = nullptr;
TfrmBaseGeneClass frmBaseGeneClass = nullptr;
QString DLLModuleFileName;

namespace {
// The controller's unit registers its class when the library loads.
const bool kRegistered = [] {
    // An earlier registration is left in place. The static initialiser's result only forces this
    // to run when the library loads.
    if (!DLLControllerClass) DLLControllerClass = []() -> TDLLBaseController* { return new TDLLRPCtrller; };
    return true;
}();

// The file this code was loaded from: the plug-in library, whose name carries the
// program code.
QString ownModuleFileName() {
    // A name set by the library's start-up wins. Otherwise dladdr on this function's own address
    // finds the loaded file, and an empty string results when that fails.
    if (!DLLModuleFileName.isEmpty()) return DLLModuleFileName;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownModuleFileName), &info) && info.dli_fname)
        return QString::fromLocal8Bit(info.dli_fname);
    return {};
}
}  // namespace

TDLLBaseController* CreateController() {
    if (!DLLControllerClass) throw EDLLControllerClassMissing();
    return DLLControllerClass();
}

TDLLRPCtrller::~TDLLRPCtrller() {
    if (Form) FreeForm();
}

QString TDLLRPCtrller::GetFormVersion() { return Form ? Form->FFormVersion : QString(); }

// -1 when the form exists and is visible; 0 when it is hidden or there is no form.
qint32 TDLLRPCtrller::GetFormVisible() { return Form && Form->isVisible() ? -1 : 0; }

void TDLLRPCtrller::SetFormVisible(qint16 Value) {
    if (!Form) return;
    Form->SetVisible(Value != 0);
    if (Value != 0) {
        if (Form->isMinimized()) Form->showNormal();
        Form->raise();
        Form->activateWindow();
    }
}

quintptr TDLLRPCtrller::GetFormHandle() { return Form ? quintptr(Form->winId()) : 0; }

qint32 TDLLRPCtrller::Execute(Variant Params) {
    qint32 result = -1;
    if (!Form) {
        if (!frmBaseGeneClass) throw EDLLFormClassMissing();
        Form = frmBaseGeneClass();
        Form->SetLibraryFileName(ownModuleFileName());
        Form->FHostObject = HostObject;
        NotifyCreated();
        // Form is a QPointer, so a form destroyed during NotifyCreated leaves it null here.
        if (!Form) return -1;
    }
    if (!m_onShow) {
        m_onShow = Method([this](QObject* s, VariantList&) { NotifyShow(s); }, this);
        m_onHide = Method([this](QObject* s, VariantList&) { NotifyHide(s); }, this);
        m_onDestroy = Method([this](QObject* s, VariantList&) { NotifyDestroy(s); }, this);
    }
    // The handlers are made only once, so this comparison can tell whether the form already
    // carries them. A repeated Execute therefore does not overwrite the saved previous handlers
    // with the controller's own.
    if (!(Form->GetOnShow() == m_onShow)) {
        PrevOnShow = Form->GetOnShow();
        Form->SetOnShow(m_onShow);
        PrevOnHide = Form->GetOnHide();
        Form->SetOnHide(m_onHide);
        PrevOnDestroy = Form->GetOnDestroy();
        Form->SetOnDestroy(m_onDestroy);
    }
    if (Form->InitializeFromHost(Params)) result = 0;
    return result;
}

qint32 TDLLRPCtrller::passPacket(const Variant& packet) {
    try {
        Form->ApplyHostData(Variant::arrayOf({true, packet}));
        return 0;
    } catch (...) {
        return -1;
    }
}

qint32 TDLLRPCtrller::SetData(Variant Value) {
    if (!Form || !Value.isArray()) return -1;
    try {
        // Only a one-dimensional array whose bounds include 1 passes, e.g. bounds 0..2 or 1..1;
        // element 1 is the packet.
        if (Value.dimCount() != 1 || Value.lowBound(1) > 1 || Value.highBound(1) < 1) return -1;
        return passPacket(Value[1]);
    } catch (...) {
        return -1;
    }
}

qint32 TDLLRPCtrller::Notify(qint32 Kind, Variant Value) {
    if (!Form || (Kind != 5 && Kind != 9)) return -1;
    return passPacket(Value);
}

Variant TDLLRPCtrller::ShowFormModal() {
    if (!Form) return Variant(2);
    return Variant(Form->ShowModal());
}

void TDLLRPCtrller::FreeForm() {
    // m_freeing blocks re-entry while Free runs.
    if (!Form || Form->IsDestroying() || m_freeing) return;
    m_freeing = true;
    Form->Free();
    m_freeing = false;
}

qint32 TDLLRPCtrller::GetFormInfo(Variant& Info) {
    if (!Form) return -1;
    Info = Variant::arrayOf({Form->FUserID, Form->FCompanyID, Form->FProgramCode, Form->FProgramName});
    return 0;
}

bool TDLLRPCtrller::IsFormFreed() { return !Form; }

void TDLLRPCtrller::NotifyShow(QObject* Sender) {
    if (PrevOnShow) PrevOnShow(Sender);
    TDLLBaseController::NotifyShow(Sender);
}

void TDLLRPCtrller::NotifyHide(QObject* Sender) {
    if (PrevOnHide) PrevOnHide(Sender);
    TDLLBaseController::NotifyHide(Sender);
}

void TDLLRPCtrller::NotifyDestroy(QObject* Sender) {
    if (Form) {
        ResultCode = Form->FResultCode;
        ResultData = Form->FResultData;
        if (PrevOnDestroy) PrevOnDestroy(Sender);
        TDLLBaseController::NotifyDestroy(Sender);
    }
    Form = nullptr;
}

}  // namespace qlrp
