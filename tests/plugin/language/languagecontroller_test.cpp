/*
 * Tests the language controller on forms and on scratch installations. The apply helper builds a
 * controller owned by the form, gives it exclusions and XML text, activates it and reads the form
 * through its reader. Activation has to come first, because GetReader throws on an inactive
 * controller. The cases cover choosing the language folder from the code pages and reading
 * property paths and list indexes. They also cover exclusions, errors on activation, activation
 * from a stored description, file and text replacing each other with their event hooks, message
 * lookup with a fallback, and the shipped files applied to the gallery form.
 */
#include "plugin/language/languagecontroller.h"

#include "core/codepage.h"
#include "gallery.h"
#include "installation.h"
#include "vcl/listview.h"
#include "vcl/extctrls.h"
#include "vcl/formreader.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace qlrp;
using namespace qlrp::vcl;
using qlrp::lang::LanguageControllerError;
using qlrp::lang::test::CreateGallery;
using qlrp::lang::test::Installation;

namespace {

template <class T>
T* find(TForm* form, const char* name) {
    return AsComponent(form)->FindComponent<T>(QString::fromLatin1(name));
}

// Applies `xml` to `form` through a controller it owns, as the base form does.
void apply(TForm* form, const QString& xml, const QStringList& exclude = {}) {
    // The form is the owner, so the controller goes with the form and the caller keeps no pointer
    // to it.
    auto* lc = new TQmLangController(form);
    TStringList names(exclude);
    lc->SetExcludeControls(&names);
    lc->XMLText()->SetText(xml);
    // Activation parses the XML text, and the reader exists only after it; GetReader on an
    // inactive controller throws "No active LanguageController!".
    lc->SetActive(true);
    lc->GetReader()->ReadComponent(form);
}

// Runs `prepare` on a fresh controller and activates it. It returns the controller's own error
// message, or "(no error)" when activation succeeds, so the cases compare plain strings.
QString activationError(const std::function<void(TLanguageController&)>& prepare) {
    TLanguageController lc;
    prepare(lc);
    try {
        lc.SetActive(true);
    } catch (const LanguageControllerError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

}  // namespace

TEST(LanguageController, LanguageFolderFollowsTheInterfaceCodePage) {
    struct Case {
        const char* system;
        const char* ui;
        const char* code;  // "" when no folder is found
    };
    // The profile has no UICodePage in the second and third cases, so the system code page
    // decides: 936 gives CHS and 1252 gives ENG. The last case expects no file and the default
    // message.
    const Case cases[] = {{"950", "950", "CHT"}, {"936", "", "CHS"}, {"1252", "", "ENG"}, {"936", "1252", ""}};
    for (const Case& c : cases) {
        Installation install(QLatin1String(c.system), QLatin1String(c.ui), QString());
        for (const char* code : {"CHS", "CHT", "ENG"})
            install.writeLanguageFile(QLatin1String(code), QStringLiteral("TfrmBaseGene"),
                                      QStringLiteral("<F><sProjNameEmpty Msg=\"%1\"/></F>").arg(QLatin1String(code)).toUtf8());
        TQmLangController lc;
        lc.SetLangPackageName(QStringLiteral("TfrmBaseGene"));
        // The expected name is the client path plus MultiLanguage/<code>/TfrmBaseGene.Lng, or an
        // empty string when the case has no folder.
        const QString expected = *c.code ? install.clientPath() + QStringLiteral("MultiLanguage/%1/TfrmBaseGene.Lng").arg(QLatin1String(c.code)) : QString();
        EXPECT_EQ(lc.GetFileName(), expected) << c.ui;
        TQmLangController given;  // the folder looked up once by the caller
        given.SetLangPackageName(QStringLiteral("TfrmBaseGene"), lang::LanguageFolder(lang::dtClient));
        EXPECT_EQ(given.GetFileName(), expected) << c.ui;
        // Each file's Msg holds its own folder code, so the message returned names the folder that
        // was read; with no folder the default comes back.
        EXPECT_EQ(lang::ReadLangMessage(lang::dtClient, QStringLiteral("TfrmBaseGene"), QStringLiteral("sProjNameEmpty"), QStringLiteral("默认")),
                  *c.code ? QLatin1String(c.code) : QStringLiteral("默认"));
    }
}

TEST(LanguageController, AppliesPropertyPathsAndIgnoresWhatDoesNotResolve) {
    std::unique_ptr<TfrmLangGallery> form(CreateGallery());
    TForm* f = form.get();
    // Each element covers one rule. Nesting under Panel does not matter. Unknown or non-numeric
    // values are dropped, indexes grow or are refused, the first of two duplicates wins, and a
    // menu item is reached like a control.
    apply(f, QStringLiteral(R"(<TfrmLangGallery Caption="Gallery">
  <Panel>
    <lblCustomer Caption="Customer" Font.Name=" Tahoma " Font.Color="clRed" Alignment=" taCenter " Width="abc" Nothing.Here="x" />
  </Panel>
  <cboDept Items_1="Finance" Items_5="Extra" />
  <memNote Lines_3="fourth" Lines_99999999="runaway" />
  <lvCurrency Columns_1.Caption="Currency" Items_0.Caption="CNY" Items_9.Caption="none" Columns_0.Width="77" />
  <lblDept Foo_2.Caption="x" Caption_0="y" Caption="Department" />
  <btnOk Caption="First" />
  <btnOk Caption="Second" />
  <miClear Caption="Clear" />
</TfrmLangGallery>)"));
    EXPECT_EQ(f->GetCaption(), QStringLiteral("Gallery"));
    auto* lbl = find<TLabel>(f, "lblCustomer");
    EXPECT_EQ(lbl->GetCaption(), QStringLiteral("Customer"));
    EXPECT_EQ(lbl->Font()->Name(), QStringLiteral(" Tahoma "));  // strings are taken as written
    EXPECT_EQ(lbl->Font()->Color(), clRed);
    // Unlike strings, an enumeration written with spaces around it (" taCenter ") is still
    // recognised.
    EXPECT_EQ(lbl->GetAlignment(), taCenter);
    // Width="abc" is not a number and is ignored, so the designed width stays.
    EXPECT_NE(lbl->GetWidth(), 0);

    auto* dept = find<TComboBox>(f, "cboDept");
    // Items_1 replaces the second designed item and the others stay. Items_5 grows the list,
    // filling indexes 3 and 4 with empty strings.
    EXPECT_EQ(dept->Items()->ToStringList(),
              (QStringList{QStringLiteral("销售部"), QStringLiteral("Finance"), QStringLiteral("仓库"), QString(), QString(), QStringLiteral("Extra")}));
    EXPECT_EQ(dept->GetItemIndex(), 1);

    auto* memo = find<TMemo>(f, "memNote");
    // Lines_3 pads the memo to four lines; Lines_99999999 is refused, so the count stays at four.
    EXPECT_EQ(memo->Lines()->Count(), 4);
    EXPECT_EQ(memo->Lines()->Strings(3), QStringLiteral("fourth"));

    auto* lv = find<TListView>(f, "lvCurrency");
    EXPECT_EQ(lv->Columns()->Column(1)->GetCaption(), QStringLiteral("Currency"));
    EXPECT_EQ(lv->Columns()->Column(0)->GetWidth(), 77);
    EXPECT_EQ(lv->Items()->Item(0)->GetCaption(), QStringLiteral("CNY"));
    // Items_9 does not add list-view items the way Items_5 pads the combo box, so there are still
    // three.
    EXPECT_EQ(lv->Items()->Count(), 3);

    // Foo_2.Caption and Caption_0 name nothing on the label and are skipped; the plain Caption
    // beside them still applies.
    EXPECT_EQ(find<TLabel>(f, "lblDept")->GetCaption(), QStringLiteral("Department"));
    EXPECT_EQ(find<TButton>(f, "btnOk")->GetCaption(), QStringLiteral("First"));
    EXPECT_EQ(find<TMenuItem>(f, "miClear")->GetCaption(), QStringLiteral("Clear"));
}

TEST(LanguageController, ExclusionSkipsOnlyTheNamedComponent) {
    std::unique_ptr<TfrmLangGallery> form(CreateGallery());
    auto* panel = new TPanel(form.get());
    AsComponent(panel)->SetName(QStringLiteral("pnlInner"));
    auto* inner = new TLabel(panel);  // owned by the panel, not the form
    AsComponent(inner)->SetName(QStringLiteral("lblInner"));
    // " PNLINNER " is matched ignoring case and the spaces around it.
    apply(form.get(),
          QStringLiteral("<F><pnlInner Caption=\"P\"/><lblInner Caption=\"L\"/><lblDept Caption=\"D\"/><lblCustomer Caption=\"C\"/></F>"),
          {QStringLiteral(" PNLINNER "), QStringLiteral("lblCustomer")});
    EXPECT_EQ(panel->GetCaption(), QString());
    // Excluding the panel does not cover its child: lblInner is owned by the panel, not the form,
    // and still gets its text.
    EXPECT_EQ(inner->GetCaption(), QStringLiteral("L"));
    EXPECT_EQ(find<TLabel>(form.get(), "lblDept")->GetCaption(), QStringLiteral("D"));
    // The excluded label keeps its designed simplified-Chinese caption.
    EXPECT_EQ(find<TLabel>(form.get(), "lblCustomer")->GetCaption(), QStringLiteral("客户名称"));
}

TEST(LanguageController, ActivationErrorsAreTheControllersOwn) {
    qlrp::test::ScratchDir dir;
    // Neither a file name nor any text was given.
    EXPECT_EQ(activationError([](TLanguageController&) {}), QStringLiteral("Cannot Find File !"));
    EXPECT_TRUE(activationError([&](TLanguageController& lc) { lc.SetFileName(dir.file(QStringLiteral("none.Lng"))); })
                    .startsWith(QStringLiteral("File was not found")));
    EXPECT_TRUE(activationError([](TLanguageController& lc) { lc.XMLText()->SetText(QStringLiteral("<F><a></F>")); })
                    .contains(QStringLiteral("offset")));
    EXPECT_TRUE(activationError([](TLanguageController& lc) { lc.XMLText()->SetText(QStringLiteral("<!-- only -->")); })
                    .contains(QStringLiteral("document element")));
    // The attribute alone is kMaxLanguageFileSize characters, so the wrapper pushes the text past
    // the limit.
    const QString huge = QStringLiteral("<F a=\"") + QString(lang::kMaxLanguageFileSize, QLatin1Char('x')) + QStringLiteral("\"/>");
    EXPECT_EQ(activationError([&](TLanguageController& lc) { lc.XMLText()->SetText(huge); }), QStringLiteral("File is too large"));

    TLanguageController lc;
    try {
        lc.GetReader();
        ADD_FAILURE() << "a reader without a document";
    } catch (const LanguageControllerError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No active LanguageController!"));
    }
    // Deep nesting is read or refused, never a crash; either way the form is untouched.
    QString deep;
    // The element is 20000 levels deep, far more than a form description nests.
    for (int i = 0; i < 20000; ++i) deep += QStringLiteral("<n>");
    deep += QStringLiteral("<btnOk Caption=\"deep\"/>");
    for (int i = 0; i < 20000; ++i) deep += QStringLiteral("</n>");
    std::unique_ptr<TfrmLangGallery> form(CreateGallery());
    apply(form.get(), deep);
    // In this run the nested element is found by name and applied.
    EXPECT_EQ(find<TButton>(form.get(), "btnOk")->GetCaption(), QStringLiteral("deep"));
}

namespace {
// Has no components in code; they all come from the description registered under its class name in
// the next test.
class TfrmStoredActive : public TForm {
    Q_OBJECT
public:
    explicit TfrmStoredActive(QObject* owner = nullptr) : TForm(owner) {}
};
}  // namespace

// A form description that switches the controller on gets it switched on once the whole
// description is read, so the XML text that follows Active in it is already there.
TEST(LanguageController, ActiveFromADescriptionWaitsForTheEndOfLoading) {
    Installation install(QStringLiteral("936"), QStringLiteral("936"), QString());
    RegisterFormDescription(QStringLiteral("TfrmStoredActive"), QStringLiteral(R"(object frmStoredActive: TfrmStoredActive
  object QmConverter: TCodeConverter
    DesignType = dtClient
  end
  object LangController: TQmLangController
    Active = True
    XMLText.Strings = (
      '<F Caption="Loaded"/>')
  end
end
)"));
    std::unique_ptr<TfrmStoredActive> form(CreateForm<TfrmStoredActive>(nullptr));
    auto* lc = AsComponent(form.get())->FindComponent<TQmLangController>(QStringLiteral("LangController"));
    ASSERT_TRUE(lc);
    // Already active right after creation, with the XML text from the lines after Active in place.
    EXPECT_TRUE(lc->GetActive());
    lc->GetReader()->ReadComponent(form.get());
    EXPECT_EQ(form->GetCaption(), QStringLiteral("Loaded"));
}

TEST(LanguageController, TextAndFileReplaceEachOtherAndHooksFire) {
    Installation install(QStringLiteral("936"), QStringLiteral("936"), QString());
    const QString file = install.writeLanguageFile(QStringLiteral("CHS"), QStringLiteral("TfrmLangGallery"),
                                                   QByteArrayLiteral("<F><btnOk Caption=\"from file\"/></F>"));
    std::unique_ptr<TfrmLangGallery> form(CreateGallery());
    auto* lc = new TQmLangController(form.get());
    QStringList log;
    auto logger = [&log](const QString& tag) {
        return Method([&log, tag](QObject*, VariantList& p) {
            // Hooks called without parameters log just their tag. The load hook logs its second
            // parameter, the element name, which gives "load:F" and "load:btnOk".
            log << (p.isEmpty() ? tag : tag + QLatin1Char(':') + p.value(1).toString());
        });
    };
    for (const char* e : {"BeforeOpen", "AfterOpen", "BeforeClose", "AfterClose"}) AsComponent(lc)->SetEvent(e, logger(QLatin1String(e)));
    lc->SetBeforeLoadComponent(logger(QStringLiteral("load")));

    lc->XMLText()->SetText(QStringLiteral("<F><btnOk Caption=\"from text\"/></F>"));
    // The profile pins code page 936, so the name resolves to the CHS file written above.
    lc->SetLangPackageName(QStringLiteral("TfrmLangGallery"));  // a new file name clears the text
    EXPECT_EQ(lc->GetFileName(), file);
    EXPECT_EQ(lc->XMLText()->Count(), 0);
    lc->SetActive(true);
    lc->GetReader()->ReadComponent(form.get());
    EXPECT_EQ(find<TButton>(form.get(), "btnOk")->GetCaption(), QStringLiteral("from file"));
    lc->XMLText()->SetText(QStringLiteral("<F/>"));  // text replaces the file and closes
    EXPECT_FALSE(lc->GetActive());
    EXPECT_TRUE(lc->GetFileName().isEmpty());
    // Opening fires before reading, each element read fires the load hook in document order, and
    // the close hooks fire only when the text is replaced.
    EXPECT_EQ(log, (QStringList{QStringLiteral("BeforeOpen"), QStringLiteral("AfterOpen"), QStringLiteral("load:F"),
                                QStringLiteral("load:btnOk"), QStringLiteral("BeforeClose"), QStringLiteral("AfterClose")}));
}

TEST(LanguageController, MessagesComeFromGbFilesAndFallBackToTheDefault) {
    Installation install(QStringLiteral("936"), QStringLiteral("936"), QString());
    install.writeLanguageFile(QStringLiteral("CHS"), QStringLiteral("TfrmBaseGene"),
                              QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<F><Msgs><sSaved Msg=\"") +
                                  codepage::encode(QStringLiteral("方案已保存"), 936) + QByteArrayLiteral("\"/></Msgs></F>"));
    auto read = [](const QString& key) {
        return lang::ReadLangMessage(lang::dtClient, QStringLiteral("TfrmBaseGene"), key, QStringLiteral("默认"));
    };
    EXPECT_EQ(read(QStringLiteral("sSaved")), QStringLiteral("方案已保存"));
    // A missing key, keys with a space or brackets, and an empty key all give back the default.
    for (const QString& key : {QStringLiteral("sMissing"), QStringLiteral("a b"), QStringLiteral("]["), QString()})
        EXPECT_EQ(read(key), QStringLiteral("默认")) << key.toStdString();
    // No TfrmNone file exists, so the default comes back as well.
    EXPECT_EQ(lang::ReadLangMessage(lang::dtClient, QStringLiteral("TfrmNone"), QStringLiteral("sSaved"), QStringLiteral("默认")),
              QStringLiteral("默认"));
}

// The shipped files on the gallery form, as an installation of each language shows it.
TEST(LanguageController, ShippedFilesTranslateTheGallery) {
    struct Case {
        const char* system;
        const char* code;
        const char* caption;
    };
    const Case cases[] = {{"1252", "ENG", "Language gallery"}, {"950", "CHT", "語言示例"}};
    // Covers U+3400 to U+9FFF: the CJK extension A and unified ideograph blocks.
    static const QRegularExpression cjk(QStringLiteral("[\\x{3400}-\\x{9FFF}]"));
    for (const Case& c : cases) {
        // Uses the repository's data/ folder as the client path and gives no profile, so the
        // system code page picks the folder: 1252 reads ENG and 950 reads CHT.
        Installation install(QLatin1String(c.system), QString(), QString(), qlrp::test::sourceDir() + QStringLiteral("/data/"));
        std::unique_ptr<TfrmLangGallery> form(CreateGallery());
        auto* lc = new TQmLangController(form.get());
        lc->SetLangPackageName(QStringLiteral("TfrmLangGallery"));
        ASSERT_TRUE(QFileInfo::exists(lc->GetFileName())) << lc->GetFileName().toStdString();
        lc->SetActive(true);
        lc->GetReader()->ReadComponent(form.get());
        EXPECT_EQ(form->GetCaption(), QString::fromUtf8(c.caption));
        if (QLatin1String(c.code) == QLatin1String("ENG")) {
            // Every designed text is English now; list rows and grid cells are data.
            QStringList texts{form->GetCaption(), form->GetHint()};
            Component* owner = AsComponent(form.get());
            for (int i = 0; i < owner->ComponentCount(); ++i) {
                QObject* o = owner->Components(i);
                for (const char* p : {"Caption", "Hint"})
                    if (o->metaObject()->indexOfProperty(p) >= 0) texts << o->property(p).toString();
                for (const char* p : {"Items", "Lines"})
                    if (auto* s = qobject_cast<TStrings*>(o->property(p).value<QObject*>())) texts << s->ToStringList();
                if (auto* lv = qobject_cast<TListView*>(o))
                    for (int k = 0; k < lv->Columns()->Count(); ++k) texts << lv->Columns()->Column(k)->GetCaption();
            }
            for (const QString& t : texts) EXPECT_FALSE(t.contains(cjk)) << t.toStdString();
            // The longer English words still fit before the controls they name.
            for (const auto& [label, control] : {std::pair{"lblCustomer", "edCustomer"}, std::pair{"lblDept", "cboDept"},
                                                 std::pair{"lblStatus", "cboStatus"}}) {
                const QWidget* l = qobject_cast<QWidget*>(owner->FindComponent(QLatin1String(label)));
                const QWidget* w = qobject_cast<QWidget*>(owner->FindComponent(QLatin1String(control)));
                ASSERT_TRUE(l && w) << label;
                // The label's right edge is its x plus the caption's width in its own font, and it
                // must stay left of the control's x.
                EXPECT_LT(l->x() + l->fontMetrics().horizontalAdvance(l->property("Caption").toString()), w->x()) << label;
            }
            EXPECT_EQ(lang::ReadLangMessage(lang::dtClient, QStringLiteral("TfrmLangGallery"), QStringLiteral("sCustomerEmpty"), QString()),
                      QStringLiteral("Please enter the customer's name."));
        }
        // Screenshots are saved only when QLRP_SCREENSHOT_DIR is set, one PNG per language code.
        const QString shots = qEnvironmentVariable("QLRP_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            form->show();
            form->grab().save(shots + QStringLiteral("/language_%1.png").arg(QLatin1String(c.code)));
        }
    }
}

#include "languagecontroller_test.moc"
