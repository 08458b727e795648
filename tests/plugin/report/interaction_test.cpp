// What the user does in the dialog beyond typing: Enter in memos, grids and at the end of a
// page, the list-style button of the scheme list, lookups into list-mode panels, the date
// window for dates and year-months, and a Big5 interface converting the panels.

#include "pluginfixture.h"

#include "plugin/controls/qmredit.h"
#include "plugin/controls/selectpnl.h"
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/toolbar.h"
#include "vcl/grids.h"
#include "vcl/menus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>

using namespace qlrp;
using namespace qlrp::test;
using namespace qlrp::vcl;

namespace {

// Answers the host's lookup window with its first `rows` rows.
std::function<bool(QDialog&)> chooseRows(int rows) {
    return [rows](QDialog& d) {
        if (auto* list = d.findChild<QAbstractItemView*>()) {
            list->setCurrentIndex(list->model()->index(0, 0));
            for (int r = 0; r < rows && r < list->model()->rowCount(); ++r)
                list->selectionModel()->select(list->model()->index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        d.accept();
        return true;
    };
}

}  // namespace

class Interaction : public DialogTest {
protected:
    // Presses Enter as the form sees it; true when the key went on to the control.
    bool pressEnter() {
        VariantList key{QStringLiteral("\r")};
        f->FormKeyPress(f, key);
        return key[0].toString() == QLatin1String("\r");
    }
    TSelectPanel* panel(const char* name) { return f->FindComponent<TSelectPanel>(QString::fromLatin1(name)); }
};

// Enter in a memo stays a new line on its first two lines and moves on from the third;
// after a page-end control it turns the page instead of moving on.
TEST_F(Interaction, EnterInMemosAndAtThePageEnd) {
    auto* memo = new TMemo(f);
    memo->SetParent(f->tsOption1());
    memo->SetBounds(200, 240, 120, 60);
    memo->setPlainText(QStringLiteral("one\ntwo\nthree"));
    memo->show();
    struct Case {
        int line;
        bool pageEnd;
        bool keyKept;
        int pageAfter;
    };
    const Case cases[] = {
        {0, false, true, 0}, {1, false, true, 0}, {2, false, false, 0},
        {1, true, true, 0},  {2, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << (c.pageEnd ? " page end" : ""));
        f->FPageEndControls.removeAll(memo);
        if (c.pageEnd) f->FPageEndControls.append(memo);
        f->pgOption()->SetActivePageIndex(0);
        memo->SetFocus();
        QApplication::processEvents();
        QTextCursor cursor(memo->document()->findBlockByNumber(c.line));
        memo->setTextCursor(cursor);
        EXPECT_EQ(pressEnter(), c.keyKept);
        EXPECT_EQ(f->pgOption()->GetActivePageIndex(), c.pageAfter);
        if (!c.keyKept && !c.pageEnd) {
            EXPECT_NE(f->GetActiveControl(), memo);
        }
    }

    // The currency is the page end of the conditions: Enter there shows the system page,
    // and on the last page there is no further page to go to.
    f->pgOption()->SetActivePageIndex(0);
    f->ed05()->SetFocus();
    QApplication::processEvents();
    EXPECT_FALSE(pressEnter());
    EXPECT_EQ(f->pgOption()->GetActivePageIndex(), 1);
    f->FPageEndControls.append(f->edPrintDate());
    f->edPrintDate()->SetFocus();
    QApplication::processEvents();
    EXPECT_FALSE(pressEnter());
    EXPECT_EQ(f->pgOption()->GetActivePageIndex(), 1);
}

// Enter in a grid walks the cells row by row and appends a row after the last cell.
TEST_F(Interaction, EnterInAGridWalksTheCellsAndAppendsARow) {
    auto* grid = new TStringGrid(f);
    grid->SetParent(f->tsOption1());
    grid->SetBounds(200, 240, 150, 80);
    grid->SetColCount(3);
    grid->SetRowCount(2);
    grid->SetFixedCols(1);
    grid->SetFixedRows(1);
    grid->show();
    grid->SetFocus();
    QApplication::processEvents();
    grid->SetRow(1);
    grid->SetCol(1);
    EXPECT_FALSE(pressEnter());
    EXPECT_EQ(grid->GetCol(), 2);
    EXPECT_EQ(grid->GetRowCount(), 2);
    EXPECT_FALSE(pressEnter());
    EXPECT_EQ(grid->GetRowCount(), 3);
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_EQ(grid->GetCol(), 1);
    EXPECT_EQ(f->GetActiveControl(), grid);
}

// The view button of the scheme list starts at the large icons, so its first click
// shows small icons; four clicks come round again, and the menu follows.
TEST_F(Interaction, ViewButtonCyclesTheSchemeListStyles) {
    auto* button = f->FindComponent<TToolButton>(QStringLiteral("ToolButton1"));
    ASSERT_TRUE(button);
    struct Step {
        TViewStyle style;
        const char* checked;
    };
    const Step steps[] = {{vsSmallIcon, "N8"}, {vsList, "N9"}, {vsReport, "N10"}, {vsIcon, "N7"}};
    for (const Step& s : steps) {
        f->ToolButton1Click(button);
        EXPECT_EQ(f->lstCondition()->GetViewStyle(), s.style);
        EXPECT_TRUE(f->FindComponent<TMenuItem>(QString::fromLatin1(s.checked))->GetChecked()) << s.checked;
    }
    EXPECT_EQ(button->GetTag(), 0);
    // The tool bar shows pictures, not clipped captions.
    EXPECT_FALSE(button->icon().isNull());
}

// F2 in a list-mode panel appends the chosen rows, the code and at most three more
// columns; in the range edits it replaces the text; outside a panel it is refused.
TEST_F(Interaction, PanelLookupsInListAndRangeMode) {
    TSelectPanel* sp02 = panel("sp02");
    sp02->SetUserChoice(false);
    ASSERT_FALSE(sp02->IsRangeMode());
    m_windowHook = chooseRows(2);
    f->F2Lookup(113, sp02->ListView());
    TListItems* items = sp02->ListView()->Items();
    ASSERT_EQ(items->Count(), 2);
    EXPECT_FALSE(items->Item(0)->GetCaption().isEmpty());
    EXPECT_LE(items->Item(0)->SubItems()->Count(), 3);

    // Nothing chosen: the list stays as it was.
    m_windowHook = [](QDialog& d) {
        d.reject();
        return true;
    };
    f->F2Lookup(113, sp02->ListView());
    EXPECT_EQ(items->Count(), 2);

    // The values go into the job as a list.
    Variant values = Variant::array(1, 9);
    f->EncodePanelValue(sp02, values, 2);
    ASSERT_TRUE(values[2].isArray());
    EXPECT_EQ(values[2][0], Variant(QString(QChar(5))));
    EXPECT_EQ(values[2].highBound(1), 2);

    m_dialogs.clear();
    f->SelectPanelLookup(f->ed05(), QStringLiteral("CMSMF"), false, QString(), Variant::arrayOf({QString()}),
                         QStringLiteral("01"));
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_TRUE(m_dialogs[0].contains(QStringLiteral("TSelectPanel")));
}

// F2 in either date edit of the bad-debt date range fills that edit only; the date window
// also answers year-month fields in the year-month style, and a cancelled window keeps
// the text.
TEST_F(Interaction, DateWindowFillsOnlyTheAskingEdit) {
    TSelectPanel* sp04 = panel("sp04");
    int windows = 0;
    m_windowHook = [&windows](QDialog& d) {
        ++windows;
        d.accept();
        return true;
    };
    for (const bool end : {true, false}) {
        SCOPED_TRACE(end ? "end date" : "begin date");
        sp04->BeginEdit()->SetText(QString());
        sp04->EndEdit()->SetText(QString());
        TCustomEdit* asking = end ? static_cast<TCustomEdit*>(sp04->EndEdit()) : sp04->BeginEdit();
        TCustomEdit* other = end ? static_cast<TCustomEdit*>(sp04->BeginEdit()) : sp04->EndEdit();
        f->F2Lookup(113, asking);
        EXPECT_EQ(f->DateTextToYmd(asking->GetText()).size(), 8);
        EXPECT_TRUE(f->DateTextToYmd(other->GetText()).isEmpty()) << other->GetText().toStdString();
    }
    EXPECT_EQ(windows, 2);

    QString result;
    f->PickDate(QStringLiteral("20240315"), result, true);
    EXPECT_EQ(f->YearMonthTextToYm(result), QStringLiteral("202403")) << result.toStdString();
    EXPECT_LT(result.size(), f->EmptyDateText().size());
    f->PickDate(QStringLiteral("20240315"), result, false);
    EXPECT_EQ(f->DateTextToYmd(result), QStringLiteral("20240315"));

    m_windowHook = [](QDialog& d) {
        d.reject();
        return true;
    };
    f->PickDate(QStringLiteral("2024/03/15"), result, false);
    EXPECT_EQ(result, QStringLiteral("2024/03/15"));
}

// On a Big5 interface the panels' hints, range words and check-box caption read in
// traditional characters once the dialog is shown.
class Big5Interface : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        writeInstallation(m_dir, hosts(), QStringLiteral("950"));
    }
};

TEST_F(Big5Interface, SelectionPanelsReadInTraditionalCharacters) {
    auto c = controller();
    ASSERT_EQ(c->Execute(params()), 0);
    TfrmQLRP44* form = formOf(c.get());
    ASSERT_EQ(form->GetUIConvertKind(), 2);
    form->show();
    QApplication::processEvents();
    auto* sp01 = form->FindComponent<TSelectPanel>(QStringLiteral("sp01"));
    const auto* hints = qobject_cast<const TStrings*>(sp01->GetChildHints());
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->Strings(1), QStringLiteral("[F2]客戶信息查詢"));
    EXPECT_EQ(sp01->BeginEdit()->toolTip(), QStringLiteral("[F2]客戶信息查詢"));
    EXPECT_EQ(sp01->GetHintWord(), QStringLiteral("區間選擇"));
    const auto* final = qobject_cast<const TStrings*>(sp01->GetFinalWords());
    EXPECT_EQ(final->Strings(0), QStringLiteral("止"));
    EXPECT_EQ(sp01->GetCaption(), QStringLiteral("選擇客戶"));
}

// The five conditions stand where the form was designed, also after showing and after a
// visit to the system page.
TEST_F(Interaction, ConditionsStandWhereDesigned) {
    struct Place {
        const char* name;
        QRect bounds;
    };
    const Place places[] = {
        {"sp01", {8, 6, 153, 97}},   {"sp02", {8, 120, 160, 94}}, {"sp03", {8, 233, 156, 94}},
        {"sp04", {205, 7, 172, 89}}, {"ed05", {260, 124, 64, 21}},
    };
    f->pgOption()->SetActivePageIndex(1);
    f->pgOption()->SetActivePageIndex(0);
    QApplication::processEvents();
    for (const Place& p : places) {
        auto* w = qobject_cast<QWidget*>(f->FindComponent(QString::fromLatin1(p.name)));
        ASSERT_TRUE(w) << p.name;
        EXPECT_EQ(w->geometry(), p.bounds) << p.name;
        EXPECT_TRUE(w->isVisible()) << p.name;
    }
    // Every condition fits on its page.
    const QRect page = f->tsOption1()->rect();
    for (const Place& p : places)
        EXPECT_TRUE(page.contains(qobject_cast<QWidget*>(f->FindComponent(QString::fromLatin1(p.name)))->geometry()))
            << p.name;
}
