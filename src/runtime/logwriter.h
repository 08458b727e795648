#pragma once

// The log writer: one stamped line appended to the day's (month's, year's) log file.

#include "core/export.h"

#include <QString>

QLRP_INTERFACE_BEGIN

namespace qlrp {

// Appends "[YYYY/MM/DD hh:nn:ss:zzz] text" to <base>/Log/Alert_<name>_<stamp>.log, where
// the stamp is YYYYMMDD, YYYYMM or YYYY for `period` "D", "M" or "Y" (anything else:
// daily). The base is GetDrovaneBasePath(), else the host program's folder. False when
// the line could not be written; never throws.
bool WriteLog(const QString& name, const QString& text, const QString& period = QStringLiteral("D"));

}  // namespace qlrp

QLRP_INTERFACE_END
