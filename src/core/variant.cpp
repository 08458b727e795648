/*
 * Implements Variant, a tagged value held in a std::variant whose alternative index is its
 * VarType, with conversions between kinds after the host's rules. Arrays of one or two dimensions
 * live in an ArrayData reached through ArrayPtr; copying a variant builds a new ArrayData, so two
 * variants never share elements. Conversions report failure through an optional ok flag and give
 * zero or empty text; misuse of arrays (not an array, wrong dimension count, index outside the
 * bounds, too many elements) throws VariantError.
 */
#include "core/variant.h"

#include "core/codepage.h"
#include "core/oledate.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace qlrp {

// dims is 1 or 2; a one-dimensional array leaves b[1] at its default; items holds every element
// with the first index running fastest.
struct Variant::ArrayData {
    int dims = 1;
    ArrayBounds b[2];
    std::vector<Variant> items;

    // Maps an index in low..high to a zero-based position: bounds 5..9 and index 7 give 2.
    qsizetype index1(int i) const {
        if (dims != 1) throw VariantError("array has two dimensions, one index given");
        if (i < b[0].low || i > b[0].high)
            throw VariantError(QStringLiteral("array index %1 outside %2..%3")
                                   .arg(i).arg(b[0].low).arg(b[0].high).toStdString());
        return qsizetype(i) - b[0].low;
    }
    // Bounds [1..3, 0..1] and index (2, 1) give (1 - 0) * 3 + (2 - 1) = 4.
    qsizetype index2(int i, int j) const {
        if (dims != 2) throw VariantError("array has one dimension, two indexes given");
        if (i < b[0].low || i > b[0].high || j < b[1].low || j > b[1].high)
            throw VariantError(QStringLiteral("array index [%1,%2] outside [%3..%4,%5..%6]")
                                   .arg(i).arg(j).arg(b[0].low).arg(b[0].high)
                                   .arg(b[1].low).arg(b[1].high).toStdString());
        // The last dimension runs slowest, so growing it keeps every element in place.
        return (qsizetype(j) - b[1].low) * b[0].count() + (qsizetype(i) - b[0].low);
    }
};

// Defined here, where ArrayData is a complete type, so it can be deleted.
void Variant::ArrayDeleter::operator()(ArrayData* a) const { delete a; }

const char* varTypeName(VarType t) {
    switch (t) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Bool: return "Bool";
    case VarType::Int: return "Int";
    case VarType::Double: return "Double";
    case VarType::Date: return "Date";
    case VarType::String: return "String";
    case VarType::AnsiString: return "AnsiString";
    case VarType::Dispatch: return "Dispatch";
    case VarType::Array: return "Array";
    }
    return "?";
}

// Copying goes through assignment, so the deep copy of arrays lives in one place.
Variant::Variant(const Variant& other) { *this = other; }

Variant& Variant::operator=(const Variant& other) {
    if (this == &other) return *this;
    // The new ArrayData is built from the source before the old one is released, so assigning an
    // element of this very array still copies intact data.
    if (const auto* a = std::get_if<ArrayPtr>(&other.m_value)) {
        m_value = ArrayPtr(new ArrayData(**a));
    } else {
        std::visit(
            [this](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // A copy first: `other` may live inside the array this variant is about
                // to drop (v = v[0]).
                if constexpr (!std::is_same_v<T, ArrayPtr>) m_value = T(v);
            },
            other.m_value);
    }
    return *this;
}

Variant::~Variant() = default;

Variant Variant::null() {
    Variant v;
    v.m_value = NullTag{};
    return v;
}

Variant Variant::fromDate(double oleDate) {
    Variant v;
    v.m_value = DateValue{oleDate};
    return v;
}

Variant Variant::fromAnsi(QByteArray bytes) {
    Variant v;
    v.m_value = AnsiValue{std::move(bytes)};
    return v;
}

Variant Variant::makeArray(int dims, ArrayBounds b1, ArrayBounds b2) {
    // Counts in 64 bits, so bounds such as INT_MIN..INT_MAX cannot overflow; high = low - 1 gives
    // an empty dimension.
    const qint64 n1 = qint64(b1.high) - b1.low + 1;
    const qint64 n2 = dims == 2 ? qint64(b2.high) - b2.low + 1 : 1;
    if (n1 < 0 || n2 < 0) throw VariantError("array high bound below low bound - 1");
    // Each dimension on its own too, so that ArrayBounds::count() always fits an int,
    // even when the other dimension is empty.
    if (n1 > kMaxArrayElements || n2 > kMaxArrayElements || n1 * n2 > kMaxArrayElements)
        throw VariantError("array too large");
    ArrayPtr data(new ArrayData);
    data->dims = dims;
    data->b[0] = b1;
    // Every one-dimensional array has the same default b[1], so operator== can compare b[1] for
    // all arrays.
    data->b[1] = dims == 2 ? b2 : ArrayBounds{};
    data->items.resize(size_t(n1 * n2));
    Variant v;
    v.m_value = std::move(data);
    return v;
}

Variant Variant::array(int low, int high) { return makeArray(1, {low, high}, {}); }

Variant Variant::array(int low1, int high1, int low2, int high2) {
    return makeArray(2, {low1, high1}, {low2, high2});
}

namespace {
// The high bound is low + count - 1, in 64 bits: low 0 with no items gives -1, an empty array; a
// bound past the int range throws.
int highBoundFor(int low, qsizetype count) {
    const qint64 high = qint64(low) + count - 1;
    if (high > std::numeric_limits<int>::max() || high < std::numeric_limits<int>::min())
        throw VariantError("array bounds outside the int range");
    return int(high);
}
}  // namespace

Variant Variant::arrayOf(std::initializer_list<Variant> items, int low) {
    Variant v = array(low, highBoundFor(low, qsizetype(items.size())));
    auto& e = v.arrayData().items;
    size_t k = 0;
    for (const auto& item : items) e[k++] = item;
    return v;
}

Variant Variant::arrayOf(const QList<Variant>& items, int low) {
    Variant v = array(low, highBoundFor(low, items.size()));
    auto& e = v.arrayData().items;
    for (qsizetype k = 0; k < items.size(); ++k) e[size_t(k)] = items[k];
    return v;
}

// Needs the std::variant alternatives declared in the same order as VarType.
VarType Variant::type() const { return VarType(m_value.index()); }

bool Variant::isNumeric() const {
    const auto t = type();
    return t == VarType::Int || t == VarType::Double || t == VarType::Bool;
}

// Empty is false with ok set; text is "true" or "false" in any case, or a number, zero meaning
// false; Null, Date, Dispatch, Array and other text fail with false.
bool Variant::toBool(bool* ok) const {
    if (ok) *ok = true;
    switch (type()) {
    case VarType::Empty: return false;
    case VarType::Bool: return std::get<bool>(m_value);
    case VarType::Int: return std::get<qint64>(m_value) != 0;
    case VarType::Double: return std::get<double>(m_value) != 0.0;
    case VarType::String:
    case VarType::AnsiString: {
        const QString s = toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
        bool numOk = false;
        const double d = s.toDouble(&numOk);
        if (numOk) return d != 0.0;
        break;
    }
    default: break;
    }
    if (ok) *ok = false;
    return false;
}

namespace {
// COM rounds half to even when a real becomes an integer.
bool roundToInt64(double d, qint64& out) {
    if (!std::isfinite(d)) return false;
    // nearbyint follows the current rounding mode, half to even by default: 2.5 gives 2, 3.5 gives
    // 4.
    const double r = std::nearbyint(d);
    // The limits sit just inside the qint64 range, so the cast below stays defined.
    if (r < -9.2233720368547e18 || r > 9.2233720368547e18) return false;
    out = qint64(r);
    return true;
}

// Empty or blank text fails; "$1F" gives 31; "2.5" fails as a decimal integer, then reads as a
// real and rounds to 2.
bool parseInteger(const QString& text, qint64& out) {
    const QString s = text.trimmed();
    if (s.isEmpty()) return false;
    bool ok = false;
    // The host's integer reading also takes "$1F" and "0x1F" as hexadecimal.
    if (s.startsWith(QLatin1Char('$'))) {
        out = s.mid(1).toLongLong(&ok, 16);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        out = s.mid(2).toLongLong(&ok, 16);
    } else {
        out = s.toLongLong(&ok, 10);
        if (!ok) {
            // A real number in text form still converts, rounded.
            const double d = s.toDouble(&ok);
            if (ok) ok = roundToInt64(d, out);
        }
    }
    return ok;
}
}  // namespace

qint64 Variant::toInt64(bool* ok) const {
    bool good = true;
    qint64 out = 0;
    switch (type()) {
    case VarType::Empty: break;
    // True becomes -1.
    case VarType::Bool: out = std::get<bool>(m_value) ? -1 : 0; break;  // VARIANT_TRUE
    case VarType::Int: out = std::get<qint64>(m_value); break;
    case VarType::Double: good = roundToInt64(std::get<double>(m_value), out); break;
    // A date rounds to whole days, half to even like a real.
    case VarType::Date: good = roundToInt64(std::get<DateValue>(m_value).value, out); break;
    case VarType::String:
    case VarType::AnsiString: good = parseInteger(toString(), out); break;
    // Null, Dispatch and Array fail with 0.
    default: good = false; break;
    }
    if (!good) out = 0;
    if (ok) *ok = good;
    return out;
}

int Variant::toInt(bool* ok) const {
    bool good = false;
    const qint64 v = toInt64(&good);
    // A value outside the int range fails and gives 0 rather than being cut to 32 bits.
    if (good && (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()))
        good = false;
    if (ok) *ok = good;
    return good ? int(v) : 0;
}

double Variant::toDouble(bool* ok) const {
    bool good = true;
    double out = 0;
    switch (type()) {
    case VarType::Empty: break;
    case VarType::Bool: out = std::get<bool>(m_value) ? -1.0 : 0.0; break;
    case VarType::Int: out = double(std::get<qint64>(m_value)); break;
    case VarType::Double: out = std::get<double>(m_value); break;
    case VarType::Date: out = std::get<DateValue>(m_value).value; break;
    case VarType::String:
    case VarType::AnsiString: out = toString().trimmed().toDouble(&good); break;
    default: good = false; break;
    }
    if (!good) out = 0;
    if (ok) *ok = good;
    return out;
}

double Variant::toDate(bool* ok) const {
    if (type() == VarType::Date) {
        if (ok) *ok = true;
        return std::get<DateValue>(m_value).value;
    }
    if (isString()) {
        const QString s = toString().trimmed();
        for (const char* fmt : {"yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd", "yyyy-MM-dd HH:mm:ss",
                                "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(s, QLatin1String(fmt));
            if (dt.isValid()) {
                if (ok) *ok = true;
                return oledate::fromQDateTime(dt);
            }
        }
        // Text that matches no format fails with 0 and is not read as a number.
        if (ok) *ok = false;
        return 0;
    }
    return toDouble(ok);
}

namespace {
QString formatDouble(double d) {
    if (std::isnan(d)) return QStringLiteral("NAN");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Fifteen significant digits, as the host prints reals; whole numbers without a point.
    QString s = QString::number(d, 'g', 15);
    return s;
}
}  // namespace

QString Variant::toString(bool* ok) const {
    if (ok) *ok = true;
    switch (type()) {
    case VarType::Empty:
    // Null reads as the empty text with ok still true.
    case VarType::Null: return {};
    case VarType::Bool: return std::get<bool>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Int: return QString::number(std::get<qint64>(m_value));
    case VarType::Double: return formatDouble(std::get<double>(m_value));
    case VarType::Date: {
        const double v = std::get<DateValue>(m_value).value;
        const QDateTime dt = oledate::toQDateTime(v);
        // A value outside 1..9999 prints as its number.
        if (!dt.isValid()) return formatDouble(v);
        // A time of exactly midnight prints the date alone.
        if (dt.time().msecsSinceStartOfDay() == 0) return dt.toString(QStringLiteral("yyyy/MM/dd"));
        return dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    case VarType::String: return std::get<QString>(m_value);
    case VarType::AnsiString:
        // The stored bytes are decoded in the system ANSI code page.
        return codepage::decode(std::get<AnsiValue>(m_value).bytes, codepage::systemAnsiCodePage());
    case VarType::Dispatch:
    // Dispatch and Array have no text form and fail.
    case VarType::Array: break;
    }
    if (ok) *ok = false;
    return {};
}

// ANSI text gives its bytes as stored; every other kind goes through toString and the system ANSI
// code page, so Dispatch and Array give empty bytes.
QByteArray Variant::toAnsiBytes() const {
    if (type() == VarType::AnsiString) return std::get<AnsiValue>(m_value).bytes;
    return codepage::encode(toString(), codepage::systemAnsiCodePage());
}

DispatchPtr Variant::toDispatch() const {
    if (const auto* d = std::get_if<DispatchPtr>(&m_value)) return *d;
    return nullptr;
}

Variant::ArrayData& Variant::arrayData() {
    auto* a = std::get_if<ArrayPtr>(&m_value);
    // The message names the kind the variant actually holds.
    if (!a) throw VariantError(std::string("not an array: ") + varTypeName(type()));
    return **a;
}

const Variant::ArrayData& Variant::arrayData() const {
    const auto* a = std::get_if<ArrayPtr>(&m_value);
    if (!a) throw VariantError(std::string("not an array: ") + varTypeName(type()));
    return **a;
}

int Variant::dimCount() const {
    const auto* a = std::get_if<ArrayPtr>(&m_value);
    // A non-array gives 0 instead of throwing; elementCount does the same.
    return a ? (*a)->dims : 0;
}

ArrayBounds Variant::bounds(int dim) const {
    const auto& a = arrayData();
    // Dimensions are counted from 1.
    if (dim < 1 || dim > a.dims) throw VariantError("array dimension out of range");
    return a.b[dim - 1];
}

int Variant::elementCount() const {
    const auto* a = std::get_if<ArrayPtr>(&m_value);
    return a ? int((*a)->items.size()) : 0;
}

const Variant& Variant::at(int i) const {
    const auto& a = arrayData();
    return a.items[size_t(a.index1(i))];
}
Variant& Variant::at(int i) {
    auto& a = arrayData();
    return a.items[size_t(a.index1(i))];
}
const Variant& Variant::at(int i, int j) const {
    const auto& a = arrayData();
    return a.items[size_t(a.index2(i, j))];
}
Variant& Variant::at(int i, int j) {
    auto& a = arrayData();
    return a.items[size_t(a.index2(i, j))];
}

// Changes only the high bound of the last dimension; with the last index running slowest, resizing
// the vector keeps every surviving element at its index, new ones are default variants and
// shrinking drops the tail. [1..3, 0..1] with redim(2) grows from 6 to 3 * 3 = 9 elements, the
// first six unchanged.
void Variant::redim(int newHigh) {
    auto& a = arrayData();
    ArrayBounds& last = a.b[a.dims - 1];
    const qint64 lastCount = qint64(newHigh) - last.low + 1;
    if (lastCount < 0) throw VariantError("array high bound below low bound - 1");
    const qint64 stride = a.dims == 2 ? a.b[0].count() : 1;
    // The same limits as makeArray, for the last dimension alone and for the whole array.
    if (lastCount > kMaxArrayElements || lastCount * stride > kMaxArrayElements)
        throw VariantError("array too large");
    last.high = newHigh;
    a.items.resize(size_t(lastCount * stride));
}

const std::vector<Variant>& Variant::elements() const { return arrayData().items; }
std::vector<Variant>& Variant::elements() { return arrayData().items; }

bool Variant::operator==(const Variant& other) const {
    // Kinds must match: Int 1 and Double 1.0 are unequal.
    if (type() != other.type()) return false;
    if (isArray()) {
        const auto& a = arrayData();
        const auto& b = other.arrayData();
        // Arrays compare dimension count, both bounds and then every element in order.
        return a.dims == b.dims && a.b[0] == b.b[0] && a.b[1] == b.b[1] && a.items == b.items;
    }
    if (type() == VarType::Double) {
        // Bitwise for reals, so NaN round-trips compare equal in codec tests.
        const double x = std::get<double>(m_value), y = std::get<double>(other.m_value);
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    // Every other kind compares through the held values' own equality.
    return m_value == other.m_value;
}

QString Variant::debugText() const {
    switch (type()) {
    case VarType::Empty: return QStringLiteral("Empty");
    case VarType::Null: return QStringLiteral("Null");
    case VarType::String: return QStringLiteral("String(\"%1\")").arg(toString());
    case VarType::AnsiString:
        // ANSI text is shown as hex, so its bytes print without a code page.
        return QStringLiteral("AnsiString(%1)").arg(QString::fromLatin1(std::get<AnsiValue>(m_value).bytes.toHex()));
    case VarType::Date:
        return QStringLiteral("Date(%1 = %2)").arg(formatDouble(std::get<DateValue>(m_value).value), toString());
    // The object's address, in hexadecimal.
    case VarType::Dispatch: return QStringLiteral("Dispatch(%1)").arg(quintptr(toDispatch().get()), 0, 16);
    case VarType::Array: {
        const auto& a = arrayData();
        QString s = QStringLiteral("Array[%1..%2").arg(a.b[0].low).arg(a.b[0].high);
        if (a.dims == 2) s += QStringLiteral(", %1..%2").arg(a.b[1].low).arg(a.b[1].high);
        s += QStringLiteral("](");
        for (size_t k = 0; k < a.items.size(); ++k) {
            if (k) s += QStringLiteral(", ");
            s += a.items[k].debugText();
        }
        return s + QLatin1Char(')');
    }
    // Bool, Int and Double print as their kind name around their text.
    default: return QStringLiteral("%1(%2)").arg(QLatin1String(varTypeName(type())), toString());
    }
}

// The hook GoogleTest looks up to print a Variant in failure messages.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.debugText().toStdString(); }

}  // namespace qlrp
