/*
 * Keeps each product error's text both as QString and as UTF-8 bytes for what(). It names
 * exception classes for reports by demangling the runtime type name and dropping the product's
 * namespace prefix.
 */
#include "core/exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace qlrp {

namespace {

QString typeName(const std::exception& e) {
    const char* mangled = typeid(e).name();
    int status = 0;
    // The demangler returns a malloc'd buffer freed with std::free; on failure status is nonzero
    // and the mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    // Six characters is the length of "qlrp::": "qlrp::wire::WireError" becomes "wire::WireError".
    if (name.startsWith(QLatin1String("qlrp::"))) name.remove(0, 6);
    return name;
}

}  // namespace

Exception::Exception(const QString& message) : m_message(message), m_what(message.toUtf8()) {}

Exception::Exception(const char* message) : m_message(QString::fromUtf8(message)), m_what(message) {}

Exception::Exception(const std::string& message)
    : m_message(QString::fromStdString(message)), m_what(message.data(), qsizetype(message.size())) {}

QString Exception::ClassName() const { return typeName(*this); }

void Exception::SetMessage(const QString& message) {
    m_message = message;
    m_what = message.toUtf8();
}

QString ExceptionClassName(const std::exception& e) {
    // The product's errors may override ClassName, so theirs is asked first.
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->ClassName();
    return typeName(e);
}

}  // namespace qlrp
