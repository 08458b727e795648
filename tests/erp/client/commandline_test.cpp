// Every program of the product answers --help and --version the same way, before it
// opens a database, a window or a connection: integrators and packaging scripts ask
// them on machines where nothing is set up.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

struct Answer {
    int code = -1;
    QString firstLine;
};

Answer run(const QString& program, const QString& option) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QLRP_REGISTRY"), QStringLiteral("/nonexistent/registry.ini"));
    p.setProcessEnvironment(env);
    p.start(program, {option});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, out.section(QLatin1Char('\n'), 0, 0)};
}

TEST(CommandLine, EveryProgramAnswersHelpAndVersion) {
    const char* const programs[] = {QLRP_CLIENT_EXE, QLRP_APPSERVER_EXE, QLRP_ADMIN_EXE,  QLRP_CONFIG_EXE,
                                    QLRP_LANGTOOL_EXE, QLRP_GALLERY_EXE,  QLRP44CE_EXE};
    for (const char* path : programs) {
        const QString program = QString::fromLocal8Bit(path);
        const QString name = QFileInfo(program).fileName();
        SCOPED_TRACE(name.toStdString());

        const Answer help = run(program, QStringLiteral("--help"));
        EXPECT_EQ(help.code, 0);
        EXPECT_TRUE(help.firstLine.startsWith(QStringLiteral("Usage: ")) && help.firstLine.contains(name))
            << help.firstLine.toStdString();

        const Answer version = run(program, QStringLiteral("--version"));
        EXPECT_EQ(version.code, 0);
        EXPECT_EQ(version.firstLine, name + QStringLiteral(" ") + QStringLiteral(QLRP_PRODUCT_VERSION));
    }
}

}  // namespace
