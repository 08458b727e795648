#pragma once

// The installation's configuration: the registry key and the client and server profiles.

#include "core/export.h"
#include "core/variant.h"

#include <QString>
#include <QStringList>

QLRP_INTERFACE_BEGIN

// The installation's configuration: the registry key that says where the client and
// server sides are installed, and the client and server profiles below those folders.
// Readers are short-lived: create one, read its fields, drop it. Nothing is cached and
// nothing is ever written back, so an edited profile takes effect on the next use.
//
// Paths on this platform use "/" and every folder ends in "/".
namespace qlrp {

// The registry key of the installation, below HKEY_LOCAL_MACHINE.
inline constexpr const char* kDrovaneRegistryRoot = "HKEY_LOCAL_MACHINE";
inline constexpr const char* kDrovaneRegistryKey = "Software\\QMR\\Drovane";

// How texts convert between the GB and Big5 code pages, for the interface and for data.
// 0 none, 1 Big5 -> GB, 2 GB -> Big5, 3 never produced, 4 GB interface on a Big5 system
// (texts stay, fonts keep the GB character set).
struct ConvertKinds {
    quint8 ui = 0;
    quint8 db = 0;
};
// The one rule both readers use to derive the kinds from the three code pages.
ConvertKinds DeriveConvertKinds(const QString& uiCodePage, const QString& dbCodePage,
                                const QString& systemCodePage);

// The system ANSI code page reduced to the three the product knows: "936", "950", "437".
QString SystemCodePageText();

// Resolves one value of a profile's "WorkDLLPath" section against `base` (a folder
// ending in "/"); the result ends in "/".
QString ResolveWorkDLLPath(const QString& value, const QString& base);

// Registry "ClientPath", or "ServerPath" when that is empty, or empty when neither is
// set or the registry cannot be read. The value is returned as the registry holds it.
QString GetDrovaneBasePath();
// The base the alert log uses: GetDrovaneBasePath(), else the temporary folder, else
// "/tmp/" (the Linux meaning of "C:\Temp"). Never empty.
QString GetDrovaneAlertBasePath();
// The "Log" folder below a base folder: base + "/Log/" with the separator not doubled.
QString LogFolderBelow(const QString& base);

// The client side's settings: registry "ClientPath" and the profile "DrovaneC.ini".
class TDrovaneIniC {
public:
    TDrovaneIniC();
    ~TDrovaneIniC();
    TDrovaneIniC(const TDrovaneIniC&) = delete;
    TDrovaneIniC& operator=(const TDrovaneIniC&) = delete;

    // True when the registry key was found, the installation folder is set, the
    // profile, when there is one, could be read and at least one application-server host
    // is known. On false, ErrorCode says why (or is
    // empty when the installation folder is simply not set).
    bool LoadSettings();

    QString ClientPath;             // ends in "/" once loaded
    QString ProfilePath;            // folder of the profile actually read
    QString ProfileType;            // "0" (or empty): one shared profile
    QString ProfileUser;            // logon name with per-user profiles, else "Default"
    QString UICodePage;
    QString DBCodePage;
    QString SystemCodePage;
    quint8 UIConvertKind = 0;
    quint8 DBConvertKind = 0;
    bool SupportCallBack = false;
    QString IniFileName;
    // Why the profile at IniFileName could not be read (a folder, a named pipe, too
    // large, not text); empty when it was read or does not exist. LoadSettings then
    // returns false and no key is taken from it.
    QString ProfileError;
    Variant ServerHosts;            // [0..1, 0..n-1]: row 0 host, row 1 port
    QString ErrorCode;              // message code of the load failure
    QString LangType;
    QStringList WorkDLLPaths;       // resolved folders, each ending in "/"
    QString ProductVersion;
#ifndef QLRP_EARLIER_EDITION
    QString CreateGifBeforeSendEF;
    QString AutoCheckNewMsg;
    QString CheckInterval;
    QString PopupMsg;
    QString LoginCheck;
#endif

private:
    // An object holding no reading yet, to keep one as it was last read.
    struct Unloaded {};
    explicit TDrovaneIniC(Unloaded) {}
    bool LoadSettingsFromFiles();
};

// The server side's settings: registry "ServerPath" and the profile "DrovaneS.ini".
class TDrovaneIniS {
public:
    TDrovaneIniS();
    ~TDrovaneIniS();
    TDrovaneIniS(const TDrovaneIniS&) = delete;
    TDrovaneIniS& operator=(const TDrovaneIniS&) = delete;

    // True when the registry key was found, the installation folder is set and the
    // profile, when there is one, could be read.
    bool LoadSettings();
    // Replaces the contents of `paths` with a copy of WorkDLLPaths.
    void GetWorkDLLPaths(QStringList& paths) const;

    QString ServerPath;             // ends in "/" once loaded
    QString ProfilePath;
    QString ProfileType;
    QString ProfileUser;
    QString UICodePage;
    QString DBCodePage;
    QString SystemCodePage;
    quint8 UIConvertKind = 0;
    quint8 DBConvertKind = 0;
    bool SupportCallBack = false;
    QString IniFileName;
    QString ProfileError;           // as in the client class; DBSettings then stays empty
    // [0..3, 0..7]: row 0 main database, 1 temporary database, 2 socket settings and
    // collation, 3 EDI database; passwords already unscrambled. Empty until loaded.
    Variant DBSettings;
    QString ErrorCode;
    QStringList WorkDLLPaths;
    QString ProductVersion;
    quint8 MainDBKind = 0;          // 0 other, 1 ORACLE, 2 DB2
#ifndef QLRP_EARLIER_EDITION
    QString SystemControlAddress;
    QString OtherSystemControlAddress;
#endif
};

}  // namespace qlrp

QLRP_INTERFACE_END
