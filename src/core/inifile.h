#pragma once

// Read-only INI files with private-profile semantics, kept parsed while the file stays
// unchanged.

#include "core/export.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

QLRP_INTERFACE_BEGIN

namespace qlrp {

// A read-only INI file with the semantics of the platform's private-profile routines,
// which the ERP's profiles and our registry file are written for:
// - section and key names match without regard to case; the first occurrence wins;
// - names and values are trimmed, and a value in matching single or double quotes
//   loses the quotes;
// - lines starting with ";" are comments; lines without "=" inside a section are junk
//   and are skipped rather than turned into keys;
// - a value longer than 2047 characters is cut there, as the platform's buffer cuts it;
// - the file is read as UTF-8 (a byte-order mark is dropped), or as UTF-16 when it opens
//   with that byte-order mark; a file that is not valid UTF-8 was written by a Windows
//   machine and is read in the system ANSI code page.
// A missing file reads as empty, so every key takes its default. Something that is there
// but cannot be read whole is refused instead: a folder, a named pipe or device (never
// waited on), a file larger than kMaxFileSize (not cut), or one that is not text; it
// reads as empty too, and error() says why, so that no caller mistakes it for a profile
// that merely sets nothing.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString& path);
    static IniFile fromText(const QString& text);
    // What a file holding `bytes` reads as (error() set when they are not text).
    static IniFile fromBytes(const QByteArray& bytes);

    // Something is at the path (a file read, or one refused: see error()).
    bool exists() const { return m_exists; }
    QString path() const { return m_path; }
    // Why the file at the path could not be read; empty when it was read or is missing.
    QString error() const { return m_error; }

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    // Key names of a section, in file order.
    QStringList readSection(const QString& section) const;
    // "name=value" lines of a section, in file order.
    QStringList readSectionValues(const QString& section) const;
    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // The value as an integer in the host's reading ("$1F" and "0x1F" are hexadecimal);
    // `def` when the key is missing or is not a number.
    int readInteger(const QString& section, const QString& key, int def) const;
    // A number other than 0 is true; `def` when missing or not a number.
    bool readBool(const QString& section, const QString& key, bool def) const;
    // A file name; a relative one is taken below this file's own folder, where an
    // administrator keeps the files a profile names. Empty when the key is missing.
    QString readFileName(const QString& section, const QString& key) const;

    // Device, inode, size and modification time of a file; empty when it does not exist.
    // Equal stamps mean the file is unchanged; a file modified in the last two seconds
    // gets a stamp equal to no other.
    static QByteArray fileStamp(const QString& path);

    static constexpr int kMaxValueLength = 2047;
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

private:
    struct Cache;
    struct Section {
        QString name;
        QStringList keys;                // in file order, as written
        QHash<QString, QString> values;  // by lower-case key
    };
    void parse(const QString& text);
    // Decodes and parses a file's bytes; returns the ANSI code page used, else empty.
    QString load(const QByteArray& bytes);
    const Section* find(const QString& section) const;

    QString m_path;
    bool m_exists = false;
    QString m_error;
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_index;  // lower-case section name -> position
};

// The host's StrToIntDef: decimal, "$hex" or "0xhex", optional sign, surrounding blanks.
int strToIntDef(const QString& text, int def);

}  // namespace qlrp

QLRP_INTERFACE_END
