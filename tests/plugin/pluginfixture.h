#pragma once

// An installation in a scratch folder (registry file, client profile pointing at the
// in-process application server, the language files), the demo ERP database and the
// host object over it; message and host windows answered without a person.

#include "core/automation.h"
#include "erp/appserver/storage.h"
#include "erp/client/hostobject.h"
#include "erp/client/hostwindows.h"
#include "erp/database/erpdatabase.h"
#include "plugin/host/dllrpctrller.h"
#include "plugin/report/qlrp44cf.h"
#include "testsupport.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace qlrp::test {

inline void writeInstallation(const ScratchDir& dir, const QString& hosts, const QString& uiCodePage = QStringLiteral("936")) {
    dir.write(QStringLiteral("registry.ini"),
              QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nClientPath=%1/client/\nProfileType=0\n").arg(dir.path()));
    QString ini = QStringLiteral("[Client Components]\nLangType=CHS\n[CodePage]\nUICodePage=%1\nDBCodePage=936\n").arg(uiCodePage);
    if (!hosts.isEmpty()) ini += QStringLiteral("[Server Information]\nComputerName=%1\nServerPort=211\n").arg(hosts);
    dir.write(QStringLiteral("client/DrovaneC.ini"), ini);
    const QString src = sourceDir() + QStringLiteral("/data/MultiLanguage");
    for (const QString& lang : {QStringLiteral("CHS"), QStringLiteral("CHT"), QStringLiteral("ENG")}) {
        QDir().mkpath(dir.file(QStringLiteral("client/MultiLanguage/") + lang));
        for (const QString& f : QDir(src + QLatin1Char('/') + lang).entryList({QStringLiteral("*.Lng")}, QDir::Files))
            QFile::copy(src + QLatin1Char('/') + lang + QLatin1Char('/') + f,
                        dir.file(QStringLiteral("client/MultiLanguage/") + lang + QLatin1Char('/') + f));
    }
}

// Everything a test of the dialog needs; the demo database is made once per suite.
class PluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new ScratchDir;
        appserver::StorageConfig c;
        c.engine = appserver::StorageConfig::Engine::SQLite;
        c.sqlitePath = s_dir->file(QStringLiteral("Data/erp.sqlite3"));
        s_db = std::make_shared<erp::ErpDatabase>(c);
    }
    static void TearDownTestSuite() {
        s_db.reset();
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override {
        writeInstallation(m_dir, hosts());
        m_context = erp::makeHostContext(s_db);
        m_host = erp::createHostObject(m_context);
        // Every message dialog is recorded and answered with its first button.
        m_prevHook = vcl::SetModalHook([this](TForm* f) {
            auto* m = qobject_cast<TMessageForm*>(f);
            if (m) m_dialogs.append(QString::number(int(m->DialogType())) + QLatin1Char('|') + m->MessageLabel()->GetCaption());
            return vcl::mrOk;
        });
        erp::setDialogHook([this](QDialog& d) { return m_windowHook ? m_windowHook(d) : true; });
    }
    void TearDown() override {
        vcl::SetModalHook(m_prevHook);
        erp::setDialogHook({});
    }

    virtual QString hosts() const { return QStringLiteral("127.0.0.1"); }

    Variant params(int count = 5) const {
        QList<Variant> p{QStringLiteral("796"), QStringLiteral("REVevi60"), QStringLiteral("REVevi60"), 0, QString()};
        return Variant::arrayOf(p.mid(0, count));
    }

    // A controller of the library's class with the module form, as if loaded from `file`.
    std::unique_ptr<TDLLBaseController> controller(const QString& file = QStringLiteral("/opt/qlrp/QLRP44C.so")) {
        DLLModuleFileName = file;
        frmBaseGeneClass = []() -> TfrmBaseGene* { return vcl::CreateForm<TfrmQLRP44>(nullptr); };
        std::unique_ptr<TDLLBaseController> c(CreateController());
        c->HostObject = Variant(m_host);
        c->OnHostEvent = {[](void* data, qint32 code, TDLLBaseController*) { static_cast<QList<int>*>(data)->append(code); },
                          &m_events};
        return c;
    }
    TfrmQLRP44* formOf(TDLLBaseController* c) { return qobject_cast<TfrmQLRP44*>(static_cast<TDLLRPCtrller*>(c)->Form.data()); }

    static inline ScratchDir* s_dir = nullptr;
    static inline std::shared_ptr<erp::ErpDatabase> s_db;
    ScratchDir m_dir;
    EnvGuard m_registry{"QLRP_REGISTRY", m_dir.file(QStringLiteral("registry.ini"))};
    EnvGuard m_appDb{"QLRP_APPSERVER_DB", QStringLiteral("sqlite:") + m_dir.file(QStringLiteral("Data/appserver.sqlite3"))};
    EnvGuard m_appLib{"QLRP_APPSERVER_LIBRARY", QStringLiteral(QLRP_APPSERVER_LIB)};
    std::shared_ptr<erp::HostContext> m_context;
    DispatchPtr m_host;
    QList<int> m_events;
    QStringList m_dialogs;
    std::function<bool(QDialog&)> m_windowHook;
    vcl::ModalHook m_prevHook;
};

// A test of the opened dialog: the library's controller with its module form, shown.
class DialogTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        open();
    }
    void TearDown() override {
        m_ctrl.reset();
        PluginTest::TearDown();
    }
    // Opens the dialog afresh; the one open before goes first.
    void open() {
        m_ctrl.reset();
        m_ctrl = controller();
        ASSERT_EQ(m_ctrl->Execute(params()), 0);
        f = formOf(m_ctrl.get());
        f->show();
        QApplication::processEvents();
        m_dialogs.clear();
    }
    template <typename T = QObject>
    T* c(const char* name) {
        return f->FindComponent<T>(QString::fromLatin1(name));
    }

    std::unique_ptr<TDLLBaseController> m_ctrl;
    TfrmQLRP44* f = nullptr;
};

// The real ERP client in scripted mode on the installation in dir (its application server
// and ERP databases in dir/Data), loading this edition's plug-in, with further arguments.
struct ClientRun {
    bool finished = false;
    QByteArray output, errors;
    QJsonObject answer;  // the JSON the client printed
};
inline ClientRun runScriptedClient(const ScratchDir& dir, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QLRP_REGISTRY"), dir.file(QStringLiteral("registry.ini")));
    env.insert(QStringLiteral("QLRP_APPSERVER_DB"), QStringLiteral("sqlite:") + dir.file(QStringLiteral("Data/appserver.sqlite3")));
    env.insert(QStringLiteral("QLRP_APPSERVER_LIBRARY"), QStringLiteral(QLRP_APPSERVER_LIB));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QLRP_CLIENT_EXE),
            QStringList{QStringLiteral("--script"), QStringLiteral("--db"), QStringLiteral("sqlite:") + dir.file(QStringLiteral("Data/erp.sqlite3")),
                        QStringLiteral("--plugin-file"), QStringLiteral(QLRP_PLUGIN_FILE)} + args);
    ClientRun run;
    run.finished = p.waitForFinished(90000);
    run.output = p.readAllStandardOutput();
    run.errors = p.readAllStandardError();
    run.answer = QJsonDocument::fromJson(run.output).object();
    return run;
}

}  // namespace qlrp::test
