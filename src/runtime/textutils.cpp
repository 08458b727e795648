#include "runtime/textutils.h"

#include "core/codepage.h"
#include "core/platform.h"
#include "runtime/logwriter.h"

#include <QHash>
#include <QLocale>

#include <cmath>
#include <iconv.h>
#include <stdexcept>

namespace qlrp {
namespace {

const QChar kFieldSep(3);

// Deeper nesting than any request the product builds; a value nested further is a fault
// and is stopped before it can exhaust the stack.
constexpr int kMaxNesting = 64;

// Trims spaces and control characters, as the host's Trim does.
QString trimControls(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= u' ') ++b;
    while (e > b && s[e - 1].unicode() <= u' ') --e;
    return s.mid(b, e - b);
}

// Whether iconv can convert this code page at all. A code page it does not know gets the
// system ANSI code page instead, as the platform's default conversion did.
bool codePageAvailable(int codePage) {
    thread_local QHash<int, bool> known;
    const auto it = known.constFind(codePage);
    if (it != known.constEnd()) return it.value();
    const iconv_t cd = iconv_open(codepage::iconvName(codePage).constData(), "UTF-8");
    const bool ok = cd != reinterpret_cast<iconv_t>(-1);
    if (ok) iconv_close(cd);
    known.insert(codePage, ok);
    return ok;
}

int effectiveCodePage(int codePage) {
    if (codePage != 0 && codePageAvailable(codePage)) return codePage;
    bool ok = false;
    const int system = codepage::systemAnsiCodePage().toInt(&ok);
    return ok ? system : 0;
}

QString exceptionText(std::exception_ptr p) {
    try {
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void logConversionError(const char* line, std::exception_ptr p) {
    WriteLog(QStringLiteral("libstrs"), QLatin1String(line) + exceptionText(p), QStringLiteral("D"));
}

void checkNesting(int depth) {
    if (depth > kMaxNesting) throw std::runtime_error("arrays nested too deeply");
}

// Converts the strings of an array in place. Only arrays of one dimension are walked into
// their nested arrays; that is how the request arrays are shaped.
template <typename Convert>
void convertArray(Variant& a, int depth, const Convert& convert) {
    checkNesting(depth);
    const bool walkNested = a.dimCount() == 1;
    for (Variant& e : a.elements()) {
        if (e.isArray()) {
            if (walkNested) convertArray(e, depth + 1, convert);
        } else {
            convert(e);
        }
    }
}

}  // namespace

QString GetDelimitedField(const QString& text, const QString& delimiter, int n) {
    if (n < 1) return {};
    qsizetype start = 0;
    for (int k = 1; k < n; ++k) {
        const qsizetype p = delimiter.isEmpty() ? -1 : text.indexOf(delimiter, start);
        if (p < 0) return {};  // fewer than n fields
        start = p + delimiter.size();
    }
    const qsizetype p = delimiter.isEmpty() ? -1 : text.indexOf(delimiter, start);
    return p < 0 ? text.mid(start) : text.mid(start, p - start);
}

int CountFields(const QString& text, const QString& delimiter) {
    if (text.isEmpty()) return 0;
    if (delimiter.isEmpty()) return 1;
    int count = 1;
    for (qsizetype p = text.indexOf(delimiter); p >= 0; p = text.indexOf(delimiter, p + delimiter.size())) ++count;
    return count;
}

QString CutToken(QString& text, const QString& delimiter) {
    const qsizetype p = delimiter.isEmpty() ? -1 : text.indexOf(delimiter);
    if (p < 0) {
        QString token = text;
        text.clear();
        return token;
    }
    QString token = text.left(p);
    text.remove(0, p + delimiter.size());
    return token;
}

QString ReplaceAll(const QString& text, const QString& searched, const QString& replacement, bool trim) {
    QString out = text;
    if (!searched.isEmpty() && searched.compare(replacement, Qt::CaseInsensitive) != 0) {
        if (replacement.size() < searched.size()) {
            // Every replacement shrinks the text, so this ends. A new occurrence can only
            // start just before the replaced place; everything earlier was searched
            // already, so going on from there gives what starting over would.
            qsizetype from = 0;
            for (;;) {
                const qsizetype p = out.indexOf(searched, from);
                if (p < 0) break;
                out.replace(p, searched.size(), replacement);
                from = qMax<qsizetype>(0, p - searched.size() + 1);
            }
        } else {
            out.replace(searched, replacement);
        }
    }
    return trim ? trimControls(out) : out;
}

#ifndef QLRP_EARLIER_EDITION
double StrToFloatDef(const QString& text, double def) {
    bool ok = false;
    const double d = QLocale::c().toDouble(trimControls(text), &ok);
    return ok && std::isfinite(d) ? d : def;
}

QString GetLongTempPath() { return platform::longTempPath(); }
#endif

Variant IfThenVar(bool flag, const Variant& a, const Variant& b) { return flag ? a : b; }

bool IsEmptyVar(const Variant& v) { return v.isEmptyOrNull(); }

bool IsLocalHost(const QString& host) { return host == QLatin1String("127.0.0.1"); }

QString JoinCountedArray(const QString& text, const Variant& array) {
    QString out = text;
    out += kFieldSep;
    if (!array.isArray() || array.dimCount() != 1 || array.lowBound(1) > 0 || array.highBound(1) < 0)
        return out + kFieldSep;
    const Variant& head = array.at(0);
    out += head.toString();
    out += kFieldSep;
    bool ok = false;
    const qint64 count = head.toInt64(&ok);
    const qint64 last = ok ? qMin<qint64>(count, array.highBound(1)) : 0;
    for (qint64 k = 1; k <= last; ++k) {
        out += array.at(int(k)).toString();
        out += kFieldSep;
    }
    return out;
}

QByteArray WideToAnsiCP(const QString& text, int codePage) {
    if (text.isEmpty()) return {};
    return codepage::encode(text, effectiveCodePage(codePage));
}

QString AnsiToWideCP(const QByteArray& text, int codePage) {
    if (text.isEmpty()) return {};
    return codepage::decode(text, effectiveCodePage(codePage));
}

Variant VarToAnsiCP(const Variant& v, int codePage) {
    Variant out;
    try {
        out = v;
        if (out.isArray()) {
            convertArray(out, 1, [codePage](Variant& e) {
                if (e.type() == VarType::String) e = Variant::fromAnsi(WideToAnsiCP(e.toString(), codePage));
            });
        } else if (out.isString()) {
            // An ANSI string holds bytes of the system code page; toString() reads them so.
            out = Variant::fromAnsi(WideToAnsiCP(out.toString(), codePage));
        }
    } catch (...) {
        logConversionError("LINE[2735] ", std::current_exception());
    }
    return out;
}

Variant VarToWideCP(const Variant& v, int codePage) {
    Variant out;
    try {
        out = v;
        const auto convert = [codePage](Variant& e) {
            if (e.type() == VarType::AnsiString) e = Variant(AnsiToWideCP(e.toAnsiBytes(), codePage));
        };
        if (out.isArray())
            convertArray(out, 1, convert);
        else
            convert(out);
    } catch (...) {
        logConversionError("LINE[115] ", std::current_exception());
    }
    return out;
}

}  // namespace qlrp
