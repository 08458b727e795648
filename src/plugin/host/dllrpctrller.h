#pragma once

// The report controller: creates the module form on the first Execute, chains itself
// into the form's show, hide and destroy events so the host hears of them, hands host
// data packets to the form, and keeps the form's result after the form is gone.

#include "core/export.h"
#include "plugin/host/dllbasectrller.h"

#include <QPointer>

#include "core/method.h"

QLRP_INTERFACE_BEGIN

class TfrmBaseGene;

namespace qlrp {

// Class references of the library: the controller class GetController makes and the
// module form class Execute makes. Empty until the library's start-up code sets them.
using TDLLControllerClass = TDLLBaseController* (*)();
using TfrmBaseGeneClass = TfrmBaseGene* (*)();
extern TDLLControllerClass DLLControllerClass;
extern TfrmBaseGeneClass frmBaseGeneClass;
// The plug-in library's own file (its name carries the program code); set by the
// library's start-up. Empty: the file holding the controller code.
extern QString DLLModuleFileName;

// What GetController does: a new controller of DLLControllerClass, or the contract's
// missing-class error.
TDLLBaseController* CreateController();

class TDLLRPCtrller : public TDLLBaseController {
public:
    ~TDLLRPCtrller() override;

    QString GetFormVersion() override;
    qint32 GetFormVisible() override;
    void SetFormVisible(qint16 Value) override;
    quintptr GetFormHandle() override;
    qint32 Execute(Variant Params) override;
    qint32 SetData(Variant Value) override;
    qint32 Notify(qint32 Kind, Variant Value) override;
    Variant ShowFormModal() override;
    void FreeForm() override;
    qint32 GetFormInfo(Variant& Info) override;
    bool IsFormFreed() override;
    void NotifyShow(QObject* Sender) override;
    void NotifyHide(QObject* Sender) override;
    void NotifyDestroy(QObject* Sender) override;

    // ---- Fields after the base ones.
    QPointer<TfrmBaseGene> Form;
    Method PrevOnShow;
    Method PrevOnHide;
    Method PrevOnDestroy;

private:
    qint32 passPacket(const Variant& packet);
    // The handlers this controller installs on its form, made once so that a repeated
    // Execute recognises them.
    Method m_onShow, m_onHide, m_onDestroy;
    bool m_freeing = false;
};

}  // namespace qlrp

QLRP_INTERFACE_END
