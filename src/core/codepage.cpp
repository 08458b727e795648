#include "core/codepage.h"

#include <QHash>
#include <QMutex>

#include <cerrno>
#include <iconv.h>

namespace qlrp::codepage {
namespace {

QMutex g_mutex;
QString g_pinned;

QString fromLocaleName(QString name) {
    name = name.toLower();
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString codeset = dot >= 0 ? name.mid(dot + 1).section(QLatin1Char('@'), 0, 0) : QString();
    const QString region = name.section(QLatin1Char('.'), 0, 0);
    if (codeset.startsWith(QLatin1String("gb"))) return QStringLiteral("936");
    if (codeset.startsWith(QLatin1String("big5"))) return QStringLiteral("950");
    // A UTF-8 Chinese locale still means a Chinese user: the Linux habit is UTF-8
    // codesets, so the region decides which Chinese the ERP should speak.
    if (region == QLatin1String("zh_cn") || region == QLatin1String("zh_sg")) return QStringLiteral("936");
    if (region == QLatin1String("zh_tw") || region == QLatin1String("zh_hk") || region == QLatin1String("zh_mo"))
        return QStringLiteral("950");
    return QStringLiteral("1252");
}

// One converter per (direction, code page) and thread: iconv_open is far dearer than
// a conversion of the short texts this product handles.
struct Converter {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
};

iconv_t converter(int codePage, bool toBytes) {
    thread_local QHash<int, std::shared_ptr<Converter>> cache;
    const int key = toBytes ? codePage : -codePage - 1;
    auto it = cache.find(key);
    if (it == cache.end()) {
        auto c = std::make_shared<Converter>();
        const QByteArray name = iconvName(codePage);
        c->cd = toBytes ? iconv_open(name.constData(), "UTF-8") : iconv_open("UTF-8", name.constData());
        it = cache.insert(key, c);
    }
    iconv(it.value()->cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    return it.value()->cd;
}

int utf8SequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

// Runs iconv over all of `in`; on an unconvertible sequence writes `replacement` and
// skips the sequence (`skip` tells how long it is).
template <typename SkipFn>
QByteArray run(iconv_t cd, const QByteArray& in, const QByteArray& replacement, SkipFn skip, bool* ok) {
    if (ok) *ok = true;
    QByteArray out;
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != size_t(-1)) break;
        if (errno == E2BIG) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2 + 16);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
            continue;
        }
        // EILSEQ or EINVAL: a character the other side cannot take, or a cut sequence.
        if (ok) *ok = false;
        const size_t n = qMin(srcLeft, size_t(skip(static_cast<unsigned char>(*src))));
        src += n;
        srcLeft -= n;
        if (dstLeft < size_t(replacement.size())) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2 + 16);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
        }
        memcpy(dst, replacement.constData(), size_t(replacement.size()));
        dst += replacement.size();
        dstLeft -= size_t(replacement.size());
    }
    out.resize(dst - out.data());
    return out;
}

}  // namespace

QString systemAnsiCodePage() {
    {
        QMutexLocker lock(&g_mutex);
        if (!g_pinned.isEmpty()) return g_pinned;
    }
    const QByteArray env = qgetenv("QLRP_ANSI_CODEPAGE").trimmed();
    if (!env.isEmpty()) return QString::fromLatin1(env);
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QByteArray v = qgetenv(var);
        if (!v.isEmpty()) {
            // Asked for every row a lookup adds to a list: the answer for the last
            // locale name is kept, per thread.
            thread_local QByteArray lastName;
            thread_local QString lastCodePage;
            if (v != lastName) {
                lastCodePage = fromLocaleName(QString::fromLatin1(v));
                lastName = v;
            }
            return lastCodePage;
        }
    }
    return QStringLiteral("1252");
}

void setSystemAnsiCodePage(const QString& codePage) {
    QMutexLocker lock(&g_mutex);
    g_pinned = codePage.trimmed();
}

QByteArray iconvName(int codePage) {
    switch (codePage) {
    case 65001: return "UTF-8";
    case 54936: return "GB18030";
    case 20936: return "GB2312";
    case 0: return "CP1252";  // CP_ACP without a code page of its own: the Western default
    default: return "CP" + QByteArray::number(codePage);
    }
}

QByteArray encode(const QString& text, int codePage, bool* ok) {
    if (text.isEmpty()) {
        if (ok) *ok = true;
        return {};
    }
    iconv_t cd = converter(codePage, true);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (ok) *ok = false;
        return text.toLatin1();
    }
    return run(cd, text.toUtf8(), QByteArrayLiteral("?"), utf8SequenceLength, ok);
}

QByteArray encode(const QString& text, const QString& codePage, bool* ok) {
    bool num = false;
    const int cp = codePage.trimmed().toInt(&num);
    return encode(text, num ? cp : 0, ok);
}

QString decode(const QByteArray& bytes, int codePage, bool* ok) {
    if (bytes.isEmpty()) {
        if (ok) *ok = true;
        return {};
    }
    iconv_t cd = converter(codePage, false);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (ok) *ok = false;
        return QString::fromLatin1(bytes);
    }
    return QString::fromUtf8(run(cd, bytes, QByteArrayLiteral("\xEF\xBF\xBD"), [](unsigned char) { return 1; }, ok));
}

QString decode(const QByteArray& bytes, const QString& codePage, bool* ok) {
    bool num = false;
    const int cp = codePage.trimmed().toInt(&num);
    return decode(bytes, num ? cp : 0, ok);
}

int byteLength(const QString& text, int codePage) { return int(encode(text, codePage).size()); }

}  // namespace qlrp::codepage
