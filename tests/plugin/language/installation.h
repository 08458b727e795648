#pragma once

// A client installation in a scratch folder for the language tests: the registry file,
// DrovaneC.ini with the code pages, and the pinned system code page.

#include "core/codepage.h"
#include "testsupport.h"

#include <QDir>
#include <QString>

namespace qlrp::lang::test {

class Installation {
public:
    // `clientPath`: an existing client folder (the repository's data/ for the shipped
    // language files); it gets no profile, so the interface code page follows the
    // system's. Empty: a client folder in the scratch folder with a profile giving the
    // `ui` and `db` code pages (an empty one is left out of the profile).
    Installation(const QString& system, const QString& ui, const QString& db, const QString& clientPath = {})
        : m_client(clientPath.isEmpty() ? dir.path() + QStringLiteral("/client/") : clientPath) {
        codepage::setSystemAnsiCodePage(system);
        dir.write(QStringLiteral("registry.ini"),
                  QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nClientPath=%1\nServerPath=%2/server/\n")
                      .arg(m_client, dir.path()));
        if (!clientPath.isEmpty()) return;
        QString ini = QStringLiteral("[CodePage]\n");
        if (!ui.isEmpty()) ini += QStringLiteral("UICodePage=%1\n").arg(ui);
        if (!db.isEmpty()) ini += QStringLiteral("DBCodePage=%1\n").arg(db);
        dir.write(QStringLiteral("client/DrovaneC.ini"), ini);
    }
    ~Installation() { codepage::setSystemAnsiCodePage(QString()); }

    QString clientPath() const { return m_client; }
    // Writes a language file into the scratch client installation.
    QString writeLanguageFile(const QString& code, const QString& className, const QByteArray& xml) const {
        return dir.write(QStringLiteral("client/MultiLanguage/%1/%2.Lng").arg(code, className), xml);
    }

    qlrp::test::ScratchDir dir;
    qlrp::test::EnvGuard registry{"QLRP_REGISTRY", dir.file(QStringLiteral("registry.ini"))};

private:
    QString m_client;
};

}  // namespace qlrp::lang::test
