// Every program of the product answers --help and --version the same way, before it
// opens a database, a window or a connection: integrators and packaging scripts ask
// them on machines where nothing is set up.

#include <gtest/gtest.h>

#include "testsupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// code stays -1 when the program hung or did not exit normally; firstLine is the first line of its
// standard output.
struct Answer {
    int code = -1;
    QString firstLine;
};

// Runs one program with one option under the offscreen platform, so programs with windows start
// without a display, and with the registry pointed at a missing file, so the answer cannot depend
// on how the machine is set up.
Answer run(const QString& program, const QString& option) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QLRP_REGISTRY"), QStringLiteral("/nonexistent/registry.ini"));
    p.setProcessEnvironment(env);
    p.start(program, {option});
    // A program still running after 30 s is killed and the default Answer (code -1, empty line) is
    // returned, so the expectations fail instead of the test hanging.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // A crash counts as -1; section(..., 0, 0) keeps the text before the first newline, or all of
    // it when there is none.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, out.section(QLatin1Char('\n'), 0, 0)};
}

TEST(CommandLine, EveryProgramAnswersHelpAndVersion) {
    // Paths of every program, given to the build as macros.
    const char* const programs[] = {QLRP_CLIENT_EXE, QLRP_APPSERVER_EXE, QLRP_ADMIN_EXE,  QLRP_CONFIG_EXE,
                                    QLRP_LANGTOOL_EXE, QLRP_GALLERY_EXE,  QLRP44CE_EXE};
    for (const char* path : programs) {
        const QString program = QString::fromLocal8Bit(path);
        const QString name = QFileInfo(program).fileName();
        SCOPED_TRACE(name.toStdString());

        const Answer help = run(program, QStringLiteral("--help"));
        EXPECT_EQ(help.code, 0);
        // The help text's first line must start with "Usage: " and name the program's own file
        // name.
        EXPECT_TRUE(help.firstLine.startsWith(QStringLiteral("Usage: ")) && help.firstLine.contains(name))
            << help.firstLine.toStdString();

        const Answer version = run(program, QStringLiteral("--version"));
        EXPECT_EQ(version.code, 0);
        // The version line is exactly the file name, one space and the product version, e.g.
        // "<name> <QLRP_PRODUCT_VERSION>".
        EXPECT_EQ(version.firstLine, name + QStringLiteral(" ") + QStringLiteral(QLRP_PRODUCT_VERSION));
    }
}

}  // namespace

// A port outside 1..65535 in a profile is refused by the server and by a client, not
// wrapped to another port as a 16-bit number (99999 would become 34463).
TEST(CommandLine, ProfilePortsOutsideTheRangeAreRefusedNotWrapped) {
    // Both profiles in one scratch installation carry port 99999, one for the client side and one
    // for the server side.
    qlrp::test::ScratchDir dir;
    dir.write(QStringLiteral("registry.ini"), QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\n"
                                                             "ClientPath=%1/client/\nServerPath=%1/server/\n")
                                                  .arg(dir.path()));
    dir.write(QStringLiteral("client/DrovaneC.ini"), QStringLiteral("[Server Information]\nComputerName=127.0.0.1\nServerPort=99999\n"));
    dir.write(QStringLiteral("server/DrovaneS.ini"), QStringLiteral("[DBPasswordCtrl]\nComputerName=127.0.0.1\nServerPort=99999\n"));
    struct Case {
        const char* program;
        QStringList args;
    };
    // The server starts with no arguments; qlrp-admin is given a TCP call so that it needs the
    // client profile's port.
    const Case cases[] = {
        {QLRP_APPSERVER_EXE, {}},
        {QLRP_ADMIN_EXE, {QStringLiteral("--tcp"), QStringLiteral("call"), QStringLiteral("SQLType")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QLRP_REGISTRY"), dir.file(QStringLiteral("registry.ini")));
        // A scratch SQLite database so the server reaches its port check without a real database.
        env.insert(QStringLiteral("QLRP_APPSERVER_DB"), QStringLiteral("sqlite:") + dir.file(QStringLiteral("server/Data/a.sqlite3")));
        // qlrp-admin asks who signs in before it connects; the port is checked then.
        env.insert(QStringLiteral("QLRP_ADMIN_USER"), QStringLiteral("DS"));
        env.insert(QStringLiteral("QLRP_ADMIN_PASSWORD"), QStringLiteral("unused"));
        p.setProcessEnvironment(env);
        // Standard output and standard error are read as one, so the refusal is found wherever the
        // program writes it.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromLatin1(c.program), c.args);
        // A program that did not refuse the port could keep running; after 15 s it is killed and
        // the test fails on ended.
        const bool ended = p.waitForFinished(15000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        const QString out = QString::fromLocal8Bit(p.readAll());
        EXPECT_TRUE(ended) << "still running: " << out.toStdString();
        EXPECT_NE(p.exitCode(), 0);
        // The message must name the value read and say it is "not a port".
        EXPECT_TRUE(out.contains(QLatin1String("99999")) && out.contains(QLatin1String("not a port"))) << out.toStdString();
    }
}
