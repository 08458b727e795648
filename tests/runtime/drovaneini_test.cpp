/*
 * Exercises the client and server profile readers TDrovaneIniC and TDrovaneIniS in a scratch
 * installation. A registry file reached through QLRP_REGISTRY names the client and server folders
 * and the profile type, and each side reads its DrovaneC.ini or DrovaneS.ini from there.
 * Constructing an object reads the settings. LoadSettings returns success and leaves ErrorCode or
 * ProfileError saying why not. Cases cover code-page conversion kinds, host lists, work package
 * paths, registry and profile failures, per-user profiles, typed values and defaults, the server's
 * database grid and the base folders for logs.
 */
#include "runtime/drovaneini.h"

#include "core/codepage.h"
#include "core/edition.h"
#include "core/platform.h"
#include "runtime/errorreport.h"
#include "runtime/storageconfig.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

using namespace qlrp;
using qlrp::test::age;
using qlrp::test::EnvGuard;
using qlrp::test::ScratchDir;

namespace {

// An installation in a scratch folder: a registry file naming client/ and server/ below
// it, with the system code page pinned.
class DrovaneIni : public ::testing::Test {
protected:
    // The code page and registry must be in place before any reader is constructed, since
    // construction reads both.
    void SetUp() override {
        codepage::setSystemAnsiCodePage(QStringLiteral("936"));
        writeRegistry(client(), server(), QStringLiteral("0"));
    }
    void TearDown() override { codepage::setSystemAnsiCodePage(QString()); }

    // Both folders end in a separator, matching the ClientPath and ProfilePath the readers
    // produce.
    QString client() const { return dir.path() + QStringLiteral("/client/"); }
    QString server() const { return dir.path() + QStringLiteral("/server/"); }

    void writeRegistry(const QString& clientPath, const QString& serverPath, const QString& profileType) {
        dir.write(QStringLiteral("registry.ini"),
                  QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nClientPath=%1\nServerPath=%2\n"
                                 "ProfileType=%3\n")
                      .arg(clientPath, serverPath, profileType));
    }
    void writeClient(const QString& text) { dir.write(QStringLiteral("client/DrovaneC.ini"), text); }
    void writeServer(const QString& text) { dir.write(QStringLiteral("server/DrovaneS.ini"), text); }

    // dir must stay declared before registry: members are built in declaration order, and
    // registry's initializer asks dir for the file path.
    ScratchDir dir;
    EnvGuard registry{"QLRP_REGISTRY", dir.file(QStringLiteral("registry.ini"))};
};

// Each is true only when T has the named member. Comparing it with kCurrentEdition shows that the
// earlier edition's types lack these fields entirely.
template <typename T>
constexpr bool kHasTaskFields = requires(T c) { c.AutoCheckNewMsg; };
template <typename T>
constexpr bool kHasControlAddress = requires(T s) { s.SystemControlAddress; };

// Index 0 of the first dimension is the host and index 1 the port, and the second dimension runs
// over hosts. Each column is folded into "host:port" so whole lists compare at once.
QStringList hostsOf(const Variant& hosts) {
    QStringList out;
    for (int i = hosts.lowBound(2); i <= hosts.highBound(2); ++i)
        out << hosts.at(0, i).toString() + QLatin1Char(':') + QString::number(hosts.at(1, i).toInt());
    return out;
}

}  // namespace

// Both sides must report the same code pages and kinds. A missing UICodePage follows the system
// code page and a missing DBCodePage stays 936. An unknown UICodePage value is kept as written.
// Kinds are compared only as numbers.
TEST_F(DrovaneIni, ConversionKindsFollowTheCodePagesOnBothSides) {
    struct Case {
        const char* system;
        const char* uiInProfile;  // nullptr: key absent
        const char* dbInProfile;
        const char* systemCp, *uiCp, *dbCp;
        int uiKind, dbKind;
    };
    const Case cases[] = {
        {"1252", nullptr, nullptr, "437", "437", "936", 0, 0},
        {"936", nullptr, nullptr, "936", "936", "936", 0, 0},
        {"950", nullptr, nullptr, "950", "950", "936", 2, 2},
        {"950", "936", nullptr, "950", "936", "936", 4, 0},
        {"950", "936", "950", "950", "936", "950", 4, 1},
        {"936", "936", "950", "936", "936", "950", 0, 1},
        {"936", "950", "950", "936", "950", "950", 2, 0},
        {"65001", "junk", "936", "437", "junk", "936", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("system ") + c.system + ", ui " + (c.uiInProfile ? c.uiInProfile : "-") + ", db " +
                     (c.dbInProfile ? c.dbInProfile : "-"));
        // This is set before the profiles are written because the readers built below take it
        // while loading.
        codepage::setSystemAnsiCodePage(QString::fromLatin1(c.system));
        QString profile = QStringLiteral("[CodePage]\n");
        if (c.uiInProfile) profile += QStringLiteral("UICodePage=%1\n").arg(QString::fromLatin1(c.uiInProfile));
        if (c.dbInProfile) profile += QStringLiteral("DBCodePage=%1\n").arg(QString::fromLatin1(c.dbInProfile));
        writeClient(profile);
        writeServer(profile);

        TDrovaneIniC ci;
        TDrovaneIniS si;
        // Each tuple copies one reader's fields, so the same five checks run for the client and
        // then the server.
        for (auto [sys, ui, db, uk, dk] : {std::tuple{ci.SystemCodePage, ci.UICodePage, ci.DBCodePage, ci.UIConvertKind, ci.DBConvertKind},
                                           std::tuple{si.SystemCodePage, si.UICodePage, si.DBCodePage, si.UIConvertKind, si.DBConvertKind}}) {
            EXPECT_EQ(sys, QString::fromLatin1(c.systemCp));
            EXPECT_EQ(ui, QString::fromLatin1(c.uiCp));
            EXPECT_EQ(db, QString::fromLatin1(c.dbCp));
            EXPECT_EQ(uk, c.uiKind);
            EXPECT_EQ(dk, c.dbKind);
        }
    }
}

TEST_F(DrovaneIni, HostListBecomesOneColumnPerPieceWithTheSamePort) {
    struct Case {
        const char* lines;  // lines of [Server Information]
        QStringList hosts;  // "host:port" per column; empty: no host, E;000016
    };
    const Case cases[] = {
        {"", {"127.0.0.1:211"}},
        {"ComputerName=erp1;erp2;\n", {"erp1:211", "erp2:211"}},
        {"ComputerName=erp1;;erp2\nServerPort=3000\n", {"erp1:3000", ":3000", "erp2:3000"}},
        {"ComputerName=  erp1 ; erp2  \nServerPort=abc\n", {"erp1 :211", " erp2:211"}},
        {"ComputerName=erp1\nServerPort=$FF\n", {"erp1:255"}},
        {"ComputerName=\n", {}},
        {"ComputerName=;\n", {}},
        {"ComputerName=;;\n", {":211", ":211"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // The work path follows each host list so the failing rows can show it was left
        // unresolved.
        writeClient(QStringLiteral("[Server Information]\n") + QString::fromLatin1(c.lines) +
                    QStringLiteral("[WorkDLLPath]\nA=pkg\n"));
        TDrovaneIniC ini;
        const bool loaded = ini.LoadSettings();
        if (c.hosts.isEmpty()) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(ini.ErrorCode, QStringLiteral("E;000016"));
            EXPECT_TRUE(ini.ServerHosts.isEmpty());
            // The load stopped before the work paths were resolved.
            EXPECT_EQ(ini.WorkDLLPaths, QStringList{QStringLiteral("A=pkg")});
            continue;
        }
        EXPECT_TRUE(loaded);
        EXPECT_EQ(ini.ErrorCode, QString());
        ASSERT_EQ(ini.ServerHosts.dimCount(), 2);
        EXPECT_EQ(ini.ServerHosts.bounds(1), (ArrayBounds{0, 1}));
        EXPECT_EQ(ini.ServerHosts.bounds(2), (ArrayBounds{0, int(c.hosts.size()) - 1}));
        EXPECT_EQ(hostsOf(ini.ServerHosts), c.hosts);
    }
}

// Backslashes become slashes and a leading one is dropped. A relative value joins the installation
// folder, and every result ends in a slash. Drive letters, UNC shares and rooted paths stay
// absolute, and an empty value gives the folder itself.
TEST_F(DrovaneIni, WorkDLLPathsResolveBelowTheInstallationUnlessAbsolute) {
    struct Case {
        const char* value;
        const char* expected;  // "@" stands for the installation folder
    };
    const Case cases[] = {
        {"pkg", "@pkg/"},
        {"\\pkg", "@pkg/"},
        {"pkg\\", "@pkg/"},
        {"\\pkg\\sub", "@pkg/sub/"},
        {"", "@"},
        {"D:\\Pkg", "D:/Pkg/"},
        {"d:", "d:/"},
        {"\\\\srv\\share\\pkg", "//srv/share/pkg/"},
        {"//srv/share", "//srv/share/"},
        {"/opt/qlrp/pkg", "/opt/qlrp/pkg/"},
        {"/opt/qlrp/pkg/", "/opt/qlrp/pkg/"},
    };
    for (const bool serverSide : {false, true}) {
        const QString base = serverSide ? server() : client();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value);
            EXPECT_EQ(ResolveWorkDLLPath(QString::fromUtf8(c.value), base), QString::fromUtf8(c.expected).replace(QLatin1Char('@'), base));
        }
        // Through the profile: the "name=" part is dropped, order is kept.
        const QString section = QStringLiteral("[Server Information]\nComputerName=h\n[WorkDLLPath]\nA=pkg\nB=\\pkg\nC=\nD=/abs\n");
        QStringList paths;
        if (serverSide) {
            writeServer(section);
            TDrovaneIniS ini;
            // The server list is asked for through GetWorkDLLPaths, while the client constructor
            // has already filled WorkDLLPaths.
            ini.GetWorkDLLPaths(paths);
        } else {
            writeClient(section);
            paths = TDrovaneIniC().WorkDLLPaths;
        }
        EXPECT_EQ(paths, (QStringList{base + QStringLiteral("pkg/"), base + QStringLiteral("pkg/"), base, QStringLiteral("/abs/")}));
    }
    // Without the section each side searches its own package folder.
    writeClient(QString());
    writeServer(QString());
    EXPECT_EQ(TDrovaneIniC().WorkDLLPaths, QStringList{client() + QStringLiteral("C_PKG/")});
    EXPECT_EQ(TDrovaneIniS().WorkDLLPaths, QStringList{server() + QStringLiteral("S_PKG/")});
}

// Each fault leaves both readers on their defaults. A missing, unreadable, foreign or junk file
// reports E;000015. The right key without paths fails with an empty code. The UI code page follows
// the pinned 950.
TEST_F(DrovaneIni, RegistryProblemsLeaveTheDefaultsAndSayWhy) {
    struct Case {
        const char* what;
        std::optional<QString> registryText;  // nullopt: no registry file at all
        const char* errorCode;
        bool unreadable = false;  // a folder stands where the file should be
    };
    const Case cases[] = {
        {"no registry file", std::nullopt, "E;000015"},
        {"registry file unreadable", std::nullopt, "E;000015", true},
        {"no such key", QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Other]\nClientPath=/x/\n"), "E;000015"},
        {"key without paths", QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nProfileType=0\n"), ""},
        {"junk file", QStringLiteral("\x01\x02 garbage\n[unclosed\n=\n"), "E;000015"},
    };
    codepage::setSystemAnsiCodePage(QStringLiteral("950"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file or a folder may remain from the previous case, so both are cleared first.
        QFile::remove(dir.file(QStringLiteral("registry.ini")));
        QDir(dir.file(QStringLiteral("registry.ini"))).removeRecursively();
        if (c.registryText) dir.write(QStringLiteral("registry.ini"), *c.registryText);
        if (c.unreadable) QDir().mkpath(dir.file(QStringLiteral("registry.ini")));
        TDrovaneIniC ci;
        TDrovaneIniS si;
        EXPECT_FALSE(ci.LoadSettings());
        EXPECT_FALSE(si.LoadSettings());
        EXPECT_EQ(ci.ErrorCode, QString::fromLatin1(c.errorCode));
        EXPECT_EQ(si.ErrorCode, QString::fromLatin1(c.errorCode));
        EXPECT_EQ(ci.ClientPath, QString());
        EXPECT_EQ(ci.ProfileType, QStringLiteral("0"));
        EXPECT_EQ(ci.ProfileUser, QStringLiteral("Default"));
        EXPECT_EQ(ci.UICodePage, QStringLiteral("950"));
        EXPECT_EQ(ci.DBCodePage, QStringLiteral("936"));
        EXPECT_EQ(ci.UIConvertKind, 2);
        EXPECT_EQ(ci.DBConvertKind, 2);
        EXPECT_EQ(ci.IniFileName, QString());
        EXPECT_TRUE(ci.ServerHosts.isEmpty());
        EXPECT_TRUE(ci.WorkDLLPaths.isEmpty());
        EXPECT_TRUE(si.DBSettings.isEmpty());
        EXPECT_EQ(GetDrovaneBasePath(), QString());
    }
}

// A profile or registry file that is there but cannot be read whole (a folder, a named
// pipe, keys after 16 MB, random bytes) is refused with the reason; no key of it counts,
// and the server's storage is not quietly taken from the defaults instead.
TEST_F(DrovaneIni, UnreadableProfilesAndRegistryAreRefusedWithTheReason) {
    // The profile names a host, so the unreadable file is its only cause of failure. Each kind
    // breaks the client profile, the server profile and then the registry. Every error text must
    // carry the case's reason. The registry is rewritten at the end of each pass, so the next kind
    // starts from a good one.
    writeClient(QStringLiteral("[Server Information]\nComputerName=erp\n"));
    for (const auto& c : test::kUnreadableCases) {
        SCOPED_TRACE(c.what);
        const QString says = QString::fromLatin1(c.says);
        test::makeUnreadable(dir.file(QStringLiteral("client/DrovaneC.ini")), c.kind);
        TDrovaneIniC ci;
        EXPECT_FALSE(ci.LoadSettings());
        EXPECT_TRUE(ci.ProfileError.contains(says)) << ci.ProfileError.toStdString();
        EXPECT_EQ(ci.IniFileName, client() + QStringLiteral("DrovaneC.ini"));
        EXPECT_TRUE(ci.ServerHosts.isEmpty());

        test::makeUnreadable(dir.file(QStringLiteral("server/DrovaneS.ini")), c.kind);
        TDrovaneIniS si;
        EXPECT_FALSE(si.LoadSettings());
        EXPECT_TRUE(si.ProfileError.contains(says)) << si.ProfileError.toStdString();
        EXPECT_TRUE(si.DBSettings.isEmpty());
        // Storage built from the failed profile must itself be invalid with the same reason.
        const appserver::StorageConfig storage = appserver::StorageConfig::fromServerProfile(si);
        EXPECT_FALSE(storage.valid());
        EXPECT_TRUE(storage.error.contains(says)) << storage.error.toStdString();

        test::makeUnreadable(dir.file(QStringLiteral("registry.ini")), c.kind);
        EXPECT_FALSE(TDrovaneIniC().LoadSettings());
        // A second fresh reader meets the same broken registry and must give E;000015.
        EXPECT_EQ(TDrovaneIniC().ErrorCode, QStringLiteral("E;000015"));
        platform::RegistryKey key;
        EXPECT_FALSE(key.open(QString::fromLatin1(kDrovaneRegistryRoot), QString::fromLatin1(kDrovaneRegistryKey)));
        EXPECT_TRUE(key.errorText().contains(says)) << key.errorText().toStdString();
        test::removePath(dir.file(QStringLiteral("registry.ini")));
        writeRegistry(client(), server(), QStringLiteral("0"));
    }
    // Read again once they are profiles again.
    test::removePath(dir.file(QStringLiteral("client/DrovaneC.ini")));
    writeClient(QStringLiteral("[Server Information]\nComputerName=erp\n"));
    TDrovaneIniC fine;
    EXPECT_TRUE(fine.LoadSettings());
    EXPECT_EQ(fine.ProfileError, QString());
    EXPECT_EQ(hostsOf(fine.ServerHosts), QStringList{QStringLiteral("erp:211")});
}

// Settings already read stand while nothing they came from changed; a changed profile, a
// user's own profile appearing or a changed registry are read.
TEST_F(DrovaneIni, SettingsFollowChangedFilesOfAnOldInstallation) {
    // ProfileType "1" makes the client look under Profile/<logon user>/, so a user name is needed.
    const QString user = platform::logonUserName();
    ASSERT_FALSE(user.isEmpty());
    writeRegistry(client(), server(), QStringLiteral("1"));
    writeClient(QStringLiteral("[Client Components]\nLangType=CHT\n"));
    // Each later change is aged by a smaller amount than the state it replaces, so a stale read
    // would show the old LangType.
    age(dir.file(QStringLiteral("registry.ini")), 3600);
    age(dir.file(QStringLiteral("client/DrovaneC.ini")), 3600);
    EXPECT_EQ(TDrovaneIniC().LangType, QStringLiteral("CHT"));
    EXPECT_EQ(TDrovaneIniC().LangType, QStringLiteral("CHT"));

    writeClient(QStringLiteral("[Client Components]\nLangType=ENG\n"));
    age(dir.file(QStringLiteral("client/DrovaneC.ini")), 1800);
    EXPECT_EQ(TDrovaneIniC().LangType, QStringLiteral("ENG"));

    const QString own = dir.write(QStringLiteral("client/Profile/%1/DrovaneC.ini").arg(user),
                                  QStringLiteral("[Client Components]\nLangType=CHS\n"));
    age(own, 1200);
    TDrovaneIniC withOwn;
    // The user's own file wins once it exists, though the shared profile is unchanged.
    EXPECT_EQ(withOwn.LangType, QStringLiteral("CHS"));
    EXPECT_EQ(withOwn.IniFileName, own);

    writeRegistry(client(), server(), QStringLiteral("0"));
    age(dir.file(QStringLiteral("registry.ini")), 600);
    // Only the registry changed here, yet ProfileType "0" must bring back the shared profile and
    // the Default user.
    TDrovaneIniC shared;
    EXPECT_EQ(shared.LangType, QStringLiteral("ENG"));
    EXPECT_EQ(shared.ProfileUser, QStringLiteral("Default"));

    QFile::remove(dir.file(QStringLiteral("registry.ini")));
    // Earlier objects loaded fine, but with the registry gone a new load must fail.
    TDrovaneIniC none;
    EXPECT_FALSE(none.LoadSettings());
    EXPECT_EQ(none.ErrorCode, QStringLiteral("E;000015"));
}

TEST_F(DrovaneIni, PerUserProfileIsReadWhenPresentElseTheSharedOne) {
    const QString user = platform::logonUserName();
    ASSERT_FALSE(user.isEmpty());
    // The client path lacks a trailing slash, so the reader has to add one.
    writeRegistry(dir.path() + QStringLiteral("/client"), server(), QStringLiteral("1"));
    writeClient(QStringLiteral("[Client Components]\nLangType=CHT\n"));

    TDrovaneIniC shared;
    EXPECT_EQ(shared.ClientPath, client());  // a separator was appended
    EXPECT_EQ(shared.ProfileType, QStringLiteral("1"));
    // Under ProfileType "1" the user is the logon name even before that user's folder exists.
    // ProfilePath stays on the shared folder until the user's file appears.
    EXPECT_EQ(shared.ProfileUser, user);
    EXPECT_EQ(shared.ProfilePath, client());
    EXPECT_EQ(shared.IniFileName, client() + QStringLiteral("DrovaneC.ini"));
    EXPECT_EQ(shared.LangType, QStringLiteral("CHT"));

    dir.write(QStringLiteral("client/Profile/%1/DrovaneC.ini").arg(user), QStringLiteral("[Client Components]\nLangType=CHS\n"));
    TDrovaneIniC own;
    EXPECT_EQ(own.ProfilePath, client() + QStringLiteral("Profile/") + user + QLatin1Char('/'));
    EXPECT_EQ(own.LangType, QStringLiteral("CHS"));

    // ProfileType "0" ignores the user's folder.
    writeRegistry(client(), server(), QStringLiteral("0"));
    TDrovaneIniC off;
    EXPECT_EQ(off.ProfileUser, QStringLiteral("Default"));
    EXPECT_EQ(off.LangType, QStringLiteral("CHT"));
}

TEST_F(DrovaneIni, ClientProfileValuesAndJunk) {
    const QString longValue(5000, QLatin1Char('x'));
    // Text before any section and a line without an equals sign must not stop the keys around them
    // from being read.
    writeClient(QStringLiteral("garbage before any section\n"
                               "[Client Components]\nthis line has no equals sign\nLangType=ENG\nLangType=CHS\n"
                               "[ProductVersion]\nVersion=%1\n"
                               "[Server Information]\nSupportCallBack=yes\nComputerName=erp\n"
                               "[UserDefine]\nCreateGifBeforeSendEF=N\n"
                               "[TaskMessageCenter Setting]\nCheckInterval=5\n")
                    .arg(longValue));
    TDrovaneIniC ini;
    EXPECT_TRUE(ini.LoadSettings());
    EXPECT_EQ(ini.LangType, QStringLiteral("ENG"));  // the first occurrence wins
    EXPECT_EQ(ini.ProductVersion.size(), 2047);      // cut as the platform's buffer cuts it
    EXPECT_TRUE(ini.SupportCallBack);
#ifndef QLRP_EARLIER_EDITION
    EXPECT_EQ(ini.CreateGifBeforeSendEF, QStringLiteral("N"));
    EXPECT_EQ(ini.AutoCheckNewMsg, QStringLiteral("1"));
    EXPECT_EQ(ini.CheckInterval, QStringLiteral("5"));
    EXPECT_EQ(ini.PopupMsg, QStringLiteral("1"));
    EXPECT_EQ(ini.LoginCheck, QStringLiteral("0"));
#endif
    // The earlier edition has no such fields at all.
    EXPECT_EQ(kHasTaskFields<TDrovaneIniC>, kCurrentEdition);
    EXPECT_EQ(kHasControlAddress<TDrovaneIniS>, kCurrentEdition);

    struct Switch {
        const char* value;
        bool on;
    };
    // Only 1, y, Yes and true count as on here. The server reads the key from [DBPasswordCtrl]:
    // its [Server Information] always says 1, yet the expected value follows the switch.
    for (const Switch& s : {Switch{"1", true}, Switch{"y", true}, Switch{"Yes", true}, Switch{"true", true},
                            Switch{"0", false}, Switch{"on", false}, Switch{"2", false}, Switch{"", false}}) {
        SCOPED_TRACE(s.value);
        writeClient(QStringLiteral("[Server Information]\nSupportCallBack=%1\n").arg(QString::fromLatin1(s.value)));
        writeServer(QStringLiteral("[DBPasswordCtrl]\nSupportCallBack=%1\n[Server Information]\nSupportCallBack=1\n")
                        .arg(QString::fromLatin1(s.value)));
        EXPECT_EQ(TDrovaneIniC().SupportCallBack, s.on);
        EXPECT_EQ(TDrovaneIniS().SupportCallBack, s.on);
    }

    // No profile at all: every key takes its default, and the load still succeeds.
    QFile::remove(client() + QStringLiteral("DrovaneC.ini"));
    TDrovaneIniC none;
    EXPECT_TRUE(none.LoadSettings());
    EXPECT_EQ(none.LangType, QStringLiteral("ENG"));
    EXPECT_EQ(hostsOf(none.ServerHosts), QStringList{QStringLiteral("127.0.0.1:211")});
}

// Unfilled cells of the default grid are empty Variants.
TEST_F(DrovaneIni, ServerDatabaseSettings) {
    // Defaults of a missing profile, cell by cell.
    TDrovaneIniS defaults;
    ASSERT_TRUE(defaults.LoadSettings());
    ASSERT_EQ(defaults.DBSettings.bounds(1), (ArrayBounds{0, 3}));
    ASSERT_EQ(defaults.DBSettings.bounds(2), (ArrayBounds{0, 7}));
    const Variant expected[4][8] = {
        {"Vantor", "sa", "", "MSSQL", "", "", 300, 3000},
        {"VantorTemp", "sa", "", "PARADOX", "", "PostgreSQL", 300, 3000},
        {"", 211, 1024, "Chinese_Taiwan_Stroke_BIN", {}, {}, {}, {}},
        {"EDIDATA", "sa", "", {}, {}, {}, {}, {}},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(defaults.DBSettings.at(r, c), expected[r][c]) << r << "," << c;
    EXPECT_EQ(defaults.MainDBKind, 0);
#ifndef QLRP_EARLIER_EDITION
    EXPECT_EQ(defaults.SystemControlAddress, QString());
#endif

    // MainConnectionTimeOut=abc is not a number, so cell (0, 6) keeps 300. The spaces around
    // ComputerName are trimmed before it reaches row 2.
    writeServer(QStringLiteral("[DBE Setting]\nXXXXXX=b0986c\nTempPassword=%1\nEctPassword=b0986c\n"
                               "MainDBType=oracle\nMainServerName=db1\nMainConnectionTimeOut=abc\n"
                               "OtherSystemControlAddress=ctl2\n"
                               "[DBPasswordCtrl]\nComputerName=  erp  \nServerPort=4000\n")
                    .arg(EncodeDBPassword(QString())));
    TDrovaneIniS ini;
    ASSERT_TRUE(ini.LoadSettings());
    EXPECT_EQ(ini.DBSettings.at(0, 2), Variant("abc"));
    EXPECT_EQ(ini.DBSettings.at(1, 2), Variant(""));       // the empty-password marker
    EXPECT_EQ(ini.DBSettings.at(3, 2), Variant("b0986c"));  // stored as written
    EXPECT_EQ(ini.DBSettings.at(0, 6), Variant(300));
    EXPECT_EQ(ini.DBSettings.at(2, 0), Variant("erp"));
    EXPECT_EQ(ini.DBSettings.at(2, 1), Variant(4000));
    EXPECT_EQ(ini.MainDBKind, 1);
#ifndef QLRP_EARLIER_EDITION
    EXPECT_EQ(ini.SystemControlAddress, QStringLiteral("db1"));
    EXPECT_EQ(ini.OtherSystemControlAddress, QStringLiteral("ctl2"));
#endif

    // Types are matched ignoring case and trailing spaces; anything other than ORACLE or DB2,
    // ORACLE8 included, gives 0.
    for (auto [type, kind] : {std::pair{"ORACLE", 1}, std::pair{"Db2", 2}, std::pair{"DB2 ", 2}, std::pair{"MSSQL", 0},
                              std::pair{"ORACLE8", 0}}) {
        writeServer(QStringLiteral("[DBE Setting]\nMainDBType=%1\n").arg(QString::fromLatin1(type)));
        EXPECT_EQ(TDrovaneIniS().MainDBKind, kind) << type;
    }
}

// The log base takes the client path, then the server path, else empty. The alert base takes the
// server path, else TMPDIR with a slash added, else /tmp/. LogFolderBelow adds a separator when
// missing before Log/.
TEST_F(DrovaneIni, BasePathsForTheLogs) {
    EXPECT_EQ(GetDrovaneBasePath(), client());
    writeRegistry(QString(), server(), QStringLiteral("0"));
    EXPECT_EQ(GetDrovaneBasePath(), server());
    EXPECT_EQ(GetDrovaneAlertBasePath(), server());

    writeRegistry(QString(), QString(), QStringLiteral("0"));
    EXPECT_EQ(GetDrovaneBasePath(), QString());
    {
        // This guard lives only inside the block, before TMPDIR is set empty below.
        EnvGuard tmp("TMPDIR", dir.file(QStringLiteral("tmp")));
        EXPECT_EQ(GetDrovaneAlertBasePath(), dir.file(QStringLiteral("tmp/")));
    }
    EnvGuard noTmp("TMPDIR", QString());
    EXPECT_EQ(GetDrovaneAlertBasePath(), QStringLiteral("/tmp/"));

    EXPECT_EQ(LogFolderBelow(QStringLiteral("/opt/x/")), QStringLiteral("/opt/x/Log/"));
    EXPECT_EQ(LogFolderBelow(QStringLiteral("/opt/x")), QStringLiteral("/opt/x/Log/"));
}
