/*
 * Checks the code-page layer: encode and decode between QString and the byte forms of pages 936,
 * 950, 65001 and 1252, and byteLength agreeing with the encoded size. It also covers replacement
 * on unmappable or broken input. Finally it checks how the system ANSI page is picked from LANG,
 * from the QLRP_ANSI_CODEPAGE variable and from an explicit setting.
 */
#include "core/codepage.h"

#include "testsupport.h"

#include <gtest/gtest.h>

namespace cp = qlrp::codepage;

TEST(CodePage, RoundTripsChineseInBothScripts) {
    struct Case {
        int codePage;
        const char* text;
        // Expected encoded size: the five Chinese characters take two bytes each in 936 and 950,
        // the two in 65001 take three each, and é takes one byte in 1252.
        int bytes;
    } cases[] = {
        {936, "坏帐明细表", 10},
        {950, "壞帳明細表", 10},
        {936, "ABC 123", 7},
        {65001, "坏帐", 6},
        {1252, "Café", 4},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        bool ok = false;
        const QByteArray bytes = cp::encode(text, c.codePage, &ok);
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(bytes.size(), c.bytes) << c.text;
        EXPECT_EQ(cp::decode(bytes, c.codePage, &ok), text) << c.text;
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(cp::byteLength(text, c.codePage), c.bytes) << c.text;
    }
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarksAndBadBytesReplacementChars) {
    bool ok = true;
    // Simplified-only characters have no place in Big5; the Western page has no Chinese.
    EXPECT_EQ(cp::encode(QStringLiteral("A坏B"), 1252, &ok), QByteArray("A?B"));
    EXPECT_FALSE(ok);
    ok = true;
    // Bytes the page cannot read decode to U+FFFD, while the valid A and B around them survive.
    const QString decoded = cp::decode(QByteArray("A\xFF\xFF" "B"), 936, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(decoded.startsWith(QLatin1Char('A')));
    EXPECT_TRUE(decoded.endsWith(QLatin1Char('B')));
    EXPECT_TRUE(decoded.contains(QChar(0xFFFD)));
    // A lead byte cut off at the end must not hang or read past the input.
    EXPECT_EQ(cp::decode(QByteArray("\xB0"), 936, &ok), QString(QChar(0xFFFD)));
    // Empty input encodes to nothing and still reports success.
    EXPECT_TRUE(cp::encode(QString(), 936, &ok).isEmpty());
    EXPECT_TRUE(ok);
}

TEST(CodePage, SystemCodePageFromLocaleAndOverride) {
    struct Case {
        const char* lang;
        const char* expected;
    } cases[] = {
        {"zh_CN.GBK", "936"},   {"zh_CN.GB2312", "936"}, {"zh_CN.GB18030", "936"},
        {"zh_TW.Big5", "950"},  {"zh_CN.UTF-8", "936"},  {"zh_TW.UTF-8", "950"},
        {"zh_HK.UTF-8", "950"}, {"en_US.UTF-8", "1252"}, {"C", "1252"},
    };
    qlrp::test::EnvGuard noOverride("QLRP_ANSI_CODEPAGE", QString());
    // Each guard is taken before its variable is unset, and LC_ALL and LC_CTYPE are removed as
    // well, so LANG is the only locale variable that changes between cases.
    qunsetenv("QLRP_ANSI_CODEPAGE");
    qlrp::test::EnvGuard lcAll("LC_ALL", QString());
    qunsetenv("LC_ALL");
    qlrp::test::EnvGuard lcType("LC_CTYPE", QString());
    qunsetenv("LC_CTYPE");
    for (const auto& c : cases) {
        // UTF-8 locales still map by region: zh_CN to 936, zh_TW and zh_HK to 950, and everything
        // else, including C, to 1252.
        qlrp::test::EnvGuard lang("LANG", QString::fromLatin1(c.lang));
        EXPECT_EQ(cp::systemAnsiCodePage(), QLatin1String(c.expected)) << c.lang;
    }
    qlrp::test::EnvGuard lang("LANG", QStringLiteral("en_US.UTF-8"));
    qlrp::test::EnvGuard over("QLRP_ANSI_CODEPAGE", QStringLiteral("950"));
    EXPECT_EQ(cp::systemAnsiCodePage(), QLatin1String("950"));
    // Precedence shown here: an explicit setting beats QLRP_ANSI_CODEPAGE, which beats LANG.
    // Setting an empty string drops the explicit value, and the variable applies again.
    cp::setSystemAnsiCodePage(QStringLiteral("936"));
    EXPECT_EQ(cp::systemAnsiCodePage(), QLatin1String("936"));
    cp::setSystemAnsiCodePage(QString());
    EXPECT_EQ(cp::systemAnsiCodePage(), QLatin1String("950"));
}
