#pragma once

// What every test shares: scratch folders, environment guards, file helpers and the
// repository's root.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace qlrp::test {

// A scratch folder for one test, removed with it.
class ScratchDir {
public:
    ScratchDir();
    QString path() const;                        // ends without "/"
    QString file(const QString& relative) const;  // path + "/" + relative
    // Writes `content` (UTF-8) to `relative`, creating folders; returns the full path.
    QString write(const QString& relative, const QByteArray& content) const;
    QString write(const QString& relative, const QString& content) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Sets an environment variable for the life of the object and restores it after.
class EnvGuard {
public:
    EnvGuard(const char* name, const QString& value);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    QByteArray m_name;
    QByteArray m_old;
    bool m_had;
};

// Sets a file's modification time `seconds` into the past, as an installation's old
// files have (readers keep such files' contents while they stay unchanged).
void age(const QString& path, int seconds);

QString readFile(const QString& path);

// What a profile or registry reader must refuse rather than read as an empty file, made
// at `path` (its folder created): a folder, a named pipe (no writer: a reader that opens
// it plainly waits for good), a profile whose keys stand after more than 16 MB of
// comments, or random bytes. `says` is a word the refusal contains.
enum class Unreadable { Folder, Pipe, Large, Random };
struct UnreadableCase {
    Unreadable kind;
    const char* what;
    const char* says;
};
inline constexpr UnreadableCase kUnreadableCases[] = {
    {Unreadable::Folder, "a folder", "folder"},
    {Unreadable::Pipe, "a named pipe", "named pipe"},
    {Unreadable::Large, "keys after 16 MB", "more than"},
    {Unreadable::Random, "random bytes", "not a text file"},
};
void makeUnreadable(const QString& path, Unreadable kind);
// Removes whatever stands at `path` (file, pipe or folder), so that it can be written.
void removePath(const QString& path);
// The repository's root (for data/ fixtures).
QString sourceDir();

}  // namespace qlrp::test
