#pragma once

// The option form with job timing: it talks to the ERP's application server object,
// asks it for the user's rights on connecting, and (growing with the timing and
// periodic pages) fills its share of the job's environment.

#include "core/export.h"
#include "plugin/framework/basegene.h"

QLRP_INTERFACE_BEGIN

class TfrmBaseOpt : public TfrmBaseGene {
    Q_OBJECT
public:
    explicit TfrmBaseOpt(QObject* owner = nullptr);

    void DefineProgram() override;
    void PrepareConnection(qlrp::TSocketConnection* Connection) override;
    bool InitializeFromHost(const qlrp::Variant& Params) override;
    // Asks the application server for the user's rights on this program.
    virtual void LoadUserRights();
    bool FillEnvironment(qlrp::Variant& Env, int Count) override;
    // The controls whose values a scheme keeps, as "name.property;" items.
    virtual void ListSchemeFields();
    void AfterRightsApplied() override;

    void FormCreate(QObject* Sender) override;
    // Cancel tells the host that nothing was submitted.
    void btnCancelClick(QObject* Sender) override;
    void btnInsertClick(QObject* Sender) override;

    bool FCloseAfterOk = true;
    QString FNotifyXml;
    int FSQLType = 0;
};

// The application-server object every option form talks to.
inline constexpr const char* kAppServerName = "DevodiVuzuredS.dmDevodiVuzured";

QLRP_INTERFACE_END
