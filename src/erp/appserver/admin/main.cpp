// qlrp-admin: the application server from the command line, for integrators.
//
//   qlrp-admin [--host H] [--port N] [--tcp] [--timeout MS] COMMAND ...
//   qlrp-admin --help | --version
//     call MEMBER [JSON ...]   call a member, one JSON value per argument
//     get PROPERTY             read a property (ErrorDescript)
//     jobs [N]                 the newest N jobs (default 50)
//     job KEY                  one job, with its request
//     schemes                  every saved scheme
//     passwd USER              set USER's password (new one: --new-password-file,
//                              QLRP_NEW_PASSWORD or a prompt asked twice)
//     role USER ADMIN|""       make USER an administrator, or an ordinary user again
// Every call acts for a signed-in ERP user: --user (or QLRP_ADMIN_USER) with the password
// from --password-file (a file only its owner may read), QLRP_ADMIN_PASSWORD or a prompt;
// a password is never taken from the command line. Calls that change rights or other
// users' passwords need an administrator.
// The answer is printed as JSON. Host and port default to the client profile's first
// application server; "127.0.0.1" runs the server inside this command, as the dialog
// does, unless --tcp is given. The exit code is 0 on success, 1 when the server
// raised an error (its text goes to standard error), 2 for a usage error.
//
// JSON and values as core/variantjson.h maps them: numbers without a fraction become
// integers, other numbers doubles; null is Empty and {"null": true} Null; arrays start
// at 0; {"low": 1, "items": [...]} is an array starting at 1 (the job request's inner
// arrays); {"date": "2024-04-01T08:30:00"} is a date-time; {"low": [0, 0], "rows":
// [[...], ...]} a two-dimensional array. Answers use the same forms.
#include "core/variantjson.h"
#include "erp/appserver/admin/credentials.h"
#include "core/version.h"
#include "dataaccess/socketconnection.h"
#include "runtime/drovaneini.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>

using namespace qlrp;

namespace {

struct UsageError {
    QString text;
};

// A provider packet [names, rows] as a list of records.
QJsonArray records(const Variant& packet) {
    QJsonArray out;
    const Variant& names = packet[0];
    const Variant& rows = packet[1];
    for (int r = rows.lowBound(1); r <= rows.highBound(1); ++r) {
        QJsonObject rec;
        for (int f = 0; f < names.elementCount(); ++f) rec.insert(names[f].toString(), variantToJson(rows.at(r, f)));
        out << rec;
    }
    return out;
}

void print(const QJsonValue& v) {
    QByteArray text;
    if (v.isArray()) text = QJsonDocument(v.toArray()).toJson(QJsonDocument::Indented);
    else if (v.isObject()) text = QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented);
    else text = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}

int usage(const QString& why) {
    std::fprintf(stderr, "qlrp-admin: %s\nusage: qlrp-admin [--host H] [--port N] [--tcp] [--timeout MS] "
                         "call MEMBER [JSON...] | get PROPERTY | jobs [N] | job KEY | schemes | passwd USER | role USER ROLE\n",
                 qPrintable(why));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The application server from the command line; the answer is printed as JSON."));
    const QCommandLineOption hostOpt(QStringLiteral("host"), QStringLiteral("Application server (default: the client profile's first)."), QStringLiteral("H"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Its port."), QStringLiteral("N"));
    const QCommandLineOption tcpOpt(QStringLiteral("tcp"), QStringLiteral("Reach 127.0.0.1 over TCP instead of running the server inside this command."));
    const QCommandLineOption timeoutOpt(QStringLiteral("timeout"), QStringLiteral("Milliseconds to wait for an answer."), QStringLiteral("MS"));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("ERP user to sign in as (default: QLRP_ADMIN_USER)."), QStringLiteral("U"));
    const QCommandLineOption companyOpt(QStringLiteral("company"), QStringLiteral("Company to sign in to."), QStringLiteral("C"));
    const QCommandLineOption passwordFileOpt(QStringLiteral("password-file"), QStringLiteral("File with the password, readable by its owner only (else QLRP_ADMIN_PASSWORD, else a prompt)."), QStringLiteral("F"));
    const QCommandLineOption newPasswordFileOpt(QStringLiteral("new-password-file"), QStringLiteral("passwd: file with the new password, readable by its owner only (else QLRP_NEW_PASSWORD, else a prompt)."), QStringLiteral("F"));
    parser.addOptions({hostOpt, portOpt, tcpOpt, timeoutOpt, userOpt, companyOpt, passwordFileOpt, newPasswordFileOpt});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("call MEMBER [JSON...] | get PROPERTY | jobs [N] | job KEY | schemes | passwd USER | role USER ROLE"),
                                 QStringLiteral("COMMAND ..."));
    // What follows the command is the command's own: a JSON value such as -1 is no option.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!parseCommandLine(parser)) return usage(parser.errorText());
    QStringList args = parser.positionalArguments();

    TSocketConnection conn;
    conn.ServerName = QStringLiteral("DevodiVuzuredS.dmDevodiVuzured");
    conn.Address = QStringLiteral("127.0.0.1");
    {
        const TDrovaneIniC ini;
        const Variant& hosts = ini.ServerHosts;
        if (hosts.isArray() && hosts.dimCount() == 2 && hosts.bounds(2).count() > 0) {
            conn.Address = hosts.at(0, hosts.lowBound(2)).toString();
            conn.Port = hosts.at(1, hosts.lowBound(2)).toInt();
        }
        conn.ReadTlsSettings(ini.IniFileName);
    }
    if (parser.isSet(tcpOpt)) conn.InProcessWhenLocal = false;
    if (parser.isSet(hostOpt)) conn.Address = parser.value(hostOpt);
    for (const auto& [opt, field] : {std::pair{&portOpt, &conn.Port}, std::pair{&timeoutOpt, &conn.Timeout}}) {
        if (!parser.isSet(*opt)) continue;
        bool ok = false;
        *field = parser.value(*opt).toInt(&ok);
        if (!ok) return usage(QStringLiteral("--%1 wants a number").arg(opt->names().first()));
    }
    if (args.isEmpty()) return usage(QStringLiteral("no command"));
    const QString command = args.takeFirst().toLower();

    try {
        VariantList callArgs;
        QString member;
        if (command == QLatin1String("call") || command == QLatin1String("get")) {
            if (args.isEmpty()) return usage(command + QStringLiteral(" wants a member name"));
            member = args.takeFirst();
            for (const QString& a : args) {
                QJsonParseError err;
                // Wrapped in an array so that plain values ("x", 3, null) parse too.
                const QJsonDocument doc = QJsonDocument::fromJson("[" + a.toUtf8() + "]", &err);
                if (err.error != QJsonParseError::NoError || doc.array().size() != 1)
                    return usage(QStringLiteral("not one JSON value: ") + a);
                try {
                    callArgs << variantFromJson(doc.array().at(0));
                } catch (const VariantError& e) {
                    throw UsageError{QString::fromStdString(e.what())};
                }
            }
        } else if (command == QLatin1String("jobs") || command == QLatin1String("schemes")) {
            if (args.size() > 1) return usage(QStringLiteral("too many arguments"));
        } else if (command == QLatin1String("job")) {
            if (args.size() != 1) return usage(QStringLiteral("job wants one key"));
        } else if (command == QLatin1String("passwd")) {
            if (args.size() != 1) return usage(QStringLiteral("passwd wants one user (the password is never an argument)"));
            QString error;
            const std::optional<QString> fresh = admin::readSecret(parser.value(newPasswordFileOpt), "QLRP_NEW_PASSWORD",
                                                                   QStringLiteral("New password for %1: ").arg(args.first()), true, &error);
            if (!fresh) return usage(error);
            member = QStringLiteral("SetPassword");
            callArgs << Variant::arrayOf({args.first(), *fresh});
        } else if (command == QLatin1String("role")) {
            if (args.size() != 2) return usage(QStringLiteral("role wants a user and ADMIN or \"\""));
            member = QStringLiteral("SetRole");
            callArgs << Variant::arrayOf({args[0], args[1]});
        } else {
            return usage(QStringLiteral("unknown command ") + command);
        }

        {
            const QString user = parser.isSet(userOpt) ? parser.value(userOpt) : qEnvironmentVariable("QLRP_ADMIN_USER");
            if (user.isEmpty()) return usage(QStringLiteral("sign in with --user or QLRP_ADMIN_USER"));
            QString error;
            const std::optional<QString> password = admin::readSecret(
                parser.value(passwordFileOpt), "QLRP_ADMIN_PASSWORD", QStringLiteral("Password for %1: ").arg(user), false, &error);
            if (!password) return usage(error);
            const bool inProcess = conn.InProcessWhenLocal && conn.Address.trimmed() == QLatin1String("127.0.0.1");
            if (!admin::signIn(user, parser.value(companyOpt), *password, inProcess, &error)) {
                std::fprintf(stderr, "qlrp-admin: %s\n", qPrintable(error));
                return 1;
            }
        }
        conn.Open();
        DispatchPtr server = conn.AppServer();
        if (command == QLatin1String("passwd") || command == QLatin1String("role")) {
            // Both answer an empty text, or why the change was refused.
            const QString refused = server->invoke(member, CallKind::MethodOrGet, callArgs).toString();
            if (!refused.isEmpty()) {
                std::fprintf(stderr, "qlrp-admin: %s\n", qPrintable(refused));
                return 1;
            }
        } else if (command == QLatin1String("call")) {
            print(variantToJson(server->invoke(member, CallKind::MethodOrGet, callArgs)));
        } else if (command == QLatin1String("get")) {
            print(variantToJson(server->invoke(member, CallKind::PropertyGet, callArgs)));
        } else if (command == QLatin1String("jobs")) {
            const int n = args.isEmpty() ? 50 : args.first().toInt();
            print(records(server->callv(QStringLiteral("AS_GetRecords"), "pvdJobs", n > 0 ? n : 50)));
        } else if (command == QLatin1String("schemes")) {
            print(records(server->callv(QStringLiteral("AS_GetRecords"), "pvdSchemes")));
        } else {
            const Variant job = server->callv(QStringLiteral("GetJob"), args.first());
            QJsonObject rec;
            for (int f = 0; f < job[0].elementCount(); ++f) rec.insert(job[0][f].toString(), variantToJson(job[1][f]));
            print(rec);
        }
    } catch (const UsageError& e) {
        return usage(e.text);
    } catch (const AutomationError& e) {
        std::fprintf(stderr, "qlrp-admin: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qlrp-admin: %s\n", e.what());
        return 1;
    }
    return 0;
}
