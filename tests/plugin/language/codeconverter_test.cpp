/*
 * Tests the code converter, which rewrites a form's texts, fonts and combo box styles between
 * simplified (GB, code page 936) and traditional (Big5, code page 950) Chinese, as set by the
 * system, interface and database code pages of an Installation. Each test builds the gallery form,
 * or a form read from a text description, with a TCodeConverter made on that form. It then calls
 * ConvertForm or one of the text methods and checks components found by name. The interface kind
 * from UIConvertKind chooses what ConvertForm changes. Exclusions, converters registered per
 * class, message boxes and a missing translator library are covered too.
 */
#include "plugin/language/codeconverter.h"

#include "gallery.h"
#include "installation.h"
#include "vcl/aligngrid.h"
#include "vcl/listview.h"
#include "vcl/dbctrls.h"
#include "vcl/formreader.h"
#include "vcl/dialogs.h"
#include "vcl/grids.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"
#include "vcl/tabs.h"
#include "vcl/treeview.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qlrp;
using namespace qlrp::vcl;
using qlrp::lang::test::CreateGallery;
using qlrp::lang::test::Installation;

namespace {

// Looks a component up by name through the form's component interface, turning the Latin-1 name
// into a QString first.
template <class T>
T* find(TForm* form, const char* name) {
    return AsComponent(form)->FindComponent<T>(QString::fromLatin1(name));
}

// The gallery form with a converter it owns, made on an installation of the given code
// pages.
struct ConvertedGallery {
    // Members are built in declaration order, so the installation's code pages exist before the
    // gallery is created and before the converter's constructor runs; the database code page is
    // 936 unless given.
    ConvertedGallery(const char* system, const char* ui, const char* db = "936")
        : install(QLatin1String(system), QLatin1String(ui), QLatin1String(db)),
          form(CreateGallery()),
          converter(new TCodeConverter(form.get())) {}
    Installation install;
    std::unique_ptr<TfrmLangGallery> form;
    // The struct never deletes it: the form passed to its constructor holds it, so it lives no
    // longer than form.
    TCodeConverter* converter;
};

}  // namespace

// Runs once on a Big5 system and once on a GB system, both with a Big5 interface: texts and list
// data become traditional, the caption follows the system, fonts become SimSun with the Big5
// charset, and combos and the popup menu become owner-drawn.
TEST(CodeConverter, BigFiveInterfaceConvertsTextsFontsAndOwnerDraws) {
    for (const char* system : {"950", "936"}) {
        SCOPED_TRACE(system);
        ConvertedGallery g(system, "950");
        // Both systems give kind 2 for a Big5 interface over the default GB database.
        ASSERT_EQ(g.converter->UIConvertKind(), 2);
        // The true argument also converts data controls, which is why the list view's sub-items
        // and the grid cells filled at run time are checked below.
        g.converter->ConvertForm(g.form.get(), QString(), true);
        TForm* f = g.form.get();
        // The title bar follows the system's code page, not the interface's.
        EXPECT_EQ(f->GetCaption(), QLatin1String(system) == QLatin1String("950") ? QStringLiteral("語言示例") : QStringLiteral("语言示例"));
        EXPECT_EQ(find<TLabel>(f, "lblCustomer")->GetCaption(), QStringLiteral("客戶名稱"));
        EXPECT_EQ(find<TLabel>(f, "lblCustomer")->GetHint(), QStringLiteral("請輸入客戶名稱"));
        // The form's own hint comes back as designed, unlike the component hints above.
        EXPECT_EQ(f->GetHint(), QStringLiteral("示例窗體"));
        EXPECT_EQ(find<TGroupBox>(f, "grpOptions")->GetCaption(), QStringLiteral("報表選項"));
        EXPECT_EQ(find<TMemo>(f, "memNote")->Lines()->Strings(0), QStringLiteral("備註：金額以本幣計"));

        auto* dept = find<TComboBox>(f, "cboDept");
        EXPECT_EQ(dept->Items()->ToStringList(), (QStringList{QStringLiteral("銷售部"), QStringLiteral("財務部"), QStringLiteral("倉庫")}));
        EXPECT_EQ(dept->GetItemIndex(), 1);
        // Both combos end up owner-drawn; cboStatus, given no ItemIndex in the description, reads
        // 0 afterwards.
        EXPECT_EQ(dept->GetStyle(), csOwnerDrawFixed);
        auto* status = find<TComboBox>(f, "cboStatus");  // drop-down with nothing chosen
        EXPECT_EQ(status->GetStyle(), csOwnerDrawFixed);
        EXPECT_EQ(status->GetItemIndex(), 0);
        EXPECT_TRUE(find<TPopupMenu>(f, "pmList")->GetOwnerDraw());

        auto* lv = find<TListView>(f, "lvCurrency");
        EXPECT_EQ(lv->Columns()->Column(1)->GetCaption(), QStringLiteral("幣種名稱"));
        // Item 2 is the last row AfterConstruction adds, so this checks data filled at run time,
        // not only design texts.
        EXPECT_EQ(lv->Items()->Item(2)->SubItems()->Strings(0), QStringLiteral("新臺幣"));
        // Cells takes column then row, as SetCells does in the gallery: (0,1) is the first data
        // row's currency name and (1,0) the header of the rate column.
        EXPECT_EQ(find<TStringGrid>(f, "sgRate")->Cells(0, 1), QStringLiteral("美元"));
        EXPECT_EQ(find<TStringGrid>(f, "sgRate")->Cells(1, 0), QStringLiteral("匯率"));

        // Controls of four different classes, so the font change is shown to reach more than
        // labels.
        for (const char* name : {"lblCustomer", "cboDept", "lvCurrency", "btnOk"}) {
            const TFont* font = AsControl(AsComponent(f)->FindComponent(QLatin1String(name)))->Font();
            EXPECT_EQ(font->Name(), QStringLiteral("SimSun")) << name;
            EXPECT_EQ(font->Charset(), CHINESEBIG5_CHARSET) << name;
        }
        // The shared hint font from lang::ScreenHintFont is changed as well, not only the form's
        // controls.
        EXPECT_EQ(lang::ScreenHintFont()->Charset(), CHINESEBIG5_CHARSET);
    }
}

// With a GB interface on a Big5 system (kind 4), only the caption follows the system and turns
// traditional; every other text stays simplified and fonts take the GB2312 charset.
TEST(CodeConverter, GbInterfaceOnBigFiveSystemKeepsTextsButConvertsTheCaption) {
    ConvertedGallery g("950", "936");
    ASSERT_EQ(g.converter->UIConvertKind(), 4);
    g.converter->ConvertForm(g.form.get(), QString(), true);
    TForm* f = g.form.get();
    EXPECT_EQ(f->GetCaption(), QStringLiteral("語言示例"));
    EXPECT_EQ(find<TLabel>(f, "lblCustomer")->GetCaption(), QStringLiteral("客户名称"));
    EXPECT_EQ(find<TComboBox>(f, "cboDept")->Items()->Strings(0), QStringLiteral("销售部"));
    EXPECT_EQ(find<TListView>(f, "lvCurrency")->Columns()->Column(0)->GetCaption(), QStringLiteral("代码"));
    EXPECT_EQ(find<TLabel>(f, "lblCustomer")->Font()->Charset(), GB2312_CHARSET);
}

TEST(CodeConverter, PlainGbInstallationLoadsNoTranslatorAndChangesNothing) {
    // Database in Big5 but interface and system in GB: kind 0 for the interface, so no
    // translator is loaded and database texts come back as they are.
    ConvertedGallery g("936", "936", "950");
    EXPECT_EQ(g.converter->UIConvertKind(), 0);
    EXPECT_EQ(g.converter->DBConvertKind(), 1);
    EXPECT_EQ(g.converter->Translator(), nullptr);
    EXPECT_EQ(g.converter->FromDBText(Variant(QStringLiteral("客戶"))), Variant(QStringLiteral("客戶")));
    g.converter->ConvertForm(g.form.get(), QString(), true);
    // Kind 0 leaves the combo style alone: cboStatus stays csDropDown instead of turning
    // owner-drawn as in the Big5 tests.
    EXPECT_EQ(find<TComboBox>(g.form.get(), "cboStatus")->GetStyle(), csDropDown);
}

TEST(CodeConverter, ConvertVariantWalksArraysAndTurnsValuesIntoTexts) {
    ConvertedGallery g("950", "950");
    const TCodeConverter& c = *g.converter;
    // The trailing argument of 1 is repeated in the expected result, so conversion must keep it on
    // the outer array.
    const Variant nested = Variant::arrayOf({Variant(QStringLiteral("坏账")), Variant(42), Variant::arrayOf({Variant(QStringLiteral("客户"))})}, 1);
    struct Case {
        int kind;
        Variant in;
        Variant out;
    };
    // A two by two array: at(0,0) is converted, 7 in at(1,0) becomes "7", the null in at(0,1) is
    // kept, and at(1,1), never set, must come back as it was, since gridOut is a copy of grid.
    Variant grid = Variant::array(0, 1, 0, 1);
    grid.at(0, 0) = Variant(QStringLiteral("部门"));
    grid.at(1, 0) = Variant(7);
    grid.at(0, 1) = Variant::null();
    Variant gridOut = grid;
    gridOut.at(0, 0) = Variant(QStringLiteral("部門"));
    gridOut.at(1, 0) = Variant(QStringLiteral("7"));
    // Kind 2 goes simplified to traditional and kind 1 the other way, and under both every number
    // becomes its text (3.5 gives "3.5"); kinds 0 and 4 return the nested array unchanged, numbers
    // included; a null stays null.
    const Case cases[] = {
        {2, nested, Variant::arrayOf({Variant(QStringLiteral("壞賬")), Variant(QStringLiteral("42")), Variant::arrayOf({Variant(QStringLiteral("客戶"))})}, 1)},
        {1, Variant::arrayOf({Variant(QStringLiteral("壞賬")), Variant(3.5)}), Variant::arrayOf({Variant(QStringLiteral("坏账")), Variant(QStringLiteral("3.5"))})},
        {2, grid, gridOut},
        {2, Variant(12), Variant(QStringLiteral("12"))},
        {0, nested, nested},
        {4, nested, nested},
        {4, Variant(QStringLiteral("坏账")), Variant(QStringLiteral("坏账"))},
        {2, Variant::null(), Variant::null()},
    };
    for (const Case& k : cases) EXPECT_EQ(c.ConvertVariant(k.kind, k.in), k.out) << k.kind << " " << k.in.debugText().toStdString();
    // Back to the database reverses the database kind (2 here: interface Big5, data GB).
    EXPECT_EQ(c.ToDBText(Variant(QStringLiteral("壞賬"))), Variant(QStringLiteral("坏账")));
    EXPECT_EQ(c.FromDBText(Variant(QStringLiteral("坏账"))), Variant(QStringLiteral("壞賬")));
#ifndef QLRP_EARLIER_EDITION
    EXPECT_EQ(c.ToDesignText(Variant(QStringLiteral("報表"))), Variant(QStringLiteral("报表")));
#endif
}

// The exclusion list counts only when ConvertForm gets a non-empty marker: a bare component name
// skips that component entirely, while a name joined to a property name skips only that property.
TEST(CodeConverter, ExclusionsSkipOnlyTheNamedComponent) {
    ConvertedGallery g("950", "950");
    TForm* f = g.form.get();
    // lblCustomer is left alone; btnOk gets everything but its caption converted.
    g.converter->ExcludeList() << QStringLiteral("LBLCUSTOMER") << QStringLiteral("btnOk") + QChar(3) + QStringLiteral("Caption");
    g.converter->ConvertForm(f, QStringLiteral("x"), true);
    auto* lbl = find<TLabel>(f, "lblCustomer");
    EXPECT_EQ(lbl->GetCaption(), QStringLiteral("客户名称"));
    EXPECT_EQ(lbl->GetHint(), QStringLiteral("请输入客户名称"));
    // The skipped label does not take the converted font either: ParentFont reads false and its
    // charset is not Big5.
    EXPECT_FALSE(lbl->GetParentFont());
    EXPECT_NE(lbl->Font()->Charset(), CHINESEBIG5_CHARSET);
    auto* ok = find<TButton>(f, "btnOk");
    EXPECT_EQ(ok->GetCaption(), QStringLiteral("确定"));
    // The hint of btnOk is still converted, showing that only its Caption was excluded.
    EXPECT_EQ(ok->GetHint(), QStringLiteral("後臺處理"));
    // A component not on the list is converted as usual.
    EXPECT_EQ(find<TLabel>(f, "lblDept")->GetCaption(), QStringLiteral("部門"));
    // Without a marker the list is not consulted.
    ConvertedGallery h("950", "950");
    h.converter->ExcludeList() << QStringLiteral("lblCustomer");
    h.converter->ConvertForm(h.form.get(), QString(), true);
    EXPECT_EQ(find<TLabel>(h.form.get(), "lblCustomer")->GetCaption(), QStringLiteral("客戶名稱"));
}

// The tab set, navigator, tree view and aligned grid, read from a description as a form
// declares them; the data controls (tree, grid) are converted only when the caller asks.
TEST(CodeConverter, TabSetNavigatorTreeAndAlignedGridPasses) {
    // Form-description text in the same format as the gallery's; the navigator's second hint is
    // left empty on purpose to test the default.
    const char* const description = R"(object frmPasses: TForm
  object tsPages: TTabSet
    Tabs.Strings = ('销售' '财务' '仓库')
    TabIndex = 2
  end
  object navRates: TDBNavigator
    Hints.Strings = ('第一笔' '' '下一笔')
  end
  object tvArea: TTreeView
  end
  object agRate: TStringAlignGrid
    ColCount = 3
    RowCount = 3
  end
end
)";
    // One pass converting data controls and one without, on fresh objects each time.
    for (const bool withData : {true, false}) {
        SCOPED_TRACE(withData);
        // Declared before form, so within each pass it is destroyed after the form.
        Installation install(QStringLiteral("950"), QStringLiteral("950"), QStringLiteral("936"));
        auto form = std::make_unique<TForm>();
        QString error;
        ASSERT_TRUE(ReadComponentText(form.get(), QString::fromUtf8(description), &error)) << qPrintable(error);
        auto* converter = new TCodeConverter(form.get());
        auto* tree = find<TTreeView>(form.get(), "tvArea");
        // Tree nodes and aligned-grid texts and fonts are added after reading, because they are
        // data, which the withData flag governs.
        TTreeNode* east = tree->Items()->AddChild(nullptr, QStringLiteral("华东"));
        tree->Items()->AddChild(east, QStringLiteral("广州"));
        auto* grid = find<TStringAlignGrid>(form.get(), "agRate");
        grid->SetCells(1, 1, QStringLiteral("汇率"));
        grid->SetCellHint(1, 1, QStringLiteral("输入汇率"));
        // CellFont, FixedRowFont, ColTextList and RowTextList are called with true here to set
        // them up, and read back below without it.
        grid->CellFont(1, 1, true);
        grid->ColTextList(2, true)->SetStringList({QStringLiteral("美元"), QStringLiteral("港币")});
        grid->FixedRowFont(0, true);
        grid->RowTextList(2, true)->Add(QStringLiteral("无"));

        converter->ConvertForm(form.get(), QString(), withData);

        auto* tabs = find<TTabSet>(form.get(), "tsPages");
        EXPECT_EQ(tabs->Tabs()->ToStringList(), (QStringList{QStringLiteral("銷售"), QStringLiteral("財務"), QStringLiteral("倉庫")}));
        EXPECT_EQ(tabs->GetTabIndex(), 2);
        auto* nav = find<TDBNavigator>(form.get(), "navRates");
        EXPECT_EQ(nav->ButtonHint(0), QStringLiteral("第一筆"));
        // The empty second hint comes back as the navigator's English default, not empty and not
        // converted.
        EXPECT_EQ(nav->ButtonHint(1), QStringLiteral("Prior record"));
        EXPECT_EQ(nav->ButtonHint(2), QStringLiteral("下一筆"));

        // Data controls change only in the withData pass; in the other they keep their simplified
        // text and their fonts do not take the Big5 charset.
        const auto expect = [&](const char* gb, const char* big5) {
            return QString::fromUtf8(withData ? big5 : gb);
        };
        EXPECT_EQ(tree->Items()->Item(0)->GetText(), expect("华东", "華東"));
        EXPECT_EQ(tree->Items()->Item(1)->GetText(), expect("广州", "廣州"));
        EXPECT_EQ(grid->Cells(1, 1), expect("汇率", "匯率"));
        EXPECT_EQ(grid->CellHint(1, 1), expect("输入汇率", "輸入匯率"));
        EXPECT_EQ(grid->ColTextList(2)->Strings(1), expect("港币", "港幣"));
        EXPECT_EQ(grid->RowTextList(2)->Strings(0), expect("无", "無"));
        EXPECT_EQ(grid->CellFont(1, 1)->Charset() == CHINESEBIG5_CHARSET, withData);
        EXPECT_EQ(grid->FixedRowFont(0)->Charset() == CHINESEBIG5_CHARSET, withData);
    }
}

namespace {

// Stands in for the selection panel, which registers its own converter.
class TFakeSelectPanel : public QObject, public qlrp::vcl::Component {
    Q_OBJECT
    VCL_COMPONENT_PROPERTIES
    Q_PROPERTY(QString HintWord READ GetHintWord WRITE SetHintWord)
public:
    // The QObject has no parent; Component(this, owner) attaches it to the owner form, which is
    // how ConvertForm reaches it, as the test shows.
    explicit TFakeSelectPanel(QObject* owner) : QObject(nullptr), Component(this, owner) {}
    QString GetHintWord() const { return m_hint; }
    void SetHintWord(const QString& h) { m_hint = h; }

private:
    QString m_hint;
};

}  // namespace

// A converter registered under a class name is called for each component of that class during
// ConvertForm, with the form's kind.
TEST(CodeConverter, RegisteredClassConvertersRunInTheirPass) {
    ConvertedGallery g("950", "950");
    auto* panel = new TFakeSelectPanel(g.form.get());
    AsComponent(panel)->SetName(QStringLiteral("spCustomer"));
    panel->SetHintWord(QStringLiteral("客户"));
    QList<int> kinds;
    // Unregistered right after ConvertForm, before the captured kinds and converter go out of
    // scope, so no later test calls this lambda.
    lang::RegisterClassConverter(QStringLiteral("TFakeSelectPanel"), [&](TCodeConverter& c, QObject* o, int kind) {
        kinds << kind;
        auto* p = qobject_cast<TFakeSelectPanel*>(o);
        // ConvertTextByKind converts with the kind the pass hands in.
        p->SetHintWord(c.ConvertTextByKind(kind, p->GetHintWord()));
    });
    g.converter->ConvertForm(g.form.get(), QString(), true);
    lang::UnregisterClassConverter(QStringLiteral("TFakeSelectPanel"));
    // One call with kind 2: the single panel is visited once in this conversion.
    EXPECT_EQ(kinds, QList<int>{2});
    EXPECT_EQ(panel->GetHintWord(), QStringLiteral("客戶"));
}

// ShowMessageBox gives the dialog the form's caption and the interface font's charset, and leaves
// the message text simplified in both cases.
TEST(CodeConverter, MessageBoxTakesTheFormsCaptionAndTheInterfaceFont) {
    struct Case {
        const char* system;
        const char* ui;
        QString expectedText;
        int charset;
    };
    // Under GB the label comes back padded with trailing spaces and under Big5 not; the exact
    // padding is part of the expectation.
    const Case cases[] = {
        {"936", "936", QStringLiteral("坏账      "), GB2312_CHARSET},
        {"950", "950", QStringLiteral("坏账"), CHINESEBIG5_CHARSET},
    };
    for (const Case& c : cases) {
        ConvertedGallery g(c.system, c.ui);
        QString seenText, seenCaption;
        int seenCharset = -1;
        // The hook takes the place of running the dialog: it records the label, caption and
        // charset and answers mrYes, which ShowMessageBox must return; the old hook is restored
        // straight after.
        const ModalHook old = SetModalHook([&](TForm* dlg) {
            auto* m = static_cast<TMessageForm*>(dlg);
            seenText = m->MessageLabel()->GetCaption();
            seenCaption = dlg->GetCaption();
            seenCharset = dlg->Font()->Charset();
            return mrYes;
        });
        const int result = g.converter->ShowMessageBox(QStringLiteral("坏账"), mtConfirmation, TMsgDlgButtons(mbYes) | mbNo);
        SetModalHook(old);
        EXPECT_EQ(result, mrYes);
        EXPECT_EQ(seenText, c.expectedText);
        EXPECT_EQ(seenCaption, g.form->GetCaption());
        EXPECT_EQ(seenCharset, c.charset);
    }
}

TEST(CodeConverter, MissingTranslatorFailsTheConverterOnlyWhenNeeded) {
    qlrp::test::ScratchDir empty;
    // Points the translator directory at an empty scratch directory for the whole test, so no
    // translator library can be found.
    qlrp::test::EnvGuard dir{"QLRP_TRANSLATOR_DIR", empty.path()};
    {
        // A Big5 system and interface need the translator, so constructing the converter must
        // throw TranslatorError.
        Installation install(QStringLiteral("950"), QStringLiteral("950"), QString());
        try {
            TCodeConverter c;
            ADD_FAILURE() << "made without its translator";
        } catch (const TranslatorError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Load Library Divezivivu.so Error!"));
        }
    }
    Installation plain(QStringLiteral("936"), QStringLiteral("936"), QString());
    // A plain GB installation needs no translator, so the same empty directory causes no error.
    EXPECT_NO_THROW(TCodeConverter());
}

#include "codeconverter_test.moc"
