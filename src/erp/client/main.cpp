// qlrp-client: the ERP client that hosts the report plug-ins.
//
//   qlrp-client                         sign in and work with the menu
//   qlrp-client --script [options]      open one report without a person and print
//                                       what happened as JSON (see --help)

#include "erp/client/clientwindow.h"
#include "erp/client/hostobject.h"
#include "erp/client/scriptrunner.h"
#include "core/variantjson.h"
#include "core/version.h"
#include "erp/database/erpdatabase.h"
#include "runtime/drovaneini.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>

#include <cstdio>

using namespace qlrp;
using namespace qlrp::erp;

namespace {

// Flushes after the write, so a process reading stdout gets the whole object even when the program
// exits right after.
void printJson(const QJsonObject& o) {
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Reports a failure that comes before any run in the same JSON shape as a run's result: an
// "errors" array with the one text, and "execute" -1. Exit code 2 sets it apart from 1, which
// means a script ran but did not succeed.
int scriptError(const QString& text) {
    printJson(QJsonObject{{QStringLiteral("errors"), QJsonArray{text}}, {QStringLiteral("execute"), -1}});
    return 2;
}

// A packet given inline or as @file.
std::optional<Variant> readPacket(const QString& arg, QString* error) {
    // With a leading "@", the rest of the argument names a file whose contents are read; otherwise
    // the argument itself is the JSON.
    QByteArray text = arg.toUtf8();
    if (arg.startsWith(QLatin1Char('@'))) {
        QFile f(arg.mid(1));
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(arg.mid(1), f.errorString());
            return std::nullopt;
        }
        text = f.readAll();
    }
    QJsonParseError pe;
    // Wrapping the text as the value of "p" lets the packet be any JSON value, not only an object
    // or array: `[1,"a"]` is parsed as {"p":[1,"a"]}.
    const QJsonDocument doc = QJsonDocument::fromJson("{\"p\":" + text + "}", &pe);
    if (pe.error != QJsonParseError::NoError) {
        *error = QStringLiteral("the host data packet is not JSON: %1").arg(pe.errorString());
        return std::nullopt;
    }
    try {
        // variantFromJson throws VariantError for JSON it cannot map; the error is returned as
        // text like the other failures.
        return variantFromJson(doc.object().value(QStringLiteral("p")));
    } catch (const VariantError& e) {
        *error = QStringLiteral("the host data packet cannot be mapped: %1").arg(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

std::optional<QJsonArray> readSteps(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the steps %1: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    // A step script is a few hundred bytes; anything near this size is not one.
    constexpr qint64 kMaxSteps = 8 * 1024 * 1024;
    // The size is checked before reading, and the read itself is also limited to kMaxSteps bytes.
    if (f.size() > kMaxSteps) {
        *error = QStringLiteral("the steps in %1 are larger than %2 bytes").arg(path).arg(kMaxSteps);
        return std::nullopt;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(kMaxSteps), &pe);
    if (pe.error != QJsonParseError::NoError) {
        *error = QStringLiteral("the steps in %1 are not JSON: %2 at offset %3").arg(path, pe.errorString()).arg(pe.offset);
        return std::nullopt;
    }
    // The top level must be an array; each element is passed on as one step.
    if (!doc.isArray()) {
        *error = QStringLiteral("the steps in %1 are not a JSON array").arg(path);
        return std::nullopt;
    }
    return doc.array();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qlrp-client"));
    applyProductVersion();

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("ERP client hosting the report plug-ins.\n\n") + scriptSyntax());
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption db({QStringLiteral("db")}, QStringLiteral("ERP database: sqlite:<file> or pgsql:<settings> (default: as the application server chooses)"), QStringLiteral("spec"));
    const QCommandLineOption pluginDir({QStringLiteral("plugin-dir")}, QStringLiteral("folder of the report plug-ins"), QStringLiteral("dir"));
    const QCommandLineOption user({QStringLiteral("user")}, QStringLiteral("user code"), QStringLiteral("code"), QStringLiteral("796"));
    const QCommandLineOption company({QStringLiteral("company")}, QStringLiteral("company"), QStringLiteral("id"), QString::fromLatin1(kDemoCompanyId));
    const QCommandLineOption database({QStringLiteral("database")}, QStringLiteral("company database"), QStringLiteral("name"), QString::fromLatin1(kDemoDbName));
    const QCommandLineOption script({QStringLiteral("script")}, QStringLiteral("scripted mode: open one report, print JSON, exit"));
    const QCommandLineOption program({QStringLiteral("program")}, QStringLiteral("report program code"), QStringLiteral("code"), QStringLiteral("QLRP44"));
    const QCommandLineOption plugin({QStringLiteral("plugin-file")}, QStringLiteral("plug-in file (instead of finding <program>C.so)"), QStringLiteral("file"));
    const QCommandLineOption data({QStringLiteral("data")}, QStringLiteral("host data packet for SetData, JSON or @file"), QStringLiteral("json"));
    const QCommandLineOption notify({QStringLiteral("notify")}, QStringLiteral("send the packet with Notify of this kind instead"), QStringLiteral("kind"));
    const QCommandLineOption answer({QStringLiteral("answer-lookup")}, QStringLiteral("answer lookup windows with the rows of these codes (comma-separated; empty: cancel)"), QStringLiteral("codes"));
    const QCommandLineOption answerDate({QStringLiteral("answer-date")}, QStringLiteral("answer date windows with this yyyymmdd"), QStringLiteral("date"));
    const QCommandLineOption steps({QStringLiteral("steps")}, QStringLiteral("scripted mode: run the steps of this JSON file (see above)"), QStringLiteral("file"));
    const QCommandLineOption dump({QStringLiteral("dump")}, QStringLiteral("write the dialog's component tree as JSON"), QStringLiteral("file"));
    const QCommandLineOption shot({QStringLiteral("screenshot")}, QStringLiteral("save a screenshot of the dialog (PNG)"), QStringLiteral("file"));
    const QCommandLineOption press({QStringLiteral("press")}, QStringLiteral("press a button by component name (repeatable)"), QStringLiteral("name"));
    // The default wait is 300 ms; the value is clamped to 0–60000 below, and a non-number becomes
    // 0.
    const QCommandLineOption wait({QStringLiteral("wait")}, QStringLiteral("milliseconds to let the dialog react after each step"), QStringLiteral("ms"), QStringLiteral("300"));
    const QCommandLineOption noReserved({QStringLiteral("omit-reserved")}, QStringLiteral("send Execute only [user, company, database, window]"));
    p.addOptions({db, pluginDir, user, company, database, script, program, plugin, data, notify, answer, answerDate, steps, dump, shot,
                  press, wait, noReserved});
    p.process(app);

    // --db is parsed as a spec; without it the database's default configuration is used. An
    // invalid configuration ends the program with code 2, as JSON in scripted mode and on stderr
    // otherwise.
    appserver::StorageConfig config = p.isSet(db) ? appserver::StorageConfig::fromSpec(p.value(db)) : ErpDatabase::defaultConfig();
    if (!config.valid()) {
        const QString text = QStringLiteral("no ERP database: ") + config.error;
        if (p.isSet(script)) return scriptError(text);
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return 2;
    }
    std::shared_ptr<ErpDatabase> erp;
    // Opening failures are reported the same way, except that the interactive mode shows a message
    // box instead of writing to stderr.
    try {
        erp = std::make_shared<ErpDatabase>(config);
    } catch (const ErpError& e) {
        const QString text = QStringLiteral("cannot open the ERP database (%1): %2").arg(config.describe(), e.text());
        if (p.isSet(script)) return scriptError(text);
        QMessageBox::critical(nullptr, QStringLiteral("qlrp-client"), text);
        return 2;
    }
    HostSettings settings;
    {
        // The ini object lives only inside this block; its code page replaces the default "936"
        // only when it is non-empty.
        TDrovaneIniC ini;
        ini.LoadSettings();
        if (!ini.DBCodePage.isEmpty()) settings.dbCodePage = ini.DBCodePage;
    }
    auto context = makeHostContext(erp, settings);
    // Registering with the same context means objects created through the registry share this
    // database and these settings with the host object given to the script runner.
    registerHostObject(context);

    if (p.isSet(script)) {
        ScriptOptions o;
        // The program code is checked only when no plug-in file is given; an explicit file is used
        // as it stands.
        if (!p.isSet(plugin))
            if (const QString problem = ClientWindow::programCodeProblem(p.value(program)); !problem.isEmpty()) return scriptError(problem);
        o.pluginPath = p.isSet(plugin) ? p.value(plugin)
                                       : ClientWindow::findPlugin(p.value(program), ClientWindow::pluginFolders(p.value(pluginDir)));
        // An empty path means no plug-in was found; the message names the upper-cased program code
        // and every folder searched.
        if (o.pluginPath.isEmpty())
            return scriptError(QStringLiteral("no plug-in %1C.so in %2").arg(p.value(program).toUpper(),
                                                                             ClientWindow::pluginFolders(p.value(pluginDir)).join(QStringLiteral("; "))));
        o.user = p.value(user);
        o.company = p.value(company);
        // The scripted mode opened the database itself and is trusted with it; given a
        // password it signs in first, and the plug-in then acts for that user.
        if (qEnvironmentVariableIsSet("QLRP_PASSWORD")) {
            // signIn yields a text only when it refuses; that text becomes the error.
            if (const std::optional<QString> refused = erp->signIn(o.user, o.company, qEnvironmentVariable("QLRP_PASSWORD")))
                return scriptError(*refused);
        }
        o.database = p.value(database);
        o.omitReserved = p.isSet(noReserved);
        // The packet is read only with --data, and --notify counts only together with it; a kind
        // that is not a number becomes 0.
        if (p.isSet(data)) {
            QString error;
            o.packet = readPacket(p.value(data), &error);
            if (!o.packet) return scriptError(error);
            if (p.isSet(notify)) o.notifyKind = p.value(notify).toInt();
        }
        // Setting the option marks the lookup as answered even with no codes, which the help calls
        // cancelling. SkipEmptyParts turns "A,,B" into A and B.
        if (p.isSet(answer)) {
            o.lookupGiven = true;
            o.lookupCodes = p.value(answer).split(QLatin1Char(','), Qt::SkipEmptyParts);
        }
        o.dateAnswer = p.value(answerDate);
        if (p.isSet(steps)) {
            QString error;
            const auto list = readSteps(p.value(steps), &error);
            if (!list) return scriptError(error);
            o.steps = *list;
        }
        o.dumpPath = p.value(dump);
        o.screenshotPath = p.value(shot);
        o.press = p.values(press);
        o.waitMs = std::clamp(p.value(wait).toInt(), 0, 60000);
        QString error;
        // The script runner is loaded only now, after every option is checked; a loading failure
        // is reported like the others.
        if (!loadScriptRunner(&error)) return scriptError(error);
        const QJsonObject out = runScript(o, Variant(createHostObject(context)));
        printJson(out);
        // The exit code is 0 or 1 as scriptSucceeded judges the printed result.
        return scriptSucceeded(out) ? 0 : 1;
    }

    // The interactive mode starts with the sign-in window, filled from the options; cancelling it
    // exits with 0.
    SignInDialog signIn(erp, SignIn{p.value(user), p.value(company), p.value(database)});
    if (signIn.exec() != QDialog::Accepted) return 0;
    ClientWindow window(context, signIn.signIn(), p.value(pluginDir));
    window.show();
    window.logText(QStringLiteral("ERP database: %1").arg(config.describe()));
    return app.exec();
}
