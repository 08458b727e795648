/*
 * Tests the select panel, which shows one of two parts. The range part has begin and end edits
 * with lookup buttons. The list part has a list of chosen rows with delete, clear and open
 * buttons. The style picks the part, and in the user-choice style a check box picks it. The
 * fixture puts the panel and a separate edit on a LookupForm, so focus can leave the panel, and
 * form.requests records which control each lookup button asks for. Tests drive the panel through
 * setters, property access by name, simulated clicks and keys, and a form description.
 */
#include "controlstest.h"

#include "plugin/controls/selectpnl.h"

#include "vcl/propbyname.h"
#include "vcl/formreader.h"
#include "core/codepage.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeView>

using namespace qlrp::vcl;
using namespace qlrp::controls;
using qlrp::controls::test::LookupForm;
using qlrp::controls::test::ShowActive;

namespace {
// Each test gets a fresh form. The panel is made at 353 by 45, the range size that later tests
// expect to get back, and the extra edit sits at top 300, well below the panel, as a focus target
// outside it.
struct PanelFixture : ::testing::Test {
    LookupForm form;
    TSelectPanel* sp = nullptr;
    TEdit* after = nullptr;
    void SetUp() override {
        sp = new TSelectPanel(&form);
        sp->SetName(QStringLiteral("sp01"));
        sp->SetParent(&form);
        sp->SetBounds(8, 6, 353, 45);
        after = new TEdit(&form);
        after->SetParent(&form);
        after->SetBounds(8, 300, 80, 21);
    }
    // Flattens the list into one string per row: the caption, then the sub-items, joined by '|'. A
    // row whose sub-items were padded with empty strings shows trailing bars, so "A" padded to
    // three columns reads "A||".
    QStringList rows() const {
        QStringList out;
        TListItems* items = sp->ListView()->Items();
        for (int i = 0; i < items->Count(); ++i) {
            QStringList cells{items->Item(i)->GetCaption()};
            cells += items->Item(i)->SubItems()->ToStringList();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};
}  // namespace

// A new panel starts in the range style with 24-pixel edits and 23 by 23 buttons. The begin and
// delete buttons get library pictures 8 and 47, and the clear button's one-image glyph has been
// widened to two images.
TEST_F(PanelFixture, DefaultsAndPublishedNames) {
    EXPECT_EQ(sp->BoundsRect().size(), QSize(353, 45));
    EXPECT_EQ(sp->GetStyle(), sp_Range);
    EXPECT_TRUE(sp->IsRangeMode());
    EXPECT_EQ(sp->BeginEdit()->GetHeight(), 24);
    EXPECT_EQ(sp->BeginButton()->BoundsRect().size(), QSize(23, 23));
    EXPECT_EQ(sp->BeginButton()->GetGlyphIndex(), 8);
    EXPECT_EQ(sp->DeleteButton()->GetGlyphIndex(), 47);
    EXPECT_EQ(sp->ClearButton()->GetNumGlyphs(), 2);
    EXPECT_EQ(sp->ListView()->GetHint(), QStringLiteral("多选-己选择的信息"));
    EXPECT_EQ(sp->ClearButton()->GetHint(), QStringLiteral("多选-删除己选信息"));
    // The style property reads back by name as its enum text, the same text a form description
    // uses.
    EXPECT_EQ(qlrp::GetPropValueByName(sp, QStringLiteral("style")).toString(), QStringLiteral("sp_Range"));
    // Outside the user-choice style UserChoice changes nothing.
    EXPECT_TRUE(qlrp::SetPropValueByName(sp, QStringLiteral("UserChoice"), QStringLiteral("False")));
    EXPECT_TRUE(sp->TypeCheckBox()->GetChecked());
    // Once the style is sp_UserChoice, the same False value takes effect and the panel leaves
    // range mode.
    EXPECT_TRUE(qlrp::SetPropValueByName(sp, QStringLiteral("Style"), QStringLiteral("sp_UserChoice")));
    EXPECT_TRUE(qlrp::SetPropValueByName(sp, QStringLiteral("UserChoice"), QStringLiteral("False")));
    EXPECT_FALSE(sp->IsRangeMode());
    // The class is registered under its name and maps to its Qt meta-object.
    EXPECT_EQ(FindClass(QStringLiteral("TSelectPanel")), &TSelectPanel::staticMetaObject);
}

// The horizontal range: label, edit, button, label, edit, button, edits equally wide.
TEST_F(PanelFixture, HorizontalRangeLayout) {
    TLabel* bl = sp->BeginLabel();
    TOrbMaskEdit* be = sp->BeginEdit();
    TOrbMaskEdit* ee = sp->EndEdit();
    EXPECT_EQ(bl->GetCaption(), QStringLiteral("起"));
    EXPECT_EQ(sp->EndLabel()->GetCaption(), QStringLiteral("止"));
    // Worked gaps: the label starts at 2, the begin edit starts 1 pixel after the label, and each
    // button starts 2 pixels after its edit.
    EXPECT_EQ(bl->GetLeft(), 2);
    EXPECT_EQ(be->GetLeft(), bl->GetLeft() + bl->GetWidth() + 1);
    EXPECT_EQ(sp->BeginButton()->GetLeft(), be->GetLeft() + be->GetWidth() + 2);
    EXPECT_EQ(ee->GetWidth(), be->GetWidth());
    EXPECT_EQ(sp->EndButton()->GetLeft(), ee->GetLeft() + ee->GetWidth() + 2);
    // The end button, 23 pixels wide, must end inside the range panel's width.
    EXPECT_LE(sp->EndButton()->GetLeft() + 23, sp->RangePanel()->GetWidth());
    // The edits are centred by integer division, so a 41-pixel range panel would put them at top
    // (41 - 24) / 2 = 8.
    EXPECT_EQ(be->GetTop(), (sp->RangePanel()->GetHeight() - 24) / 2);
    EXPECT_EQ(sp->EndButton()->GetTop(), be->GetTop());

    // Without the lookup window the buttons hide, and the end label moves to 4 pixels after the
    // begin edit, taking the button's space.
    sp->SetCanOpenWin(false);
    EXPECT_FALSE(sp->BeginButton()->GetVisible());
    EXPECT_EQ(sp->EndLabel()->GetLeft(), be->GetLeft() + be->GetWidth() + 4);
}

// Switching a horizontal range panel to the list and back gives each style its own
// size; UseVertical only acts in the range style.
TEST_F(PanelFixture, SizeExchangeAndUseVertical) {
    // The other width and height hold the size of the style that is not shown. Switching styles
    // swaps that size with the current one, here 353 by 45 against 200 by 105.
    sp->SetOtherWidth(200);
    sp->SetOtherHeight(105);
    sp->SetStyle(sp_Discrete);
    EXPECT_EQ(sp->BoundsRect().size(), QSize(200, 105));
    EXPECT_FALSE(sp->RangePanel()->GetVisible());
    EXPECT_TRUE(sp->ListPanel()->GetVisible());
    sp->SetUseVertical(true);
    EXPECT_FALSE(sp->GetUseVertical());
    EXPECT_EQ(sp->BoundsRect().size(), QSize(200, 105));
    // Back in the range style, the stored 353 by 45 returns and the list size is kept as the other
    // size.
    sp->SetStyle(sp_Range);
    EXPECT_EQ(sp->BoundsRect().size(), QSize(353, 45));
    EXPECT_EQ(QSize(sp->GetOtherWidth(), sp->GetOtherHeight()), QSize(200, 105));

    // A handler may refuse or redirect a change.
    sp->SetOnStyleChanging(qlrp::Method(
        [](QObject*, qlrp::VariantList& p) {
            // The changing handler's parameter at index 1 is the style asked for, and index 2 is
            // whether the change may happen. A move to sp_Discrete is refused, and any other style
            // asked for is replaced by sp_UserChoice.
            if (p.value(1).toInt() == sp_Discrete) p[2] = false;
            else p[1] = int(sp_UserChoice);
        },
        &form));
    QList<int> changes;
    // OnStyleChange gets the old and new style at indices 0 and 1. The expected list below holds
    // one pair, so the refused change raises no event.
    sp->SetOnStyleChange(qlrp::Method([&](QObject*, qlrp::VariantList& p) { changes << p.value(0).toInt() << p.value(1).toInt(); }, &form));
    sp->SetStyle(sp_Discrete);
    EXPECT_EQ(sp->GetStyle(), sp_Range);
    // Asking for sp_Range while already in it still passes the changing handler, which redirects
    // it to sp_UserChoice. That is a real change.
    sp->SetStyle(sp_Range);
    EXPECT_EQ(sp->GetStyle(), sp_UserChoice);
    EXPECT_EQ(changes, (QList<int>{sp_Range, sp_UserChoice}));
    // The check box shows because the style the panel ended in is user choice.
    EXPECT_TRUE(sp->TypeCheckBox()->GetVisible());
}

// In the user-choice style, the checked box shows the range part and the unchecked box shows the
// list. A click on the box also raises OnTypeClick.
TEST_F(PanelFixture, UserChoiceSwitchesParts) {
    sp->SetStyle(sp_UserChoice);
    int typeClicks = 0;
    sp->SetOnTypeClick(qlrp::Method([&](QObject*, qlrp::VariantList&) { ++typeClicks; }, &form));
    ASSERT_TRUE(ShowActive(&form));
    EXPECT_TRUE(sp->RangePanel()->GetVisible());
    QTest::mouseClick(sp->TypeCheckBox(), Qt::LeftButton);
    EXPECT_FALSE(sp->GetUserChoice());
    EXPECT_FALSE(sp->RangePanel()->GetVisible());
    EXPECT_TRUE(sp->ListPanel()->GetVisible());
    EXPECT_EQ(typeClicks, 1);
    // Setting UserChoice in code updates the box and brings the range part back without a mouse
    // click.
    sp->SetUserChoice(true);
    EXPECT_TRUE(sp->TypeCheckBox()->GetChecked());
    EXPECT_TRUE(sp->RangePanel()->GetVisible());
    // The range part sits below the caption line, in the vertical layout.
    EXPECT_EQ(sp->EndEdit()->GetLeft(), sp->BeginEdit()->GetLeft());
    EXPECT_GT(sp->EndEdit()->GetTop(), sp->BeginEdit()->GetTop());
    EXPECT_GT(sp->RangePanel()->GetTop(), sp->TypeCheckBox()->GetTop());
}

// Leaving the panel puts the bounds in order by the value type.
TEST_F(PanelFixture, BoundsAreOrderedWhenTheFocusLeaves) {
    // Each case sets the value type, date type, discard use and mask, then types both bounds and
    // moves focus from the end edit to the outside edit. Worked cases: as numbers 9 < 10, so
    // "10".."9" swaps, though as text "10" sorts first. "x" as a number is 0, and 0 < 5 keeps the
    // order. 1.05 < 1.4 swaps. Under dt_NoneCare, "2008/12" is compared byte by byte with
    // "2008/01/15" and goes after it. 2008/02/30 is impossible, so it reads as 0 and goes first.
    struct Case {
        const char* what;
        TValueType type;
        TDateType dateType;
        bool useDiscard;
        QString mask;
        QString begin, end;
        QString wantBegin, wantEnd;
    } cases[] = {
        {"string swapped", vt_String, dt_NoneCare, false, {}, "Z01", "A01", "A01", "Z01"},
        {"empty end stays", vt_String, dt_NoneCare, false, {}, "Z01", "", "Z01", ""},
        {"blanks trimmed", vt_String, dt_NoneCare, false, {}, " B ", " A", "A", "B"},
        {"number 10..9", vt_Number, dt_NoneCare, false, {}, "10", "9", "9", "10"},
        {"not a number is 0", vt_Number, dt_NoneCare, false, {}, "x", "5", "x", "5"},
        {"discard never swaps", vt_String, dt_NoneCare, true, {}, "ZZ", "*", "ZZ", "*"},
        {"date, year and month", vt_Date, dt_YYYYMMDD, false, {}, "2008/12", "2008/01/15", "2008/01/15", "2008/12"},
        {"date, byte by byte", vt_Date, dt_NoneCare, false, {}, "2008/12", "2008/01/15", "2008/01/15", "2008/12"},
        {"date bytes kept", vt_Date, dt_NoneCare, false, {}, "2008/01/15", "2008/12", "2008/01/15", "2008/12"},
        {"ROC year 97 is 2008", vt_Date, dt_YYMMDD, false, {}, "97/02/01", "96/12/31", "96/12/31", "97/02/01"},
        {"impossible date is 0", vt_Date, dt_YYYYMMDD, false, {}, "2008/01/01", "2008/02/30", "2008/02/30", "2008/01/01"},
        {"month first", vt_Date, dt_MMDDYYYY, false, {}, "12/2008", "11/30/2008", "11/30/2008", "12/2008"},
        {"float fraction digits", vt_Float, dt_NoneCare, false, {}, "1.4", "1.05", "1.05", "1.4"},
        {"other mask never", vt_OtherMask, dt_NoneCare, false, {}, "Z", "A", "Z", "A"},
        {"! keeps blanks", vt_OtherMask, dt_NoneCare, false, "!cccc;1; ", "  ab", "  cd", "  ab", "  cd"},
    };
    ASSERT_TRUE(ShowActive(&form));
    QStringList exits;
    // The exit handler reads the begin edit at the moment the panel's OnExit runs.
    sp->SetOnExit(qlrp::Method([&](QObject*, qlrp::VariantList&) { exits << sp->BeginEdit()->GetText(); }, &form));
    for (const Case& c : cases) {
        sp->SetValueType(c.type);
        sp->SetDateType(c.dateType);
        sp->SetUseDiscard(c.useDiscard);
        // Every case gets the same discard text "*", and only the "discard never swaps" case turns
        // discard use on.
        sp->SetDiscard(QStringLiteral("*"));
        sp->SetEditMask(c.mask);
        sp->BeginEdit()->SetText(c.begin);
        sp->EndEdit()->SetText(c.end);
        // Focus enters the panel and then goes to the edit outside it, so each case is one leaving
        // of the panel.
        sp->EndEdit()->SetFocus();
        after->SetFocus();
        EXPECT_EQ(sp->BeginEdit()->GetText(), c.wantBegin) << c.what;
        EXPECT_EQ(sp->EndEdit()->GetText(), c.wantEnd) << c.what;
    }
    // OnExit comes after the ordering, once per leaving.
    EXPECT_EQ(exits.size(), int(std::size(cases)));
    // The first case began with "Z01", so seeing "A01" shows the swap had been made before OnExit
    // ran.
    EXPECT_EQ(exits.at(0), QStringLiteral("A01"));
}

// BoundAsDate splits a bound on the date sign and reads the parts in the order the date type
// gives. It returns the Julian day number, or 0 when no valid date comes out. Two parts read as
// year and month on the 1st, so "12-2008" under dt_DDMMYYYY is 1 December 2008. One part, four
// parts, a non-number or an empty text give 0.
TEST_F(PanelFixture, DateBoundsReadByDateType) {
    sp->SetDateSign(QStringLiteral("-"));
    struct Case {
        TDateType type;
        QString text;
        QDate want;
    } cases[] = {
        {dt_YYYYMMDD, "2008-12", QDate(2008, 12, 1)},
        {dt_DDMMYYYY, "12-2008", QDate(2008, 12, 1)},
        {dt_DDMMYYYY, "31-12-2008", QDate(2008, 12, 31)},
        {dt_YYYMMDD, "097-1-2", QDate(2008, 1, 2)},
        {dt_YYYYMMDD, "2008", QDate()},
        {dt_YYYYMMDD, "2008-1-2-3", QDate()},
        {dt_YYYYMMDD, "2008-xx-01", QDate()},
        {dt_YYYYMMDD, "", QDate()},
    };
    for (const Case& c : cases) {
        sp->SetDateType(c.type);
        // An invalid QDate in a case stands for the result 0.
        EXPECT_EQ(sp->BoundAsDate(c.text), c.want.isValid() ? c.want.toJulianDay() : 0) << c.text.toStdString();
    }
}

// Setting a mask puts it on both edits and reformats the text already there, and OnChange is not
// raised for that.
TEST_F(PanelFixture, MaskBlankTextIsKeptAndNotSwapped) {
    QStringList changes;
    sp->BeginEdit()->SetOnChange(qlrp::Method([&](QObject*, qlrp::VariantList&) { changes << QStringLiteral("b"); }, &form));
    sp->BeginEdit()->SetText(QStringLiteral("20080115"));
    changes.clear();
    // The mask "9999/99/99;1; " keeps its literals and blanks empty places, so "20080115" shows as
    // "2008/01/15", and an empty field is four blanks, '/', two blanks, '/', two blanks.
    sp->SetEditMask(QStringLiteral("9999/99/99;1; "));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(sp->BlankText(), QStringLiteral("    /  /  "));
    EXPECT_EQ(sp->EndEdit()->GetEditMask(), QStringLiteral("9999/99/99;1; "));
    EXPECT_EQ(sp->BeginEdit()->GetText(), QStringLiteral("2008/01/15"));
    sp->SetValueType(vt_Date);
    sp->EndEdit()->SetText(QString());
    sp->OrderBounds();  // the blank end text is no bound
    EXPECT_EQ(sp->BeginEdit()->GetText(), QStringLiteral("2008/01/15"));
}

// Rows of one, three and two values: three columns, every row two sub-items.
TEST_F(PanelFixture, AddListItemMakesColumnsAndPads) {
    // An empty row is refused. Otherwise the column count grows to the longest row added so far.
    TOrbListView* lv = sp->ListView();
    EXPECT_FALSE(lv->AddListItem({}));
    EXPECT_TRUE(lv->AddListItem({QStringLiteral("A")}));
    EXPECT_TRUE(lv->AddListItem({QStringLiteral("B"), QStringLiteral("b1"), QStringLiteral("b2")}));
    EXPECT_TRUE(lv->AddListItem({QStringLiteral("C"), QStringLiteral("客户")}));
    ASSERT_EQ(lv->Columns()->Count(), 3);
    // Added columns are captioned "Data" plus their 1-based number.
    EXPECT_EQ(lv->Columns()->Column(2)->GetCaption(), QStringLiteral("Data3"));
    EXPECT_EQ(rows(), (QStringList{"A||", "B|b1|b2", "C|客户|"}));
    // Widths: "W" times the longest text in bytes, the caption counted too.
    const int w = QFontMetrics(lv->font()).horizontalAdvance(QLatin1Char('W'));
    // Column 0 holds one-byte captions, so its header "Data1", 5 bytes, sets the width to 5
    // W-widths.
    EXPECT_EQ(lv->Columns()->Column(0)->GetWidth(), 5 * w);  // "Data1"
    // AnsiLength counts bytes in the system ANSI code page. Under code page 936 each of the two
    // characters takes two bytes; otherwise the test expects one byte each.
    EXPECT_EQ(TOrbListView::AnsiLength(QStringLiteral("客户")), TOrbListView::AnsiLength(QStringLiteral("ab")) *
                                                                   (qlrp::codepage::systemAnsiCodePage() == "936" ? 2 : 1));
    EXPECT_TRUE(lv->AddListItem({QStringLiteral("D"), QStringLiteral("a much longer name")}));
    // "a much longer name" is 18 bytes, so column 1 becomes 18 W-widths.
    EXPECT_EQ(lv->Columns()->Column(1)->GetWidth(), 18 * w);

    // Rows deleted by the user: the next add sizes from what is left.
    lv->Items()->Delete(3);
    // The add measures only the rows that remain after the deletion, so "Data2", 5 bytes, is again
    // the longest text in column 1.
    EXPECT_TRUE(lv->AddListItem({QStringLiteral("E")}));
    EXPECT_EQ(lv->Columns()->Column(1)->GetWidth(), 5 * w);
    EXPECT_EQ(rows().last(), QStringLiteral("E||"));
}

// Widths are measured over the rows that stay: a duplicate that is dropped does not
// widen its column, and rows changed behind the list's back are measured afresh.
TEST_F(PanelFixture, AddListItemMeasuresTheRowsThatRemain) {
    // Case-insensitive duplicate checking drops a row whose caption matches one already in the
    // list. The first add's sub-item "a" is 1 byte, so the header sets the width.
    TOrbListView* lv = sp->ListView();
    const int w = QFontMetrics(lv->font()).horizontalAdvance(QLatin1Char('W'));
    sp->SetCheckDuplicate(cd_CaseInsensitive);
    EXPECT_TRUE(lv->AddListItem({QStringLiteral("A"), QStringLiteral("a")}));
    // Sorted after its equal "A", so it is the later of the two and goes.
    EXPECT_TRUE(lv->AddListItem({QStringLiteral("a"), QStringLiteral("z much longer name")}));
    EXPECT_EQ(rows(), (QStringList{"A|a"}));
    // The dropped row's 18-byte sub-item is not measured, so column 1 keeps its header's 5 bytes.
    EXPECT_EQ(lv->Columns()->Column(1)->GetWidth(), 5 * w);  // "Data2"

    // The same number of rows, other texts: the lengths of the old ones are forgotten.
    EXPECT_TRUE(lv->AddListItem({QStringLiteral("B"), QStringLiteral("another long name")}));
    // "another long name" is 17 bytes.
    EXPECT_EQ(lv->Columns()->Column(1)->GetWidth(), 17 * w);
    // The items are edited directly. B's sub-item becomes "y", A is deleted, and a blank row is
    // added and filled as C|z. The list again has two rows, with new texts.
    lv->Items()->Item(1)->SubItems()->SetStringList({QStringLiteral("y")});
    lv->Items()->Delete(0);
    lv->Items()->Add();
    lv->Items()->Item(1)->SetCaption(QStringLiteral("C"));
    lv->Items()->Item(1)->SubItems()->SetStringList({QStringLiteral("z")});
    EXPECT_TRUE(lv->AddListItem({QStringLiteral("D"), QStringLiteral("w")}));
    EXPECT_EQ(rows(), (QStringList{"B|y", "C|z", "D|w"}));
    // No remaining text is longer than "Data2", so the earlier 17-byte width is not kept.
    EXPECT_EQ(lv->Columns()->Column(1)->GetWidth(), 5 * w);
}

// The panel's item events come from its list, with the list as sender, while they have
// handlers; clearing one leaves a handler put on the list itself alone.
TEST_F(PanelFixture, ItemEventsComeFromTheListWhileHandled) {
    TOrbListView* lv = sp->ListView();
    lv->AddListItem({QStringLiteral("A")});
    lv->AddListItem({QStringLiteral("B")});
    // Before the panel has item handlers, the list has no change handler of its own.
    EXPECT_FALSE(lv->GetOnChange());
    QStringList log;
    QObject* sender = nullptr;
    sp->SetOnItemSelect(qlrp::Method([&](QObject* s, qlrp::VariantList& p) {
        sender = s;
        // Logs the int at index 1 and the bool at index 2, so selecting row 0 logs "select 0 1".
        log << QStringLiteral("select %1 %2").arg(p.value(1).toInt()).arg(p.value(2).toBool());
    }));
    sp->SetOnItemChange(qlrp::Method([&](QObject*, qlrp::VariantList& p) { log << QStringLiteral("change %1").arg(p.value(1).toInt()); }));
    sp->SetOnItemChanging(qlrp::Method([&](QObject*, qlrp::VariantList& p) {
        // Refuses any change to the item captioned "B" by clearing the allow flag at index 2.
        // Index 0 carries the item as an object.
        if (qobject_cast<TListItem*>(VariantObject(p.value(0)))->GetCaption() == QStringLiteral("B")) p[2] = false;
    }));
    lv->Items()->Item(0)->SetSelected(true);
    // Selecting a row raises the change event first, with ctState as its kind at index 1, and then
    // the select event.
    EXPECT_EQ(log, (QStringList{QStringLiteral("change %1").arg(int(ctState)), "select 0 1"}));
    EXPECT_EQ(sender, lv);
    log.clear();
    lv->Items()->Item(1)->SetSelected(true);
    EXPECT_TRUE(log.isEmpty()) << "refused by OnItemChanging";
    EXPECT_FALSE(lv->Items()->Item(1)->GetSelected());

    // Clearing the panel's change handlers takes them off the list too, while its select handler
    // keeps working.
    sp->SetOnItemChange(qlrp::Method());
    sp->SetOnItemChanging(qlrp::Method());
    EXPECT_FALSE(lv->GetOnChange());
    EXPECT_FALSE(lv->GetOnChanging());
    lv->Items()->Item(1)->SetSelected(true);
    EXPECT_EQ(log, (QStringList{"select 1 1"}));

    // The panel's select handler is cleared, a handler is set on the list itself, and then the
    // panel sets and clears its own again. The list's handler must survive that.
    const qlrp::Method own([](QObject*, qlrp::VariantList&) {});
    sp->SetOnItemSelect(qlrp::Method());
    lv->SetOnSelectItem(own);
    sp->SetOnItemSelect(qlrp::Method([](QObject*, qlrp::VariantList&) {}));
    sp->SetOnItemSelect(qlrp::Method());
    EXPECT_EQ(lv->GetOnSelectItem(), own);
}

// The range/list switch is as wide as its caption in its font (plus the box), whatever
// caption or font it had before.
TEST_F(PanelFixture, SwitchWidthFollowsCaptionAndFont) {
    TOrbCheckBox* box = sp->TypeCheckBox();
    // The expected width is the caption's pixel width in the box's current font plus 24 pixels for
    // the box.
    auto expected = [&] { return QFontMetrics(box->font()).horizontalAdvance(box->GetCaption()) + 24; };
    const QString first = sp->GetHintWord();
    EXPECT_EQ(box->GetWidth(), expected());
    sp->SetHintWord(QStringLiteral("A much longer caption for the switch"));
    EXPECT_EQ(box->GetWidth(), expected());
    const int longWidth = box->GetWidth();
    // The larger panel font reaches the box, and Arrange works out its width again.
    sp->Font()->SetSize(sp->Font()->Size() + 8);
    sp->Arrange();
    EXPECT_GT(box->GetWidth(), longWidth);
    EXPECT_EQ(box->GetWidth(), expected());
    // Back to the first, shorter caption, the width shrinks to fit instead of keeping the widest
    // one seen.
    sp->SetHintWord(first);
    EXPECT_EQ(box->GetWidth(), expected());
}

TEST_F(PanelFixture, DuplicatesByCase) {
    TOrbListView* lv = sp->ListView();
    // cd_CheckCase treats "A" and "a" as different, so all four rows stay. Duplicate checking also
    // turns sorting on.
    sp->SetCheckDuplicate(cd_CheckCase);
    EXPECT_TRUE(sp->GetSortListBox());
    for (const char* v : {"b", "A", "a", "B"}) lv->AddListItem({QString::fromLatin1(v)});
    EXPECT_EQ(rows().size(), 4);

    sp->ListView()->Items()->Clear();
    sp->SetCheckDuplicate(cd_CaseInsensitive);
    // Case-insensitively, "a", "B" and the second "A" each match a caption already there and are
    // dropped. The kept rows are sorted as A, b, c.
    for (const char* v : {"b", "A", "a", "B", "c", "A"}) lv->AddListItem({QString::fromLatin1(v)});
    EXPECT_EQ(rows(), (QStringList{"A", "b", "c"}));
}

TEST_F(PanelFixture, ColumnHeaderSortsAndTiesFallBackToTheCaption) {
    TOrbListView* lv = sp->ListView();
    lv->AddListItem({QStringLiteral("C"), QStringLiteral("x")});
    lv->AddListItem({QStringLiteral("A"), QStringLiteral("y")});
    lv->AddListItem({QStringLiteral("B"), QStringLiteral("x")});
    // Sorting column 1 ascending, the two "x" rows tie and fall back to their captions, B before
    // C, and then comes y.
    sp->ColumnClick(1);
    EXPECT_EQ(rows(), (QStringList{"B|x", "C|x", "A|y"}));
    // A second click on the same column reverses the order, including the caption tie-break.
    sp->ColumnClick(1);
    EXPECT_FALSE(sp->SortAscending());
    EXPECT_EQ(rows(), (QStringList{"A|y", "C|x", "B|x"}));
    // Kept sorted from now on, new rows at their place.
    sp->SetSortListBox(true);
    // With sorting kept on, D|x is placed by the current descending order: after y, and before C
    // because ties now run descending too.
    lv->AddListItem({QStringLiteral("D"), QStringLiteral("x")});
    EXPECT_EQ(rows(), (QStringList{"A|y", "D|x", "C|x", "B|x"}));
    // Clicking column 0 sorts by caption, ascending.
    sp->ColumnClick(0);
    EXPECT_EQ(rows(), (QStringList{"A|y", "B|x", "C|x", "D|x"}));
}

TEST_F(PanelFixture, ListButtons) {
    sp->SetStyle(sp_Discrete);
    TOrbListView* lv = sp->ListView();
    for (const char* v : {"A", "B", "C"}) lv->AddListItem({QString::fromLatin1(v)});
    lv->Items()->Item(0)->SetSelected(true);
    lv->Items()->Item(2)->SetSelected(true);
    bool accept = false;
    // The delete handler's index 0 is the accept flag. False keeps every row, and true removes the
    // selected rows A and C.
    sp->SetOnDeleteClick(qlrp::Method([&](QObject*, qlrp::VariantList& p) { p[0] = accept; }, &form));
    ASSERT_TRUE(ShowActive(&form));
    QTest::mouseClick(sp->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(rows().size(), 3);
    accept = true;
    QTest::mouseClick(sp->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(rows(), QStringList{"B"});

    int cleared = 0;
    sp->SetOnClearClick(qlrp::Method([&](QObject*, qlrp::VariantList&) { ++cleared; }, &form));
    // Clear empties the list, raises OnClearClick once and puts focus on the list.
    QTest::mouseClick(sp->ClearButton(), Qt::LeftButton);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(lv->Focused());

    QObject* opened = nullptr;
    sp->SetOnOpenWinClick(qlrp::Method([&](QObject*, qlrp::VariantList& p) { opened = VariantObject(p.value(0)); }, &form));
    after->SetFocus();
    // The list button asks the form for a lookup on the list view, which shows in form.requests,
    // and passes the list to OnOpenWinClick at index 0.
    QTest::mouseClick(sp->ListButton(), Qt::LeftButton);
    ASSERT_EQ(form.requests.size(), 1);
    EXPECT_EQ(form.requests.at(0), lv);
    EXPECT_EQ(opened, lv);
}

TEST_F(PanelFixture, LookupButtonsAskForTheirEditAndKeysReachThePanel) {
    ASSERT_TRUE(ShowActive(&form));
    // The end lookup button asks for a lookup on the end edit and focuses that edit.
    QTest::mouseClick(sp->EndButton(), Qt::LeftButton);
    ASSERT_EQ(form.requests.size(), 1);
    EXPECT_EQ(form.requests.at(0), sp->EndEdit());
    EXPECT_TRUE(sp->EndEdit()->Focused());

    QList<QObject*> senders;
    sp->SetOnKeyPress(qlrp::Method(
        [&](QObject* s, qlrp::VariantList& p) {
            senders << s;
            // The key text at index 0 may be replaced: a typed "x" arrives in the edit as "y".
            if (p.value(0).toString() == QStringLiteral("x")) p[0] = QStringLiteral("y");
        },
        &form));
    QTest::keyClicks(sp->EndEdit(), QStringLiteral("ax"));
    EXPECT_EQ(sp->EndEdit()->GetText(), QStringLiteral("ay"));
    // One call for each key typed, two for "ax", with the edit that got the key as sender.
    ASSERT_EQ(senders.size(), 2);
    EXPECT_EQ(senders.at(0), sp->EndEdit());
}

// Clicks and mouse events of the inner controls are passed on while the panel listens:
// the edits name themselves, anything else names the panel, in the panel's coordinates.
// A handler someone put on an inner control itself stays.
TEST_F(PanelFixture, InnerEventsReachThePanelWhileItListens) {
    // The label has no double-click handler until the panel gets one.
    EXPECT_FALSE(sp->BeginLabel()->HasEvent("OnDblClick"));
    int foreign = 0;
    // This handler is put straight on the end edit and is not the panel's.
    sp->EndEdit()->SetEvent("OnDblClick", qlrp::Method([&](QObject*, qlrp::VariantList&) { ++foreign; }, &form));

    QList<QObject*> senders;
    sp->SetEvent("OnDblClick", qlrp::Method([&](QObject* s, qlrp::VariantList&) { senders << s; }, &form));
    sp->BeginLabel()->DoDblClick();
    sp->BeginEdit()->DoDblClick();
    sp->EndEdit()->DoDblClick();
    // The label's click comes with the panel as sender and the begin edit's with the edit itself.
    // The end edit runs its own handler instead, so the panel's handler logs nothing for it.
    EXPECT_EQ(senders, (QList<QObject*>{sp, sp->BeginEdit()}));
    EXPECT_EQ(foreign, 1);

    QPoint at;
    sp->SetEvent("OnMouseDown", qlrp::Method([&](QObject*, qlrp::VariantList& p) { at = QPoint(p.value(2).toInt(), p.value(3).toInt()); }, &form));
    // The label point (1, 2) reaches the handler mapped into the panel's coordinates, as X and Y
    // at indices 2 and 3.
    sp->BeginLabel()->DoMouseDown(mbLeft, {}, 1, 2);
    EXPECT_EQ(at, sp->BeginLabel()->widget()->mapTo(sp, QPoint(1, 2)));

    // Clearing the panel's handler takes the forwarding off the label but leaves the end edit's
    // own handler.
    sp->SetEvent("OnDblClick", qlrp::Method());
    EXPECT_FALSE(sp->BeginLabel()->HasEvent("OnDblClick"));
    sp->EndEdit()->DoDblClick();
    EXPECT_EQ(foreign, 2);
    EXPECT_EQ(senders.size(), 2);
}

TEST_F(PanelFixture, EnabledReachesEveryInnerControl) {
    // Disabling the panel reaches the edits, the list and the buttons.
    sp->SetEnabled(false);
    EXPECT_FALSE(sp->BeginEdit()->GetEnabled());
    EXPECT_FALSE(sp->ListView()->GetEnabled());
    EXPECT_FALSE(sp->ClearButton()->GetEnabled());
    sp->SetEnabled(true);
    EXPECT_TRUE(sp->EndButton()->GetEnabled());
}

TEST_F(PanelFixture, WordsAndGlyphs) {
    TStringList words(QStringList{QStringLiteral("从"), QStringLiteral("自"), QStringLiteral("x")});
    // Three strings are given and two are kept; the first becomes the begin label's caption.
    sp->SetBeginWords(&words);
    EXPECT_EQ(qobject_cast<TStringList*>(sp->GetBeginWords())->Count(), 2);
    EXPECT_EQ(sp->BeginLabel()->GetCaption(), QStringLiteral("从"));
    TStringList one(QStringList{QStringLiteral("到")});
    sp->SetStyle(sp_UserChoice);
    sp->SetFinalWords(&one);
    EXPECT_EQ(sp->EndLabel()->GetCaption(), QStringLiteral("到"));
    TStringList none;
    // An empty list is kept empty rather than refused.
    sp->SetFinalWords(&none);
    EXPECT_EQ(qobject_cast<TStringList*>(sp->GetFinalWords())->Count(), 0);

    // The glyph index sets the end and list buttons alike. An index past the picture library
    // leaves the glyph empty.
    sp->SetGlyphIndex(60);
    EXPECT_EQ(sp->EndButton()->GetGlyphIndex(), 60);
    EXPECT_EQ(sp->ListButton()->GetGlyphIndex(), 60);
    EXPECT_FALSE(sp->ListButton()->Glyph()->Empty());
    sp->SetGlyphIndex(100000);
    EXPECT_TRUE(sp->ListButton()->Glyph()->Empty());
}

// A form description creates the panel by class name with its design-time settings.
TEST(SelectPanelDescription, ReadsFromAFormDescription) {
    LookupForm form;
    QString error;
    const QString text = QStringLiteral(
        "object frm: TForm\n"
        "  object sp02: TSelectPanel\n"
        "    Left = 8\n"
        "    Top = 120\n"
        "    Width = 160\n"
        "    Height = 94\n"
        "    Caption = '选择部门'\n"
        "    Style = sp_UserChoice\n"
        "    UserChoice = False\n"
        "    OtherWidth = 353\n"
        "    OtherHeight = 64\n"
        "    GlyphIndex = 78\n"
        "  end\n"
        "end\n");
    // The description sets the user-choice style with UserChoice False and gives 353 by 64 as the
    // other size.
    ASSERT_TRUE(ReadComponentText(&form, text, &error)) << error.toStdString();
    auto* sp = form.FindComponent<TSelectPanel>(QStringLiteral("sp02"));
    ASSERT_NE(sp, nullptr);
    // Loading keeps the stored size and comes up in the stored mode.
    EXPECT_EQ(sp->BoundsRect(), QRect(8, 120, 160, 94));
    EXPECT_FALSE(sp->IsRangeMode());
    EXPECT_TRUE(sp->ListPanel()->GetVisible());
    // GlyphIndex 78 from the description reaches the list button.
    EXPECT_EQ(sp->ListButton()->GetGlyphIndex(), 78);
}
