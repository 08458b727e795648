// The application server over loopback, on SQLite and (when QLRP_TEST_PG names a
// cluster) PostgreSQL, each against a real qlrp-appserver process:
// - LoadTable and a client-dataset fetch of 1000 schemes (goal: 50 ms or less);
// - job submissions with Request (a typical request of ranges, and one carrying a list
//   of 200 customers), against a bare INSERT of the same rows into the same
//   table of the same database, measured in the same run. The counter vs_bare_insert
//   is submissions per second over loopback divided by bare inserts per second (goal:
//   0.5 or more); inproc_vs_bare the same for the server object inside this process.
#include "core/platform.h"
#include "core/variant.h"
#include "core/wire.h"
#include "dataaccess/clientdataset.h"
#include "dataaccess/signin.h"
#include "dataaccess/socketconnection.h"
#include "erp/appserver/session.h"
#include "erp/appserver/storage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace qlrp;

namespace {

enum Engine { kSQLite = 0, kPostgreSQL = 1 };

void ensureApp() {
    static int argc = 1;
    static char name[] = "qlrp_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A job request as the report dialog sends it: five conditions, the last a customer
// list of `rows` rows (0: a range like the others).
Variant jobRequest(int rows) {
    Variant env = Variant::array(1, 14);
    const Variant values[] = {"QLRP44", 14, 5, "DEMO", "DS", "Vantor", Variant::fromDate(45383.5), "QLRP44S.Class1",
                              "R", 0, Variant::fromDate(45383.5), "", 3, ""};
    for (int i = 1; i <= 14; ++i) env[i] = values[i - 1];
    Variant texts = Variant::array(1, 5);
    Variant conds = Variant::array(1, 5);
    for (int i = 1; i <= 5; ++i) {
        texts[i] = Variant::arrayOf({QStringLiteral("条件 %1").arg(i), QStringLiteral("sp%1").arg(i)});
        conds[i] = Variant::arrayOf({QString(QChar(4)), QStringLiteral("A%1").arg(i), QStringLiteral("Z%1").arg(i)});
    }
    QList<Variant> list{QString(QChar(5))};
    for (int r = 0; r < rows; ++r)
        list << Variant::arrayOf({QStringLiteral("C%1").arg(r, 5, 10, QLatin1Char('0')), QStringLiteral("客户 %1 有限公司").arg(r)});
    if (rows > 0) conds[5] = Variant::arrayOf(list);
    return Variant::arrayOf({env, texts, conds});
}

// One server process and one database per engine, made on first use.
struct Setup {
    QTemporaryDir dir;
    QString spec;
    QString schema;
    QProcess server;
    int port = 0;
    std::unique_ptr<TSocketConnection> conn;
    QString connName;
    QString error;

    QSqlDatabase db() const { return QSqlDatabase::database(connName); }
};

void applyPgSettings(QSqlDatabase& db, const QString& settings) {
    for (const QString& pair : settings.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString k = pair.section(QLatin1Char('='), 0, 0), v = pair.section(QLatin1Char('='), 1);
        if (k == QLatin1String("host")) db.setHostName(v);
        if (k == QLatin1String("port")) db.setPort(v.toInt());
        if (k == QLatin1String("dbname")) db.setDatabaseName(v);
        if (k == QLatin1String("user")) db.setUserName(v);
        if (k == QLatin1String("password")) db.setPassword(v);
    }
}

Setup* setupFor(Engine engine) {
    static std::map<int, std::unique_ptr<Setup>> setups;
    auto& slot = setups[engine];
    if (slot) return slot.get();
    ensureApp();
    slot = std::make_unique<Setup>();
    Setup& s = *slot;
    const QString pg = qEnvironmentVariable("QLRP_TEST_PG");
    if (engine == kPostgreSQL && pg.isEmpty()) {
        s.error = QStringLiteral("QLRP_TEST_PG is not set (scripts/pg.sh start)");
        return &s;
    }
    s.schema = QStringLiteral("bench_%1").arg(QCoreApplication::applicationPid());
    s.spec = engine == kSQLite ? QStringLiteral("sqlite:") + s.dir.filePath(QStringLiteral("bench.sqlite3"))
                               : QStringLiteral("pgsql:") + pg + QStringLiteral(" schema=") + s.schema;
    // The bench signs in as the administrator DS, whose jobs it files and who reaches the
    // schemes of its own user BENCH.
    try {
        appserver::AppStorage storage(appserver::StorageConfig::fromSpec(s.spec));
        storage.setPasswordHash(QStringLiteral("DS"), appserver::hashPassword(QStringLiteral("bench-password")));
        storage.setRole(QStringLiteral("DS"), QString::fromLatin1(appserver::kAdministratorRole));
    } catch (const appserver::StorageError& e) {
        s.error = e.text();
        return &s;
    }
    SetClientSignIn(ClientSignIn{QStringLiteral("DS"), QStringLiteral("DEMO"), QStringLiteral("bench-password"), true});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QLRP_REGISTRY"), s.dir.filePath(QStringLiteral("registry.ini")));
    s.server.setProcessEnvironment(env);
    s.server.start(platform::hostProgramDir() + QStringLiteral("qlrp-appserver"),
                   {QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0"),
                    QStringLiteral("--db"), s.spec});
    static const QRegularExpression banner(QStringLiteral("listening on [0-9.]+:(\\d+)"));
    QByteArray out;
    while (s.port == 0 && s.server.waitForReadyRead(15000)) {
        out += s.server.readAllStandardOutput();
        const auto m = banner.match(QString::fromUtf8(out));
        if (m.hasMatch()) s.port = m.captured(1).toInt();
    }
    if (s.port == 0) {
        s.error = QStringLiteral("qlrp-appserver did not start: ") + QString::fromUtf8(out + s.server.readAllStandardError());
        return &s;
    }
    s.conn = std::make_unique<TSocketConnection>();
    s.conn->Address = QStringLiteral("127.0.0.1");
    s.conn->InProcessWhenLocal = false;
    s.conn->Port = s.port;
    s.conn->ServerName = QStringLiteral("DevodiVuzuredS.dmDevodiVuzured");
    s.conn->Open();

    // The bench's own connection to the same database, set up as the server sets up its own.
    s.connName = QStringLiteral("bench_%1").arg(int(engine));
    QSqlDatabase db = QSqlDatabase::addDatabase(engine == kSQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), s.connName);
    if (engine == kSQLite) {
        db.setDatabaseName(s.dir.filePath(QStringLiteral("bench.sqlite3")));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    } else {
        applyPgSettings(db, pg);
    }
    if (!db.open()) {
        s.error = db.lastError().text();
        return &s;
    }
    QSqlQuery q(db);
    if (engine == kSQLite) {
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    } else {
        q.exec(QStringLiteral("SET search_path TO ") + s.schema);
    }
    // A pragma's answer row left unread would hold a read transaction open, and the
    // server could never checkpoint its log.
    q.finish();
    // 1000 schemes of one user and program, in one transaction.
    db.transaction();
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("INSERT INTO GENES (NCONDITION, CREATOR, PROGRAMME, SCONDITION, VCONDITION, CREATE_DATE)"
                               " VALUES (?, 'BENCH', 'QLRP44', ?, ?, '20240401')"));
    for (int i = 0; i < 1000; ++i) {
        ins.addBindValue(QStringLiteral("方案 %1").arg(i, 4, 10, QLatin1Char('0')));
        ins.addBindValue(QStringLiteral("sp1.Value;sp2.Value;sp3.Value;edNote.Text;"));
        ins.addBindValue(QStringLiteral("C001\x03" "C099\x01\r\nD01\x03" "D09\x01\r\n20240101\r\nnote\r\n"));
        if (!ins.exec()) s.error = ins.lastError().text();
    }
    db.commit();
    return &s;
}

void BM_LoadTableAndFetch1000Schemes(benchmark::State& state) {
    Setup* s = setupFor(Engine(state.range(0)));
    if (!s->error.isEmpty()) return state.SkipWithError(s->error.toUtf8().constData());
    DispatchPtr app = s->conn->AppServer();
    TClientDataSet ds;
    ds.ProviderName = QStringLiteral("pvdConSave");
    ds.RemoteServer = s->conn.get();
    for (auto _ : state) {
        app->callv(QStringLiteral("LoadTable"), Variant::arrayOf({"BENCH", "QLRP44"}));
        ds.Close();
        ds.Open();
        if (ds.RecordCount() != 1000) return state.SkipWithError("not 1000 schemes");
    }
    state.SetLabel(state.range(0) == kSQLite ? "SQLite" : "PostgreSQL");
}

// Submissions against their floor: the same job row inserted by this process, one
// INSERT committed on its own. The two alternate within each iteration, so that load
// from elsewhere on the machine (and the disk's mood) weighs on both alike. The server
// object inside this process (the embedded default) is measured the same way.
void BM_SubmitJobVsBareInsert(benchmark::State& state) {
    const Engine engine = Engine(state.range(0));
    Setup* s = setupFor(engine);
    if (!s->error.isEmpty()) return state.SkipWithError(s->error.toUtf8().constData());
    qputenv("QLRP_APPSERVER_DB", s->spec.toUtf8());
    DispatchPtr local = CreateInProcessObject(QStringLiteral("DevodiVuzuredS.dmDevodiVuzured"));
    DispatchPtr remote = s->conn->AppServer();
    const Variant job = jobRequest(int(state.range(1)));
    const QByteArray request = wire::encodeVariant(job);
    QSqlQuery q(s->db());
    q.prepare(QStringLiteral(
        "INSERT INTO QLRP_JOB (PROGRAM, USER_ID, COMPANY_ID, DB_NAME, REQUEST, KIND, GEN_MODE, RUN_AT, PERIODIC,"
        " SCHEDULE, DYN_DATES, STATUS, MESSAGES, COMPUTER_NAME, SOURCE, CREATED_AT, UPDATED_AT)"
        " VALUES ('QLRP44', 'DS', 'DEMO', 'Vantor', ?, 'R', 0, 45383.5, 'N', ?, ?, 'QUEUED', '', '', 'Request',"
        " '2024-04-01 12:00:00.000', '2024-04-01 12:00:00.000')"));
    qint64 bareNs = 0, remoteNs = 0, localNs = 0, n = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        q.bindValue(0, request);
        q.bindValue(1, QVariant(QMetaType(QMetaType::QByteArray)));
        q.bindValue(2, QVariant(QMetaType(QMetaType::QByteArray)));
        if (!q.exec()) return state.SkipWithError(q.lastError().text().toUtf8().constData());
        bareNs += t.nsecsElapsed();
        t.start();
        if (remote->callv(QStringLiteral("Request"), job).toString() == QLatin1String("ERROR"))
            return state.SkipWithError("the server answered ERROR");
        remoteNs += t.nsecsElapsed();
        t.start();
        if (local->callv(QStringLiteral("Request"), job).toString() == QLatin1String("ERROR"))
            return state.SkipWithError("the server object answered ERROR");
        localNs += t.nsecsElapsed();
        ++n;
    }
    const double bare = n / (bareNs / 1e9), remoteRate = n / (remoteNs / 1e9), localRate = n / (localNs / 1e9);
    state.counters["bare_insert_per_s"] = bare;
    state.counters["tcp_jobs_per_s"] = remoteRate;
    state.counters["vs_bare_insert"] = remoteRate / bare;
    state.counters["inproc_vs_bare"] = localRate / bare;
    state.SetLabel(std::string(engine == kSQLite ? "SQLite" : "PostgreSQL") + ", " +
                   std::to_string(request.size()) + " bytes");
}

}  // namespace

BENCHMARK(BM_LoadTableAndFetch1000Schemes)->Arg(kSQLite)->Arg(kPostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubmitJobVsBareInsert)
    ->ArgsProduct({{kSQLite, kPostgreSQL}, {0, 200}})
    ->ArgNames({"engine", "list_rows"})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);
