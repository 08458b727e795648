#pragma once

// The code converter: makes a form designed with simplified-Chinese (GB) texts readable
// on a traditional-Chinese (Big5) installation, picks fonts with the right character set,
// and converts data texts between the database's and the interface's code page. Texts
// stay Unicode inside the process; "GB" and "Big5" name the script they are written in.

#include "core/export.h"
#include "core/variant.h"
#include "plugin/language/langcommon.h"
#include "runtime/translator.h"
#include "vcl/classes.h"
#include "vcl/graphics.h"
#include "vcl/vcltypes.h"

#include <QStringList>

#include <functional>
#include <memory>

QLRP_INTERFACE_BEGIN

class TForm;
class TListView;
class TCodeConverter;
class TTabSet;
class TDBNavigator;
class TTreeView;
class TStringAlignGrid;
class TStringGrid;

namespace qlrp::lang {

// Converters for component classes the component layer does not know (the selection
// panel brings its own). A registered converter runs in the class-specific passes of
// ConvertForm for every component that inherits the named class, with the pass's kind
// (1: Big5 -> GB, 2: GB -> Big5), before the stock combo-box, menu and grid rules.
using ClassConverter = std::function<void(TCodeConverter& converter, QObject* component, int kind)>;
void RegisterClassConverter(const QString& className, ClassConverter converter);
void UnregisterClassConverter(const QString& className);

}  // namespace qlrp::lang

class TCodeConverter : public QObject, public qlrp::vcl::Component {
    Q_OBJECT
    VCL_COMPONENT_PROPERTIES
    Q_PROPERTY(qlrp::lang::TDesignType DesignType READ GetDesignType WRITE SetDesignType)
public:
    // Reads the code pages of the client installation and, when the interface needs
    // converting (kind not 0), loads the translator; raises qlrp::TranslatorError when
    // that fails, and the converter is not made.
    explicit TCodeConverter(QObject* owner = nullptr);
    ~TCodeConverter() override;

    // The settings are read once, when the converter is made (with dtClient); setting the
    // design type later only records it.
    qlrp::lang::TDesignType GetDesignType() const { return m_designType; }
    void SetDesignType(qlrp::lang::TDesignType t) { m_designType = t; }
    void ReadCodePages();

    QString SystemCodePage() const { return m_systemCodePage; }
    QString UICodePage() const { return m_uiCodePage; }
    QString DBCodePage() const { return m_dbCodePage; }
    quint8 UIConvertKind() const { return m_uiConvertKind; }
    quint8 DBConvertKind() const { return m_dbConvertKind; }
    qlrp::TTranslator* Translator() const { return m_translator.get(); }
    // Entries "name" #3 "property names": ConvertForm (with a marker) leaves those
    // components alone apart from the named properties. Empty unless a caller fills it.
    QStringList& ExcludeList() { return m_excludeList; }

    // ---- Texts and values.
    // Kind 1 Big5 -> GB, kind 2 GB -> Big5; any other kind leaves texts alone. Arrays are
    // converted element by element (numbers and dates in them come back as texts).
    qlrp::Variant ConvertVariant(int kind, const qlrp::Variant& value) const;
    qlrp::Variant FromDBText(const qlrp::Variant& value) const;
    qlrp::Variant FromDesignText(const qlrp::Variant& value) const;
    qlrp::Variant ToDBText(const qlrp::Variant& value) const;
#ifndef QLRP_EARLIER_EDITION
    qlrp::Variant ToDesignText(const qlrp::Variant& value) const;
#endif
    QString Big5ToGB(const QString& text) const;
    QString GBToBig5(const QString& text) const;

    // ---- Forms.
    // "SimSun" with character set 136 (Big5) for kinds 2 and 3, 134 (GB2312) otherwise.
    static void SetFontForKind(int kind, QObject* font);
    void ConvertFormCaption(TForm* form) const;
    // The whole form, once: see the .cpp for the order of the steps.
    void ConvertForm(TForm* form, const QString& excludeMarker, bool withDataControls);
    // A message dialog owned by the converter's form, with that form's caption and the
    // interface's font; the texts are shown as given.
    int ShowMessageBox(const QString& text, qlrp::vcl::TMsgDlgType dlgType, qlrp::vcl::TMsgDlgButtons buttons);

    // ---- The per-property converters; each acts only when the component publishes a
    // property of that name and type.
    void ConvertFont(QObject* component, int kind);
    void ConvertTitleFont(QObject* component, int kind);
    void ConvertCaption(QObject* component, int kind);
    void ConvertHints(QObject* component, int kind);
    void ConvertItems(QObject* component, int kind);
    void ConvertLines(QObject* component, int kind);
    void ConvertText(QObject* component, int kind);
    void ConvertStyle(QObject* component, int kind);
    void ConvertPanels(QObject* component, int kind);
    // Column captions, item captions and sub-items of a list view (class converters of
    // controls with an inner list view use it too).
    void ConvertListView(TListView* listView, int kind);
    // All tabs at once; the chosen tab stays chosen.
    void ConvertTabSet(TTabSet* tabSet, int kind);
    // Each hint of its own.
    void ConvertNavigator(TDBNavigator* navigator, int kind);
    // Each node's text.
    void ConvertTreeView(TTreeView* tree, int kind);
    // Each cell's text and hint, and the fonts and text lists cells, columns and rows
    // have of their own.
    void ConvertAlignGrid(TStringAlignGrid* grid, int kind);
    // Kind 1 Big5 -> GB, kind 2 GB -> Big5, else unchanged.
    QString ConvertTextByKind(int kind, const QString& text) const;

private:
    void convertStrings(QObject* strings, int kind);
    void convertLines(TStrings* lines, int kind);
    void convertGridCells(TStringGrid* grid, int kind);
    void applyPropertyConverters(QObject* component, int kind, const QString& onlyWithout);
    void applyClassPass(QObject* component, int kind, bool firstPass, bool withDataControls);

    std::unique_ptr<qlrp::TTranslator> m_translator;
    QString m_systemCodePage = QStringLiteral("936");
    QString m_uiCodePage = QStringLiteral("936");
    QString m_dbCodePage = QStringLiteral("936");
    quint8 m_uiConvertKind = 0;
    quint8 m_dbConvertKind = 0;
    qlrp::lang::TDesignType m_designType = qlrp::lang::dtClient;
    QStringList m_excludeList;
};

namespace qlrp::lang {

// The fonts the desktop uses outside any form: icon titles, hints (tool tips) and
// menus. ConvertForm gives them the interface's character set; the hint and menu fonts
// go to Qt's tool tips and menus.
qlrp::vcl::TFont* ScreenIconFont();
qlrp::vcl::TFont* ScreenHintFont();
qlrp::vcl::TFont* ScreenMenuFont();

}  // namespace qlrp::lang

QLRP_INTERFACE_END
