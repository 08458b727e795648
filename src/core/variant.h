#pragma once

// Variant: the COM-style value that crosses every boundary of the plug-in, with its kinds,
// arrays and conversions.

#include "core/export.h"
#include "core/exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <variant>

QLRP_INTERFACE_BEGIN

namespace qlrp {

class Dispatch;
using DispatchPtr = std::shared_ptr<Dispatch>;

// The kinds a value can hold. The numbers are part of the wire format: never renumber.
enum class VarType : quint8 {
    Empty = 0,
    Null = 1,
    Bool = 2,
    Int = 3,
    Double = 4,
    Date = 5,        // OLE date: days since 1899-12-30, time of day as the fraction
    String = 6,      // Unicode text
    AnsiString = 7,  // text still held as bytes of some code page
    Dispatch = 8,    // an automation object
    Array = 9,
};

const char* varTypeName(VarType t);

// Raised for misuse that COM would answer with a type or bounds error: indexing a
// value that is not an array, an index outside the bounds, a bad dimension number.
class VariantError : public Exception {
public:
    using Exception::Exception;
};

struct ArrayBounds {
    int low = 0;
    int high = -1;
    int count() const { return high - low + 1; }
    bool operator==(const ArrayBounds&) const = default;
};

// Arrays hold at most this many elements. Anything larger is a fault, not data: the
// biggest arrays the product builds are a few thousand rows of a lookup list.
inline constexpr int kMaxArrayElements = 16 * 1024 * 1024;

// A COM-style variant with value semantics: copying a Variant copies an array deeply,
// as assigning a variant array does in the host. Moves are cheap.
class Variant {
public:
    Variant() noexcept = default;
    Variant(bool v) : m_value(v) {}
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Variant(T v) : m_value(static_cast<qint64>(v)) {}
    Variant(double v) : m_value(v) {}
    Variant(const QString& s) : m_value(s) {}
    Variant(QString&& s) : m_value(std::move(s)) {}
    Variant(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    Variant(DispatchPtr d) : m_value(std::move(d)) {}

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept = default;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept = default;
    ~Variant();

    static Variant null();
    static Variant fromDate(double oleDate);
    static Variant fromAnsi(QByteArray bytes);
    // VarArrayCreate([low, high], varVariant): every element Empty.
    static Variant array(int low, int high);
    // VarArrayCreate([low1, high1, low2, high2], varVariant).
    static Variant array(int low1, int high1, int low2, int high2);
    // VarArrayOf: a one-dimensional array with lower bound `low` (0 unless said).
    static Variant arrayOf(std::initializer_list<Variant> items, int low = 0);
    static Variant arrayOf(const QList<Variant>& items, int low = 0);

    VarType type() const;
    bool isEmpty() const { return type() == VarType::Empty; }
    bool isNull() const { return type() == VarType::Null; }
    bool isEmptyOrNull() const { return isEmpty() || isNull(); }
    bool isArray() const { return type() == VarType::Array; }
    bool isString() const { return type() == VarType::String || type() == VarType::AnsiString; }
    bool isNumeric() const;

    // Conversions in the host's rules. Each reports failure through `ok` rather than
    // throwing; a value that cannot convert gives 0, false or an empty text.
    bool toBool(bool* ok = nullptr) const;
    qint64 toInt64(bool* ok = nullptr) const;
    int toInt(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;
    double toDate(bool* ok = nullptr) const;
    // Empty and Null give an empty text; arrays and objects fail.
    QString toString(bool* ok = nullptr) const;
    // The bytes of an AnsiString; other kinds give their text in the system ANSI code page.
    QByteArray toAnsiBytes() const;
    DispatchPtr toDispatch() const;

    // Arrays. Dimensions are numbered from 1, as VarArrayLowBound counts them.
    int dimCount() const;
    ArrayBounds bounds(int dim) const;
    int lowBound(int dim) const { return bounds(dim).low; }
    int highBound(int dim) const { return bounds(dim).high; }
    int elementCount() const;
    const Variant& at(int i) const;
    Variant& at(int i);
    const Variant& at(int i, int j) const;
    Variant& at(int i, int j);
    const Variant& operator[](int i) const { return at(i); }
    Variant& operator[](int i) { return at(i); }
    // VarArrayRedim: change the high bound of the last dimension, keeping the elements
    // that stay inside the bounds; new elements are Empty.
    void redim(int newHigh);
    // All elements in storage order (for a 2-D array the first index runs fastest).
    const std::vector<Variant>& elements() const;
    std::vector<Variant>& elements();

    // Exact equality: same kind and same value, arrays element by element with the
    // same bounds, objects by identity.
    bool operator==(const Variant& other) const;

    // A readable rendering for logs and test failures: Int(5), String("x"), Array[1..2](...).
    QString debugText() const;

private:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    struct DateValue {
        double value;
        bool operator==(const DateValue&) const = default;
    };
    struct AnsiValue {
        QByteArray bytes;
        bool operator==(const AnsiValue&) const = default;
    };
    struct ArrayData;
    struct ArrayDeleter {
        void operator()(ArrayData* a) const;
    };
    using ArrayPtr = std::unique_ptr<ArrayData, ArrayDeleter>;

    std::variant<std::monostate, NullTag, bool, qint64, double, DateValue, QString, AnsiValue,
                 DispatchPtr, ArrayPtr>
        m_value;

    ArrayData& arrayData();
    const ArrayData& arrayData() const;
    static Variant makeArray(int dims, ArrayBounds b1, ArrayBounds b2);
};

using VariantList = QList<Variant>;

// GoogleTest and logs print variants through this.
void PrintTo(const Variant& v, std::ostream* os);

}  // namespace qlrp

QLRP_INTERFACE_END
