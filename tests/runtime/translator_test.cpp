/*
 * Tests TTranslator, which converts simplified text to Taiwan-standard text and back through the
 * Divezivivu library. Text the tables do not cover, including line breaks, NUL characters and
 * characters with no Big5 form, passes through unchanged. QLRP_TRANSLATOR_DIR chooses the folder
 * the library is loaded from. A missing library or missing entry point makes construction throw
 * TranslatorError.
 */
#include "runtime/translator.h"

#include "core/platform.h"
#include "libs/divezivivu/divezivivu.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qlrp;
using qlrp::test::EnvGuard;
using qlrp::test::ScratchDir;

TEST(Translator, ConvertsBetweenSimplifiedAndTaiwanStandardCharacters) {
    const TTranslator t;
    struct Case {
        const char* gb;
        const char* big5;
    };
    // Taiwan standard characters (台 -> 臺) with the words kept; text the tables do not
    // touch passes through, with line breaks, NULs and characters without a Big5 form.
    const Case toBig5[] = {
        {"客户名称", "客戶名稱"},
        {"打印报表", "打印報表"},
        {"后台处理", "後臺處理"},
        {"Bad debt 2024\r\n坏账", "Bad debt 2024\r\n壞賬"},
        {"€😀", "€😀"},
        {"", ""},
    };
    // Converting the empty string gives an empty string.
    for (const Case& c : toBig5) EXPECT_EQ(t.GBtoBIG5(QString::fromUtf8(c.gb)), QString::fromUtf8(c.big5)) << c.gb;
    EXPECT_EQ(t.BIG5toGB(QStringLiteral("客戶名稱")), QStringLiteral("客户名称"));
    EXPECT_EQ(t.BIG5toGB(QStringLiteral("後臺處理")), QStringLiteral("后台处理"));
    const QString withNul = QStringLiteral("报表") + QChar(0) + QStringLiteral("报表");
    // The NUL is kept and the text after it is still converted, so the length is not cut at the
    // first NUL.
    EXPECT_EQ(t.GBtoBIG5(withNul), QStringLiteral("報表") + QChar(0) + QStringLiteral("報表"));
}

TEST(Translator, MissingLibraryOrEntryPointIsAnError) {
    ScratchDir empty;
    struct Case {
        QString folder;
        QString message;
    };
    // The empty folder has no library at all. The noexport folder's library exports GBtoBIG5 but
    // not BIG5toGB.
    const Case cases[] = {
        {empty.path(), QStringLiteral("Load Library Divezivivu.so Error!")},
        {QStringLiteral(QLRP_TEST_NOEXPORT_DIR), QStringLiteral("Get Library Procedure Address Error!")},
    };
    for (const Case& c : cases) {
        // The guard is restored at the end of each pass.
        EnvGuard dir{"QLRP_TRANSLATOR_DIR", c.folder};
        try {
            // Loading happens in the constructor, so each failure shows up as a throw here.
            TTranslator t;
            ADD_FAILURE() << "loaded from " << c.folder.toStdString();
        } catch (const TranslatorError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}
