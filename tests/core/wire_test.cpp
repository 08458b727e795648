/*
 * Tests the wire format: encodeVariant and decodeVariant for single values, encodeFrame and
 * decodeFrame for Call and Answer frames behind an 18-byte header, and FrameReader for cutting a
 * byte stream into frames. Objects cross as ids that an ObjectMarshaller hands out and looks up,
 * here TableMarshaller. Bytes, frameOf and callHead build raw input by hand so broken frames can
 * be fed in, and errorOf turns a WireError into its message. The cases cover exact round trips,
 * refusal of truncated and corrupted input with offsets and paths in the message, and Limits set
 * per call.
 */
#include "core/wire.h"

#include <QHash>
#include <QtEndian>

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <functional>
#include <map>

using namespace qlrp;
using namespace qlrp::wire;

namespace {

// A tiny object with an identity, to see that objects come back as themselves.
class Thing : public AutoObject {
public:
    // The name given becomes the object's type name, which encode errors quote.
    explicit Thing(QString name) : AutoObject(std::move(name)) {}
};

// Hands out ids for objects and gives the same object back for an id, as the server's
// export table does.
class TableMarshaller : public ObjectMarshaller {
public:
    // Searches the table first, so the same object always gets the same id. A new object gets 100
    // plus the table size, so the first id is 100.
    quint64 exportObject(const DispatchPtr& object) override {
        for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
            if (it->second == object) return it->first;
        const quint64 id = 100 + m_objects.size();
        m_objects[id] = object;
        return id;
    }
    // An id never handed out gives a null pointer.
    DispatchPtr importObject(quint64 id) override {
        const auto it = m_objects.find(id);
        return it == m_objects.end() ? nullptr : it->second;
    }
    std::map<quint64, DispatchPtr> m_objects;
};

// Builds bytes by hand for the frames a broken or hostile peer might send.
struct Bytes {
    QByteArray b;
    Bytes& u8(quint8 v) { b.append(char(v)); return *this; }
    // All numbers are written little-endian.
    Bytes& u32(quint32 v) { char c[4]; qToLittleEndian(v, c); b.append(c, 4); return *this; }
    Bytes& u64(quint64 v) { char c[8]; qToLittleEndian(v, c); b.append(c, 8); return *this; }
    // A text is a u32 count of UTF-16 units followed by two bytes per unit, so text("ab") takes 4
    // + 4 = 8 bytes.
    Bytes& text(const QString& s) {
        u32(quint32(s.size()));
        for (QChar c : s) { char x[2]; qToLittleEndian(c.unicode(), x); b.append(x, 2); }
        return *this;
    }
    Bytes& raw(const QByteArray& x) { b.append(x); return *this; }
};

// The header is magic (4), version (1), kind (1), body size (4) and request id (8), 18 bytes in
// all, so the body starts at offset 18. The default request id 77 is what the error reports are
// checked against.
QByteArray frameOf(FrameKind kind, const QByteArray& body, quint64 requestId = 77, quint8 version = kVersion) {
    return Bytes().raw(QByteArray(kMagic, 4)).u8(version).u8(quint8(kind)).u32(quint32(body.size()))
        .u64(requestId).raw(body).b;
}

// A call body up to its argument list: object "Srv", id 0, member "M", method.
Bytes callHead(quint32 argCount) {
    Bytes b;
    // Takes 29 bytes: Srv as 10, the object id 8, M as 6, the kind byte and the 4-byte argument
    // count.
    b.text("Srv").u64(0).text("M").u8(quint8(CallKind::Method)).u32(argCount);
    return b;
}

// Wraps the integer 1 in depth one-element arrays, so nested(0) is the plain integer.
Variant nested(int depth) {
    Variant v = 1;
    for (int k = 0; k < depth; ++k) v = Variant::arrayOf({v});
    return v;
}

// The shape every report action sends: environment, condition texts, condition values,
// each 1-based; a range is [chr(4), begin, end], a list [chr(5), row, ...].
Variant jobRequest() {
    // The environment has 14 entries from index 1, the fifth of them a date.
    Variant env = Variant::array(1, 14);
    for (int i = 1; i <= 14; ++i) env[i] = QStringLiteral("env%1").arg(i);
    env[5] = Variant::fromDate(45000.5);
    Variant texts = Variant::arrayOf({"客户", "部门"}, 1);
    Variant range = Variant::arrayOf({QString(QChar(4)), "C001", "C999"});
    Variant list = Variant::arrayOf({QString(QChar(5)), Variant::arrayOf({"D1", "销售部"}),
                                     Variant::arrayOf({"D2", Variant::null()})});
    Variant values = Variant::arrayOf({range, list}, 1);
    return Variant::arrayOf({env, texts, values});
}

// Returns a sentinel text when nothing is thrown, so a check that the message contains an expected
// text then fails.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const WireError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

}  // namespace

TEST(WireVariant, RoundTripsEveryKindAndShapeBitForBit) {
    Variant grid = Variant::array(0, 1, 0, 0);  // the server-host table, grown a row at a time
    for (int j = 0; j < 3; ++j) {
        if (j > 0) grid.redim(j);
        grid.at(0, j) = QStringLiteral("host%1").arg(j);
        grid.at(1, j) = 7000 + j;
    }
    Variant negative = Variant::array(-2, 2);
    negative[-2] = -2;
    negative[2] = QStringLiteral("end");

    const struct {
        const char* name;
        Variant value;
    } cases[] = {
        {"empty", Variant()},
        {"null", Variant::null()},
        {"true", true},
        {"false", false},
        {"int min", std::numeric_limits<qint64>::min()},
        {"int max", std::numeric_limits<qint64>::max()},
        {"negative zero", -0.0},
        {"nan with payload", std::bit_cast<double>(quint64(0x7ff4000000000123))},
        {"-inf", -std::numeric_limits<double>::infinity()},
        {"denormal", std::numeric_limits<double>::denorm_min()},
        {"date with time", Variant::fromDate(45000.75)},
        {"date before 1899-12-30", Variant::fromDate(-1.25)},
        {"empty text", QString()},
        {"chinese", QStringLiteral("坏账准备 ¥1,000")},
        {"outside the BMP", QStringLiteral("\U0001F600")},
        {"lone surrogates", QString(QChar(0xD800)) + "x" + QChar(0xDFFF)},
        {"ansi bytes", Variant::fromAnsi(QByteArray("\xBB\xB5\x00\xD5\xCB", 5))},
        {"empty ansi", Variant::fromAnsi({})},
        {"no object", Variant(DispatchPtr())},
        {"1-based", Variant::arrayOf({"a", 2, 3.5}, 1)},
        {"empty array", Variant::array(0, -1)},
        {"negative bounds", negative},
        {"grown 2-D", grid},
        {"2-D without columns", Variant::array(1, 3, 0, -1)},
        {"job request", jobRequest()},
        {"nested to the limit", nested(kDefaultMaxDepth)},
    };
    // Each value must come back equal, of the same type and with the same bounds in every
    // dimension.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = encodeVariant(c.value);
        const Variant back = decodeVariant(bytes);
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(back.type(), c.value.type());
        if (c.value.isArray()) {
            ASSERT_EQ(back.dimCount(), c.value.dimCount());
            for (int d = 1; d <= back.dimCount(); ++d) EXPECT_EQ(back.bounds(d), c.value.bounds(d));
        }
        // Writing it again gives the same bytes: -0.0, NaN payloads and lone surrogates
        // survived exactly, which == alone would not show.
        EXPECT_EQ(encodeVariant(back), bytes);
    }
    // Spot checks that 2-D elements sit at the same indexes after the trip.
    const Variant g = decodeVariant(encodeVariant(grid));
    EXPECT_EQ(g.at(0, 2), Variant("host2"));
    EXPECT_EQ(g.at(1, 1), Variant(7001));
}

TEST(WireVariant, ObjectsTravelAsIdsThroughTheMarshaller) {
    const auto server = std::make_shared<Thing>("Server");
    const Variant value = Variant::arrayOf({Variant(DispatchPtr(server)), 5, Variant(DispatchPtr(server))});

    // Without a marshaller an object cannot be written, and the error gives its path in the value
    // and its type name.
    const QString noMarshaller = errorOf([&] { encodeVariant(value); });
    EXPECT_TRUE(noMarshaller.contains("value[0]")) << noMarshaller.toStdString();
    EXPECT_TRUE(noMarshaller.contains("Server")) << noMarshaller.toStdString();

    TableMarshaller table;
    const QByteArray bytes = encodeVariant(value, &table);
    // The same object sent twice takes one table entry and one id.
    ASSERT_EQ(table.m_objects.size(), 1u);
    const Variant back = decodeVariant(bytes, &table);
    EXPECT_EQ(back[0].toDispatch(), server);
    EXPECT_EQ(back[2].toDispatch(), server);

    EXPECT_TRUE(errorOf([&] { decodeVariant(bytes); }).contains("passes no objects"));
    TableMarshaller empty;
    // A marshaller that never issued id 100 makes the decode fail rather than yield a null object.
    EXPECT_TRUE(errorOf([&] { decodeVariant(bytes, &empty); }).contains("unknown object id 100"));
}

TEST(WireFrame, CallAndAnswerRoundTrip) {
    Call call;
    call.requestId = 0xFEDCBA9876543210ull;
    call.objectName = "DevodiVuzuredS.dmDevodiVuzured";
    call.objectId = 0;
    call.member = "Request1";
    call.kind = CallKind::PropertyPut;
    call.args = {jobRequest(), "PC-01"};
    // A call addressed by name, with object id 0, keeps all 64 bits of its request id and every
    // argument.
    const Frame f = decodeFrame(encodeFrame(call));
    const Call* c = std::get_if<Call>(&f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->requestId, call.requestId);
    EXPECT_EQ(c->objectName, call.objectName);
    EXPECT_EQ(c->member, call.member);
    EXPECT_EQ(c->kind, call.kind);
    EXPECT_EQ(c->args, call.args);

    Call byId;
    byId.objectId = 42;
    byId.member = "ErrorDescript";
    byId.kind = CallKind::PropertyGet;
    // A call by id alone comes back with no name and no arguments.
    const Call back = std::get<Call>(decodeFrame(encodeFrame(byId)));
    EXPECT_EQ(back.objectId, 42u);
    EXPECT_TRUE(back.objectName.isEmpty());
    EXPECT_TRUE(back.args.isEmpty());

    // success carries the request id, the result and the argument list to write back.
    const Answer ok = std::get<Answer>(decodeFrame(encodeFrame(Answer::success(9, "JOB0001", {"written back", 3}))));
    EXPECT_EQ(ok.requestId, 9u);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.result, Variant("JOB0001"));
    EXPECT_EQ(ok.args, (VariantList{"written back", 3}));
    EXPECT_NO_THROW(ok.throwIfFailed());

    const AutomationError original("Server: unknown name \"Foo\"", AutomationError::kUnknownName);
    // A failure carries the message and code, and throwIfFailed raises them again as an
    // AutomationError.
    const Answer failed = std::get<Answer>(decodeFrame(encodeFrame(Answer::failure(10, original))));
    EXPECT_FALSE(failed.ok);
    try {
        failed.throwIfFailed();
        ADD_FAILURE() << "no error raised";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.message(), original.message());
        EXPECT_EQ(e.code(), AutomationError::kUnknownName);
    }
}

TEST(WireFrame, EveryTruncationIsRefused) {
    Call call;
    call.requestId = 5;
    call.objectName = "Srv";
    call.member = "Request";
    call.args = {jobRequest(), Variant::fromAnsi("abc"), 1.5};
    const QByteArray callBytes = encodeFrame(call);
    const QByteArray answerBytes = encodeFrame(Answer::success(5, jobRequest(), {Variant::null()}));
    for (const QByteArray& bytes : {callBytes, answerBytes}) {
        // Every proper prefix, down to zero bytes, must be refused by decodeFrame. A FrameReader
        // given the same prefix must only wait, with no frame and no failure, since more bytes
        // could still come.
        for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
            EXPECT_THROW(decodeFrame(bytes.first(cut)), WireError) << "cut at " << cut;
            FrameReader reader;
            reader.feed(bytes.first(cut));
            EXPECT_FALSE(reader.next().has_value());
            EXPECT_FALSE(reader.failed());
        }
    }
    const QByteArray value = encodeVariant(jobRequest());
    for (qsizetype cut = 0; cut < value.size(); ++cut)
        EXPECT_THROW(decodeVariant(value.first(cut)), WireError) << "cut at " << cut;
    // The body ends early, but inside a frame whose size says so: the texts say where.
    const QString text = errorOf([&] { decodeVariant(value.first(value.size() - 2)); });
    EXPECT_TRUE(text.contains("value[2][2][2][0]: input ends inside String")) << text.toStdString();
}

// Any byte of a frame changed: the decoder either refuses it with a WireError or reads
// a frame that writes back to exactly the same bytes (nothing is read loosely).
TEST(WireFrame, CorruptedBytesAreRefusedOrReadExactly) {
    TableMarshaller table;
    Call call;
    call.requestId = 3;
    call.objectName = "Srv";
    call.member = "M";
    call.args = {jobRequest(), Variant(DispatchPtr(std::make_shared<Thing>("T"))), true, -0.0};
    const QByteArray good = encodeFrame(call, &table);
    int refused = 0;
    // Each byte is flipped in its lowest bit, in its highest bit and in all bits, three variants
    // per byte.
    for (qsizetype i = 0; i < good.size(); ++i) {
        for (quint8 mask : {0x01, 0x80, 0xFF}) {
            QByteArray bad = good;
            bad[i] = char(bad[i] ^ mask);
            try {
                const Frame f = decodeFrame(bad, &table);
                const QByteArray again = std::holds_alternative<Call>(f) ? encodeFrame(std::get<Call>(f), &table)
                                                                          : encodeFrame(std::get<Answer>(f), &table);
                // A decode that succeeds must re-encode to exactly the corrupted bytes, so no
                // field was read loosely or normalised.
                EXPECT_EQ(again, bad) << "byte " << i << " mask " << int(mask);
            } catch (const WireError&) {
                ++refused;
            }
        }
    }
    // More refusals than bytes means over a third of the flips are caught.
    EXPECT_GT(refused, good.size());
}

TEST(WireFrame, MalformedFieldsNameFieldOffsetAndRequest) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"foreign bytes", QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n"),
         "header: not a frame of this protocol (starts with 47 45 54 20) (at offset 0)"},
        {"later version", frameOf(FrameKind::Call, callHead(0).b, 77, 2),
         "header: protocol version 2 is not supported (this side speaks 1) (at offset 4)"},
        {"unknown frame kind", frameOf(FrameKind(7), callHead(0).b), "header: unknown frame kind 7 (at offset 5)"},
        {"size disagrees", frameOf(FrameKind::Call, callHead(0).b) + "x", "call: 48 bytes given, the header announces 47 (at offset 6)"},
        {"bytes left over", frameOf(FrameKind::Call, callHead(0).u8(0).b), "call: 1 bytes left over after the call (at offset 47)"},
        {"call kind", frameOf(FrameKind::Call, Bytes().text("S").u64(0).text("M").u8(9).u32(0).b),
         "call: call kind 9 is not one of 1..4 (at offset 38)"},
        {"unknown value kind", frameOf(FrameKind::Call, callHead(2).u8(0).u8(42).b),
         "call.args[1]: unknown value kind 42 (at offset 48)"},
        {"bool not 0 or 1", frameOf(FrameKind::Call, callHead(1).u8(2).u8(2).b), "call.args[0]: Bool value is 2, 0 or 1 expected"},
        {"three dimensions", frameOf(FrameKind::Call, callHead(1).u8(9).u8(3).b),
         "call.args[0]: array of 3 dimensions, 1 or 2 expected"},
        {"bounds crossed", frameOf(FrameKind::Call, callHead(1).u8(9).u8(1).u32(5).u32(2).b),
         "call.args[0]: array bounds 5..2: high bound below low bound - 1"},
        {"nested element", frameOf(FrameKind::Call, callHead(1).u8(9).u8(2).u32(0).u32(1).u32(1).u32(2).u8(0).u8(0).u8(0).u8(99).b),
         "call.args[0][1,2]: unknown value kind 99"},
        {"ok flag", frameOf(FrameKind::Answer, Bytes().u8(2).b), "answer: the ok flag is 2, 0 or 1 expected (at offset 18)"},
        {"error text cut", frameOf(FrameKind::Answer, Bytes().u8(0).u32(0).u32(5).text("ab").b.chopped(2)),
         "answer.errorText: input ends inside the error text: 10 bytes needed, 6 left (at offset 27)"},
    };
    // Offsets count from the start of the frame: version at 4, kind at 5, size at 6, body at 18.
    // The bad call kind follows S (6), the object id (8) and M (6), at 18 + 20 = 38. After
    // callHead(2) and a one-byte first argument, the second argument's kind byte is at 18 + 29 + 1
    // = 48.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // In the nested case the 2-D array 0..1 by 1..2 stores its four elements first index
            // fastest, so the fourth, of kind 99, is reported as [1,2]. In the error-text case the
            // length announces 5 units, 10 bytes, but only 6 bytes follow the two length fields,
            // at offset 18 + 1 + 4 + 4 = 27.
            decodeFrame(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const WireError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
            // Once the header was readable the server can answer the right request.
            if (!QByteArray(c.message).startsWith("header")) {
                // Header errors come before the request id is read, so only the other cases must
                // report 77.
                EXPECT_EQ(e.requestId(), 77u);
            }
            // Any refused frame turns into a failure Answer with kBadFrameCode and the decoder's
            // message.
            const Answer a = Answer::failure(e);
            EXPECT_EQ(a.errorCode, kBadFrameCode);
            EXPECT_EQ(a.errorText, e.message());
        }
    }
}

TEST(WireLimits, HugeCountsInSmallInputAreRefusedBeforeAllocating) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"text length", Bytes().u8(6).u32(0x7FFFFFFF).u32(0).b, "text of 4294967294 bytes exceeds the limit of 16777216 bytes"},
        {"text beyond input", Bytes().u8(6).u32(1000).text("ab").b, "input ends inside String: 2000 bytes needed, 8 left (at offset 5)"},
        {"ansi length", Bytes().u8(7).u32(0xFFFFFFFF).b, "text of 4294967295 bytes exceeds"},
        {"array count", Bytes().u8(9).u8(1).u32(0).u32(999999).u8(0).u8(0).b,
         "1000000 array elements announced, but only 2 bytes left"},
        {"array bounds", Bytes().u8(9).u8(1).u32(quint32(INT_MIN)).u32(INT_MAX).b,
         "array bounds -2147483648..2147483647: 4294967296 elements exceed the limit of 1048576 in one array"},
        {"2-D product", Bytes().u8(9).u8(2).u32(0).u32(999999).u32(0).u32(999999).b,
         "1000000000000 array elements exceed the limit of 1048576"},
        {"empty column hides huge rows", Bytes().u8(9).u8(2).u32(0).u32(INT_MAX - 1).u32(0).u32(quint32(-1)).b,
         "array bounds 0..2147483646: 2147483647 elements exceed"},
    };
    // Every count is checked against the limits and against the bytes left before anything is
    // allocated. A text count of 0x7FFFFFFF units is 4294967294 bytes, and 1000 units need 2000
    // bytes where only 8 follow. 1000000 elements cannot fit in 2 bytes, INT_MIN..INT_MAX is
    // 4294967296 elements, and 1000000 by 1000000 is 10^12. Rows 0..INT_MAX-1 are refused on their
    // own, although the empty column would make the product zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = errorOf([&] { decodeVariant(c.bytes); });
        EXPECT_TRUE(text.contains(QLatin1String(c.message))) << text.toStdString();
    }
    // An argument count of 0xFFFFFFFF is refused the same way.
    const QString args = errorOf([] { decodeFrame(frameOf(FrameKind::Call, callHead(0xFFFFFFFF).b)); });
    EXPECT_TRUE(args.contains("4294967295 arguments exceed")) << args.toStdString();
}

TEST(WireLimits, DepthBombsAndLimitsSetPerDecoder) {
    // 100000 arrays of one element inside each other, in 1 MB: refused at the limit,
    // without walking (or recursing) any further.
    Bytes bomb;
    // Each level is 10 bytes (kind, dimension count and two bounds), so the 33rd array starts at
    // offset 320 and is refused there.
    for (int k = 0; k < 100000; ++k) bomb.u8(9).u8(1).u32(0).u32(0);
    bomb.u8(0);
    const QString text = errorOf([&] { decodeVariant(bomb.b); });
    EXPECT_TRUE(text.contains("arrays nested deeper than 32 levels (at offset 320)")) << text.toStdString();
    // The encoder keeps the same depth limit: one level past kDefaultMaxDepth is refused on the
    // way out.
    EXPECT_TRUE(errorOf([] { encodeVariant(nested(kDefaultMaxDepth + 1)); }).contains("nested deeper than 32"));

    Limits small;
    small.maxDepth = 2;
    small.maxStringBytes = 8;
    small.maxArrayElements = 3;
    small.maxTotalElements = 5;
    small.maxFrameBytes = 200;
    const struct {
        const char* name;
        Variant value;
        const char* refusal;  // nullptr: within the limits
    } cases[] = {
        {"depth at the limit", nested(2), nullptr},
        {"too deep", nested(3), "nested deeper than 2"},
        {"text at the limit", "abcd", nullptr},
        {"text too long", "abcde", "text of 10 bytes exceeds the limit of 8 bytes"},
        {"ansi too long", Variant::fromAnsi("123456789"), "text of 9 bytes exceeds"},
        {"array too long", Variant::arrayOf({1, 2, 3, 4}), "exceed the limit of 3 in one array"},
        {"too many in all", Variant::arrayOf({Variant::arrayOf({1, 2}), Variant::arrayOf({3, 4})}), "more than 5 elements in all"},
        {"three texts at the limit", Variant::arrayOf({QString(4, 'x'), QString(4, 'x'), QString(4, 'x')}), nullptr},
    };
    // Against the small limits a text counts two bytes per character, so abcd is exactly 8 bytes
    // and abcde is 10. The ANSI 123456789 is 9 bytes, four elements pass the limit of three, and 2
    // + 2 + 2 = 6 elements in all pass five. Three texts of 8 bytes each stay within, so the text
    // limit applies to each text, not to their sum.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same limits refuse the value on the way out and on the way in.
        const QByteArray bytes = encodeVariant(c.value);
        if (c.refusal) {
            EXPECT_TRUE(errorOf([&] { encodeVariant(c.value, nullptr, small); }).contains(QLatin1String(c.refusal)));
            const QString in = errorOf([&] { decodeVariant(bytes, nullptr, small); });
            EXPECT_TRUE(in.contains(QLatin1String(c.refusal))) << in.toStdString();
        } else {
            EXPECT_EQ(encodeVariant(c.value, nullptr, small), bytes);
            EXPECT_EQ(decodeVariant(bytes, nullptr, small), c.value);
        }
    }
    Call big;
    big.args = {QString(4, 'x'), QString(4, 'x'), QString(4, 'x'), QString(4, 'x'), QString(4, 'x')};
    // The frame is the 18-byte header, 21 bytes of call fields with an empty name and member, and
    // five texts of 1 + 4 + 8 = 13 bytes each: 104 bytes in all.
    EXPECT_TRUE(errorOf([&] { encodeFrame(big, nullptr, {.maxFrameBytes = 100}); }).contains("call: frame of 104 bytes exceeds the limit of 100 bytes"));
    // The decoder applies maxFrameBytes too.
    EXPECT_THROW(decodeFrame(encodeFrame(big), nullptr, {.maxFrameBytes = 100}), WireError);
}

TEST(WireReader, CutsAStreamIntoFrames) {
    Call call;
    call.requestId = 1;
    call.member = "Request";
    call.args = {jobRequest()};
    const QList<QByteArray> frames = {encodeFrame(call), encodeFrame(Answer::success(1, "K")),
                                      encodeFrame(Answer::failure(2, "ERROR"))};
    const QByteArray stream = frames.join();
    // Chunks of one byte, of seven bytes and of the whole stream must all give the same frames,
    // with nothing left pending.
    for (qsizetype chunk : {qsizetype(1), qsizetype(7), stream.size()}) {
        SCOPED_TRACE(chunk);
        FrameReader reader;
        QList<QByteArray> out;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            reader.feed(QByteArrayView(stream).sliced(at, qMin(chunk, stream.size() - at)));
            while (auto f = reader.next()) out.append(*f);
        }
        EXPECT_EQ(out, frames);
        EXPECT_FALSE(reader.failed());
        EXPECT_EQ(reader.pendingBytes(), 0);
    }
}

TEST(WireReader, RefusesAStreamAsSoonAsTheHeaderShowsItCannotBeRead) {
    const QByteArray good = encodeFrame(Answer::success(1, "K"));
    // The size field is overwritten with 0x7FFFFFFF, so the frame would be 2147483647 + 18 =
    // 2147483665 bytes.
    const QByteArray huge = frameOf(FrameKind::Call, {}, 88).replace(6, 4, QByteArray("\xff\xff\xff\x7f", 4));
    const struct {
        const char* name;
        QByteArray stream;
        qsizetype failsAfter;  // bytes fed when the reader gives up
        const char* message;
        quint64 requestId;
    } cases[] = {
        {"oversized frame", good + huge, good.size() + kHeaderSize,
         "frame of 2147483665 bytes exceeds the limit of 67108864 bytes (at offset 44)", 88},
        {"later version", good + frameOf(FrameKind::Call, {}, 5, 2), good.size() + 5,
         "version 2 is not supported (this side speaks 1) (at offset 42)", 0},
        {"foreign bytes", good + "GET / HTTP/1.1", good.size() + 1, "not a frame of this protocol (starts with 47)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReader reader;
        QList<QByteArray> out;
        qsizetype fed = 0;
        // Feeds one byte at a time until the reader fails, to find the exact byte at which it
        // gives up.
        while (!reader.failed() && fed < c.stream.size()) {
            reader.feed(c.stream.sliced(fed++, 1));
            while (auto f = reader.next()) out.append(*f);
        }
        // The frame before the bad one still comes out; the bad one is refused before
        // its body would be waited for or buffered.
        EXPECT_EQ(out, QList<QByteArray>{good});
        // Failure comes as soon as the bad field is in. For the size that means the whole header,
        // so request id 88 is known; for the version it means the version byte; for foreign bytes
        // it means the first byte that cannot start the magic. The offsets 44 and 42 are the size
        // and version fields after the 38-byte good frame.
        EXPECT_EQ(fed, c.failsAfter);
        ASSERT_TRUE(reader.error().has_value());
        EXPECT_TRUE(reader.error()->message().contains(QLatin1String(c.message))) << reader.error()->message().toStdString();
        // When failure comes before the request id is read, the error carries 0.
        EXPECT_EQ(reader.error()->requestId(), c.requestId);
        // A failed reader stays failed: even a well-formed frame fed afterwards gives nothing.
        reader.feed(good);
        EXPECT_FALSE(reader.next().has_value());
    }
}
