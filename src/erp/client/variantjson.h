#pragma once

#include "core/variant.h"

#include <QJsonValue>

// Variants as JSON, for host data packets given on the command line and for the scripted
// mode's answer. Plain JSON maps the obvious way (null is Empty, arrays start at 0);
// the rest is written as small objects:
//   {"null": true}                         Null
//   {"date": "2024-04-01T08:30:00"}        a date (OLE date value)
//   {"low": 1, "items": [...]}             a one-dimensional array starting at 1
//   {"low": [0, 0], "rows": [[...], ...]}  a two-dimensional array, rows[i][j] = [i, j]
//   {"object": "TypeName"}                 an automation object (written only)
namespace qlrp::erp {

// Throws VariantError with a readable reason for JSON it cannot map.
Variant variantFromJson(const QJsonValue& json);
QJsonValue variantToJson(const Variant& value);

}  // namespace qlrp::erp
