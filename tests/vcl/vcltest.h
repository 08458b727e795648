#pragma once

// Helpers for the component-layer tests: real forms on the offscreen platform.

#include "vcl/forms.h"

#include <QString>
#include <QStringList>

namespace qlrp::vcl::test {

// Shows the form and makes it the active window, so focus changes really happen.
bool ShowActive(QWidget* form);

// A handler that appends "<tag>" to `log` each time it runs.
qlrp::Method Logger(QStringList* log, const QString& tag);

}  // namespace qlrp::vcl::test
