// The translator library called through its exports, as the code converter loads it:
// the caller's buffer, bad input and the entry points it must have.

#include "core/platform.h"
#include "libs/divezivivu/divezivivu.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstring>

using namespace qlrp;

TEST(Translator, LibraryKeepsToTheCallersBuffer) {
    QString error;
    platform::LibraryHandle lib = platform::loadLibrary(QStringLiteral(QLRP_TEST_TRANSLATOR), &error);
    ASSERT_TRUE(lib) << error.toStdString();
    auto fn = reinterpret_cast<DivezivivuConvertFn>(platform::findExport(lib, "GBtoBIG5"));
    ASSERT_TRUE(fn);
    const QByteArray src = QStringLiteral("应收账款坏账").toUtf8();
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    const int need = fn(src.constData(), int(src.size()), nullptr, 0);
    ASSERT_GT(need, 0);
    EXPECT_EQ(fn(src.constData(), int(src.size()), buf, need - 1), need);  // too small: nothing written
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(fn(src.constData(), int(src.size()), buf, need), need);
    EXPECT_EQ(QString::fromUtf8(buf, need), QStringLiteral("應收賬款壞賬"));
    EXPECT_EQ(buf[need], 'x');  // no terminator, nothing past the length

    const char truncated[] = "\xE5\xBA";  // first two bytes of a three-byte character
    EXPECT_EQ(fn(truncated, 2, buf, sizeof buf), DIVEZIVIVU_BAD_UTF8);
    EXPECT_EQ(fn("\xC0\x80", 2, buf, sizeof buf), DIVEZIVIVU_BAD_UTF8);  // overlong NUL
    EXPECT_EQ(fn(nullptr, 3, buf, sizeof buf), DIVEZIVIVU_BAD_ARGUMENT);
    EXPECT_EQ(fn(src.constData(), -1, buf, sizeof buf), DIVEZIVIVU_BAD_ARGUMENT);
    EXPECT_EQ(fn(src.constData(), int(src.size()), nullptr, 10), DIVEZIVIVU_BAD_ARGUMENT);
    for (const char* unused : {"GetBIG5Data", "GetGBData", "SaveOrder"}) EXPECT_TRUE(platform::findExport(lib, unused)) << unused;
    platform::freeLibrary(lib);
}
