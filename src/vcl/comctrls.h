#pragma once

// The common controls in one include, for code that uses several of them: list views,
// page controls and tool bars each have their own header.

#include "core/export.h"
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/toolbar.h"

QLRP_INTERFACE_BEGIN

QLRP_INTERFACE_END
