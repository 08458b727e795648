#include "plugin/language/langcommon.h"

#include "core/platform.h"
#include "runtime/drovaneini.h"

#include <QFileInfo>

namespace qlrp::lang {

QString LanguageCodeOf(const QString& uiCodePage) {
    // The fixed map "936=CHS", "950=CHT", "437=ENG".
    if (uiCodePage == QLatin1String("936")) return QStringLiteral("CHS");
    if (uiCodePage == QLatin1String("950")) return QStringLiteral("CHT");
    if (uiCodePage == QLatin1String("437")) return QStringLiteral("ENG");
    return {};
}

QString LanguageFolder(TDesignType designType) {
    QString base, codePage;
    if (designType == dtServer) {
        const TDrovaneIniS ini;  // reads everything as it is made
        base = ini.ServerPath;
        codePage = ini.UICodePage;
    } else {
        const TDrovaneIniC ini;
        base = ini.ClientPath;
        codePage = ini.UICodePage;
    }
    const QString code = LanguageCodeOf(codePage);
    // Without an installation folder the name would be relative to whatever the current
    // folder happens to be: no language then, rather than a stranger's files.
    if (code.isEmpty() || base.isEmpty()) return {};
    const QString folder = platform::withTrailingSlash(base) + QStringLiteral("MultiLanguage/") + code + QLatin1Char('/');
    return QFileInfo(folder).isDir() ? folder : QString();
}

}  // namespace qlrp::lang
