// Feeds arbitrary bytes to the reader of a connection's first frame, the sign-in, as the
// application server runs it on every new connection before anything else: cut into
// frames by the service's frame reader, then read as a sign-in. Whatever is read must be
// a sign-in the server can act on: a user, and a password or a ticket, never both, all
// within their lengths and free of control characters. Anything else is a Refusal.
//
// Besides the libFuzzer flags it understands one of its own:
//   signin_frame_fuzz --write-seeds=DIR   writes a few sign-in frames into DIR
#include "core/wire.h"
#include "dataaccess/signin.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace qlrp;

namespace {

// The limits the service reads a first frame with.
wire::Limits serviceLimits() {
    wire::Limits l;
    l.maxFrameBytes = 8 * 1024 * 1024;
    return l;
}

void check(const signin::Request& r) {
    auto clean = [](const QString& s) {
        for (QChar c : s)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
        return true;
    };
    if (r.user.isEmpty() || r.user.size() > signin::kMaxCodeLength || !clean(r.user)) std::abort();
    if (r.company.size() > signin::kMaxCodeLength || !clean(r.company)) std::abort();
    if (r.password.isEmpty() == r.ticket.isEmpty()) std::abort();
    if (r.password.size() > signin::kMaxPasswordLength || r.ticket.size() > signin::kTicketLength) std::abort();
}

void readOne(QByteArrayView frame, const wire::Limits& limits) {
    try {
        check(signin::read(frame, limits));
    } catch (const signin::Refusal&) {
    }
}

QByteArray seed(const VariantList& args, quint64 id) {
    wire::Call c;
    c.requestId = id;
    c.objectName = QString::fromLatin1(signin::kObject);
    c.member = QString::fromLatin1(signin::kMember);
    c.args = args;
    return wire::encodeFrame(c);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const char* prefix = "--write-seeds=";
        if (std::strncmp((*argv)[i], prefix, std::strlen(prefix)) != 0) continue;
        const QString dir = QString::fromLocal8Bit((*argv)[i] + std::strlen(prefix));
        QDir().mkpath(dir);
        const QByteArray seeds[] = {
            seed({"796", "REVevi60", "revevi60", ""}, 1),
            seed({"DS", "", "", QString(64, QLatin1Char('a'))}, 2),
            seed({"796", "REVevi60", "pw"}, 3),
            seed({796, Variant::arrayOf({"x"}), "pw", ""}, 4),
        };
        int n = 0;
        for (const QByteArray& s : seeds) {
            QFile f(QStringLiteral("%1/seed%2").arg(dir).arg(++n));
            if (f.open(QIODevice::WriteOnly)) f.write(s);
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const wire::Limits limits = serviceLimits();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readOne(bytes, limits);
    wire::FrameReader reader(limits);
    reader.feed(bytes);
    while (std::optional<QByteArray> frame = reader.next()) readOne(*frame, limits);
    return 0;
}
