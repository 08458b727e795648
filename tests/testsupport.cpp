/*
 * Implements the helpers every test shares. The scratch folder wraps a QTemporaryDir, and its
 * writes create any missing parent folders. Other helpers age a file's modification time and
 * remove a path whether it is a file or a folder. makeUnreadable first clears its path with
 * removePath, then puts a folder, pipe, oversized profile or random bytes there. EnvGuard records
 * a variable's earlier state and restores or unsets it on destruction.
 */
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <random>

#include <sys/stat.h>

namespace qlrp::test {

ScratchDir::ScratchDir() : m_dir(std::make_unique<QTemporaryDir>()) {}

QString ScratchDir::path() const { return m_dir->path(); }

QString ScratchDir::file(const QString& relative) const { return m_dir->path() + QLatin1Char('/') + relative; }

QString ScratchDir::write(const QString& relative, const QByteArray& content) const {
    const QString full = file(relative);
    // Creating the parent folders first lets nested paths such as "client/Reports/.keep" be
    // written into a fresh scratch folder; if the open fails nothing is written, yet the full path
    // is still returned.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    return full;
}

void age(const QString& path, int seconds) {
    QFile f(path);
    // setFileTime works on an open file, so it is opened read-write; if it cannot be opened, the
    // time stays as it was.
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
}

void removePath(const QString& path) {
    // Both removals run because the path may be a file, a pipe or a folder; whichever call does
    // not match the kind simply fails.
    QFile::remove(path);
    QDir(path).removeRecursively();
}

void makeUnreadable(const QString& path, Unreadable kind) {
    // Clearing the path first lets a folder replace a file, or a pipe replace a folder, left by an
    // earlier call.
    removePath(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    switch (kind) {
    case Unreadable::Folder:
        QDir().mkpath(path);
        break;
    case Unreadable::Pipe:
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        break;
    case Unreadable::Large: {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) break;
        // Each comment line is 1024 bytes (';' plus 1023 'x' plus '\n'). So 16*1024+1 lines come
        // to 16 MB plus 1024 bytes, and the keys start just past 16 MB.
        const QByteArray comment = ';' + QByteArray(1023, 'x') + '\n';
        for (int i = 0; i < 16 * 1024 + 1; ++i) f.write(comment);
        f.write("[Server Information]\nComputerName=erp\n[DBE Setting]\nMainDBType=POSTGRESQL\n");
        break;
    }
    case Unreadable::Random: {
        QByteArray bytes(4096, Qt::Uninitialized);
        // A fixed seed makes the same 4096 bytes on every run, so a failure can be repeated.
        std::mt19937 random(20240131);
        for (char& c : bytes) c = char(random() & 0xFF);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        break;
    }
    }
}

QString ScratchDir::write(const QString& relative, const QString& content) const {
    return write(relative, content.toUtf8());
}

// m_had is kept apart from m_old because qgetenv gives an empty value both for an unset variable
// and for one set to empty; only the flag tells the destructor whether to restore or unset.
EnvGuard::EnvGuard(const char* name, const QString& value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value.toUtf8());
}

EnvGuard::~EnvGuard() {
    if (m_had)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}

QString readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QString sourceDir() {
    const QString env = qEnvironmentVariable("QLRP_SOURCE_DIR");
    // An empty or unset variable falls back to the path fixed at build time.
    return env.isEmpty() ? QStringLiteral(QLRP_SOURCE_DIR_FALLBACK) : env;
}

}  // namespace qlrp::test
