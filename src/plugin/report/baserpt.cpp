#include "plugin/report/baserpt.h"

#include "vcl/formreader.h"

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
