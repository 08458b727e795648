#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

#include "vcltest.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace qlrp::vcl;
using qlrp::Method;
using qlrp::VariantList;
using qlrp::vcl::test::Logger;
using qlrp::vcl::test::ShowActive;

namespace {

template <class T>
T* Make(TForm* form, QWidget* parent, const char* name, QRect bounds = QRect(8, 8, 100, 21)) {
    auto* c = new T(form);
    c->SetName(QString::fromLatin1(name));
    c->SetParent(parent);
    c->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    return c;
}

// A form with edits inside a panel, beside it, and inside a group box.
struct FocusForm {
    FocusForm() {
        form.SetClientWidth(400);
        form.SetClientHeight(300);
        panel = Make<TPanel>(&form, &form, "pnl", QRect(0, 0, 200, 80));
        ed1 = Make<TEdit>(&form, panel, "ed1");
        ed2 = Make<TEdit>(&form, &form, "ed2", QRect(8, 100, 100, 21));
        group = Make<TGroupBox>(&form, &form, "grp", QRect(210, 0, 180, 90));
        ed3 = Make<TEdit>(&form, group, "ed3", QRect(8, 30, 100, 21));
        for (WinControl* c : std::initializer_list<WinControl*>{panel, ed1, ed2, group, ed3}) {
            const QString n = c->GetName();
            c->SetOnEnter(Logger(&log, QStringLiteral("enter ") + n));
            c->SetOnExit(Logger(&log, QStringLiteral("exit ") + n));
        }
    }
    TForm form;
    TPanel* panel;
    TEdit* ed1;
    TEdit* ed2;
    TGroupBox* group;
    TEdit* ed3;
    QStringList log;
};

}  // namespace

// Leaving a control fires its OnExit and that of every container the focus leaves,
// innermost first; then OnEnter of the containers entered, outermost first.
TEST(Events, EnterAndExitFollowTheFocusThroughContainers) {
    FocusForm f;
    ASSERT_TRUE(ShowActive(&f.form));
    f.ed1->SetFocus();
    EXPECT_EQ(f.log, (QStringList{"enter pnl", "enter ed1"}));
    f.log.clear();
    f.ed2->SetFocus();
    EXPECT_EQ(f.log, (QStringList{"exit ed1", "exit pnl", "enter ed2"}));
    f.log.clear();
    f.ed3->SetFocus();
    EXPECT_EQ(f.log, (QStringList{"exit ed2", "enter grp", "enter ed3"}));
    EXPECT_EQ(f.form.GetActiveControl(), f.ed3);
    f.log.clear();

    // Another window taking the focus is no exit; coming back is no enter.
    TForm other;
    auto* otherEdit = Make<TEdit>(&other, &other, "edOther");
    ASSERT_TRUE(ShowActive(&other));
    otherEdit->SetFocus();
    ASSERT_TRUE(ShowActive(&f.form));
    EXPECT_TRUE(f.ed3->hasFocus());
    EXPECT_TRUE(f.log.isEmpty()) << f.log.join(", ").toStdString();
}

// A check on exit that puts the focus back keeps it there: the control the user went
// for is never entered.
TEST(Events, ExitHandlerMayKeepTheFocus) {
    FocusForm f;
    ASSERT_TRUE(ShowActive(&f.form));
    f.ed3->SetFocus();
    f.log.clear();
    f.ed3->SetOnExit(Method([&](QObject*, VariantList&) {
        f.log << QStringLiteral("exit ed3");
        f.ed3->SetFocus();
    }));
    f.ed1->SetFocus();
    EXPECT_TRUE(f.ed3->hasFocus());
    EXPECT_FALSE(f.log.contains(QStringLiteral("enter ed1"))) << f.log.join(", ").toStdString();
    EXPECT_EQ(f.log.first(), QStringLiteral("exit ed3"));
    EXPECT_EQ(f.form.GetActiveControl(), f.ed3);
}

// With KeyPreview the form sees every key before the focused control and can swallow
// it (Key := 0) or change the character the control gets.
TEST(Events, KeyPreviewSeesKeysFirstAndCanSwallowThem) {
    TForm form;
    auto* edit = Make<TEdit>(&form, &form, "edCode");
    QStringList log;
    int lastKey = 0;
    int lastShift = -1;
    form.SetKeyPreview(true);
    form.SetOnKeyDown(Method([&](QObject*, VariantList& p) {
        lastKey = p[0].toInt();
        lastShift = p[1].toInt();
        log << QStringLiteral("form down %1").arg(lastKey);
        if (lastKey == VK_F2) p[0] = 0;
    }));
    form.SetOnKeyPress(Method([&](QObject*, VariantList& p) {
        const QString k = p[0].toString();
        log << QStringLiteral("form press ") + k;
        if (k == QLatin1String("a")) p[0] = QStringLiteral("b");
        if (k == QLatin1String("\r")) p[0] = QString(QChar(0));
    }));
    edit->SetOnKeyDown(Method([&](QObject*, VariantList& p) { log << QStringLiteral("edit down %1").arg(p[0].toInt()); }));
    edit->SetOnKeyPress(Method([&](QObject*, VariantList& p) {
        log << QStringLiteral("edit press ") + p[0].toString();
        if (p[0].toString() == QLatin1String("x")) p[0] = QString();
    }));
    ASSERT_TRUE(ShowActive(&form));
    edit->SetFocus();

    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(log, (QStringList{"form down 113"}));
    log.clear();
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(log, (QStringList{"form down 65", "edit down 65", "form press a", "edit press b"}));
    EXPECT_EQ(edit->GetText(), QStringLiteral("b"));
    log.clear();
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_EQ(edit->GetText(), QStringLiteral("b")) << "an empty key is swallowed";
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(log.contains(QStringLiteral("edit press \r")));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(lastKey, 'V');
    EXPECT_EQ(lastShift, int(ssCtrl | ssAlt));

    // Without KeyPreview the form is not asked.
    form.SetKeyPreview(false);
    log.clear();
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(log, (QStringList{"edit down 113"}));
}

// Edits tell every change of their text, by the user or by code; check boxes click when
// their state changes, in code too; radio buttons click when they become checked.
TEST(Events, ChangeAndClickFireAsTheOriginalFiresThem) {
    TForm form;
    auto* edit = Make<TEdit>(&form, &form, "ed");
    auto* memo = Make<TMemo>(&form, &form, "me", QRect(8, 40, 150, 60));
    auto* check = Make<TCheckBox>(&form, &form, "chk", QRect(8, 110, 100, 17));
    auto* rb1 = Make<TRadioButton>(&form, &form, "rb1", QRect(8, 130, 100, 17));
    auto* rb2 = Make<TRadioButton>(&form, &form, "rb2", QRect(8, 150, 100, 17));
    QStringList log;
    edit->SetOnChange(Logger(&log, "ed"));
    memo->SetOnChange(Logger(&log, "me"));
    check->SetOnClick(Logger(&log, "chk"));
    rb1->SetOnClick(Logger(&log, "rb1"));
    rb2->SetOnClick(Logger(&log, "rb2"));
    ASSERT_TRUE(ShowActive(&form));

    edit->SetFocus();
    QTest::keyClicks(edit, QStringLiteral("12"));
    edit->SetText(QStringLiteral("xyz"));
    edit->SetText(QStringLiteral("xyz"));
    EXPECT_EQ(log, (QStringList{"ed", "ed", "ed"}));
    log.clear();
    memo->Lines()->Add(QStringLiteral("line"));
    EXPECT_EQ(log, (QStringList{"me"}));
    log.clear();

    check->SetChecked(true);
    check->SetChecked(true);
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
    EXPECT_FALSE(check->GetChecked());
    EXPECT_EQ(log, (QStringList{"chk", "chk"}));
    log.clear();

    rb1->SetChecked(true);
    QTest::mouseClick(rb2, Qt::LeftButton, {}, QPoint(5, rb2->height() / 2));
    EXPECT_FALSE(rb1->GetChecked());
    rb2->SetChecked(false);
    EXPECT_FALSE(rb2->GetChecked()) << "code may uncheck the last checked radio button";
    EXPECT_EQ(log, (QStringList{"rb1", "rb2"}));
}

// Tab goes through the windowed controls in tab order (containers' children in theirs),
// skipping controls without a tab stop, disabled or hidden ones, round the end.
TEST(Events, TabFollowsTheTabOrder) {
    TForm form;
    auto* a = Make<TEdit>(&form, &form, "a", QRect(8, 8, 80, 21));
    auto* panel = Make<TPanel>(&form, &form, "pnl", QRect(0, 40, 300, 60));
    auto* b = Make<TEdit>(&form, panel, "b", QRect(8, 8, 80, 21));
    auto* c = Make<TEdit>(&form, panel, "c", QRect(100, 8, 80, 21));
    auto* noStop = Make<TEdit>(&form, &form, "noStop", QRect(8, 110, 80, 21));
    auto* disabled = Make<TEdit>(&form, &form, "disabled", QRect(8, 140, 80, 21));
    Make<TButton>(&form, &form, "d", QRect(8, 170, 80, 25));
    noStop->SetTabStop(false);
    disabled->SetEnabled(false);
    c->SetTabOrder(0);  // c before b inside the panel
    panel->SetTabOrder(0);  // the panel before a on the form
    EXPECT_EQ(b->GetTabOrder(), 1);
    EXPECT_EQ(a->GetTabOrder(), 1);
    ASSERT_TRUE(ShowActive(&form));
    c->SetFocus();

    QStringList visited;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << FindControl(QApplication::focusWidget())->GetName();
    }
    EXPECT_EQ(visited, (QStringList{"b", "a", "d", "c", "b"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(FindControl(QApplication::focusWidget())->GetName(), QStringLiteral("c"));
    EXPECT_EQ(form.FindNextControl(a, true, false), noStop) << "without the tab-stop check it counts";
}

// Enter presses the default button and Escape the cancel button, unless the focused
// control wants the key (a memo takes Enter as a new line).
TEST(Events, DefaultAndCancelButtons) {
    TForm form;
    auto* edit = Make<TEdit>(&form, &form, "ed");
    auto* memo = Make<TMemo>(&form, &form, "me", QRect(8, 40, 150, 60));
    auto* ok = Make<TButton>(&form, &form, "btnOk", QRect(8, 110, 75, 25));
    auto* cancel = Make<TButton>(&form, &form, "btnCancel", QRect(90, 110, 75, 25));
    ok->SetDefault(true);
    cancel->SetCancel(true);
    QStringList log;
    ok->SetOnClick(Logger(&log, "ok"));
    cancel->SetOnClick(Logger(&log, "cancel"));
    ASSERT_TRUE(ShowActive(&form));
    edit->SetFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    memo->SetFocus();
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(log, (QStringList{"ok", "cancel"}));
    EXPECT_EQ(memo->Lines()->Count(), 1) << "the memo took the Enter";
    cancel->SetFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(log.last(), QStringLiteral("cancel")) << "a focused button takes Enter itself";
}

// Mouse events name the control under the mouse with its own coordinates; plain
// controls click on a press and release over them, and a container does not hear the
// clicks of the controls inside it.
TEST(Events, MouseEventsGoToTheControlUnderTheMouse) {
    TForm form;
    auto* panel = Make<TPanel>(&form, &form, "pnl", QRect(10, 10, 200, 100));
    auto* label = Make<TLabel>(&form, panel, "lbl", QRect(20, 30, 60, 16));
    label->SetAutoSize(false);
    QStringList log;
    QList<int> where;
    label->SetOnMouseDown(Method([&](QObject*, VariantList& p) {
        log << QStringLiteral("down");
        where << p[0].toInt() << p[2].toInt() << p[3].toInt();
    }));
    label->SetOnMouseUp(Logger(&log, "up"));
    label->SetOnClick(Logger(&log, "click"));
    label->SetOnDblClick(Logger(&log, "dbl"));
    panel->SetOnMouseDown(Logger(&log, "panel down"));
    panel->SetOnClick(Logger(&log, "panel click"));
    ASSERT_TRUE(ShowActive(&form));

    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_EQ(log, (QStringList{"down", "up", "click"}));
    EXPECT_EQ(where, (QList<int>{mbLeft, 5, 6}));
    log.clear();
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_TRUE(log.contains(QStringLiteral("dbl")));
    log.clear();
    QTest::mouseClick(panel, Qt::RightButton, {}, QPoint(150, 80));
    EXPECT_EQ(log, (QStringList{"panel down"})) << "only a left click clicks";
}

// A button with a modal result closes its modal form with that result; Close gives
// mrCancel; OnCloseQuery may refuse.
TEST(Events, ModalResultsEndShowModal) {
    TForm form;
    auto* yes = Make<TButton>(&form, &form, "btnYes", QRect(8, 8, 75, 25));
    yes->SetModalResult(mrYes);
    bool allowClose = false;
    form.SetOnCloseQuery(Method([&](QObject*, VariantList& p) { p[0] = allowClose; }));
    int hookRuns = 0;
    const ModalHook old = SetModalHook([&](TForm* f) {
        // The first answer is refused by OnCloseQuery, so the form runs on and asks again.
        allowClose = ++hookRuns > 1;
        f->FindComponent<TButton>(QStringLiteral("btnYes"))->click();
        return 0;
    });
    EXPECT_EQ(form.ShowModal(), mrYes);
    EXPECT_EQ(hookRuns, 2);
    EXPECT_FALSE(form.isVisible());

    SetModalHook([](TForm* f) {
        f->Close();
        return 0;
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    SetModalHook(old);
}

namespace {
class FocusWatchingForm : public TForm {
public:
    QStringList* log = nullptr;
    void WndProc(TMessage& m) override {
        if (m.Msg == CM_FOCUSCHANGED && log) *log << QStringLiteral("focus ") + m.Control->objectName();
        TForm::WndProc(m);
    }
};
}  // namespace

// While the old control hears OnExit the new one is already the form's active control
// (so a check can let the user leave for a Cancel button); the form hears of the change
// first.
TEST(Events, ActiveControlIsTheNewOneDuringExit) {
    FocusWatchingForm form;
    QStringList log;
    auto* ed1 = Make<TEdit>(&form, &form, "ed1");
    auto* cancel = Make<TButton>(&form, &form, "btnCancel", QRect(8, 40, 75, 25));
    ed1->SetOnExit(Method([&](QObject*, VariantList&) {
        log << QStringLiteral("exit sees ") + qobject_cast<QWidget*>(form.GetActiveControl())->objectName();
    }));
    ASSERT_TRUE(ShowActive(&form));
    ed1->SetFocus();
    form.log = &log;
    log.clear();
    cancel->SetFocus();
    EXPECT_EQ(log, (QStringList{"focus btnCancel", "exit sees btnCancel"}));
}
