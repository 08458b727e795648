// Feeds arbitrary bytes to the wire decoder the application server runs on every
// connection. Whatever decodes must write back to exactly the same bytes: the decoder
// accepts only what the encoder writes, so nothing is read loosely or half-way.
//
// Besides the libFuzzer flags it understands one of its own:
//   wire_decode_fuzz --write-seeds=DIR   writes a few valid frames and values into DIR
#include "core/wire.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

using namespace qlrp;
using namespace qlrp::wire;

namespace {

class Remote : public AutoObject {
public:
    Remote() : AutoObject(QStringLiteral("Remote")) {}
};

// Knows every id except those with the top bit set, so both paths are reached; the same
// id always gives the same object, and the object gives its id back.
class FuzzMarshaller : public ObjectMarshaller {
public:
    quint64 exportObject(const DispatchPtr& object) override {
        for (const auto& [id, o] : m_objects)
            if (o == object) return id;
        std::abort();  // only objects this marshaller made can come back
    }
    DispatchPtr importObject(quint64 id) override {
        if (id >> 63) return nullptr;
        DispatchPtr& o = m_objects[id];
        if (!o) o = std::make_shared<Remote>();
        return o;
    }

private:
    std::map<quint64, DispatchPtr> m_objects;
};

// Smaller than the server's defaults, so that the fuzzer spends its time on structure
// rather than on filling megabytes.
Limits fuzzLimits() {
    Limits l;
    l.maxFrameBytes = 1 << 20;
    l.maxDepth = 16;
    l.maxArrayElements = 4096;
    l.maxTotalElements = 16384;
    l.maxStringBytes = 1 << 16;
    return l;
}

[[noreturn]] void mismatch(const char* what, QByteArrayView in, const QByteArray& out) {
    std::fprintf(stderr, "%s does not write back the bytes it read\n in: %s\nout: %s\n", what,
                 in.toByteArray().toHex().constData(), out.toHex().constData());
    std::abort();
}

void checkFrame(QByteArrayView bytes, const Limits& limits) {
    FuzzMarshaller m;
    Frame f;
    try {
        f = decodeFrame(bytes, &m, limits);
    } catch (const WireError& e) {
        if (e.message().isEmpty()) std::abort();
        return;
    }
    const QByteArray again = std::holds_alternative<Call>(f) ? encodeFrame(std::get<Call>(f), &m, limits)
                                                             : encodeFrame(std::get<Answer>(f), &m, limits);
    if (again != bytes) mismatch("frame", bytes, again);
}

void checkValue(QByteArrayView bytes, const Limits& limits) {
    FuzzMarshaller m;
    Variant v;
    try {
        v = decodeVariant(bytes, &m, limits);
    } catch (const WireError&) {
        return;
    }
    const QByteArray again = encodeVariant(v, &m, limits);
    if (again != bytes) mismatch("value", bytes, again);
}

// The same bytes as a socket would deliver them, in pieces of two sizes taken in turn
// that the first two bytes pick; every frame the reader hands out must be whole and
// decodable or refused, and the reader must cut the stream exactly as one fed all the
// bytes at once does: the same frames, and a refusal at the same place.
void checkStream(QByteArrayView bytes, const Limits& limits) {
    if (bytes.size() < 2) return;
    const qsizetype pieces[2] = {1 + quint8(bytes[0]) % 64, 1 + quint8(bytes[1]) * 37 % 4096};
    bytes = bytes.sliced(2);
    FrameReader reader(limits);
    QList<QByteArray> frames;
    qsizetype handedOut = 0, fed = 0;
    for (int turn = 0; fed < bytes.size() && !reader.failed(); turn ^= 1) {
        const qsizetype n = qMin(pieces[turn], bytes.size() - fed);
        reader.feed(bytes.sliced(fed, n));
        fed += n;
        while (auto frame = reader.next()) {
            if (frame->size() < kHeaderSize || frame->size() > limits.maxFrameBytes) std::abort();
            if (bytes.sliced(handedOut, frame->size()) != *frame) std::abort();
            handedOut += frame->size();
            frames << *frame;
            checkFrame(*frame, limits);
        }
        // What the reader holds is what came and was not handed out: nothing promised
        // by a header, nothing kept of frames already taken.
        if (!reader.failed() && reader.pendingBytes() != fed - handedOut) std::abort();
    }
    FrameReader whole(limits);
    whole.feed(bytes);
    QList<QByteArray> wholeFrames;
    while (auto frame = whole.next()) wholeFrames << *frame;
    if (reader.failed()) {
        if (!whole.failed() || whole.error()->offset() != reader.error()->offset() ||
            wholeFrames != frames)
            std::abort();
    } else if (whole.failed() || wholeFrames != frames) {
        std::abort();
    }
}

Variant jobRequest() {
    Variant env = Variant::array(1, 14);
    for (int i = 1; i <= 14; ++i) env[i] = QStringLiteral("E%1").arg(i);
    env[3] = Variant::fromDate(45000.25);
    const Variant range = Variant::arrayOf({QString(QChar(4)), "C001", "C999"});
    const Variant list = Variant::arrayOf({QString(QChar(5)), Variant::arrayOf({"D1", 1.5}), Variant::arrayOf({"D2", Variant::null()})});
    return Variant::arrayOf({env, Variant::arrayOf({"客户", "部门"}, 1), Variant::arrayOf({range, list}, 1)});
}

int writeSeeds(const QString& dir) {
    QDir().mkpath(dir);
    FuzzMarshaller m;
    const DispatchPtr object = m.importObject(7);

    Call request;
    request.requestId = 1;
    request.objectName = "DevodiVuzuredS.dmDevodiVuzured";
    request.member = "Request1";
    request.args = {jobRequest(), "PC-01"};

    Call put;
    put.requestId = 2;
    put.objectId = 7;
    put.member = "Item";
    put.kind = CallKind::PropertyPut;
    put.args = {3, Variant(object), Variant::fromAnsi("\xBB\xB5")};

    Variant grid = Variant::array(0, 1, -1, 1);
    grid.at(0, -1) = true;
    grid.at(1, 1) = QString(QChar(0xD800));

    const Answer answer = Answer::success(1, "JOB0001", {jobRequest(), Variant(DispatchPtr())});
    const Answer failure = Answer::failure(2, "Counter: unknown name \"Item\"", AutomationError::kUnknownName);

    const std::pair<const char*, QByteArray> seeds[] = {
        {"call-request", encodeFrame(request, &m)},
        {"call-put", encodeFrame(put, &m)},
        {"answer", encodeFrame(answer, &m)},
        {"answer-failure", encodeFrame(failure, &m)},
        {"value-grid", encodeVariant(grid, &m)},
        {"value-kinds", encodeVariant(Variant::arrayOf({Variant(), Variant::null(), false, qint64(-1), -0.0,
                                                        Variant::fromDate(-1.25), "x", Variant(object)}), &m)},
        // A stream: the first two bytes choose the piece sizes.
        {"stream", QByteArray("\x05\x21") + encodeFrame(request, &m) + encodeFrame(failure, &m)},
    };
    for (const auto& [name, bytes] : seeds) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    std::printf("wrote %zu seeds to %s\n", std::size(seeds), qPrintable(dir));
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        if (std::strncmp(arg, "--write-seeds=", 14) == 0) std::exit(writeSeeds(QString::fromLocal8Bit(arg + 14)));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Limits limits = fuzzLimits();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkFrame(bytes, limits);
    checkValue(bytes, limits);
    checkStream(bytes, limits);
    return 0;
}
