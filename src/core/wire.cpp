/*
 * Encodes variants, calls and answers into little-endian binary frames, and decodes them back,
 * checking every length and count against Limits. Each frame is a header followed by a call or
 * answer body. Each value is a kind byte followed by a payload for that kind, and arrays recurse
 * into their elements. Encoder measures everything before it writes, while Decoder reads through a
 * cursor that refuses any read past the end. A WireError gains its field path as each enclosing
 * level catches it, prepends its name and rethrows. FrameReader buffers a stream, vets each header
 * as it arrives and hands out whole frames.
 */
#include "core/wire.h"

#include <QtEndian>

#include <bit>
#include <cstring>
#include <limits>

namespace qlrp::wire {

// ---------------------------------------------------------------------------------------
// Errors

WireError::WireError(QString problem, QString field, qint64 offset, quint64 requestId)
    : Exception(QString()), m_problem(std::move(problem)), m_field(std::move(field)), m_offset(offset),
      m_requestId(requestId) {
    // The base is built with an empty message, and refresh then fills it in from the parts, so the
    // text the base holds matches message().
    refresh();
}

// For example, field "call.args[0]", problem P and offset 40 give "call.args[0]: P (at offset
// 40)". A negative offset leaves out the offset suffix.
QString WireError::message() const {
    QString s;
    if (!m_field.isEmpty()) s = m_field + QLatin1String(": ");
    s += m_problem;
    if (m_offset >= 0) s += QStringLiteral(" (at offset %1)").arg(m_offset);
    return s;
}

// Index parts join without a dot: "args" before "[2]" gives "args[2]", and "call" before "member"
// gives "call.member". refresh keeps the stored message in step with the new path.
void WireError::prependField(const QString& outer) {
    if (m_field.isEmpty())
        m_field = outer;
    else if (m_field.startsWith(QLatin1Char('[')))
        m_field = outer + m_field;
    else
        m_field = outer + QLatin1Char('.') + m_field;
    refresh();
}

// No refresh is needed here, because the request id is not part of the message text.
void WireError::setRequestId(quint64 id) { m_requestId = id; }

void WireError::refresh() { SetMessage(message()); }

ObjectMarshaller::~ObjectMarshaller() = default;

// ---------------------------------------------------------------------------------------
// Answers

Answer Answer::success(quint64 requestId, Variant result, VariantList args) {
    Answer a;
    a.requestId = requestId;
    a.result = std::move(result);
    a.args = std::move(args);
    return a;
}

Answer Answer::failure(quint64 requestId, const QString& text, qint32 code) {
    Answer a;
    a.requestId = requestId;
    a.ok = false;
    a.errorText = text;
    a.errorCode = code;
    return a;
}

Answer Answer::failure(quint64 requestId, const AutomationError& error) {
    return failure(requestId, error.message(), error.code());
}

// A frame that could not be encoded or decoded is answered under its request id, with
// kBadFrameCode.
Answer Answer::failure(const WireError& error) {
    return failure(error.requestId(), error.message(), kBadFrameCode);
}

// A failed answer whose code is 0 is raised with AutomationError::kGeneric instead of 0.
void Answer::throwIfFailed() const {
    if (ok) return;
    throw AutomationError(errorText, errorCode != 0 ? errorCode : AutomationError::kGeneric);
}

namespace {

// ---------------------------------------------------------------------------------------
// Helpers shared by both directions

QString elementName(const Variant& array, size_t k) {
    // Maps storage index k back to the element's indices. In a two-dimensional array the first
    // index runs fastest, so with bounds 1..3 by 0..1, k = 4 gives [1 + 4 % 3, 0 + 4 / 3], which
    // is [2,1]. The sums are done in qint64 so that low + k cannot overflow.
    const ArrayBounds b1 = array.bounds(1);
    if (array.dimCount() == 1) return QStringLiteral("[%1]").arg(qint64(b1.low) + qint64(k));
    const qint64 rows = b1.count();
    return QStringLiteral("[%1,%2]")
        .arg(qint64(b1.low) + qint64(k) % rows)
        .arg(qint64(array.lowBound(2)) + qint64(k) / rows);
}

// For example, argName("args", 2) gives "args[2]".
QString argName(const char* list, qsizetype k) { return QStringLiteral("%1[%2]").arg(QLatin1String(list)).arg(k); }

// ---------------------------------------------------------------------------------------
// Encoding. A first pass measures and checks everything, so that nothing is exported to
// the marshaller for a value that then turns out not to fit; the second pass writes into
// a buffer of the exact size.

class Encoder {
public:
    // m_total counts elements across every measure call on one Encoder, so the total limit covers
    // a frame's result and arguments together. measure must run before start and the writes.
    Encoder(ObjectMarshaller* marshaller, const Limits& limits) : m_marshaller(marshaller), m_limits(limits) {}

    // A value's size is its kind byte plus its payload: 2 for Bool, and 9 for eight-byte numbers
    // and object ids. An array adds a dimension byte and 8 bytes of bounds per dimension before
    // its elements. For example, a one-dimensional array of two Ints is 2 + 8 + 9 + 9 = 28 bytes.
    qint64 measure(const Variant& v, int depth = 0) {
        switch (v.type()) {
        case VarType::Empty:
        case VarType::Null: return 1;
        case VarType::Bool: return 2;
        case VarType::Int:
        case VarType::Double:
        case VarType::Date: return 9;
        case VarType::String: return 1 + measureText(v.toString());
        case VarType::AnsiString: return 1 + measureBytes(v.toAnsiBytes().size());
        case VarType::Dispatch:
            // Refusing the object here, in the measuring pass, means write never calls a null
            // marshaller. A null object needs no marshaller, because it goes out as id 0.
            if (v.toDispatch() && !m_marshaller)
                throw WireError(QStringLiteral("an automation object (%1) cannot be sent here: "
                                               "this connection passes no objects")
                                    .arg(v.toDispatch()->typeName()));
            return 9;
        case VarType::Array: break;
        }
        // A top-level array is level 1, and each nested array adds one level, the same count
        // Decoder::array uses.
        if (depth + 1 > m_limits.maxDepth)
            throw WireError(QStringLiteral("arrays nested deeper than %1 levels").arg(m_limits.maxDepth));
        const qint64 n = v.elementCount();
        countElements(n);
        qint64 size = 2 + 8 * qint64(v.dimCount());
        const auto& items = v.elements();
        for (size_t k = 0; k < items.size(); ++k) {
            try {
                size += measure(items[k], depth + 1);
            } catch (WireError& e) {
                e.prependField(elementName(v, k));
                throw;
            }
        }
        return size;
    }

    qint64 measureText(const QString& s) {
        // Text is sent as a 4-byte count followed by UTF-16 code units of two bytes each. For
        // example, "ab" measures 4 + 4 = 8 bytes, or 9 with its kind byte.
        const qint64 bytes = 2 * qint64(s.size());
        checkTextSize(bytes);
        return 4 + bytes;
    }

    qint64 measureBytes(qint64 bytes) {
        checkTextSize(bytes);
        return 4 + bytes;
    }

    // An argument list is a 4-byte count followed by the arguments. The number of arguments counts
    // against the same element limits as an array.
    qint64 measureList(const VariantList& list, const char* name) {
        countElements(list.size());
        qint64 size = 4;
        for (qsizetype k = 0; k < list.size(); ++k) {
            try {
                size += measure(list[k]);
            } catch (WireError& e) {
                e.prependField(argName(name, k));
                throw;
            }
        }
        return size;
    }

    // The buffer starts uninitialized, and finish asserts that the writes filled exactly size
    // bytes. measure and write must therefore agree byte for byte for every kind.
    void start(qint64 size) {
        m_out = QByteArray(qsizetype(size), Qt::Uninitialized);
        m_p = reinterpret_cast<uchar*>(m_out.data());
    }

    QByteArray finish() {
        Q_ASSERT(m_p == reinterpret_cast<uchar*>(m_out.data()) + m_out.size());
        return std::move(m_out);
    }

    void u8(quint8 v) { *m_p++ = v; }
    // The writers do no bounds checks; they rely on start having sized the buffer from the
    // measured total.
    void u32(quint32 v) {
        qToLittleEndian(v, m_p);
        m_p += 4;
    }
    void u64(quint64 v) {
        qToLittleEndian(v, m_p);
        m_p += 8;
    }
    void raw(const void* data, qsizetype n) {
        if (n > 0) std::memcpy(m_p, data, size_t(n));
        m_p += n;
    }
    void text(const QString& s) {
        u32(quint32(s.size()));
        // The count written is the number of UTF-16 units, not bytes, which is what Decoder::text
        // expects.
        qToLittleEndian<quint16>(s.utf16(), s.size(), m_p);
        m_p += 2 * s.size();
    }
    void bytes(const QByteArray& b) {
        u32(quint32(b.size()));
        raw(b.constData(), b.size());
    }

    void write(const Variant& v) {
        const VarType t = v.type();
        u8(quint8(t));
        switch (t) {
        case VarType::Empty:
        case VarType::Null: break;
        case VarType::Bool: u8(v.toBool() ? 1 : 0); break;
        case VarType::Int: u64(quint64(v.toInt64())); break;
        // Doubles and dates travel as their IEEE bit pattern, so every bit of the value, -0.0 and
        // NaN payloads included, is kept.
        case VarType::Double: u64(std::bit_cast<quint64>(v.toDouble())); break;
        case VarType::Date: u64(std::bit_cast<quint64>(v.toDate())); break;
        case VarType::String: text(v.toString()); break;
        case VarType::AnsiString: bytes(v.toAnsiBytes()); break;
        case VarType::Dispatch: {
            const DispatchPtr d = v.toDispatch();
            quint64 id = 0;
            if (d) {
                // Id 0 stands for a null object, and Decoder::object reads it back as an empty
                // DispatchPtr. A real object must therefore get a different id.
                id = m_marshaller->exportObject(d);
                if (id == 0) throw WireError(QStringLiteral("the object marshaller gave id 0"));
            }
            u64(id);
            break;
        }
        case VarType::Array: {
            const int dims = v.dimCount();
            u8(quint8(dims));
            for (int d = 1; d <= dims; ++d) {
                const ArrayBounds b = v.bounds(d);
                // Negative bounds go out as their two's-complement 32-bit pattern, and
                // Decoder::array casts them back to qint32.
                u32(quint32(b.low));
                u32(quint32(b.high));
            }
            // Elements are written in storage order, first index fastest, which is the order
            // Decoder::array fills them.
            for (const Variant& item : v.elements()) write(item);
            break;
        }
        }
    }

    void writeList(const VariantList& list) {
        u32(quint32(list.size()));
        for (const Variant& v : list) write(v);
    }

private:
    // The quint32 check applies because a length is sent in a 32-bit field.
    void checkTextSize(qint64 bytes) const {
        if (bytes > m_limits.maxStringBytes || bytes > std::numeric_limits<quint32>::max())
            throw WireError(QStringLiteral("text of %1 bytes exceeds the limit of %2 bytes")
                                .arg(bytes).arg(m_limits.maxStringBytes));
    }
    // Each array is checked on its own first, and then its count is added to m_total, which keeps
    // growing across the whole frame.
    void countElements(qint64 n) {
        if (n > m_limits.maxArrayElements)
            throw WireError(QStringLiteral("%1 elements exceed the limit of %2 in one array")
                                .arg(n).arg(m_limits.maxArrayElements));
        m_total += n;
        if (m_total > m_limits.maxTotalElements)
            throw WireError(QStringLiteral("more than %1 elements in all").arg(m_limits.maxTotalElements));
    }

    ObjectMarshaller* m_marshaller;
    const Limits& m_limits;
    qint64 m_total = 0;
    QByteArray m_out;
    uchar* m_p = nullptr;
};

// The body size travels in a 32-bit field, so a body larger than quint32 max cannot be framed,
// whatever the limit says.
void checkFrameSize(qint64 frameSize, const Limits& limits) {
    if (frameSize > limits.maxFrameBytes || frameSize - kHeaderSize > std::numeric_limits<quint32>::max())
        throw WireError(QStringLiteral("frame of %1 bytes exceeds the limit of %2 bytes")
                            .arg(frameSize).arg(limits.maxFrameBytes));
}

// The header holds 4 magic bytes, a version byte, a kind byte, the 32-bit body size and the 64-bit
// request id, all little-endian. FrameReader::frameEnd relies on the body size sitting at offset
// 6.
void writeHeader(Encoder& w, FrameKind kind, qint64 bodySize, quint64 requestId) {
    w.raw(kMagic, 4);
    w.u8(kVersion);
    w.u8(quint8(kind));
    w.u32(quint32(bodySize));
    w.u64(requestId);
}

// ---------------------------------------------------------------------------------------
// Decoding

class Decoder {
public:
    // The decoder reads straight from the caller's bytes without copying them, so those bytes must
    // stay alive while it decodes.
    Decoder(QByteArrayView data, ObjectMarshaller* marshaller, const Limits& limits)
        : m_data(reinterpret_cast<const uchar*>(data.data())), m_size(data.size()),
          m_marshaller(marshaller), m_limits(limits) {}

    qsizetype pos() const { return m_pos; }
    qsizetype left() const { return m_size - m_pos; }
    // seek does no checking; it is used only to skip past a header that has already been checked.
    void seek(qsizetype pos) { m_pos = pos; }

    [[noreturn]] void fail(const QString& problem, qsizetype at) const { throw WireError(problem, {}, at); }

    // Every read calls need first, so short input fails with a WireError that names what was being
    // read, instead of reading past the end.
    void need(qsizetype n, const char* what) const {
        if (left() < n)
            fail(QStringLiteral("input ends inside %1: %2 bytes needed, %3 left")
                     .arg(QLatin1String(what)).arg(n).arg(left()),
                 m_pos);
    }

    quint8 u8(const char* what) {
        need(1, what);
        return m_data[m_pos++];
    }
    quint32 u32(const char* what) {
        need(4, what);
        const quint32 v = qFromLittleEndian<quint32>(m_data + m_pos);
        m_pos += 4;
        return v;
    }
    quint64 u64(const char* what) {
        need(8, what);
        const quint64 v = qFromLittleEndian<quint64>(m_data + m_pos);
        m_pos += 8;
        return v;
    }

    // Any byte other than 0 or 1 is refused, not read as true.
    bool flag(const char* what) {
        const qsizetype at = m_pos;
        const quint8 b = u8(what);
        if (b > 1) fail(QStringLiteral("%1 is %2, 0 or 1 expected").arg(QLatin1String(what)).arg(b), at);
        return b == 1;
    }

    QString text(const char* what) {
        const qsizetype at = m_pos;
        // The size is checked before need and before any allocation, so a count of billions of
        // units is refused on the strength of the 4 bytes that announce it.
        const quint32 units = u32(what);
        const qint64 bytes = 2 * qint64(units);
        checkTextSize(bytes, at);
        need(qsizetype(bytes), what);
        QString s(qsizetype(units), Qt::Uninitialized);
        // The payload is copied into the string, converting each code unit from little-endian.
        qFromLittleEndian<quint16>(m_data + m_pos, units, s.data());
        m_pos += qsizetype(bytes);
        return s;
    }

    QByteArray bytes(const char* what) {
        const qsizetype at = m_pos;
        const quint32 n = u32(what);
        // Here n counts bytes, not UTF-16 units.
        checkTextSize(n, at);
        need(qsizetype(n), what);
        QByteArray b(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(n));
        m_pos += qsizetype(n);
        return b;
    }

    Variant value(int depth = 0) {
        // `at` keeps the position of the kind byte, so errors about this value point at where it
        // starts.
        const qsizetype at = m_pos;
        const quint8 tag = u8("a value's kind");
        switch (VarType(tag)) {
        case VarType::Empty: return {};
        case VarType::Null: return Variant::null();
        case VarType::Bool: return Variant(flag("Bool value"));
        case VarType::Int: return Variant(qint64(u64("Int value")));
        case VarType::Double: return Variant(std::bit_cast<double>(u64("Double value")));
        case VarType::Date: return Variant::fromDate(std::bit_cast<double>(u64("Date value")));
        case VarType::String: return Variant(text("String"));
        case VarType::AnsiString: return Variant::fromAnsi(bytes("AnsiString"));
        case VarType::Dispatch: return object();
        // A top-level array is depth 1, and each array nested inside it adds one more.
        case VarType::Array: return array(depth + 1, at);
        }
        // An unknown kind byte ends in fail, which throws, so nothing is returned here.
        fail(QStringLiteral("unknown value kind %1").arg(tag), at);
    }

    // Each argument is decoded as a top-level value, at depth 0.
    VariantList list(const char* name) {
        const qsizetype at = m_pos;
        const quint32 n = u32("an argument count");
        // The argument count faces the same limits as array elements. For example, a count of 1000
        // with only 10 bytes left is refused before anything is reserved.
        countElements(n, at, "arguments");
        VariantList out;
        out.reserve(qsizetype(n));
        for (quint32 k = 0; k < n; ++k) {
            try {
                out.append(value());
            } catch (WireError& e) {
                e.prependField(argName(name, k));
                throw;
            }
        }
        return out;
    }

private:
    Variant object() {
        const qsizetype at = m_pos;
        const quint64 id = u64("an object id");
        // Id 0 reads back as a null object and needs no marshaller.
        if (id == 0) return Variant(DispatchPtr());
        if (!m_marshaller) fail(QStringLiteral("object id %1 arrived, but this connection passes no objects").arg(id), at);
        // The marshaller turns the id back into an object, and a null from it means the id is
        // unknown.
        DispatchPtr d = m_marshaller->importObject(id);
        if (!d) fail(QStringLiteral("unknown object id %1").arg(id), at);
        return Variant(std::move(d));
    }

    Variant array(int depth, qsizetype at) {
        if (depth > m_limits.maxDepth) fail(QStringLiteral("arrays nested deeper than %1 levels").arg(m_limits.maxDepth), at);
        const quint8 dims = u8("an array's dimension count");
        // The offset m_pos - 1 points back at the dimension byte just read.
        if (dims != 1 && dims != 2) fail(QStringLiteral("array of %1 dimensions, 1 or 2 expected").arg(dims), m_pos - 1);
        qint32 low[2] = {0, 0}, high[2] = {0, -1};
        qint64 total = 1;
        for (int d = 0; d < dims; ++d) {
            const qsizetype boundsAt = m_pos;
            // Bounds are read as 32 bits and reinterpreted as signed, so 0xFFFFFFFF becomes -1.
            low[d] = qint32(u32("array bounds"));
            high[d] = qint32(u32("array bounds"));
            // The count is worked out in qint64, so high - low + 1 cannot overflow. A count of 0,
            // where high = low - 1 as in 1..0, is an empty dimension.
            const qint64 count = qint64(high[d]) - low[d] + 1;
            if (count < 0)
                fail(QStringLiteral("array bounds %1..%2: high bound below low bound - 1").arg(low[d]).arg(high[d]),
                     boundsAt);
            // Each dimension on its own, too: an empty second dimension must not hide a
            // first one too large to index.
            if (count > m_limits.maxArrayElements || count > qlrp::kMaxArrayElements)
                fail(QStringLiteral("array bounds %1..%2: %3 elements exceed the limit of %4 in one array")
                         .arg(low[d]).arg(high[d]).arg(count).arg(m_limits.maxArrayElements),
                     boundsAt);
            // Each factor has already been held to at most kMaxArrayElements, so the product fits
            // easily in qint64.
            total *= count;
        }
        // The total is checked against the per-array limit, the bytes left and the running total,
        // all before the array is allocated.
        countElements(total, at, "array elements");
        Variant a = dims == 1 ? Variant::array(low[0], high[0]) : Variant::array(low[0], high[0], low[1], high[1]);
        auto& items = a.elements();
        for (size_t k = 0; k < items.size(); ++k) {
            try {
                // Elements are filled in storage order, matching Encoder::write. The depth is
                // passed on unchanged because value adds one for each nested array.
                items[k] = value(depth);
            } catch (WireError& e) {
                e.prependField(elementName(a, k));
                throw;
            }
        }
        return a;
    }

    // There is no quint32 check here, because the length has just been read from a 32-bit field.
    void checkTextSize(qint64 bytes, qsizetype at) const {
        if (bytes > m_limits.maxStringBytes)
            fail(QStringLiteral("text of %1 bytes exceeds the limit of %2 bytes").arg(bytes).arg(m_limits.maxStringBytes), at);
    }

    // Every element takes at least one byte, so a count larger than what is left is a
    // lie; refusing it here keeps a few bytes from reserving gigabytes.
    void countElements(qint64 n, qsizetype at, const char* what) {
        // m_total grows across every list and array in the frame, so the total limit covers them
        // together.
        if (n > m_limits.maxArrayElements)
            fail(QStringLiteral("%1 %2 exceed the limit of %3 in one array")
                     .arg(n).arg(QLatin1String(what)).arg(m_limits.maxArrayElements), at);
        if (n > left())
            fail(QStringLiteral("%1 %2 announced, but only %3 bytes left").arg(n).arg(QLatin1String(what)).arg(left()), at);
        m_total += n;
        if (m_total > m_limits.maxTotalElements)
            fail(QStringLiteral("more than %1 elements in all").arg(m_limits.maxTotalElements), at);
    }

    const uchar* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    ObjectMarshaller* m_marshaller;
    const Limits& m_limits;
    qint64 m_total = 0;
};

// Bytes left over after a complete value or body are refused, so each buffer holds exactly one
// value or one frame.
void expectEnd(const Decoder& r, const char* what) {
    if (r.left() > 0)
        r.fail(QStringLiteral("%1 bytes left over after the %2").arg(r.left()).arg(QLatin1String(what)), r.pos());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Public entry points

QByteArray encodeVariant(const Variant& value, ObjectMarshaller* marshaller, const Limits& limits) {
    Encoder w(marshaller, limits);
    try {
        const qint64 size = w.measure(value);
        // The whole size is checked against the frame limit before start allocates the buffer.
        checkFrameSize(size, limits);
        w.start(size);
        w.write(value);
    } catch (WireError& e) {
        e.prependField(QStringLiteral("value"));
        throw;
    }
    return w.finish();
}

Variant decodeVariant(QByteArrayView bytes, ObjectMarshaller* marshaller, const Limits& limits) {
    Decoder r(bytes, marshaller, limits);
    try {
        // The input size is checked before any byte of it is decoded.
        if (bytes.size() > limits.maxFrameBytes)
            r.fail(QStringLiteral("%1 bytes exceed the limit of %2 bytes").arg(bytes.size()).arg(limits.maxFrameBytes), 0);
        Variant v = r.value();
        expectEnd(r, "value");
        return v;
    } catch (WireError& e) {
        e.prependField(QStringLiteral("value"));
        throw;
    }
}

QByteArray encodeFrame(const Call& call, ObjectMarshaller* marshaller, const Limits& limits) {
    // A call kind outside 1..4 is refused before any measuring. The error carries the request id,
    // so a failure answer can still be matched to the call.
    if (quint8(call.kind) < quint8(CallKind::Method) || quint8(call.kind) > quint8(CallKind::PropertyPut))
        throw WireError(QStringLiteral("call kind %1 is not one of 1..4").arg(quint8(call.kind)),
                        QStringLiteral("call.kind"), -1, call.requestId);
    Encoder w(marshaller, limits);
    try {
        // The call body is the object name text, an 8-byte object id, the member text, a 1-byte
        // kind and the argument list. The writes below follow the same order.
        const qint64 body = w.measureText(call.objectName) + 8 + w.measureText(call.member) + 1 +
                            w.measureList(call.args, "args");
        checkFrameSize(kHeaderSize + body, limits);
        w.start(kHeaderSize + body);
        writeHeader(w, FrameKind::Call, body, call.requestId);
        w.text(call.objectName);
        w.u64(call.objectId);
        w.text(call.member);
        w.u8(quint8(call.kind));
        w.writeList(call.args);
    } catch (WireError& e) {
        e.prependField(QStringLiteral("call"));
        e.setRequestId(call.requestId);
        throw;
    }
    return w.finish();
}

QByteArray encodeFrame(const Answer& answer, ObjectMarshaller* marshaller, const Limits& limits) {
    Encoder w(marshaller, limits);
    try {
        // The answer body is an ok byte, a 4-byte error code, the error text, the result value and
        // the argument list. The error text is sent even when the answer succeeded.
        qint64 body = 1 + 4 + w.measureText(answer.errorText);
        try {
            // Errors in the result get "result" prepended here, and errors in the arguments get
            // "args[k]"; both then get "answer" in the outer handler.
            body += w.measure(answer.result);
        } catch (WireError& e) {
            e.prependField(QStringLiteral("result"));
            throw;
        }
        body += w.measureList(answer.args, "args");
        checkFrameSize(kHeaderSize + body, limits);
        w.start(kHeaderSize + body);
        writeHeader(w, FrameKind::Answer, body, answer.requestId);
        w.u8(answer.ok ? 1 : 0);
        // A negative code goes out as its two's-complement bit pattern, and decodeFrame casts it
        // back to qint32.
        w.u32(quint32(answer.errorCode));
        w.text(answer.errorText);
        w.write(answer.result);
        w.writeList(answer.args);
    } catch (WireError& e) {
        e.prependField(QStringLiteral("answer"));
        e.setRequestId(answer.requestId);
        throw;
    }
    return w.finish();
}

FrameHeader decodeHeader(QByteArrayView bytes, const Limits& limits) {
    // There is no marshaller, because a header holds no objects.
    Decoder r(bytes, nullptr, limits);
    try {
        // The whole header must be present before the magic bytes are compared.
        r.need(kHeaderSize, "the frame header");
        if (std::memcmp(bytes.data(), kMagic, 4) != 0)
            r.fail(QStringLiteral("not a frame of this protocol (starts with %1)")
                       .arg(QString::fromLatin1(bytes.first(4).toByteArray().toHex(' '))),
                   0);
        // The version is read at offset 4 and the kind at offset 5, and errors about them report
        // those offsets.
        r.seek(4);
        FrameHeader h;
        h.version = r.u8("the frame header");
        if (h.version != kVersion)
            r.fail(QStringLiteral("protocol version %1 is not supported (this side speaks %2)").arg(h.version).arg(kVersion), 4);
        const quint8 kind = r.u8("the frame header");
        if (kind != quint8(FrameKind::Call) && kind != quint8(FrameKind::Answer))
            r.fail(QStringLiteral("unknown frame kind %1").arg(kind), 5);
        h.kind = FrameKind(kind);
        h.bodySize = r.u32("the frame header");
        h.requestId = r.u64("the frame header");
        // An oversized frame is reported at offset 6, where the body size lies, along with the
        // request id, so the peer can still be answered.
        if (h.frameSize() > limits.maxFrameBytes)
            throw WireError(QStringLiteral("frame of %1 bytes exceeds the limit of %2 bytes")
                                .arg(h.frameSize()).arg(limits.maxFrameBytes),
                            {}, 6, h.requestId);
        return h;
    } catch (WireError& e) {
        e.prependField(QStringLiteral("header"));
        throw;
    }
}

Frame decodeFrame(QByteArrayView bytes, ObjectMarshaller* marshaller, const Limits& limits) {
    // decodeHeader has already checked the magic, version, kind and size. The body is then read
    // with a fresh Decoder over the whole frame, so its offsets count from the start of the frame.
    const FrameHeader h = decodeHeader(bytes, limits);
    Decoder r(bytes, marshaller, limits);
    const char* what = h.kind == FrameKind::Call ? "call" : "answer";
    try {
        // The input must be exactly one frame, neither cut short nor followed by extra bytes.
        if (bytes.size() != h.frameSize())
            r.fail(QStringLiteral("%1 bytes given, the header announces %2").arg(bytes.size()).arg(h.frameSize()), 6);
        r.seek(kHeaderSize);
        if (h.kind == FrameKind::Call) {
            Call c;
            c.requestId = h.requestId;
            try {
                c.objectName = r.text("the object name");
            } catch (WireError& e) {
                e.prependField(QStringLiteral("objectName"));
                throw;
            }
            c.objectId = r.u64("the object id");
            try {
                c.member = r.text("the member name");
            } catch (WireError& e) {
                e.prependField(QStringLiteral("member"));
                throw;
            }
            // kindAt is kept so that an error points at the kind byte rather than past it.
            const qsizetype kindAt = r.pos();
            const quint8 kind = r.u8("the call kind");
            if (kind < quint8(CallKind::Method) || kind > quint8(CallKind::PropertyPut))
                r.fail(QStringLiteral("call kind %1 is not one of 1..4").arg(kind), kindAt);
            c.kind = CallKind(kind);
            c.args = r.list("args");
            expectEnd(r, what);
            return c;
        }
        Answer a;
        a.requestId = h.requestId;
        a.ok = r.flag("the ok flag");
        a.errorCode = qint32(r.u32("the error code"));
        try {
            a.errorText = r.text("the error text");
        } catch (WireError& e) {
            e.prependField(QStringLiteral("errorText"));
            throw;
        }
        try {
            a.result = r.value();
        } catch (WireError& e) {
            e.prependField(QStringLiteral("result"));
            throw;
        }
        a.args = r.list("args");
        expectEnd(r, what);
        return a;
    } catch (WireError& e) {
        e.prependField(QLatin1String(what));
        e.setRequestId(h.requestId);
        throw;
    }
}

// ---------------------------------------------------------------------------------------
// Stream reader

FrameReader::FrameReader(const Limits& limits) : m_limits(limits) {}

// Once the stream has been refused, further bytes are dropped, and empty input changes nothing.
void FrameReader::feed(QByteArrayView bytes) {
    if (m_error || bytes.isEmpty()) return;
    const qsizetype needed = m_buffer.size() + bytes.size();
    if (needed > m_buffer.capacity()) {
        // Memory follows the bytes that really came, not what a header announced: the
        // buffer grows by half again, but never past the end of the frame being read, so
        // a peer that announces 8 MB and stops one byte short holds 8 MB - 1, not 12.
        qsizetype want = qMax(needed, m_buffer.capacity() + m_buffer.capacity() / 2);
        // For example, with capacity 1000 and 1100 bytes needed, want is 1500. If the frame being
        // read ends at 1200, want becomes 1200 instead.
        if (const qint64 end = frameEnd(); end > 0 && end < want) want = qMax(needed, qsizetype(end));
        m_buffer.reserve(want);
    }
    m_buffer.append(bytes);
    // The pending header is vetted as bytes arrive, so a bad stream is refused before its whole
    // frame has come in.
    check();
}

// Reads only the 32-bit body size at offset 6 of the header at m_pos, and validates nothing. It
// returns where the frame ends as a buffer offset, or 0 while the header is still incomplete.
qint64 FrameReader::frameEnd() const {
    if (m_buffer.size() - m_pos < kHeaderSize) return 0;
    const char* p = m_buffer.constData() + m_pos;
    const quint32 body = qFromLittleEndian<quint32>(p + 6);
    return qint64(m_pos) + kHeaderSize + body;
}

void FrameReader::check() {
    // Only the frame that starts at m_pos is examined, and with no bytes pending there is nothing
    // to check.
    const qsizetype avail = m_buffer.size() - m_pos;
    if (avail == 0) return;
    const char* p = m_buffer.constData() + m_pos;
    // A refusal is stored in m_error, after which next returns nothing and feed drops input. For
    // example, a problem at offset 6 of a frame that starts after 100 consumed bytes is reported
    // at 106.
    auto refuse = [&](WireError e) {
        // Offsets count from the start of the stream, which is what a log reader can use.
        if (e.offset() >= 0) e = WireError(e.problem(), e.field(), m_consumed + e.offset(), e.requestId());
        m_error = std::move(e);
    };
    // Refuse a stranger as soon as its first bytes show it, not after a full header.
    const qsizetype magicBytes = qMin<qsizetype>(avail, 4);
    // Only the bytes that have arrived are compared, so two bytes that differ from the first two
    // magic bytes are refused at once.
    if (std::memcmp(p, kMagic, size_t(magicBytes)) != 0) {
        refuse(WireError(QStringLiteral("not a frame of this protocol (starts with %1)")
                             .arg(QString::fromLatin1(QByteArray(p, magicBytes).toHex(' '))),
                         QStringLiteral("header"), 0));
        return;
    }
    // The version byte at offset 4 is checked as soon as it arrives.
    if (avail > 4 && quint8(p[4]) != kVersion) {
        refuse(WireError(QStringLiteral("protocol version %1 is not supported (this side speaks %2)")
                             .arg(quint8(p[4])).arg(kVersion),
                         QStringLiteral("header"), 4));
        return;
    }
    // The rest of the header, meaning the kind and the size limit, is left to decodeHeader once
    // every header byte is present.
    if (avail < kHeaderSize) return;
    try {
        decodeHeader(QByteArrayView(p, kHeaderSize), m_limits);
    } catch (const WireError& e) {
        refuse(e);
    }
}

// Hands out one whole frame at a time, header included, ready for decodeFrame. It returns nullopt
// while the frame is still incomplete, or once the stream has been refused.
std::optional<QByteArray> FrameReader::next() {
    if (m_error) return std::nullopt;
    const qsizetype avail = m_buffer.size() - m_pos;
    if (avail < kHeaderSize) return std::nullopt;
    // check has already accepted this header, since otherwise m_error would be set, so decoding it
    // again here only reads its fields.
    const FrameHeader h = decodeHeader(QByteArrayView(m_buffer.constData() + m_pos, kHeaderSize), m_limits);
    if (avail < h.frameSize()) return std::nullopt;
    QByteArray frame;
    if (m_pos == 0 && h.frameSize() == m_buffer.size()) {
        // The usual case, one frame in the buffer: hand the buffer itself over.
        frame = std::move(m_buffer);
        // The moved-from buffer is given a defined empty state before its size is read below.
        m_buffer = QByteArray();
    } else {
        frame = m_buffer.mid(m_pos, qsizetype(h.frameSize()));
    }
    m_pos += qsizetype(h.frameSize());
    // m_consumed counts the bytes of every frame handed out, and refuse adds it to error offsets
    // to make them stream offsets.
    m_consumed += h.frameSize();
    // When every buffered byte has been handed out, the memory is released and reading starts
    // again at 0.
    if (m_pos >= m_buffer.size()) {
        m_buffer = QByteArray();
        m_pos = 0;
    } else {
        // Once what has been handed out is the larger part, keep only what is still to
        // be read, in a buffer of its own size: neither a long-lived connection nor a
        // large frame read earlier keeps its memory.
        if (m_pos > m_buffer.size() / 2) {
            // For example, with a buffer of 1000 bytes and m_pos at 600, the 400 unread bytes are
            // kept and m_pos becomes 0.
            m_buffer = m_buffer.mid(m_pos);
            m_pos = 0;
        }
        // The next frame's header may already have arrived, in part or in full, so it is vetted
        // now rather than at the next feed.
        check();
    }
    return frame;
}

}  // namespace qlrp::wire
