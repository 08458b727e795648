// Condition schemes: the value text of every kind of condition control, restoring bad
// texts, and the scheme list against the in-process server and real qlrp-appserver
// processes on SQLite and PostgreSQL.

#include "pluginfixture.h"

#include "../../erp/appserver/appserver_support.h"

#include "core/edition.h"
#include "dataaccess/signin.h"
#include "dataaccess/clientdataset.h"
#include "plugin/controls/btchkbox.h"
#include "plugin/controls/qmradiobutton.h"
#include "plugin/controls/qmradiogroup.h"
#include "plugin/controls/qmredit.h"
#include "plugin/controls/selectpnl.h"
#include "runtime/dateutils.h"
#include "vcl/propbyname.h"
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/extctrls.h"
#include "vcl/mask.h"
#include "vcl/spin.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDate>
#include <QScopeGuard>
#include <QAbstractItemView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace qlrp;
using namespace qlrp::test;
using controls::sp_Discrete;
using controls::sp_Range;
using controls::sp_UserChoice;

namespace {

const QString P(QChar(3)), I(QChar(4)), C(QChar(1));
// CRLF ends every value in a captured text, so splitting it gives one piece more than there are
// values: five values give six pieces, the last one empty.
const QString CRLF = QStringLiteral("\r\n");
// What the report form's footer and sign-off groups add to every scheme's field list.
const QString kFooterFields = QStringLiteral(
    "edNoteID.text;chkNoteEPPrint.checked;edNote1.text;edNote2.text;edNote3.text;"
    "edSignInID.text;chkSignInEPPrint.checked;edSignIn1.text;edSignIn2.text;edSignIn3.text;");

class Schemes : public PluginTest {
protected:
    // The hook is installed after the base SetUp so that it applies to every form the dialog opens
    // modally during a test.
    void SetUp() override {
        PluginTest::SetUp();
        // Input dialogs get m_name (Cancel when it is empty); questions get Yes or OK
        // unless m_refuse; every message is recorded as type|text.
        vcl::SetModalHook([this](TForm* form) {
            // This is the prompt that save() answers. An empty m_name cancels it, which is how
            // save(QString()) tests a cancelled save.
            if (form->GetName() == QLatin1String("InputQueryForm")) {
                if (m_name.isEmpty()) return int(vcl::mrCancel);
                form->FindComponent<TEdit>(QStringLiteral("Value"))->SetText(m_name);
                return int(vcl::mrOk);
            }
            auto* m = qobject_cast<TMessageForm*>(form);
            // Each message is stored as its numeric dialog type, a bar and the label text. The
            // tests match on prefixes such as "3|" and "1|", not on whole messages.
            if (m) m_dialogs.append(QString::number(int(m->DialogType())) + QLatin1Char('|') + m->MessageLabel()->GetCaption());
            if (m_refuse) return int(vcl::mrNo);
            // A form with a Yes button is answered Yes and any other form OK, so confirmations are
            // accepted and plain messages are dismissed.
            return form->FindComponent(QStringLiteral("Yes")) ? int(vcl::mrYes) : int(vcl::mrOk);
        });
    }
    void TearDown() override {
        // The controller, and with it the dialog, is released before the base fixture's own
        // teardown runs.
        m_ctrl.reset();
        PluginTest::TearDown();
    }
    // The dialog as the host opens it: created, initialized and shown.
    TfrmQLRP44* open() {
        // The earlier controller is dropped first, so calling open() a second time reopens the
        // dialog from scratch, as the host would.
        m_ctrl.reset();
        m_ctrl = controller();
        EXPECT_EQ(m_ctrl->Execute(params()), 0);
        f = formOf(m_ctrl.get());
        f->show();
        // Pending events are processed so that the show has finished. The message record is then
        // cleared, so messages raised while opening do not count against the test.
        QApplication::processEvents();
        m_dialogs.clear();
        return f;
    }
    TSelectPanel* sp(int n) const { return f->sp(n); }
    // The captions are sorted, so comparisons do not depend on the list's own order.
    QStringList captions() const {
        QStringList out;
        for (int i = 0; i < f->lstCondition()->Items()->Count(); ++i) out << f->lstCondition()->Items()->Item(i)->GetCaption();
        out.sort();
        return out;
    }
    // Returns the first row whose caption matches exactly, or null when none does.
    TListItem* item(const QString& caption) const {
        TListItems* items = f->lstCondition()->Items();
        for (int i = 0; i < items->Count(); ++i)
            if (items->Item(i)->GetCaption() == caption) return items->Item(i);
        return nullptr;
    }
    // Sets m_name only for this one click, so the hook fills the name prompt here and cancels any
    // later prompt.
    void save(const QString& name) {
        m_name = name;
        f->btnInsertClick(nullptr);
        m_name.clear();
    }
    // Returns false when no row has that caption. Otherwise it selects the row and clicks Open.
    bool openScheme(const QString& name) {
        TListItem* it = item(name);
        if (!it) return false;
        f->lstCondition()->SetSelected(it);
        f->btnOpenClick(nullptr);
        return true;
    }
    // Renames as the list's in-place editor does; the caption the list then shows.
    QString rename(const QString& from, const QString& to) {
        TListItem* it = item(from);
        if (!it) return {};
        // The new name goes through the view's model, so the dialog's rename checks run. The
        // caption returned afterwards is the old one when the rename is refused.
        QAbstractItemModel* model = qobject_cast<QAbstractItemView*>(f->lstCondition()->ActiveView())->model();
        model->setData(model->index(it->Index(), 0), to, Qt::EditRole);
        return it->GetCaption();
    }
    // Conditions that touch every part of the module form's value text.
    void fillConditions() {
        // sp01 is given a begin and an end, sp02 two rows of two columns, sp03 one discrete row,
        // sp04 a date range, and ed05 a currency.
        sp(1)->SetUserChoice(true);
        sp(1)->BeginEdit()->SetText(QStringLiteral("C001"));
        sp(1)->EndEdit()->SetText(QStringLiteral("C009"));
        sp(2)->SetUserChoice(false);
        sp(2)->ListView()->AddListItem({QStringLiteral("D01"), QStringLiteral("Sales")});
        sp(2)->ListView()->AddListItem({QStringLiteral("D02"), QStringLiteral("Stock")});
        sp(3)->SetStyle(sp_Discrete);
        sp(3)->ListView()->AddListItem({QStringLiteral("S7")});
        sp(4)->BeginEdit()->SetText(QStringLiteral("1999/03/01"));
        sp(4)->EndEdit()->SetText(QStringLiteral("1999/03/31"));
        f->ed05()->SetText(QStringLiteral("NTD"));
    }
    // Empties every panel and flips each user-choice flag against fillConditions. A later restore
    // must therefore set those flags back for the test to pass.
    void clearConditions() {
        for (int n = 1; n <= 4; ++n) {
            sp(n)->BeginEdit()->SetText(QString());
            sp(n)->EndEdit()->SetText(QString());
            sp(n)->ListView()->Items()->Clear();
        }
        sp(1)->SetUserChoice(false);
        sp(2)->SetUserChoice(true);
        f->ed05()->SetText(QString());
    }
    QString schemeOnServer(const QString& name, const QString& field = QStringLiteral("VCONDITION")) {
        // Reads the whole pvdSchemes record set. Element 0 of the packet holds the column names
        // and element 1 a two-dimensional array of rows.
        DispatchPtr server = f->FAppServer.toDispatch();
        const Variant packet = server->callv(QStringLiteral("AS_GetRecords"), QStringLiteral("pvdSchemes"));
        const Variant& names = packet[0];
        const Variant& rows = packet[1];
        int col = -1, nameCol = -1;
        for (int i = 0; i < names.elementCount(); ++i) {
            if (names[i].toString() == field) col = i;
            if (names[i].toString() == QLatin1String("NCONDITION")) nameCol = i;
        }
        for (int r = rows.lowBound(1); r <= rows.highBound(1); ++r)
            if (rows.at(r, nameCol).toString() == name) return rows.at(r, col).toString();
        return QStringLiteral("<none>");
    }

    // f points into the form that m_ctrl owns and is only valid while m_ctrl lives.
    std::unique_ptr<TDLLBaseController> m_ctrl;
    TfrmQLRP44* f = nullptr;
    QString m_name;
    // While m_refuse is true, every question is answered No.
    bool m_refuse = false;
};

// ---- The value text ---------------------------------------------------------------------------

TEST_F(Schemes, ModuleFormConditionsRoundTrip) {
    open();
    // The module's five conditions, in tab order; of the system page only the footer and
    // the sign-off, which the report form adds after them.
    const QString moduleFields = QStringLiteral("sp01.style;sp02.style;sp03.style;sp04.style;ed05.text;");
    // The field list is built when the dialog opens: the module's entries first, then the footer
    // and sign-off entries.
    EXPECT_EQ(f->FSchemeFields, moduleFields + kFooterFields);
    EXPECT_TRUE(f->FindComponent<TPanel>(QStringLiteral("pnlCondition"))->GetVisible());

    fillConditions();
    const QString text = f->CaptureConditionValues(moduleFields);
    const QStringList lines = text.split(CRLF);
    ASSERT_EQ(lines.size(), 6) << text.toStdString();  // five values, each followed by CR LF
    // A panel with user choice set writes its style name, the flag, the begin and the end, joined
    // by P.
    EXPECT_EQ(lines[0], QStringLiteral("sp_UserChoice") + P + "True" + P + "C001" + P + "C009");
    // With user choice off, the flag is followed by the list text. Each row's caption and sub-item
    // are joined by C, and every row ends with I.
    EXPECT_EQ(lines[1], QStringLiteral("sp_UserChoice") + P + "False" + P + "D01" + C + "Sales" + I + "D02" + C + "Stock" + I);
    EXPECT_EQ(lines[2], QStringLiteral("sp_Discrete") + P + "S7" + I);
    EXPECT_EQ(lines[3], QStringLiteral("sp_Range") + P + "19990301" + P + "19990331");  // dates as stored, not as shown
    EXPECT_EQ(lines[4], QStringLiteral("NTD"));
    EXPECT_TRUE(lines[5].isEmpty());

    clearConditions();
    // Setting the style to Range here shows that the restore leaves it untouched.
    sp(3)->SetStyle(sp_Range);  // the panel's style itself is not restored
    ASSERT_TRUE(f->RestoreConditionValues(moduleFields, text));
    EXPECT_TRUE(sp(1)->IsRangeMode());
    EXPECT_EQ(sp(1)->EndEdit()->GetText(), QStringLiteral("C009"));
    EXPECT_FALSE(sp(2)->IsRangeMode());
    EXPECT_EQ(sp(2)->ListView()->Items()->Count(), 2);
    EXPECT_EQ(sp(2)->ListView()->Items()->Item(1)->SubItems()->Strings(0), QStringLiteral("Stock"));
    EXPECT_EQ(sp(3)->GetStyle(), sp_Range);
    EXPECT_EQ(sp(4)->BeginEdit()->GetText(), QStringLiteral("1999/03/01"));
    EXPECT_EQ(f->ed05()->GetText(), QStringLiteral("NTD"));
    // With the style set back to Discrete, capturing again gives the original text exactly, which
    // proves the round trip is exact.
    sp(3)->SetStyle(sp_Discrete);
    EXPECT_EQ(f->CaptureConditionValues(moduleFields), text);

    // The currency check runs after ed05 was restored: an unknown currency is refused.
    f->RestoreConditionValues(QStringLiteral("ed05.text"), QStringLiteral("ZZZ") + CRLF);
    EXPECT_TRUE(f->FEditError);
    EXPECT_TRUE(f->FMessageCodes.contains(QLatin1String("E;000001")));
}

// A form without conditions hides the scheme list; the report form keeps its footer and
// sign-off settings in schemes although they sit on the system page.
TEST_F(Schemes, FieldListsOfTheReportForm) {
    // Forms created through CreateForm are released with Free rather than delete.
    struct Free {
        void operator()(TQMForm* form) const { form->Free(); }
    };
    std::unique_ptr<TfrmBaseOpt, Free> option(vcl::CreateForm<TfrmBaseOpt>(nullptr));
    // The option form has no scheme fields and hides the condition panel. The bare report form
    // lists only the footer and sign-off fields and keeps the panel visible.
    option->AfterRightsApplied();
    EXPECT_TRUE(option->FSchemeFields.isEmpty());
    EXPECT_FALSE(option->FindComponent<TPanel>(QStringLiteral("pnlCondition"))->GetVisible());

    std::unique_ptr<TfrmBaseRpt, Free> bare(vcl::CreateForm<TfrmBaseRpt>(nullptr));
    bare->AfterRightsApplied();
    EXPECT_EQ(bare->FSchemeFields, kFooterFields);
    EXPECT_TRUE(bare->FindComponent<TPanel>(QStringLiteral("pnlCondition"))->GetVisible());
}

TEST_F(Schemes, DatesInTheFiveStylesAndMovingDates) {
    open();
    const QString fields = QStringLiteral("sp04.style;edPrintDate.Text;");
    // Each date style is paired with the separator used for it.
    struct Case {
        int style;
        const char* sep;
    } cases[] = {{1, "/"}, {2, "-"}, {3, "."}, {4, "/"}, {5, "/"}};
    for (const Case& c : cases) {
        f->FDateStyle = c.style;
        f->FDateSeparator = QString::fromLatin1(c.sep);
        // b and e are the display strings for this style. Capture must still store them as
        // yyyymmdd.
        const QString b = FormatDateByStyle(c.style, f->FDateSeparator, YmdToDate(QStringLiteral("19990301")));
        const QString e = FormatDateByStyle(c.style, f->FDateSeparator, YmdToDate(QStringLiteral("19991231")));
        // The masks are cleared so that text in any style can be set. The restore below must put
        // the dialog's date mask back on both controls.
        sp(4)->SetEditMask(QString());
        f->edPrintDate()->SetEditMask(QString());
        sp(4)->BeginEdit()->SetText(b);
        sp(4)->EndEdit()->SetText(e);
        f->edPrintDate()->SetText(e);
        const QString text = f->CaptureConditionValues(fields);
        // edPrintDate's text is also stored as a plain yyyymmdd, after sp04's range.
        EXPECT_EQ(text, QStringLiteral("sp_Range") + P + "19990301" + P + "19991231" + CRLF + "19991231" + CRLF) << c.style;
        sp(4)->BeginEdit()->SetText(QString());
        sp(4)->EndEdit()->SetText(QString());
        f->edPrintDate()->SetText(QString());
        ASSERT_TRUE(f->RestoreConditionValues(fields, text));
        EXPECT_EQ(sp(4)->GetEditMask(), f->DateEditMask()) << c.style;
        EXPECT_EQ(f->edPrintDate()->GetEditMask(), f->DateEditMask()) << c.style;
        EXPECT_EQ(sp(4)->BeginEdit()->GetText(), b) << c.style;
        EXPECT_EQ(sp(4)->EndEdit()->GetText(), e) << c.style;
        EXPECT_EQ(f->edPrintDate()->GetText(), e) << c.style;
    }
    // The style goes back to 1 with "/", and sp04 is registered as a date field for the
    // moving-date check that follows.
    f->FDateStyle = 1;
    f->FDateSeparator = QStringLiteral("/");
    f->SetDateFields(QStringLiteral("sp04"));

    // A rule from the save dialog saves the moved date: the begin becomes the first day
    // of the month before, the end stays; an invalid stored date restores as empty.
    sp(4)->SetEditMask(QString());
    sp(4)->BeginEdit()->SetText(QStringLiteral("2024/03/15"));
    sp(4)->EndEdit()->SetText(QStringLiteral("2024/03/20"));
    *f->FDynamicDates = QStringList{QStringList{"0", "sp04", "Y", "-1", "1", "1", "0", "N", "0", "1", "0", "0", "D"}.join(P)};
    EXPECT_EQ(f->CaptureConditionValues(QStringLiteral("sp04.style")), QStringLiteral("sp_Range") + P + "20240201" + P + "20240320" + CRLF);
    // The rule is cleared, so the restore below is read without any moving date.
    f->FDynamicDates->clear();
    // Month 13 makes the stored begin invalid, yet the restore still succeeds. The begin stays
    // empty and the end shows as 2024/03/20 in style 1.
    ASSERT_TRUE(f->RestoreConditionValues(QStringLiteral("sp04.style"), QStringLiteral("sp_Range") + P + "20241301" + P + "20240320"));
    EXPECT_TRUE(f->IsFieldEmpty(sp(4)->BeginEdit()));
    EXPECT_EQ(sp(4)->EndEdit()->GetText(), QStringLiteral("2024/03/20"));
}

// Kinds the module form lacks, added to its first page.
TEST_F(Schemes, EveryControlKindAndBrokenTexts) {
    open();
    QWidget* page = f->tsOption1();
    // Each control is created with f as its owner, named, and parented to the first page. The
    // typed pointer is returned so the test can set its values.
    auto add = [&](auto* c, const char* name) {
        c->SetName(QString::fromLatin1(name));
        c->SetParent(page);
        return c;
    };
    auto* edA = add(new TEdit(f), "edA");
    auto* cbB = add(new TComboBox(f), "cbB");
    cbB->Items()->AddStrings({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    auto* chkC = add(new TCheckBox(f), "chkC");
    add(new TBitCheckBox(f), "chkD");
    add(new TRadioButton(f), "rbE");
    add(new TQmRadioButton(f), "rbQ");
    auto* grpF = add(new TQmRadioGroup(f), "grpF");
    grpF->Items()->AddStrings({QStringLiteral("a"), QStringLiteral("b")});
    auto* seG = add(new TSpinEdit(f), "seG");
    add(new TMemo(f), "meH");
    // The rebuilt list shows the property used for each kind: text for edits and spin edits,
    // itemindex for combos and radio groups, checked for check boxes and plain radio buttons. rbQ
    // and meH are not listed.
    f->ListSchemeFields();
    EXPECT_EQ(f->FSchemeFields, QStringLiteral("sp01.style;sp02.style;sp03.style;sp04.style;ed05.text;edA.text;cbB.itemindex;"
                                               "chkC.checked;chkD.checked;rbE.checked;grpF.itemindex;seG.text;") +
                                   kFooterFields);

    edA->SetText(QStringLiteral("abc"));
    cbB->SetItemIndex(2);
    chkC->SetChecked(true);
    grpF->SetItemIndex(1);
    seG->setValue(42);
    SetStrPropByName(edA, QStringLiteral("Hint"), QStringLiteral("first\r\nsecond"));
    // Spaces around entries and names, any letter case; entries without a "." or naming
    // nothing still take their line, and a line break inside a text keeps to one line.
    const QString fields = QStringLiteral(" edA.Text ; cbB . itemindex;chkC.Checked;noDot;ghost.Text;edA.Hint;chkD.checked;rbE.Checked;grpF.ItemIndex;seG.text");
    // Ten entries give ten values and eleven pieces. noDot and ghost.Text each still take an empty
    // line.
    const QString text = f->CaptureConditionValues(fields);
    const QStringList lines = text.split(CRLF);
    ASSERT_EQ(lines.size(), 11) << text.toStdString();
    // The hint's CR LF comes back as a single LF, so the value stays on one line.
    EXPECT_EQ(lines.mid(0, 10), (QStringList{"abc", "2", "True", "", "", "first\nsecond", "False", "False", "1", "42"}));

    edA->SetText(QString());
    cbB->SetItemIndex(-1);
    chkC->SetChecked(false);
    grpF->SetItemIndex(0);
    seG->setValue(0);
    // Every control is reset to another value first, so an equal capture afterwards shows that
    // each entry was really restored.
    ASSERT_TRUE(f->RestoreConditionValues(fields, text));
    EXPECT_EQ(f->CaptureConditionValues(fields), text);

    struct Bad {
        const char* name;
        QString fields, values;
        bool result;
        const char* edA;  // what edA holds afterwards
        // result is what the restore returns. edA and cbB give each control's state afterwards,
        // and cbB is set to 1 before each case.
        int cbB;
    } cases[] = {
        // A list property has no value; the entries after it are restored all the same.
        {"class-typed property", "meH.Lines;edA.Text;cbB.ItemIndex", CRLF + "x" + CRLF + "1" + CRLF, true, "x", 1},
        {"text where a number belongs", "edA.Text;cbB.ItemIndex;chkC.Checked", "y" + CRLF + "abc" + CRLF + "False" + CRLF, false, "y", 1},
        {"unknown enumeration name", "edA.Text;chkC.Checked;cbB.ItemIndex", "z" + CRLF + "Maybe" + CRLF + "0" + CRLF, false, "z", 1},
        {"too few lines", "edA.Text;cbB.ItemIndex", QStringLiteral("w"), false, "w", 1},
        {"too many lines", "edA.Text", "v" + CRLF + "9" + CRLF + "junk", true, "v", 1},
        {"no line break at all", "edA.Text;edA.Hint", QStringLiteral("u"), true, "u", 1},
    };
    for (const Bad& c : cases) {
        cbB->SetItemIndex(1);
        // cbB keeps 1 in every failing case, so a bad value leaves its control unchanged.
        EXPECT_EQ(f->RestoreConditionValues(c.fields, c.values), c.result) << c.name;
        EXPECT_EQ(edA->GetText(), QString::fromLatin1(c.edA)) << c.name;
        EXPECT_EQ(cbB->GetItemIndex(), c.cbB) << c.name;
    }
    // Case two's "False" for chkC came after the bad number and was never applied, so a restore
    // stops at the first fault.
    EXPECT_TRUE(chkC->GetChecked());  // the unknown name left the box as it was
}

TEST_F(Schemes, ListTexts) {
    open();
    TSelectPanel* p = sp(3);
    p->SetStyle(sp_Discrete);
    TListItems* items = p->ListView()->Items();
    // A row without sub-items is written without column separators.
    TListItem* a = items->AddItem();
    a->SetCaption(QStringLiteral("A01"));
    a->SubItems()->Add(QStringLiteral("Alpha"));
    items->AddItem()->SetCaption(QStringLiteral("B02"));
    // B02 has no sub-items, so its row is just the caption followed by I.
    EXPECT_EQ(TfrmBaseGene::ListText(p), QStringLiteral("A01") + C + "Alpha" + I + "B02" + I);
    items->Clear();
    // An empty list leaves the style and P followed directly by CR LF.
    EXPECT_EQ(f->CaptureConditionValues(QStringLiteral("sp03.style")), QStringLiteral("sp_Discrete") + P + CRLF);

    struct Case {
        const char* name;
        QString value;
        // part is the P-separated part, counted from 1, that holds the list.
        int part;
        bool result;
        QStringList rows;  // captions
    } cases[] = {
        {"trailing separator adds no row", QStringLiteral("sp_Discrete") + P + "A" + I + "B" + C + "b" + I, 2, true, {"A", "B"}},
        {"empty list", QStringLiteral("sp_Discrete") + P, 2, true, {}},
        {"stray separators", QStringLiteral("sp_Discrete") + P + I + I + "C" + I + I, 2, true, {"C"}},
        {"no separator at the end", QStringLiteral("x") + P + "y" + P + "D" + C + C + "d", 3, true, {"D"}},
        {"missing part", QStringLiteral("sp_Discrete"), 2, true, {}},
    };
    for (const Case& c : cases) {
        // An "old" row is added before each case and never appears in the results, so RestoreList
        // clears the list before filling it.
        items->AddItem()->SetCaption(QStringLiteral("old"));
        EXPECT_EQ(TfrmBaseGene::RestoreList(p, c.value, c.part), c.result) << c.name;
        QStringList rows;
        for (int i = 0; i < items->Count(); ++i) rows << items->Item(i)->GetCaption();
        EXPECT_EQ(rows, c.rows) << c.name;
    }
    // A null panel is the one case that returns false.
    EXPECT_FALSE(TfrmBaseGene::RestoreList(nullptr, QString(), 2));
    // The entry is split at its first dot and both halves trimmed, so the property may itself
    // contain dots. An empty name on either side makes the entry invalid.
    const TfrmBaseGene::FieldEntry e = TfrmBaseGene::ParseFieldEntry(QStringLiteral(" sp01 . Font.Name "));
    EXPECT_TRUE(e.Valid);
    EXPECT_EQ(e.Component, QStringLiteral("sp01"));
    EXPECT_EQ(e.Property, QStringLiteral("Font.Name"));
    EXPECT_FALSE(TfrmBaseGene::ParseFieldEntry(QStringLiteral(".Text")).Valid);
    EXPECT_FALSE(TfrmBaseGene::ParseFieldEntry(QStringLiteral("edA.")).Valid);
}

// ---- The scheme list --------------------------------------------------------------------------

TEST_F(Schemes, SaveOpenReplaceAndReopen) {
    open();
    TListView* lv = f->lstCondition();
    // The list has two columns, a right-justified name column and a creation-time column.
    ASSERT_EQ(lv->Columns()->Count(), 2);
    EXPECT_EQ(lv->Columns()->Column(0)->GetCaption(), QStringLiteral("方案名称"));
    EXPECT_EQ(lv->Columns()->Column(0)->GetAlignment(), vcl::taRightJustify);
    EXPECT_EQ(lv->Columns()->Column(1)->GetCaption(), QStringLiteral("创建时间"));
    EXPECT_TRUE(captions().isEmpty());

    fillConditions();
    save(QStringLiteral("月底客户"));
    save(QString());  // cancelled: nothing saved
    ASSERT_EQ(captions(), QStringList{QStringLiteral("月底客户")});
    // The time column shows the day of saving in the locale's short date format.
    EXPECT_EQ(item(QStringLiteral("月底客户"))->SubItems()->Strings(0), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    EXPECT_EQ(lv->GetViewStyle(), vcl::vsIcon);  // the style the list had before it was filled
    // Captures every scheme field, footer included, so opening the scheme can be compared value
    // for value.
    const QString saved = f->CaptureConditionValues(f->FSchemeFields);

    clearConditions();
    ASSERT_TRUE(openScheme(QStringLiteral("月底客户")));
    EXPECT_EQ(f->CaptureConditionValues(f->FSchemeFields), saved);
    EXPECT_TRUE(m_dialogs.isEmpty()) << m_dialogs.join(QLatin1Char('\n')).toStdString();

    // The same name again: the user is asked, and the answer decides.
    f->ed05()->SetText(QStringLiteral("USD"));
    // The name already exists, so the hook's No keeps the stored scheme: the server still holds
    // NTD and exactly one question was shown.
    m_refuse = true;
    save(QStringLiteral("月底客户"));
    m_refuse = false;
    EXPECT_TRUE(schemeOnServer(QStringLiteral("月底客户")).contains(QLatin1String("NTD")));
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_TRUE(m_dialogs[0].startsWith(QStringLiteral("3|此方案名已存在")));
    // Answered Yes, the same name replaces the scheme instead of adding a second row.
    save(QStringLiteral("月底客户"));
    EXPECT_TRUE(schemeOnServer(QStringLiteral("月底客户")).contains(QLatin1String("USD")));
    EXPECT_EQ(captions().size(), 1);

    // Saving leaves the focused control first: its check refuses the unknown currency,
    // and nothing is saved.
    f->activateWindow();
    // The window is activated so that ed05 can really hold focus. The assert makes sure the save
    // below starts from a focused ed05.
    QApplication::setActiveWindow(f);
    f->ed05()->SetFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), f->ed05());
    f->ed05()->SetText(QStringLiteral("ZZZ"));
    m_dialogs.clear();
    save(QStringLiteral("never"));
    EXPECT_TRUE(f->FEditError);
    // The save stops after the currency check, so no new row appears. FEditError is reset
    // afterwards for the steps that follow.
    EXPECT_EQ(captions().size(), 1);
    EXPECT_EQ(m_dialogs.size(), 1);  // the currency check's message, nothing more
    f->ed05()->SetText(QString());
    f->FEditError = false;

    // Another user's scheme of the same program stays out of this user's list; the
    // dialog opened again lists what was saved and opens it.
    f->FAppServer.toDispatch()->callv(QStringLiteral("InsertConTable"),
                                      Variant::arrayOf({QStringLiteral("别人的"), QStringLiteral("DS"), QStringLiteral("20240101"),
                                                        QStringLiteral("QLRP44"), QStringLiteral("ed05.text;"), QStringLiteral("EUR\r\n"), false}));
    // The reopened dialog loads its list from the server and shows only this user's scheme.
    open();
    EXPECT_EQ(captions(), QStringList{QStringLiteral("月底客户")});
    clearConditions();
    ASSERT_TRUE(openScheme(QStringLiteral("月底客户")));
    EXPECT_EQ(f->ed05()->GetText(), QStringLiteral("USD"));
    EXPECT_EQ(sp(2)->ListView()->Items()->Count(), 2);
}

TEST_F(Schemes, RenameDeleteAndBrokenSchemes) {
    open();
    fillConditions();
    // Both schemes are saved with the same conditions.
    for (const char* n : {"alpha", "beta"}) save(QString::fromLatin1(n));
    ASSERT_EQ(captions(), (QStringList{"alpha", "beta"}));

    struct Case {
        const char* name;
        QString to;
        QString shown;        // the caption afterwards
        const char* message;  // the start of the error shown, if any
    } cases[] = {
        {"empty", QStringLiteral("  "), QStringLiteral("alpha"), "方案名不可空白"},
        {"21 bytes", QStringLiteral("a").repeated(21), QStringLiteral("alpha"), "方案名长度不可大于20"},
        {"11 Chinese characters are 22 bytes", QStringLiteral("报").repeated(11), QStringLiteral("alpha"), "方案名长度不可大于20"},
        {"another scheme's name", QStringLiteral("beta"), QStringLiteral("alpha"), "此方案名称已经存在"},
        {"its own name", QStringLiteral("alpha"), QStringLiteral("alpha"), nullptr},
        {"differs only in case", QStringLiteral("Beta"), QStringLiteral("Beta"), nullptr},
    };
    for (const Case& c : cases) {
        m_dialogs.clear();
        // The scheme is called "Beta" once the last case has run, so the source name is chosen
        // from whichever exists.
        const QString from = item(QStringLiteral("alpha")) ? QStringLiteral("alpha") : QStringLiteral("Beta");
        EXPECT_EQ(rename(from, c.to), c.shown) << c.name;
        if (c.message) {
            ASSERT_EQ(m_dialogs.size(), 1) << c.name;
            EXPECT_TRUE(m_dialogs[0].startsWith(QStringLiteral("1|") + QString::fromUtf8(c.message))) << c.name;
        } else {
            EXPECT_TRUE(m_dialogs.isEmpty()) << c.name;
        }
    }
    // Twenty one-byte characters sit exactly at the limit and are accepted.
    EXPECT_EQ(rename(QStringLiteral("Beta"), QStringLiteral("b").repeated(20)), QStringLiteral("b").repeated(20));
    // The renamed row keeps 796 in its CREATOR column.
    EXPECT_EQ(schemeOnServer(QStringLiteral("b").repeated(20), QStringLiteral("CREATOR")), QStringLiteral("796"));
    // The renamed scheme opens under its new name.
    clearConditions();
    ASSERT_TRUE(openScheme(QStringLiteral("b").repeated(20)));
    EXPECT_EQ(f->ed05()->GetText(), QStringLiteral("NTD"));

    // The server refuses a name the list does not know yet: the edit is cancelled.
    f->FAppServer.toDispatch()->callv(QStringLiteral("InsertConTable"),
                                      Variant::arrayOf({QStringLiteral("gamma"), QStringLiteral("796"), QStringLiteral("20240101"),
                                                        QStringLiteral("QLRP44"), QStringLiteral("ed05.text;"), QStringLiteral("EUR\r\n"), false}));
    m_dialogs.clear();
    EXPECT_EQ(rename(QStringLiteral("beta"), QStringLiteral("gamma")), QStringLiteral("beta"));
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_TRUE(m_dialogs[0].startsWith(QStringLiteral("1|更改方案名失败")));

    // Deleting asks with the name right after the question.
    m_dialogs.clear();
    f->lstCondition()->SetSelected(item(QStringLiteral("beta")));
    f->btnDeleteClick(nullptr);
    ASSERT_EQ(m_dialogs.size(), 1);
    // The message is trimmed before comparing, so surrounding whitespace does not count. By now
    // the list also shows the row inserted on the server.
    EXPECT_EQ(m_dialogs[0].trimmed(), QStringLiteral("3|确实要删除此方案吗？beta")) << m_dialogs[0].toStdString();
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("b").repeated(20), "gamma"}));
    // The question is refused, so the delete is skipped and both rows remain.
    m_refuse = true;
    f->lstCondition()->SetSelected(item(QStringLiteral("gamma")));
    f->btnDeleteClick(nullptr);
    m_refuse = false;
    EXPECT_EQ(captions().size(), 2);

    // A scheme whose values cannot be read restores what comes before the fault and
    // says so; the stored scheme stays as it was.
    const QString broken = QStringLiteral("ed05.text;ed05.MaxLength;sp02.style;");
    // "abc" cannot be read as MaxLength, so ed05 gets JPY and the sp02 value after the fault is
    // not applied.
    const QString values = QStringLiteral("JPY\r\nabc\r\nsp_Discrete") + P + I + CRLF;
    f->FAppServer.toDispatch()->callv(QStringLiteral("InsertConTable"),
                                      Variant::arrayOf({QStringLiteral("broken"), QStringLiteral("796"), QStringLiteral("20240101"),
                                                        QStringLiteral("QLRP44"), broken, values, false}));
    // The list is reloaded so that the row inserted on the server appears.
    f->RefreshSchemeList();
    f->ed05()->SetText(QString());
    m_dialogs.clear();
    ASSERT_TRUE(openScheme(QStringLiteral("broken")));
    EXPECT_EQ(f->ed05()->GetText(), QStringLiteral("JPY"));
    ASSERT_FALSE(m_dialogs.isEmpty());
    // Message R/200235 is compared without its %s, so the check holds whatever text was put in its
    // place.
    EXPECT_TRUE(m_dialogs.last().endsWith(f->GetMessageText(QStringLiteral("R"), QStringLiteral("200235")).remove(QStringLiteral("%s"))))
        << m_dialogs.last().toStdString();
    // Opening a scheme does not write it back, so the stored values are unchanged.
    EXPECT_EQ(schemeOnServer(QStringLiteral("broken")), values);

    // Without a selection nothing happens.
    f->lstCondition()->SetSelected(nullptr);
    m_dialogs.clear();
    f->btnOpenClick(nullptr);
    f->btnDeleteClick(nullptr);
    EXPECT_TRUE(m_dialogs.isEmpty());
}

// A Big5 interface over a GB database: names and values travel in the database's
// script and show in the interface's.
TEST_F(Schemes, NamesAndValuesConvertBetweenCodePages) {
    // Code page 950 is the interface's setting here, while the database keeps its own.
    writeInstallation(m_dir, hosts(), QStringLiteral("950"));
    open();
    sp(1)->SetUserChoice(true);
    sp(1)->BeginEdit()->SetText(QStringLiteral("報表"));
    save(QStringLiteral("報表方案"));
    EXPECT_EQ(captions(), QStringList{QStringLiteral("報表方案")});
    // On the server the name and value are looked up in their database-script form, while the list
    // shows the interface's form.
    EXPECT_TRUE(schemeOnServer(QStringLiteral("报表方案")).contains(QStringLiteral("报表")));
    sp(1)->BeginEdit()->SetText(QString());
    ASSERT_TRUE(openScheme(QStringLiteral("報表方案")));
    EXPECT_EQ(sp(1)->BeginEdit()->GetText(), QStringLiteral("報表"));
    // Ten Chinese characters are twenty bytes in Big5 too.
    EXPECT_EQ(rename(QStringLiteral("報表方案"), QStringLiteral("報").repeated(10)), QStringLiteral("報").repeated(10));
}

// ---- The client's scripted mode ------------------------------------------------------------------

QJsonObject dumpNode(const QJsonObject& tree, const QString& name) {
    // Searches depth-first through each node's "children" array and returns the first node with
    // that name, or an empty object when none has it.
    if (tree.value(QStringLiteral("name")).toString() == name) return tree;
    for (const QJsonValue& c : tree.value(QStringLiteral("children")).toArray())
        if (QJsonObject found = dumpNode(c.toObject(), name); !found.isEmpty()) return found;
    return {};
}

// The whole way through the real client and library: conditions entered, the scheme
// saved, the dialog closed and opened again, the scheme opened, the values back.
TEST(ScriptedSchemes, ASavedSchemeComesBackInTheReopenedDialog) {
    ScratchDir dir;
    // The installation points at the local address, so the client uses its local server.
    writeInstallation(dir, QStringLiteral("127.0.0.1"));
    const QString before = dir.file(QStringLiteral("before.json")), reopened = dir.file(QStringLiteral("reopened.json")),
                  after = dir.file(QStringLiteral("after.json"));
    // The steps file holds fourteen steps, and the three dump files get their paths through arg().
    const QString steps = dir.write(QStringLiteral("steps.json"), QStringLiteral(R"([
        {"set": "sp01.BeginEdit.Text", "value": "C00001"}, {"set": "sp01.EndEdit.Text", "value": "C00009"},
        {"set": "sp04.BeginEdit.Text", "value": "2024/03/01"}, {"set": "sp04.EndEdit.Text", "value": "2024/03/31"},
        {"set": "ed05.Text", "value": "USD"},
        {"dump": "%1"},
        {"input": "演示方案"}, {"press": "btnInsert"},
        {"reopen": true},
        {"dump": "%2"},
        {"select": "lstCondition", "item": "演示方案"}, {"press": "btnOpen"},
        {"dump": "%3"},
        {"close": "Cancel"}
    ])").arg(before, reopened, after));
    const ClientRun run = runScriptedClient(dir, {QStringLiteral("--steps"), steps});
    ASSERT_TRUE(run.finished);
    const QByteArray& output = run.output;
    const QJsonArray results = run.answer.value(QStringLiteral("steps")).toArray();
    // One result is expected per step, each with an ok flag.
    ASSERT_EQ(results.size(), 14) << output.toStdString() << run.errors.toStdString();
    for (const QJsonValue& r : results)
        EXPECT_TRUE(r.toObject().value(QStringLiteral("ok")).toBool()) << QJsonDocument(r.toObject()).toJson().toStdString();

    // Reads sp01's and sp04's begin and end (trimmed), ed05's text and the list's items joined by
    // "|". The list items land at index 5.
    auto values = [](const QString& file) {
        const QJsonObject tree = QJsonDocument::fromJson(readFile(file).toUtf8()).object();
        QStringList out;
        for (const char* panel : {"sp01", "sp04"}) {
            const QJsonObject v = dumpNode(tree, QString::fromLatin1(panel)).value(QStringLiteral("values")).toObject();
            out << v.value(QStringLiteral("begin")).toString().trimmed() << v.value(QStringLiteral("end")).toString().trimmed();
        }
        out << dumpNode(tree, QStringLiteral("ed05")).value(QStringLiteral("text")).toString();
        out << dumpNode(tree, QStringLiteral("lstCondition")).value(QStringLiteral("items")).toVariant().toStringList().join(QLatin1Char('|'));
        return out;
    };
    const QStringList first = values(before), second = values(reopened), third = values(after);
    EXPECT_EQ(first.mid(0, 5), (QStringList{"C00001", "C00009", "2024/03/01", "2024/03/31", "USD"}));
    // After the reopen the conditions are empty, while the list begins with the saved scheme.
    EXPECT_TRUE(second[0].isEmpty() && second[4].isEmpty()) << second.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(second[5].startsWith(QStringLiteral("演示方案"))) << second[5].toStdString();
    EXPECT_EQ(third.mid(0, 5), first.mid(0, 5)) << third.join(QLatin1Char(',')).toStdString();
}

// ---- Real servers -------------------------------------------------------------------------------

class SchemeServers : public Schemes, public testing::WithParamInterface<Engine> {
protected:
    // The client profile names the server by a name other than 127.0.0.1, so the dialog
    // really goes through the socket.
    void pointAt(int port) {
        // The profile sets the language, both code pages and the server's name and port.
        m_dir.write(QStringLiteral("client/DrovaneC.ini"),
                    QStringLiteral("[Client Components]\nLangType=CHS\n[CodePage]\nUICodePage=936\nDBCodePage=936\n"
                                   "[Server Information]\nComputerName=localhost\nServerPort=%1\n")
                        .arg(port));
    }
    // The server's files and database live here, apart from the client's m_dir.
    ScratchDir m_serverDir;
};

TEST_P(SchemeServers, SchemesSurviveAServerRestart) {
    // The PostgreSQL case is skipped when no PostgreSQL server is available.
    QLRP_SKIP_WITHOUT_PG(GetParam());
    // The dialog's connections sign in as the client's user, 796.
    signInAsUser();
    // The scope guard clears the sign-in when the test ends, even when an assert returns early.
    const auto signOut = qScopeGuard([] { ClearClientSignIn(); });
    // registry.ini tells the server process where its server directory is.
    m_serverDir.write(QStringLiteral("registry.ini"),
                      QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nServerPath=%1/server/\n").arg(m_serverDir.path()));
    TestDatabase db(GetParam(), m_serverDir);
    QString saved;
    {
        // The first server lives in this block, so it can be stopped mid-test by resetting the
        // pointer.
        auto server = std::make_unique<ServerProcess>(db.spec(), m_serverDir.path());
        ASSERT_TRUE(server->started()) << server->startOutput().toStdString();
        pointAt(server->port());
        open();
        // FLocalServer is false, so the dialog goes through the started process rather than the
        // in-process server.
        ASSERT_FALSE(f->FLocalServer);
        fillConditions();
        save(QStringLiteral("季度"));
        save(QStringLiteral("临时"));
        ASSERT_EQ(captions(), (QStringList{"临时", "季度"}));
        // The renamed scheme is then deleted, so only 季度 should come back after the restart.
        EXPECT_EQ(rename(QStringLiteral("临时"), QStringLiteral("年度")), QStringLiteral("年度"));
        f->lstCondition()->SetSelected(item(QStringLiteral("年度")));
        f->btnDeleteClick(nullptr);
        saved = f->CaptureConditionValues(f->FSchemeFields);
        // With the server gone a save fails quietly and loading the list raises the
        // connection's error.
        server.reset();
        EXPECT_FALSE(f->SaveScheme(f->FSchemeFields, QStringLiteral("lost"), false));
        EXPECT_THROW(f->RefreshSchemeList(), std::exception);
        // The dialog is released while still inside the block, before the second server starts.
        m_ctrl.reset();
    }
    // The second process uses the same database and directory, and may listen on another port,
    // which is why pointAt runs again.
    ServerProcess again(db.spec(), m_serverDir.path());
    ASSERT_TRUE(again.started()) << again.startOutput().toStdString();
    pointAt(again.port());
    open();
    EXPECT_EQ(captions(), QStringList{QStringLiteral("季度")});
    clearConditions();
    sp(3)->SetStyle(sp_Discrete);  // schemes keep a panel's values, not its style
    ASSERT_TRUE(openScheme(QStringLiteral("季度")));
    EXPECT_EQ(f->CaptureConditionValues(f->FSchemeFields), saved)
        << f->CaptureConditionValues(f->FSchemeFields).toStdString() << "\n" << saved.toStdString();
}

// Each engine runs the suite once, and the test names are taken from engineName.
INSTANTIATE_TEST_SUITE_P(Engines, SchemeServers, testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const testing::TestParamInfo<Engine>& i) { return std::string(engineName(i.param)); });

}  // namespace
