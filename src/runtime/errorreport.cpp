#include "runtime/errorreport.h"

#include "core/codepage.h"
#include "core/platform.h"
#include "runtime/drovaneini.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>

namespace qlrp {

EDBEngineError::EDBEngineError(const QString& message, QList<DBError> errors)
    : Exception(message), m_errors(std::move(errors)) {}

namespace {

QString numbered(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The user's short date, as the alert log has always stamped its lines, and the time of
// day as HH:mm:ss. The locale's long time format is not used: its data often names the
// time zone or carries day-period marks and brackets that only clutter a log line.
QString alertStamp(const QDateTime& now) {
    const QLocale locale = QLocale::system();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           now.time().toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

bool AppendLogLine(const QString& folder, const QString& fileName, const QString& line) {
    try {
        if (!QDir().mkpath(folder)) return false;
        QFile f(platform::withTrailingSlash(folder) + fileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
        // Log files are UTF-8 and end their lines with this platform's line break.
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        const bool written = f.write(bytes) == bytes.size() && f.flush();
        f.close();
        return written;
    } catch (...) {
        return false;
    }
}

QString AlertLogFileName(const QDate& day) {
    return LogFolderBelow(GetDrovaneAlertBasePath()) + QStringLiteral("Alert_DIZURGenerator_") +
           day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

bool WriteAlertLine(const QString& text) {
    try {
        const QDateTime now = QDateTime::currentDateTime();
        QString base = GetDrovaneAlertBasePath();
        if (base.isEmpty()) base = platform::hostProgramDir();
        return AppendLogLine(LogFolderBelow(base),
                             QStringLiteral("Alert_DIZURGenerator_") + now.date().toString(QStringLiteral("yyyyMMdd")) +
                                 QStringLiteral(".log"),
                             QLatin1Char('[') + alertStamp(now) + QStringLiteral("] ") + text);
    } catch (...) {
        return false;
    }
}

bool WriteErrorReport(const std::exception* e, const QString& where, const QString& programmerMessage) {
    try {
        const QString rule = QStringLiteral("----------------------------------");
        QStringList lines;
        lines << rule + (where.trimmed().isEmpty() ? QString() : QStringLiteral(" on ") + where + QLatin1Char(' ')) +
                     rule;
        if (e) {
            lines << QStringLiteral("讯息信息:");
            int count = 0;
            // Messages go in with arg() of several values at once, so a "%" in them is
            // written as it stands.
            if (const auto* db = dynamic_cast<const EDBEngineError*>(e)) {
                for (const auto& err : db->Errors())
                    lines << QStringLiteral("EDBEngineError Error %1: Code: %2, Message: %3")
                                 .arg(numbered(++count), QString::number(err.ErrorCode), err.Message);
            } else if (const auto* os = dynamic_cast<const EWin32Error*>(e)) {
                lines << QStringLiteral("EWin32Error Error %1: Code: %2, Message: %3")
                             .arg(numbered(++count), QString::number(os->ErrorCode()), os->Message());
            } else if (const auto* io = dynamic_cast<const EInOutError*>(e)) {
                lines << QStringLiteral("EInOutError Error %1: Code: %2, Message: %3")
                             .arg(numbered(++count), QString::number(io->ErrorCode()), io->Message());
            } else {
                const auto* own = dynamic_cast<const Exception*>(e);
                const QString message = own ? own->Message() : QString::fromUtf8(e->what());
                // One entry in two lines, broken with this platform's line break.
                lines << QStringLiteral("Exception is ") + ExceptionClassName(*e) + QStringLiteral("\nMessage ") +
                             numbered(++count) + QStringLiteral(": ") + message;
            }
            lines << QStringLiteral("ErrorMessage Count: %1").arg(count);
        }
        if (!programmerMessage.trimmed().isEmpty()) lines << QStringLiteral("Programer Message: ") + programmerMessage;

        bool all = true;
        for (const QString& line : lines) all = WriteAlertLine(line) && all;
        return all;
    } catch (...) {
        return false;
    }
}

// ---- Password scrambling --------------------------------------------------------------
// The characters are the bytes of the password in the system ANSI code page, so that
// profiles scrambled on a Windows machine of the same code page read back here.

QString EncodeDBPassword(const QString& password) {
    const QString plain = password.isEmpty() ? QString::fromLatin1(kEmptyPasswordMarker) : password;
    const QByteArray bytes = codepage::encode(plain, codepage::systemAnsiCodePage());
    QString out;
    out.reserve(bytes.size() * 2);
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        const unsigned r = unsigned(k + 1) % 8;
        const unsigned b = quint8(bytes.at(k));
        const unsigned rotated = r == 0 ? b : ((b >> r) | (b << (8 - r))) & 0xFFu;
        out += QStringLiteral("%1").arg(rotated, 2, 16, QLatin1Char('0'));
    }
    return out;
}

namespace {
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}
}  // namespace

QString DecodeDBPassword(const QString& scrambled) {
    try {
        QByteArray bytes;
        bytes.reserve(scrambled.size() / 2);
        // A trailing single character is no byte and is ignored.
        for (qsizetype i = 1; 2 * i <= scrambled.size(); ++i) {
            const int hi = hexDigit(scrambled.at(2 * i - 2));
            const int lo = hexDigit(scrambled.at(2 * i - 1));
            if (hi < 0 || lo < 0)
                throw EConvertError(QStringLiteral("'$%1' is not a valid integer value").arg(scrambled.mid(2 * i - 2, 2)));
            const unsigned r = unsigned(i) % 8;
            const unsigned b = unsigned(hi * 16 + lo);
            bytes.append(char(r == 0 ? b : ((b << r) | (b >> (8 - r))) & 0xFFu));
        }
        const QString plain = codepage::decode(bytes, codepage::systemAnsiCodePage());
        return plain == QLatin1String(kEmptyPasswordMarker) ? QString() : plain;
    } catch (const std::exception& e) {
        // The where-text is itself scrambled, as the alert logs have always shown it.
        WriteErrorReport(&e, EncodeDBPassword(QStringLiteral("DecodeSQLSa")), QStringLiteral("解析 Sa 时发生错误!"));
        return QString::fromLatin1(kPasswordErrorMarker);
    }
}

}  // namespace qlrp
