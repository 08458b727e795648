#pragma once

// The byte format of the application-server connection: Variants and the call and answer
// frames that carry them.

#include "core/export.h"
#include "core/automation.h"
#include "core/exception.h"
#include "core/variant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>

QLRP_INTERFACE_BEGIN

// The byte format of the application-server connection: Variants, and the call and
// answer frames that carry them over TCP. Everything read from a socket is untrusted:
// decoding checks every count against the bytes that are really there before it
// allocates, and refuses anything beyond the limits below with a WireError that names
// the field and the offset.
//
// A frame is a fixed header followed by a body:
//
//   magic "QLRW" | version u8 | kind u8 | body size u32 | request id u64 | body
//
// All integers are little-endian. The version byte is checked before anything else, so
// a peer speaking a later version is refused with a clear text, not misread.
namespace qlrp::wire {

inline constexpr char kMagic[4] = {'Q', 'L', 'R', 'W'};
inline constexpr quint8 kVersion = 1;
inline constexpr qsizetype kHeaderSize = 4 + 1 + 1 + 4 + 8;

// Default limits. They are generous for the product's real traffic (a job request is a
// few kilobytes, the largest lookup list a few thousand rows) and small enough that a
// hostile or broken peer cannot make the server allocate without bound.
inline constexpr qint64 kDefaultMaxFrameBytes = 64 * 1024 * 1024;
inline constexpr int kDefaultMaxDepth = 32;                         // arrays inside arrays
inline constexpr qint64 kDefaultMaxArrayElements = 1024 * 1024;     // in one array
inline constexpr qint64 kDefaultMaxTotalElements = 4 * 1024 * 1024; // in one frame or value
inline constexpr qint64 kDefaultMaxStringBytes = 16 * 1024 * 1024;  // one text, names included

// Error code sent back in an answer when the call frame could not be read.
inline constexpr qint32 kBadFrameCode = qint32(0x8001010F);  // RPC_E_INVALID_DATA

struct Limits {
    qint64 maxFrameBytes = kDefaultMaxFrameBytes;  // header included
    int maxDepth = kDefaultMaxDepth;
    qint64 maxArrayElements = kDefaultMaxArrayElements;
    qint64 maxTotalElements = kDefaultMaxTotalElements;
    qint64 maxStringBytes = kDefaultMaxStringBytes;  // UTF-16 texts count two bytes a unit
};

// Why bytes could not be read or a value could not be written. `field` says where in
// the value ("call.args[2][1]"), `offset` the byte position from the start of the input
// (-1 when encoding), `requestId` the request the frame belonged to when its header
// could be read (0 otherwise), so a server can still answer the right call.
class WireError : public Exception {
public:
    WireError(QString problem, QString field = {}, qint64 offset = -1, quint64 requestId = 0);
    QString problem() const { return m_problem; }
    QString field() const { return m_field; }
    qint64 offset() const { return m_offset; }
    quint64 requestId() const { return m_requestId; }
    // "call.args[2]: String length 9 exceeds the limit of 4 bytes (at offset 57)"
    QString message() const;

    // The codec adds context as the error travels out of nested values.
    void prependField(const QString& outer);
    void setRequestId(quint64 id);

private:
    void refresh();
    QString m_problem;
    QString m_field;
    qint64 m_offset;
    quint64 m_requestId;
};

// Automation objects cannot travel as values; they stay where they live and the peer
// gets an id to call them by. The server and the client proxy each keep a table of the
// objects they handed out and of the proxies they made.
class ObjectMarshaller {
public:
    virtual ~ObjectMarshaller();
    // An id, never 0, under which the peer may call `object` (never null).
    virtual quint64 exportObject(const DispatchPtr& object) = 0;
    // The object the peer exported as `id` (usually a proxy that calls it remotely);
    // nullptr when the id is unknown, which refuses the frame.
    virtual DispatchPtr importObject(quint64 id) = 0;
};

// A late-bound call. The target is named by program identifier ("DevodiVuzuredS.
// dmDevodiVuzured") or, when `objectName` is empty, by an id an earlier answer exported.
struct Call {
    quint64 requestId = 0;
    QString objectName;
    quint64 objectId = 0;
    QString member;
    CallKind kind = CallKind::MethodOrGet;
    VariantList args;
};

// The answer to a call with the same request id. `args` are the call's arguments after
// the call, so members that take arguments by reference can write them back.
struct Answer {
    quint64 requestId = 0;
    bool ok = true;
    Variant result;
    VariantList args;
    QString errorText;
    qint32 errorCode = 0;

    static Answer success(quint64 requestId, Variant result, VariantList args = {});
    static Answer failure(quint64 requestId, const QString& text,
                          qint32 code = AutomationError::kGeneric);
    static Answer failure(quint64 requestId, const AutomationError& error);
    static Answer failure(const WireError& error);  // the answer to a frame that could not be read
    // Raises the error the answer carries as the caller's AutomationError.
    void throwIfFailed() const;
};

enum class FrameKind : quint8 {
    Call = 1,
    Answer = 2,
};

using Frame = std::variant<Call, Answer>;

struct FrameHeader {
    quint8 version = kVersion;
    FrameKind kind = FrameKind::Call;
    quint32 bodySize = 0;
    quint64 requestId = 0;
    qint64 frameSize() const { return kHeaderSize + bodySize; }
};

// Values on their own, without a frame around them. Encoding throws WireError for a
// Dispatch without a marshaller and for values beyond `limits` (which the peer would
// refuse anyway); decoding throws WireError for anything malformed, including bytes
// left over after the value.
QByteArray encodeVariant(const Variant& value, ObjectMarshaller* marshaller = nullptr,
                         const Limits& limits = {});
Variant decodeVariant(QByteArrayView bytes, ObjectMarshaller* marshaller = nullptr,
                      const Limits& limits = {});

// Whole frames, header included. Decoding wants exactly one frame (as FrameReader hands
// them out).
QByteArray encodeFrame(const Call& call, ObjectMarshaller* marshaller = nullptr,
                       const Limits& limits = {});
QByteArray encodeFrame(const Answer& answer, ObjectMarshaller* marshaller = nullptr,
                       const Limits& limits = {});
Frame decodeFrame(QByteArrayView bytes, ObjectMarshaller* marshaller = nullptr,
                  const Limits& limits = {});
// Reads and checks the header only: magic, version, kind and size within the limit.
// `bytes` must hold at least kHeaderSize bytes.
FrameHeader decodeHeader(QByteArrayView bytes, const Limits& limits = {});

// Cuts a byte stream into frames. Feed it what the socket delivered, then take the
// complete frames out. Its memory follows what arrived: a header's size is checked
// against the limit but never reserved ahead of the bytes. A header that is not ours, speaks another version or announces
// a frame beyond the limit puts the reader into a failed state at once, before the body
// arrives: the connection cannot be resynchronised and should be answered and closed.
class FrameReader {
public:
    explicit FrameReader(const Limits& limits = {});

    void feed(QByteArrayView bytes);
    // The next complete frame, header included, ready for decodeFrame; nullopt while
    // one is incomplete and after a failure.
    std::optional<QByteArray> next();

    bool failed() const { return m_error.has_value(); }
    // Why the stream was refused; requestId() is the refused frame's when readable.
    const std::optional<WireError>& error() const { return m_error; }
    // Bytes held for a frame not yet complete.
    qsizetype pendingBytes() const { return m_buffer.size() - m_pos; }

private:
    void check();
    // Where the frame being read ends in m_buffer, once its header is there; else 0.
    qint64 frameEnd() const;
    Limits m_limits;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0;  // stream offset of m_buffer[m_pos], for error texts
    std::optional<WireError> m_error;
};

}  // namespace qlrp::wire

QLRP_INTERFACE_END
