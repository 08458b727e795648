// QLRP44S.so as a caller meets it: loaded by name, one export, a controller per call
// whose operations sit in their slots, errors as texts.

#include "core/platform.h"
#include "counterpart_support.h"
#include "erp/counterpart/svrbasectrller.h"
#include "erp/database/erpdatabase.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

using namespace qlrp;
using namespace qlrp::test;

namespace {

// Loads the counterpart library for one test and frees it when the test ends; controllers from it
// are declared after it in each test, so they are destroyed before the library is unloaded.
struct Library {
    // Stays null when the library cannot be loaded, which the test asserts before asking for a
    // controller.
    platform::LibraryHandle handle = platform::loadLibrary(QStringLiteral(QLRP_COUNTERPART_FILE));
    ~Library() { platform::freeLibrary(handle); }
    std::unique_ptr<TSvrBaseController> controller() const {
        // The export is looked up again on every call; a missing export gives a null function
        // pointer.
        auto get = reinterpret_cast<GetSvrControllerFn>(platform::findExport(handle, QLRP_GET_SVR_CONTROLLER_EXPORT));
        // Each call makes a new controller owned by the caller; a missing export yields an empty
        // pointer rather than a call through null.
        return std::unique_ptr<TSvrBaseController>(get ? get() : nullptr);
    }
};

}  // namespace

TEST(CounterpartModule, ExportsGetSvrControllerAlone) {
    QProcess nm;
    // Lists only the symbols the shared object defines in its dynamic table, so imported ones
    // cannot appear; needs nm on the path.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(QLRP_COUNTERPART_FILE)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList global;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A defined symbol prints as address, type letter and name; an upper-case type letter
        // marks a global symbol, so local ones are dropped.
        if (parts.size() == 3 && parts[1].at(0).isUpper()) global << parts[2];
    }
    EXPECT_EQ(global, QStringList{QStringLiteral("GetSvrController")});
}

TEST(CounterpartModule, RunsARequestAndRefusesABadOneWithAText) {
    ScratchDir dir;
    const QString db = dir.file(QStringLiteral("demo.sqlite3"));
    { erp::ErpDatabase make(appserver::StorageConfig::fromSpec(QStringLiteral("sqlite:") + db)); }
    Library lib;
    ASSERT_TRUE(lib.handle);
    auto c = lib.controller();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->SetOption(QStringLiteral("Database"), Variant(QStringLiteral("sqlite:") + db)));
    EXPECT_TRUE(c->SetOption(QStringLiteral("OUTPUTDIR"), Variant(dir.file(QStringLiteral("out")))));
    EXPECT_TRUE(c->SetOption(QStringLiteral("outputs"), Variant(2)));
    // The outputs option takes a number: a text value is refused, and so is a key the controller
    // does not know.
    EXPECT_FALSE(c->SetOption(QStringLiteral("outputs"), Variant(QStringLiteral("all"))));
    EXPECT_FALSE(c->SetOption(QStringLiteral("colour"), Variant(1)));

    // A full request has twelve elements, so a three-element array is refused and the error text
    // names the index range it expected.
    EXPECT_EQ(c->Execute(Variant::arrayOf({1, 2, 3})), -1);
    EXPECT_TRUE(c->ErrorText().contains(QStringLiteral("0..11"))) << c->ErrorText();
    EXPECT_EQ(c->Execute(Variant()), -1);
    EXPECT_FALSE(c->ErrorText().isEmpty());

    Variant values = conditionValues();
    // Index 5 of the condition values is the currency.
    values.at(5) = Variant(QStringLiteral("JPY"));
    EXPECT_EQ(c->Execute(reportRequest(values)), 0) << c->ErrorText();
    EXPECT_TRUE(c->ErrorText().isEmpty());
    // File names join a fixed prefix with request element 8; outputs 2 added the HTML file next to
    // the summary and spreadsheet.
    EXPECT_EQ(QDir(dir.file(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("QLRP44_202404010001.html"), QStringLiteral("QLRP44_202404010001.json"),
                           QStringLiteral("QLRP44_202404010001.xlsx")}));

    // A Big5 interface: the data in traditional characters through the translator library.
    values.at(5) = Variant(QStringLiteral("EUR"));
    // A differently cased spelling of the output-directory key is accepted too, and the same
    // controller then writes into the new folder.
    EXPECT_TRUE(c->SetOption(QStringLiteral("OutputDir"), Variant(dir.file(QStringLiteral("cht")))));
    // The last request element is the code page; 950 asks for the output in traditional
    // characters.
    EXPECT_EQ(c->Execute(reportRequest(values, QStringLiteral("950"))), 0) << c->ErrorText();
    const QString cht = readFile(dir.file(QStringLiteral("cht/QLRP44_202404010001.html")));
    EXPECT_TRUE(cht.contains(QStringLiteral("壞賬明細表")));
    EXPECT_TRUE(cht.contains(QStringLiteral("瑞維精密機械股份有限公司"))) << "the company's name converted";
    EXPECT_TRUE(cht.contains(QStringLiteral("業務")));
    EXPECT_FALSE(cht.contains(QStringLiteral("业务")));

    // A second controller keeps nothing of the first: no database set, none in the profile.
    auto other = lib.controller();
    ASSERT_TRUE(other);
    // The environment points at a database file that does not exist: a controller falling back to
    // it fails with the expected text, while one that had kept the first controller's database
    // would have succeeded.
    EnvGuard noDb("QLRP_APPSERVER_DB", QStringLiteral("sqlite:") + dir.file(QStringLiteral("missing.sqlite3")));
    EnvGuard out("QLRP_REPORT_DIR", dir.file(QStringLiteral("out2")));
    EXPECT_EQ(other->Execute(reportRequest(values)), -1);
    EXPECT_TRUE(other->ErrorText().contains(QStringLiteral("does not exist"))) << other->ErrorText();
}
