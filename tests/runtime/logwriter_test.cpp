/*
 * Tests WriteLog's choice of folder and file and the lines it appends. The fixture's setBase
 * writes a registry file with ClientPath and ServerPath, and QLRP_REGISTRY points the writer at
 * it. Files are named Alert_<name>_<period stamp>, each line carrying a millisecond timestamp. The
 * folder comes from ClientPath, else ServerPath, else the running program's folder, always with
 * Log/ appended. Writes that cannot create the folder or open the file return false.
 */
#include "runtime/logwriter.h"

#include "core/platform.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qlrp;
using qlrp::test::EnvGuard;
using qlrp::test::readFile;
using qlrp::test::ScratchDir;

namespace {

class LogWriter : public ::testing::Test {
protected:
    // The installation folder is written without its final separator, as some
    // registries hold it: the log folder must still be <installation>/Log/.
    void setBase(const QString& clientPath, const QString& serverPath = QString()) {
        // Either path may be empty, which is how the fallback test leaves ClientPath out.
        dir.write(QStringLiteral("registry.ini"),
                  QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nClientPath=%1\nServerPath=%2\n")
                      .arg(clientPath, serverPath));
    }
    // Ends with a separator so file names can be appended directly.
    QString logDir() const { return dir.file(QStringLiteral("inst/Log/")); }
    QStringList linesOf(const QString& file) const {
        return readFile(file).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    ScratchDir dir;
    EnvGuard registry{"QLRP_REGISTRY", dir.file(QStringLiteral("registry.ini"))};
};

// Stamp is "[yyyy/MM/dd HH:mm:ss:zzz] ", with milliseconds after a colon. Group 1 is the date and
// group 2 the logged text.
const QRegularExpression kStampedLine(QStringLiteral(R"(^\[(\d{4}/\d{2}/\d{2}) \d{2}:\d{2}:\d{2}:\d{3}\] (.*)$)"));

}  // namespace

TEST_F(LogWriter, OneFilePerNameAndPeriodWithStampedLines) {
    // No trailing separator, as the fixture's comment explains.
    setBase(dir.file(QStringLiteral("inst")));
    const QDate today = QDate::currentDate();
    struct Case {
        const char* name;
        const char* period;
        QString file;
    };
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    // "D" makes a daily file, "M" a monthly one with yyyyMM, and "Y" a yearly one. An unknown or
    // empty period falls back to daily. A name with its own extension gets no ".log" added.
    const Case cases[] = {
        {"libstrs", "D", QStringLiteral("Alert_libstrs_%1.log").arg(day)},
        {"libstrs", "M", QStringLiteral("Alert_libstrs_%1.log").arg(today.toString(QStringLiteral("yyyyMM")))},
        {"libstrs", "Y", QStringLiteral("Alert_libstrs_%1.log").arg(today.year())},
        {"libstrs", "X", QStringLiteral("Alert_libstrs_%1.log").arg(day)},
        {"libstrs", "", QStringLiteral("Alert_libstrs_%1.log").arg(day)},
        {"trace.txt", "D", QStringLiteral("Alert_trace.txt_%1").arg(day)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.period);
        // The "%" and the non-ASCII text check that the line is written verbatim.
        const QString text = QStringLiteral("line of %1 with 100% and 数据").arg(QString::fromLatin1(c.period));
        ASSERT_TRUE(WriteLog(QString::fromLatin1(c.name), text, QString::fromLatin1(c.period)));
        const QStringList lines = linesOf(logDir() + c.file);
        ASSERT_FALSE(lines.isEmpty());
        const auto m = kStampedLine.match(lines.last());
        ASSERT_TRUE(m.hasMatch()) << lines.last().toStdString();
        EXPECT_EQ(m.captured(2), text);
        // Skips the date check if midnight passed during the test.
        if (QDate::currentDate() == today) {
            EXPECT_EQ(m.captured(1), today.toString(QStringLiteral("yyyy/MM/dd")));
        }
    }
    // Lines are appended: "D", "X" and "" went to the same daily file.
    EXPECT_EQ(linesOf(logDir() + cases[0].file).size(), 3);
    // Daily, monthly, yearly and the trace.txt file: four in all.
    EXPECT_EQ(QDir(logDir()).entryList(QDir::Files).size(), 4);
}

TEST_F(LogWriter, BaseFallsBackToServerPathThenToTheProgramFolder) {
    // Empty ClientPath; ServerPath keeps its trailing separator.
    setBase(QString(), dir.file(QStringLiteral("srv/")));
    ASSERT_TRUE(WriteLog(QStringLiteral("fallback"), QStringLiteral("to the server side")));
    const QString stamp = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("srv/Log/Alert_fallback_%1.log").arg(stamp))));

    // No registry at all: below the running program's folder. Clean up what we made.
    QFile::remove(dir.file(QStringLiteral("registry.ini")));
    // Built by plain concatenation, so this relies on hostProgramDir() ending in a separator.
    const QString programLog = platform::hostProgramDir() + QStringLiteral("Log/");
    const bool hadFolder = QFileInfo(programLog).isDir();
    // Adding the process id keeps concurrent runs from sharing one file in the shared program
    // folder.
    const QString name = QStringLiteral("qlrp-logwriter-test-%1").arg(QCoreApplication::applicationPid());
    const QString file = programLog + QStringLiteral("Alert_%1_%2.log").arg(name, stamp);
    ASSERT_TRUE(WriteLog(name, QStringLiteral("to the program folder")));
    EXPECT_TRUE(linesOf(file).value(0).endsWith(QStringLiteral("] to the program folder")));
    QFile::remove(file);
    // Only a folder this test created is removed; rmdir leaves a folder that still holds other
    // files.
    if (!hadFolder) QDir().rmdir(programLog);
}

TEST_F(LogWriter, UnwritableLogGivesFalse) {
    // The installation "folder" is a file: the Log folder cannot be created.
    dir.write(QStringLiteral("inst"), QByteArrayLiteral("not a folder"));
    setBase(dir.file(QStringLiteral("inst")));
    EXPECT_FALSE(WriteLog(QStringLiteral("libstrs"), QStringLiteral("lost")));

    // The log file's name is taken by a folder.
    QFile::remove(dir.file(QStringLiteral("inst")));
    const QString stamp = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // A folder now has the exact name of today's log file, so opening it for append fails.
    ASSERT_TRUE(QDir().mkpath(logDir() + QStringLiteral("Alert_libstrs_%1.log").arg(stamp)));
    EXPECT_FALSE(WriteLog(QStringLiteral("libstrs"), QStringLiteral("lost")));
}
