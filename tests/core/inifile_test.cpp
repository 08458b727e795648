/*
 * Checks how IniFile reads profile text and files. Sections and keys match without regard to case,
 * the first of duplicate keys wins, values are trimmed and unquoted, and integers fall back to the
 * caller's default. Files are decoded from a UTF-8 mark, from UTF-16 or from the system ANSI page.
 * A changed file is read again, and anything unreadable at a profile's path gives a reason in
 * error() and empty contents.
 */
#include "core/inifile.h"

#include "core/codepage.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>

using qlrp::IniFile;

TEST(IniFile, PrivateProfileSemantics) {
    // Lines before the first section, comments, lines without an equals sign and the nameless =no
    // name entry all give no key, as the readSection list shows.
    const IniFile ini = IniFile::fromText(QStringLiteral(
        "junk before any section\n"
        "[Server Information]\r\n"
        "  ComputerName =  host1;host2;  \r\n"
        "computername=second one is ignored\n"
        "; a comment=not a key\n"
        "this line has no equals sign\n"
        "ServerPort=0x1F\n"
        "Quoted=\"  kept blanks  \"\n"
        "Single='x'\n"
        "Empty=\n"
        "=no name\n"
        "[server information]\n"
        "Late=joins the first section\n"
        "[WorkDLLPath]\n"
        "A=C_PKG\n"
        "B=\\Other\n"));
    // Blanks are trimmed on both sides, and the later lowercase computername does not replace the
    // first value.
    EXPECT_EQ(ini.readString("SERVER INFORMATION", "computerNAME"), QStringLiteral("host1;host2;"));
    // 0x1F reads as 31, so the default 211 is not used.
    EXPECT_EQ(ini.readInteger("Server Information", "ServerPort", 211), 31);
    EXPECT_EQ(ini.readString("Server Information", "Quoted"), QStringLiteral("  kept blanks  "));
    EXPECT_EQ(ini.readString("Server Information", "Single"), QStringLiteral("x"));
    EXPECT_TRUE(ini.valueExists("Server Information", "Empty"));
    // A key present with an empty value gives the empty text, not the default.
    EXPECT_EQ(ini.readString("Server Information", "Empty", "default"), QString());
    EXPECT_EQ(ini.readString("Server Information", "Missing", "default"), QStringLiteral("default"));
    // A second header for the same section, in another case, adds to the first section rather than
    // opening a new one.
    EXPECT_EQ(ini.readString("Server Information", "Late"), QStringLiteral("joins the first section"));
    EXPECT_EQ(ini.readSection("Server Information"),
              (QStringList{"ComputerName", "ServerPort", "Quoted", "Single", "Empty", "Late"}));
    // Values come back as raw key=value lines in file order, with backslashes kept.
    EXPECT_EQ(ini.readSectionValues("workdllpath"), (QStringList{"A=C_PKG", "B=\\Other"}));
    EXPECT_TRUE(ini.readSectionValues("No Such Section").isEmpty());
    // Each section is listed once, with the spelling of its first header.
    EXPECT_EQ(ini.sections(), (QStringList{"Server Information", "WorkDLLPath"}));
}

TEST(IniFile, IntegersFallBackToTheDefault) {
    const IniFile ini = IniFile::fromText(QStringLiteral(
        "[S]\nDec=211\nNeg=-5\nHex=$FF\nText=abc\nMixed=12abc\nHuge=99999999999\nBlank=  \n"));
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"Dec", 211}, {"Neg", -5}, {"Hex", 255}, {"Text", 7},
                 {"Mixed", 7}, {"Huge", 7}, {"Blank", 7}, {"Absent", 7}};
    // Hex with a $ prefix reads as 255. Plain text, trailing junk, a value too big for int, blanks
    // and a missing key all give the default 7.
    for (const auto& c : cases) EXPECT_EQ(ini.readInteger("S", c.key, 7), c.expected) << c.key;
    // readBool is true for the nonzero integer 211; a missing key takes its default.
    EXPECT_TRUE(ini.readBool("S", "Dec", false));
    EXPECT_FALSE(ini.readBool("S", "Absent", false));
}

TEST(IniFile, FilesMissingOverlongAndInAnsiCodePage) {
    qlrp::test::ScratchDir dir;
    const IniFile missing(dir.file("nope.ini"));
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(missing.readString("A", "B", "def"), QStringLiteral("def"));

    const QString longValue(5000, QLatin1Char('x'));
    const IniFile longIni(dir.write("long.ini", QStringLiteral("[A]\nB=%1\n").arg(longValue)));
    // A 5000-character value is cut to kMaxValueLength characters.
    EXPECT_EQ(longIni.readString("A", "B").size(), IniFile::kMaxValueLength);

    // A profile saved by a Chinese Windows machine is GBK, not UTF-8.
    qlrp::codepage::setSystemAnsiCodePage(QStringLiteral("936"));
    const QByteArray gbk = "[A]\nName=" + qlrp::codepage::encode(QStringLiteral("坏帐"), 936) + "\n";
    const IniFile ansi(dir.write("gbk.ini", gbk));
    EXPECT_EQ(ansi.readString("A", "Name"), QStringLiteral("坏帐"));
    qlrp::codepage::setSystemAnsiCodePage(QString());

    // The UTF-8 byte-order mark is skipped, so the first section header is still found.
    const IniFile bom(dir.write("bom.ini", QByteArray("\xEF\xBB\xBF[A]\nB=1\n")));
    EXPECT_EQ(bom.readString("A", "B"), QStringLiteral("1"));

    // Fourteen bytes with NULs and broken headers; such a file must still count as existing.
    const IniFile binary(dir.write("bin.ini", QByteArray("\0\xff[\0=\n\n[A\nB=2", 14)));
    EXPECT_TRUE(binary.exists());
}

// Readers keep an unchanged file's contents; any change, even one that keeps the size
// and comes within the same second, is read.
TEST(IniFile, ChangedFilesAreReadAgain) {
    qlrp::test::ScratchDir dir;
    const QString path = dir.write(QStringLiteral("a.ini"), QStringLiteral("[S]\nK=one\n"));
    qlrp::test::age(path, 3600);
    EXPECT_EQ(IniFile(path).readString("S", "K"), QStringLiteral("one"));
    EXPECT_EQ(IniFile(path).readString("S", "K"), QStringLiteral("one"));
    // The rewrite replaces one with two, which has the same length, so the size cannot show the
    // change.
    dir.write(QStringLiteral("a.ini"), QStringLiteral("[S]\nK=two\n"));  // same size
    qlrp::test::age(path, 1800);
    EXPECT_EQ(IniFile(path).readString("S", "K"), QStringLiteral("two"));

    // Fresh files: rewritten at once, same size, same second.
    const QString fresh = dir.write(QStringLiteral("b.ini"), QStringLiteral("[S]\nK=aaa\n"));
    EXPECT_EQ(IniFile(fresh).readString("S", "K"), QStringLiteral("aaa"));
    // No aging here, so the file's time gives no hint of the rewrite, and aaa and bbb have the
    // same length.
    dir.write(QStringLiteral("b.ini"), QStringLiteral("[S]\nK=bbb\n"));
    EXPECT_EQ(IniFile(fresh).readString("S", "K"), QStringLiteral("bbb"));

    QFile::remove(path);
    // Once the file is gone, a new IniFile reports it missing rather than giving earlier contents.
    EXPECT_FALSE(IniFile(path).exists());
}

// Whatever stands at a profile's path but cannot be read whole is refused with a reason
// and reads as empty; none of it is waited on or cut short.
TEST(IniFile, ThingsThatAreNoReadableProfileAreRefusedWithAReason) {
    qlrp::test::ScratchDir dir;
    // Each case builds its kind of unreadable object at the same path. The error must give the
    // case's reason and the path, and every read falls back to its default.
    for (const auto& c : qlrp::test::kUnreadableCases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.file(QStringLiteral("profile.ini"));
        qlrp::test::makeUnreadable(path, c.kind);
        const IniFile ini(path);
        EXPECT_TRUE(ini.exists());
        EXPECT_TRUE(ini.error().contains(QString::fromLatin1(c.says))) << ini.error().toStdString();
        EXPECT_TRUE(ini.error().contains(path));
        EXPECT_TRUE(ini.sections().isEmpty());
        EXPECT_EQ(ini.readString("Server Information", "ComputerName", "none"), QStringLiteral("none"));
    }
    const QString nul = dir.write(QStringLiteral("nul.ini"), QByteArray("[A]\nB=1\0\n", 9));
    // A NUL inside the text is refused and named by its code.
    EXPECT_TRUE(IniFile(nul).error().contains(QLatin1String("control character 0x00"))) << IniFile(nul).error().toStdString();

    // Text files are read, whatever their encoding: UTF-16 with its mark as Windows'
    // editors save it, and nothing refused on the way.
    QByteArray utf16("\xFF\xFE", 2);
    const QString text = QStringLiteral("[A]\r\nName=坏帐\r\n");
    // Appends the QChar code units as raw bytes, two per character, after the FF FE mark.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const IniFile wide(dir.write(QStringLiteral("wide.ini"), utf16));
    EXPECT_EQ(wide.error(), QString());
    EXPECT_EQ(wide.readString("A", "Name"), QStringLiteral("坏帐"));
    // A missing file is not an error: error() stays empty.
    EXPECT_EQ(IniFile(dir.file(QStringLiteral("missing.ini"))).error(), QString());
}
