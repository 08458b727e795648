/*
 * Tests several small controls: a bitmap check box that cycles through its states, a spin edit
 * that drops stray signs, radio buttons that only uncheck their own class, a radio group that lays
 * buttons out in columns, and a page control whose tab numbers skip hidden tabs. Each test builds
 * its control on a LookupForm and shows the form before sending real mouse or key input. It then
 * checks states, layout numbers, and the order and count of events.
 */
#include "controlstest.h"

#include "plugin/controls/btchkbox.h"
#include "plugin/controls/extpage.h"
#include "plugin/controls/qmradiogroup.h"
#include "plugin/controls/qmspin.h"

#include "vcl/formreader.h"
#include "vcl/propbyname.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace qlrp::vcl;
using namespace qlrp::controls;
using qlrp::controls::test::LookupForm;
using qlrp::controls::test::ShowActive;

TEST(BitCheckBox, ClicksCycleThroughTheStates) {
    LookupForm form;
    auto* box = new TBitCheckBox(&form);
    box->SetParent(&form);
    box->SetCaption(QStringLiteral("区间选择"));
    // A new box is 97 by 17.
    EXPECT_EQ(box->BoundsRect().size(), QSize(97, 17));
    int clicks = 0;
    box->SetOnClick(qlrp::Method([&](QObject*, qlrp::VariantList&) { ++clicks; }, &form));
    ASSERT_TRUE(ShowActive(&form));

    struct Case {
        bool allowGrayed;
        TCheckBoxState sequence[4];
    } cases[] = {
        {true, {cbGrayed, cbChecked, cbUnchecked, cbGrayed}},
        {false, {cbChecked, cbUnchecked, cbChecked, cbUnchecked}},
    };
    for (const Case& c : cases) {
        box->SetState(cbUnchecked);
        box->SetAllowGrayed(c.allowGrayed);
        for (TCheckBoxState expected : c.sequence) {
            QTest::mouseClick(box, Qt::LeftButton);
            EXPECT_EQ(box->GetState(), expected) << c.allowGrayed;
        }
    }
    // All eight clicks raised OnClick, and clicking left focus on the box.
    EXPECT_EQ(clicks, 8);
    EXPECT_TRUE(box->Focused());
    // The space key clicks too.
    box->SetAllowGrayed(false);
    box->SetChecked(false);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->GetChecked());
    // State reads back by name as its enum text.
    EXPECT_EQ(qlrp::GetPropValueByName(box, QStringLiteral("State")).toString(), QStringLiteral("cbChecked"));
}

TEST(BitCheckBox, GlyphCountComesFromTheBitmapShape) {
    TBitCheckBox box;
    for (const char* name : {"CHECKED", "UNCHECKED", "GRAYED", "CHECK", "UNCHECK", "GRAY"}) {
        const QImage img = BitCheckBoxResource(QString::fromLatin1(name));
        // Every built-in picture is 19 by 14, and an unknown name gives a null image.
        EXPECT_EQ(img.size(), QSize(19, 14)) << name;
    }
    EXPECT_TRUE(BitCheckBoxResource(QStringLiteral("NOPE")).isNull());
    EXPECT_EQ(box.GetCheckedNumGlyphs(), 1);
    EXPECT_EQ(box.GetUncheckedNumGlyphs(), 1);
    TBitmap strip;
    strip.SetSize(38, 19);
    box.SetCheckedGlyph(&strip);
    // The glyph count is width divided by height, so 38 by 19 gives 2.
    EXPECT_EQ(box.GetCheckedNumGlyphs(), 2);
    TBitmap four;
    four.SetSize(76, 19);
    box.SetGrayedGlyph(&four);
    // 76 divided by 19 would give 4.
    EXPECT_EQ(box.GetGrayedNumGlyphs(), 2);  // limited to two
    // Passing nullptr leaves the checked glyph 19 pixels wide, the built-in size.
    box.SetCheckedGlyph(nullptr);
    EXPECT_EQ(qobject_cast<TBitmap*>(box.GetCheckedGlyph())->Width(), 19);
}

TEST(QmSpinEdit, StraySignsAreDroppedAndEmptyTextIsNoChange) {
    LookupForm form;
    auto* spin = new TQmSpinEdit(&form);
    spin->SetParent(&form);
    QStringList changes;
    spin->SetOnChange(qlrp::Method([&](QObject*, qlrp::VariantList&) { changes << spin->Text(); }, &form));
    ASSERT_TRUE(ShowActive(&form));
    spin->SetFocus();
    spin->SetText(QString());
    QTest::keyClicks(spin->Editor(), QStringLiteral("12+"));
    // A '+' typed after the digits is dropped, so "12+" ends as "12".
    EXPECT_EQ(spin->Text(), QStringLiteral("12"));
    // Set in code, past the spin box's own checks.
    spin->SetText(QStringLiteral("7-+"));
    // Signs after the digits go from text set in code too: "7-+" gives "7".
    EXPECT_EQ(spin->Text(), QStringLiteral("7"));
    changes.clear();
    spin->SetText(QString());
    EXPECT_TRUE(changes.isEmpty());
    // A leading sign is kept, and "-3" is reported once.
    spin->SetText(QStringLiteral("-3"));
    EXPECT_EQ(changes, QStringList{QStringLiteral("-3")});
    // OnChange read by property name is the same method the getter returns.
    EXPECT_EQ(qlrp::GetMethodPropByName(spin, QStringLiteral("OnChange")), spin->GetOnChange());
}

TEST(QmRadioButton, CheckingOneUnchecksItsOwnKindOnly) {
    LookupForm form;
    auto* a = new TQmRadioButton(&form);
    a->SetParent(&form);
    auto* b = new TQmRadioButton(&form);
    b->SetParent(&form);
    b->SetTop(20);
    auto* platform = new TRadioButton(&form);
    platform->SetParent(&form);
    platform->SetTop(40);
    platform->SetChecked(true);
    // A new button is 113 by 17.
    EXPECT_EQ(a->BoundsRect().size(), QSize(113, 17));
    int clicks = 0;
    a->SetOnClick(qlrp::Method([&](QObject*, qlrp::VariantList&) { ++clicks; }, &form));
    // Checking in code counts as a click.
    a->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(a->GetTabStop());
    // Checking b unchecks a and takes away its tab stop, while the platform radio button on the
    // same form stays checked.
    b->SetChecked(true);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_FALSE(a->GetTabStop());
    EXPECT_TRUE(platform->GetChecked());
    // A click checks; on a checked button it changes nothing.
    ASSERT_TRUE(ShowActive(&form));
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->GetChecked());
    EXPECT_FALSE(b->GetChecked());
    EXPECT_EQ(clicks, 2);
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->GetChecked());
    // A click on an already checked button raises no OnClick.
    EXPECT_EQ(clicks, 2);

    // CaptionIndent maps a font size to the caption's indent. These pairs trace its steps, and
    // both 0 and sizes past 80 give 44.
    const int indents[][2] = {{8, 17}, {9, 19}, {17, 20}, {23, 21}, {43, 29}, {60, 31}, {80, 39}, {0, 44}, {81, 44}};
    for (const auto& [size, indent] : indents) EXPECT_EQ(TQmRadioButton::CaptionIndent(size), indent) << size;
}

TEST(QmRadioGroup, ButtonsInColumnsAndItemIndex) {
    LookupForm form;
    auto* g = new TQmRadioGroup(&form);
    g->SetParent(&form);
    g->SetBounds(10, 10, 210, 105);
    g->SetColumns(2);
    g->Items()->SetStringList({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                               QStringLiteral("四"), QStringLiteral("五")});
    ASSERT_EQ(g->ButtonCount(), 5);
    // Five items in two columns put three buttons in the first column and two in the second. Each
    // column is (210 - 10) / 2 = 100 wide, starting 8 pixels in.
    const int w = (210 - 10) / 2;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g->Buttons(i)->GetLeft(), i < 3 ? 8 : 8 + w) << i;
        EXPECT_EQ(g->Buttons(i)->GetWidth(), w);
        EXPECT_EQ(g->Buttons(i)->GetCaption(), g->Items()->Strings(i));
    }
    EXPECT_EQ(g->Buttons(3)->GetTop(), g->Buttons(0)->GetTop());
    EXPECT_GT(g->Buttons(1)->GetTop(), g->Buttons(0)->GetTop());

    // An index past the end is clamped to the last item, 4.
    g->SetItemIndex(7);
    EXPECT_EQ(g->GetItemIndex(), 4);
    EXPECT_TRUE(g->Buttons(4)->GetChecked());
    g->SetItemIndex(1);
    EXPECT_FALSE(g->Buttons(4)->GetChecked());
    EXPECT_TRUE(g->Buttons(1)->GetChecked());
    g->SetColumns(40);
    // The column count is capped at 16.
    EXPECT_EQ(g->GetColumns(), 16);
    g->SetColumns(2);

    int clicks = 0;
    g->SetOnClick(qlrp::Method([&](QObject*, qlrp::VariantList&) { ++clicks; }, &form));
    ASSERT_TRUE(ShowActive(&form));
    // Clicking a button sets ItemIndex to it and raises the group's OnClick once.
    QTest::mouseClick(g->Buttons(3), Qt::LeftButton);
    EXPECT_EQ(g->GetItemIndex(), 3);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(g->Buttons(1)->GetChecked());

    // Fewer items: the index is clamped, the extra buttons go.
    g->Items()->SetStringList({QStringLiteral("甲"), QStringLiteral("乙")});
    EXPECT_EQ(g->ButtonCount(), 2);
    // The index 3 is clamped to 1, the last of two items, and no click is raised for that.
    EXPECT_EQ(g->GetItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    g->SetEnabled(false);
    EXPECT_FALSE(g->Buttons(0)->GetEnabled());
    g->Items()->Clear();
    // With no items the index is -1.
    EXPECT_EQ(g->GetItemIndex(), -1);
}

// A scheme restore sets ItemIndex in code: the group's OnClick runs as for a click on the
// button, once, with the new index in place; the index a form description stores does
// not click.
TEST(QmRadioGroup, ItemIndexInCodeClicksAsTheButtonDoes) {
    LookupForm form;
    QList<int> seen;
    // The description's OnClick = rgClick binds to this method by its published name.
    form.PublishMethod(QStringLiteral("rgClick"), qlrp::Method([&](QObject* s, qlrp::VariantList&) {
                           seen << qobject_cast<TQmRadioGroup*>(s)->GetItemIndex();
                       }, &form));
    QString error;
    ASSERT_TRUE(ReadComponentText(&form,
                                  QStringLiteral("object frm: TForm\n"
                                                 "  object rg: TQmRadioGroup\n"
                                                 "    Width = 200\n"
                                                 "    Height = 90\n"
                                                 "    Items.Strings = (\n      '日'\n      '周'\n      '月')\n"
                                                 "    ItemIndex = 1\n"
                                                 "    OnClick = rgClick\n"
                                                 "  end\n"
                                                 "end\n"),
                                  &error))
        << error.toStdString();
    auto* g = form.FindComponent<TQmRadioGroup>(QStringLiteral("rg"));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->Buttons(1)->GetChecked());
    EXPECT_TRUE(seen.isEmpty());

    g->SetItemIndex(2);
    EXPECT_EQ(seen, QList<int>{2});
    EXPECT_TRUE(g->Buttons(2)->GetChecked());
    EXPECT_FALSE(g->Buttons(1)->GetChecked());
    g->SetItemIndex(2);  // no change, no click
    g->SetItemIndex(-1);  // nothing chosen: no button was clicked
    EXPECT_EQ(seen, QList<int>{2});
    // Checking a different button again clicks, this time with index 0.
    g->SetItemIndex(0);
    EXPECT_EQ(seen, (QList<int>{2, 0}));
}

TEST(ExtPageControl, TabsSkipPagesWhoseTabIsHidden) {
    LookupForm form;
    auto* pg = new TExtPageControl(&form);
    pg->SetParent(&form);
    pg->SetBounds(0, 0, 400, 300);
    QStringList captions{QStringLiteral("基本选项"), QStringLiteral("隐藏"), QStringLiteral("系统选项")};
    for (const QString& c : captions) {
        auto* ts = new TTabSheet(&form);
        ts->SetCaption(c);
        ts->SetPageControl(pg);
    }
    pg->Pages(1)->SetTabVisible(false);
    // With the middle tab hidden, tab 1 is page 2, and tab 2 has no page.
    EXPECT_EQ(pg->PageOfTab(1), pg->Pages(2));
    EXPECT_EQ(pg->PageOfTab(2), nullptr);

    QList<QPair<int, QString>> drawn;
    pg->SetOnDrawTab(qlrp::Method(
        [&](QObject*, qlrp::VariantList& p) {
            // The canvas is only there while a tab is drawn. The tab number is at index 1.
            ASSERT_NE(pg->Canvas(), nullptr);
            const int k = p.value(1).toInt();
            drawn.append({k, pg->PageOfTab(k)->GetCaption()});
        },
        &form));
    ASSERT_TRUE(ShowActive(&form));
    (void)form.grab();
    ASSERT_GE(drawn.size(), 2);
    EXPECT_EQ(drawn.at(0), qMakePair(0, captions.at(0)));
    EXPECT_EQ(drawn.at(1), qMakePair(1, captions.at(2)));
    // After painting, the canvas is gone again.
    EXPECT_EQ(pg->Canvas(), nullptr);
}
