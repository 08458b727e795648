// The ERP client against a real database and real plug-ins: the host object's members
// with the argument shapes the report dialog sends, the plug-in loader with dlopen, and
// the scripted mode as a separate process.

#include "core/automation.h"
#include "core/platform.h"
#include "erp/appserver/storage.h"
#include "erp/client/hostobject.h"
#include "erp/client/hostwindows.h"
#include "erp/client/pluginhost.h"
#include "core/variantjson.h"
#include "erp/database/erpdatabase.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace qlrp;
using namespace qlrp::erp;

namespace {

// Builds a SQLite config directly, without going through a profile or fromSpec.
appserver::StorageConfig sqliteAt(const QString& file) {
    appserver::StorageConfig c;
    c.engine = appserver::StorageConfig::Engine::SQLite;
    c.sqlitePath = file;
    return c;
}

// Returns the first column of the first row; the query must return at least one row, since first()
// on an empty list is not allowed.
int countOf(ErpDatabase& db, const QString& sql) { return db.select(sql).rows.first().first().toInt(); }

// One demo database for the whole suite: making it takes a moment.
class ErpHost : public ::testing::Test {
protected:
    // One scratch folder and database serve every test of ErpHost and of PluginRun, which derives
    // from it; the folder is allocated so it lives across the tests until TearDownTestSuite.
    static void SetUpTestSuite() {
        s_dir = new test::ScratchDir;
        s_db = std::make_shared<ErpDatabase>(sqliteAt(s_dir->file(QStringLiteral("Data/erp.sqlite3"))));
    }
    static void TearDownTestSuite() {
        // The database is released before its folder is deleted.
        s_db.reset();
        delete s_dir;
        s_dir = nullptr;
    }
    // Each test gets a fresh context and host object over the shared database, so a test's changes
    // to settings or lastError do not reach the next one.
    void SetUp() override {
        m_context = makeHostContext(s_db);
        m_host = createHostObject(m_context);
    }
    // Clears the dialog hook, whose lambdas capture a test's locals, so no later dialog calls into
    // a finished test.
    void TearDown() override { setDialogHook({}); }

    // Reads a named property of the host object, such as Com_Counter, as a dispatch object.
    DispatchPtr sub(const char* name) { return m_host->get(QString::fromLatin1(name)).toDispatch(); }

    // The lookup request the dialog builds: 19 elements, or 17 for the earlier generation.
    Variant lookupRequest(const QString& table, const QString& key, const Variant& args, bool multi, int count = 19) {
        // Bounds 0..count-1: 0..18 for 19 elements, 0..16 for 17.
        Variant r = Variant::array(0, count - 1);
        // Elements 0 to 3 carry the table, the key, the key's arguments and whether several rows
        // may be chosen; the rest are filled as the dialog sends them.
        r[0] = table;
        r[1] = key;
        r[2] = args;
        r[3] = multi;
        r[4] = QString();
        r[5] = QStringLiteral("REVevi60");
        r[6] = QStringLiteral("REVevi60");
        r[7] = 0;
        r[8] = 1;
        r[9] = false;
        r[10] = 1;
        r[11] = r[12] = r[13] = QString();
        r[14] = QString();
        r[15] = true;
        r[16] = true;
        // The 17-element form stops before the host object and the user.
        if (count > 17) {
            r[17] = Variant(m_host);
            r[18] = QStringLiteral("796");
        }
        return r;
    }

    // Shared through the suite; defined below, outside the class.
    static test::ScratchDir* s_dir;
    static std::shared_ptr<ErpDatabase> s_db;
    std::shared_ptr<HostContext> m_context;
    DispatchPtr m_host;
};
test::ScratchDir* ErpHost::s_dir = nullptr;
std::shared_ptr<ErpDatabase> ErpHost::s_db;

// ---- The database -------------------------------------------------------------------

TEST_F(ErpHost, DemoCompanyIsBelievableAndEveryMessageHasThreeLanguages) {
    // Checks both the size of the demo data and that its references hold, then that each listed
    // message code exists in all three languages.
    ErpDatabase& db = *s_db;
    EXPECT_GE(countOf(db, QStringLiteral("SELECT COUNT(*) FROM COPMA")), 300);
    EXPECT_GE(countOf(db, QStringLiteral("SELECT COUNT(*) FROM CMSME")), 10);
    EXPECT_GE(countOf(db, QStringLiteral("SELECT COUNT(*) FROM CMSMK")), 30);
    EXPECT_GE(countOf(db, QStringLiteral("SELECT COUNT(*) FROM CMSMF")), 5);
    EXPECT_GE(countOf(db, QStringLiteral("SELECT COUNT(*) FROM ACRBD")), 3000);
    // Three years of entries, each pointing at master data that exists.
    const QueryRows span = db.select(QStringLiteral("SELECT MIN(BD005), MAX(BD005) FROM ACRBD"));
    EXPECT_EQ(span.rows[0][0].toString().left(4), QStringLiteral("2022"));
    EXPECT_EQ(span.rows[0][1].toString().left(4), QStringLiteral("2024"));
    // Every ACRBD row must point at existing COPMA, CMSMF and CMSMK rows; the count of rows that
    // do not must be zero.
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT COUNT(*) FROM ACRBD WHERE BD002 NOT IN (SELECT MA001 FROM COPMA) "
                                         "OR BD006 NOT IN (SELECT MF001 FROM CMSMF) OR BD004 NOT IN (SELECT MK001 FROM CMSMK)")),
              0);
    // Distinct MA003 values equal the row count, so no two COPMA rows share an MA003.
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT COUNT(DISTINCT MA003) FROM COPMA")), countOf(db, QStringLiteral("SELECT COUNT(*) FROM COPMA")));

    // Each code is written as kind;number and split at the semicolon, so "E;000001" asks for kind
    // E, number 000001.
    const char* const codes[] = {"E;000001", "E;000005", "E;000006", "E;000013", "E;000015", "E;000016", "E;000030",
                                 "E;000036", "E;000037", "E;000038", "E;100082", "W;000002", "W;000003", "W;000004",
                                 "W;000014", "I;000003", "I;000004", "I;000005", "I;000008", "I;000009", "I;000010",
                                 "I;000011", "R;100235", "R;100236", "R;200235"};
    for (const char* code : codes)
        for (const char* lang : {"CHS", "CHT", "ENG"}) {
            const QStringList parts = QString::fromLatin1(code).split(QLatin1Char(';'));
            // message() returns an optional, empty when the code is missing in that language.
            const auto text = db.message(parts[0], parts[1], QString::fromLatin1(lang));
            ASSERT_TRUE(text.has_value()) << code << " " << lang;
            EXPECT_FALSE(text->trimmed().isEmpty()) << code << " " << lang;
        }
}

// ---- The host object ----------------------------------------------------------------

TEST_F(ErpHost, MessagesFollowTheDatabaseCodePage) {
    struct Case {
        const char* codePage;
        const char* contains;
    };
    // Each database code page selects one language of the same message E;000036; each row gives a
    // word the text must contain.
    const Case cases[] = {{"936", "程序"}, {"950", "程式"}, {"437", "program"}};
    for (const Case& c : cases) {
        // The change goes to this test's context only; SetUp makes a new one for the next test.
        m_context->settings.dbCodePage = QString::fromLatin1(c.codePage);
        const QString text = m_host->callv(QStringLiteral("GetMessage"), "E", "000036").toString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.contains))) << c.codePage << ": " << text.toStdString();
    }
    // A code the table lacks still gives a text the caller can format and show.
    EXPECT_EQ(m_host->callv(QStringLiteral("GetMessage"), "E", "999999").toString(), QStringLiteral("[E;999999] %s"));
    // Two plain properties the dialog reads from the host; both answer 1.
    EXPECT_EQ(m_host->get(QStringLiteral("VersionType")).toInt(), 1);
    EXPECT_EQ(m_host->get(QStringLiteral("productid")).toInt(), 1);
}

TEST_F(ErpHost, SystemInformationIsTwoRowsOfNamesAndValues) {
    // The argument is the database name; the answer is a two-dimensional array of names and
    // values.
    const Variant info = sub("Com_Counter")->callv(QStringLiteral("GetSysInfo"), "REVevi60");
    ASSERT_EQ(info.dimCount(), 2);
    // The first dimension runs 0..1: index 0 holds names, index 1 the values, and the second
    // dimension counts the pairs.
    EXPECT_EQ(info.bounds(1), (ArrayBounds{0, 1}));
    QHash<QString, QString> byName;
    // The loop follows the array's own bounds in dimension 2 instead of assuming they start at 0.
    for (int i = info.lowBound(2); i <= info.highBound(2); ++i) byName[info.at(0, i).toString()] = info.at(1, i).toString();
    EXPECT_EQ(byName.value(QStringLiteral("QMR002")), QStringLiteral("瑞维精密机械股份有限公司"));
    EXPECT_EQ(byName.value(QStringLiteral("Sys001")), QStringLiteral("1"));
    EXPECT_EQ(byName.value(QStringLiteral("Sys002")), QStringLiteral("/"));
    EXPECT_FALSE(byName.contains(QStringLiteral("SYS008")));  // the dialog has a default label for it
    // An unknown database is an error, not an empty answer.
    EXPECT_THROW(sub("Com_Counter")->callv(QStringLiteral("GetSysInfo"), "NOSUCH"), AutomationError);
}

TEST_F(ErpHost, ValidatorAnswersTheRowsTheDialogReadsByPosition) {
    const DispatchPtr v = sub("Com_Validator");
    // Both properties are set before the calls, as the dialog does.
    v->put(QStringLiteral("ProductID"), 3);
    v->put(QStringLiteral("BaseLimited"), QString());
    struct Case {
        const char* member;
        const char* table;
        const char* key;
        Variant args;
        bool found;
        int field;
        const char* value;
    };
    // Each row names the member, the table and key pair, the arguments, whether a row is found,
    // and one field of it by position with its expected text.
    const Case cases[] = {
        {"CheckValue", "ADMMB", "01", Variant::arrayOf({"QLRP44"}), true, 0, "坏账明细表"},
        {"CheckValue", "ADMMB", "01", Variant::arrayOf({"QLRP44"}), true, 4, "Y"},
        {"CheckValue", "ADMMB", "01", Variant::arrayOf({"QLRP44"}), true, 7, "Bad Debts of Accounts Receivable"},
        {"CheckValue", "ADMMB", "11", Variant::arrayOf({"QLRP44"}), true, 3, "N"},
        {"CheckValue", "CMSMT", "01", Variant::arrayOf({"QLRP44"}), true, 0, "F01"},
        {"CheckValue", "CMSMT", "01", Variant::arrayOf({"QLRP44"}), true, 7, "N"},
        {"CheckValue", "CMSMT", "01", Variant::arrayOf({"QLRP44"}), true, 9, "制表:"},
        {"CheckValue", "CMSMS", "01", Variant::arrayOf({"2", "S01"}), true, 1, "制表:"},
        {"CheckValue", "CMSMS", "01", Variant::arrayOf({"1", "S01"}), false, 0, ""},
        {"QueryData", "CMSMF", "01", Variant::arrayOf({"USD"}), true, 0, "USD"},
        {"QueryData", "CMSMF", "01", Variant::arrayOf({"XYZ"}), false, 0, ""},
        {"QueryData", "cmsmf", "01", Variant("RMB"), true, 0, "RMB"},
        {"CheckValue", "CMSMA", "02", Variant::arrayOf({""}), true, 0, "http://127.0.0.1:8088"},
        {"CheckValue", "GENES", "01", Variant::arrayOf({"无此方案", "796", "QLRP44"}), false, 0, ""},
        {"CheckValue", "QMRMA", "04", Variant::arrayOf({"796"}), true, 0, "796"},
    };
    // Arguments are table, key, database, the key's arguments and an empty slot for the answer;
    // they go in a list so the member can write the answer into args[4].
    for (const Case& c : cases) {
        VariantList args{QString::fromLatin1(c.table), QString::fromLatin1(c.key), QStringLiteral("REVevi60"), c.args, Variant()};
        // The return value says whether a row was found; the row itself arrives in args[4].
        const bool found = v->call(QString::fromLatin1(c.member), args).toBool();
        EXPECT_EQ(found, c.found) << c.table << " " << c.args.debugText().toStdString();
        if (!found) {
            // When nothing is found the answer slot stays empty.
            EXPECT_TRUE(args[4].isEmpty());
            continue;
        }
        ASSERT_TRUE(args[4].isArray());
        // Fields are read by position, as the dialog reads them, e.g. field 4 of the ADMMB row
        // must be "Y".
        EXPECT_EQ(args[4][c.field].toString(), QString::fromUtf8(c.value)) << c.table << " field " << c.field;
    }
    // Unknown pairs, unknown databases and two-dimensional arguments are errors, not answers.
    VariantList unknown{QStringLiteral("NOSUCH"), QStringLiteral("01"), QStringLiteral("REVevi60"), Variant::arrayOf({""}), Variant()};
    // An unknown table is an error.
    EXPECT_THROW(v->call(QStringLiteral("QueryData"), unknown), AutomationError);
    VariantList otherDb{QStringLiteral("CMSMF"), QStringLiteral("01"), QStringLiteral("OTHER"), Variant::arrayOf({"USD"}), Variant()};
    // "OTHER" names a database the host does not serve.
    EXPECT_THROW(v->call(QStringLiteral("QueryData"), otherDb), AutomationError);
    VariantList twoDim{QStringLiteral("CMSMF"), QStringLiteral("01"), QStringLiteral("REVevi60"), Variant::array(0, 1, 0, 1), Variant()};
    // A two-dimensional array where a list is expected is an error.
    EXPECT_THROW(v->call(QStringLiteral("QueryData"), twoDim), AutomationError);
    // A failed call leaves its reason in the context's lastError.
    EXPECT_FALSE(m_context->lastError.isEmpty());
}

TEST_F(ErpHost, SqlCounterAnswersRowsAndRefusesWrites) {
    // GetCounter takes the counter name, an array of SQL text and result column, and an array of
    // company and database; rows come back indexed as [row][column].
    const DispatchPtr c = sub("Com_Counter");
    const Variant where = Variant::arrayOf({"REVevi60", "REVevi60"});
    const Variant portal = c->callv(QStringLiteral("GetCounter"), "SIMPLESQL",
                                    Variant::arrayOf({"SELECT MA003 FROM QMRINTMA WHERE MA001='Portal WS' ", "MA003"}), where);
    ASSERT_TRUE(portal.isArray());
    EXPECT_EQ(portal[0][0].toString(), QStringLiteral("http://127.0.0.1:8087/PortalWS"));
    const Variant none = c->callv(QStringLiteral("GetCounter"), "SIMPLESQL",
                                  Variant::arrayOf({"SELECT MA003 FROM QMRINTMA WHERE MA001='nothing'", "MA003"}), where);
    // A query matching nothing answers with an array of zero elements, not an error.
    EXPECT_EQ(none.elementCount(), 0);

    // The user count before the refused statements, to show afterwards that none of them wrote.
    const int users = countOf(*s_db, QStringLiteral("SELECT COUNT(*) FROM QMRMA"));
    // A plain DELETE, a DELETE stacked after a SELECT, an UPDATE, and a DELETE hidden inside a
    // WITH clause.
    const char* const refused[] = {"DELETE FROM QMRMA", "SELECT 1; DELETE FROM QMRMA", "UPDATE QMRMA SET MA002 = 'x'",
                                   "WITH x AS (DELETE FROM QMRMA RETURNING *) SELECT * FROM x"};
    // The counter name is given here as "SimpleSQL" and elsewhere as "SIMPLESQL"; both are
    // accepted.
    for (const char* sql : refused)
        EXPECT_THROW(c->callv(QStringLiteral("GetCounter"), "SimpleSQL", Variant::arrayOf({sql, ""}), where), AutomationError) << sql;
    // None of the refused statements changed the table.
    EXPECT_EQ(countOf(*s_db, QStringLiteral("SELECT COUNT(*) FROM QMRMA")), users);
    // Below the text check, the client's connection itself cannot write.
    QSqlQuery write(s_db->database());
    // The connection of s_db refuses the DELETE itself, whatever the counter's text check lets
    // through.
    EXPECT_FALSE(write.exec(QStringLiteral("DELETE FROM QMRMA")));
    EXPECT_EQ(countOf(*s_db, QStringLiteral("SELECT COUNT(*) FROM QMRMA")), users);
    // A result column the query does not have is an error.
    EXPECT_THROW(c->callv(QStringLiteral("GetCounter"), "SIMPLESQL", Variant::arrayOf({"SELECT MA003 FROM QMRINTMA", "NOPE"}), where),
                 AutomationError);
    // An unknown counter name is an error.
    EXPECT_THROW(c->callv(QStringLiteral("GetCounter"), "NOSUCHCOUNTER", "", where), AutomationError);
}

// The counter answers for the company's own database only, stops an endless query at the
// host's time limit, and says through its optional fourth argument what it cut.
TEST_F(ErpHost, SqlCounterIsBoundedAndSaysWhatItCut) {
    const DispatchPtr c = sub("Com_Counter");
    const Variant where = Variant::arrayOf({"REVevi60", "REVevi60"});
    // The recursive query yields 20000 rows, twice the cap checked below.
    const Variant many = Variant::arrayOf(
        {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 20000) SELECT n FROM r", ""});
    // The fourth element is an empty slot the counter fills with what it cut; call() with a list
    // lets it write there.
    VariantList cutArgs{QStringLiteral("SIMPLESQL"), many, where, Variant()};
    const Variant rows = c->call(QStringLiteral("GetCounter"), cutArgs);
    // Only the first 10000 of the 20000 rows come back, and the slot says more were there.
    EXPECT_EQ(rows.elementCount(), 10000);
    EXPECT_TRUE(cutArgs[3].toString().contains(QLatin1String("more than 10000 rows"))) << cutArgs[3].toString().toStdString();
    // A semicolon inside a string literal and a column named "update" must not be taken for a
    // second statement or a write.
    VariantList wholeArgs{QStringLiteral("SIMPLESQL"), Variant::arrayOf({"SELECT 'a;b' AS \"update\"", "update"}), where, Variant()};
    EXPECT_EQ(c->call(QStringLiteral("GetCounter"), wholeArgs)[0][0].toString(), QStringLiteral("a;b"));
    // Nothing was cut, so the slot is left empty.
    EXPECT_EQ(wholeArgs[3].toString(), QString());

    // A company that does not live in the database named gets nothing from it.
    EXPECT_THROW(c->callv(QStringLiteral("GetCounter"), "SIMPLESQL", Variant::arrayOf({"SELECT 1", ""}),
                          Variant::arrayOf({"OTHERCO", "REVevi60"})),
                 AutomationError);
    // The company is named first and the database second; OTHERCO is not a company of REVevi60.
    EXPECT_TRUE(m_context->lastError.contains(QLatin1String("does not live in database"))) << m_context->lastError.toStdString();

    // The time limit is read from the context's settings at each call.
    m_context->settings.sqlTimeoutMs = 300;
    QElapsedTimer t;
    t.start();
    // A five-way cross join of COPMA, with at least 300 rows, is at least 300^5, about 2.4e12,
    // combinations, far beyond 300 ms; it must be stopped, not awaited.
    EXPECT_THROW(c->callv(QStringLiteral("GetCounter"), "SIMPLESQL",
                          Variant::arrayOf({"SELECT COUNT(*) FROM COPMA a, COPMA b, COPMA c, COPMA d, COPMA e", ""}), where),
                 AutomationError);
    // Stopping must come well before 5 s, not after the query ends.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(m_context->lastError.contains(QLatin1String("longer than 300 ms"))) << m_context->lastError.toStdString();
}

TEST_F(ErpHost, LookupWindowAnswersChosenRowsAndRefusesWrongRequests) {
    const DispatchPtr f2 = sub("Com_F2Window");
    QStringList answer;
    int visible = -1;
    bool grab = false;
    // The hook handles each dialog instead of showing it and returns true for dialogs it answered;
    // it records the visible row count and selects the rows whose codes are in answer.
    setDialogHook([&](QDialog& d) {
        auto* l = qobject_cast<LookupDialog*>(&d);
        if (!l) return false;
        visible = l->visibleRowCount();
        if (grab) {
            // Kept next to the build for a person to look at: the demo data as a user sees it.
            l->show();
            l->grab().save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("erpclient-lookup.png")));
        }
        // The dialog counts as accepted only if at least one code was found among its rows.
        d.setResult(l->selectByCodes(answer) > 0 ? QDialog::Accepted : QDialog::Rejected);
        return true;
    });

    // The screenshot is taken for the first lookup only.
    grab = true;
    answer = {QStringLiteral("C00001"), QStringLiteral("C00003")};
    Variant rows = f2->callv(QStringLiteral("F2GetData"), lookupRequest(QStringLiteral("COPMA"), QStringLiteral("01"), Variant::arrayOf({""}), true));
    grab = false;
    ASSERT_TRUE(rows.isArray());
    // Both chosen customers come back, in the order asked for.
    ASSERT_EQ(rows.elementCount(), 2);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("C00001"));
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("C00003"));
    EXPECT_GE(rows[0].elementCount(), 4);
    // All of the at least 300 customers are listed.
    EXPECT_GE(visible, 300);

    // Single choice keeps one row; the earlier generation's 17 elements work the same.
    rows = f2->callv(QStringLiteral("F2GetData"), lookupRequest(QStringLiteral("COPMA"), QStringLiteral("01"), Variant::arrayOf({""}), false, 17));
    // answer still holds two codes, but a single-choice lookup returns one row.
    EXPECT_EQ(rows.elementCount(), 1);

    // Salespersons take two arguments; footers are filtered by kind.
    answer = {};
    // No codes to choose rejects the dialog, and a rejected lookup answers with an empty value,
    // not an error.
    EXPECT_TRUE(f2->callv(QStringLiteral("F2GetData"), lookupRequest(QStringLiteral("CMSMK"), QStringLiteral("01"), Variant::arrayOf({"3", "3"}), true)).isEmpty());
    // With arguments 3 and 3 the salesperson list shows 42 rows.
    EXPECT_EQ(visible, 42);
    answer = {QStringLiteral("F01")};
    rows = f2->callv(QStringLiteral("F2GetData"), lookupRequest(QStringLiteral("CMSMS"), QStringLiteral("01"), Variant::arrayOf({"1"}), false));
    // Footers of kind 1 are two rows.
    EXPECT_EQ(visible, 2);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("瑞维精密机械股份有限公司"));

    // A bare string, a three-element array, a two-dimensional array, an unknown table and a pair
    // with no list defined; the sixth entry, a request with no arguments, is valid and is used
    // separately.
    const Variant wrong[] = {
        Variant("COPMA"),
        Variant::arrayOf({"COPMA", "01", ""}),
        Variant::array(0, 18, 0, 1),
        lookupRequest(QStringLiteral("NOSUCH"), QStringLiteral("01"), Variant::arrayOf({""}), false),
        lookupRequest(QStringLiteral("ADMMB"), QStringLiteral("11"), Variant::arrayOf({""}), false),  // no list defined
        lookupRequest(QStringLiteral("COPMA"), QStringLiteral("01"), Variant(), false, 19),
    };
    // Only the first five entries are expected to throw.
    for (int i = 0; i < 5; ++i) EXPECT_THROW(f2->callv(QStringLiteral("F2GetData"), wrong[i]), AutomationError) << i;
    // No arguments at all is an empty argument array, not an error.
    answer = {QStringLiteral("C00002")};
    // A request whose arguments are absent is served like an empty argument array, so choosing one
    // code gives one row.
    EXPECT_EQ(f2->callv(QStringLiteral("F2GetData"), wrong[5]).elementCount(), 1);
}

TEST_F(ErpHost, DateAndPhraseWindows) {
    const DispatchPtr f2 = sub("Com_F2Window");
    QString label;
    bool accept = true;
    // The hook records the date label, selects row 1 of any lookup, and accepts or rejects every
    // dialog as accept says.
    setDialogHook([&](QDialog& d) {
        if (auto* dd = qobject_cast<DateDialog*>(&d)) label = dd->dateLabel();
        if (auto* l = qobject_cast<LookupDialog*>(&d)) l->selectRows({1});
        d.setResult(accept ? QDialog::Accepted : QDialog::Rejected);
        return true;
    });
    // The flag true asks for the label in the Republic of China era, whose year is the Gregorian
    // year minus 1911; the date itself comes back unchanged.
    EXPECT_EQ(f2->callv(QStringLiteral("ShowInputDay"), Variant::arrayOf({true, "20240131", "REVevi60"})).toString(), QStringLiteral("20240131"));
    EXPECT_EQ(label, QStringLiteral("民国113年01月31日"));
    // With false the label keeps the Gregorian year.
    EXPECT_EQ(f2->callv(QStringLiteral("ShowInputDay"), Variant::arrayOf({false, "20240131", "REVevi60"})).toString(), QStringLiteral("20240131"));
    EXPECT_EQ(label, QStringLiteral("2024年01月31日"));
    // An unreadable date starts at today.
    EXPECT_EQ(f2->callv(QStringLiteral("ShowInputDay"), Variant::arrayOf({false, "2024/13/01", "REVevi60"})).toString(),
              QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // The phrase window is a lookup; the hook selects row 1 and its text comes back.
    EXPECT_EQ(f2->callv(QStringLiteral("GetPhrase"), "796", "REVevi60", 0).toString(), QStringLiteral("依董事会决议转销"));
    accept = false;
    // A rejected date window answers with an empty string.
    EXPECT_EQ(f2->callv(QStringLiteral("ShowInputDay"), Variant::arrayOf({false, "20240131", "REVevi60"})).toString(), QString());
    // A bare string instead of the argument array is an error.
    EXPECT_THROW(f2->callv(QStringLiteral("ShowInputDay"), "20240131"), AutomationError);
}

TEST_F(ErpHost, HelpFileListAndTheRegisteredName) {
    // CallHelp records the request in helpRequests, its two elements joined with a semicolon.
    m_host->callv(QStringLiteral("CallHelp"), Variant::arrayOf({"QLR", "12440000"}));
    EXPECT_EQ(m_context->helpRequests, QStringList{QStringLiteral("QLR;12440000")});

    test::ScratchDir dir;
    // A file in the scratch folder, made the download folder for this test's context.
    dir.write(QStringLiteral("QLRP44S.so"), QByteArray("x"));
    m_context->settings.downloadDir = dir.path();
    // The name asked for in lower case still finds QLRP44S.so; the answer starts with <Modify> and
    // carries the path as it is spelled on disk.
    const QString answer = m_host->callv(QStringLiteral("GetFileList"), Variant::arrayOf({"qlrp44s.so"})).toString();
    EXPECT_TRUE(answer.startsWith(QStringLiteral("<Modify>"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("<Path>") + dir.file(QStringLiteral("QLRP44S.so")) + QStringLiteral("</Path>")));
    // A file that is not there gives an empty answer.
    EXPECT_EQ(m_host->callv(QStringLiteral("GetFileList"), Variant::arrayOf({"other.so"})).toString(), QString());
    // A name that climbs out of the download folder is an error.
    EXPECT_THROW(m_host->callv(QStringLiteral("GetFileList"), Variant::arrayOf({"../etc/passwd"})), AutomationError);

    // After registration the host object can be made by its registered name.
    registerHostObject(m_context);
    const DispatchPtr made = ObjectRegistry::instance().create(QStringLiteral("vantorworkcenter.manager"));
    // The object made by name answers messages like the host object itself.
    EXPECT_EQ(made->callv(QStringLiteral("GetMessage"), "R", "100235").toString(), QStringLiteral("页脚编号"));
}

// ---- Plug-ins -----------------------------------------------------------------------

TEST(PluginHost, RefusesWhatIsNotAPlugin) {
    // Each path fails at a different stage: the file is missing, it is not a library, or it is a
    // library without the GetController export.
    test::ScratchDir dir;
    const QString text = dir.write(QStringLiteral("QLRP97C.so"), QByteArray("not a library"));
    struct Case {
        QString path;
        const char* says;
    };
    const Case cases[] = {
        {dir.file(QStringLiteral("missing.so")), "does not exist"},
        {text, "cannot load"},
        {QStringLiteral(QLRP_TEST_NOEXPORT), "no export GetController"},
    };
    for (const Case& c : cases) {
        PluginHost host;
        EXPECT_FALSE(host.load(c.path));
        EXPECT_TRUE(host.errorText().contains(QLatin1String(c.says))) << host.errorText().toStdString();
        // After a failed load, execute() answers -1.
        EXPECT_EQ(host.execute(Variant(), Variant::arrayOf({"796", "REVevi60", "REVevi60", 0, ""})), -1);
    }
}

// Plug-in tests over the shared database of ErpHost.
class PluginRun : public ErpHost {
protected:
    // The five-element parameter array the plug-in receives; the first element is the user, which
    // the test plug-in also reads as an instruction, as THROW and NOFORM below show.
    Variant params(const char* user = "796") { return Variant::arrayOf({user, "REVevi60", "REVevi60", 0, ""}); }
};

TEST_F(PluginRun, EventsArriveInOrderAndTheResultIsReadOnDestroy) {
    PluginHost host;
    ASSERT_TRUE(host.load(QStringLiteral(QLRP_TEST_PLUGIN))) << host.errorText().toStdString();
    // Execute returns 0 and so far only the creation event has arrived; the form is not shown yet.
    EXPECT_EQ(host.execute(Variant(m_host), params()), 0);
    EXPECT_EQ(host.events(), QList<int>{kHostEventCreated});
    EXPECT_FALSE(host.isFormVisible());
    // A second Execute on the same form changes nothing.
    EXPECT_EQ(host.execute(Variant(m_host), params()), -1);

    host.setFormVisible(true);
    EXPECT_TRUE(host.isFormVisible());
    Variant info;
    // formInfo fills info; element 2 is the plug-in's program code.
    ASSERT_TRUE(host.formInfo(info));
    EXPECT_EQ(info[2].toString(), QStringLiteral("QLRP99"));
    // The plug-in reached the host object: its title is the host's message.
    EXPECT_TRUE(host.formWidget()->findChild<QWidget*>(QStringLiteral("lblTitle")) != nullptr);

    // Notify answers -1 for kind 1, which is not a data kind.
    EXPECT_EQ(host.notify(1, Variant::arrayOf({1})), -1);   // not a data kind
    EXPECT_EQ(host.notify(9, Variant::arrayOf({9})), 0);    // the test plug-in answers with 320
    // The packet [1, [true, null]] presses OK, which hides the form and ends it.
    EXPECT_EQ(host.setData(Variant::arrayOf({1, Variant::arrayOf({true, Variant()})})), 0);  // presses OK
    // The form is deleted through a posted deferred delete; running posted deletes makes the
    // destroy event and the result arrive before they are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.events(), (QList<int>{kHostEventCreated, kHostEventShow, kHostEventCustom, kHostEventHide, kHostEventDestroy}));
    EXPECT_TRUE(host.haveResult());
    EXPECT_EQ(host.resultCode(), 1);
    // "JOB:" followed by the text of ed05, which is empty here.
    EXPECT_EQ(host.resultData().toString(), QStringLiteral("JOB:"));
    EXPECT_TRUE(host.isFormFreed());
    // Once the form is freed, setData answers -1.
    EXPECT_EQ(host.setData(Variant::arrayOf({0})), -1);
}

TEST_F(PluginRun, FreeingTheControllerEndsALiveFormAndThrowingPluginsAreContained) {
    {
        PluginHost host;
        ASSERT_TRUE(host.load(QStringLiteral(QLRP_TEST_PLUGIN)));
        ASSERT_EQ(host.execute(Variant(m_host), params()), 0);
        // Releasing the controller with the form still live ends the form: the destroy event
        // follows the creation directly, and a result is still there.
        host.releaseController();
        EXPECT_EQ(host.events(), (QList<int>{kHostEventCreated, kHostEventDestroy}));
        EXPECT_TRUE(host.haveResult());
    }
    struct Case {
        const char* user;
        const char* says;
    };
    // User THROW makes the test plug-in throw and NOFORM makes it give no form; both must end in
    // -1 with the reason in errorText.
    const Case cases[] = {{"THROW", "failed on purpose"}, {"NOFORM", "frmBaseGeneClass"}};
    for (const Case& c : cases) {
        PluginHost host;
        ASSERT_TRUE(host.load(QStringLiteral(QLRP_TEST_PLUGIN)));
        EXPECT_EQ(host.execute(Variant(m_host), params(c.user)), -1);
        EXPECT_TRUE(host.errorText().contains(QLatin1String(c.says))) << host.errorText().toStdString();
        // Even after a failure the form is freed, not left behind.
        EXPECT_TRUE(host.isFormFreed());
    }
    // Each GetController call makes a controller of its own.
    auto lib = platform::loadLibrary(QStringLiteral(QLRP_TEST_PLUGIN));
    auto get = reinterpret_cast<GetControllerFn>(platform::findExport(lib, QLRP_GET_CONTROLLER_EXPORT));
    ASSERT_NE(get, nullptr);
    // The caller owns each controller returned; the two unique_ptrs delete them.
    std::unique_ptr<TDLLBaseController> a(get()), b(get());
    EXPECT_NE(a.get(), b.get());
    // A fresh controller has no form; ShowFormModal then answers 2.
    EXPECT_TRUE(a->IsFormFreed());
    EXPECT_EQ(a->ShowFormModal(), Variant(2));
}

// ---- Host data packets and the scripted mode ----------------------------------------

TEST(VariantJson, PacketsKeepKindsAndBounds) {
    // JSON numbers and booleans become plain variants; {"rows": ...} makes a two-dimensional
    // array, {"low": 1, "items": ...} an array with bounds starting at 1, {"null": true} a null
    // variant, JSON null an empty variant and {"date": ...} a date.
    const Variant packet = variantFromJson(QJsonDocument::fromJson(R"({"p": [1, [true, {"rows": [["sp01"], ["C00001"]]}],
        {"low": 1, "items": ["a", 2.5, null, {"null": true}]}, {"date": "2024-04-01T08:30:00"}]})").object().value(QStringLiteral("p")));
    EXPECT_EQ(packet[0], Variant(1));
    EXPECT_EQ(packet[1][1].dimCount(), 2);
    // The outer index of rows is the first dimension, so rows[1][0] is at(1, 0).
    EXPECT_EQ(packet[1][1].at(1, 0).toString(), QStringLiteral("C00001"));
    // Four items from low 1 give bounds 1..4.
    EXPECT_EQ(packet[2].bounds(1), (ArrayBounds{1, 4}));
    EXPECT_TRUE(packet[2][3].isEmpty());
    EXPECT_TRUE(packet[2][4].isNull());
    EXPECT_EQ(packet[3].type(), VarType::Date);
    // Converting to JSON and back gives an equal variant.
    EXPECT_EQ(variantFromJson(variantToJson(packet)), packet);

    // An unknown object key, a date that cannot be read, ragged rows and a fractional lower bound
    // are all refused.
    const char* const bad[] = {R"({"p": {"what": 1}})", R"({"p": {"date": "yesterday"}})", R"({"p": {"rows": [[1], [1, 2]]}})",
                               R"({"p": {"low": 1.5, "items": []}})"};
    for (const char* b : bad)
        EXPECT_THROW(variantFromJson(QJsonDocument::fromJson(b).object().value(QStringLiteral("p"))), VariantError) << b;
    // Arrays nested 100 deep are refused instead of followed.
    QByteArray deep = "{\"p\": " + QByteArray(100, '[') + QByteArray(100, ']') + "}";
    EXPECT_THROW(variantFromJson(QJsonDocument::fromJson(deep).object().value(QStringLiteral("p"))), VariantError);
}

// Runs the client under the offscreen platform with a missing registry file and returns its
// standard output parsed as a JSON object; a run that hangs past 60 s is killed, and a crash sets
// exitCode to -1.
QJsonObject runClient(const QStringList& args, int* exitCode) {
    QProcess p;
    // Separate channels keep standard error out of the JSON read from standard output.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QLRP_REGISTRY"), QStringLiteral("/nonexistent/registry.ini"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QLRP_CLIENT_EXE), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Output that is not a JSON object gives an empty object, which the expectations then reject.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

TEST(ScriptedMode, OpensAReportDumpsItTakesAScreenshotAndPressesOk) {
    test::ScratchDir dir;
    const QString db = QStringLiteral("sqlite:") + dir.file(QStringLiteral("Data/erp.sqlite3"));
    int code = 0;
    const QJsonObject out = runClient({QStringLiteral("--script"), QStringLiteral("--db"), db, QStringLiteral("--plugin-file"),
                                       QStringLiteral(QLRP_TEST_PLUGIN), QStringLiteral("--data"), QStringLiteral("[0, [true, null]]"),
                                       QStringLiteral("--dump"), dir.file(QStringLiteral("out/tree.json")), QStringLiteral("--screenshot"),
                                       dir.file(QStringLiteral("out/form.png")), QStringLiteral("--press"), QStringLiteral("btnOk"),
                                       QStringLiteral("--wait"), QStringLiteral("50")},
                                      &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.value(QStringLiteral("execute")).toInt(-9), 0);
    EXPECT_EQ(out.value(QStringLiteral("setData")).toInt(-9), 0);
    // The events arrive in this order; 304 comes last, as in the other scripted runs.
    EXPECT_EQ(out.value(QStringLiteral("events")).toArray(), (QJsonArray{256, 272, 288, 304}));
    EXPECT_EQ(out.value(QStringLiteral("resultCode")).toInt(), 1);
    // "JOB:" with nothing after it, since nothing was typed.
    EXPECT_EQ(out.value(QStringLiteral("resultData")).toString(), QStringLiteral("JOB:"));
    EXPECT_TRUE(out.value(QStringLiteral("errors")).toArray().isEmpty());

    const QJsonObject tree = QJsonDocument::fromJson(test::readFile(dir.file(QStringLiteral("out/tree.json"))).toUtf8()).object();
    EXPECT_EQ(tree.value(QStringLiteral("name")).toString(), QStringLiteral("frmQLRP99"));
    bool sawOk = false;
    for (const QJsonValue& c : tree.value(QStringLiteral("children")).toArray())
        if (c.toObject().value(QStringLiteral("name")) == QStringLiteral("btnOk")) {
            sawOk = true;
            EXPECT_EQ(c.toObject().value(QStringLiteral("text")).toString(), QStringLiteral("后台处理"));
            EXPECT_TRUE(c.toObject().value(QStringLiteral("visible")).toBool());
        }
    EXPECT_TRUE(sawOk);
    // More than 100 bytes shows that an image was written, not an empty file.
    EXPECT_GT(QFileInfo(dir.file(QStringLiteral("out/form.png"))).size(), 100);
}

// Given QLRP_PASSWORD the scripted mode signs in as --user first: a wrong password ends
// it before any plug-in is loaded, the right one opens the report.
TEST(ScriptedMode, SignsInWithAGivenPassword) {
    test::ScratchDir dir;
    const QString db = QStringLiteral("sqlite:") + dir.file(QStringLiteral("Data/erp.sqlite3"));
    for (const QString& password : {QStringLiteral("not-it"), QStringLiteral("revevi60")}) {
        SCOPED_TRACE(password.toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QLRP_REGISTRY"), QStringLiteral("/nonexistent/registry.ini"));
        env.insert(QStringLiteral("QLRP_PASSWORD"), password);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QLRP_CLIENT_EXE),
                {QStringLiteral("--script"), QStringLiteral("--db"), db, QStringLiteral("--plugin-file"), QStringLiteral(QLRP_TEST_PLUGIN),
                 QStringLiteral("--data"), QStringLiteral("[0, [true, null]]"), QStringLiteral("--press"), QStringLiteral("btnOk"),
                 QStringLiteral("--wait"), QStringLiteral("50")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QJsonObject out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        // The first password is refused; only the second opens the report.
        const bool right = password == QLatin1String("revevi60");
        // A wrong password ends the run with exit code 2 and no plug-in executed (-1).
        EXPECT_EQ(p.exitCode(), right ? 0 : 2);
        EXPECT_EQ(out.value(QStringLiteral("execute")).toInt(-9), right ? 0 : -1);
        if (!right)
            EXPECT_TRUE(out.value(QStringLiteral("errors")).toArray().at(0).toString().contains(QLatin1String("wrong password")));
    }
}

// A step script as support writes one: type a code, ask the lookup with F2 and take a
// row, open the report again in the same process, close with OK. Every step reports ok,
// the lookup window is in the log, and the result is the second dialog's.
TEST(ScriptedMode, StepsDriveTheDialogAndReopenIt) {
    test::ScratchDir dir;
    // %1 is replaced by the scratch folder so the screenshots and the dump land there.
    const QString steps = dir.write(QStringLiteral("steps.json"), QStringLiteral(R"([
        {"focus": "ed05"}, {"text": "RM"}, {"key": "Backspace"},
        {"set": "ed05.Text", "value": "XYZ"},
        {"lookup": ["USD"], "screenshot": "%1/lookup.png"}, {"key": "F2"},
        {"dump": "%1/first.json"},
        {"reopen": true},
        {"lookup": ["NTD"]}, {"focus": "ED05"}, {"key": "F2"},
        {"screenshot": "%1/second.png"},
        {"close": "OK"}
    ])").arg(dir.path()));
    int code = -1;
    const QJsonObject out = runClient({QStringLiteral("--script"), QStringLiteral("--db"), QStringLiteral("sqlite:") + dir.file(QStringLiteral("erp.sqlite3")),
                                       QStringLiteral("--plugin-file"), QStringLiteral(QLRP_TEST_PLUGIN), QStringLiteral("--steps"), steps,
                                       QStringLiteral("--wait"), QStringLiteral("20")},
                                      &code);
    const QJsonArray results = out.value(QStringLiteral("steps")).toArray();
    // 13 steps, one result each.
    ASSERT_EQ(results.size(), 13) << QJsonDocument(out).toJson().toStdString();
    for (const QJsonValue& r : results)
        EXPECT_TRUE(r.toObject().value(QStringLiteral("ok")).toBool()) << QJsonDocument(r.toObject()).toJson().toStdString();
    EXPECT_EQ(code, 0);
    // Step 3's set reports the value now in ed05.
    EXPECT_EQ(results.at(3).toObject().value(QStringLiteral("now")).toString(), QStringLiteral("XYZ"));
    // The reopen step executes the plug-in again and reports 0.
    EXPECT_EQ(results.at(7).toObject().value(QStringLiteral("execute")).toInt(-9), 0);
    const QJsonArray events = out.value(QStringLiteral("events")).toArray();
    // Two dialogs were opened and both ended: 256 and 304 each appear twice.
    EXPECT_EQ(std::count(events.begin(), events.end(), QJsonValue(256)), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), QJsonValue(304)), 2);
    EXPECT_EQ(events.last().toInt(), 304);
    EXPECT_EQ(out.value(QStringLiteral("resultCode")).toInt(), 1);
    // The result is the second dialog's: NTD came from its lookup, although its focus step spelled
    // the name ED05 in capitals.
    EXPECT_EQ(out.value(QStringLiteral("resultData")).toString(), QStringLiteral("JOB:NTD"));
    const QJsonArray windows = out.value(QStringLiteral("windows")).toArray();
    // One window entry per lookup answered, two in all.
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(windows.at(0).toString().contains(QLatin1String("answered with USD")));
    // The first dialog, dumped before it went, held the typed text and then the lookup's.
    const QString first = test::readFile(dir.file(QStringLiteral("first.json")));
    // The first dialog's dump holds USD, the lookup's answer, in place of the typed text.
    EXPECT_TRUE(first.contains(QLatin1String("\"text\": \"USD\""))) << first.toStdString();
    EXPECT_GT(QFileInfo(dir.file(QStringLiteral("second.png"))).size(), 100);
    EXPECT_GT(QFileInfo(dir.file(QStringLiteral("lookup.png"))).size(), 100);
}

// The dialog's own modal windows (an input form, a Yes/No message) are answered from the
// queue in order; one without an answer is cancelled, and an answer that does not fit
// its window or that no window asks for fails the step that queued it.
TEST(ScriptedMode, StepsAnswerTheDialogsOwnModalWindows) {
    test::ScratchDir dir;
    const QString steps = dir.write(QStringLiteral("steps.json"), QByteArray(R"([
        {"focus": "ed05"},
        {"input": "ABC"}, {"key": "F3"},
        {"key": "F3"},
        {"message": "No"}, {"key": "F4"},
        {"message": "Maybe"}, {"key": "F4"},
        {"form": "Cancel", "fill": {"Value.Text": "zzz"}}, {"key": "F3"},
        {"form": "OK", "fill": {"value.text": "DEF"}}, {"key": "F3"},
        {"input": "never"},
        {"close": "OK"}
    ])"));
    int code = -1;
    const QJsonObject out = runClient({QStringLiteral("--script"), QStringLiteral("--db"), QStringLiteral("sqlite:") + dir.file(QStringLiteral("erp.sqlite3")),
                                       QStringLiteral("--plugin-file"), QStringLiteral(QLRP_TEST_PLUGIN), QStringLiteral("--steps"), steps,
                                       QStringLiteral("--wait"), QStringLiteral("20")},
                                      &code);
    const QString text = QString::fromUtf8(QJsonDocument(out).toJson());
    const QJsonArray results = out.value(QStringLiteral("steps")).toArray();
    // 14 steps, one result each.
    ASSERT_EQ(results.size(), 14) << text.toStdString();
    for (int i = 0; i < 14; ++i) {
        // Step 6 gives an answer the Yes/No window lacks, and step 12 queues an answer no window
        // asks for; all other steps succeed.
        const bool fails = i == 6 || i == 12;
        EXPECT_EQ(results.at(i).toObject().value(QStringLiteral("ok")).toBool(), !fails) << i << text.toStdString();
    }
    EXPECT_TRUE(results.at(6).toObject().value(QStringLiteral("error")).toString().contains(QLatin1String("no button \"Maybe\"")));
    EXPECT_TRUE(results.at(12).toObject().value(QStringLiteral("error")).toString().contains(QLatin1String("no window asked")));
    // Exit code 1 when the run ended but not every step succeeded.
    EXPECT_EQ(code, 1);
    // ABC from the input form, NO twice (the unfitting answer falls back to No), the
    // cancelled form keeps it, the last form gives DEF.
    EXPECT_EQ(out.value(QStringLiteral("resultData")).toString(), QStringLiteral("JOB:DEF"));
    const QJsonArray windows = out.value(QStringLiteral("windows")).toArray();
    // Six windows, in the order the keys opened them; the second F3 found no queued answer and was
    // cancelled.
    ASSERT_EQ(windows.size(), 6) << text.toStdString();
    EXPECT_TRUE(windows.at(0).toString().contains(QLatin1String("\"ABC\"")));
    EXPECT_TRUE(windows.at(1).toString().contains(QLatin1String("cancelled")));
    EXPECT_TRUE(windows.at(2).toString().contains(QStringLiteral("删除这个币种?\": No")));
    EXPECT_TRUE(windows.at(3).toString().contains(QLatin1String("\"Maybe\" is not there")));
    EXPECT_TRUE(windows.at(4).toString().contains(QLatin1String("pressed Cancel")));
    EXPECT_TRUE(windows.at(5).toString().contains(QLatin1String("pressed OK")));
}

// Steps that cannot be done fail one by one with a reason; the run goes on, nothing
// crashes, and the exit code says that not everything succeeded.
TEST(ScriptedMode, StepsThatCannotBeDoneFailWithAReason) {
    test::ScratchDir dir;
    struct Case {
        const char* step;
        const char* says;  // empty: the step succeeds
    };
    // An empty reason means the step is expected to succeed; each other step must fail with that
    // text in its error.
    const Case cases[] = {
        {R"({"jump": "high"})", "unknown step"},
        {R"({"press": "btnOk", "focus": "ed05"})", "one thing"},
        {R"("btnOk")", "JSON object"},
        {R"({"press": "btnNothing"})", "no component \"btnNothing\""},
        {R"({"set": "ed05.Colour", "value": 1})", "no property \"Colour\""},
        {R"({"set": "ed05", "value": 1})", "names no property"},
        {R"({"set": "ed05.Text"})", "give the value"},
        {R"({"key": "Hyperspace"})", "unknown key"},
        {R"({"text": 5})", "JSON text"},
        {R"({"text": ["C00001"]})", "JSON text"},
        {R"({"select": "ed05", "item": "A"})", "not a list"},
        {R"({"page": 1})", "no pages"},
        {R"({"date": "20240230"})", "not a date"},
        {R"({"message": "Yes"})", "no window asked"},
        {R"({"lookup": ["NOPE"]})", "has no row NOPE"},
        {R"({"focus": "ed05"})", ""},
        {R"({"key": "F2"})", ""},
        {R"({"close": "Later"})", "close with"},
        {R"({"close": "Cancel"})", ""},
        {R"({"press": "btnOk"})", "dialog is closed"},
    };
    QStringList steps;
    for (const Case& c : cases) steps << QString::fromUtf8(c.step);
    // The steps are joined into one JSON array file, in the table's order.
    const QString file = dir.write(QStringLiteral("steps.json"), QLatin1Char('[') + steps.join(QLatin1Char(',')) + QLatin1Char(']'));
    int code = -1;
    const QJsonObject out = runClient({QStringLiteral("--script"), QStringLiteral("--db"), QStringLiteral("sqlite:") + dir.file(QStringLiteral("erp.sqlite3")),
                                       QStringLiteral("--plugin-file"), QStringLiteral(QLRP_TEST_PLUGIN), QStringLiteral("--steps"), file,
                                       QStringLiteral("--wait"), QStringLiteral("20")},
                                      &code);
    // Some steps failed, so the exit code is 1 although the plug-in ran (execute 0).
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out.value(QStringLiteral("execute")).toInt(-9), 0);
    // The dialog was closed with Cancel, giving result code 2.
    EXPECT_EQ(out.value(QStringLiteral("resultCode")).toInt(), 2);
    const QJsonArray results = out.value(QStringLiteral("steps")).toArray();
    ASSERT_EQ(results.size(), qsizetype(std::size(cases))) << QJsonDocument(out).toJson().toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QJsonObject r = results.at(qsizetype(i)).toObject();
        const QString says = QString::fromUtf8(cases[i].says);
        EXPECT_EQ(r.value(QStringLiteral("ok")).toBool(), says.isEmpty()) << cases[i].step;
        // For steps that succeed the expected text is empty, which every error text contains.
        EXPECT_TRUE(r.value(QStringLiteral("error")).toString().contains(says))
            << cases[i].step << " -> " << r.value(QStringLiteral("error")).toString().toStdString();
    }
    int code2 = -1;
    // A steps file holding an object rather than an array ends the run with exit code 2 and says
    // so.
    const QJsonObject notArray = runClient({QStringLiteral("--script"), QStringLiteral("--db"), QStringLiteral("sqlite:") + dir.file(QStringLiteral("erp.sqlite3")),
                                            QStringLiteral("--plugin-file"), QStringLiteral(QLRP_TEST_PLUGIN), QStringLiteral("--steps"),
                                            dir.write(QStringLiteral("bad.json"), QByteArray("{\"press\": 1}"))},
                                           &code2);
    EXPECT_EQ(code2, 2);
    EXPECT_TRUE(QJsonDocument(notArray).toJson().contains("not a JSON array"));
}

TEST(ScriptedMode, BadInputGivesErrorsNotCrashes) {
    test::ScratchDir dir;
    const QString db = QStringLiteral("sqlite:") + dir.file(QStringLiteral("erp.sqlite3"));
    struct Case {
        QStringList args;
        const char* says;
    };
    // Each case adds its own arguments to the common ones and names a text the errors must
    // contain.
    const Case cases[] = {
        {{QStringLiteral("--plugin-file"), dir.file(QStringLiteral("none.so"))}, "does not exist"},
        {{QStringLiteral("--plugin-file"), QStringLiteral(QLRP_TEST_NOEXPORT)}, "GetController"},
        {{QStringLiteral("--plugin-file"), QStringLiteral(QLRP_TEST_PLUGIN), QStringLiteral("--data"), QStringLiteral("[1, ")}, "not JSON"},
        {{QStringLiteral("--plugin-file"), QStringLiteral(QLRP_TEST_PLUGIN), QStringLiteral("--user"), QStringLiteral("THROW")}, "failed on purpose"},
        {{QStringLiteral("--plugin-file"), QStringLiteral(QLRP_TEST_PLUGIN), QStringLiteral("--press"), QStringLiteral("btnNothing")}, "no component"},
        // A program code that climbs out of the plug-in folder to a library that is there.
        {{QStringLiteral("--plugin-dir"), dir.file(QStringLiteral("lib/plugins")), QStringLiteral("--program"), QStringLiteral("../../X1")},
         "not a program code"},
        {{QStringLiteral("--plugin-dir"), dir.file(QStringLiteral("lib/plugins")), QStringLiteral("--program"), QStringLiteral("/tmp/X1")},
         "not a program code"},
    };
    // The plug-in folder exists but is empty.
    QDir().mkpath(dir.file(QStringLiteral("lib/plugins")));
    // The copy lies outside the plug-in folder: lib/plugins/../../X1 would reach <scratch>/X1, and
    // with the suffix <scratch>/X1C.so, which exists, so the refusal must come from the form of
    // the code, not a missing file.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QLRP_TEST_PLUGIN), dir.file(QStringLiteral("X1C.so"))));
    for (const Case& c : cases) {
        int code = 0;
        const QJsonObject out = runClient(QStringList{QStringLiteral("--script"), QStringLiteral("--db"), db, QStringLiteral("--wait"),
                                                      QStringLiteral("20")} + c.args,
                                          &code);
        // An exit code of 0 or more means the client exited normally instead of crashing.
        EXPECT_GE(code, 0) << c.says;  // exited, did not crash
        const QString errors = QString::fromUtf8(QJsonDocument(out.value(QStringLiteral("errors")).toArray()).toJson());
        // The expected reason is looked for in the errors array of the output.
        EXPECT_TRUE(errors.contains(QLatin1String(c.says))) << c.says << ": " << errors.toStdString();
    }
}

}  // namespace
