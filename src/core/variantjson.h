#pragma once

// Variants as JSON, for host data packets and arguments given on command lines.

#include "core/export.h"
#include "core/variant.h"

#include <QJsonValue>

QLRP_INTERFACE_BEGIN

// Variants as JSON, for host data packets and member arguments given on command lines
// (the ERP client's scripted mode, qlrp-admin) and for their answers. Plain JSON maps the obvious way (null is Empty, arrays start at 0);
// the rest is written as small objects:
//   {"null": true}                         Null
//   {"date": "2024-04-01T08:30:00"}        a date (OLE date value)
//   {"low": 1, "items": [...]}             a one-dimensional array starting at 1
//   {"low": [0, 0], "rows": [[...], ...]}  a two-dimensional array, rows[i][j] = [i, j]
//   {"object": "TypeName"}                 an automation object (written only)
namespace qlrp {

// Throws VariantError with a readable reason for JSON it cannot map.
Variant variantFromJson(const QJsonValue& json);
QJsonValue variantToJson(const Variant& value);

}  // namespace qlrp

QLRP_INTERFACE_END
