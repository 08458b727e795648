// The condition page of the bad-debt report, built from the report form's own description
// (as the report library registers it) without the form's host logic, with a few rows and
// values filled in, written as a PNG. With --lang, the installation's language files for
// that interface language are applied first, through the language controller the forms
// use.
//
//   qlrp-controls-gallery [--lang CHS|CHT|ENG] [--data <installation folder>] <out.png>

#include "plugin/controls/extpage.h"
#include "plugin/controls/qmredit.h"
#include "plugin/controls/registration.h"
#include "plugin/controls/selectpnl.h"
#include "plugin/language/languagecontroller.h"
#include "plugin/report/qlrp44cf.h"

#include "core/codepage.h"
#include "core/version.h"
#include "vcl/pagecontrol.h"
#include "vcl/formreader.h"
#include "vcl/forms.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

using namespace qlrp;
using namespace qlrp::vcl;

namespace {

// The form the report's description is read into. Only the two pieces it inherits are
// made here, where the report form gets them from its ancestors: the option pages and
// their first sheet.
TForm* buildConditionForm(QString* error) {
    // The report library registers its form's description when it is loaded.
    const QString module = FormDescription(QString::fromLatin1(TfrmQLRP44::staticMetaObject.className()));
    if (module.isEmpty()) {
        *error = QStringLiteral("the report form has no description");
        return nullptr;
    }
    auto* form = new TForm;
    form->SetName(QStringLiteral("frmQLRP44"));
    // The font every dialog of the plug-in is designed in.
    form->Font()->SetName(QStringLiteral("宋体"));
    form->Font()->SetHeight(-13);
    auto* pages = new TExtPageControl(form);
    pages->SetName(QStringLiteral("pgOption"));
    pages->SetParent(form);
    for (const auto& [name, caption] : {std::pair{"tsOption1", "基本选项"}, std::pair{"tsOption2", "系统选项"}}) {
        auto* sheet = new TTabSheet(form);
        sheet->SetName(QString::fromLatin1(name));
        sheet->SetCaption(QString::fromUtf8(caption));
        sheet->SetPageControl(pages);
    }
    pages->SetActivePageIndex(0);

    // The description names the report form's class and its event handlers; here it is
    // read into a plain form whose handlers do nothing.
    QString text = module;
    const qsizetype eol = text.indexOf(QLatin1Char('\n'));
    text.replace(0, eol, QStringLiteral("inherited frmQLRP44: TForm"));
    static const QRegularExpression handler(QStringLiteral(R"(^\s*On\w+\s*=\s*(\w+)\s*$)"), QRegularExpression::MultilineOption);
    for (auto it = handler.globalMatch(text); it.hasNext();)
        form->PublishMethod(it.next().captured(1), qlrp::Method([](QObject*, VariantList&) {}, form));
    if (!ReadComponentText(form, text, error)) {
        delete form;
        return nullptr;
    }
    // The pages are as large as the conditions on the first one need.
    int right = 0;
    int bottom = 0;
    for (int i = 0; i < AsComponent(form)->ComponentCount(); ++i) {
        auto* w = qobject_cast<QWidget*>(AsComponent(form)->Components(i));
        if (w && w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("tsOption1")) {
            right = std::max(right, w->geometry().right());
            bottom = std::max(bottom, w->geometry().bottom());
        }
    }
    const QWidget* sheet = form->FindComponent<QWidget>(QStringLiteral("tsOption1"));
    const int tabs = pages->height() - sheet->height();
    form->SetClientWidth(right + 24);
    form->SetClientHeight(bottom + tabs + 24);
    pages->SetBounds(0, 0, form->GetClientWidth(), form->GetClientHeight());
    return form;
}

// Applies the language files of `code` (CHS, CHT or ENG) from the installation folder
// `client`: the interface language follows the system's code page there, as it does on
// an installation without a profile of its own.
bool applyLanguage(TForm* form, const QString& code, const QString& client, QString* error) {
    const QHash<QString, QString> codePages{{QStringLiteral("CHS"), QStringLiteral("936")},
                                            {QStringLiteral("CHT"), QStringLiteral("950")},
                                            {QStringLiteral("ENG"), QStringLiteral("437")}};
    if (!codePages.contains(code)) {
        *error = QStringLiteral("unknown language %1 (CHS, CHT or ENG)").arg(code);
        return false;
    }
    static QTemporaryDir config;
    const QString registry = config.filePath(QStringLiteral("registry.ini"));
    QFile f(registry);
    if (!config.isValid() || !f.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(registry);
        return false;
    }
    f.write(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nClientPath=%1/\n").arg(client).toUtf8());
    f.close();
    qputenv("QLRP_REGISTRY", QFile::encodeName(registry));
    codepage::setSystemAnsiCodePage(codePages.value(code));

    auto* lc = new TQmLangController(form);
    // The ancestors' file first (the pages), then the report form's own.
    for (const QString& name : {QStringLiteral("TfrmBaseGene"), QString::fromLatin1(TfrmQLRP44::staticMetaObject.className())}) {
        lc->SetLangPackageName(name);
        if (!QFileInfo::exists(lc->GetFileName())) {
            *error = QStringLiteral("no %1.Lng in %2/MultiLanguage/%3").arg(name, client, code);
            return false;
        }
        try {
            lc->SetActive(true);
            lc->GetReader()->ReadComponent(form);
        } catch (const std::exception& e) {
            *error = QString::fromUtf8(e.what());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the bad-debt report's condition page, laid out from the report form's description, as a PNG."));
    const QCommandLineOption langOpt(QStringLiteral("lang"), QStringLiteral("Apply the language files of this interface language."),
                                     QStringLiteral("CHS|CHT|ENG"));
    const QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("The installation folder with the language files."),
                                     QStringLiteral("installation folder"), QStringLiteral(QLRP_GALLERY_DATA_DIR));
    parser.addOptions({langOpt, dataOpt});
    parser.addPositionalArgument(QStringLiteral("out.png"), QStringLiteral("The picture to write."));
    const bool parsed = qlrp::parseCommandLine(parser);
    const QString lang = parser.value(langOpt).toUpper();
    const QString client = parser.value(dataOpt);
    const QString out = parser.positionalArguments().size() == 1 ? parser.positionalArguments().first() : QString();
    if (!parsed || out.isEmpty()) {
        std::fprintf(stderr, "usage: qlrp-controls-gallery [--lang CHS|CHT|ENG] [--data <installation folder>] <out.png>\n");
        return 2;
    }
    qlrp::controls::RegisterControlClasses();
    // The forms are designed in 宋体 (the dialog's own font, below); Tahoma, the Latin
    // font some controls ask for, takes the same stand-in so both share one line height.
    if (const QString family = qlrp::vcl::SubstituteDesignFont(); !family.isEmpty())
        QFont::insertSubstitution(QStringLiteral("Tahoma"), family);

    QString error;
    TForm* form = buildConditionForm(&error);
    if (!form) {
        std::fprintf(stderr, "form description: %s\n", qPrintable(error));
        return 1;
    }
    if (!lang.isEmpty() && !applyLanguage(form, lang, client, &error)) {
        std::fprintf(stderr, "language: %s\n", qPrintable(error));
        delete form;
        return 1;
    }

    // A few values, as a user would have entered them.
    auto* sp01 = form->FindComponent<TSelectPanel>(QStringLiteral("sp01"));
    sp01->BeginEdit()->SetText(QStringLiteral("C0001"));
    sp01->EndEdit()->SetText(QStringLiteral("C0250"));
    auto* sp02 = form->FindComponent<TSelectPanel>(QStringLiteral("sp02"));
    sp02->BeginEdit()->SetText(QStringLiteral("01"));
    auto* sp04 = form->FindComponent<TSelectPanel>(QStringLiteral("sp04"));
    sp04->SetEditMask(QStringLiteral("9999/99/99;1; "));
    sp04->BeginEdit()->SetText(QStringLiteral("2008/01/01"));
    sp04->EndEdit()->SetText(QStringLiteral("2008/12/31"));
    auto* ed05 = form->FindComponent<TQmBtnEdit>(QStringLiteral("ed05"));
    ed05->SetMaxLength(4);
    ed05->SetText(QStringLiteral("RMB"));

    form->show();
    QApplication::processEvents();
    const QImage shot = form->grab().toImage();
    const bool saved = shot.save(out);
    delete form;
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
