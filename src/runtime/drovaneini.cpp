#include "runtime/drovaneini.h"

#include "core/codepage.h"
#include "core/inifile.h"
#include "core/platform.h"
#include "runtime/errorreport.h"

#include <QFileInfo>
#include <QMutex>

#include <memory>
#include <optional>

#include <unistd.h>

namespace qlrp {

namespace {

const QString kClientProfile = QStringLiteral("DrovaneC.ini");
const QString kServerProfile = QStringLiteral("DrovaneS.ini");

bool openDrovaneKey(platform::RegistryKey& key) {
    return key.open(QString::fromLatin1(kDrovaneRegistryRoot), QString::fromLatin1(kDrovaneRegistryKey));
}

// Profiles write switches as "1", "Y", "YES" or "TRUE"; anything else is off.
bool readSwitch(const IniFile& ini, const QString& section, const QString& key) {
    const QString v = ini.readString(section, key, QStringLiteral("0")).toUpper();
    return v == QLatin1String("1") || v == QLatin1String("Y") || v == QLatin1String("YES") ||
           v == QLatin1String("TRUE");
}

// A logon name that can name a folder of its own below "Profile/". Anything else (no
// name at all, or one that would climb out of the profile folder) reads the shared one.
bool usableAsFolderName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// What both sides do before reading their own keys: reset, read the registry, find the
// profile. Returns false when loading stops here.
struct CommonFields {
    QString& installPath;
    QString& profilePath;
    QString& profileType;
    QString& profileUser;
    QString& uiCodePage;
    QString& dbCodePage;
    QString& systemCodePage;
    quint8& uiKind;
    quint8& dbKind;
    bool& supportCallBack;
    QString& iniFileName;
    QString& errorCode;
};

bool locateProfile(CommonFields f, const QString& pathValue, const QString& profileName) {
    f.errorCode.clear();
    f.installPath.clear();
    f.profilePath.clear();
    f.profileType = QStringLiteral("0");
    f.profileUser = QStringLiteral("Default");
    f.uiCodePage = QStringLiteral("936");
    f.dbCodePage = QStringLiteral("936");

    f.systemCodePage = SystemCodePageText();
    f.uiCodePage = f.systemCodePage;
    f.supportCallBack = false;
    f.iniFileName.clear();

    const ConvertKinds kinds = DeriveConvertKinds(f.uiCodePage, f.dbCodePage, f.systemCodePage);
    f.uiKind = kinds.ui;
    f.dbKind = kinds.db;

    platform::RegistryKey key;
    if (!openDrovaneKey(key)) {
        f.errorCode = QStringLiteral("E;000015");
        return false;
    }
    f.installPath = key.readString(pathValue);
    f.profileType = key.readString(QStringLiteral("ProfileType"));
    key.close();
    if (f.installPath.isEmpty()) return false;
    f.installPath = platform::withTrailingSlash(f.installPath);

    if (!f.profileType.isEmpty() && f.profileType != QLatin1String("0")) {
        // The logon name is taken whole. Windows names never reach the 31 characters its
        // buffer holds, while Linux names may; cutting them would let two users whose
        // names share a prefix read each other's profile.
        const QString user = platform::logonUserName();
        f.profileUser = user;
        f.profilePath = usableAsFolderName(user) ? f.installPath + QStringLiteral("Profile/") + user + QLatin1Char('/')
                                                 : f.installPath;
    } else {
        f.profilePath = f.installPath;
    }

    f.iniFileName = f.profilePath + profileName;
    // Whatever stands at the user's place (a folder, a pipe) is that user's profile and
    // is refused when read; only nothing at all falls back to the shared one.
    if (!QFileInfo::exists(f.iniFileName)) {
        f.profilePath = f.installPath;
        f.iniFileName = f.profilePath + profileName;
    }
    return true;
}

QStringList resolveWorkDLLPaths(const QStringList& lines, const QString& base, const QString& defaultFolder) {
    if (lines.isEmpty()) return {base + defaultFolder};
    QStringList resolved;
    resolved.reserve(lines.size());
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        resolved << ResolveWorkDLLPath(eq < 0 ? line : line.mid(eq + 1), base);
    }
    return resolved;
}

}  // namespace

ConvertKinds DeriveConvertKinds(const QString& uiCodePage, const QString& dbCodePage, const QString& systemCodePage) {
    ConvertKinds k;
    if (uiCodePage == QLatin1String("950"))
        k.ui = 2;
    else if (uiCodePage == QLatin1String("936") && systemCodePage == QLatin1String("950"))
        k.ui = 4;
    if (uiCodePage == QLatin1String("950") && dbCodePage == QLatin1String("936"))
        k.db = 2;
    else if (uiCodePage == QLatin1String("936") && dbCodePage == QLatin1String("950"))
        k.db = 1;
    return k;
}

QString SystemCodePageText() {
    // The Windows ANSI code page: here the locale's, or the one pinned for this process.
    const QString cp = codepage::systemAnsiCodePage().trimmed();
    return cp == QLatin1String("936") || cp == QLatin1String("950") ? cp : QStringLiteral("437");
}

QString ResolveWorkDLLPath(const QString& value, const QString& base) {
    // Profiles written on Windows say "\Pkg" or "Pkg" for a folder below the installation
    // and "D:\Pkg" or "\\server\share" for one elsewhere. Here an absolute "/opt/pkg"
    // stands where a drive would: it is taken as it is. The kind of value is decided on
    // the text as written; only then do its backslashes become "/".
    const bool drive = value.size() >= 2 && value.at(1) == QLatin1Char(':') && value.at(0).isLetter();
    const bool share = value.startsWith(QLatin1String("\\\\")) || value.startsWith(QLatin1String("//"));
    const bool absolute = value.startsWith(QLatin1Char('/'));
    QString v = value;
    if (drive || share || absolute) {
        v.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return platform::withTrailingSlash(v);
    }
    if (v.startsWith(QLatin1Char('\\'))) v.remove(0, 1);
    v.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty value stands for the installation folder itself.
    return v.isEmpty() ? base : base + platform::withTrailingSlash(v);
}

QString GetDrovaneBasePath() {
    platform::RegistryKey key;
    if (!openDrovaneKey(key)) return {};
    QString path = key.readString(QStringLiteral("ClientPath"));
    if (path.isEmpty()) path = key.readString(QStringLiteral("ServerPath"));
    return path;
}

QString GetDrovaneAlertBasePath() {
    // "/tmp/" is what "C:\Temp" was: the last place an error report can still go.
    const QString lastResort = QStringLiteral("/tmp/");
    try {
        QString path = GetDrovaneBasePath();
        if (path.isEmpty()) path = platform::tempPath();
        return path.isEmpty() ? lastResort : path;
    } catch (...) {
        return lastResort;
    }
}

QString LogFolderBelow(const QString& base) {
    // The installation folder usually ends in a separator already; "\Log" appended to it
    // must not give "//Log".
    return platform::withTrailingSlash(base) + QStringLiteral("Log/");
}

// ---- Client ---------------------------------------------------------------------------

TDrovaneIniC::TDrovaneIniC() { LoadSettings(); }

TDrovaneIniC::~TDrovaneIniC() = default;

namespace {

// Copies the settings a client profile gives, field by field (TDrovaneIniC is not copyable).
void copyClientFields(TDrovaneIniC& to, const TDrovaneIniC& from) {
    to.ClientPath = from.ClientPath;
    to.ProfilePath = from.ProfilePath;
    to.ProfileType = from.ProfileType;
    to.ProfileUser = from.ProfileUser;
    to.UICodePage = from.UICodePage;
    to.DBCodePage = from.DBCodePage;
    to.SystemCodePage = from.SystemCodePage;
    to.UIConvertKind = from.UIConvertKind;
    to.DBConvertKind = from.DBConvertKind;
    to.SupportCallBack = from.SupportCallBack;
    to.IniFileName = from.IniFileName;
    to.ProfileError = from.ProfileError;
    to.ServerHosts = from.ServerHosts;
    to.ErrorCode = from.ErrorCode;
    to.LangType = from.LangType;
    to.WorkDLLPaths = from.WorkDLLPaths;
    to.ProductVersion = from.ProductVersion;
#ifndef QLRP_EARLIER_EDITION
    to.CreateGifBeforeSendEF = from.CreateGifBeforeSendEF;
    to.AutoCheckNewMsg = from.AutoCheckNewMsg;
    to.CheckInterval = from.CheckInterval;
    to.PopupMsg = from.PopupMsg;
    to.LoginCheck = from.LoginCheck;
#endif
}

// The client's settings as last read, with what they were read from. Every dialog reads
// them several times while it opens; while none of the files they come from changed
// (nor the user, the locale or the registry's place), the last reading stands.
struct ClientMemo {
    QStringList inputs;
    QList<std::pair<QString, QByteArray>> files;
    bool result = false;
    std::shared_ptr<const TDrovaneIniC> values;
};

QMutex g_clientMemoMutex;
std::optional<ClientMemo> g_clientMemo;

// The user by number: looking the name up reads the user database each time.
QStringList clientInputs() {
    return {platform::registryFilePath(), QString::number(geteuid()), SystemCodePageText()};
}

}  // namespace

bool TDrovaneIniC::LoadSettings() {
    const QStringList inputs = clientInputs();
    {
        QMutexLocker lock(&g_clientMemoMutex);
        if (g_clientMemo && g_clientMemo->inputs == inputs) {
            bool same = true;
            for (const auto& [file, stamp] : g_clientMemo->files)
                if (IniFile::fileStamp(file) != stamp) {
                    same = false;
                    break;
                }
            if (same) {
                copyClientFields(*this, *g_clientMemo->values);
                return g_clientMemo->result;
            }
        }
    }
    // The stamps are taken before reading: a file changed meanwhile is read again next time.
    QList<std::pair<QString, QByteArray>> files{{inputs.at(0), IniFile::fileStamp(inputs.at(0))}};
    const bool result = LoadSettingsFromFiles();
    if (!ClientPath.isEmpty()) {
        // The profile read, and the user's own one that would be read instead once it exists.
        const QString own = ClientPath + QStringLiteral("Profile/") + ProfileUser + QLatin1Char('/') + kClientProfile;
        files.append({own, IniFile::fileStamp(own)});
    }
    if (!IniFileName.isEmpty()) files.append({IniFileName, IniFile::fileStamp(IniFileName)});
    ClientMemo memo;
    memo.inputs = inputs;
    memo.files = files;
    memo.result = result;
    auto values = std::shared_ptr<TDrovaneIniC>(new TDrovaneIniC(Unloaded{}));
    copyClientFields(*values, *this);
    memo.values = std::move(values);
    QMutexLocker lock(&g_clientMemoMutex);
    g_clientMemo = std::move(memo);
    return result;
}

bool TDrovaneIniC::LoadSettingsFromFiles() {
    ProfileError.clear();
    if (!locateProfile({ClientPath, ProfilePath, ProfileType, ProfileUser, UICodePage, DBCodePage, SystemCodePage,
                        UIConvertKind, DBConvertKind, SupportCallBack, IniFileName, ErrorCode},
                       QStringLiteral("ClientPath"), kClientProfile))
        return false;

    const IniFile ini(IniFileName);
    if (!ini.error().isEmpty()) {
        ProfileError = ini.error();
        return false;
    }
    LangType = ini.readString(QStringLiteral("Client Components"), QStringLiteral("LangType"), QStringLiteral("ENG"));
    ProductVersion = ini.readString(QStringLiteral("ProductVersion"), QStringLiteral("Version"));
#ifndef QLRP_EARLIER_EDITION
    CreateGifBeforeSendEF = ini.readString(QStringLiteral("UserDefine"), QStringLiteral("CreateGifBeforeSendEF"),
                                           QStringLiteral("Y"));
#endif
    UICodePage = ini.readString(QStringLiteral("CodePage"), QStringLiteral("UICodePage"), SystemCodePage);
    DBCodePage = ini.readString(QStringLiteral("CodePage"), QStringLiteral("DBCodePage"), QStringLiteral("936"));
    SupportCallBack = readSwitch(ini, QStringLiteral("Server Information"), QStringLiteral("SupportCallBack"));
    QString hosts = ini.readString(QStringLiteral("Server Information"), QStringLiteral("ComputerName"),
                                   QStringLiteral("127.0.0.1"))
                        .trimmed();
    const int port = ini.readInteger(QStringLiteral("Server Information"), QStringLiteral("ServerPort"), 211);
    WorkDLLPaths = ini.readSectionValues(QStringLiteral("WorkDLLPath"));
#ifndef QLRP_EARLIER_EDITION
    const QString task = QStringLiteral("TaskMessageCenter Setting");
    AutoCheckNewMsg = ini.readString(task, QStringLiteral("AutoCheckNewMsg"), QStringLiteral("1"));
    CheckInterval = ini.readString(task, QStringLiteral("CheckInterval"), QStringLiteral("1"));
    PopupMsg = ini.readString(task, QStringLiteral("PopupMsg"), QStringLiteral("1"));
    LoginCheck = ini.readString(task, QStringLiteral("LoginCheck"), QStringLiteral("0"));
#endif

    const ConvertKinds kinds = DeriveConvertKinds(UICodePage, DBCodePage, SystemCodePage);
    UIConvertKind = kinds.ui;
    DBConvertKind = kinds.db;

    if (hosts.endsWith(QLatin1Char(';'))) hosts.chop(1);
    if (hosts.isEmpty()) {
        ErrorCode = QStringLiteral("E;000016");
        return false;
    }
    // Every piece is a host, even an empty one between two ";": the columns keep the
    // positions the profile gave them.
    const QStringList pieces = hosts.split(QLatin1Char(';'));
    ServerHosts = Variant::array(0, 1, 0, 0);
    for (int i = 0; i < int(pieces.size()); ++i) {
        if (i > 0) ServerHosts.redim(i);
        ServerHosts.at(0, i) = pieces.at(i);
        ServerHosts.at(1, i) = port;
    }

    WorkDLLPaths = resolveWorkDLLPaths(WorkDLLPaths, ClientPath, QStringLiteral("C_PKG/"));
    return true;
}

// ---- Server ---------------------------------------------------------------------------

TDrovaneIniS::TDrovaneIniS() { LoadSettings(); }

TDrovaneIniS::~TDrovaneIniS() = default;

void TDrovaneIniS::GetWorkDLLPaths(QStringList& paths) const { paths = WorkDLLPaths; }

bool TDrovaneIniS::LoadSettings() {
    ProfileError.clear();
    DBSettings = Variant();
    if (!locateProfile({ServerPath, ProfilePath, ProfileType, ProfileUser, UICodePage, DBCodePage, SystemCodePage,
                        UIConvertKind, DBConvertKind, SupportCallBack, IniFileName, ErrorCode},
                       QStringLiteral("ServerPath"), kServerProfile))
        return false;

    const IniFile ini(IniFileName);
    if (!ini.error().isEmpty()) {
        ProfileError = ini.error();
        return false;
    }
    DBSettings = Variant::array(0, 3, 0, 7);

    ProductVersion = ini.readString(QStringLiteral("ProductVersion"), QStringLiteral("Version"));
    UICodePage = ini.readString(QStringLiteral("CodePage"), QStringLiteral("UICodePage"), SystemCodePage);
    DBCodePage = ini.readString(QStringLiteral("CodePage"), QStringLiteral("DBCodePage"), QStringLiteral("936"));

    const QString dbe = QStringLiteral("DBE Setting");
    const QString ctrl = QStringLiteral("DBPasswordCtrl");
    auto str = [&](const QString& section, const char* key, const char* def = "") {
        return ini.readString(section, QString::fromLatin1(key), QString::fromLatin1(def));
    };
    auto num = [&](const QString& section, const char* key, int def) {
        return ini.readInteger(section, QString::fromLatin1(key), def);
    };
    Variant& s = DBSettings;
    s.at(0, 0) = str(dbe, "MainAlias", "Vantor");
    s.at(0, 1) = str(dbe, "MainUserName", "sa");
    s.at(0, 2) = DecodeDBPassword(str(dbe, "XXXXXX"));
    s.at(0, 3) = str(dbe, "MainDBType", "MSSQL");
    s.at(0, 4) = str(dbe, "MainDBName");
    s.at(0, 5) = str(dbe, "MainServerName");
    s.at(0, 6) = num(dbe, "MainConnectionTimeOut", 300);
    s.at(0, 7) = num(dbe, "MainCommandTimeOut", 3000);
    s.at(1, 0) = str(dbe, "TempAlias", "VantorTemp");
    s.at(1, 1) = str(dbe, "TempUserName", "sa");
    s.at(1, 2) = DecodeDBPassword(str(dbe, "TempPassword"));
    s.at(1, 3) = str(dbe, "TempDBType", "PARADOX");
    s.at(1, 4) = str(dbe, "TempDBName");
    s.at(1, 5) = str(dbe, "TempDriverName", "PostgreSQL");
    s.at(1, 6) = num(dbe, "TempConnectionTimeOut", 300);
    s.at(1, 7) = num(dbe, "TempCommandTimeOut", 3000);
    s.at(2, 0) = str(ctrl, "ComputerName").trimmed();
    s.at(2, 1) = num(ctrl, "ServerPort", 211);
    s.at(2, 2) = num(ctrl, "ClientSocketPort", 1024);
    s.at(2, 3) = str(dbe, "DataBaseCodeOrder", "Chinese_Taiwan_Stroke_BIN");
    s.at(3, 0) = str(dbe, "EctAlias", "EDIDATA");
    s.at(3, 1) = str(dbe, "EctUserName", "sa");
    s.at(3, 2) = str(dbe, "EctPassword");  // never scrambled in the file

#ifndef QLRP_EARLIER_EDITION
    const QString mainServer = s.at(0, 5).toString();
    SystemControlAddress = str(dbe, "SystemControlAddress");
    if (SystemControlAddress.trimmed().isEmpty()) SystemControlAddress = mainServer;
    OtherSystemControlAddress = str(dbe, "OtherSystemControlAddress");
    if (OtherSystemControlAddress.trimmed().isEmpty()) OtherSystemControlAddress = mainServer;
#endif

    SupportCallBack = readSwitch(ini, ctrl, QStringLiteral("SupportCallBack"));
    const QStringList lines = ini.readSectionValues(QStringLiteral("WorkDLLPath"));
    const QString mainType = s.at(0, 3).toString();
    MainDBKind = mainType.compare(QLatin1String("ORACLE"), Qt::CaseInsensitive) == 0 ? 1
                 : mainType.compare(QLatin1String("DB2"), Qt::CaseInsensitive) == 0  ? 2
                                                                                      : 0;

    const ConvertKinds kinds = DeriveConvertKinds(UICodePage, DBCodePage, SystemCodePage);
    UIConvertKind = kinds.ui;
    DBConvertKind = kinds.db;

    WorkDLLPaths = resolveWorkDLLPaths(lines, ServerPath, QStringLiteral("S_PKG/"));
    return true;
}

}  // namespace qlrp
