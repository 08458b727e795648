/*
 * A form base whose embedded description, registered under TQMForm at load time, holds a code
 * converter and a language controller. Its create and show handlers are published under the names
 * the description refers to. On create it blanks ImeName properties, switches fonts on the 437
 * code page and prepares button glyphs; on show it reads language files along the form's class
 * chain. Each helper finds the two components by name and falls back to fixed defaults without
 * them, so it keeps working when either is absent.
 */
#include "plugin/framework/qmform.h"

#include "plugin/controls/glyphs.h"
#include "plugin/controls/qmredit.h"
#include "plugin/controls/selectpnl.h"
#include "plugin/language/codeconverter.h"
#include "plugin/language/languagecontroller.h"
#include "vcl/propbyname.h"
#include "vcl/buttons.h"
#include "vcl/dialogs.h"
#include "vcl/formreader.h"

#include <QFileInfo>
#include <QFont>

using namespace qlrp;
using namespace qlrp::vcl;

namespace {

const char* const kQMFormDescription = R"(object QMForm: TQMForm
  Left = 192
  Top = 107
  Width = 400
  Height = 191
  Caption = 'QMForm'
  Color = clBtnFace
  Font.Charset = GB2312_CHARSET
  Font.Color = clWindowText
  Font.Height = -13
  Font.Name = '宋体'
  Font.Style = []
  KeyPreview = True
  OldCreateOrder = False
  Position = poScreenCenter
  Scaled = False
  ShowHint = True
  OnCreate = FormCreate
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object QmConverter: TCodeConverter
    DesignType = dtClient
  end
  object LangController: TQmLangController
    Active = False
  end
end
)";

const bool kRegistered = [] {
    RegisterFormDescription(QStringLiteral("TQMForm"), QString::fromUtf8(kQMFormDescription));
    return true;
}();


}  // namespace

TQMForm::TQMForm(QObject* owner) : TForm(owner) {
    qlrp::vcl::SubstituteDesignFont();
    PublishMethod(QStringLiteral("FormCreate"), &TQMForm::FormCreate);
    PublishMethod(QStringLiteral("FormShow"), &TQMForm::FormShow);
}

TQMForm::~TQMForm() { DoDestroy(); }

void TQMForm::Free() {
    DoDestroy();
    delete this;
}

TCodeConverter* TQMForm::QmConverter() const { return FindComponent<TCodeConverter>(QStringLiteral("QmConverter")); }
TQmLangController* TQMForm::LangController() const {
    return FindComponent<TQmLangController>(QStringLiteral("LangController"));
}

void TQMForm::FormCreate(QObject*) {
    // FConverted starts false, so the first ConvertOnce converts. Until then, the FromDB steps of
    // the host calls are skipped.
    FConverted = false;
    FLanguageOnShow = true;
    const bool english = GetUICodePage() == QLatin1String("437");
    for (int i = 0; i < ComponentCount(); ++i) {
        QObject* c = Components(i);
        if (!c) continue;
        if (GetPropKind(c, QStringLiteral("ImeName")) == PropKind::String) SetStrPropByName(c, QStringLiteral("ImeName"), QString());
        if (english && HasPropByName(c, QStringLiteral("Font"))) {
            // Chinese glyphs need a font that has them even on an English interface.
            SetPropValueByName(c, QStringLiteral("Font.Charset"), 134);
            SetPropValueByName(c, QStringLiteral("Font.Name"), QStringLiteral("Tahoma"));
        }
    }
#ifndef QLRP_EARLIER_EDITION
    framework::PrepareButtonGlyphs(this);
#endif
}

void TQMForm::FormShow(QObject*) {
    if (FLanguageOnShow) LoadLanguage(this, true);
}

// For a class TFormChild derived from TFormBase derived from TQMForm, with ancestors, this gives
// ["TQMForm","TFormBase","TFormChild"]. With StopAtQMForm it gives ["TFormBase","TFormChild"].
// Without ancestors it gives only the class itself.
QStringList TQMForm::LanguageChain(const QObject* Target, bool WithAncestors, bool StopAtQMForm) {
    QStringList names;
    if (!Target) return names;
    const QMetaObject* m = Target->metaObject();
    if (!WithAncestors) return {QString::fromLatin1(m->className())};
    for (; m; m = m->superClass()) {
        if (m == &TForm::staticMetaObject || m == &QWidget::staticMetaObject || m == &QObject::staticMetaObject) break;
        if (StopAtQMForm && m == &TQMForm::staticMetaObject) break;
        names.prepend(QString::fromLatin1(m->className()));
    }
    return names;
}

void TQMForm::ApplyLanguageChain(QObject* Target, const QStringList& classes) {
    TQmLangController* lc = LangController();
    if (!lc || !Target) return;
    // The folder comes from the installation's settings file: read it once for the chain.
    const QString folder = classes.isEmpty() ? QString() : lang::LanguageFolder(lc->GetDesignType());
    // Packages are read base class first, so a derived class's file is read last over the same
    // target. A class without a language file is skipped.
    for (const QString& name : classes) {
        lc->SetLangPackageName(name, folder);
        if (!QFileInfo::exists(lc->GetFileName())) continue;
        try {
            lc->SetActive(true);
            lc->GetReader()->ReadComponent(Target);
        } catch (const std::exception&) {
            // A broken language file leaves the designed texts; the dialog stays usable.
        }
    }
}

void TQMForm::LoadLanguage(QObject* Target, bool WithAncestors) {
    ApplyLanguageChain(Target, LanguageChain(Target, WithAncestors, false));
}

void TQMForm::LoadLanguageOwn(QObject* Target, bool WithAncestors) {
    ApplyLanguageChain(Target, LanguageChain(Target, WithAncestors, true));
}

void TQMForm::ConvertOnce() {
    if (FConverted) return;
    // FConverted is set even without a converter, which turns on the FromDB conversions of later
    // host answers.
    if (TCodeConverter* c = QmConverter()) c->ConvertForm(this, QString(), true);
    FConverted = true;
}

int TQMForm::ShowConvertedDialog(const QString& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
    if (TCodeConverter* c = QmConverter()) return c->ShowMessageBox(Text, DlgType, Buttons);
    return MessageDlg(Text, DlgType, Buttons);
}

QString TQMForm::GetSystemCodePage() const {
    TCodeConverter* c = QmConverter();
    // Without a converter, both code pages read "936" and both convert kinds read 0.
    return c ? c->SystemCodePage() : QStringLiteral("936");
}
QString TQMForm::GetUICodePage() const {
    TCodeConverter* c = QmConverter();
    return c ? c->UICodePage() : QStringLiteral("936");
}
quint8 TQMForm::GetUIConvertKind() const {
    TCodeConverter* c = QmConverter();
    return c ? c->UIConvertKind() : 0;
}
quint8 TQMForm::GetDBConvertKind() const {
    TCodeConverter* c = QmConverter();
    return c ? c->DBConvertKind() : 0;
}

void TQMForm::GetLangText(const QString& Section, const QString& Key, QString& Text, bool Convert, const QString& Default) {
    Text = Default;
    TCodeConverter* c = QmConverter();
    if (Convert && c) Text = c->ConvertTextByKind(c->UIConvertKind(), Default);
    TQmLangController* lc = LangController();
    const lang::TDesignType type = lc ? lc->GetDesignType() : lang::dtClient;
    // The marker is passed as the reader's default; getting it back means no entry exists, so the
    // default, converted or not, stays.
    const QString marker = QStringLiteral("\x01\x02");
    const QString found = lang::ReadLangMessage(type, Section, Key, marker);
    if (found != marker) Text = found;
}

QString TQMForm::LangText(const QString& Section, const QString& Key, const QString& Default) {
    QString text;
    GetLangText(Section, Key, text, true, Default);
    return text;
}

namespace qlrp::framework {

void PrepareButtonGlyphs(TForm* form) {
    using controls::PrepareGlyph;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        QObject* c = form->Components(i);
        if (auto* be = qobject_cast<TQmBtnEdit*>(c)) {
            if (be->F2Button()) PrepareGlyph(be->F2Button());
        } else if (auto* sb = qobject_cast<TSpeedButton*>(c)) {
            PrepareGlyph(sb);
        } else if (auto* bb = qobject_cast<TBitBtn*>(c)) {
            // A bit button is changed only when it shows a single image and MakeTwoImageGlyph
            // succeeds; only then is it told it has two.
            if (bb->Glyph() && bb->GetNumGlyphs() <= 1 && GlyphCount(bb->Glyph()) <= 1 &&
                controls::MakeTwoImageGlyph(bb->Glyph()))
                bb->SetNumGlyphs(2);
        } else if (auto* sp = qobject_cast<TSelectPanel*>(c)) {
            // Each of the panel's three buttons is prepared only if it exists.
            for (TSpeedButton* b : {static_cast<TSpeedButton*>(sp->BeginButton()), static_cast<TSpeedButton*>(sp->EndButton()),
                                    static_cast<TSpeedButton*>(sp->ListButton())})
                if (b) PrepareGlyph(b);
        }
    }
}

}  // namespace qlrp::framework
