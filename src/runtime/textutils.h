#pragma once

// Small text routines: fields and tokens, replacing, counted arrays, numbers from texts.

#include "core/export.h"
#include "core/variant.h"

#include <QByteArray>
#include <QString>

QLRP_INTERFACE_BEGIN

// Small text routines shared by the forms, the schedule code and the code converter.
// Field texts use one-character separators (#1, #3, #4, ";"), but every routine takes a
// delimiter of any length. An empty delimiter is never found. Nothing here throws.
namespace qlrp {

// The n-th field (from 1) of `text` cut at `delimiter`; empty when there are fewer than
// n fields or n is below 1. "a;b;c" field 3 is "c".
QString GetDelimitedField(const QString& text, const QString& delimiter, int n);
// 0 for an empty text, otherwise the number of delimiters plus 1 ("a;b;" has 3 fields).
int CountFields(const QString& text, const QString& delimiter);
// Returns the text before the first delimiter and leaves what follows it in `text`;
// without a delimiter returns the whole text and leaves `text` empty.
QString CutToken(QString& text, const QString& delimiter);

// Removes or replaces every occurrence of `searched` (matched exactly), then trims when
// asked. When `searched` and `replacement` are equal apart from letter case nothing is
// replaced. A replacement shorter than the searched text is applied again from the start
// until no occurrence is left, so removing "ab" from "aabb" leaves "". A replacement at
// least as long is applied in one left-to-right pass: applying it again could go on
// forever ("a" -> "aa") or grow the text without bound. An empty `searched` changes
// nothing.
QString ReplaceAll(const QString& text, const QString& searched, const QString& replacement, bool trim);

#ifndef QLRP_EARLIER_EDITION
// A number with "." as the decimal point (blanks around it allowed); `def` when the text
// is not a finite number.
double StrToFloatDef(const QString& text, double def);
// The temporary folder with every link resolved, ending in "/".
QString GetLongTempPath();
#endif

Variant IfThenVar(bool flag, const Variant& a, const Variant& b);
// True for Empty and Null.
bool IsEmptyVar(const Variant& v);
// True only for the text "127.0.0.1": the address that means "run the application
// server inside this process".
bool IsLocalHost(const QString& host);

// text #3 count #3 item1 #3 ... itemN #3, where element 0 of the array is the count N and
// items 1..N follow it. Items the array does not hold are left out (a reader of the
// fields finds them empty either way); a value that is not an array counts as empty.
QString JoinCountedArray(const QString& text, const Variant& array);

// Text to the bytes of a code page and back. A code page this machine cannot convert
// falls back to the system ANSI code page (codepage::systemAnsiCodePage()); code page 0
// is that code page too. Characters the code page lacks become "?".
QByteArray WideToAnsiCP(const QString& text, int codePage);
QString AnsiToWideCP(const QByteArray& text, int codePage);

// The Variant with every wide string (also inside arrays) turned into ANSI bytes of the
// code page. A single ANSI string is decoded with the system ANSI code page first.
// Arrays of one dimension are walked into nested arrays, arrays of two are not.
// Errors are logged to "libstrs" and the value is returned as far as it was converted.
Variant VarToAnsiCP(const Variant& v, int codePage);
// The mirror image: every ANSI string (single, or inside arrays walked the same way)
// becomes wide text decoded with the code page. Wide strings are already text inside
// this process and stay as they are: pushing them through the system ANSI code page and
// decoding the bytes with another one would garble them (Big5 text on a Taiwan machine
// read as GBK), so VarToAnsiCP followed by VarToWideCP with the same code page gives the
// value back. Errors are logged like VarToAnsiCP's.
Variant VarToWideCP(const Variant& v, int codePage);

}  // namespace qlrp

QLRP_INTERFACE_END
