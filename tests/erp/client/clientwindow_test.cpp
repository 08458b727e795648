// The client's main window driven as a user drives it, under the offscreen platform:
// sign in, open the bad-debt report from the menu (QLRP44C.so loaded with dlopen), close
// the dialog with Escape or Cancel, and read what the window's event log says.

#include "dataaccess/signin.h"
#include "erp/appserver/storage.h"
#include "erp/client/clientwindow.h"
#include "erp/client/hostobject.h"
#include "erp/client/scriptrunner.h"
#include "erp/database/erpdatabase.h"
#include "testsupport.h"
#include "vcl/forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace qlrp;
using namespace qlrp::erp;

namespace {

// An installation whose client profile runs the application server in process, with
// the dialog's language files.
void writeInstallation(const test::ScratchDir& dir) {
    dir.write(QStringLiteral("registry.ini"),
              QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nClientPath=%1/client/\nProfileType=0\n").arg(dir.path()));
    dir.write(QStringLiteral("client/DrovaneC.ini"),
              QStringLiteral("[Client Components]\nLangType=CHS\n[CodePage]\nUICodePage=936\nDBCodePage=936\n"
                             "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n"));
    const QString src = test::sourceDir() + QStringLiteral("/data/MultiLanguage/CHS");
    QDir().mkpath(dir.file(QStringLiteral("client/MultiLanguage/CHS")));
    for (const QString& f : QDir(src).entryList({QStringLiteral("*.Lng")}, QDir::Files))
        QFile::copy(src + QLatin1Char('/') + f, dir.file(QStringLiteral("client/MultiLanguage/CHS/") + f));
}

// That installation in a scratch folder with the environment pointing at it, and the ERP
// database (demo company created on first open) the client works on.
struct Installation {
    test::ScratchDir dir;
    test::EnvGuard registry{"QLRP_REGISTRY", dir.file(QStringLiteral("registry.ini"))};
    test::EnvGuard server{"QLRP_APPSERVER_DB", QStringLiteral("sqlite:") + dir.file(QStringLiteral("Data/appserver.sqlite3"))};
    test::EnvGuard serverLib{"QLRP_APPSERVER_LIBRARY", QStringLiteral(QLRP_APPSERVER_LIB)};
    std::shared_ptr<ErpDatabase> db;
    Installation() {
        writeInstallation(dir);
        appserver::StorageConfig c;
        c.engine = appserver::StorageConfig::Engine::SQLite;
        c.sqlitePath = dir.file(QStringLiteral("Data/erp.sqlite3"));
        db = std::make_shared<ErpDatabase>(c);
    }
};

QWidget* topLevelNamed(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

template <typename F>
bool waitFor(F&& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        letEventsRun(20);
    }
    return true;
}

void typeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

TEST(ClientWindow, SignInOpenTheBadDebtReportFromTheMenuAndCloseIt) {
    Installation inst;
    const auto& db = inst.db;
    auto context = makeHostContext(db);
    // Nobody answers here: a message dialog of the report would be a fault, so it is
    // recorded and cancelled instead of waiting.
    QStringList messages;
    const vcl::ModalHook previous = vcl::SetModalHook([&](TForm* f) {
        messages << f->windowTitle();
        return vcl::mrCancel;
    });

    // Sign in: an unknown user is refused in the dialog, the demo user gets in.
    SignInDialog signIn(db, SignIn{});
    signIn.show();
    auto* user = signIn.findChild<QLineEdit*>(QStringLiteral("edUser"));
    auto* buttons = signIn.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(user && buttons);
    typeInto(user, QStringLiteral("nobody"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_NE(signIn.result(), QDialog::Accepted);
    EXPECT_TRUE(signIn.findChild<QLabel*>(QStringLiteral("lblProblem"))->text().contains(QLatin1String("nobody")));
    typeInto(user, QStringLiteral("796"));
    typeInto(signIn.findChild<QLineEdit*>(QStringLiteral("edPassword")), QStringLiteral("revevi60"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    ASSERT_EQ(signIn.result(), QDialog::Accepted);

    ClientWindow window(context, signIn.signIn(), QFileInfo(QStringLiteral(QLRP_PLUGIN_FILE)).absolutePath());
    window.show();
    QAction* entry = nullptr;
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* a : menu->menu() ? menu->menu()->actions() : QList<QAction*>{})
            if (a->text().startsWith(QLatin1String("QLRP44"))) entry = a;
    ASSERT_TRUE(entry);

    auto* logView = window.findChild<QPlainTextEdit*>(QStringLiteral("edLog"));
    ASSERT_TRUE(logView);
    // Twice from the menu: closed with Escape, then with the Cancel button; each time the
    // report's library is loaded anew and the host hears the dialog go, cancelled (2).
    for (const bool escape : {true, false}) {
        const qsizetype start = logView->toPlainText().size();
        entry->trigger();
        QPointer<QWidget> dialog;
        ASSERT_TRUE(waitFor([&] { return (dialog = topLevelNamed(QStringLiteral("frmQLRP44"))) != nullptr; }))
            << logView->toPlainText().toStdString();
        if (escape) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog.data(), Qt::Key_Escape);
        } else {
            auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("btnCancel"));
            ASSERT_TRUE(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        EXPECT_TRUE(waitFor([&] { return dialog.isNull(); })) << (escape ? "Escape" : "Cancel");

        const QString log = logView->toPlainText().mid(start);
        qsizetype at = 0;
        for (const char* line : {"事件 256", "Execute 返回 0", "事件 272", "事件 304", "ResultCode 2"}) {
            const qsizetype found = log.indexOf(QString::fromUtf8(line), at);
            EXPECT_GE(found, at) << line << " in:\n" << log.toStdString();
            if (found >= 0) at = found;
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    vcl::SetModalHook(previous);
}


// The first node named `name` in a dumped component tree.
QJsonObject node(const QJsonObject& tree, const QString& name) {
    if (tree.value(QStringLiteral("name")).toString() == name) return tree;
    for (const QJsonValue& c : tree.value(QStringLiteral("children")).toArray())
        if (QJsonObject found = node(c.toObject(), name); !found.isEmpty()) return found;
    return {};
}

// A step script against the real dialog: lookups and the date window answered through
// F2, a message answered while a wrong currency is refused, pages changed, and the dump
// reaching the page that is not shown.
// The demo password lets the user in and signs the process in as that user; wrong
// passwords are refused, and from the second one in a row OK waits before it tries again.
TEST(ClientWindow, SignInChecksThePasswordAndSlowsDownRepeatedFailures) {
    Installation inst;
    ClearClientSignIn();
    SignInDialog signIn(inst.db, SignIn{});
    signIn.show();
    auto* password = signIn.findChild<QLineEdit*>(QStringLiteral("edPassword"));
    auto* problem = signIn.findChild<QLabel*>(QStringLiteral("lblProblem"));
    QPushButton* ok = signIn.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_TRUE(password && problem && ok);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    auto tryPassword = [&](const QString& text) {
        typeInto(password, text);
        signIn.accept();  // as OK does, also while the button waits
    };
    tryPassword(QStringLiteral("guess-1"));
    EXPECT_NE(signIn.result(), QDialog::Accepted);
    EXPECT_TRUE(ok->isEnabled()) << "one typing error costs nothing";
    tryPassword(QStringLiteral("revevi60-admin"));
    EXPECT_NE(signIn.result(), QDialog::Accepted) << "DS's password is not 796's";
    EXPECT_FALSE(ok->isEnabled());
    QElapsedTimer waited;
    waited.start();
    tryPassword(QStringLiteral("revevi60"));
    EXPECT_NE(signIn.result(), QDialog::Accepted) << "not even the right password while OK waits";
    EXPECT_FALSE(CurrentClientSignIn().has_value());
    ASSERT_TRUE(waitFor([&] { return ok->isEnabled(); }, 5000));
    EXPECT_GE(waited.elapsed(), 1500);
    tryPassword(QStringLiteral("revevi60"));
    ASSERT_EQ(signIn.result(), QDialog::Accepted) << problem->text().toStdString();
    ASSERT_TRUE(CurrentClientSignIn().has_value());
    EXPECT_EQ(CurrentClientSignIn()->user, "796");
    EXPECT_FALSE(CurrentClientSignIn()->administrator);
    ClearClientSignIn();
}

TEST(ScriptedDialog, StepsFillTheBadDebtConditionsAndAnswerItsWindows) {
    Installation inst;
    const test::ScratchDir& dir = inst.dir;
    auto context = makeHostContext(inst.db);

    ScriptOptions o;
    o.pluginPath = QStringLiteral(QLRP_PLUGIN_FILE);
    o.waitMs = 30;
    const QString before = dir.file(QStringLiteral("before.json")), after = dir.file(QStringLiteral("after.json"));
    o.steps = QJsonDocument::fromJson(QStringLiteral(R"([
        {"dump": "%1"},
        {"focus": "sp01.BeginEdit"}, {"lookup": ["C00001"]}, {"key": "F2"},
        {"focus": "sp04.EndEdit"}, {"date": "20241231"}, {"key": "F2"},
        {"focus": "ed05"}, {"text": "XYZ"}, {"message": "OK"}, {"focus": "sp02.BeginEdit"},
        {"set": "ed05.Text", "value": ""},
        {"page": 1}, {"page": 7},
        {"dump": "%2"},
        {"close": "Cancel"}
    ])").arg(before, after).toUtf8()).array();
    ASSERT_EQ(o.steps.size(), 16);
    const QJsonObject out = runScript(o, Variant(createHostObject(context)));
    const QString text = QString::fromUtf8(QJsonDocument(out).toJson());

    const QJsonArray steps = out.value(QStringLiteral("steps")).toArray();
    ASSERT_EQ(steps.size(), 16) << text.toStdString();
    for (int i = 0; i < 16; ++i) {
        const QJsonObject s = steps.at(i).toObject();
        // Leaving a wrong currency brings the focus back to it; page 7 does not exist.
        const bool shouldFail = i == 10 || i == 13;
        EXPECT_EQ(s.value(QStringLiteral("ok")).toBool(), !shouldFail) << QJsonDocument(s).toJson().toStdString();
    }
    EXPECT_TRUE(steps.at(10).toObject().value(QStringLiteral("error")).toString().contains(QLatin1String("did not take the focus")));
    EXPECT_EQ(steps.at(12).toObject().value(QStringLiteral("now")).toString(), QStringLiteral("tsOption2"));
    EXPECT_EQ(out.value(QStringLiteral("resultCode")).toInt(), 2);
    EXPECT_TRUE(scriptSucceeded(out) == false);

    const QJsonArray windows = out.value(QStringLiteral("windows")).toArray();
    ASSERT_EQ(windows.size(), 3) << text.toStdString();
    EXPECT_TRUE(windows.at(0).toString().contains(QLatin1String("answered with C00001")));
    EXPECT_TRUE(windows.at(1).toString().contains(QLatin1String("20241231")));
    EXPECT_TRUE(windows.at(2).toString().startsWith(QLatin1String("message"))) << windows.at(2).toString().toStdString();

    // Before: the print date on the system page is listed though that page is not shown.
    const QJsonObject first = QJsonDocument::fromJson(test::readFile(before).toUtf8()).object();
    const QJsonObject printDate = node(first, QStringLiteral("edPrintDate"));
    EXPECT_EQ(printDate.value(QStringLiteral("page")).toString(), QStringLiteral("tsOption2"));
    EXPECT_FALSE(printDate.value(QStringLiteral("showing")).toBool());
    EXPECT_TRUE(printDate.value(QStringLiteral("visible")).toBool());
    EXPECT_EQ(node(first, QStringLiteral("sp01")).value(QStringLiteral("mode")).toString(), QStringLiteral("range"));
    // After: the answers stand in the panels.
    const QJsonObject last = QJsonDocument::fromJson(test::readFile(after).toUtf8()).object();
    const QJsonObject sp01 = node(last, QStringLiteral("sp01")).value(QStringLiteral("values")).toObject();
    EXPECT_EQ(sp01.value(QStringLiteral("begin")).toString(), QStringLiteral("C00001"));
    const QString end = node(last, QStringLiteral("sp04")).value(QStringLiteral("values")).toObject().value(QStringLiteral("end")).toString();
    EXPECT_TRUE(end.contains(QLatin1String("2024")) && end.contains(QLatin1String("31"))) << end.toStdString();
}

// Asking for the page already shown is done, not refused; so is going back to it.
TEST(ScriptedDialog, ThePageAlreadyShownIsNoRefusal) {
    Installation inst;
    auto context = makeHostContext(inst.db);
    ScriptOptions o;
    o.pluginPath = QStringLiteral(QLRP_PLUGIN_FILE);
    o.waitMs = 30;
    o.steps = QJsonDocument::fromJson(QByteArrayLiteral(R"([
        {"page": 0}, {"page": 1}, {"page": 1}, {"page": "tsOption2"}, {"page": 0}, {"close": "Cancel"}
    ])")).array();
    const QJsonObject out = runScript(o, Variant(createHostObject(context)));
    const QJsonArray steps = out.value(QStringLiteral("steps")).toArray();
    ASSERT_EQ(steps.size(), 6) << QJsonDocument(out).toJson().toStdString();
    const char* const now[] = {"tsOption1", "tsOption2", "tsOption2", "tsOption2", "tsOption1", nullptr};
    for (int i = 0; i < 6; ++i) {
        const QJsonObject s = steps.at(i).toObject();
        EXPECT_TRUE(s.value(QStringLiteral("ok")).toBool()) << QJsonDocument(s).toJson().toStdString();
        if (now[i]) {
            EXPECT_EQ(s.value(QStringLiteral("now")).toString(), QString::fromLatin1(now[i])) << i;
        }
    }
}

}  // namespace
