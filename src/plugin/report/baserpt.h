#pragma once

// The report option form: what every report dialog adds to the option form (report
// options, output and the report actions grow here).

#include "core/export.h"
#include "plugin/schedule/baseopt.h"

QLRP_INTERFACE_BEGIN

class TfrmBaseRpt : public TfrmBaseOpt {
    Q_OBJECT
public:
    explicit TfrmBaseRpt(QObject* owner = nullptr);

    void DefineProgram() override;
    // The footer and sign-off settings travel with schemes too, although they sit on
    // the system page: the edits and check boxes directly inside grpNote and grpSignIn.
    void ListSchemeFields() override;
};

QLRP_INTERFACE_END
