/*
 * Checks the platform layer: RegistryKey reading keys from an INI file named by QLRP_REGISTRY,
 * machine facts and temp folders. It also covers loading a shared library, finding its exports and
 * registering its automation objects. The library cases use the echo library built with the tests,
 * whose path comes from QLRP_TEST_ECHOLIB.
 */
#include "core/automation.h"
#include "core/platform.h"

#include "testsupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace platform = qlrp::platform;

TEST(Registry, ReadsKeysFromTheRegistryFile) {
    qlrp::test::ScratchDir dir;
    // Each section header is a full key path, root included, and the entries under it are that
    // key's values.
    const QString file = dir.write("registry.ini", QStringLiteral(
        "[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\n"
        "ClientPath=/opt/qlrp/client\n"
        "ProfileType=1\n"
        "[HKEY_LOCAL_MACHINE\\Software\\KORV\\Pellowin]\n"
        "GoAhead=Y\n"));
    qlrp::test::EnvGuard env("QLRP_REGISTRY", file);
    EXPECT_EQ(platform::registryFilePath(), file);

    platform::RegistryKey key;
    ASSERT_TRUE(key.open("HKEY_LOCAL_MACHINE", "Software\\QMR\\Drovane"));
    // Value names match without regard to case.
    EXPECT_EQ(key.readString("clientpath"), QStringLiteral("/opt/qlrp/client"));
    EXPECT_EQ(key.readString("ProfileType"), QStringLiteral("1"));
    EXPECT_FALSE(key.valueExists("ServerPath"));
    // A missing value reads as empty text, and valueExists tells it apart from a value that is
    // present.
    EXPECT_EQ(key.readString("ServerPath"), QString());

    // Root aliases, case and stray separators do not matter.
    EXPECT_TRUE(key.open("HKLM", "\\software\\korv\\\\PELLOWIN\\"));
    EXPECT_EQ(key.readString("GoAhead"), QStringLiteral("Y"));

    // A failed open leaves the key closed even though it was open before, and the error names the
    // path that was not found.
    EXPECT_FALSE(key.open("HKEY_LOCAL_MACHINE", "Software\\QMR\\Other"));
    EXPECT_TRUE(key.errorText().contains("Software\\QMR\\Other"));
    EXPECT_FALSE(key.isOpen());
}

TEST(Registry, MissingOrUnreadableFileGivesAClearError) {
    qlrp::test::ScratchDir dir;
    {
        qlrp::test::EnvGuard env("QLRP_REGISTRY", dir.file("missing.ini"));
        platform::RegistryKey key;
        EXPECT_FALSE(key.open("HKEY_LOCAL_MACHINE", "Software\\QMR\\Drovane"));
        EXPECT_TRUE(key.errorText().contains("does not exist")) << key.errorText().toStdString();
    }
    {
        // A folder where the file should be cannot be read.
        QDir(dir.path()).mkdir("adir");
        qlrp::test::EnvGuard env("QLRP_REGISTRY", dir.file("adir"));
        platform::RegistryKey key;
        EXPECT_FALSE(key.open("HKEY_LOCAL_MACHINE", "Software\\QMR\\Drovane"));
        EXPECT_TRUE(key.errorText().contains("cannot be read")) << key.errorText().toStdString();
    }
}

TEST(Platform, MachineFactsAndFolders) {
    EXPECT_FALSE(platform::logonUserName().isEmpty());
    EXPECT_FALSE(platform::computerName().isEmpty());
    {
        qlrp::test::EnvGuard tmp("TMPDIR", QString());
        // With TMPDIR empty the temp folder is /tmp/, trailing slash included.
        EXPECT_EQ(platform::tempPath(), QStringLiteral("/tmp/"));
    }
    qlrp::test::ScratchDir dir;
    QDir(dir.path()).mkdir("real");
    // link points at real, so the two temp-path functions can be told apart.
    QFile::link(dir.file("real"), dir.file("link"));
    qlrp::test::EnvGuard tmp("TMPDIR", dir.file("link"));
    // tempPath keeps the link as given, while longTempPath resolves it to the real folder's
    // canonical path.
    EXPECT_EQ(platform::tempPath(), dir.file("link/"));
    EXPECT_EQ(platform::longTempPath(), QFileInfo(dir.file("real")).canonicalFilePath() + "/");
    EXPECT_TRUE(platform::hostProgramDir().endsWith('/'));
    // The host program folder is the one holding the running test binary.
    EXPECT_TRUE(QFileInfo::exists(platform::hostProgramDir() + "core_tests"));
    EXPECT_EQ(platform::withTrailingSlash("a"), QStringLiteral("a/"));
    EXPECT_EQ(platform::withTrailingSlash("a/"), QStringLiteral("a/"));
    // An empty path stays empty instead of becoming a lone slash.
    EXPECT_EQ(platform::withTrailingSlash(""), QString());
    EXPECT_EQ(platform::libraryFileName("Divezivivu"), QStringLiteral("Divezivivu.so"));
}

TEST(Platform, LoadsALibraryAndItsObjects) {
    QString error;
    // platform::loadLibrary reports failure as a null handle plus text, while the registry's
    // loadLibrary below throws an AutomationError.
    EXPECT_EQ(platform::loadLibrary("/nonexistent/Nothing.so", &error), nullptr);
    EXPECT_FALSE(error.isEmpty());

    platform::LibraryHandle lib = platform::loadLibrary(QStringLiteral(QLRP_TEST_ECHOLIB), &error);
    ASSERT_NE(lib, nullptr) << error.toStdString();
    auto answer = reinterpret_cast<int (*)()>(platform::findExport(lib, "QlrpTestAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(platform::findExport(lib, "NoSuchExport"), nullptr);
    // An address inside the library maps back to the library's absolute file path.
    EXPECT_EQ(platform::moduleFileName(reinterpret_cast<const void*>(answer)),
              QFileInfo(QStringLiteral(QLRP_TEST_ECHOLIB)).absoluteFilePath());
    platform::freeLibrary(lib);

    auto& registry = qlrp::ObjectRegistry::instance();
    // Loading runs the library's registration export, which adds Test.Echo; create then finds it
    // without regard to case.
    registry.loadLibrary(QStringLiteral(QLRP_TEST_ECHOLIB));
    auto echo = registry.create("test.ECHO");
    EXPECT_EQ(echo->callv("echo", 7), qlrp::Variant(7));
    EXPECT_THROW(registry.loadLibrary("/nonexistent/Nothing.so"), qlrp::AutomationError);
    // The registry is process-wide, so the entry is removed to keep it away from other tests.
    registry.remove("Test.Echo");
}
