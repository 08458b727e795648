#include "core/inifile.h"

#include "core/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

namespace qlrp {

int strToIntDef(const QString& text, int def) {
    QString s = text.trimmed();
    if (s.isEmpty()) return def;
    bool neg = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        neg = s.startsWith(QLatin1Char('-'));
        s = s.mid(1);
    }
    bool ok = false;
    qlonglong v = 0;
    if (s.startsWith(QLatin1Char('$')))
        v = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = s.mid(2).toLongLong(&ok, 16);
    else if (!s.isEmpty() && s.at(0).isDigit())
        v = s.toLongLong(&ok, 10);
    if (!ok) return def;
    if (neg) v = -v;
    if (v < INT_MIN || v > INT_MAX) return def;
    return int(v);
}

namespace {

// What tells a file's versions apart without reading it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// A file written within the last moments may be written again within the same tick of
// the file system's clock, same size and all: its stamp cannot tell the versions apart
// yet, so it is not trusted until it has settled.
bool settled(const FileStamp& s) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - s.modified.tv_sec >= 2;
}

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// Reads the whole file at `path` when it is a regular file of at most `limit` bytes.
// Opened without blocking and checked on the open descriptor, so a named pipe put in a
// profile's place (or swapped in after a look at the name) is refused, never waited on.
// Returns why it was not read; empty with `exists` false when nothing is there.
QString readWholeFile(const QString& path, qint64 limit, QByteArray* bytes, bool* exists) {
    *exists = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) return {};
        *exists = true;
        return QStringLiteral("%1 cannot be opened: %2").arg(path, QString::fromLocal8Bit(std::strerror(e)));
    }
    *exists = true;
    struct stat st {};
    QString error;
    if (::fstat(fd, &st) != 0)
        error = QStringLiteral("%1 cannot be examined: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    else if (S_ISDIR(st.st_mode))
        error = QStringLiteral("%1 is a folder, not a file").arg(path);
    else if (!S_ISREG(st.st_mode))
        error = QStringLiteral("%1 is not a regular file (a named pipe, device or socket) and is not read").arg(path);
    else if (st.st_size > limit)
        error = QStringLiteral("%1 has %2 bytes, more than the %3 a profile may have; it is not read").arg(path).arg(qint64(st.st_size)).arg(limit);
    if (error.isEmpty()) {
        // The size may change while reading: one byte more than the limit says so.
        bytes->resize(qsizetype(std::min<qint64>(qint64(st.st_size), limit) + 1));
        qint64 got = 0;
        while (got < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + got, size_t(bytes->size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
                break;
            }
            if (n == 0) break;
            got += n;
            if (got == bytes->size() && got <= limit) bytes->resize(qsizetype(std::min<qint64>(got * 2, limit + 1)));
        }
        if (error.isEmpty() && got > limit)
            error = QStringLiteral("%1 has more than the %2 bytes a profile may have; it is not read").arg(path).arg(limit);
        bytes->resize(qsizetype(got));
    }
    ::close(fd);
    if (!error.isEmpty()) bytes->clear();
    return error;
}

// A control character no text editor writes: NUL and the other C0 codes except tab,
// line and page breaks and the old end-of-file mark.
bool isBinaryCode(char32_t c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1A) || c == 0x7F;
}

}  // namespace

// Profiles are read by every dialog several times over while they open; an unchanged
// file is parsed once per process.
struct IniFile::Cache {
    struct Entry {
        FileStamp stamp;
        QString codePage;  // the ANSI code page a non-UTF-8 file was read in, else empty
        IniFile parsed;
    };
    QMutex mutex;
    QHash<QString, Entry> entries;
    static Cache& instance() {
        static Cache c;
        return c;
    }
};

QByteArray IniFile::fileStamp(const QString& path) {
    const std::optional<FileStamp> s = stampOf(path);
    if (!s) return {};
    // An unsettled file gets a stamp no later one equals.
    static std::atomic<quint64> unsettled{0};
    if (!settled(*s)) return QByteArrayLiteral("unsettled ") + QByteArray::number(++unsettled);
    QByteArray bytes;
    for (const qint64 v : {qint64(s->device), qint64(s->inode), qint64(s->size), qint64(s->modified.tv_sec),
                           qint64(s->modified.tv_nsec)})
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    return bytes;
}

IniFile::IniFile(const QString& path) : m_path(path) {
    const std::optional<FileStamp> stamp = stampOf(path);
    Cache& cache = Cache::instance();
    if (stamp) {
        QMutexLocker lock(&cache.mutex);
        auto it = cache.entries.constFind(path);
        if (it != cache.entries.constEnd() && it->stamp == *stamp &&
            (it->codePage.isEmpty() || it->codePage == codepage::systemAnsiCodePage())) {
            *this = it->parsed;
            return;
        }
    }
    QByteArray bytes;
    m_error = readWholeFile(path, kMaxFileSize, &bytes, &m_exists);
    if (!m_error.isEmpty() || !m_exists) return;
    const QString codePage = load(bytes);
    if (!m_error.isEmpty()) return;
    // The stamp taken before reading: a file changed meanwhile is read again next time.
    if (stamp && settled(*stamp)) {
        QMutexLocker lock(&cache.mutex);
        if (cache.entries.size() >= 64) cache.entries.clear();
        cache.entries.insert(path, Cache::Entry{*stamp, codePage, *this});
    }
}

QString IniFile::load(const QByteArray& bytes) {
    QString text;
    QString codePage;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Windows' own editors save profiles in UTF-16 with a byte-order mark.
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = utf16.decode(bytes.mid(2));
        if (utf16.hasError()) m_error = QStringLiteral("%1 is not a text file (broken UTF-16); it is not read").arg(m_path);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            codePage = codepage::systemAnsiCodePage();
            text = codepage::decode(bytes, codePage);
        }
    }
    for (qsizetype i = 0; m_error.isEmpty() && i < text.size(); ++i)
        if (isBinaryCode(text.at(i).unicode()))
            m_error = QStringLiteral("%1 is not a text file (control character 0x%2 at character %3); it is not read")
                          .arg(m_path)
                          .arg(text.at(i).unicode(), 2, 16, QLatin1Char('0'))
                          .arg(i);
    if (m_error.isEmpty()) parse(text);
    return codePage;
}

IniFile IniFile::fromBytes(const QByteArray& bytes) {
    IniFile ini;
    ini.m_exists = true;
    ini.load(bytes);
    return ini;
}

IniFile IniFile::fromText(const QString& text) {
    IniFile ini;
    ini.m_exists = true;
    ini.parse(text);
    return ini;
}

namespace {
QString unquote(QString v) {
    if (v.size() >= 2) {
        const QChar first = v.front(), last = v.back();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && first == last) v = v.mid(1, v.size() - 2);
    }
    return v;
}
}  // namespace

void IniFile::parse(const QString& text) {
    Section* current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r')) ++end;
        QStringView line = QStringView(text).mid(pos, end - pos).trimmed();
        pos = end + 1;
        if (line.isEmpty()) continue;
        if (line.front() == QChar(0xFEFF)) line = line.mid(1).trimmed();
        if (line.isEmpty() || line.front() == QLatin1Char(';')) continue;
        if (line.front() == QLatin1Char('[')) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().toString();
            const QString lower = name.toLower();
            const auto it = m_index.constFind(lower);
            if (it != m_index.constEnd()) {
                current = &m_sections[it.value()];
            } else {
                m_index.insert(lower, m_sections.size());
                m_sections.append(Section{name, {}, {}});
                current = &m_sections.last();
            }
            continue;
        }
        if (!current) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toString();
        if (key.isEmpty()) continue;
        const QString lowerKey = key.toLower();
        if (current->values.contains(lowerKey)) continue;
        QString value = unquote(line.mid(eq + 1).trimmed().toString());
        if (value.size() > kMaxValueLength) value.truncate(kMaxValueLength);
        current->keys.append(key);
        current->values.insert(lowerKey, value);
    }
}

const IniFile::Section* IniFile::find(const QString& section) const {
    const auto it = m_index.constFind(section.trimmed().toLower());
    return it == m_index.constEnd() ? nullptr : &m_sections[it.value()];
}

bool IniFile::sectionExists(const QString& section) const { return find(section) != nullptr; }

bool IniFile::valueExists(const QString& section, const QString& key) const {
    const Section* s = find(section);
    return s && s->values.contains(key.trimmed().toLower());
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const auto& s : m_sections) names << s.name;
    return names;
}

QStringList IniFile::readSection(const QString& section) const {
    const Section* s = find(section);
    return s ? s->keys : QStringList();
}

QStringList IniFile::readSectionValues(const QString& section) const {
    QStringList lines;
    if (const Section* s = find(section))
        for (const QString& k : s->keys) lines << k + QLatin1Char('=') + s->values.value(k.toLower());
    return lines;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Section* s = find(section);
    if (!s) return def;
    const auto it = s->values.constFind(key.trimmed().toLower());
    return it == s->values.constEnd() ? def : it.value();
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const QString v = readString(section, key, QString());
    return v.isEmpty() ? def : strToIntDef(v, def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

QString IniFile::readFileName(const QString& section, const QString& key) const {
    const QString name = readString(section, key).trimmed();
    if (name.isEmpty() || QDir::isAbsolutePath(name) || m_path.isEmpty()) return name;
    return QFileInfo(m_path).dir().filePath(name);
}

}  // namespace qlrp
