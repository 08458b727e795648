/*
 * Reads a password for qlrp-admin and signs the process in with it. readSecret tries an owner-only
 * file, then an environment variable, then a prompt on the terminal with echo off, and stops at
 * the first source that is present, so a variable that is set but empty is an error and does not
 * fall through to the prompt. signIn either stores the credentials for the server to check when a
 * TCP connection opens, or, in process, checks them at once against the pooled storage.
 */
#include "erp/appserver/admin/credentials.h"

#include "dataaccess/signin.h"
#include "erp/appserver/session.h"
#include "erp/appserver/storage.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace qlrp::admin {

namespace {

// The first line of a file only its owner may use. The checks are made on the opened
// file, so it cannot be swapped between checking and reading.
std::optional<QString> readOwnerOnlyFile(const QString& path, QString* error) {
    // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
    // from waiting on a FIFO, which the regular-file check below then refuses.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot open the password file %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return std::nullopt;
    }
    QFile f;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("the password file %1 is not a regular file").arg(path);
        return std::nullopt;
    }
    // Any group or other permission bit fails: mode 0640 is refused, while 0600 and 0400 pass.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        *error = QStringLiteral("the password file %1 must belong to you and be readable by no one else (chmod 600)").arg(path);
        return std::nullopt;
    }
    // From here the QFile owns the descriptor and closes it when it is destroyed.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = QStringLiteral("cannot read the password file %1").arg(path);
        return std::nullopt;
    }
    const QByteArray line = f.readLine(4096);
    // Trailing CR and LF are both stripped, so a file saved with Windows line endings gives the
    // same secret.
    QString secret = QString::fromUtf8(line);
    while (secret.endsWith(QLatin1Char('\n')) || secret.endsWith(QLatin1Char('\r'))) secret.chop(1);
    if (secret.isEmpty()) {
        *error = QStringLiteral("the password file %1 is empty").arg(path);
        return std::nullopt;
    }
    return secret;
}

// One line from the terminal with echo off; nullopt without a terminal.
std::optional<QString> promptOnTerminal(const QString& prompt) {
    // Only a person at a terminal is asked; a script without a password is told so.
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    // The prompt and the reply go through the controlling terminal rather than standard output, so
    // redirected output never holds the prompt.
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const QByteArray p = prompt.toLocal8Bit();
    [[maybe_unused]] ssize_t w = ::write(fd, p.constData(), size_t(p.size()));
    termios saved {};
    const bool tty = ::tcgetattr(fd, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        // Only echo is cleared and line editing stays on, so the read below gets a whole edited
        // line; TCSAFLUSH also drops anything typed before the prompt.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    char c = 0;
    while (line.size() < 4096 && ::read(fd, &c, 1) == 1 && c != '\n') line += c;
    if (tty) ::tcsetattr(fd, TCSAFLUSH, &saved);
    // The user's Enter was not echoed, so a newline is written to keep later output off the prompt
    // line.
    w = ::write(fd, "\n", 1);
    ::close(fd);
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromLocal8Bit(line);
}

}  // namespace

std::optional<QString> readSecret(const QString& file, const char* envName, const QString& prompt, bool confirm,
                                  QString* error) {
    // A given file is final: when it fails, neither the variable nor the prompt is tried.
    if (!file.isEmpty()) return readOwnerOnlyFile(file, error);
    if (qEnvironmentVariableIsSet(envName)) {
        const QString s = qEnvironmentVariable(envName);
        if (s.isEmpty()) *error = QStringLiteral("%1 is empty").arg(QLatin1String(envName));
        return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
    }
    std::optional<QString> s = promptOnTerminal(prompt);
    if (!s) {
        *error = QStringLiteral("no password: give a file only you may read, set %1, or run on a terminal").arg(QLatin1String(envName));
        return std::nullopt;
    }
    if (confirm) {
        const std::optional<QString> again = promptOnTerminal(QStringLiteral("Again: "));
        if (!again || *again != *s) {
            *error = QStringLiteral("the two passwords differ");
            return std::nullopt;
        }
    }
    // An empty reply is refused only after the two answers were compared.
    if (s->isEmpty()) {
        *error = QStringLiteral("no password given");
        return std::nullopt;
    }
    return s;
}

bool signIn(const QString& user, const QString& company, const QString& password, bool inProcess, QString* error) {
    // Over TCP nothing is checked here, so true only means the credentials were stored for the
    // connection to present.
    if (!inProcess) {
        // The server checks it when the connection opens.
        SetClientSignIn(ClientSignIn{user, company, password, false});
        return true;
    }
    try {
        const appserver::StorageConfig config = appserver::StorageConfig::resolve();
        const std::shared_ptr<appserver::AppStorage> storage = appserver::AppStorage::pooled(config);
        // A wrong password comes back as a result without identity, not as an exception; only
        // storage failures throw.
        const appserver::SignInResult r = appserver::signInClient(*storage, user, company, password);
        if (!r.identity) *error = r.refusal;
        return r.identity.has_value();
    } catch (const appserver::StorageError& e) {
        *error = e.text();
        return false;
    }
}

}  // namespace qlrp::admin
