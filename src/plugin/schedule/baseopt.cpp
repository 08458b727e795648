#include "plugin/schedule/baseopt.h"

#include "dataaccess/socketconnection.h"
#include "vcl/pagecontrol.h"
#include "vcl/formreader.h"
#include "vcl/mask.h"
#include "vcl/stdctrls.h"
#include "runtime/dateutils.h"

#include <QDateTime>

using namespace qlrp;

namespace {
const bool kRegistered = [] {
    vcl::RegisterFormDescription(QStringLiteral("TfrmBaseOpt"), QStringLiteral("inherited frmBaseOpt: TfrmBaseOpt\nend\n"));
    return true;
}();
}  // namespace

TfrmBaseOpt::TfrmBaseOpt(QObject* owner) : TfrmBaseGene(owner) {}

void TfrmBaseOpt::FormCreate(QObject* Sender) {
    TfrmBaseGene::FormCreate(Sender);
    if (auto* ed = FindComponent<TMaskEdit>(QStringLiteral("edDate"))) ed->SetText(QString());
    FSQLType = 0;
    FCloseAfterOk = true;
}

void TfrmBaseOpt::btnCancelClick(QObject* Sender) {
    FResultCode = 2;
    TfrmBaseGene::btnCancelClick(Sender);
}

void TfrmBaseOpt::DefineProgram() {
    TfrmBaseGene::DefineProgram();
    // The timing dates go in front of the print date the frame registered.
    SetDateFields(QStringLiteral("edDate,meStartDate,meEndDate,") + FDateFields);
    FEnvCount = 12;
    FHostServices = 4;
}

void TfrmBaseOpt::PrepareConnection(TSocketConnection* Connection) {
    TfrmBaseGene::PrepareConnection(Connection);
    Connection->ServerName = QString::fromLatin1(kAppServerName);
}

bool TfrmBaseOpt::InitializeFromHost(const Variant& Params) {
    bool result = TfrmBaseGene::InitializeFromHost(Params);
    if (result) {
        try {
            if (auto* ed = FindComponent<TMaskEdit>(QStringLiteral("edDate"))) ed->SetText(QString());
            if (DispatchPtr server = FAppServer.toDispatch()) FSQLType = server->callv(QStringLiteral("SQLType")).toInt();
            LoadUserRights();
            if (!IsLibraryFile()) SetVisible(true);
            if (TPageControl* pg = pgOption(); pg && pg->PageCount() > 2) {
                QObject* period = FindComponent(QStringLiteral("btnPeriod"));
                const bool down = period && period->property("Down").toBool();
                if (TTabSheet* last = pg->Pages(pg->PageCount() - 1)) last->SetTabVisible(down);
            }
        } catch (const std::exception& e) {
            AddPlainError(QString::fromUtf8(e.what()));
            result = false;
        }
    }
    FNotifyXml.clear();
    return result;
}

void TfrmBaseOpt::LoadUserRights() {
    DispatchPtr server = FAppServer.toDispatch();
    if (!server) return;
    const Variant packet =
        server->callv(QStringLiteral("GetPower"), Variant::arrayOf({FDbName, FUserID, FProgramCode, QString()}));
    ApplyRights(packet);
}

namespace {
bool checked(const TfrmBaseOpt* f, const char* name) {
    QObject* c = f->FindComponent(QString::fromLatin1(name));
    return c && c->property("Checked").toBool();
}
double nowAsDate() { return QDateTime::currentDateTime().toMSecsSinceEpoch() / 86400000.0 + 25569.0; }
}  // namespace

bool TfrmBaseOpt::FillEnvironment(Variant& Env, int Count) {
    if (!TfrmBaseGene::FillEnvironment(Env, Count)) return false;
    QObject* period = FindComponent(QStringLiteral("btnPeriod"));
    if (period && period->property("Down").toBool()) Env[9] = FProgramKind.toLower();
    Env[11] = Variant::fromDate(nowAsDate());
    // Queued unless the user asked for another moment; the timing group that offers the
    // choice sits on the system page.
    if (checked(this, "rdoRealTime")) {
        Env[10] = 1;
    } else if (checked(this, "rdoExceptTime")) {
        Env[10] = 2;
        auto* ed = FindComponent<TMaskEdit>(QStringLiteral("edDate"));
        const double day = ed ? ParseDateByStyle(ed->GetText(), FDateStyle, FDateSeparator) : 0;
        auto part = [this](const char* name) {
            QObject* c = FindComponent(QString::fromLatin1(name));
            return c ? c->property("Value").toInt() : 0;
        };
        if (day <= 0) {
            Env[10] = 0;
            ShowMessageCode(QStringLiteral("E;000005;") + GetMessageText(QStringLiteral("I"), QStringLiteral("000009")) +
                            GetMessageText(QStringLiteral("I"), QStringLiteral("000010")));
            return false;
        }
        Env[11] = Variant::fromDate(day + (part("edHour") * 3600 + part("edMin") * 60 + part("edSec")) / 86400.0);
    } else {
        Env[10] = 0;
    }
    Env[12] = checked(this, "chkNotify") ? FNotifyXml : QString();
    return true;
}
