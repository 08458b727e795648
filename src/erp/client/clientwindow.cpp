/*
 * Signs a user in against the ERP database, then hosts report plug-ins in a main window.
 * SignInDialog::accept checks company, database, user and password in that order, shows the first
 * refusal under the fields and slows repeated wrong passwords. ClientWindow shares its HostContext
 * with the host object it hands to plug-ins, builds the report menu and holds at most one
 * PluginHost. openReport validates the code, searches the plug-in folders, then loads and executes
 * the plug-in. sendHostData later passes JSON packets typed by the user to that same plug-in.
 * Plug-in events, results and failures are appended to the read-only log.
 */
#include "erp/client/clientwindow.h"

#include "core/platform.h"
#include "erp/client/hostobject.h"
#include "erp/client/pluginhost.h"
#include "core/variantjson.h"
#include "erp/database/erpdatabase.h"
#include "runtime/drovaneini.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace qlrp::erp {

SignInDialog::SignInDialog(std::shared_ptr<ErpDatabase> db, const SignIn& initial, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)) {
    setWindowTitle(tr("登录 ERP"));
    auto* form = new QFormLayout(this);
    m_user = new QLineEdit(initial.user, this);
    m_user->setObjectName(QStringLiteral("edUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_company = new QLineEdit(initial.company, this);
    m_company->setObjectName(QStringLiteral("edCompany"));
    m_database = new QLineEdit(initial.database, this);
    m_database->setObjectName(QStringLiteral("edDatabase"));
    form->addRow(tr("用户代号"), m_user);
    form->addRow(tr("密码"), m_password);
    form->addRow(tr("公司"), m_company);
    form->addRow(tr("数据库"), m_database);
    // A refused sign-in says why next to the fields, so the user corrects them in place.
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("lblProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: #b00020"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    form->addRow(m_problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    // The OK button is kept so accept can disable it while the wait after repeated wrong passwords
    // runs.
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SignIn SignInDialog::signIn() const {
    // The password is not part of this value; accept reads it straight from its field. The other
    // fields are trimmed, so stray spaces do not make a known company, database or user look
    // unknown.
    return {m_user->text().trimmed(), m_company->text().trimmed(), m_database->text().trimmed()};
}

void SignInDialog::accept() {
    const SignIn s = signIn();
    QString problem;
    // A default QDeadlineTimer is already expired, so this blocks only while a wait set below is
    // running. The seconds shown are rounded up: 1500 ms left shows 2.
    if (!m_notBefore.hasExpired()) {
        m_problem->setText(tr("密码错误次数过多, 请 %1 秒后再试").arg((m_notBefore.remainingTime() + 999) / 1000));
        m_problem->show();
        return;
    }
    try {
        // The checks stop at the first failure, so the message names the first thing wrong:
        // unknown company, then unknown database, then a user code missing from QMRMA, then a
        // refused password. An ErpError from any of these calls becomes the message instead.
        if (!m_db->knowsCompany(s.company)) problem = tr("公司 %1 不存在").arg(s.company);
        else if (!m_db->knowsDatabase(s.database)) problem = tr("数据库 %1 不存在").arg(s.database);
        else if (m_db->select(QStringLiteral("SELECT 1 FROM QMRMA WHERE MA001 = ?"), {s.user}, 1).rows.isEmpty())
            problem = tr("用户 %1 不存在").arg(s.user);
        else if (const std::optional<QString> refused = m_db->signIn(s.user, s.company, m_password->text())) {
            problem = tr("用户 %1 的密码不正确").arg(s.user);
            // The second wrong password in a row and every further one makes OK wait.
            if (++m_failures >= 2) {
                // The wait doubles from 2 seconds: failure 2 waits 2 s, 3 waits 4, 4 waits 8 and 5
                // waits 16. From failure 6 on, the shift is capped at 2 << 4 = 32, which the outer
                // min cuts to 30.
                const int seconds = std::min(2 << std::min(m_failures - 2, 4), 30);
                m_notBefore = QDeadlineTimer(seconds * 1000);
                m_ok->setEnabled(false);
                // The button and the wait end together: a timer may fire a little early.
                QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, this, [this] {
                    m_notBefore = QDeadlineTimer();
                    m_ok->setEnabled(true);
                });
                problem += tr(", 请 %1 秒后再试").arg(seconds);
            }
            // Only the password field is emptied; user, company and database stay as typed for the
            // next try.
            m_password->clear();
        }
    } catch (const ErpError& e) {
        problem = e.text();
    }
    // Only a sign-in that passes every check resets the count. A refusal for an unknown company,
    // database or user leaves the count as it was.
    if (problem.isEmpty()) m_failures = 0;
    if (!problem.isEmpty()) {
        m_problem->setText(problem);
        m_problem->show();
        return;
    }
    // The text of an earlier refusal is hidden before the dialog closes as accepted.
    m_problem->hide();
    QDialog::accept();
}

ClientWindow::ClientWindow(std::shared_ptr<HostContext> context, const SignIn& signIn, QString pluginDir)
    : m_context(std::move(context)), m_signIn(signIn), m_pluginDir(std::move(pluginDir)) {
    setObjectName(QStringLiteral("ClientWindow"));
    setWindowTitle(tr("ERP 客户端 - %1 [%2]").arg(signIn.company, signIn.user));
    // The parent window is set on the shared context before the host object is made, so the
    // lookup, phrase and date dialogs opened for plug-ins use this window as their parent.
    m_context->parentWindow = this;
    m_hostObject = createHostObject(m_context);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("edLog"));
    m_log->setReadOnly(true);
    setCentralWidget(m_log);

    QMenu* ar = menuBar()->addMenu(tr("应收管理(&R)"));
    struct Report {
        const char* code;
        const char* name;
    };
    // Each entry pairs a program code with its menu label. The code is captured by value in each
    // action, so every item opens its own report.
    const Report reports[] = {{"QLRP44", "坏账明细表"}, {"QLRP01", "应收账款明细表"}, {"QLRP10", "应收账龄分析表"}};
    for (const Report& r : reports) {
        const QString code = QString::fromLatin1(r.code);
        ar->addAction(QStringLiteral("%1 %2").arg(code, QString::fromUtf8(r.name)), this, [this, code] { openReport(code); });
    }
    ar->addSeparator();
    ar->addAction(tr("打开其他报表程序..."), this, [this] {
        bool ok = false;
        const QString code = QInputDialog::getText(this, tr("打开报表"), tr("程序代号"), QLineEdit::Normal, QString(), &ok);
        // Typed codes are trimmed and upper-cased before openReport checks them, so " qlrp01"
        // opens QLRP01. An empty or cancelled entry does nothing.
        if (ok && !code.trimmed().isEmpty()) openReport(code.trimmed().toUpper());
    });
    QMenu* tools = menuBar()->addMenu(tr("工具(&T)"));
    // Kind 0 selects SetData; any other number is sent through Notify with that kind.
    tools->addAction(tr("发送主程序资料 (SetData)..."), this, [this] { sendHostData(0); });
    tools->addAction(tr("通知报表 (Notify 5)..."), this, [this] { sendHostData(5); });
    tools->addSeparator();
    tools->addAction(tr("退出"), this, &QWidget::close);
    statusBar()->showMessage(tr("用户 %1  公司 %2  数据库 %3").arg(signIn.user, signIn.company, signIn.database));
    resize(900, 560);
}

ClientWindow::~ClientWindow() {
    m_plugin.reset();  // the plug-in's form goes before the window it belongs to
}

void ClientWindow::logText(const QString& line) { m_log->appendPlainText(line); }

// Every non-empty source is added, in search order: the configured folder, QLRP_PLUGIN_DIR, the
// work-library paths from the client profile, and lib/current beside the program. findPlugin stops
// at the first folder holding the file.
QStringList ClientWindow::pluginFolders(const QString& configured) {
    QStringList out;
    if (!configured.isEmpty()) out << configured;
    const QString env = qEnvironmentVariable("QLRP_PLUGIN_DIR");
    if (!env.isEmpty()) out << env;
    TDrovaneIniC ini;
    ini.LoadSettings();
    out << ini.WorkDLLPaths;
    out << QDir(platform::hostProgramDir()).filePath(QStringLiteral("../lib/current"));
    return out;
}

QString ClientWindow::programCodeProblem(const QString& programCode) {
    // The anchors require the whole text to match, so any dot, slash or space is refused. Being
    // static, the pattern is built once.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9_]{1,20}$"));
    if (code.match(programCode).hasMatch()) return {};
    return QStringLiteral("\"%1\" is not a program code (1 to 20 letters, digits or \"_\")").arg(programCode);
}

QString ClientWindow::findPlugin(const QString& programCode, const QStringList& folders) {
    if (!programCodeProblem(programCode).isEmpty()) return {};
    // The code is upper-cased and given a trailing C before the platform library name is formed,
    // so qlrp44 looks for the library of QLRP44C.
    const QString file = platform::libraryFileName(programCode.toUpper() + QLatin1Char('C'));
    for (const QString& f : folders) {
        const QString path = QDir(f).filePath(file);
        // The first folder with a regular file of that name wins, and the path is returned
        // cleaned. A directory with that name is skipped.
        if (QFileInfo(path).isFile()) return QDir::cleanPath(path);
    }
    return {};
}

bool ClientWindow::openReport(const QString& programCode) {
    // While a plug-in's form is still alive, any call only shows that form again, whatever code is
    // asked for. A new plug-in is loaded only after the previous form has been freed.
    if (m_plugin && !m_plugin->isFormFreed()) {
        m_plugin->setFormVisible(true);
        return true;
    }
    if (const QString problem = programCodeProblem(programCode); !problem.isEmpty()) {
        logText(problem);
        QMessageBox::critical(this, windowTitle(), problem);
        return false;
    }
    const QStringList folders = pluginFolders(m_pluginDir);
    const QString path = findPlugin(programCode, folders);
    if (path.isEmpty()) {
        const QString text = tr("找不到报表程序 %1 (%2), 已查找: %3")
                                 .arg(programCode, platform::libraryFileName(programCode + QLatin1Char('C')), folders.join(QStringLiteral("; ")));
        logText(text);
        QMessageBox::critical(this, windowTitle(), text);
        return false;
    }
    // Assigning here destroys any earlier PluginHost, whose form has already been freed.
    m_plugin = std::make_unique<PluginHost>();
    connect(m_plugin.get(), &PluginHost::hostEvent, this,
            [this](int code) { logText(tr("事件 %1 (%2)").arg(code).arg(hostEventName(code))); });
    connect(m_plugin.get(), &PluginHost::resultReady, this,
            [this](int code, const QString& data) { logText(tr("结果: ResultCode %1, ResultData %2").arg(code).arg(data)); });
    if (!m_plugin->load(path)) {
        logText(m_plugin->errorText());
        QMessageBox::critical(this, windowTitle(), m_plugin->errorText());
        return false;
    }
    // Execute receives the host object and five parameters: user, company, database, this window's
    // native id and an empty text.
    Variant params = Variant::arrayOf({m_signIn.user, m_signIn.company, m_signIn.database, qint64(winId()), QString()});
    const int r = m_plugin->execute(Variant(m_hostObject), params);
    logText(tr("%1: Execute 返回 %2").arg(programCode).arg(r));
    // The return value is always logged, but a non-zero result reaches the user only when the
    // plug-in host has error text.
    if (r != 0 && !m_plugin->errorText().isEmpty()) {
        logText(m_plugin->errorText());
        QMessageBox::critical(this, windowTitle(), m_plugin->errorText());
    }
    // The plug-in may free its form during Execute; in that case nothing is shown.
    if (!m_plugin->isFormFreed()) m_plugin->setFormVisible(true);
    return r == 0;
}

void ClientWindow::sendHostData(int notifyKind) {
    if (!m_plugin || m_plugin->isFormFreed()) {
        QMessageBox::information(this, windowTitle(), tr("请先打开报表"));
        return;
    }
    bool ok = false;
    const QString json = QInputDialog::getMultiLineText(this, tr("主程序资料"), tr("资料包 (JSON)"),
                                                        QStringLiteral("[0, [true, null]]"), &ok);
    if (!ok) return;
    QJsonParseError pe;
    // Wrapping the typed text as the value of member p lets any JSON value, such as a bare array
    // or number, parse as a document. A syntax error is rethrown as a VariantError, so it gets the
    // same warning as a failed conversion.
    const QJsonDocument doc = QJsonDocument::fromJson(QStringLiteral("{\"p\":%1}").arg(json).toUtf8(), &pe);
    Variant packet;
    try {
        if (pe.error != QJsonParseError::NoError) throw VariantError(pe.errorString().toStdString());
        packet = variantFromJson(doc.object().value(QStringLiteral("p")));
    } catch (const VariantError& e) {
        QMessageBox::warning(this, windowTitle(), tr("资料包无法识别: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    const int r = notifyKind == 0 ? m_plugin->setData(packet) : m_plugin->notify(notifyKind, packet);
    logText(tr("%1 返回 %2").arg(notifyKind == 0 ? QStringLiteral("SetData") : QStringLiteral("Notify")).arg(r));
}

}  // namespace qlrp::erp
