/*
 * Checks TMaskEdit against masks of the form pattern;save-literals flag;blank character: what Text
 * and EditText return after an assignment, typing key by key, validation, mask switches that keep
 * the text, and that ParseEditMask and the edit survive malformed or overlong masks. Text follows
 * the save-literals flag, while EditText shows every position, with unfilled ones as the blank
 * character.
 */
#include "vcl/forms.h"
#include "vcl/mask.h"

#include "vcltest.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace qlrp::vcl;

// Text reads literals and blanks as the original: with save-literals every position,
// blanks as spaces; without, only what was given, trailing blanks dropped.
TEST(MaskEdit, TextReadsAsTheOriginalReadsIt) {
    // Each row assigns one value under one mask and expects both reads; for example, under
    // 9999/99/99;0;_ the input 20240105 reads back as 20240105 from Text but as 2024/01/05 from
    // EditText, and under 000-000 the non-digit x becomes a blank.
    const struct {
        const char* mask;
        const char* set;     // assigned to Text (nullptr: left empty)
        const char* text;    // Text read back
        const char* edit;    // EditText read back
    } cases[] = {
        {"9999/99/99;1; ", nullptr, "    /  /  ", "    /  /  "},
        {"9999/99/99;1; ", "2024/01/05", "2024/01/05", "2024/01/05"},
        {"9999/99/99;1;_", nullptr, "    /  /  ", "____/__/__"},
        {"9999/99/99;1;_", "20240105", "2024/01/05", "2024/01/05"},
        {"9999/99/99;1;_", "2024/1", "2024/1 /  ", "2024/1_/__"},
        {"9999/99/99;0;_", "20240105", "20240105", "2024/01/05"},
        {"9999/99/99;0;_", "2024", "2024", "2024/__/__"},
        {"9999/99/99;0;_", nullptr, "", "____/__/__"},
        {"!9999;0;_", "  12", "12", "__12"},
        {">LLL;1;_", "abc", "ABC", "ABC"},
        {"<>LLL;1;_", "aBc", "aBc", "aBc"},
        {"000-000;1;_", "12x-456", "12 -456", "12_-456"},
        {"\\A99;1;_", "A12", "A12", "A12"},
        {"\\A99;1;_", nullptr, "A  ", "A__"},
        {"99_99;1;*", "1234", "12 34", "12 34"},
        {"cccc;1;_", "a b", "a b ", "a_b_"},
    };
    for (const auto& c : cases) {
        // A fresh edit for each row, so that no text or mask carries over.
        TMaskEdit edit;
        edit.SetEditMask(QString::fromUtf8(c.mask));
        if (c.set) edit.SetText(QString::fromUtf8(c.set));
        EXPECT_EQ(edit.GetText(), QString::fromUtf8(c.text)) << c.mask << " <- " << (c.set ? c.set : "(nothing)");
        EXPECT_EQ(edit.GetEditText(), QString::fromUtf8(c.edit)) << c.mask << " <- " << (c.set ? c.set : "(nothing)");
    }
}

// Typing fills the positions one after the other, skipping literals; the change event
// fires for every key.
TEST(MaskEdit, TypingFillsThePositions) {
    TForm form;
    auto* edit = new TMaskEdit(&form);
    edit->SetParent(&form);
    edit->SetEditMask(QStringLiteral("9999/99/99;1; "));
    QStringList log;
    edit->SetOnChange(test::Logger(&log, QStringLiteral("change")));
    ASSERT_TRUE(test::ShowActive(&form));
    edit->SetFocus();
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, QStringLiteral("202401"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("2024/01/  "));
    QTest::keyClick(edit, Qt::Key_A);  // not a digit: refused
    EXPECT_EQ(edit->GetText(), QStringLiteral("2024/01/  "));
    // Six accepted digits fire six changes; the refused letter adds none.
    EXPECT_EQ(log.size(), 6);
    EXPECT_TRUE(edit->ValidateEdit()) << "optional digits may stay empty";

    // Changing the mask keeps the text.
    edit->SetEditMask(QString());
    // Dropping the mask keeps the displayed string as plain text, slash literals and trailing
    // spaces included.
    EXPECT_FALSE(edit->IsMasked());
    EXPECT_EQ(edit->GetText(), QStringLiteral("2024/01/  "));
    edit->SetEditMask(QStringLiteral("0000/00/00;1;_"));
    // Under the required-digit mask the two trailing spaces now show as the underscore blank.
    EXPECT_EQ(edit->GetEditText(), QStringLiteral("2024/01/__"));
    EXPECT_FALSE(edit->ValidateEdit()) << "required digits missing";
    edit->SetText(QString());
    EXPECT_TRUE(edit->ValidateEdit()) << "an empty edit is not checked";
}

// Masks with odd characters never crash and leave a usable edit.
TEST(MaskEdit, OddMasksAreHarmless) {
    // Longer than the 1000-position cap that ParseEditMask is held to below.
    QString longMask(5000, QLatin1Char('9'));
    const QString masks[] = {QString(), QStringLiteral(";"), QStringLiteral(";;"), QStringLiteral("\\"),
                             QStringLiteral("!"), QStringLiteral("<>"), QStringLiteral("[]{}9"),
                             QStringLiteral("中9文"), QStringLiteral("99;x;y;z"), QStringLiteral("a;1;\\"),
                             QStringLiteral("\\;99;1;_"), QStringLiteral("99;1;;"), QStringLiteral("#;0;#"),
                             QStringLiteral("99;1;\t"), longMask};
    for (const QString& m : masks) {
        TMaskEdit edit;
        edit.SetEditMask(m);
        edit.SetText(QStringLiteral("12ab中文;"));
        const QString text = edit.GetText();
        const QString shown = edit.GetEditText();
        // Writing back what is shown must reproduce the same Text, whatever the mask made of the
        // input.
        edit.SetEditText(shown);
        EXPECT_EQ(edit.GetText(), text) << m.left(20).toStdString();
        const EditMaskInfo info = ParseEditMask(m);
        EXPECT_LE(info.length(), 1000);
        if (info.masked) {
            // A masked edit shows exactly one character for each mask position.
            EXPECT_EQ(shown.size(), info.length()) << m.left(20).toStdString();
        }
    }
    // Directive characters with no input positions leave the mask unmasked.
    EXPECT_FALSE(ParseEditMask(QStringLiteral("<>!")).masked);
    EXPECT_EQ(ParseEditMask(QStringLiteral("9999/99/99;1; ")).blank, QLatin1Char(' '));
    // The blank field may be missing; the 0 alone turns literal saving off.
    EXPECT_FALSE(ParseEditMask(QStringLiteral("99;0")).saveLiterals);
}
