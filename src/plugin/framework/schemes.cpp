// The scheme list beside the option pages: saving the current conditions under a name,
// opening, renaming and deleting schemes, and capturing and restoring condition values.
//
// A scheme is two texts: the field list ("sp01.style;ed05.text;...") and the value text,
// one value per entry, each followed by CR LF. Both are stored data on the application
// server, written by earlier versions of the dialog too, so the format does not change.

#include "plugin/framework/basegene.h"

#include "core/edition.h"
#include "dataaccess/clientdataset.h"
#include "dataaccess/socketconnection.h"
#include "plugin/controls/selectpnl.h"
#include "runtime/daterules.h"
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
#include <stdexcept>

using namespace qlrp;
using namespace qlrp::vcl;

namespace {

const QString kPartSep(QChar(3));    // the parts of a selection panel's value
const QString kItemSep(QChar(4));    // the rows of a panel's list, each followed by it
const QString kColumnSep(QChar(1));  // the columns of one row
const QString kLineEnd = QStringLiteral("\r\n");
const QString kSection = QStringLiteral("TfrmBaseGene");

// A failure that ends a restore or a save; its text is what the user or the log sees.
class SchemeError : public std::runtime_error {
public:
    explicit SchemeError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

qint64 numberOf(const QString& value) {
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok);
    if (!ok) throw SchemeError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    return n;
}

double floatOf(const QString& value) {
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) throw SchemeError(QStringLiteral("'%1' is not a valid floating point value").arg(value));
    return d;
}

QString styleName(const TSelectPanel* panel) { return GetPropValueByName(panel, QStringLiteral("Style")).toString(); }

QString choiceName(const TSelectPanel* panel) { return GetPropValueByName(panel, QStringLiteral("UserChoice")).toString(); }

// The date a dynamic date entry gives one control: the text as "yyyymmdd", moved by the
// entry's rule (fields first..first+4: flag, shift, unit, anchor, days) when it has one.
QString movedDate(const QString& ymd, const QString& entry, int first) {
    auto field = [&](int n) { return GetDelimitedField(entry, kPartSep, n); };
    if (ymd.trimmed().isEmpty() || field(first) != QLatin1String("Y")) return ymd;
    const QString shift = field(first + 1), unit = field(first + 2), anchor = field(first + 3), days = field(first + 4);
    if (shift == QLatin1String("0") && anchor == QLatin1String("0") && days == QLatin1String("0")) return ymd;
    return ShiftRunDate(ymd, shift, unit, anchor, days);
}

// Texts that would end a value early: a line break inside a value is kept as a bare
// line feed, so every entry still has exactly one line.
QString oneLine(QString value) { return value.replace(kLineEnd, QStringLiteral("\n")); }

// A spin edit's text is the editor's own, which the spin box does not publish as
// writable; it is typed into the editor instead.
void setText(QObject* c, const QString& property, const QString& value) {
    if (SetStrPropByName(c, property, value)) return;
    if (auto* spin = qobject_cast<TSpinEdit*>(c); spin && property.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
        spin->SetText(value);
}

QString shortDate(const Variant& ymd) {
    const QString t = ymd.toString().trimmed();
    const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString();
}

}  // namespace

// ---- Field entries and list texts ------------------------------------------------------------

TfrmBaseGene::FieldEntry TfrmBaseGene::ParseFieldEntry(const QString& Entry) {
    FieldEntry e;
    const QString t = Entry.trimmed();
    const int dot = int(t.indexOf(QLatin1Char('.')));
    if (dot < 0) return e;
    e.Component = t.left(dot).trimmed();
    e.Property = t.mid(dot + 1).trimmed();
    e.Valid = !e.Component.isEmpty() && !e.Property.isEmpty();
    return e;
}

QString TfrmBaseGene::ListText(TSelectPanel* Panel) {
    if (!Panel) return {};
    TListItems* items = Panel->ListView()->Items();
    QString out;
    for (int i = 0; i < items->Count(); ++i) {
        TListItem* it = items->Item(i);
        out += it->GetCaption();
        if (TStrings* sub = it->SubItems())
            for (int k = 0; k < sub->Count(); ++k) out += kColumnSep + sub->Strings(k);
        out += kItemSep;
    }
    return out;
}

bool TfrmBaseGene::RestoreList(TSelectPanel* Panel, const QString& Value, int PartNumber) {
    if (!Panel) return false;
    try {
        TOrbListView* list = Panel->ListView();
        list->Items()->Clear();
        const QString l = GetDelimitedField(Value, kPartSep, PartNumber);
        if (l.isEmpty()) return true;
        const int n = CountFields(l, kItemSep);
        for (int k = 1; k <= n; ++k) {
            const QString item = GetDelimitedField(l, kItemSep, k);
            const int m = CountFields(item, kColumnSep);
            // The earlier generation hands the empty part after the last separator to
            // the list too; the list takes no row without texts.
            if (m > 0 || !kCurrentEdition) list->AddListItem(m > 0 ? item.split(kColumnSep) : QStringList());
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- Capture -------------------------------------------------------------------------------------

QString TfrmBaseGene::CaptureDateValue(QObject* Control) {
    if (!Control) return {};
    const QString name = AsComponent(Control) ? AsComponent(Control)->GetName() : Control->objectName();
    QString entry;
    if (FDynamicDates)
        for (const QString& e : *FDynamicDates)
            if (GetDelimitedField(e, kPartSep, 2) == name) {
                entry = e;
                break;
            }
    // Without a rule for the control (the save did not go through the dialog that sets
    // the rules) its dates are kept as they stand, rather than dropped.
    if (auto* panel = qobject_cast<TSelectPanel*>(Control)) {
        QString b = DateTextToYmd(panel->BeginEdit()->GetText());
        QString e = DateTextToYmd(panel->EndEdit()->GetText());
        if (!entry.isEmpty()) {
            b = movedDate(b, entry, 3);
            e = movedDate(e, entry, 8);
        }
        return b + kPartSep + e;
    }
    const QString d = DateTextToYmd(GetStrPropByName(Control, QStringLiteral("Text")));
    return entry.isEmpty() ? d : movedDate(d, entry, 3);
}

QString TfrmBaseGene::CaptureConditionValues(const QString& Fields) {
    QString out;
    QString rest = Fields;
    while (!rest.isEmpty()) {
        const FieldEntry entry = ParseFieldEntry(CutToken(rest, QStringLiteral(";")));
        QObject* c = entry.Valid ? FindComponent(entry.Component) : nullptr;
        QString value;
        if (auto* panel = qobject_cast<TSelectPanel*>(c)) {
            // A panel's value always starts with its style, whichever property the
            // entry names: restoring reads the style from there.
            const bool dates = NameInList(entry.Component, FDateFields);
            const QString range = dates ? CaptureDateValue(panel)
                                        : panel->BeginEdit()->GetText() + kPartSep + panel->EndEdit()->GetText();
            switch (panel->GetStyle()) {
            case controls::sp_Range: value = styleName(panel) + kPartSep + range; break;
            case controls::sp_Discrete: value = styleName(panel) + kPartSep + ListText(panel); break;
            case controls::sp_UserChoice:
                value = styleName(panel) + kPartSep + choiceName(panel) + kPartSep +
                        (panel->GetUserChoice() ? panel->BeginEdit()->GetText() + kPartSep + panel->EndEdit()->GetText()
                                                : ListText(panel));
                break;
            }
        } else if (c) {
            switch (GetPropKind(c, entry.Property)) {
            case PropKind::None:
                if (auto* combo = qobject_cast<QComboBox*>(c)) value = QString::number(combo->currentIndex());
                break;
            case PropKind::Ordinal: value = QString::number(GetOrdPropByName(c, entry.Property)); break;
            case PropKind::Enumeration: value = GetPropValueByName(c, entry.Property).toString(); break;
            case PropKind::Float:
                value = QString::number(GetPropValueByName(c, entry.Property).toDouble(), 'g', 15);
                break;
            case PropKind::String:
                if (NameInList(entry.Component, FDateFields)) value = CaptureDateValue(c);
                else if (NameInList(entry.Component, FYearMonthFields))
                    value = YearMonthTextToYm(GetStrPropByName(c, entry.Property));
                else value = GetStrPropByName(c, entry.Property);
                break;
            default: break;  // lists, objects and events have no value text
            }
        }
        out += oneLine(value) + kLineEnd;
    }
    return out;
}

// ---- Restore -------------------------------------------------------------------------------------

bool TfrmBaseGene::RestoreConditionValues(const QString& Fields, const QString& Values) {
    QString rest = Fields;
    QString values = Values;
    try {
        while (!rest.isEmpty()) {
            const FieldEntry entry = ParseFieldEntry(CutToken(rest, QStringLiteral(";")));
            const QString v = values.isEmpty() ? QString() : CutToken(values, kLineEnd);
            QObject* c = entry.Valid ? FindComponent(entry.Component) : nullptr;
            if (!c) continue;
            BeforeRestoreValue(c, v);
            if (auto* panel = qobject_cast<TSelectPanel*>(c)) {
                const QString s = GetDelimitedField(v, kPartSep, 1);
                if (s == QLatin1String("sp_Range")) {
                    QString b = GetDelimitedField(v, kPartSep, 2), e = GetDelimitedField(v, kPartSep, 3);
                    if (NameInList(entry.Component, FDateFields)) {
                        panel->SetEditMask(DateEditMask());
                        b = YmdToDateText(b);
                        e = YmdToDateText(e);
                    }
                    panel->BeginEdit()->SetText(b);
                    panel->EndEdit()->SetText(e);
                } else if (s == QLatin1String("sp_Discrete")) {
                    if (!RestoreList(panel, v, 2)) throw SchemeError(QStringLiteral("parse spSaveValue error"));
                } else if (s == QLatin1String("sp_UserChoice")) {
                    const QString choice = GetDelimitedField(v, kPartSep, 2);
                    if (!SetPropValueByName(panel, QStringLiteral("UserChoice"), choice) &&
                        panel->GetStyle() == controls::sp_UserChoice)
                        throw SchemeError(QStringLiteral("'%1' is not a choice of %2").arg(choice, entry.Component));
                    if (choice.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) != 0) {
                        RestoreList(panel, v, 3);
                    } else {
                        panel->BeginEdit()->SetText(GetDelimitedField(v, kPartSep, 3));
                        panel->EndEdit()->SetText(GetDelimitedField(v, kPartSep, 4));
                    }
                }
                continue;
            }
            const PropKind kind = GetPropKind(c, entry.Property);
            switch (kind) {
            case PropKind::None:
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
                if (NameInList(entry.Component, FDateFields)) {
                    SetStrPropByName(c, QStringLiteral("EditMask"), DateEditMask());
                    setText(c, entry.Property, YmdToDateText(v));
                } else if (NameInList(entry.Component, FYearMonthFields)) {
                    SetStrPropByName(c, QStringLiteral("EditMask"), YearMonthEditMask());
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
            AfterRestoreValue(c, v);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmBaseGene::BeforeRestoreValue(QObject*, const QString&) {}
void TfrmBaseGene::AfterRestoreValue(QObject*, const QString&) {}
bool TfrmBaseGene::AfterSchemeOpened() { return true; }

// ---- The scheme list -------------------------------------------------------------------------------

TClientDataSet* TfrmBaseGene::ClientDataSet1() {
    if (!m_clientDataSet1) {
        m_clientDataSet1 = std::make_unique<TClientDataSet>();
        m_clientDataSet1->ProviderName = QStringLiteral("pvdConSave");
        m_clientDataSet1->RemoteServer = MainMidas();
        m_clientDataSet1->AddIndex(QStringLiteral("Index1"), QStringLiteral("NCONDITION;CREATOR;PROGRAMME"));
        m_clientDataSet1->SetIndexName(QStringLiteral("Index1"));
    }
    return m_clientDataSet1.get();
}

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

bool TfrmBaseGene::RefreshSchemeList() {
    DispatchPtr server = FAppServer.toDispatch();
    TListView* lv = lstCondition();
    if (!server || !lv) return false;
    TListItems* items = lv->Items();
    items->BeginUpdate();
    SetScreenCursor(crHourGlass);
    const TViewStyle style = lv->GetViewStyle();
    lv->SetViewStyle(vsList);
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
        const int n = ds->RecordCount();
        for (int i = 0; i < n; ++i) {
            TListItem* item = items->AddItem();
            item->SetImageIndex(0);
            item->SetCaption(FromDB(ds->FieldByName(QStringLiteral("NCONDITION"))).toString());
            item->SubItems()->Add(shortDate(ds->FieldByName(QStringLiteral("CREATE_DATE"))));
            ds->Next();
        }
    } catch (const std::exception& e) {
        finish();
        throw SchemeError(QString::fromUtf8(e.what()));
    }
    finish();
    return true;
}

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
    if (pnl && pnl->isVisible() && pnl->isEnabled()) pnl->SetFocus();
}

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
    if (ShowConvertedDialog(question, mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) != mrYes) return;
    DispatchPtr server = FAppServer.toDispatch();
    if (!server) return;
    const Variant r =
        server->callv(QStringLiteral("DeleteConTable"), Variant::arrayOf({ToDB(name), FUserID, FProgramCode}));
    if (!r.toString().isEmpty()) throw SchemeError(r.toString());
    RefreshSchemeList();
}

void TfrmBaseGene::lstConditionEdited(QObject*, VariantList& Params) {
    if (Params.size() < 2) return;
    auto* item = qobject_cast<TListItem*>(VariantObject(Params[0]));
    if (!item) return;
    const QString old = item->GetCaption();
    const QString s = Params[1].toString();
    auto refuse = [&](const char* key, const char* text) {
        ShowConvertedDialog(LangText(kSection, QString::fromLatin1(key), QString::fromUtf8(text)), mtError, mbOK);
        Params[1] = old;
    };
    if (s.trimmed().isEmpty()) return refuse("sProjNameEmpty", "方案名不可空白!");
    // Twenty bytes as the interface writes them: a Chinese character counts two.
    bool ok = false;
    const int codePage = GetUICodePage().toInt(&ok);
    if (WideToAnsiCP(s, ok ? codePage : 0).size() > 20) return refuse("sProjNameError", "方案名长度不可大于20!");
    TListItems* items = item->ListView()->Items();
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
    const Variant r = server->callv(QStringLiteral("ChangeConName"), Variant::arrayOf({ToDB(old), FUserID, FProgramCode}),
                                    Variant::arrayOf({ToDB(s), FUserID, FProgramCode}));
    if (!r.toString().isEmpty()) {
        refuse("sFailedRename", "更改方案名失败!");
        throw SchemeError(r.toString());
    }
    TClientDataSet* ds = ClientDataSet1();
    if (ds->Active() && ds->FindKey({ToDB(old), FUserID, FProgramCode})) {
        ds->Edit();
        ds->SetFieldValue(QStringLiteral("NCONDITION"), ToDB(s));
        ds->Post();
    }
}

void TfrmBaseGene::lstConditionKeyDown(QObject*, VariantList&) {}
