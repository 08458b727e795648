/*
 * Converts a form's interface texts between Big5 and GB through TTranslator, in the directions
 * given by the convert kinds read from the client or server settings. Values pass through
 * ConvertVariant, which recurses into arrays; the To methods apply the reverse kind. ConvertForm
 * first sets the screen fonts, then walks every component the form owns. For each one it runs
 * per-property converters chosen by published property name, then two class-specific passes in
 * which registered class converters are checked before the built-in classes. An exclude list can
 * spare a component the full treatment.
 */
#include "plugin/language/codeconverter.h"

#include "runtime/drovaneini.h"
#include "runtime/separators.h"
#include "vcl/propbyname.h"
#include "vcl/aligngrid.h"
#include "vcl/listview.h"
#include "vcl/dbctrls.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/grids.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"
#include "vcl/tabs.h"
#include "vcl/treeview.h"

#include <QApplication>
#include <QHash>
#include <QMetaEnum>
#include <QToolTip>

using namespace qlrp;
using namespace qlrp::vcl;

namespace qlrp::lang {
namespace {

// The list is kept in registration order, and applyClassPass uses the first entry whose class the
// component inherits.
QList<QPair<QString, ClassConverter>>& classConverters() {
    static QList<QPair<QString, ClassConverter>> list;
    return list;
}

}  // namespace

// Removing first keeps one entry per name, compared case-insensitively; re-registering moves the
// name to the end of the list.
void RegisterClassConverter(const QString& className, ClassConverter converter) {
    UnregisterClassConverter(className);
    classConverters().append({className, std::move(converter)});
}

void UnregisterClassConverter(const QString& className) {
    auto& list = classConverters();
    // The loop walks backwards so removeAt does not shift entries not yet visited.
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list[i].first.compare(className, Qt::CaseInsensitive) == 0) list.removeAt(i);
}

// There is one shared font object per role, created on first use and never deleted. ConvertForm
// sets its name and character set and copies it into Qt's tooltip and menu fonts.
TFont* ScreenIconFont() {
    static TFont* font = new TFont();
    return font;
}

TFont* ScreenHintFont() {
    static TFont* font = new TFont();
    return font;
}

TFont* ScreenMenuFont() {
    static TFont* font = new TFont();
    return font;
}

}  // namespace qlrp::lang

namespace {

// Published properties by name, as every caller finds them, but in the component
// classes' own spelling: those spell theirs as the forms know them ("Text", "Caption"),
// while Qt's own widget properties are lower case ("text" of a push button is its caption,
// which is no text of the original button, and must not be converted a second time).
QMetaProperty componentProperty(QObject* component, const char* name) {
    const QMetaProperty p = FindPropByName(component->metaObject(), QString::fromLatin1(name));
    // Only a property whose name matches byte for byte is returned, so asking for Text never
    // yields Qt's text.
    return p.isValid() && qstrcmp(p.name(), name) == 0 ? p : QMetaProperty();
}

// A published property of that name whose value is an object of class T.
template <class T>
T* objectProperty(QObject* component, const char* name) {
    // Null unless the property holds an object of class T.
    return qobject_cast<T*>(GetObjectPropByName(component, QString::fromLatin1(name)));
}

bool hasStringProperty(QObject* component, const char* name) {
    return GetPropKind(componentProperty(component, name)) == PropKind::String;
}

// The enumeration property `name` when its type is `typeName` ("TComboBoxStyle").
QMetaProperty enumProperty(QObject* component, const char* name, const char* typeName) {
    const QMetaProperty p = componentProperty(component, name);
    if (!p.isValid() || !p.isEnumType()) return {};
    // For example, a combo box's Style of enum type TComboBoxStyle is returned for that type name.
    // A list box's Style, of type TListBoxStyle, gives an invalid property instead.
    return qstrcmp(p.enumerator().enumName(), typeName) == 0 ? p : QMetaProperty();
}

}  // namespace

// ReadCodePages runs first because it sets m_uiConvertKind. The translator exists only for a
// non-zero interface kind, and without it every text conversion returns its input.
TCodeConverter::TCodeConverter(QObject* owner) : QObject(nullptr), Component(this, owner) {
    ReadCodePages();
    if (m_uiConvertKind != 0) m_translator = std::make_unique<TTranslator>();
}

TCodeConverter::~TCodeConverter() = default;

void TCodeConverter::ReadCodePages() {
    auto copy = [this](const auto& ini) {
        m_systemCodePage = ini.SystemCodePage;
        m_uiCodePage = ini.UICodePage;
        m_dbCodePage = ini.DBCodePage;
        m_uiConvertKind = ini.UIConvertKind;
        m_dbConvertKind = ini.DBConvertKind;
    };
    // Server designs read the server settings and all others the client settings; both supply the
    // same five values.
    if (m_designType == lang::dtServer)
        copy(TDrovaneIniS());
    else
        copy(TDrovaneIniC());
}

// ---- Texts and values ---------------------------------------------------------------------

QString TCodeConverter::Big5ToGB(const QString& text) const {
    // Empty texts and a missing translator return the input unchanged.
    if (text.isEmpty() || !m_translator) return text;
    return m_translator->BIG5toGB(text);
}

QString TCodeConverter::GBToBig5(const QString& text) const {
    if (text.isEmpty() || !m_translator) return text;
    return m_translator->GBtoBIG5(text);
}

// Kind 1 turns Big5 into GB and kind 2 turns GB into Big5; any other kind returns the text as is.
QString TCodeConverter::ConvertTextByKind(int kind, const QString& text) const {
    if (kind == 1) return Big5ToGB(text);
    if (kind == 2) return GBToBig5(text);
    return text;
}

Variant TCodeConverter::ConvertVariant(int kind, const Variant& value) const {
    Variant result = value;
    // The result is a copy of the value. It is returned unchanged for kind 0, with no translator,
    // or for an empty or null value.
    if (kind == 0 || !m_translator || value.isEmptyOrNull()) return result;
    const auto asText = [&](const Variant& v) -> Variant {
        if (kind != 1 && kind != 2) return v;
        bool ok = false;
        const QString s = v.toString(&ok);
        return ok ? Variant(ConvertTextByKind(kind, s)) : v;  // objects stay what they are
    };
    if (value.isArray()) {
        std::vector<Variant>& items = result.elements();
        // In a one-dimensional array, plain elements go straight to asText and nested arrays
        // recurse. In an array of more dimensions, every element goes back through ConvertVariant,
        // which leaves empty or null elements as they are.
        if (value.dimCount() == 1) {
            for (Variant& e : items) e = e.isArray() ? ConvertVariant(kind, e) : asText(e);
        } else {
            for (Variant& e : items) e = ConvertVariant(kind, e);
        }
        return result;
    }
    return asText(value);
}

Variant TCodeConverter::FromDBText(const Variant& value) const { return ConvertVariant(m_dbConvertKind, value); }

Variant TCodeConverter::FromDesignText(const Variant& value) const { return ConvertVariant(m_uiConvertKind, value); }

namespace {
// Maps 1 to 2 and 2 to 1, so ToDBText undoes FromDBText; any other kind maps to 0, meaning no
// conversion.
int reversedKind(int kind) { return kind == 1 ? 2 : kind == 2 ? 1 : 0; }
}  // namespace

Variant TCodeConverter::ToDBText(const Variant& value) const {
    // A conversion that throws yields the value unchanged.
    try {
        const int back = reversedKind(m_dbConvertKind);
        return back ? ConvertVariant(back, value) : value;
    } catch (...) {
        return value;
    }
}

#ifndef QLRP_EARLIER_EDITION
Variant TCodeConverter::ToDesignText(const Variant& value) const {
    try {
        const int back = reversedKind(m_uiConvertKind);
        return back ? ConvertVariant(back, value) : value;
    } catch (...) {
        return value;
    }
}
#endif

// ---- Fonts and captions -------------------------------------------------------------------

void TCodeConverter::SetFontForKind(int kind, QObject* font) {
    // Kinds 2 and 3 choose the Big5 character set, and every other kind, 0 included, chooses
    // GB2312. The face name is set whenever the object is a TFont.
    auto* f = qobject_cast<TFont*>(font);
    if (!f) return;
    f->SetName(QStringLiteral("SimSun"));
    f->SetCharset(kind == 2 || kind == 3 ? CHINESEBIG5_CHARSET : GB2312_CHARSET);
}

void TCodeConverter::ConvertFormCaption(TForm* form) const {
    // The title bar is drawn by the system in its own code page: on a Big5 system a GB
    // caption would be unreadable even when the interface itself stays GB (kind 4).
    if (!form || m_systemCodePage != QLatin1String("950")) return;
    // The caption goes from GB to Big5 here whatever m_uiConvertKind is.
    form->SetCaption(GBToBig5(form->GetCaption()));
}

// ---- Per-property converters --------------------------------------------------------------

void TCodeConverter::ConvertFont(QObject* component, int kind) {
    if (TFont* f = objectProperty<TFont>(component, "Font")) SetFontForKind(kind, f);
}

void TCodeConverter::ConvertTitleFont(QObject* component, int kind) {
    if (TFont* f = objectProperty<TFont>(component, "TitleFont")) SetFontForKind(kind, f);
}

void TCodeConverter::ConvertCaption(QObject* component, int kind) {
    // Only a string property spelled exactly Caption is touched, and an empty caption is left
    // alone.
    if (!hasStringProperty(component, "Caption")) return;
    const QString s = GetStrPropByName(component, QStringLiteral("Caption"));
    if (!s.isEmpty()) SetStrPropByName(component, QStringLiteral("Caption"), ConvertVariant(kind, s).toString());
}

void TCodeConverter::ConvertHints(QObject* component, int kind) {
    // Both hint properties are handled here, so the single Hint step in applyPropertyConverters
    // also covers ButtonHint.
    for (const char* name : {"Hint", "ButtonHint"}) {
        if (!hasStringProperty(component, name)) continue;
        const QString prop = QLatin1String(name);
        const QString s = GetStrPropByName(component, prop);
        if (!s.isEmpty()) SetStrPropByName(component, prop, ConvertVariant(kind, s).toString());
    }
}

void TCodeConverter::convertStrings(QObject* list, int kind) {
    auto* strings = qobject_cast<TStrings*>(list);
    if (!strings || strings->Count() == 0) return;
    // The whole text at once: one call to the translator instead of one per line, and
    // phrases that a line break splits are still seen in their context.
    const QString converted = ConvertVariant(kind, strings->Text()).toString();
    // The text is written back only when the conversion changed something.
    if (converted != strings->Text()) strings->SetText(converted);
}

void TCodeConverter::ConvertItems(QObject* component, int kind) {
    auto* items = objectProperty<TStrings>(component, "Items");
    if (!items) return;
    auto* combo = qobject_cast<TComboBox*>(component);
    // The selected index is read before the items change and put back afterwards, but only while
    // the list still has items.
    const int index = combo ? combo->GetItemIndex() : -1;
    convertStrings(items, kind);
    if (combo && combo->Items()->Count() > 0) combo->SetItemIndex(index);
}

void TCodeConverter::ConvertLines(QObject* component, int kind) {
    if (auto* lines = objectProperty<TStrings>(component, "Lines")) convertStrings(lines, kind);
}

void TCodeConverter::ConvertText(QObject* component, int kind) {
    if (!hasStringProperty(component, "Text")) return;
    const QString s = GetStrPropByName(component, QStringLiteral("Text"));
    if (s.isEmpty()) return;
    const QString converted = ConvertVariant(kind, s).toString();
    if (converted != s) SetStrPropByName(component, QStringLiteral("Text"), converted);
}

void TCodeConverter::ConvertStyle(QObject* component, int kind) {
    // Kind 0 leaves styles alone; any other kind switches list styles to owner-drawn ones.
    if (kind == 0) return;
    // Owner-drawn lists paint their texts with the control's font, and so with the
    // character set just chosen; the system-drawn ones would not.
    if (const QMetaProperty p = enumProperty(component, "Style", "TComboBoxStyle"); p.isValid()) {
        auto* combo = qobject_cast<TComboBox*>(component);
        const int index = combo ? combo->GetItemIndex() : -1;
        const qint64 style = GetOrdPropByName(component, QStringLiteral("Style"));
        // csDropDown becomes csOwnerDrawVariable and csDropDownList becomes csOwnerDrawFixed;
        // other styles, such as csSimple, stay.
        if (style == csDropDown)
            SetOrdPropByName(component, QStringLiteral("Style"), csOwnerDrawVariable);
        else if (style == csDropDownList)
            SetOrdPropByName(component, QStringLiteral("Style"), csOwnerDrawFixed);
        // If the style change moved the selection, the saved index is put back.
        if (combo && index >= 0 && combo->GetItemIndex() != index) combo->SetItemIndex(index);
        return;
    }
    if (enumProperty(component, "Style", "TListBoxStyle").isValid()) {
        // A list box style of 0 becomes 1, and any other value stays.
        if (GetOrdPropByName(component, QStringLiteral("Style")) == 0)
            SetOrdPropByName(component, QStringLiteral("Style"), 1);
    }
}

void TCodeConverter::ConvertPanels(QObject* component, int kind) {
    auto* panels = objectProperty<TCollection>(component, "Panels");
    if (!panels) return;
    for (int i = 0; i < panels->Count(); ++i) {
        QObject* panel = panels->Items(i);
        const QString s = GetStrPropByName(panel, QStringLiteral("Text"));
        // Empty panel texts are skipped.
        if (!s.isEmpty()) SetStrPropByName(panel, QStringLiteral("Text"), ConvertVariant(kind, s).toString());
    }
}

void TCodeConverter::ConvertListView(TListView* lv, int kind) {
    if (!lv) return;
    TListColumns* columns = lv->Columns();
    for (int c = 0; c < columns->Count(); ++c) {
        TListColumn* col = columns->Column(c);
        // Column captions go through ConvertTextByKind directly, so they are converted only for
        // kinds 1 and 2.
        col->SetCaption(ConvertTextByKind(kind, col->GetCaption()));
    }
    // Every item's caption and every sub-item it has: a list shown as icons has no
    // columns but still shows its captions, and a row may hold fewer sub-items than
    // there are columns.
    TListItems* items = lv->Items();
    items->BeginUpdate();
    for (int i = 0; i < items->Count(); ++i) {
        TListItem* item = items->Item(i);
        item->SetCaption(ConvertTextByKind(kind, item->GetCaption()));
        TStrings* sub = item->SubItems();
        for (int s = 0; s < sub->Count(); ++s) sub->SetStrings(s, ConvertTextByKind(kind, sub->Strings(s)));
    }
    items->EndUpdate();
}

// ---- The whole form -----------------------------------------------------------------------

void TCodeConverter::applyPropertyConverters(QObject* c, int kind, const QString& onlyWithout) {
    struct Step {
        const char* property;
        void (TCodeConverter::*fn)(QObject*, int);
    };
    // For every component the steps run in this order: fonts first, then texts, then styles, then
    // status panels.
    static constexpr Step steps[] = {
        {"Font", &TCodeConverter::ConvertFont},       {"TitleFont", &TCodeConverter::ConvertTitleFont},
        {"Caption", &TCodeConverter::ConvertCaption}, {"Hint", &TCodeConverter::ConvertHints},
        {"Items", &TCodeConverter::ConvertItems},     {"Lines", &TCodeConverter::ConvertLines},
        {"Text", &TCodeConverter::ConvertText},       {"Style", &TCodeConverter::ConvertStyle},
        {"Panels", &TCodeConverter::ConvertPanels},
    };
    for (const Step& s : steps) {
        // A null onlyWithout runs every step. Otherwise a step is skipped when its property name
        // appears anywhere in the string, ignoring case. For example, "Caption;Hint" skips the
        // caption and both hints. Because this is a substring search, "TitleFont" also skips Font.
        if (!onlyWithout.isNull() && onlyWithout.contains(QLatin1String(s.property), Qt::CaseInsensitive)) continue;
        (this->*s.fn)(c, kind);
    }
}

void TCodeConverter::convertLines(TStrings* lines, int kind) {
    if (!lines || lines->Count() == 0) return;
    lines->BeginUpdate();
    // Lines are converted one by one, unlike convertStrings, which converts the whole text in one
    // call.
    for (int i = 0; i < lines->Count(); ++i) lines->SetStrings(i, ConvertTextByKind(kind, lines->Strings(i)));
    lines->EndUpdate();
}

void TCodeConverter::ConvertTabSet(TTabSet* tabSet, int kind) {
    if (!tabSet || tabSet->Tabs()->Count() == 0) return;
    // The tab index is read before the tab text is replaced and set again afterwards.
    const int index = tabSet->GetTabIndex();
    TStrings* tabs = tabSet->Tabs();
    tabs->SetText(ConvertTextByKind(kind, tabs->Text()));
    tabSet->SetTabIndex(index);
}

void TCodeConverter::ConvertNavigator(TDBNavigator* navigator, int kind) {
    if (navigator) convertLines(navigator->Hints(), kind);
}

void TCodeConverter::ConvertTreeView(TTreeView* tree, int kind) {
    if (!tree) return;
    TTreeNodes* nodes = tree->Items();
    nodes->BeginUpdate();
    for (int i = 0; i < nodes->Count(); ++i) {
        TTreeNode* node = nodes->Item(i);
        node->SetText(ConvertTextByKind(kind, node->GetText()));
    }
    nodes->EndUpdate();
}

void TCodeConverter::ConvertAlignGrid(TStringAlignGrid* grid, int kind) {
    if (!grid) return;
    convertGridCells(grid, kind);
    // After the cells, the grid's cell hints are converted, then the fonts of its cells, columns
    // and rows, then its text lists.
    for (const QPoint& at : grid->CellsWithHints())
        grid->SetCellHint(at.x(), at.y(), ConvertTextByKind(kind, grid->CellHint(at.x(), at.y())));
    for (const auto& fonts : {grid->CellFonts(), grid->ColFonts(), grid->RowFonts()})
        for (TFont* f : fonts) SetFontForKind(kind, f);
    for (const auto& lists : {grid->CellTextLists(), grid->ColTextLists(), grid->RowTextLists()})
        for (TStrings* l : lists) convertLines(l, kind);
}

void TCodeConverter::convertGridCells(TStringGrid* grid, int kind) {
    for (int row = 0; row < grid->GetRowCount(); ++row)
        for (int col = 0; col < grid->GetColCount(); ++col) {
            const QString s = grid->Cells(col, row);
            if (!s.isEmpty()) grid->SetCells(col, row, ConvertTextByKind(kind, s));
        }
}

// Called twice for each component, once as the first pass and then as the second. A kind-1 form
// converts list views, registered classes, combo boxes and navigators (plus trees and grids when
// withDataControls is set) in the first pass; a kind-2 form does so in the second. For example, a
// combo box on a kind-2 form is untouched by the first pass and made owner-drawn in the second.
// Other kinds reach only popup menus.
void TCodeConverter::applyClassPass(QObject* c, int kind, bool firstPass, bool withDataControls) {
    // Within a pass the first line that matches the component applies. The tab set and
    // the menus are only in the first pass, the tab set for both kinds.
    const bool ofPass = kind == (firstPass ? 1 : 2);
    if (ofPass) {
        if (auto* lv = qobject_cast<TListView*>(c)) {
            ConvertListView(lv, kind);
            return;
        }
    }
    if (firstPass && (kind == 1 || kind == 2)) {
        if (auto* tabSet = qobject_cast<TTabSet*>(c)) {
            ConvertTabSet(tabSet, kind);
            return;
        }
    }
    if (ofPass) {
        for (const auto& [className, convert] : lang::classConverters()) {
            if (c->inherits(className.toLatin1().constData())) {
                convert(*this, c, kind);
                return;
            }
        }
        if (auto* combo = qobject_cast<TComboBox*>(c)) {
            // csSimple keeps its style and every other style becomes csOwnerDrawFixed. A non-empty
            // list with no selection then selects its first item.
            if (combo->GetStyle() != csSimple) combo->SetStyle(csOwnerDrawFixed);
            if (combo->GetItemIndex() < 0 && combo->Items()->Count() > 0) combo->SetItemIndex(0);
            return;
        }
    }
    if (firstPass) {
        if (auto* menu = qobject_cast<TPopupMenu*>(c)) {
            menu->SetOwnerDraw(true);
            return;
        }
    }
    if (!ofPass) return;
    if (auto* navigator = qobject_cast<TDBNavigator*>(c)) {
        ConvertNavigator(navigator, kind);
        return;
    }
    if (!withDataControls) return;
    if (auto* tree = qobject_cast<TTreeView*>(c)) {
        ConvertTreeView(tree, kind);
    } else if (auto* alignGrid = qobject_cast<TStringAlignGrid*>(c)) {
        ConvertAlignGrid(alignGrid, kind);
    } else if (auto* grid = qobject_cast<TStringGrid*>(c)) {
        convertGridCells(grid, kind);
    }
}

void TCodeConverter::ConvertForm(TForm* form, const QString& excludeMarker, bool withDataControls) {
    // Nothing happens without a translator, which the constructor makes only for a non-zero
    // interface kind.
    if (!form || !m_translator) return;
    ConvertFormCaption(form);
    ConvertHints(form, m_uiConvertKind);

    SetFontForKind(m_uiConvertKind, lang::ScreenIconFont());
    SetFontForKind(m_uiConvertKind, lang::ScreenHintFont());
    SetFontForKind(m_uiConvertKind, lang::ScreenMenuFont());
    // Qt's tooltip and menu fonts are set only when a full QApplication is running, not a bare
    // core application.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QToolTip::setFont(lang::ScreenHintFont()->ToQFont());
        QApplication::setFont(lang::ScreenMenuFont()->ToQFont(), "QMenu");
        // A hint already on screen keeps its old font; the next one takes the new font.
        QToolTip::hideText();
    }

    if (m_uiConvertKind == 0) return;
    const int kind = m_uiConvertKind;
    Component* owner = AsComponent(form);
    if (!owner) return;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        QObject* c = owner->Components(i);
        if (!c) continue;
        // The exclude list is consulted only when excludeMarker is non-empty. Each entry is a
        // component name, optionally followed by kPartSeparator and property names. A matching
        // component gets ParentFont set to 0 and skips both class passes. It gets the property
        // steps not named in its entry, or none when the entry lists no properties.
        if (!excludeMarker.isEmpty()) {
            const QString name = c->objectName();
            bool excluded = false;
            for (const QString& entry : std::as_const(m_excludeList)) {
                const qsizetype sep = entry.indexOf(kPartSeparator);
                const QString entryName = sep < 0 ? entry : entry.left(sep);
                if (entryName.compare(name, Qt::CaseInsensitive) != 0) continue;
                excluded = true;
                SetOrdPropByName(c, QStringLiteral("ParentFont"), 0);
                const QString properties = sep < 0 ? QString() : entry.mid(sep + 1);
                if (!properties.isEmpty()) applyPropertyConverters(c, kind, properties);
                break;
            }
            if (excluded) continue;
        }
        applyPropertyConverters(c, kind, QString());
        applyClassPass(c, kind, true, withDataControls);
        applyClassPass(c, kind, false, withDataControls);
    }
}

int TCodeConverter::ShowMessageBox(const QString& text, TMsgDlgType dlgType, TMsgDlgButtons buttons) {
    QString message = text;
    // Chinese texts were measured too narrow by the dialog; the padding keeps the last
    // characters from being cut off.
    if (m_uiCodePage == QLatin1String("936") || m_systemCodePage == QLatin1String("936"))
        message += QStringLiteral("      ");
    auto* form = qobject_cast<TForm*>(Owner());
    // A minimised owner form is restored first, and the dialog takes the form's caption and the
    // interface kind's font.
    if (form && form->GetWindowState() == wsMinimized) form->SetWindowState(wsNormal);
    // The dialog is owned here and deleted once ShowModal returns its result.
    std::unique_ptr<TMessageForm> dialog(CreateMessageDialog(message, dlgType, buttons));
    if (form) dialog->SetCaption(form->GetCaption());
    SetFontForKind(m_uiConvertKind, dialog->Font());
    return dialog->ShowModal();
}
