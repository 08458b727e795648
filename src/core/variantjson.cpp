/*
 * Converts between JSON and Variant in both directions. fromJson walks the JSON tree recursively,
 * carrying a depth that it refuses past kMaxDepth. Plain JSON values map directly. A JSON object
 * is read by the first of the keys "null", "date", "items" or "rows" that it holds, and any other
 * keys are ignored. variantToJson goes the other way: it writes plain JSON where that keeps the
 * value, and a tagged object otherwise. It writes an automation object as {"object": typeName}, a
 * form fromJson refuses.
 */
#include "core/variantjson.h"

#include "core/automation.h"
#include "core/oledate.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace qlrp {

namespace {

// Deeper nesting than any packet the host sends is a fault, not data.
constexpr int kMaxDepth = 32;

[[noreturn]] void refuse(const QString& why) { throw VariantError(why.toStdString()); }

// Accepts only a JSON number with no fraction, between -1e9 and 1e9, so that it fits an int. For
// example, 3 gives 3, while 1.5, "3" and 2e9 are all refused. The NaN default makes any non-number
// fail the floor comparison as well.
int boundOf(const QJsonValue& v, const char* what) {
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || d != std::floor(d) || d < -1e9 || d > 1e9) refuse(QStringLiteral("%1 must be an integer").arg(QLatin1String(what)));
    return int(d);
}

// The root is depth 0, and each plain or tagged array adds one level to the depth of its elements.
Variant fromJson(const QJsonValue& json, int depth) {
    if (depth > kMaxDepth) refuse(QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth));
    switch (json.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return Variant();
    case QJsonValue::Bool:
        return Variant(json.toBool());
    case QJsonValue::Double: {
        const double d = json.toDouble();
        // A whole number below 9e15 in magnitude becomes Int, so 3 gives Int(3), while 3.5 and
        // 1e16 stay Double. A Double written out as 2.0 therefore reads back as Int(2).
        if (d == std::floor(d) && std::fabs(d) < 9.0e15) return Variant(qint64(d));
        return Variant(d);
    }
    case QJsonValue::String:
        return Variant(json.toString());
    case QJsonValue::Array: {
        const QJsonArray a = json.toArray();
        QList<Variant> items;
        for (const QJsonValue& v : a) items << fromJson(v, depth + 1);
        // A plain JSON array always gets lower bound 0.
        return Variant::arrayOf(items);
    }
    case QJsonValue::Object:
        break;
    }
    // The keys are tried in this order, so an object holding both "date" and "items" is read as a
    // date.
    const QJsonObject o = json.toObject();
    if (o.contains(QLatin1String("null"))) return Variant::null();
    if (o.contains(QLatin1String("date"))) {
        const QDateTime dt = QDateTime::fromString(o.value(QLatin1String("date")).toString(), Qt::ISODate);
        if (!dt.isValid()) refuse(QStringLiteral("\"date\" must be an ISO date like 2024-04-01 or 2024-04-01T08:30:00"));
        return Variant::fromDate(oledate::fromQDateTime(dt));
    }
    if (o.contains(QLatin1String("items"))) {
        const QJsonArray a = o.value(QLatin1String("items")).toArray();
        const int low = o.contains(QLatin1String("low")) ? boundOf(o.value(QLatin1String("low")), "\"low\"") : 0;
        // An empty "items" list with "low" 1 gives bounds 1..0, which is an array with no
        // elements.
        Variant out = Variant::array(low, low + int(a.size()) - 1);
        for (int i = 0; i < a.size(); ++i) out[low + i] = fromJson(a[i], depth + 1);
        return out;
    }
    if (o.contains(QLatin1String("rows"))) {
        const QJsonArray rows = o.value(QLatin1String("rows")).toArray();
        int low1 = 0, low2 = 0;
        if (o.contains(QLatin1String("low"))) {
            const QJsonArray l = o.value(QLatin1String("low")).toArray();
            if (l.size() != 2) refuse(QStringLiteral("\"low\" of a two-dimensional array must be [low1, low2]"));
            low1 = boundOf(l[0], "\"low\"");
            low2 = boundOf(l[1], "\"low\"");
        }
        // The first row sets the width, and every row must match it. An empty "rows" list gives an
        // array with no columns.
        const qsizetype width = rows.isEmpty() ? 0 : rows[0].toArray().size();
        for (const QJsonValue& r : rows)
            if (!r.isArray() || r.toArray().size() != width) refuse(QStringLiteral("every row of \"rows\" must be an array of the same length"));
        // Rows run along the first dimension. For example, "low" [1, 0] with 2 rows of 3 gives
        // bounds 1..2 by 0..2.
        Variant out = Variant::array(low1, low1 + int(rows.size()) - 1, low2, low2 + int(width) - 1);
        for (int i = 0; i < rows.size(); ++i) {
            const QJsonArray r = rows[i].toArray();
            for (int j = 0; j < width; ++j) out.at(low1 + i, low2 + j) = fromJson(r[j], depth + 1);
        }
        return out;
    }
    // refuse never returns, so no path leaves this function without a value.
    refuse(QStringLiteral("an object must hold \"null\", \"date\", \"items\" or \"rows\""));
}

}  // namespace

Variant variantFromJson(const QJsonValue& json) { return fromJson(json, 0); }

QJsonValue variantToJson(const Variant& v) {
    switch (v.type()) {
    case VarType::Empty: return QJsonValue::Null;
    case VarType::Null: return QJsonObject{{QStringLiteral("null"), true}};
    case VarType::Bool: return v.toBool();
    // Int is written as a JSON number, which fromJson reads back as Int when it is whole and below
    // 9e15 in magnitude.
    case VarType::Int: return double(v.toInt64());
    case VarType::Double: return v.toDouble();
    case VarType::Date:
    {
        // Milliseconds only when there are any, so whole seconds read as people write them.
        const QDateTime dt = oledate::toQDateTime(v.toDate());
        return QJsonObject{{QStringLiteral("date"),
                            dt.toString(dt.time().msec() ? Qt::ISODateWithMs : Qt::ISODate)}};
    }
    case VarType::String:
    case VarType::AnsiString: return v.toString();
    case VarType::Dispatch: {
        const DispatchPtr d = v.toDispatch();
        return QJsonObject{{QStringLiteral("object"), d ? d->typeName() : QString()}};
    }
    case VarType::Array: break;
    }
    // A two-dimensional array always writes "low", even when it is [0, 0], because fromJson takes
    // [0, 0] when "low" is absent.
    if (v.dimCount() == 2) {
        QJsonArray rows;
        for (int i = v.lowBound(1); i <= v.highBound(1); ++i) {
            QJsonArray r;
            for (int j = v.lowBound(2); j <= v.highBound(2); ++j) r.append(variantToJson(v.at(i, j)));
            rows.append(r);
        }
        return QJsonObject{{QStringLiteral("low"), QJsonArray{v.lowBound(1), v.lowBound(2)}}, {QStringLiteral("rows"), rows}};
    }
    QJsonArray items;
    for (int i = v.lowBound(1); i <= v.highBound(1); ++i) items.append(variantToJson(v[i]));
    // A zero-based one-dimensional array is written as a plain JSON array, and any other lower
    // bound needs the tagged form so that the bounds survive a round trip.
    if (v.lowBound(1) == 0) return items;
    return QJsonObject{{QStringLiteral("low"), v.lowBound(1)}, {QStringLiteral("items"), items}};
}

}  // namespace qlrp
