#pragma once

// The one root of the product's errors, and the class name an error report shows.

#include "core/export.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <string>

QLRP_INTERFACE_BEGIN

namespace qlrp {

// The root of every error the product raises. A handler that must keep going whatever
// failed catches std::exception (which also takes the library's own errors); one that
// can act on a failure catches its exact class. Message() is the text as given,
// what() the same text in UTF-8.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    // Texts built as bytes (UTF-8) keep those exact bytes in what().
    explicit Exception(const char* message);
    explicit Exception(const std::string& message);

    // The class name an error report shows: the class's own name without the product's
    // namespace ("EConvertError", "wire::WireError").
    virtual QString ClassName() const;
    QString Message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

protected:
    // For errors whose text grows as they travel outwards.
    void SetMessage(const QString& message);

private:
    QString m_message;
    QByteArray m_what;
};

// The class name a report gives an exception: ClassName() for the product's own, the
// type name (without the product's namespace) for any other.
QString ExceptionClassName(const std::exception& e);

}  // namespace qlrp

QLRP_INTERFACE_END
