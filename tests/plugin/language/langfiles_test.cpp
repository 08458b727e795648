/*
 * Checks the committed language files against the conversion tool. For each simplified-Chinese
 * file under data/MultiLanguage/CHS, the CHT and ENG copies must exist, and the CHT copy must
 * equal, byte for byte, what ToTraditionalLanguageFile makes from the CHS file with a default
 * TTranslator. A second test gives the tool malformed XML and a one-element document. It checks
 * that the tool refuses the first with an error and, in the second, converts both the caption text
 * and the charset name.
 */
#include "plugin/language/langtool.h"

#include "testsupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace qlrp;

// The traditional-Chinese files are the tool's output for the simplified ones, byte for
// byte, and every form with a simplified file has the other two languages as well.
TEST(LanguageFiles, TraditionalFilesAreTheToolsOutput) {
    const QDir root(test::sourceDir() + QStringLiteral("/data/MultiLanguage"));
    const QStringList chs = QDir(root.filePath(QStringLiteral("CHS"))).entryList({QStringLiteral("*.Lng")}, QDir::Files);
    // An empty CHS folder would let the loop pass without checking anything, so the test stops
    // here instead.
    ASSERT_FALSE(chs.isEmpty());
    const TTranslator translator;
    for (const QString& name : chs) {
        for (const char* lang : {"CHT", "ENG"})
            EXPECT_TRUE(QFileInfo::exists(root.filePath(QLatin1String(lang) + QLatin1Char('/') + name))) << lang << " " << name.toStdString();
        QFile in(root.filePath(QStringLiteral("CHS/") + name));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QString error;
        const QByteArray expected = lang::ToTraditionalLanguageFile(in.readAll(), translator, &error);
        // An empty result is how the tool refuses its input; the error text it filled in is
        // printed to say why.
        ASSERT_FALSE(expected.isEmpty()) << error.toStdString();
        QFile committed(root.filePath(QStringLiteral("CHT/") + name));
        ASSERT_TRUE(committed.open(QIODevice::ReadOnly)) << name.toStdString();
        // The bytes are compared as a whole, so a difference in encoding, line ends or attribute
        // order fails just as a wrong character does.
        EXPECT_TRUE(committed.readAll() == expected)
            << name.toStdString() << " differs from the tool's output: run qlrp-langtool and commit data/MultiLanguage/CHT";
    }
}

TEST(LanguageFiles, ToolRefusesABrokenFileAndConvertsCharsets) {
    const TTranslator translator;
    QString error;
    // Mismatched tags: the tool returns an empty array and fills in the error.
    EXPECT_TRUE(lang::ToTraditionalLanguageFile("<a><b></a>", translator, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    const QByteArray out = lang::ToTraditionalLanguageFile(
        QStringLiteral("<F><lbl Caption=\"报表\" Font.Charset=\"GB2312_CHARSET\"/></F>").toUtf8(), translator);
    EXPECT_TRUE(out.contains(QStringLiteral("Caption=\"報表\"").toUtf8())) << out.toStdString();
    EXPECT_TRUE(out.contains("Font.Charset=\"CHINESEBIG5_CHARSET\"")) << out.toStdString();
}
