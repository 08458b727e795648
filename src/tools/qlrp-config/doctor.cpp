/*
 * Builds a plain-text account of how an installation looks to the plug-in: the registry key, the
 * client and server profiles, code pages, application servers, databases, TLS files and log
 * locations. BuildReport opens each source in turn and passes every finding to a Writer, which
 * appends aligned label/value lines to Report.text. Small helpers turn paths, codes and numbers
 * into short verdicts such as "missing" or "NOT a valid port". The registry is read first because
 * its file path and error text are reused when the client and server error codes are explained.
 * The client's load result is also returned in Report.clientLoaded.
 */
#include "doctor.h"

#include "core/codepage.h"
#include "core/inifile.h"
#include "core/platform.h"
#include "runtime/storageconfig.h"
#include "runtime/drovaneini.h"
#include "runtime/errorreport.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace qlrp::doctor {

namespace {

// Puts the value in double quotes so empty or space-padded values stay visible in the report.
QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Checks are ordered from coarse to fine: a folder gets its own message before the general
// non-regular case (a device, for example), and readability is tested only on a real file.
QString fileState(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists()) return QStringLiteral("missing");
    if (fi.isDir()) return QStringLiteral("exists, NOT a file but a folder");
    if (!fi.isFile()) return QStringLiteral("exists, NOT a regular file");
    if (!fi.isReadable()) return QStringLiteral("exists, NOT readable");
    return QStringLiteral("exists");
}

// The profile a reader read: where, and whether its keys count.
QString profileState(const QString& path, const QString& error) {
    // A reader error takes precedence, and the file's own state is then not shown at all; a
    // missing file is still reported as read, with a note that each key falls back to its default.
    if (!error.isEmpty()) return path + QStringLiteral("  (NOT read: ") + error + QLatin1Char(')');
    return path + QStringLiteral("  (") + fileState(path) +
           (QFileInfo::exists(path) ? QString() : QStringLiteral(": every key takes its default")) + QLatin1Char(')');
}

// TCP port range: 0 and anything above 65535 are rejected, so 65535 passes and 65536 fails.
bool validPort(int port) { return port >= 1 && port <= 65535; }

// Anything that exists but is not a directory, such as a plain file, is reported as "NOT a
// folder".
QString folderState(const QString& path) {
    const QFileInfo fi(path);
    if (fi.isDir()) return QStringLiteral("exists");
    return fi.exists() ? QStringLiteral("NOT a folder") : QStringLiteral("missing");
}

// Only the three code pages the product knows get a meaning; any other string, including an empty
// one, is reported as having no conversion.
QString codePageMeaning(const QString& cp) {
    if (cp == QLatin1String("936")) return QStringLiteral("simplified Chinese, GB");
    if (cp == QLatin1String("950")) return QStringLiteral("traditional Chinese, Big5");
    if (cp == QLatin1String("437")) return QStringLiteral("no Chinese code page");
    return QStringLiteral("not a code page the product knows: no conversion");
}

// Explains the numeric conversion kinds 0 to 4; any other value reads "unknown".
QString kindMeaning(int kind) {
    switch (kind) {
    case 0: return QStringLiteral("no conversion");
    case 1: return QStringLiteral("Big5 -> GB: traditional texts are shown in simplified Chinese");
    case 2: return QStringLiteral("GB -> Big5: simplified texts are shown in traditional Chinese");
    case 3: return QStringLiteral("no text conversion, Big5 fonts");
    case 4: return QStringLiteral("no text conversion: a GB interface on a Big5 system, GB fonts");
    default: return QStringLiteral("unknown");
    }
}

// An empty ProfileType counts the same as "0", so an unset value means one shared profile.
QString profileTypeMeaning(const QString& type) {
    return type.isEmpty() || type == QLatin1String("0") ? QStringLiteral("one shared profile for all users")
                                                        : QStringLiteral("per-user profiles below Profile/<user>/");
}

// Turns a profile error code into a sentence; codes it does not know are returned unchanged.
QString errorMeaning(const QString& code, const QString& registryFile, const QString& registryError) {
    if (code.isEmpty()) return QStringLiteral("(none)");
    // When the registry gave no error text, the registry file's path is shown instead, so the
    // reader still learns which file was consulted.
    if (code == QLatin1String("E;000015"))
        return QStringLiteral("%1: the registry key %2\\%3 cannot be opened (%4)")
            .arg(code, QString::fromLatin1(kDrovaneRegistryRoot), QString::fromLatin1(kDrovaneRegistryKey),
                 registryError.isEmpty() ? QStringLiteral("registry file %1").arg(registryFile) : registryError);
    if (code == QLatin1String("E;000016"))
        return QStringLiteral("%1: the client profile names no application-server host "
                              "([Server Information] ComputerName is empty)")
            .arg(code);
    return code;
}

// Never prints a real password. It only tells empty, set, or the reader's marker for a value that
// could not be unscrambled.
QString passwordState(const Variant& v) {
    const QString p = v.toString();
    if (p.isEmpty()) return QStringLiteral("(empty)");
    if (p == QLatin1String(kPasswordErrorMarker))
        return QStringLiteral("CANNOT be unscrambled (not hexadecimal); the database login will fail; "
                              "an error report went to the alert log");
    return QStringLiteral("******** (set)");
}

// Accumulates report lines into a caller-owned string, so the string must outlive the Writer.
class Writer {
public:
    explicit Writer(QString* text) : m_out(text) {}
    // A blank line before each section title separates the sections.
    void title(const QString& t) { m_out << '\n' << t << '\n'; }
    // Labels are padded to kLabelWidth, and leftJustified does not cut longer ones;
    // "Application-server storage" (26 characters) pushes its value one column right. An empty
    // label gives a continuation line whose value lines up under the one above.
    void line(const QString& label, const QString& value) {
        QString text = QStringLiteral("  ") + label.leftJustified(kLabelWidth) + QLatin1Char(' ') + value;
        raw(text);
    }
    // Trailing spaces are chopped, so a line with an empty value ends right after its label.
    void raw(QString t) {
        while (t.endsWith(QLatin1Char(' '))) t.chop(1);
        m_out << t << '\n';
    }
    static constexpr int kLabelWidth = 25;

private:
    QTextStream m_out;
};

// The label appears only on the first folder; later folders print with an empty label and line up
// under it.
void workPaths(Writer& w, const QStringList& paths) {
    if (paths.isEmpty()) {
        w.line(QStringLiteral("Work-library folders"), QStringLiteral("(none)"));
        return;
    }
    for (qsizetype i = 0; i < paths.size(); ++i)
        w.line(i == 0 ? QStringLiteral("Work-library folders") : QString(),
               paths.at(i) + QStringLiteral("  (") + folderState(paths.at(i)) + QLatin1Char(')'));
}

// The system line adds the ANSI code page that codepage reports, next to the profile's own
// SystemCodePage, so a mismatch between them is visible.
void codePages(Writer& w, const QString& system, const QString& ui, const QString& db, int uiKind, int dbKind) {
    w.line(QStringLiteral("System code page"), QStringLiteral("%1 (%2; ANSI code page %3)")
                                                    .arg(system, codePageMeaning(system), codepage::systemAnsiCodePage()));
    w.line(QStringLiteral("UICodePage"), QStringLiteral("%1 (%2)").arg(ui, codePageMeaning(ui)));
    w.line(QStringLiteral("DBCodePage"), QStringLiteral("%1 (%2)").arg(db, codePageMeaning(db)));
    w.line(QStringLiteral("UIConvertKind"), QStringLiteral("%1: %2").arg(uiKind).arg(kindMeaning(uiKind)));
    w.line(QStringLiteral("DBConvertKind"), QStringLiteral("%1: %2").arg(dbKind).arg(kindMeaning(dbKind)));
}

// A file a profile names for TLS: where it is and whether it is there.
void tlsFile(Writer& w, const QString& label, const QString& file, const QString& unset) {
    // The `unset` text is the caller's wording for an absent setting. A set file gets its
    // fileState in brackets.
    w.line(label, file.isEmpty() ? unset : file + QStringLiteral("  (") + fileState(file) + QLatin1Char(')'));
}

// Expects a two-dimensional array: index 0 of the first dimension holds the host name, index 1 the
// port, and the second dimension runs over the servers. Anything else, including an array with
// another dimension count, prints "(none)".
void hostTable(Writer& w, const Variant& hosts) {
    if (!hosts.isArray() || hosts.dimCount() != 2) {
        w.line(QStringLiteral("Application servers"), QStringLiteral("(none)"));
        return;
    }
    w.line(QStringLiteral("Application servers"), QString());
    w.raw(QStringLiteral("      #  %1  Port").arg(QStringLiteral("Host").leftJustified(30)));
    for (int i = hosts.lowBound(2); i <= hosts.highBound(2); ++i) {
        const QString host = hosts.at(0, i).toString();
        const int port = hosts.at(1, i).toInt();
        QString note;
        // The server at the lowest bound is flagged as the one the dialog connects to. Empty-name
        // and bad-port notes are appended after that flag, so one row can carry all three.
        if (i == hosts.lowBound(2)) note = QStringLiteral("  <- the dialog connects to this one");
        if (host.trimmed().isEmpty()) note += QStringLiteral("  (EMPTY host name)");
        if (!validPort(port)) note += QStringLiteral("  (NOT a valid port)");
        w.raw(QStringLiteral("      %1  %2  %3%4")
                  .arg(i)
                  .arg(quoted(host).leftJustified(30))
                  .arg(QString::number(port).leftJustified(5))
                  .arg(note));
    }
}

}  // namespace

// Sections are written in a fixed order: Registry, Client, Server, Logs.
Report BuildReport() {
    Report report;
    Writer w(&report.text);

#ifdef QLRP_EARLIER_EDITION
    // The edition build flag decides the header text and which extra profile keys are shown
    // further down.
    const QString edition = QStringLiteral("earlier");
#else
    const QString edition = QStringLiteral("current");
#endif
    w.raw(QStringLiteral("qlrp-config: the installation as the plug-in sees it (%1 edition)").arg(edition));

    // ---- Registry
    const QString registryFile = platform::registryFilePath();
    platform::RegistryKey key;
    // The key's error text is kept even when it opened, because errorMeaning uses it to explain
    // E;000015 later.
    const bool keyOpen = key.open(QString::fromLatin1(kDrovaneRegistryRoot), QString::fromLatin1(kDrovaneRegistryKey));
    const QString registryError = key.errorText();
    w.title(QStringLiteral("Registry"));
    // Tells whether the registry file path came from QLRP_REGISTRY or is the default location.
    w.line(QStringLiteral("File"), QStringLiteral("%1 (%2%3)")
                                       .arg(registryFile, fileState(registryFile),
                                            qEnvironmentVariableIsEmpty("QLRP_REGISTRY")
                                                ? QStringLiteral("; default location, QLRP_REGISTRY not set")
                                                : QStringLiteral("; from QLRP_REGISTRY")));
    w.line(QStringLiteral("Key"), QStringLiteral("%1\\%2: %3")
                                      .arg(QString::fromLatin1(kDrovaneRegistryRoot),
                                           QString::fromLatin1(kDrovaneRegistryKey),
                                           keyOpen ? QStringLiteral("found") : QStringLiteral("NOT found (") + registryError + QLatin1Char(')')));
    // The key's values are read only when it opened; otherwise the "NOT found" line above is the
    // only registry detail.
    if (keyOpen) {
        for (const char* name : {"ClientPath", "ServerPath"}) {
            const QString v = key.readString(QString::fromLatin1(name));
            w.line(QString::fromLatin1(name), v.isEmpty() ? QStringLiteral("(not set)") : quoted(v));
        }
        const QString type = key.readString(QStringLiteral("ProfileType"));
        w.line(QStringLiteral("ProfileType"), quoted(type) + QStringLiteral(": ") + profileTypeMeaning(type));
    }

    // ---- Client
    // The reader loads in its constructor; loading again (it writes nothing) gives the
    // result the dialog would act on.
    TDrovaneIniC client;
    // The value returned here is what Report.clientLoaded carries back to the caller.
    report.clientLoaded = client.LoadSettings();
    // The folders are copied right after the load they belong to, and are printed only if that
    // load succeeded.
    const QStringList clientPaths = client.WorkDLLPaths;
    w.title(QStringLiteral("Client side (DrovaneC.ini)"));
    w.line(QStringLiteral("Result"), report.clientLoaded ? QStringLiteral("loaded") : QStringLiteral("NOT loaded"));
    // With no error code, the line still says why a failed load stopped: a profile that cannot be
    // read comes before the case of ClientPath missing from the registry.
    w.line(QStringLiteral("ErrorCode"), !client.ErrorCode.isEmpty() ? errorMeaning(client.ErrorCode, registryFile, registryError)
                                        : report.clientLoaded  ? QStringLiteral("(none)")
                                        : !client.ProfileError.isEmpty() ? QStringLiteral("(none, but the profile cannot be read)")
                                                               : QStringLiteral("(none, but ClientPath is not set in the registry key)"));
    // Without ClientPath there is no profile to describe, so these details are skipped. The
    // code-page lines below are still written.
    if (!client.ClientPath.isEmpty()) {
        w.line(QStringLiteral("Installation folder"), client.ClientPath + QStringLiteral("  (") + folderState(client.ClientPath) + QLatin1Char(')'));
        w.line(QStringLiteral("Profile"), QStringLiteral("type %1 (%2), user %3")
                                              .arg(quoted(client.ProfileType), profileTypeMeaning(client.ProfileType),
                                                   quoted(client.ProfileUser)));
        w.line(QStringLiteral("Profile file read"), profileState(client.IniFileName, client.ProfileError));
        w.line(QStringLiteral("LangType"), quoted(client.LangType));
        w.line(QStringLiteral("ProductVersion"), quoted(client.ProductVersion));
        w.line(QStringLiteral("SupportCallBack"), client.SupportCallBack ? QStringLiteral("yes") : QStringLiteral("no"));
#ifndef QLRP_EARLIER_EDITION
        w.line(QStringLiteral("CreateGifBeforeSendEF"), quoted(client.CreateGifBeforeSendEF));
        w.line(QStringLiteral("Task message center"),
               QStringLiteral("AutoCheckNewMsg %1, CheckInterval %2, PopupMsg %3, LoginCheck %4")
                   .arg(quoted(client.AutoCheckNewMsg), quoted(client.CheckInterval), quoted(client.PopupMsg),
                        quoted(client.LoginCheck)));
#endif
    }
    codePages(w, client.SystemCodePage, client.UICodePage, client.DBCodePage, client.UIConvertKind, client.DBConvertKind);
    if (!client.ClientPath.isEmpty()) {
        hostTable(w, client.ServerHosts);
        // The CA file is read straight from the profile's [Server Information] section, separately
        // from the reader's own fields.
        if (!client.IniFileName.isEmpty())
            tlsFile(w, QStringLiteral("TLS CA file"),
                    IniFile(client.IniFileName).readFileName(QStringLiteral("Server Information"), QStringLiteral("CAFile")),
                    QStringLiteral("(not set: plain TCP)"));
        if (report.clientLoaded)
            workPaths(w, clientPaths);
        else
            w.line(QStringLiteral("Work-library folders"), QStringLiteral("(not resolved: the load stopped before)"));
    }

    // ---- Server
    // Loaded once only: a password that cannot be unscrambled writes an error report on
    // every load. The result follows from the fields.
    const TDrovaneIniS server;
    w.title(QStringLiteral("Server side (DrovaneS.ini)"));
    // The server's success is inferred: no error code, a ServerPath, and a profile that could be
    // read.
    const bool serverLoaded = server.ErrorCode.isEmpty() && !server.ServerPath.isEmpty() && server.ProfileError.isEmpty();
    w.line(QStringLiteral("Result"), serverLoaded ? QStringLiteral("loaded") : QStringLiteral("NOT loaded"));
    w.line(QStringLiteral("ErrorCode"), !server.ErrorCode.isEmpty() ? errorMeaning(server.ErrorCode, registryFile, registryError)
                                        : serverLoaded ? QStringLiteral("(none)")
                                        : !server.ProfileError.isEmpty() ? QStringLiteral("(none, but the profile cannot be read)")
                                                       : QStringLiteral("(none, but ServerPath is not set in the registry key)"));
    // A profile read error is shown even when the rest of the server section is skipped.
    if (!server.ProfileError.isEmpty()) w.line(QStringLiteral("Profile file read"), profileState(server.IniFileName, server.ProfileError));
    if (serverLoaded) {
        w.line(QStringLiteral("Installation folder"), server.ServerPath + QStringLiteral("  (") + folderState(server.ServerPath) + QLatin1Char(')'));
        w.line(QStringLiteral("Profile"), QStringLiteral("type %1, user %2").arg(quoted(server.ProfileType), quoted(server.ProfileUser)));
        w.line(QStringLiteral("Profile file read"), profileState(server.IniFileName, server.ProfileError));
        w.line(QStringLiteral("ProductVersion"), quoted(server.ProductVersion));
        w.line(QStringLiteral("SupportCallBack"), server.SupportCallBack ? QStringLiteral("yes") : QStringLiteral("no"));
        codePages(w, server.SystemCodePage, server.UICodePage, server.DBCodePage, server.UIConvertKind, server.DBConvertKind);
        QStringList serverPaths;
        server.GetWorkDLLPaths(serverPaths);
        workPaths(w, serverPaths);

        // DBSettings rows used here: 0 for the main database, 1 for the temporary one, 2 for
        // socket settings, 3 for EDI. In the database rows, columns 0 to 2 hold alias, user and
        // password, and columns 6 and 7 hold the two timeouts.
        const Variant& s = server.DBSettings;
        // MainDBKind picks a name with `% 3`: 1 gives "ORACLE", 2 gives "DB2", and 0 or 3 gives
        // "any other database".
        static const char* const kKinds[] = {"any other database", "ORACLE", "DB2"};
        w.line(QStringLiteral("Main database"),
               QStringLiteral("alias %1, user %2, password %3").arg(quoted(s.at(0, 0).toString()), quoted(s.at(0, 1).toString()), passwordState(s.at(0, 2))));
        w.line(QString(), QStringLiteral("type %1 (MainDBKind %2: %3), name %4, server %5")
                              .arg(quoted(s.at(0, 3).toString()))
                              .arg(server.MainDBKind)
                              .arg(QString::fromLatin1(kKinds[server.MainDBKind % 3]), quoted(s.at(0, 4).toString()),
                                   quoted(s.at(0, 5).toString())));
        w.line(QString(), QStringLiteral("connection timeout %1, command timeout %2").arg(s.at(0, 6).toInt()).arg(s.at(0, 7).toInt()));
        w.line(QStringLiteral("Temporary database"),
               QStringLiteral("alias %1, user %2, password %3").arg(quoted(s.at(1, 0).toString()), quoted(s.at(1, 1).toString()), passwordState(s.at(1, 2))));
        w.line(QString(), QStringLiteral("type %1, name %2, driver %3").arg(quoted(s.at(1, 3).toString()), quoted(s.at(1, 4).toString()), quoted(s.at(1, 5).toString())));
        w.line(QString(), QStringLiteral("connection timeout %1, command timeout %2").arg(s.at(1, 6).toInt()).arg(s.at(1, 7).toInt()));
        const auto portText = [](int port) {
            return QString::number(port) + (validPort(port) ? QString() : QStringLiteral(" (NOT a valid port)"));
        };
        // Only the server port is checked against the valid range; the client socket port is
        // printed as a bare number.
        w.line(QStringLiteral("Socket settings"), QStringLiteral("computer %1, server port %2, client socket port %3")
                                                      .arg(quoted(s.at(2, 0).toString()))
                                                      .arg(portText(s.at(2, 1).toInt()))
                                                      .arg(s.at(2, 2).toInt()));
        {
            const IniFile profile(server.IniFileName);
            const QString section = QStringLiteral("DBPasswordCtrl");
            const QString cert = profile.readFileName(section, QStringLiteral("CertificateFile"));
            const QString key = profile.readFileName(section, QStringLiteral("KeyFile"));
            // With both files empty the server uses plain TCP. If only one is set, the missing one
            // is reported as stopping the server from starting.
            const QString unset = cert.isEmpty() && key.isEmpty() ? QStringLiteral("(not set: plain TCP)")
                                                                  : QStringLiteral("NOT set: the server will not start");
            tlsFile(w, QStringLiteral("TLS certificate file"), cert, unset);
            tlsFile(w, QStringLiteral("TLS key file"), key, unset);
        }
        w.line(QStringLiteral("DataBaseCodeOrder"), quoted(s.at(2, 3).toString()));
        w.line(QStringLiteral("EDI database"),
               QStringLiteral("alias %1, user %2, password %3").arg(quoted(s.at(3, 0).toString()), quoted(s.at(3, 1).toString()), passwordState(s.at(3, 2))));
        // QLRP_APPSERVER_DB, when set, replaces the storage described by the server profile, and
        // the report shows the storage built from it.
        w.line(QStringLiteral("Application-server storage"), (qEnvironmentVariableIsEmpty("QLRP_APPSERVER_DB") ? appserver::StorageConfig::fromServerProfile(server) : appserver::StorageConfig::fromSpec(qEnvironmentVariable("QLRP_APPSERVER_DB"))).describe());
#ifndef QLRP_EARLIER_EDITION
        w.line(QStringLiteral("SystemControlAddress"), quoted(server.SystemControlAddress));
        w.line(QStringLiteral("OtherSystemControlAddress"), quoted(server.OtherSystemControlAddress));
#endif
    }

    // ---- Logs
    w.title(QStringLiteral("Logs"));
    // The log base comes from the installation folder when one is known, and from the host
    // program's folder otherwise; the log line says which was used.
    QString logBase = GetDrovaneBasePath();
    const bool logBaseFromRegistry = !logBase.isEmpty();
    if (!logBaseFromRegistry) logBase = platform::hostProgramDir();
    const QString logFolder = LogFolderBelow(logBase);
    // A missing log folder is not an error; the text says it is created when the first line is
    // written.
    w.line(QStringLiteral("Log folder"), logFolder + QStringLiteral("  (") +
                                             (QFileInfo(logFolder).isDir() ? QStringLiteral("exists") : QStringLiteral("created on the first line")) +
                                             (logBaseFromRegistry ? QString() : QStringLiteral("; below the program's folder, no installation folder")) +
                                             QLatin1Char(')'));
    // When no installation folder is known, the alert log's note says it sits below the temporary
    // folder.
    const QString alert = AlertLogFileName();
    w.line(QStringLiteral("Alert log of today"),
           alert + QStringLiteral("  (") + (QFileInfo::exists(alert) ? QStringLiteral("exists") : QStringLiteral("nothing written today")) +
               (logBaseFromRegistry ? QString() : QStringLiteral("; below the temporary folder, no installation folder")) +
               QLatin1Char(')'));
    return report;
}

}  // namespace qlrp::doctor
