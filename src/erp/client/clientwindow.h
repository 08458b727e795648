#pragma once

// The ERP client's sign-in and main window with its menu of report plug-ins.

#include "core/export.h"
#include "core/variant.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QMainWindow>

#include <memory>

QLRP_INTERFACE_BEGIN

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qlrp::erp {

class ErpDatabase;
class PluginHost;
struct HostContext;

// Who signed in, to which company and database.
struct SignIn {
    QString user = QStringLiteral("796");
    QString company = QStringLiteral("REVevi60");
    QString database = QStringLiteral("REVevi60");
};

// The sign-in window: user, password, company and database. A password that matches
// signs this process in as that user (ErpDatabase::signIn). After the second wrong
// password in a row, OK waits a little longer after each further one (2, 4, 8 ... up to
// 30 seconds), so guessing at the window costs time.
class SignInDialog : public QDialog {
    Q_OBJECT
public:
    SignInDialog(std::shared_ptr<ErpDatabase> db, const SignIn& initial, QWidget* parent = nullptr);
    SignIn signIn() const;
    void accept() override;

private:
    std::shared_ptr<ErpDatabase> m_db;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_company;
    QLineEdit* m_database;
    QLabel* m_problem;  // why the last OK was refused
    QPushButton* m_ok;
    int m_failures = 0;  // wrong passwords in a row
    QDeadlineTimer m_notBefore;
};

// The client's main window: a menu of the accounts-receivable reports, each a plug-in
// loaded on demand, and a log of what the plug-ins report.
class ClientWindow : public QMainWindow {
    Q_OBJECT
public:
    ClientWindow(std::shared_ptr<HostContext> context, const SignIn& signIn, QString pluginDir);
    ~ClientWindow() override;

    // Loads <program>C.so from the plug-in folder and opens its dialog. False with the
    // reason in the log and a message box when it cannot.
    bool openReport(const QString& programCode);
    void sendHostData(int notifyKind);
    void logText(const QString& line);

    // Where plug-ins are looked for: the given folder, else QLRP_PLUGIN_DIR, else the
    // client profile's work-library folders, else lib/current next to the program.
    static QStringList pluginFolders(const QString& configured);
    // Why `programCode` cannot name a plug-in (empty when it can): a program code is 1 to
    // 20 letters, digits or "_", as the program table keeps it, so that it never becomes
    // a path leading out of the plug-in folders.
    static QString programCodeProblem(const QString& programCode);
    // The plug-in file of a program in the first folder that has it; empty when none has
    // it or the code is refused by programCodeProblem.
    static QString findPlugin(const QString& programCode, const QStringList& folders);

private:
    std::shared_ptr<HostContext> m_context;
    DispatchPtr m_hostObject;
    SignIn m_signIn;
    QString m_pluginDir;
    std::unique_ptr<PluginHost> m_plugin;
    QPlainTextEdit* m_log;
};

}  // namespace qlrp::erp

QLRP_INTERFACE_END
