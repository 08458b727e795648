// The scheme list beside the option pages: saving the current conditions under a name,
// opening, renaming and deleting schemes, and capturing and restoring condition values.
//
// A scheme is two texts, the field list and the value text (schemetext.h has their
// format); this side knows which control gives or takes each value.

#include "plugin/framework/basegene.h"

#include "core/exception.h"
#include "dataaccess/clientdataset.h"
#include "dataaccess/socketconnection.h"
#include "plugin/controls/selectpnl.h"
#include "plugin/framework/schemetext.h"
#include "runtime/dateutils.h"
#include "vcl/propbyname.h"
#include "runtime/textutils.h"
#include "vcl/listview.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/mask.h"
#include "vcl/spin.h"
#include "vcl/stdctrls.h"

#include <QComboBox>
#include <QDate>
#include <QLocale>

#include <cmath>

using namespace qlrp;
using namespace qlrp::vcl;

namespace {

namespace text = qlrp::framework::schemetext;

// The language-file section for the scheme list's captions and messages; each LangText call passes
// its own Chinese default for a missing entry.
const QString kSection = QStringLiteral("TfrmBaseGene");

// A failure that ends a restore or a save; its text is what the user or the log sees.
class SchemeError : public Exception {
public:
    // RestoreConditionValues and SaveScheme catch this as std::exception and return false;
    // RefreshSchemeList, btnDeleteClick and lstConditionEdited let it reach their caller.
    explicit SchemeError(const QString& text) : Exception(text) {}
};

// Surrounding blanks are allowed ("12 " gives 12); "" or "1.5" throws, which ends the whole
// restore with false.
qint64 numberOf(const QString& value) {
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok);
    if (!ok) throw SchemeError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    return n;
}

// Besides unreadable text, a value that parses to infinity or NaN is refused, so no non-finite
// number reaches a float property.
double floatOf(const QString& value) {
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) throw SchemeError(QStringLiteral("'%1' is not a valid floating point value").arg(value));
    return d;
}

// The style as its name text; capture writes it as part 1, and restore compares it with sp_Range,
// sp_Discrete and sp_UserChoice.
QString styleName(const TSelectPanel* panel) { return GetPropValueByName(panel, QStringLiteral("Style")).toString(); }

// Written as part 2 of a user-choice value; restore takes "True" (any case) as the begin/end form
// and anything else as the list form.
QString choiceName(const TSelectPanel* panel) { return GetPropValueByName(panel, QStringLiteral("UserChoice")).toString(); }

// A spin edit's text is the editor's own, which the spin box does not publish as
// writable; it is typed into the editor instead.
void setText(QObject* c, const QString& property, const QString& value) {
    // The property is tried first; the spin edit's own SetText is used only when that fails and
    // the property is Text.
    if (SetStrPropByName(c, property, value)) return;
    if (auto* spin = qobject_cast<TSpinEdit*>(c); spin && property.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
        spin->SetText(value);
}

// Turns a stored "yyyyMMdd" creation date into the locale's short date for the list column; text
// that does not read gives an empty column.
QString shortDate(const Variant& ymd) {
    const QString t = ymd.toString().trimmed();
    const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString();
}

}  // namespace

// ---- Field entries and list texts ------------------------------------------------------------

TfrmBaseGene::FieldEntry TfrmBaseGene::ParseFieldEntry(const QString& Entry) { return text::ParseFieldEntry(Entry); }

// Each row is the item caption followed by its sub-item texts, so an item "A" with sub-item "B"
// gives the row ["A", "B"].
QString TfrmBaseGene::ListText(TSelectPanel* Panel) {
    if (!Panel) return {};
    TListItems* items = Panel->ListView()->Items();
    QList<QStringList> rows;
    for (int i = 0; i < items->Count(); ++i) {
        TListItem* it = items->Item(i);
        QStringList row{it->GetCaption()};
        if (TStrings* sub = it->SubItems())
            for (int k = 0; k < sub->Count(); ++k) row << sub->Strings(k);
        rows << row;
    }
    return text::ListText(rows);
}

// PartNumber is where the list starts in the value: 2 for sp_Discrete, 3 for sp_UserChoice. The
// old rows are cleared first; any exception becomes false.
bool TfrmBaseGene::RestoreList(TSelectPanel* Panel, const QString& Value, int PartNumber) {
    if (!Panel) return false;
    try {
        TOrbListView* list = Panel->ListView();
        list->Items()->Clear();
        for (const QStringList& row : text::ListRows(text::Part(Value, PartNumber))) list->AddListItem(row);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- Capture -------------------------------------------------------------------------------------

QString TfrmBaseGene::CaptureDateValue(QObject* Control) {
    // The name looked up in the dynamic date rules: the component name when there is one, else the
    // Qt object name.
    if (!Control) return {};
    const QString name = AsComponent(Control) ? AsComponent(Control)->GetName() : Control->objectName();
    const QString entry = FDynamicDates ? text::DynamicDateEntry(*FDynamicDates, name) : QString();
    // Without a rule for the control (the save did not go through the dialog that sets
    // the rules) its dates are kept as they stand, rather than dropped.
    if (auto* panel = qobject_cast<TSelectPanel*>(Control)) {
        QString b = DateTextToYmd(panel->BeginEdit()->GetText());
        QString e = DateTextToYmd(panel->EndEdit()->GetText());
        if (!entry.isEmpty()) {
            // One entry holds two rules: fields 3 to 7 move the begin date and fields 8 to 12 move
            // the end date.
            b = text::MovedDate(b, entry, 3);
            e = text::MovedDate(e, entry, 8);
        }
        return text::JoinParts({b, e});
    }
    // A plain date control is read through its Text and moved by the first rule only.
    const QString d = DateTextToYmd(GetStrPropByName(Control, QStringLiteral("Text")));
    return entry.isEmpty() ? d : text::MovedDate(d, entry, 3);
}

// Writes one value line for every field entry, empty when the entry is invalid or its component is
// not found. This keeps the value text aligned entry by entry with the field list that restore
// walks.
QString TfrmBaseGene::CaptureConditionValues(const QString& Fields) {
    QString out;
    QString rest = Fields;
    while (!rest.isEmpty()) {
        const FieldEntry entry = ParseFieldEntry(text::TakeFieldEntry(rest));
        QObject* c = entry.Valid ? FindComponent(entry.Component) : nullptr;
        QString value;
        if (auto* panel = qobject_cast<TSelectPanel*>(c)) {
            // A panel's value always starts with its style, whichever property the
            // entry names: restoring reads the style from there.
            const bool dates = NameInList(entry.Component, FDateFields);
            const QString range = dates ? CaptureDateValue(panel)
                                        : text::JoinParts({panel->BeginEdit()->GetText(), panel->EndEdit()->GetText()});
            // Value layouts: range is style, begin, end; discrete is style, list; user choice is
            // style, choice, then begin and end or the list. Restore reads parts 2 to 4 in this
            // order.
            switch (panel->GetStyle()) {
            case controls::sp_Range: value = text::JoinParts({styleName(panel), range}); break;
            case controls::sp_Discrete: value = text::JoinParts({styleName(panel), ListText(panel)}); break;
            case controls::sp_UserChoice:
                value = text::JoinParts({styleName(panel), choiceName(panel),
                                         panel->GetUserChoice() ? text::JoinParts({panel->BeginEdit()->GetText(),
                                                                                   panel->EndEdit()->GetText()})
                                                                : ListText(panel)});
                break;
            }
        } else if (c) {
            switch (GetPropKind(c, entry.Property)) {
            case PropKind::None:
                // A combo box with no readable property is stored as its current item index.
                if (auto* combo = qobject_cast<QComboBox*>(c)) value = QString::number(combo->currentIndex());
                break;
            case PropKind::Ordinal: value = QString::number(GetOrdPropByName(c, entry.Property)); break;
            case PropKind::Enumeration: value = GetPropValueByName(c, entry.Property).toString(); break;
            case PropKind::Float:
                // Fifteen significant digits, so the text reads back as a double close to the one
                // captured.
                value = QString::number(GetPropValueByName(c, entry.Property).toDouble(), 'g', 15);
                break;
            case PropKind::String:
                // Date fields go through the dynamic date rules, and year-month fields are stored
                // as year-month text. Any other string is stored as shown.
                if (NameInList(entry.Component, FDateFields)) value = CaptureDateValue(c);
                else if (NameInList(entry.Component, FYearMonthFields))
                    value = YearMonthTextToYm(GetStrPropByName(c, entry.Property));
                else value = GetStrPropByName(c, entry.Property);
                break;
            default: break;  // lists, objects and events have no value text
            }
        }
        // Appended even for an empty value, so the line count matches the entry count.
        out += text::ValueLine(value);
    }
    return out;
}

// ---- Restore -------------------------------------------------------------------------------------

bool TfrmBaseGene::RestoreConditionValues(const QString& Fields, const QString& Values) {
    // Both texts are consumed from copies: each pass takes one field entry and one value line
    // together.
    QString rest = Fields;
    QString values = Values;
    try {
        while (!rest.isEmpty()) {
            const FieldEntry entry = ParseFieldEntry(text::TakeFieldEntry(rest));
            const QString v = text::TakeValue(values);
            QObject* c = entry.Valid ? FindComponent(entry.Component) : nullptr;
            // An entry whose component is missing has already taken its value, so the entries
            // after it stay paired with their own values.
            if (!c) continue;
            // Called for every component found, panels included; AfterRestoreValue is called only
            // for non-panel controls whose property kind was restored.
            BeforeRestoreValue(c, v);
            if (auto* panel = qobject_cast<TSelectPanel*>(c)) {
                const QString s = text::Part(v, 1);
                if (s == QLatin1String("sp_Range")) {
                    QString b = text::Part(v, 2), e = text::Part(v, 3);
                    if (NameInList(entry.Component, FDateFields)) {
                        // The date mask is set before the texts, and the stored yyyymmdd texts are
                        // turned back into date text for it.
                        panel->SetEditMask(DateEditMask());
                        b = YmdToDateText(b);
                        e = YmdToDateText(e);
                    }
                    panel->BeginEdit()->SetText(b);
                    panel->EndEdit()->SetText(e);
                } else if (s == QLatin1String("sp_Discrete")) {
                    // A discrete list that fails to rebuild ends the restore with false.
                    if (!RestoreList(panel, v, 2)) throw SchemeError(QStringLiteral("parse spSaveValue error"));
                } else if (s == QLatin1String("sp_UserChoice")) {
                    const QString choice = text::Part(v, 2);
                    // An unknown choice is an error only when the panel's style is sp_UserChoice;
                    // otherwise the list or range below is still restored.
                    if (!SetPropValueByName(panel, QStringLiteral("UserChoice"), choice) &&
                        panel->GetStyle() == controls::sp_UserChoice)
                        throw SchemeError(QStringLiteral("'%1' is not a choice of %2").arg(choice, entry.Component));
                    if (choice.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) != 0) {
                        RestoreList(panel, v, 3);
                    } else {
                        panel->BeginEdit()->SetText(text::Part(v, 3));
                        panel->EndEdit()->SetText(text::Part(v, 4));
                    }
                }
                // Panels skip AfterRestoreValue.
                continue;
            }
            const PropKind kind = GetPropKind(c, entry.Property);
            switch (kind) {
            case PropKind::None:
                // The stored index must be an integer, or the restore fails.
                if (auto* combo = qobject_cast<QComboBox*>(c)) combo->setCurrentIndex(int(numberOf(v)));
                break;
            case PropKind::Ordinal: SetOrdPropByName(c, entry.Property, numberOf(v)); break;
            case PropKind::Enumeration:
                // A name the property does not know would leave it with no valid value.
                if (!SetPropValueByName(c, entry.Property, v.trimmed()))
                    throw SchemeError(QStringLiteral("'%1' is not a value of %2.%3").arg(v, entry.Component, entry.Property));
                break;
            case PropKind::Float: SetPropValueByName(c, entry.Property, floatOf(v)); break;
            case PropKind::String:
                // The edit mask is set before the text, so the converted date text is entered
                // under the date mask.
                if (NameInList(entry.Component, FDateFields)) {
                    SetStrPropByName(c, QStringLiteral("EditMask"), DateEditMask());
                    setText(c, entry.Property, YmdToDateText(v));
                } else if (NameInList(entry.Component, FYearMonthFields)) {
                    SetStrPropByName(c, QStringLiteral("EditMask"), YearMonthEditMask());
                    // The stored six-digit year-month gets a day "01" so it can be checked as a
                    // full date. A value that does not read leaves the control empty.
                    const QString ym = v + QStringLiteral("01");
                    SetStrPropByName(c, entry.Property,
                                     IsValidYmd(ym) ? FormatYearMonthByStyle(FDateStyle, FDateSeparator, YmdToDate(ym)) : QString());
                } else {
                    setText(c, entry.Property, v);
                }
                break;
            default:
                // Lists, objects and events are never captured (their value is empty):
                // nothing to restore here, and the entries after it still are.
                continue;
            }
            // Reached only by the kinds handled above; the default case continues past it.
            AfterRestoreValue(c, v);
        }
        // True even when entries were skipped because their component was not found.
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Default hooks do nothing. AfterSchemeOpened returns true, and btnOpenClick ignores its result.
void TfrmBaseGene::BeforeRestoreValue(QObject*, const QString&) {}
void TfrmBaseGene::AfterRestoreValue(QObject*, const QString&) {}
bool TfrmBaseGene::AfterSchemeOpened() { return true; }

// ---- The scheme list -------------------------------------------------------------------------------

TClientDataSet* TfrmBaseGene::ClientDataSet1() { return m_session->SchemeDataSet(); }

// Builds the scheme list's two columns, name and creation time; each is sized by
// TListColumn::ColumnHeaderWidth.
void TfrmBaseGene::SetupSchemeColumns() {
    TListView* lv = lstCondition();
    if (!lv) return;
    TListColumns* cols = lv->Columns();
    cols->Clear();
    TListColumn* name = cols->AddColumn();
    name->SetCaption(LangText(kSection, QStringLiteral("sProjectName"), QStringLiteral("方案名称")));
    name->SetAlignment(taRightJustify);
    name->SetWidth(TListColumn::ColumnHeaderWidth);
    TListColumn* created = cols->AddColumn();
    created->SetCaption(LangText(kSection, QStringLiteral("sCreateTime"), QStringLiteral("创建时间")));
    created->SetAlignment(taLeftJustify);
    created->SetWidth(TListColumn::ColumnHeaderWidth);
}

// Rebuilds the list from the server. LoadTable picks this user's and program's schemes, and the
// dataset is then closed and reopened so that it reads them.
bool TfrmBaseGene::RefreshSchemeList() {
    DispatchPtr server = FAppServer.toDispatch();
    TListView* lv = lstCondition();
    if (!server || !lv) return false;
    TListItems* items = lv->Items();
    items->BeginUpdate();
    SetScreenCursor(crHourGlass);
    const TViewStyle style = lv->GetViewStyle();
    lv->SetViewStyle(vsList);
    // Undoes the view style, update lock and cursor; it is called on both the normal and the
    // failing path.
    auto finish = [&] {
        lv->SetViewStyle(style);
        items->EndUpdate();
        SetScreenCursor(crDefault);
    };
    try {
        items->Clear();
        server->callv(QStringLiteral("LoadTable"), Variant::arrayOf({FUserID, FProgramCode}));
        TClientDataSet* ds = ClientDataSet1();
        ds->Close();
        ds->Open();
        ds->First();
        // The loop runs RecordCount times from First, calling Next after each item.
        const int n = ds->RecordCount();
        for (int i = 0; i < n; ++i) {
            TListItem* item = items->AddItem();
            item->SetImageIndex(0);
            item->SetCaption(FromDB(ds->FieldByName(QStringLiteral("NCONDITION"))).toString());
            item->SubItems()->Add(shortDate(ds->FieldByName(QStringLiteral("CREATE_DATE"))));
            ds->Next();
        }
    } catch (const std::exception& e) {
        // The view is restored before the error is rethrown as a SchemeError carrying the original
        // message.
        finish();
        throw SchemeError(QString::fromUtf8(e.what()));
    }
    finish();
    return true;
}

// Captures the values before anything is sent. A missing server gives false, and a non-empty reply
// text from InsertConTable is a failure. Flag is passed to the server unchanged.
bool TfrmBaseGene::SaveScheme(const QString& Fields, const QString& Name, bool Flag) {
    try {
        const QString values = CaptureConditionValues(Fields);
        DispatchPtr server = FAppServer.toDispatch();
        if (!server) return false;
        const Variant r = server->callv(
            QStringLiteral("InsertConTable"),
            Variant::arrayOf({ToDB(Name), FUserID, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), FProgramCode,
                              Fields, ToDB(values), Flag}));
        if (!r.toString().isEmpty()) throw SchemeError(r.toString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmBaseGene::btnInsertClick(QObject*) {
    // Leaving the control that has the focus runs its checks; a failed one sets
    // FEditError, and the descendant's save then stops without a word.
    // The panel takes no focus from the keyboard, but it does when told to, as a
    // windowed control should.
    auto* pnl = FindComponent<TPanel>(QStringLiteral("pnlCondition"));
    // Moving focus onto the condition panel makes the focused control lose focus, which runs its
    // checks.
    if (pnl && pnl->isVisible() && pnl->isEnabled()) pnl->SetFocus();
}

// Looks the selected scheme up by name, user and program, the key order of the session's index.
// Nothing happens when the dataset is not open or the key is not found.
void TfrmBaseGene::btnOpenClick(QObject*) {
    TListView* lv = lstCondition();
    TListItem* item = lv ? lv->Selected() : nullptr;
    if (!item) return;
    TClientDataSet* ds = ClientDataSet1();
    if (!ds->Active()) return;
    if (!ds->FindKey({ToDB(item->GetCaption()), FUserID, FProgramCode})) return;
    const QString fields = ds->FieldByName(QStringLiteral("SCONDITION")).toString();
    const QString values = FromDB(ds->FieldByName(QStringLiteral("VCONDITION"))).toString();
    SetScreenCursor(crHourGlass);
    try {
        // A failed restore shows a message, and the scheme's after-open hook still runs.
        if (!RestoreConditionValues(fields, values)) ShowMessageFmt(QStringLiteral("R"), QStringLiteral("200235"), {});
        AfterSchemeOpened();
    } catch (...) {
        SetScreenCursor(crDefault);
        throw;
    }
    SetScreenCursor(crDefault);
}

void TfrmBaseGene::btnDeleteClick(QObject*) {
    TListView* lv = lstCondition();
    TListItem* item = lv ? lv->Selected() : nullptr;
    if (!item) return;
    const QString name = item->GetCaption();
    const QString question = LangText(kSection, QStringLiteral("sDeleteProj"), QStringLiteral("确实要删除此方案吗？")) + name;
    // The question is the language text followed by the scheme name; only a Yes answer deletes.
    if (ShowConvertedDialog(question, mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) != mrYes) return;
    DispatchPtr server = FAppServer.toDispatch();
    if (!server) return;
    const Variant r =
        server->callv(QStringLiteral("DeleteConTable"), Variant::arrayOf({ToDB(name), FUserID, FProgramCode}));
    // A non-empty reply from DeleteConTable is the server's error text. The list is refreshed only
    // after a delete succeeds.
    if (!r.toString().isEmpty()) throw SchemeError(r.toString());
    RefreshSchemeList();
}

// Params[0] is the edited item and Params[1] is the new caption. Writing the old caption back into
// Params[1] undoes the edit.
void TfrmBaseGene::lstConditionEdited(QObject*, VariantList& Params) {
    if (Params.size() < 2) return;
    auto* item = qobject_cast<TListItem*>(VariantObject(Params[0]));
    if (!item) return;
    const QString old = item->GetCaption();
    const QString s = Params[1].toString();
    // Shows the error in the interface's language and puts the old caption back.
    auto refuse = [&](const char* key, const char* text) {
        ShowConvertedDialog(LangText(kSection, QString::fromLatin1(key), QString::fromUtf8(text)), mtError, mbOK);
        Params[1] = old;
    };
    if (s.trimmed().isEmpty()) return refuse("sProjNameEmpty", "方案名不可空白!");
    // Twenty bytes as the interface writes them: a Chinese character counts two.
    bool ok = false;
    // A code page that is not a number falls back to 0.
    const int codePage = GetUICodePage().toInt(&ok);
    // In a double-byte code page, ten Chinese characters take 20 bytes and pass; eleven take 22
    // and are refused.
    if (WideToAnsiCP(s, ok ? codePage : 0).size() > 20) return refuse("sProjNameError", "方案名长度不可大于20!");
    TListItems* items = item->ListView()->Items();
    // Compares exactly, with case, against the names shown in the list.
    for (int i = 0; i < items->Count(); ++i) {
        TListItem* other = items->Item(i);
        if (other != item && other->GetCaption() == s) return refuse("sProjNameExist", "此方案名称已经存在！");
    }
    if (s == old) return;
    DispatchPtr server = FAppServer.toDispatch();
    if (!server) {
        // Without the server the name would only change on the screen.
        Params[1] = old;
        return;
    }
    // The server receives the old key triple and the new key triple.
    const Variant r = server->callv(QStringLiteral("ChangeConName"), Variant::arrayOf({ToDB(old), FUserID, FProgramCode}),
                                    Variant::arrayOf({ToDB(s), FUserID, FProgramCode}));
    if (!r.toString().isEmpty()) {
        // The caption is put back before the server's text is thrown.
        refuse("sFailedRename", "更改方案名失败!");
        throw SchemeError(r.toString());
    }
    // The cached row is renamed too, so opening the scheme finds it under the new name without a
    // reload.
    TClientDataSet* ds = ClientDataSet1();
    if (ds->Active() && ds->FindKey({ToDB(old), FUserID, FProgramCode})) {
        ds->Edit();
        ds->SetFieldValue(QStringLiteral("NCONDITION"), ToDB(s));
        ds->Post();
    }
}

// Key presses in the scheme list are left to the list's own handling.
void TfrmBaseGene::lstConditionKeyDown(QObject*, VariantList&) {}
