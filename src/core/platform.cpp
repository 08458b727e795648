/*
 * Gives the platform services their Linux form: registry keys read from an INI file through
 * IniFile, user and host names from the password database and QSysInfo, temporary and program
 * folders, and shared libraries through dlopen and dlsym. RegistryKey::open copies one section's
 * names and values into two parallel lists, so later reads never go back to the file.
 */
#include "core/platform.h"

#include "core/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

namespace qlrp::platform {

QString registryFilePath() {
    const QString env = qEnvironmentVariable("QLRP_REGISTRY");
    return env.isEmpty() ? QStringLiteral("/etc/qlrp/registry.ini") : env;
}

namespace {
// Turns a root and key path into one comparable text: the root upper-cased with HKLM and HKCU
// spelled out, empty parts from leading or doubled backslashes dropped, each part trimmed, and a
// first part equal to the root removed, all lower-cased. ("HKLM", "\Software\\QMR") gives
// "hkey_local_machine\software\qmr", the same as a section named
// "HKEY_LOCAL_MACHINE\Software\QMR".
QString normalizeKey(const QString& root, const QString& key) {
    QString r = root.trimmed().toUpper();
    if (r == QLatin1String("HKLM")) r = QStringLiteral("HKEY_LOCAL_MACHINE");
    if (r == QLatin1String("HKCU")) r = QStringLiteral("HKEY_CURRENT_USER");
    QStringList parts;
    for (const QString& p : key.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) parts << p.trimmed();
    if (!parts.isEmpty() && parts.first().toUpper() == r) parts.removeFirst();
    return (r + QLatin1Char('\\') + parts.join(QLatin1Char('\\'))).toLower();
}
}  // namespace

bool RegistryKey::open(const QString& root, const QString& key) {
    // Closing first means a failed open leaves isOpen() false and no values from an earlier key
    // behind.
    close();
    m_file = registryFilePath();
    const IniFile ini(m_file);
    // A refused file (folder, device, oversized, not text) carries IniFile's own reason.
    if (!ini.error().isEmpty()) {
        m_error = QStringLiteral("registry file cannot be read: ") + ini.error();
        return false;
    }
    // No error and nothing read; the message depends on whether QFileInfo sees anything at the
    // path.
    if (!ini.exists()) {
        m_error = QFileInfo::exists(m_file) ? QStringLiteral("registry file %1 cannot be read").arg(m_file)
                                            : QStringLiteral("registry file %1 does not exist").arg(m_file);
        return false;
    }
    const QString wanted = normalizeKey(root, key);
    // The first section whose normalized name matches wins; each section name is normalized
    // against the same root, so a full path in the file loses its root part.
    for (const QString& section : ini.sections()) {
        if (normalizeKey(root, section) != wanted) continue;
        for (const QString& name : ini.readSection(section)) {
            // Names are stored lower-case at the same index as their value; valueExists and
            // readString lower the asked name to find it.
            m_names << name.toLower();
            m_values << ini.readString(section, name);
        }
        m_open = true;
        return true;
    }
    m_error = QStringLiteral("registry file %1 has no key [%2\\%3]").arg(m_file, root, key);
    return false;
}

bool RegistryKey::valueExists(const QString& name) const { return m_open && m_names.contains(name.toLower()); }

QString RegistryKey::readString(const QString& name) const {
    // No isOpen check is needed: after close or a failed open both lists are empty, so every name
    // reads as the empty text.
    const qsizetype i = m_names.indexOf(name.toLower());
    return i < 0 ? QString() : m_values.at(i);
}

void RegistryKey::close() {
    m_open = false;
    m_error.clear();
    m_names.clear();
    m_values.clear();
}

QString logonUserName() {
    // Uses the effective user's password entry; USER only when there is no entry or its name is
    // empty.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString computerName() {
    const QString h = QSysInfo::machineHostName();
    return h.isEmpty() ? QStringLiteral("localhost") : h;
}

QString withTrailingSlash(const QString& path) {
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
    return path + QLatin1Char('/');
}

QString tempPath() {
    const QString env = qEnvironmentVariable("TMPDIR");
    return withTrailingSlash(env.isEmpty() ? QStringLiteral("/tmp") : env);
}

QString longTempPath() {
    const QString t = tempPath();
    // canonicalFilePath is empty when the folder does not exist, and then the unresolved path is
    // returned.
    const QString canonical = QFileInfo(t).canonicalFilePath();
    return withTrailingSlash(canonical.isEmpty() ? t : canonical);
}

QString hostProgramDir() {
    // Without an application object, the folder comes from the /proc/self/exe link.
    if (QCoreApplication::instance()) return withTrailingSlash(QCoreApplication::applicationDirPath());
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return withTrailingSlash(QFileInfo(exe).absolutePath());
}

QString moduleFileName(const void* address) {
    Dl_info info{};
    // A relative name from the loader is made absolute against the current folder.
    if (dladdr(address, &info) && info.dli_fname) return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
    return {};
}

LibraryHandle loadLibrary(const QString& path, QString* error) {
    // Clears any earlier loader error so the text read after a failure belongs to this dlopen;
    // RTLD_NOW makes unresolved symbols fail here rather than on first use.
    dlerror();
    void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h && error) {
        const char* e = dlerror();
        *error = e ? QString::fromLocal8Bit(e) : QStringLiteral("unknown loader error");
    }
    return h;
}

// A null handle gives nullptr instead of reaching dlsym, where a null handle means a search of the
// global scope on glibc.
void* findExport(LibraryHandle lib, const char* name) { return lib ? dlsym(lib, name) : nullptr; }

void freeLibrary(LibraryHandle lib) {
    if (lib) dlclose(lib);
}

QString libraryFileName(const QString& baseName) { return baseName + QStringLiteral(".so"); }

QString productLibraryPath(const QString& fileName) {
    // The build layout is tried before the install layout.
    for (const QString& c : {hostProgramDir() + fileName, hostProgramDir() + QStringLiteral("../lib/") + fileName})
        if (QFileInfo::exists(c)) return c;
    return fileName;
}

}  // namespace qlrp::platform
