// Feeds arbitrary bytes to the profile reader, as a file of those bytes would reach it:
// every profile and the registry file go through it, and an installation's files come
// from anyone who could write there. Whatever it reads must hold together: either a
// refusal with no keys, or sections and keys that read back as they were listed. Every
// fourth input also goes through a real file, so the refusals of the file layer run too.
#include "core/codepage.h"
#include "core/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace qlrp;

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "profile reader: %s\n", what);
    std::abort();
}

void examine(const IniFile& ini) {
    if (!ini.error().isEmpty()) {
        check(ini.sections().isEmpty(), "a refused file lists sections");
        return;
    }
    for (const QString& section : ini.sections()) {
        check(ini.sectionExists(section), "a listed section does not exist");
        const QStringList keys = ini.readSection(section);
        const QStringList lines = ini.readSectionValues(section);
        check(keys.size() == lines.size(), "keys and lines differ in number");
        for (const QString& key : keys) {
            check(ini.valueExists(section, key), "a listed key does not exist");
            check(ini.readString(section, key, QStringLiteral("\x01")).size() <= IniFile::kMaxValueLength, "a value is too long");
            ini.readInteger(section, key, 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        // The ANSI fallback of non-UTF-8 files: the Chinese code page has the most to go wrong.
        codepage::setSystemAnsiCodePage(QStringLiteral("936"));
        return true;
    }();
    (void)once;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    examine(IniFile::fromBytes(bytes));
    if (size % 4 == 0) {
        static const QString path = QDir::temp().filePath(QStringLiteral("profile_read_fuzz_%1.ini").arg(QCoreApplication::applicationPid()));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(bytes);
            f.close();
            examine(IniFile(path));
        }
    }
    return 0;
}
