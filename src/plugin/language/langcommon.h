#pragma once

// What the language controller and the code converter share: the design type that says
// whose installation (client or server) their settings come from.

#include "core/export.h"

#include <QObject>
#include <QString>

QLRP_INTERFACE_BEGIN

namespace qlrp::lang {
Q_NAMESPACE_EXPORT(QLRP_EXPORT)

// dtClient: the client installation and DrovaneC.ini; dtServer: the server's.
enum TDesignType { dtClient, dtServer };
Q_ENUM_NS(TDesignType)

// The language code of an interface code page ("936" -> "CHS", "950" -> "CHT",
// "437" -> "ENG"); empty for any other.
QString LanguageCodeOf(const QString& uiCodePage);

// The language folder of an installation: installation folder + "MultiLanguage/" +
// language code + "/", with the installation folder and the interface code page read
// from the client or server profile. Empty when the code page has no language or the
// folder does not exist.
QString LanguageFolder(TDesignType designType);

}  // namespace qlrp::lang

QLRP_INTERFACE_END
