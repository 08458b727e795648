/*
 * Tests doctor::BuildReport against a copy of the sample installation. SetUp copies
 * data/sample-install into a scratch folder and replaces @INSTALL@ in its .ini files with that
 * folder. The fixture's guards point QLRP_REGISTRY and TMPDIR into the same folder. Each test
 * breaks the copy by editing keys, removing files or putting unreadable entries in place of
 * profiles. It then checks the report's text and clientLoaded. Looping tests call SetUp again for
 * each case, rewriting every sample file over the same folder.
 */
#include "tools/qlrp-config/doctor.h"

#include "core/codepage.h"
#include "core/edition.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace qlrp;
using qlrp::test::EnvGuard;
using qlrp::test::readFile;
using qlrp::test::ScratchDir;

namespace {

// The shipped sample installation, installed into a scratch folder the way
// scripts/sample-install.sh installs it.
class Doctor : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the system ANSI code page while the fixture lives; TearDown clears it so later
        // tests do not inherit it.
        codepage::setSystemAnsiCodePage(QStringLiteral("936"));
        const QString source = test::sourceDir() + QStringLiteral("/data/sample-install");
        QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Drops the source prefix and its separating slash, so
            // "…/sample-install/client/DrovaneC.ini" becomes "client/DrovaneC.ini".
            const QString relative = file.mid(source.size() + 1);
            QByteArray content;
            if (QFile f(file); f.open(QIODevice::ReadOnly)) content = f.readAll();
            // Only .ini files get the placeholder replaced; every other file is copied byte for
            // byte.
            if (relative.endsWith(QLatin1String(".ini"))) content.replace("@INSTALL@", dir.path().toUtf8());
            dir.write(relative, content);
        }
        // Stops at once if the sample was not found, rather than letting every later expectation
        // fail without a clear reason.
        ASSERT_TRUE(QFile::exists(dir.file(QStringLiteral("client/DrovaneC.ini"))));
    }
    void TearDown() override { codepage::setSystemAnsiCodePage(QString()); }

    void edit(const QString& relative, const QString& from, const QString& to) {
        QString text = readFile(dir.file(relative));
        // Requiring the old text keeps a case from passing unnoticed when the sample changes and
        // the replace would do nothing. A failed ASSERT here returns only from edit, not from the
        // test.
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        dir.write(relative, text.replace(from, to));
    }

    ScratchDir dir;
    // Members are built in declaration order, so dir exists before the guards take paths inside
    // it, and the guards restore the environment before dir is removed.
    EnvGuard registry{"QLRP_REGISTRY", dir.file(QStringLiteral("registry.ini"))};
    EnvGuard tmp{"TMPDIR", dir.file(QStringLiteral("tmp"))};
};

}  // namespace

TEST_F(Doctor, SampleInstallationLoads) {
    const doctor::Report r = doctor::BuildReport();
    // On any failure the whole report is printed, so the missing line can be seen in context.
    SCOPED_TRACE(r.text.toStdString());
    EXPECT_TRUE(r.clientLoaded);
    const QString root = dir.path();
    for (const QString& expected : {
             // The registry line is matched only up to " (exists", with no closing parenthesis, so
             // it holds whatever detail follows.
             dir.file(QStringLiteral("registry.ini")) + QStringLiteral(" (exists"),
             root + QStringLiteral("/client/DrovaneC.ini  (exists)"),
             root + QStringLiteral("/server/DrovaneS.ini  (exists)"),
             QStringLiteral("\"127.0.0.1\""),
             QStringLiteral("<- the dialog connects to this one"),
             QStringLiteral("\"erp-backup\""),
             root + QStringLiteral("/client/C_PKG/  (exists)"),
             root + QStringLiteral("/client/Reports/  (exists)"),
             root + QStringLiteral("/shared/pkg/  (exists)"),
             root + QStringLiteral("/server/S_PKG/  (exists)"),
             QStringLiteral("password ******** (set)"),
             root + QStringLiteral("/client/Log/"),
             QStringLiteral("TLS CA file               (not set: plain TCP)"),
             QStringLiteral("TLS certificate file      (not set: plain TCP)"),
         })
        EXPECT_TRUE(r.text.contains(expected)) << expected.toStdString();
    // The one host row carries the marker; the main password never shows.
    EXPECT_EQ(r.text.count(QStringLiteral("<- the dialog")), 1);
    // A sample string from the installation's profiles must never reach the report text.
    EXPECT_FALSE(r.text.contains(QStringLiteral("Demo#2024")));
    // With nothing broken, no error code beginning "E;0000" may appear.
    EXPECT_FALSE(r.text.contains(QStringLiteral("E;0000")));
    // These two key names appear in the report exactly when kCurrentEdition is true.
    EXPECT_EQ(r.text.contains(QStringLiteral("AutoCheckNewMsg")), kCurrentEdition);
    EXPECT_EQ(r.text.contains(QStringLiteral("SystemControlAddress")), kCurrentEdition);
}

TEST_F(Doctor, ProblemsAreNamed) {
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        bool clientLoaded;
        QStringList expected;
    };
    // Each case breaks a fresh copy, then names whether the client should still load and the
    // substrings the report must hold.
    const Case cases[] = {
        {"no registry file", [&] { QFile::remove(dir.file(QStringLiteral("registry.ini"))); }, false,
         {QStringLiteral("(missing"), QStringLiteral("E;000015: the registry key HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane cannot be opened"),
          dir.file(QStringLiteral("registry.ini")) + QStringLiteral(" does not exist")}},
        {"no host", [&] { edit(QStringLiteral("client/DrovaneC.ini"), QStringLiteral("ComputerName=127.0.0.1;erp-backup;"), QStringLiteral("ComputerName=;")); },
         false, {QStringLiteral("E;000016: the client profile names no application-server host")}},
        {"no client path", [&] { edit(QStringLiteral("registry.ini"), QStringLiteral("ClientPath="), QStringLiteral("Unused=")); }, false,
         {QStringLiteral("ClientPath is not set")}},
        {"bad port and empty first host",
         [&] {
             // Only the first host is emptied, and "erp-backup" stays, so the client still loads
             // (true below) while the empty entry is reported.
             edit(QStringLiteral("client/DrovaneC.ini"), QStringLiteral("ComputerName=127.0.0.1;"), QStringLiteral("ComputerName=;"));
             edit(QStringLiteral("client/DrovaneC.ini"), QStringLiteral("ServerPort=211"), QStringLiteral("ServerPort=99999"));
         },
         true, {QStringLiteral("(EMPTY host name)"), QStringLiteral("(NOT a valid port)")}},
        {"password junk", [&] { edit(QStringLiteral("server/DrovaneS.ini"), QStringLiteral("XXXXXX=2259"), QStringLiteral("XXXXXX=zz59")); }, true,
         {QStringLiteral("CANNOT be unscrambled")}},
        {"missing work folder and profile", [&] {
             // The hidden .keep file is removed before the folder itself, then the server profile
             // goes.
             QFile::remove(dir.file(QStringLiteral("client/Reports/.keep")));
             QDir(dir.file(QStringLiteral("client/Reports"))).removeRecursively();
             QFile::remove(dir.file(QStringLiteral("server/DrovaneS.ini")));
         },
         true, {QStringLiteral("/client/Reports/  (missing)"), QStringLiteral("DrovaneS.ini  (missing: every key takes its default)")}},
        {"TLS half set up",
         [&] {
             // Dropping the leading ';' turns commented-out keys on. The files they name do not
             // exist, and no certificate file is set, which gives the three expected lines.
             edit(QStringLiteral("client/DrovaneC.ini"), QStringLiteral(";CAFile=ca.pem"), QStringLiteral("CAFile=ca.pem"));
             edit(QStringLiteral("server/DrovaneS.ini"), QStringLiteral(";KeyFile=server.key"), QStringLiteral("KeyFile=server.key"));
         },
         true,
         {QStringLiteral("TLS CA file               ") + dir.file(QStringLiteral("client/ca.pem  (missing)")),
          QStringLiteral("TLS certificate file      NOT set: the server will not start"),
          QStringLiteral("TLS key file              ") + dir.file(QStringLiteral("server/server.key  (missing)"))}},
        {"server port out of range",
         [&] { edit(QStringLiteral("server/DrovaneS.ini"), QStringLiteral("ServerPort=211"), QStringLiteral("ServerPort=99999")); }, true,
         {QStringLiteral("server port 99999 (NOT a valid port)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Calling SetUp again rewrites every sample file over the last case's edits and recreates
        // removed files, so each case starts from the sample.
        SetUp();  // a fresh copy of the sample
        c.breakIt();
        const doctor::Report r = doctor::BuildReport();
        EXPECT_EQ(r.clientLoaded, c.clientLoaded) << r.text.toStdString();
        for (const QString& e : c.expected) EXPECT_TRUE(r.text.contains(e)) << e.toStdString() << "\n" << r.text.toStdString();
    }
}

// A profile or registry file the readers refuse is reported as an error with the reason,
// never as a healthy profile whose keys all take their defaults.
TEST_F(Doctor, UnreadableProfilesAreErrorsWithTheReason) {
    for (const auto& c : test::kUnreadableCases) {
        SCOPED_TRACE(c.what);
        const QString says = QString::fromLatin1(c.says);
        const QStringList places{QStringLiteral("client/DrovaneC.ini"), QStringLiteral("server/DrovaneS.ini"), QStringLiteral("registry.ini")};
        // The last case may have left a folder or a pipe at these places. Opening a pipe with no
        // reader for writing would block, and a folder cannot be written as a file, so they go
        // before SetUp rewrites the files.
        for (const QString& p : places) test::removePath(dir.file(p));
        SetUp();
        test::makeUnreadable(dir.file(QStringLiteral("client/DrovaneC.ini")), c.kind);
        test::makeUnreadable(dir.file(QStringLiteral("server/DrovaneS.ini")), c.kind);
        const doctor::Report r = doctor::BuildReport();
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_FALSE(r.clientLoaded);
        EXPECT_TRUE(r.text.contains(dir.file(QStringLiteral("client/DrovaneC.ini")) + QStringLiteral("  (NOT read: ")));
        EXPECT_TRUE(r.text.contains(dir.file(QStringLiteral("server/DrovaneS.ini")) + QStringLiteral("  (NOT read: ")));
        // Both profiles must show this line, one each.
        EXPECT_EQ(r.text.count(QStringLiteral("(none, but the profile cannot be read)")), 2);
        // The refusal's word must appear at least once for each of the two profiles.
        EXPECT_GE(r.text.count(says), 2);
        EXPECT_FALSE(r.text.contains(QStringLiteral("every key takes its default")));

        // Second half: the profiles are restored, and only the registry file is made unreadable.
        for (const QString& p : places) test::removePath(dir.file(p));
        SetUp();
        test::makeUnreadable(dir.file(QStringLiteral("registry.ini")), c.kind);
        const doctor::Report noRegistry = doctor::BuildReport();
        EXPECT_FALSE(noRegistry.clientLoaded);
        EXPECT_TRUE(noRegistry.text.contains(QStringLiteral("E;000015"))) << noRegistry.text.toStdString();
        EXPECT_TRUE(noRegistry.text.contains(says)) << noRegistry.text.toStdString();
    }
}
