#pragma once

// The option form with job timing: it talks to the ERP's application server object,
// asks it for the user's rights on connecting, offers on the system page when the job
// runs (queued, at once, at a moment), the notification switch and the two ways of
// confirming, and fills its share of the job's environment.

#include "core/export.h"
#include "plugin/framework/basegene.h"

QLRP_INTERFACE_BEGIN

class TBitBtn;

class TfrmBaseOpt : public TfrmBaseGene {
    Q_OBJECT
public:
    explicit TfrmBaseOpt(QObject* owner = nullptr);

    void ArrangeSystemPage() override;
    void DefineProgram() override;
    void PrepareConnection(qlrp::TSocketConnection* Connection) override;
    bool InitializeFromHost(const qlrp::Variant& Params) override;
    // Asks the application server for the user's rights on this program.
    virtual void LoadUserRights();
    bool FillEnvironment(qlrp::Variant& Env, int Count) override;
    void SetRequiredFields(const QString& List) override;
    void F2Lookup(int Key, QObject* Control) override;
    // The controls whose values a scheme keeps, as "name.property;" items.
    virtual void ListSchemeFields();
    void AfterRightsApplied() override;
    // The machine's name for the application server's log of direct queries.
    QString GetComputerNameText() const;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    // Cancel tells the host that nothing was submitted.
    void btnCancelClick(QObject* Sender) override;
    void btnInsertClick(QObject* Sender) override;
    // Background processing: the job request goes to the application server.
    void btnOkClick(QObject* Sender) override;
    void rdoQueueClick(QObject* Sender);
    void rdoExceptTimeClick(QObject* Sender);
    void edDateEnter(QObject* Sender);
    void edDateExit(QObject* Sender);
    void btnSpdClick(QObject* Sender);
    void miOKExitClick(QObject* Sender);
    void miOKNoExitClick(QObject* Sender);
    void chkNotifyClick(QObject* Sender);
    void btnNotifyClick(QObject* Sender);

    // Sends the collected request with Request; the key, or "ERROR" with ErrorDescript
    // in `error` when the server refused it or the call failed.
    QString SendRequest(QString& error);
    // Joins the required-field parts (base, cycle, range, time) and registers them.
    void ComposeRequiredFields(bool WithBase);
    // The receivers document a ticked notification box starts with: the user alone.
    static QString DefaultNotifyXml(const QString& UserID);

    bool FCloseAfterOk = true;
    QString FRequiredTime;
    QString FRequiredCycle;
    QString FRequiredRange;
    QString FRequiredBase;
    QString FNotifyXml;
    QString FStartupPortal;
    QString FPortalAddress;
    int FSQLType = 0;

protected:
    bool IsPeriodDown() const;
    // Places a control of the system page (-1 keeps that measure) and sets a tab order.
    void PlaceControl(const QString& Name, int Left, int Top, int Width = -1, int Height = -1);
    void SetControlTabOrder(const QString& Name, int Order);
    // Last step of arranging the system page: room for group titles, nothing cut off.
    void MakeRoomForTitles();
    // Gives the OK button the picture of closing (true) or staying open (false).
    void SetOkGlyph(bool Close);

private:
    bool m_composing = false;
};

// The application-server object every option form talks to.
inline constexpr const char* kAppServerName = "DevodiVuzuredS.dmDevodiVuzured";

QLRP_INTERFACE_END
