#pragma once

// Error reports to the alert log, the errors that report their own detail, and password
// scrambling.

#include "core/export.h"
#include "core/exception.h"

#include <QDate>
#include <QList>
#include <QString>

QLRP_INTERFACE_BEGIN

// Error reports to the alert log, and the scrambling of the server profile's passwords.
namespace qlrp {

// The general exception class is qlrp::Exception (core/exception.h); the errors below
// are the ones the alert log reports with their own detail (engine error lists, system
// and I/O error codes).

// A text that is not a number where one was expected.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A database engine's failure, carrying every error the engine stacked up.
class EDBEngineError : public Exception {
public:
    struct DBError {
        int ErrorCode = 0;
        QString Message;
    };
    EDBEngineError(const QString& message, QList<DBError> errors);
    const QList<DBError>& Errors() const { return m_errors; }

private:
    QList<DBError> m_errors;
};

// An operating-system call that failed with an error code (errno here).
class EWin32Error : public Exception {
public:
    EWin32Error(const QString& message, int errorCode) : Exception(message), m_code(errorCode) {}
    int ErrorCode() const { return m_code; }

private:
    int m_code;
};

// A file read or write that failed with an I/O error code.
class EInOutError : public Exception {
public:
    EInOutError(const QString& message, int errorCode) : Exception(message), m_code(errorCode) {}
    int ErrorCode() const { return m_code; }

private:
    int m_code;
};

// Writes an error report to the alert log: a head line naming `where`, the exception's
// errors (when one is given) and the programmer's message (when not blank). True when
// every line was written; never throws.
bool WriteErrorReport(const std::exception* e, const QString& where, const QString& programmerMessage);

// Appends "[<the user's short date> HH:mm:ss] text" to the alert log of today:
// <alert base>/Log/Alert_DIZURGenerator_YYYYMMDD.log. False when the line could not be
// written; never throws.
bool WriteAlertLine(const QString& text);
// Appends `line` and a line break to folder/fileName, creating the folder chain and the
// file as needed. False on any failure; never throws. Both log writers go through it.
bool AppendLogLine(const QString& folder, const QString& fileName, const QString& line);
// The alert log file of a day, below the alert base of GetDrovaneAlertBasePath().
QString AlertLogFileName(const QDate& day = QDate::currentDate());

// The scrambling of the password keys of the server profile (not a cipher: it only keeps
// the password from being read at a glance). An empty password is written as the
// scrambled empty-password marker.
QString EncodeDBPassword(const QString& password);
// The reverse. A stored text that is not hexadecimal gives kPasswordErrorMarker and an
// error report in the alert log.
QString DecodeDBPassword(const QString& scrambled);

inline constexpr const char* kEmptyPasswordMarker = "QM_Say_NoPassWord_ThePassWordIsEmpty";
inline constexpr const char* kPasswordErrorMarker = "QM_Say_Password_Error";

}  // namespace qlrp

QLRP_INTERFACE_END
