#pragma once

// The frame of every report or batch program dialog: the host context (parameters, the
// host's automation object and the services behind it), the program's identity, the
// application-server connection, the scheme list beside the option pages, the keyboard,
// field checks, messages, and the collection of the job's parameters from descendants
// through a fixed set of overridable operations.

#include "core/export.h"
#include "core/variant.h"
#include "plugin/framework/qmform.h"
#include "plugin/framework/schemetext.h"
#include "plugin/framework/serversession.h"
#include "vcl/classes.h"

#include <QPointer>
#include <QStringList>

#include <memory>

QLRP_INTERFACE_BEGIN

class TBitBtn;
class TDBLabel;
class TExtPageControl;
class TF2Button;
class TLabel;
class TListView;
class TMaskEdit;
class TPageControl;
class TPanel;
class TSelectPanel;
class TTabSheet;
class TToolButton;

namespace qlrp {
class TClientDataSet;
class TSocketConnection;
}

class TfrmBaseGene : public TQMForm {
    Q_OBJECT
    Q_PROPERTY(bool WantLog READ GetWantLog WRITE SetWantLog)
    VCL_EVENT(OnDateFieldEnter)
    VCL_EVENT(OnDateFieldExit)
    VCL_EVENT(OnRequiredExit)

public:
    explicit TfrmBaseGene(QObject* owner = nullptr);
    ~TfrmBaseGene() override;

    // ---- Overridable operations, in their declaration order. Descendants call the
    // inherited version first.
    virtual void ArrangeSystemPage();
    virtual bool CollectJobParams();
    virtual void DefineProgram();
    virtual void FillPhrase(QObject* Control);
    virtual void SetRequiredFields(const QString& List);
    virtual bool RunServerProgram(const QString& JobText, const QString& ProgramCode, const QString& SerialText, int Mode,
                                  const qlrp::Variant& Values, const QString& DbName, const QString& Kind,
                                  const QString& ServerClass, const QString& UserID, const QString& CompanyID,
                                  const QString& Extra);
    virtual void HookDatasetTexts();
    virtual void ConnectHostServices();
    virtual bool InitializeFromHost(const qlrp::Variant& Params);
    virtual void SpareHookA();
    virtual bool FillConditionValues(qlrp::Variant& Values, int Count);
    virtual bool LoadHostData(const qlrp::Variant& Data);
    virtual void SpareHookB();
    virtual bool FillEnvironment(qlrp::Variant& Env, int Count);
    virtual bool FillConditionTexts(qlrp::Variant& Texts, int Count);
    virtual void AfterRightsApplied();
    virtual void OpenLookupWindow(const QString& Table, const QString& Key, qlrp::Variant& Result, bool Multi,
                                  const QString& Caption, const qlrp::Variant& Args);
    virtual void PrepareConnection(qlrp::TSocketConnection* Connection);
    virtual bool SaveScheme(const QString& Fields, const QString& Name, bool Flag);
    virtual bool RestoreConditionValues(const QString& Fields, const QString& Values);
    virtual bool RefreshSchemeList();
    virtual bool AfterSchemeOpened();
    virtual bool HostCommand(int Code);
    virtual void BeforeRestoreValue(QObject* Control, const QString& Value);
    virtual void AfterRestoreValue(QObject* Control, const QString& Value);

    // ---- Condition schemes: the value text of a field list (its format is
    // schemetext.h's), and the scheme list.
    using FieldEntry = qlrp::framework::schemetext::FieldEntry;
    static FieldEntry ParseFieldEntry(const QString& Entry);
    static QString ListText(TSelectPanel* Panel);
    static bool RestoreList(TSelectPanel* Panel, const QString& Value, int PartNumber);
    QString CaptureDateValue(QObject* Control);
    // The value text SaveScheme stores for Fields: one line per entry.
    QString CaptureConditionValues(const QString& Fields);
    void SetupSchemeColumns();
    virtual void lstConditionEdited(QObject* Sender, qlrp::VariantList& Params);
    virtual void lstConditionKeyDown(QObject* Sender, qlrp::VariantList& Params);

    // ---- Dynamic operations.
    virtual void F2Lookup(int Key, QObject* Control);
    virtual void ConnectHostObjects();
    virtual void ConnectLookupWindow();

    // ---- Published handlers.
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    virtual void FormDestroy(QObject* Sender);
    virtual void FormClose(QObject* Sender, qlrp::VariantList& Params);
    virtual void FormKeyDown(QObject* Sender, qlrp::VariantList& Params);
    virtual void FormKeyPress(QObject* Sender, qlrp::VariantList& Params);
    virtual void FormResize(QObject* Sender);
    virtual void btnOkClick(QObject* Sender);
    virtual void btnCancelClick(QObject* Sender);
    virtual void btnInsertClick(QObject* Sender);
    virtual void btnOpenClick(QObject* Sender);
    virtual void btnDeleteClick(QObject* Sender);
    virtual void pgOptionChange(QObject* Sender);
    virtual void pgOptionChanging(QObject* Sender, qlrp::VariantList& Params);
    virtual void tsOption2Show(QObject* Sender);
    void ToolButton1Click(QObject* Sender);
    void ViewIconExecute(QObject* Sender);
    void ViewSmallIconExecute(QObject* Sender);
    void ViewListExecute(QObject* Sender);
    void ViewReportExecute(QObject* Sender);
    void DateFieldEnter(QObject* Sender);
    void DateFieldExit(QObject* Sender);
    void RequiredExit(QObject* Sender);

    // ---- Program identity and host context.
    void SetLibraryFileName(const QString& FileName);
    bool IsLibraryFile() const;
    QString ProgramCodeFromFileName() const;
    void SetTitle(const QString& Title);
    void SetProgramCode(const QString& Code);
    void SetConditionCount(int Count);
    void ApplyHostData(const qlrp::Variant& Packet);
    bool CheckHostValues(const qlrp::Variant& Data);
    bool ConfigureConnection(qlrp::TSocketConnection* Connection);
    bool ConnectServer();
    bool ShowHelp();
    void ShowLibraryProperties();
    void EncodeRangeValue(const QString& BeginText, const QString& EndText, qlrp::Variant& Values, int Index);
    void EncodePanelValue(TSelectPanel* Panel, qlrp::Variant& Values, int Index);
    // The help context ShowHelp sends for a program code; empty when there is none.
    static QString HelpContextFor(const QString& ProgramCode);

    // ---- Messages.
    QString GetMessageText(const QString& Type, const QString& Id);
    void ShowMessageCode(const QString& Code);
    void AddPlainError(const QString& Text);
    int ShowMessageDlg(const QString& Text, qlrp::vcl::TMsgDlgType DlgType, qlrp::vcl::TMsgDlgButtons Buttons);
    int ShowMessageFmt(const QString& Type, const QString& Id, const QStringList& Args,
                       qlrp::vcl::TMsgDlgButtons Buttons = {});
    // The button captions message dialogs get on a Chinese interface.
    static QString ChineseButtonCaption(const QString& buttonName);
    // A message text with its placeholders filled from Args; false (Result untouched)
    // when a placeholder cannot be read or asks for an argument that is not there or
    // not a number. The fall-back instead: the text, CR, each argument and ";".
    static bool FormatMessageText(const QString& Text, const QStringList& Args, QString& Result);
    static QString FallbackMessageText(const QString& Text, const QStringList& Args);

    // ---- Host services.
    QString SysInfoValue(const QString& Name);
    int GetDateStyle();
    QString GetDateSeparator();
    void ReadCounter(const QString& Name, const qlrp::Variant& Args, qlrp::Variant& Result);
    bool HostQuery(const QString& Table, const QString& Key, bool Query, qlrp::Variant& Row, const qlrp::Variant& Args);
    bool ValidateValue(const QString& Table, const QString& Key, const QString& Kind, int Index, qlrp::Variant& Result,
                       const qlrp::Variant& Args);
    void SelectPanelLookup(QObject* Control, const QString& Table, bool AllColumns, const QString& Caption,
                           const qlrp::Variant& Args, const QString& Key);
    void PickDate(const QString& Text, QString& Result, bool YearMonth = false);
    void ApplyRights(const qlrp::Variant& Packet);
    // The lookup request F2GetData receives.
    qlrp::Variant LookupRequest(const QString& Table, const QString& Key, const qlrp::Variant& Args, bool Multi,
                                const QString& Caption);

    // ---- Field validation and date fields.
    void SetDateFields(const QString& List);
    bool CheckDateField(QObject* Control, bool Entering);
    bool CheckYearMonthField(QObject* Control, bool Entering);
    bool CheckRequiredFields(const QString& List);
    bool IsFieldEmpty(QObject* Control);
    QString DateTextToYmd(const QString& Text);
    QString YearMonthTextToYm(const QString& Text);
    QString DateEditMask();
    QString YearMonthEditMask();
    QString EmptyDateText();
    QString EmptyYearMonthText();
    void SaveColors(QObject* Container);
    void RestoreColors(QObject* Container);
    void RunExitHandler(QObject* Control, const QString& EventName);
    void RunDateFieldEvent(QObject* Control, const QString& EventName);
    void RunRequiredClick(QObject* Button);
    // True when Name occurs in the comma list, as the field lists are searched.
    static bool NameInList(const QString& Name, const QString& List);
    // The date and year-month texts of a "yyyymmdd" value in the user's style.
    QString YmdToDateText(const QString& Ymd);

    bool GetWantLog() const { return FWantLog; }
    void SetWantLog(bool v) { FWantLog = v; }
    bool CancelFocused() const;
    qlrp::TSocketConnection* MainMidas() const { return m_session->Connection(); }
    // The schemes of this user and program, read through the provider "pvdConSave".
    qlrp::TClientDataSet* ClientDataSet1();

    // Components of the description.
    TPageControl* pgOption() const;
    TTabSheet* tsOption1() const;
    TTabSheet* tsOption2() const;
    TMaskEdit* edPrintDate() const;
    TLabel* lblToday() const;
    TBitBtn* btnOk() const;
    TBitBtn* btnCancel() const;
    TListView* lstCondition() const;

    // ---- Fields, in declaration order.
    qlrp::Variant FHostObject;
    qlrp::Variant FF2Window;
    qlrp::Variant FValidator;
    qlrp::Variant FCounter;
    int FDateStyle = 1;
    QString FDateSeparator = QStringLiteral("/");
    quint8 FHostServices = 0;
    QString FUserID;
    QString FPowerItem2;
    QString FPowerItem3;
    QString FCompanyID;
    QString FCompanyName;
    QString FDbName;
    QString FFormVersion;
    std::unique_ptr<QStringList> FSysInfo;  // name=value lines
    QString FServerClassName;
    int FEnvCount = 0;
    QString FProgramTitle;
    int FConditionCount = 0;
    QString FProgramCode;
    QString FProgramName;
    QList<QPointer<QObject>> FPageEndControls;
    QString FProgramKind;
    int FBaseConditionCount = 0;
    qlrp::Variant FJobParams;
    QString FMessageCodes;
    QString FMessageTexts;
    qlrp::Variant FHostData;
    bool FHostDataIsStandard = true;
    bool FAutoRun = false;
    qintptr FHostWindow = 0;
    QStringList FColorList;
    QString FDateFields;
    QString FYearMonthFields;
    QList<QPair<QString, qlrp::Method>> FSavedEvents;
    QList<QPair<QString, qlrp::Method>> FSavedClicks;
    bool FEditError = false;
    QStringList FPowerTokens;  // T1..T6 of the rights packet
    bool FPowerFlag2 = false;
    bool FPowerFlag3 = false;
    bool FPowerFlag7 = false;
    bool FPowerFlag8 = false;
    QPointer<QObject> FLastFocused;
    bool FInPageChange = false;
    qlrp::Variant FResultData;
    int FResultCode = 0;
    bool FSystemPageArranged = false;
    qlrp::Variant FAppServer;
    qlrp::Variant FHostParam4;
    int FVersionType = 0;
    int FProductID = 0;
    bool FShowDoneMessage = true;
    QString FSchemeFields;
    bool FWantLog = false;
    bool FCollectingTexts = false;
    QString FBaseLimited;
    QString FLibraryFileName;
    bool FLocalServer = false;
    QString FRequiredFields;
    std::unique_ptr<QStringList> FDynamicDates;

protected:
    void WndProc(qlrp::vcl::TMessage& message) override;
    void WMF2Lookup(qlrp::vcl::TMessage& message) override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void RepaintHostWindow();
    // Fills the tool bar's and the scheme list's image lists from the glyph library.
    void FillImageLists();
    // Focus the first focusable control of the active page.
    void FocusFirstOnPage();
    void SwitchPage(bool forward);
    void HandleEnter(QString& key);
    qlrp::Variant FromDB(const qlrp::Variant& v) const;
    qlrp::Variant ToDB(const qlrp::Variant& v) const;
    void SaveHandler(QList<QPair<QString, qlrp::Method>>& list, const QString& name, const QString& event, QObject* c);
    qlrp::Method SavedHandler(const QList<QPair<QString, qlrp::Method>>& list, const QString& name,
                              const QString& event) const;

private:
    std::unique_ptr<qlrp::framework::ServerSession> m_session;
};

QLRP_INTERFACE_END
