#pragma once

// Makes the condition controls known to the component layer's class registry, so form
// descriptions create them by class name ("TSelectPanel"). Runs by itself when the
// library loads; calling it again does nothing.

#include "core/export.h"

QLRP_INTERFACE_BEGIN

namespace qlrp::controls {
void RegisterControlClasses();
}

QLRP_INTERFACE_END
