// qlrp-report-worker: one report request through one server-side library, headless and
// time-limited, in a process of its own, so that a library that crashes, hangs or leaks
// takes down nothing but its worker.
//
//   qlrp-report-worker --request FILE.json --out DIR [--program QLRP44] [--library FILE]
//                      [--outputs N] [--db SPEC] [--time-limit SECONDS]
//
// The request file holds the report request [0..11] or the batch request [0..6] in the
// JSON form of the scripted mode ({"low": 1, "items": [...]} for the condition values).
// The library is --library, else <program>S.so in the first of the server profile's
// work-library folders that holds it. --outputs is the job's output choice (1 PDF,
// 2 HTML, 3 both; the spreadsheet and the summary always). --db names the company
// database instead of the server profile.
//
// The run happens in a child process (this program again) that writes into a folder of
// its own inside DIR; only a finished run's files are moved into DIR. Exit status:
//   0 the report's files are in DIR        3 the time limit ended the run
//   1 the library refused or failed         4 the library crashed the run
//   2 the command line or request is wrong  5 the library cannot be found or loaded
// Every status but 0 comes with one line on standard error saying why.
#include "core/platform.h"
#include "core/variantjson.h"
#include "core/version.h"
#include "erp/counterpart/svrbasectrller.h"
#include "runtime/drovaneini.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace qlrp;

namespace {

enum Status { Done = 0, Refused = 1, Usage = 2, TimeLimit = 3, Crashed = 4, NoLibrary = 5 };

int say(int status, const QString& text) {
    std::fprintf(stderr, "qlrp-report-worker: %s\n", qPrintable(text));
    return status;
}

// Where the program's server-side library is: the first work-library folder of the
// server profile that holds it.
QString findLibrary(const QString& program) {
    const QString file = platform::libraryFileName(program.toUpper() + QLatin1Char('S'));
    const TDrovaneIniS ini;
    QStringList folders;
    ini.GetWorkDLLPaths(folders);
    for (const QString& folder : folders)
        if (QFileInfo(QDir(folder).filePath(file)).isFile()) return QDir(folder).filePath(file);
    return {};
}

bool readRequest(const QString& path, Variant* out, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the request %1: %2").arg(path, f.errorString());
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(16 * 1024 * 1024), &pe);
    if (pe.error != QJsonParseError::NoError) {
        *error = QStringLiteral("the request %1 is not JSON: %2").arg(path, pe.errorString());
        return false;
    }
    try {
        *out = variantFromJson(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
    } catch (const std::exception& e) {
        *error = QStringLiteral("the request %1 cannot be read: %2").arg(path, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// The child: the library in this process, on the offscreen platform.
int runChild(int argc, char** argv, const QString& library, const QString& requestFile, const QString& out, int outputs,
             const QString& db) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Variant request;
    QString error;
    if (!readRequest(requestFile, &request, &error)) return say(Usage, error);
    QString loadError;
    platform::LibraryHandle handle = platform::loadLibrary(library, &loadError);
    if (!handle) return say(NoLibrary, QStringLiteral("cannot load %1: %2").arg(library, loadError));
    auto get = reinterpret_cast<GetSvrControllerFn>(platform::findExport(handle, QLRP_GET_SVR_CONTROLLER_EXPORT));
    if (!get) return say(NoLibrary, QStringLiteral("%1 has no %2").arg(library, QLatin1String(QLRP_GET_SVR_CONTROLLER_EXPORT)));
    int status = Done;
    {
        std::unique_ptr<TSvrBaseController> controller(get());
        if (!controller) return say(NoLibrary, QStringLiteral("%1 made no controller").arg(library));
        controller->SetOption(QStringLiteral("OutputDir"), Variant(out));
        if (outputs >= 0) controller->SetOption(QStringLiteral("Outputs"), Variant(outputs));
        if (!db.isEmpty() && !controller->SetOption(QStringLiteral("Database"), Variant(db)))
            return say(Usage, QStringLiteral("--db \"%1\" is not a storage the library takes").arg(db));
        const qint32 result = controller->Execute(request);
        const QString text = controller->ErrorText();
        if (result != 0) status = say(Refused, text.isEmpty() ? QStringLiteral("the library failed without saying why") : text);
    }
    platform::freeLibrary(handle);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The child is this program again with --child first; it needs the GUI side of Qt
    // (fonts, the PDF painter), the parent does not.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        if (argc != 7) return say(Usage, QStringLiteral("--child takes five arguments"));
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                        QString::fromLocal8Bit(argv[5]).toInt(), QString::fromLocal8Bit(argv[6]));
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qlrp-report-worker"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs one report request through a server-side library, headless, in a process of its own."));
    const QCommandLineOption requestOpt(QStringLiteral("request"), QStringLiteral("The request as JSON (the scripted mode's form)."), QStringLiteral("file"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("The folder for the report's files."), QStringLiteral("dir"));
    const QCommandLineOption programOpt(QStringLiteral("program"), QStringLiteral("The program whose library runs."), QStringLiteral("code"), QStringLiteral("QLRP44"));
    const QCommandLineOption libraryOpt(QStringLiteral("library"), QStringLiteral("The library file, instead of the work-library folders."), QStringLiteral("file"));
    const QCommandLineOption outputsOpt(QStringLiteral("outputs"), QStringLiteral("Output choice: 1 PDF, 2 HTML, 3 both."), QStringLiteral("n"));
    const QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("Company database: sqlite:<file> or pgsql:<settings>."), QStringLiteral("spec"));
    const QCommandLineOption limitOpt(QStringLiteral("time-limit"), QStringLiteral("Seconds the run may take."), QStringLiteral("seconds"), QStringLiteral("600"));
    parser.addOptions({requestOpt, outOpt, programOpt, libraryOpt, outputsOpt, dbOpt, limitOpt});
    if (!parseCommandLine(parser)) return say(Usage, parser.errorText());
    if (!parser.isSet(requestOpt) || !parser.isSet(outOpt)) return say(Usage, QStringLiteral("--request FILE and --out DIR are needed (see --help)"));
    bool ok = false;
    const int seconds = parser.value(limitOpt).toInt(&ok);
    if (!ok || seconds <= 0) return say(Usage, QStringLiteral("--time-limit wants a positive number of seconds"));
    int outputs = -1;
    if (parser.isSet(outputsOpt)) {
        outputs = parser.value(outputsOpt).toInt(&ok);
        if (!ok || outputs < 0 || outputs > 7) return say(Usage, QStringLiteral("--outputs wants 0..7"));
    }
    Variant request;
    QString error;
    const QString requestFile = QFileInfo(parser.value(requestOpt)).absoluteFilePath();
    if (!readRequest(requestFile, &request, &error)) return say(Usage, error);

    const QString library = parser.isSet(libraryOpt) ? parser.value(libraryOpt) : findLibrary(parser.value(programOpt));
    if (library.isEmpty() || !QFileInfo(library).isFile())
        return say(NoLibrary, QStringLiteral("no %1 in the work-library folders of the server profile")
                                  .arg(platform::libraryFileName(parser.value(programOpt).toUpper() + QLatin1Char('S'))));

    const QString out = parser.value(outOpt);
    if (!QDir().mkpath(out)) return say(Usage, QStringLiteral("cannot make the folder %1").arg(out));
    // The run writes into a folder of its own: whatever a failed run leaves goes with it.
    QTemporaryDir staging(QDir(out).filePath(QStringLiteral(".run-XXXXXX")));
    if (!staging.isValid()) return say(Usage, QStringLiteral("cannot write in %1: %2").arg(out, staging.errorString()));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    child.setReadChannel(QProcess::StandardError);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QFileInfo(library).absoluteFilePath(), requestFile, staging.path(), QString::number(outputs),
                 parser.value(dbOpt)});
    if (!child.waitForStarted(30000)) return say(Crashed, QStringLiteral("the run could not start: %1").arg(child.errorString()));
    if (!child.waitForFinished(seconds * 1000)) {
        child.kill();
        child.waitForFinished(10000);
        return say(TimeLimit, QStringLiteral("the run took longer than %1 seconds and was stopped; no file was kept").arg(seconds));
    }
    const QString childSaid = QString::fromLocal8Bit(child.readAllStandardError()).trimmed();
    if (child.exitStatus() == QProcess::CrashExit)
        return say(Crashed, QStringLiteral("%1 crashed the run; no file was kept").arg(QFileInfo(library).fileName()));
    if (child.exitCode() != Done) {
        if (!childSaid.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(childSaid));
        return child.exitCode() >= Refused && child.exitCode() <= NoLibrary ? child.exitCode() : Refused;
    }
    // Done: the files move next to the ones of earlier runs, replacing those of the same name.
    const QDir from(staging.path()), to(out);
    for (const QString& name : from.entryList(QDir::Files)) {
        QFile::remove(to.filePath(name));
        if (!QFile::rename(from.filePath(name), to.filePath(name)))
            return say(Refused, QStringLiteral("cannot move %1 into %2").arg(name, out));
        std::printf("%s\n", qPrintable(to.filePath(name)));
    }
    return Done;
}
