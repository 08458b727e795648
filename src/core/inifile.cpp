#include "core/inifile.h"

#include "core/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <sys/stat.h>

#include <atomic>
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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.read(kMaxFileSize);
    m_exists = true;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    QString codePage;
    if (utf8.hasError()) {
        codePage = codepage::systemAnsiCodePage();
        text = codepage::decode(bytes, codePage);
    }
    parse(text);
    // The stamp taken before reading: a file changed meanwhile is read again next time.
    if (stamp && settled(*stamp)) {
        QMutexLocker lock(&cache.mutex);
        if (cache.entries.size() >= 64) cache.entries.clear();
        cache.entries.insert(path, Cache::Entry{*stamp, codePage, *this});
    }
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
