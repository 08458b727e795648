#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <exception>

// Error reports to the alert log, and the scrambling of the server profile's passwords.
namespace qlrp {

// The product's exception root. Errors that the alert log reports with their own detail
// (engine error lists, system and I/O error codes) derive from it; ClassName() is what
// the report names.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    QString Message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// A text that is not a number where one was expected.
class EConvertError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EConvertError"); }
};

// A database engine's failure, carrying every error the engine stacked up.
class EDBEngineError : public Exception {
public:
    struct DBError {
        int ErrorCode = 0;
        QString Message;
    };
    EDBEngineError(const QString& message, QList<DBError> errors);
    QString ClassName() const override { return QStringLiteral("EDBEngineError"); }
    const QList<DBError>& Errors() const { return m_errors; }

private:
    QList<DBError> m_errors;
};

// An operating-system call that failed with an error code (errno here).
class EWin32Error : public Exception {
public:
    EWin32Error(const QString& message, int errorCode) : Exception(message), m_code(errorCode) {}
    QString ClassName() const override { return QStringLiteral("EWin32Error"); }
    int ErrorCode() const { return m_code; }

private:
    int m_code;
};

// A file read or write that failed with an I/O error code.
class EInOutError : public Exception {
public:
    EInOutError(const QString& message, int errorCode) : Exception(message), m_code(errorCode) {}
    QString ClassName() const override { return QStringLiteral("EInOutError"); }
    int ErrorCode() const { return m_code; }

private:
    int m_code;
};

// The class name a report gives an exception: ClassName() for the product's own, the
// type name for any other.
QString ExceptionClassName(const std::exception& e);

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
