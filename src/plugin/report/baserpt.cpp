#include "plugin/report/baserpt.h"

#include "plugin/controls/btchkbox.h"
#include "vcl/formreader.h"
#include "vcl/stdctrls.h"

namespace {
const bool kRegistered = [] {
    qlrp::vcl::RegisterFormDescription(QStringLiteral("TfrmBaseRpt"), QStringLiteral("inherited frmBaseRpt: TfrmBaseRpt\nend\n"));
    return true;
}();
}  // namespace

TfrmBaseRpt::TfrmBaseRpt(QObject* owner) : TfrmBaseOpt(owner) {}

void TfrmBaseRpt::DefineProgram() {
    TfrmBaseOpt::DefineProgram();
    FProgramKind = QStringLiteral("R");
    // Room for the report options beside the module's conditions.
    SetWidth(GetWidth() + 80);
}

void TfrmBaseRpt::ListSchemeFields() {
    TfrmBaseOpt::ListSchemeFields();
    for (const char* group : {"grpNote", "grpSignIn"}) {
        auto* box = qlrp::vcl::AsWinControl(FindComponent(QString::fromLatin1(group)));
        if (!box) continue;
        for (qlrp::vcl::Control* child : box->ChildControls()) {
            QObject* c = child->self();
            const QString name = child->GetName().trimmed();
            if (name.isEmpty()) continue;
            if (qobject_cast<TCustomEdit*>(c)) FSchemeFields += name + QStringLiteral(".text;");
            else if (qobject_cast<TCheckBox*>(c) || qobject_cast<TBitCheckBox*>(c)) FSchemeFields += name + QStringLiteral(".checked;");
        }
    }
}
