#pragma once

// Code pages at the edges of the process: the machine's ANSI code page, and text to bytes and
// back in 936, 950 and 437.

#include "core/export.h"

#include <QByteArray>
#include <QString>

QLRP_INTERFACE_BEGIN

// Code pages at the edges of the process. Inside, text is always QString; a code page
// number ("936" simplified Chinese GBK, "950" traditional Chinese Big5, "437" and "1252"
// Western) only says how text becomes bytes when it leaves, or is read back.
namespace qlrp::codepage {

// The "ANSI code page" of this machine as a decimal text. Taken from the environment
// variable QLRP_ANSI_CODEPAGE when set, else from the locale: a GBK/GB2312/GB18030
// codeset or a Chinese locale of the mainland or Singapore gives "936", a Big5 codeset
// or a Chinese locale of Taiwan, Hong Kong or Macau gives "950", anything else "1252".
QString systemAnsiCodePage();
// Tests and the configuration doctor pin the code page; an empty text lifts the pin.
void setSystemAnsiCodePage(const QString& codePage);

// The iconv name of a code page number: 936 -> "CP936", 950 -> "CP950", 65001 -> "UTF-8".
QByteArray iconvName(int codePage);

// Text to bytes. Characters the code page cannot hold become "?", as the platform's
// wide-to-multibyte conversion writes its default character; `ok` then turns false.
QByteArray encode(const QString& text, int codePage, bool* ok = nullptr);
QByteArray encode(const QString& text, const QString& codePage, bool* ok = nullptr);
// Bytes to text. Bytes that are no character of the code page become U+FFFD.
QString decode(const QByteArray& bytes, int codePage, bool* ok = nullptr);
QString decode(const QByteArray& bytes, const QString& codePage, bool* ok = nullptr);
// The number of bytes a text takes in a code page (for byte-length limits on names).
int byteLength(const QString& text, int codePage);

}  // namespace qlrp::codepage

QLRP_INTERFACE_END
