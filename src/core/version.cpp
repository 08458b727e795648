#include "core/version.h"

#include <QCoreApplication>

namespace qlrp {

QString productVersion() { return QStringLiteral(QLRP_PRODUCT_VERSION); }

void applyProductVersion() { QCoreApplication::setApplicationVersion(productVersion()); }

}  // namespace qlrp
