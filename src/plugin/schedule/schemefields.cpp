// Which controls of the option pages a condition scheme keeps, and saving a scheme from
// the option form.

#include "plugin/schedule/baseopt.h"

void TfrmBaseOpt::ListSchemeFields() {}

void TfrmBaseOpt::AfterRightsApplied() {
    TfrmBaseGene::AfterRightsApplied();
    ListSchemeFields();
}

void TfrmBaseOpt::btnInsertClick(QObject* Sender) { TfrmBaseGene::btnInsertClick(Sender); }
