/*
 * Drives the lookup buttons, labelled edits and data labels through their setters and real mouse
 * clicks on a LookupForm, which records each lookup request it receives. Placement is checked as
 * exact rectangles, each derived from the companion control's bounds plus a gap or spacing. Error
 * boxes are caught by a BoxRecorder created before the call that raises them, so their texts can
 * be compared and no dialog blocks. Click tests call ShowActive first, because focus moves only in
 * the active window.
 */
#include "controlstest.h"

#include "plugin/controls/dblabel.h"
#include "plugin/controls/gspdbtn.h"
#include "plugin/controls/qmredit.h"

#include "vcl/propbyname.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace qlrp::vcl;
using namespace qlrp::controls;
using qlrp::controls::test::BoxRecorder;
using qlrp::controls::test::LookupForm;
using qlrp::controls::test::ShowActive;

namespace {
// Makes an edit owned and parented by the form, with the given name and bounds.
TEdit* makeEdit(TForm* form, const QString& name, QRect r) {
    auto* e = new TEdit(form);
    e->SetName(name);
    e->SetParent(form);
    e->SetBounds(r.x(), r.y(), r.width(), r.height());
    return e;
}
}  // namespace

TEST(F2Button, SitsSquareRightOfItsEditUnlessAutoAlignIsOff) {
    LookupForm form;
    TEdit* ed = makeEdit(&form, QStringLiteral("edDate"), QRect(10, 20, 80, 21));
    auto* b = new TF2Button(&form);
    b->SetParent(&form);
    EXPECT_TRUE(b->GetFlat());
    // Buttons start flat with glyph 8.
    EXPECT_EQ(b->GetGlyphIndex(), 8);
    b->SetF2Control(ed);
    // Square at the edit's height, right of it with a default gap of 2: left = 10 + 80 + 2 = 92,
    // top 20.
    EXPECT_EQ(b->BoundsRect(), QRect(92, 20, 21, 21));
    b->SetGap(5);
    // Changing the gap re-places the button: 10 + 80 + 5 = 95.
    EXPECT_EQ(b->BoundsRect(), QRect(95, 20, 21, 21));
    // Later moves of the edit are not followed.
    ed->SetLeft(200);
    EXPECT_EQ(b->GetLeft(), 95);

    auto* free = new TF2Button(&form);
    free->SetParent(&form);
    free->SetAutoAlign(false);
    free->SetBounds(300, 300, 23, 23);
    TEdit* other = makeEdit(&form, QStringLiteral("edOther"), QRect(10, 60, 80, 21));
    free->SetF2Control(other);
    // With AutoAlign off, attaching keeps the button's own 300,300 23x23 bounds.
    EXPECT_EQ(free->BoundsRect(), QRect(300, 300, 23, 23));
}

TEST(F2Button, OneButtonPerEdit) {
    LookupForm form;
    TEdit* ed = makeEdit(&form, QStringLiteral("edA"), QRect(10, 10, 80, 21));
    TEdit* other = makeEdit(&form, QStringLiteral("edB"), QRect(10, 40, 80, 21));
    auto* first = new TF2Button(&form);
    first->SetParent(&form);
    auto* second = new TF2Button(&form);
    second->SetParent(&form);
    // The recorder must exist before the conflicting call so the box is answered and its text
    // kept.
    BoxRecorder boxes;
    first->SetF2Control(ed);
    first->SetF2Control(ed);  // itself again: nothing to say
    second->SetF2Control(other);
    EXPECT_TRUE(boxes.texts.isEmpty());
    second->SetF2Control(ed);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("不能同时有两个 F2Button 指到同一个 Edit.")});
    // After the refusal the second button still points at its earlier edit.
    EXPECT_EQ(second->GetF2Control(), other);
    // By name, as a form description sets it.
    EXPECT_TRUE(qlrp::HasPropByName(second, QStringLiteral("f2control")));
}

// A click runs the button's own handler, then asks the form for the lookup once the
// edit has the focus; an edit that cannot take the focus gets no lookup.
TEST(F2Button, ClickFocusesItsEditAndAsksTheForm) {
    LookupForm form;
    TEdit* ed = makeEdit(&form, QStringLiteral("edDate"), QRect(10, 10, 80, 21));
    TEdit* elsewhere = makeEdit(&form, QStringLiteral("edOther"), QRect(10, 50, 80, 21));
    auto* b = new TF2Button(&form);
    b->SetParent(&form);
    b->SetF2Control(ed);
    QStringList log;
    b->SetOnClick(qlrp::Method([&](QObject*, qlrp::VariantList&) { log << QStringLiteral("click"); }, &log));
    ASSERT_TRUE(ShowActive(&form));
    // Focus starts on another edit, so the click is seen to move it.
    elsewhere->SetFocus();

    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(log, QStringList{QStringLiteral("click")});
    ASSERT_EQ(form.requests.size(), 1);
    EXPECT_EQ(form.requests.at(0), ed);
    // The request is made after the edit has taken the focus.
    EXPECT_TRUE(ed->Focused());

    ed->SetEnabled(false);
    QTest::mouseClick(b, Qt::LeftButton);
    // A disabled edit still runs the click handler (log grows to 2) but adds no request.
    EXPECT_EQ(log.size(), 2);
    EXPECT_EQ(form.requests.size(), 1);
    ed->SetEnabled(true);
    ed->SetVisible(false);
    QTest::mouseClick(b, Qt::LeftButton);
    // A hidden edit gets no lookup either.
    EXPECT_EQ(form.requests.size(), 1);
}

// The label keeps its place by the edit: a 21-pixel edit, a 13-pixel label on the
// left with spacing 4.
TEST(LabeledEdit, LabelFollowsTheEdit) {
    LookupForm form;
    auto* ed = new TQmEdit(&form);
    ed->SetParent(&form);
    ed->SetBounds(100, 50, 80, 21);
    ed->SetCaption(QStringLiteral("币种"));
    TLabel* label = ed->EditLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetName(), QStringLiteral("EditLabel"));
    EXPECT_EQ(label->GetParent(), &form);
    label->SetAutoSize(false);
    // With AutoSize off the label keeps a fixed 30x13, so the positions below are exact.
    label->SetBounds(0, 0, 30, 13);
    ed->SetLabelSpacing(4);
    struct Case {
        TLabelPosition pos;
        QPoint at;
    } cases[] = {
        {lpLeft, {100 - 30 - 4, 54}},
        {lpRight, {184, 54}},
        {lpAbove, {100, 50 - 13 - 4}},
        {lpBelow, {100, 75}},
    };
    for (const Case& c : cases) {
        ed->SetLabelPosition(c.pos);
        EXPECT_EQ(QPoint(label->GetLeft(), label->GetTop()), c.at) << int(c.pos);
        EXPECT_EQ(label->GetWidth(), 30);
    }
    ed->SetLabelSpacing(-3);  // ignored
    EXPECT_EQ(ed->GetLabelSpacing(), 4);
    ed->SetLabelPosition(lpLeft);
    ed->SetBounds(120, 80, 80, 21);
    // Unlike the F2 button, the label follows the edit's moves: 120 − 30 − 4 = 86 and 80 + 4 = 84.
    EXPECT_EQ(QPoint(label->GetLeft(), label->GetTop()), QPoint(86, 84));
    ed->SetEnabled(false);
    // Enabled and Visible are passed on to the label.
    EXPECT_FALSE(label->GetEnabled());
    ed->SetVisible(false);
    EXPECT_FALSE(label->GetVisible());
    EXPECT_EQ(qlrp::GetStrPropByName(ed, QStringLiteral("Caption")), QStringLiteral("币种"));
    // The enum property reads back as its name text.
    EXPECT_EQ(qlrp::GetPropValueByName(ed, QStringLiteral("LabelPosition")).toString(), QStringLiteral("lpLeft"));
}

TEST(ButtonEdit, ButtonSquareBesideItAndLookupUnlessOnDialog) {
    LookupForm form;
    auto* ed = new TQmBtnEdit(&form);
    ed->SetName(QStringLiteral("ed05"));
    ed->SetParent(&form);
    ed->SetBounds(260, 124, 64, 21);
    TGSpeedButton* button = ed->F2Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetName(), QStringLiteral("F2Button"));
    // Like the F2 button, right of the edit with gap 2: 260 + 64 + 2 = 326, 21x21.
    EXPECT_EQ(button->BoundsRect(), QRect(326, 124, 21, 21));
    ed->SetGlyphIndex(44);
    EXPECT_EQ(button->GetGlyphIndex(), 44);
    ed->SetButtonHint(QStringLiteral("币种信息查询"));
    EXPECT_EQ(button->GetHint(), QStringLiteral("币种信息查询"));
    ASSERT_TRUE(ShowActive(&form));

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(form.requests.size(), 1);
    // Without an OnDialog handler the click asks the form for a lookup, passing the edit itself.
    EXPECT_EQ(form.requests.at(0), ed);

    QObject* dialogSender = nullptr;
    ed->SetOnDialog(qlrp::Method([&](QObject* s, qlrp::VariantList&) { dialogSender = s; }, &form));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(dialogSender, ed);
    // With OnDialog set, the handler gets the edit as sender instead, and the form gets no new
    // request.
    EXPECT_EQ(form.requests.size(), 1);
}

#ifndef QLRP_EARLIER_EDITION
TEST(ButtonEdit, DataAwareTwinsBehaveAlike) {
    LookupForm form;
    auto* ed = new TQmBtnDBEdit(&form);
    ed->SetParent(&form);
    ed->SetBounds(10, 10, 60, 21);
    ed->SetCaption(QStringLiteral("编号"));
    // Same layout as the plain twin: 10 + 60 + 2 = 72.
    EXPECT_EQ(ed->F2Button()->BoundsRect(), QRect(72, 10, 21, 21));
    // The label ends at the default spacing of 4 left of the edit.
    EXPECT_EQ(ed->EditLabel()->GetLeft() + ed->EditLabel()->GetWidth(), 10 - 4);
    EXPECT_TRUE(qlrp::HasPropByName(ed, QStringLiteral("DataField")));
}
#endif

TEST(DBLabel, PlacesItselfByItsControl) {
    LookupForm form;
    TEdit* top = makeEdit(&form, QStringLiteral("edTop"), QRect(100, 2, 80, 21));
    TEdit* mid = makeEdit(&form, QStringLiteral("edMid"), QRect(100, 100, 80, 21));
    auto* l = new TDBLabel(&form);
    l->SetParent(&form);
    EXPECT_EQ(l->GetCaption(), QStringLiteral("挂靠标签"));
    l->SetAutoSize(false);
    l->SetBounds(0, 0, 40, 13);
    l->SetFocusControl(mid);
    // Left of the control: 100 − 40 − 4 = 56; top centres the 13-pixel label on the 21-pixel
    // control, 100 + 10 − 6 = 104.
    EXPECT_EQ(QPoint(l->GetLeft(), l->GetTop()), QPoint(100 - 40 - 4, 100 + 10 - 6));
    // The control has no data source: the caption stays.
    EXPECT_EQ(l->GetCaption(), QStringLiteral("挂靠标签"));
    l->SetPos(psRight);
    EXPECT_EQ(QPoint(l->GetLeft(), l->GetTop()), QPoint(184, 104));
    l->SetPos(psBottom);
    // Below: 100 + 21 + 4 = 125.
    EXPECT_EQ(QPoint(l->GetLeft(), l->GetTop()), QPoint(100, 125));
    // Above a control at the top of its parent: raised to 0, not outside.
    l->SetFocusControl(top);
    l->SetPos(psTop);
    // Above: 2 − 13 − 4 = −15, raised to 0.
    EXPECT_EQ(QPoint(l->GetLeft(), l->GetTop()), QPoint(100, 0));
    // Equal heights: the control's top as it is.
    l->SetBounds(0, 0, 40, 21);
    l->SetPos(psLeft);
    // Equal heights need no centring: left 100 − 40 − 4 = 56, top 2.
    EXPECT_EQ(QPoint(l->GetLeft(), l->GetTop()), QPoint(56, 2));

    BoxRecorder boxes;
    auto* second = new TDBLabel(&form);
    second->SetParent(&form);
    second->SetFocusControl(top);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("不能同时有两个 DBLabel 指到同一个 Control.")});
    // The refused label is left with no control, and can still take a free one afterwards.
    EXPECT_EQ(second->GetFocusControl(), nullptr);
    second->SetFocusControl(mid);
    EXPECT_EQ(second->GetFocusControl(), mid);
}
