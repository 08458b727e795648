#pragma once

// The configuration doctor's report on an installation.

#include "core/export.h"

#include <QString>

QLRP_INTERFACE_BEGIN

// The configuration doctor's report: everything the plug-in will read of this
// installation, in words an integrator can act on.
namespace qlrp::doctor {

struct Report {
    QString text;
    bool clientLoaded = false;  // the client configuration loads: the dialog can start
};

// Reads the registry file (QLRP_REGISTRY or the default) and both profiles as the
// plug-in does, with the code page of codepage::systemAnsiCodePage().
Report BuildReport();

}  // namespace qlrp::doctor

QLRP_INTERFACE_END
