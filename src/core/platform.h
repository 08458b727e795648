#pragma once

// The operating-system services the product needs (registry file, names, folders, libraries),
// each with its Linux meaning.

#include "core/export.h"

#include <QString>
#include <QStringList>

QLRP_INTERFACE_BEGIN

// The few operating-system services the product needs, each with its Linux meaning.
namespace qlrp::platform {

// ---- Registry -----------------------------------------------------------------------
// The installation's registry keys live in a read-only file in INI form: one section per
// key, named by its full path ("HKEY_LOCAL_MACHINE\Software\QMR\Drovane"), one
// name=value line per string value. The file is QLRP_REGISTRY when that is set, else
// /etc/qlrp/registry.ini. Nothing in the product ever writes it.
QString registryFilePath();

class RegistryKey {
public:
    // RegOpenKeyEx(root, key, KEY_READ). `root` is "HKEY_LOCAL_MACHINE" (or "HKLM",
    // "HKEY_CURRENT_USER", "HKCU"); key paths match without regard to case and to a
    // leading or doubled "\". False, with errorText() saying why, when the registry
    // file cannot be read or holds no such key.
    bool open(const QString& root, const QString& key);
    bool isOpen() const { return m_open; }
    bool valueExists(const QString& name) const;
    // An absent value reads as the empty text.
    QString readString(const QString& name) const;
    QString errorText() const { return m_error; }
    QString fileName() const { return m_file; }
    void close();

private:
    bool m_open = false;
    QString m_file;
    QString m_error;
    QStringList m_names;
    QStringList m_values;
};

// ---- Machine and user ---------------------------------------------------------------
// The logon name (the effective user's account name; USER when the account has none).
QString logonUserName();
QString computerName();
// The temporary folder: TMPDIR when set and non-empty, else /tmp; always ends in "/".
QString tempPath();
// The temporary folder in its long form: every link resolved, ending in "/".
QString longTempPath();
// The folder of the running program's file, ending in "/".
QString hostProgramDir();
// The file name of the shared library (or program) that holds `address`.
QString moduleFileName(const void* address);

// ---- Libraries ----------------------------------------------------------------------
using LibraryHandle = void*;
// dlopen with the library's own symbols kept local; nullptr and the loader's text in
// `error` when it cannot be loaded.
LibraryHandle loadLibrary(const QString& path, QString* error = nullptr);
void* findExport(LibraryHandle lib, const char* name);
void freeLibrary(LibraryHandle lib);
// Libraries keep their original base names: "Divezivivu" -> "Divezivivu.so".
QString libraryFileName(const QString& baseName);
// Where one of the product's own libraries ("libqlrp_appserver.so") is: next to the
// running program, or in "../lib/" beside its folder (the build and install layouts);
// else the bare file name, for the dynamic loader's own search path.
QString productLibraryPath(const QString& fileName);

// ---- Paths --------------------------------------------------------------------------
// Appends "/" unless the text already ends with one (an empty text stays empty).
QString withTrailingSlash(const QString& path);

}  // namespace qlrp::platform

QLRP_INTERFACE_END
