#pragma once

// The base class of every window of the plug-in: one look (font, colours, hints), the
// code converter that makes a GB-designed form readable on a Big5 or English desktop,
// and the language controller that applies the per-class language files on show.

#include "core/export.h"
#include "vcl/forms.h"
#include "vcl/vcltypes.h"

QLRP_INTERFACE_BEGIN

class TCodeConverter;
class TQmLangController;

class TQMForm : public TForm {
    Q_OBJECT
public:
    explicit TQMForm(QObject* owner = nullptr);
    ~TQMForm() override;

    // Runs the destroy handlers while the whole object still stands, then deletes it.
    // Freeing through this (rather than plain delete) lets descendants' handlers see
    // their own fields, as the controller and the form's own clean-up expect.
    void Free();

    // ---- Language files: Target's classes from the most distant ancestor below the
    // platform form (LoadLanguageOwn: below this class too) down to Target's own.
    virtual void LoadLanguage(QObject* Target, bool WithAncestors);
    virtual void LoadLanguageOwn(QObject* Target, bool WithAncestors);

    // ---- Published handlers (the description names them).
    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);

    // Converts the texts of the form and everything it owns, once.
    void ConvertOnce();
    // The converter's message box: texts shown as given, caption and font by the converter.
    int ShowConvertedDialog(const QString& Text, qlrp::vcl::TMsgDlgType DlgType, qlrp::vcl::TMsgDlgButtons Buttons);
    QString GetSystemCodePage() const;
    QString GetUICodePage() const;
    quint8 GetUIConvertKind() const;
    quint8 GetDBConvertKind() const;
    // Default (converted for the interface when Convert is set), replaced by the entry
    // Key of the language file Section + ".Lng" when there is one.
    void GetLangText(const QString& Section, const QString& Key, QString& Text, bool Convert, const QString& Default);
    QString LangText(const QString& Section, const QString& Key, const QString& Default);

    TCodeConverter* QmConverter() const;
    TQmLangController* LangController() const;

    bool FConverted = false;
    bool FLanguageOnShow = true;

protected:
    // The class names whose language files apply to Target, most distant ancestor first.
    static QStringList LanguageChain(const QObject* Target, bool WithAncestors, bool StopAtQMForm);
    void ApplyLanguageChain(QObject* Target, const QStringList& classes);
};

namespace qlrp::framework {
// Gives every one-image glyph of the buttons `form` owns its disabled image (two-image
// glyphs), as the base form does on creation.
void PrepareButtonGlyphs(TForm* form);
}  // namespace qlrp::framework

QLRP_INTERFACE_END
