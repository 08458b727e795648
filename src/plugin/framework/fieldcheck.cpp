// Field checks without code in the module: a module names its date fields and its
// required fields, and the frame takes over those controls' events, tints the required
// ones and checks them before the action buttons run. The controls' own handlers are
// kept by name and called once the checks pass.

#include "plugin/framework/basegene.h"

#include "plugin/controls/qmspin.h"
#include "plugin/controls/selectpnl.h"
#include "runtime/dateutils.h"
#include "vcl/propbyname.h"
#include "runtime/textutils.h"
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/mask.h"
#include "vcl/stdctrls.h"

using namespace qlrp;
using namespace qlrp::vcl;
using namespace qlrp::controls;

namespace {

// The colour given to every required control. RestoreColors brings back the values recorded in
// FColorList.
constexpr int kRequiredTint = 0xAFFFFF;

// True only for an event-typed property. It guards each handler swap, so controls lacking the
// event are left alone.
bool hasEvent(QObject* c, const QString& event) { return GetPropKind(c, event) == PropKind::Event; }

// Starts at the control itself and climbs parents, returning the nearest TSelectPanel. The climb
// stops at the first TForm, so nothing outside the form is found. Returns nullptr when there is
// none.
TSelectPanel* owningPanel(QObject* c) {
    for (QObject* p = c; p; p = p->parent()) {
        if (auto* sp = qobject_cast<TSelectPanel*>(p)) return sp;
        if (qobject_cast<TForm*>(p)) break;
    }
    return nullptr;
}

// One parsed required-field entry. testIt false means the control is tinted but never checked for
// blankness. part picks what a TSelectPanel tints: 0 all three, 1 the begin edit, 2 the end edit,
// 3 the list view.
struct RequiredEntry {
    QString name;
    bool testIt = true;
    int part = 0;
};

// Parses "name;flag;part" after removing every space. Example: " edCode ; n ; 2 " becomes
// "edCode;n;2", giving name edCode, testIt false and part 2. Any integer or N in the flag turns
// the check off, while other text such as Y keeps it. A part that is not numeric or lies outside
// 0..3 falls back to 0.
RequiredEntry parseRequired(const QString& entry) {
    RequiredEntry e;
    const QStringList f = QString(entry).remove(QLatin1Char(' ')).split(QLatin1Char(';'));
    e.name = f.value(0);
    if (f.size() > 1) {
        bool number = false;
        f.at(1).toInt(&number);
        if (number || f.at(1).compare(QLatin1String("N"), Qt::CaseInsensitive) == 0) e.testIt = false;
    }
    if (f.size() > 2) {
        bool ok = false;
        e.part = f.at(2).toInt(&ok);
        if (!ok || e.part < 0 || e.part > 3) e.part = 0;
    }
    return e;
}

// Splits on commas, trims each piece and drops blanks, so " a, ,b " yields a and b.
QStringList commaEntries(const QString& list) {
    QStringList out;
    for (const QString& s : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = s.trimmed();
        if (!t.isEmpty()) out.append(t);
    }
    return out;
}

}  // namespace

// A plain substring test on the whole list text, not a match against whole entries. edDate is
// therefore found in a list holding only edDate2. An empty name is never found.
bool TfrmBaseGene::NameInList(const QString& Name, const QString& List) {
    return !Name.isEmpty() && List.contains(Name);
}

// Records the control's current handler under the key "name.event", and only when one is set. It
// always appends, so saving the same key twice leaves two entries.
void TfrmBaseGene::SaveHandler(QList<QPair<QString, Method>>& list, const QString& name, const QString& event, QObject* c) {
    const Method m = GetMethodPropByName(c, event);
    if (m) list.append({name + QLatin1Char('.') + event, m});
}

// A linear search that returns the first entry with the key, so the earliest saved handler wins.
// When nothing was saved it returns an empty Method, and restoring that clears the event.
Method TfrmBaseGene::SavedHandler(const QList<QPair<QString, Method>>& list, const QString& name, const QString& event) const {
    const QString key = name + QLatin1Char('.') + event;
    for (const auto& e : list)
        if (e.first == key) return e.second;
    return {};
}

// ---- Patterns -------------------------------------------------------------------------------------

namespace {
// Style 4 uses a two-digit year, style 5 a three-digit year and every other style four digits.
QString yearMask(int style) { return style == 4 ? QStringLiteral("99") : style == 5 ? QStringLiteral("999") : QStringLiteral("9999"); }
// Styles 2 and 3 put the year last. All other styles put it first.
bool dayFirstStyles(int style) { return style == 2 || style == 3; }
}  // namespace

// The ";1; " tail keeps literals in the text and shows blanks as spaces. Example with "/": style 1
// gives "9999/99/99;1; " and style 2 gives "99/99/9999;1; ".
QString TfrmBaseGene::DateEditMask() {
    const QString s = FDateSeparator, y = yearMask(FDateStyle);
    return dayFirstStyles(FDateStyle) ? QStringLiteral("99") + s + QStringLiteral("99") + s + y + QStringLiteral(";1; ")
                                      : y + s + QStringLiteral("99") + s + QStringLiteral("99") + QStringLiteral(";1; ");
}

// Example with "/": style 1 gives "9999/99;1; " and style 3 gives "99/9999;1; ".
QString TfrmBaseGene::YearMonthEditMask() {
    const QString s = FDateSeparator, y = yearMask(FDateStyle);
    return dayFirstStyles(FDateStyle) ? QStringLiteral("99") + s + y + QStringLiteral(";1; ")
                                      : y + s + QStringLiteral("99") + QStringLiteral(";1; ");
}

// The text of an untouched date mask. Style 1 with "/" gives "    /  /  ", which trims to "/  /";
// DateTextToYmd compares against that trimmed form to recognize a blank field.
QString TfrmBaseGene::EmptyDateText() {
    const QString s = FDateSeparator, b(yearMask(FDateStyle).size(), QLatin1Char(' '));
    return dayFirstStyles(FDateStyle) ? QStringLiteral("  ") + s + QStringLiteral("  ") + s + b
                                      : b + s + QStringLiteral("  ") + s + QStringLiteral("  ");
}

// Example: style 4 with "-" gives "  -  ".
QString TfrmBaseGene::EmptyYearMonthText() {
    const QString s = FDateSeparator, b(yearMask(FDateStyle).size(), QLatin1Char(' '));
    return dayFirstStyles(FDateStyle) ? QStringLiteral("  ") + s + b : b + s + QStringLiteral("  ");
}

// Returns empty for blank text or the untouched mask, and yyyymmdd otherwise. Example: style 2
// with "/" turns "03/07/2024" into a=3, b=7, c=2024, giving "20240307". An empty separator leaves
// a single part, so b and c fail and the text comes back unchanged.
QString TfrmBaseGene::DateTextToYmd(const QString& Text) {
    const QString t = Text.trimmed();
    if (t.isEmpty() || t == EmptyDateText().trimmed()) return {};
    const QStringList parts = FDateSeparator.isEmpty() ? QStringList{t} : t.split(FDateSeparator);
    // A part counts only if it parses as an integer and has at most six characters once trimmed. A
    // missing part reads as empty and yields -1.
    auto num = [&parts](int i) {
        bool ok = false;
        const int v = parts.value(i).trimmed().toInt(&ok);
        return ok && parts.value(i).trimmed().size() <= 6 ? v : -1;
    };
    const int a = num(0), b = num(1), c = num(2);
    // Returning the trimmed text instead of empty keeps a malformed date from passing as blank;
    // the caller then hands it to IsValidYmd.
    if (a == -1 || b == -1 || c == -1) return t;
    int y = 0, m = 0, d = 0;
    switch (FDateStyle) {
    case 1: y = a, m = b, d = c; break;
    case 2: y = c, m = a, d = b; break;
    case 3: y = c, m = b, d = a; break;
    // Styles 4 and 5 add 1911 to the year. Example: style 5 "113/01/05" gives "20240105".
    case 4: case 5: y = a + 1911, m = b, d = c; break;
    // Any other style gives empty, which the date check treats as a blank field.
    default: return {};
    }
    // Month and day are zero-padded to two digits; the year is not padded.
    return QStringLiteral("%1%2%3").arg(y).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

// Returns empty for blank text or the untouched mask. Otherwise it builds yyyymm, and styles 2 and
// 3 both read the month first. Example: style 3 with "/" turns "07/2024" into "202407".
QString TfrmBaseGene::YearMonthTextToYm(const QString& Text) {
    const QString t = Text.trimmed();
    if (t.isEmpty() || t == EmptyYearMonthText().trimmed()) return {};
    const QStringList parts = FDateSeparator.isEmpty() ? QStringList{t} : t.split(FDateSeparator);
    auto num = [&parts](int i) {
        bool ok = false;
        const int v = parts.value(i).trimmed().toInt(&ok);
        return ok && parts.value(i).trimmed().size() <= 6 ? v : -1;
    };
    const int a = num(0), b = num(1);
    // A part that parses as zero returns the trimmed text. The caller then appends "01" and tests
    // it with IsValidYmd.
    if (a == 0 || b == 0) return t;
    int y = 0, m = 0;
    switch (FDateStyle) {
    case 1: y = a, m = b; break;
    case 2: case 3: y = b, m = a; break;
    case 4: case 5: y = a + 1911, m = b; break;
    default: return {};
    }
    return QStringLiteral("%1%2").arg(y).arg(m, 2, 10, QLatin1Char('0'));
}

// Converts yyyymmdd back to display text in the current style and separator, or returns empty when
// the value is invalid.
QString TfrmBaseGene::YmdToDateText(const QString& Ymd) {
    if (!IsValidYmd(Ymd)) return {};
    return FormatDateByStyle(FDateStyle, FDateSeparator, YmdToDate(Ymd));
}

// ---- Date fields ------------------------------------------------------------------------------------

void TfrmBaseGene::SetDateFields(const QString& List) {
    // Trimming first lets a list that differs only by surrounding spaces count as unchanged. An
    // unchanged list returns at once, leaving the hooked handlers and FSavedEvents as they are.
    QString l = List.trimmed();
    if (l == FDateFields) return;
    // The old controls get their saved OnEnter and OnExit back before the new list is hooked.
    if (!FDateFields.isEmpty()) {
        for (const QString& name : commaEntries(FDateFields)) {
            QObject* c = FindComponent(name);
            if (!c) continue;
            if (hasEvent(c, QStringLiteral("OnEnter")))
                SetMethodPropByName(c, QStringLiteral("OnEnter"), SavedHandler(FSavedEvents, name, QStringLiteral("OnEnter")));
            if (hasEvent(c, QStringLiteral("OnExit")))
                SetMethodPropByName(c, QStringLiteral("OnExit"), SavedHandler(FSavedEvents, name, QStringLiteral("OnExit")));
        }
        // This is a substring test. Unless the new list contains edPrintDate, the old list is
        // appended: old "edPrintDate" plus new "edFrom" becomes "edFrom,edPrintDate".
        if (!l.contains(QLatin1String("edPrintDate"))) l = l + QLatin1Char(',') + FDateFields;
    }
    FDateFields = l;
    // Names that match no component are skipped. For each one found, its current handlers are
    // saved first so RunDateFieldEvent can call them after the check.
    for (const QString& name : commaEntries(FDateFields)) {
        QObject* c = FindComponent(name);
        if (!c) continue;
        if (hasEvent(c, QStringLiteral("OnEnter"))) {
            SaveHandler(FSavedEvents, name, QStringLiteral("OnEnter"), c);
            SetMethodPropByName(c, QStringLiteral("OnEnter"), GetOnDateFieldEnter());
        }
        if (hasEvent(c, QStringLiteral("OnExit"))) {
            SaveHandler(FSavedEvents, name, QStringLiteral("OnExit"), c);
            SetMethodPropByName(c, QStringLiteral("OnExit"), GetOnDateFieldExit());
        }
        // Styles 1 to 5 map in order onto kTypes, so style 3 gives dt_DDMMYYYY; any other style
        // gives dt_NoneCare.
        if (auto* sp = qobject_cast<TSelectPanel*>(c)) {
            sp->SetValueType(vt_Date);
            sp->SetDateSign(FDateSeparator);
            static const TDateType kTypes[] = {dt_YYYYMMDD, dt_MMDDYYYY, dt_DDMMYYYY, dt_YYMMDD, dt_YYYMMDD};
            sp->SetDateType(FDateStyle >= 1 && FDateStyle <= 5 ? kTypes[FDateStyle - 1] : dt_NoneCare);
        }
    }
}

// Clears any earlier failure so the enter check starts fresh. Only window controls are handled.
void TfrmBaseGene::DateFieldEnter(QObject* Sender) {
    FEditError = false;
    if (AsWinControl(Sender)) RunDateFieldEvent(Sender, QStringLiteral("OnEnter"));
}

// When CancelFocused() is true it returns before clearing FEditError or checking, so leaving for
// Cancel raises no date error.
void TfrmBaseGene::DateFieldExit(QObject* Sender) {
    if (CancelFocused()) return;
    FEditError = false;
    if (AsWinControl(Sender)) RunDateFieldEvent(Sender, QStringLiteral("OnExit"));
}

// This is the handler SetRequiredFields puts on the action buttons' OnClick.
void TfrmBaseGene::RequiredExit(QObject* Sender) {
    FEditError = false;
    RunRequiredClick(Sender);
}

// When the control lies inside a TSelectPanel, the panel's handler runs instead. The handler is
// read from the live property, not from the saved list.
void TfrmBaseGene::RunExitHandler(QObject* Control, const QString& EventName) {
    FEditError = false;
    if (TSelectPanel* sp = owningPanel(Control)) Control = sp;
    const Method m = GetMethodPropByName(Control, EventName);
    if (m) m(Control);
}

// The date list is tested first, so a name found in both lists gets only the date check.
// FEditError is or-ed, so one failure sticks. The control's original handler runs only when no
// check failed.
void TfrmBaseGene::RunDateFieldEvent(QObject* Control, const QString& EventName) {
    const QString name = Control->objectName();
    const bool entering = EventName == QLatin1String("OnEnter");
    if (NameInList(name, FDateFields)) FEditError = FEditError || !CheckDateField(Control, entering);
    else if (NameInList(name, FYearMonthFields)) FEditError = FEditError || !CheckYearMonthField(Control, entering);
    if (!FEditError) {
        const Method m = SavedHandler(FSavedEvents, name, EventName);
        if (m) m(Control);
    }
}

namespace {

// The edits a date check looks at, or none for a control of another kind.
QList<TCustomEdit*> dateEdits(QObject* control, TSelectPanel** panel) {
    *panel = qobject_cast<TSelectPanel*>(control);
    // A panel yields both its begin and end edits. A plain edit yields itself. Anything else
    // yields an empty list, which the caller reports as a wrong argument.
    if (*panel) return {(*panel)->BeginEdit(), (*panel)->EndEdit()};
    if (auto* e = qobject_cast<TCustomEdit*>(control)) return {e};
    return {};
}

}  // namespace

// On enter it returns true after preparing the field. Panels and mask edits get the date mask, and
// other edits have their text replaced by the blank pattern. On exit, the first edit holding a
// non-blank invalid date takes focus and error code E;000005 is shown. Returns true exactly when
// no error was set.
bool TfrmBaseGene::CheckDateField(QObject* Control, bool Entering) {
    TSelectPanel* panel = nullptr;
    const QList<TCustomEdit*> edits = dateEdits(Control, &panel);
    if (edits.isEmpty()) {
        ShowMessageDlg(LangText(QStringLiteral("TfrmBaseGene"), QStringLiteral("sDatePramError"),
                                QStringLiteral("判断日期的函数第一个参数错误, 只能传下列三种物件:")) +
                           QStringLiteral("\r\nTSelectPanel, TMaskedit, TEdit"),
                       mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    QString error;
    if (Entering) {
        if (panel) panel->SetEditMask(DateEditMask());
        else if (auto* me = qobject_cast<TMaskEdit*>(Control)) me->SetEditMask(DateEditMask());
        else edits.first()->SetText(EmptyDateText());
    } else {
        TCustomEdit* failed = nullptr;
        for (TCustomEdit* e : edits) {
            const QString d = DateTextToYmd(e->GetText());
            // The !failed test keeps the first bad edit, so focus goes to the begin edit before
            // the end edit.
            if (!d.isEmpty() && !IsValidYmd(d) && !failed) failed = e;
        }
        if (failed) {
            error = QStringLiteral("E;000005");
            if (failed->CanFocus()) failed->SetFocus();
        }
    }
    ShowMessageCode(error);
    return error.isEmpty();
}

// Same flow as CheckDateField, but for year and month masks and texts.
bool TfrmBaseGene::CheckYearMonthField(QObject* Control, bool Entering) {
    TSelectPanel* panel = nullptr;
    const QList<TCustomEdit*> edits = dateEdits(Control, &panel);
    if (edits.isEmpty()) {
        ShowMessageDlg(LangText(QStringLiteral("TfrmBaseGene"), QStringLiteral("sYMPramError"),
                                QStringLiteral("判断年月的函数第一个参数错误, 只能传下列三种物件:")) +
                           QStringLiteral("\r\nTSelectPanel, TMaskedit, TEdit"),
                       mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    QString error;
    if (Entering) {
        if (panel) panel->SetEditMask(YearMonthEditMask());
        else if (auto* me = qobject_cast<TMaskEdit*>(Control)) me->SetEditMask(YearMonthEditMask());
        else edits.first()->SetText(EmptyYearMonthText());
    } else {
        TCustomEdit* failed = nullptr;
        for (TCustomEdit* e : edits) {
            // Text that trims to just the separator is an untouched field and is skipped.
            if (e->GetText().trimmed() == FDateSeparator) continue;
            const QString ym = YearMonthTextToYm(e->GetText());
            if (ym.isEmpty()) continue;
            // Appending "01" lets the year-month be validated as the first day of that month.
            if (!IsValidYmd(ym + QStringLiteral("01")) && !failed) failed = e;
        }
        if (failed) {
            error = QStringLiteral("E;000005");
            if (failed->CanFocus()) failed->SetFocus();
        }
    }
    ShowMessageCode(error);
    return error.isEmpty();
}

// ---- Required fields -----------------------------------------------------------------------------------

void TfrmBaseGene::SetRequiredFields(const QString& List) {
    // The action buttons whose OnClick is rerouted through the required-field check.
    static const char* const kButtons[] = {"btnOk", "btnQuery", "btnDesign", "btnPeriod"};
    const QString l = List.trimmed();
    // When a list was already set, colours are restored form-wide from FColorList, and each button
    // gets its saved click handler back.
    if (!FRequiredFields.isEmpty()) {
        RestoreColors(this);
        for (const char* b : kButtons) {
            QObject* c = FindComponent(QString::fromLatin1(b));
            if (c && hasEvent(c, QStringLiteral("OnClick")))
                SetMethodPropByName(c, QStringLiteral("OnClick"),
                                    SavedHandler(FSavedClicks, QString::fromLatin1(b), QStringLiteral("OnClick")));
        }
    }
    FRequiredFields = l;
    // Raw entries are not trimmed here because parseRequired removes all spaces itself.
    for (const QString& raw : l.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const RequiredEntry e = parseRequired(raw);
        QObject* c = e.name.isEmpty() ? nullptr : FindComponent(e.name);
        if (!c) continue;
        if (auto* sp = qobject_cast<TSelectPanel*>(c)) {
            if (e.part == 0 || e.part == 1) sp->BeginEdit()->SetColor(kRequiredTint);
            if (e.part == 0 || e.part == 2) sp->EndEdit()->SetColor(kRequiredTint);
            if (e.part == 0 || e.part == 3) sp->ListView()->SetColor(kRequiredTint);
        } else if (HasPropByName(c, QStringLiteral("Color"))) {
            SetOrdPropByName(c, QStringLiteral("Color"), kRequiredTint);
        }
        // The buttons are re-saved for every entry found. After the first entry the saved handler
        // is the frame's own, but SavedHandler returns the first, original entry. If no entry
        // names an existing control, the buttons are never hooked.
        for (const char* b : kButtons) {
            const QString name = QString::fromLatin1(b);
            QObject* button = FindComponent(name);
            if (!button || !hasEvent(button, QStringLiteral("OnClick"))) continue;
            SaveHandler(FSavedClicks, name, QStringLiteral("OnClick"), button);
            SetMethodPropByName(button, QStringLiteral("OnClick"), GetOnRequiredExit());
        }
    }
}

// btnOk, btnQuery and btnDesign are always checked, and btnPeriod only while it is Down. Other
// buttons skip the check, so FEditError keeps the false value RequiredExit set.
void TfrmBaseGene::RunRequiredClick(QObject* Button) {
    QObject* period = FindComponent(QStringLiteral("btnPeriod"));
    const bool isOk = Button && Button == FindComponent(QStringLiteral("btnOk"));
    bool check = isOk || (period && Button == period && GetPropValueByName(period, QStringLiteral("Down")).toBool());
    if (Button && (Button == FindComponent(QStringLiteral("btnQuery")) || Button == FindComponent(QStringLiteral("btnDesign"))))
        check = true;
    if (check) FEditError = CheckRequiredFields(FRequiredFields);
    const QString name = Button ? Button->objectName() : QString();
    if (period) {
        TPageControl* pg = pgOption();
        // On failure, when the last page is not showing, btnPeriod is released and the last tab is
        // hidden.
        if (FEditError && pg && pg->GetActivePageIndex() != pg->PageCount() - 1) {
            SetPropValueByName(period, QStringLiteral("Down"), false);
            if (TTabSheet* last = pg->Pages(pg->PageCount() - 1)) last->SetTabVisible(false);
        }
    }
    // The button's original handler runs only when the check passed.
    if (!FEditError) {
        const Method m = SavedHandler(FSavedClicks, name, QStringLiteral("OnClick"));
        if (m) m(Button);
    }
}

// Returns true on the first empty required field, after showing E;000037, switching to its tab and
// focusing it. Entries with testIt false and names that match no component are skipped. Returns
// false when all pass, matching the meaning of FEditError.
bool TfrmBaseGene::CheckRequiredFields(const QString& List) {
    for (const QString& raw : List.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const RequiredEntry e = parseRequired(raw);
        if (!e.testIt) continue;
        QObject* c = e.name.isEmpty() ? nullptr : FindComponent(e.name);
        if (!c) continue;
        bool empty = false;
        auto* sp = qobject_cast<TSelectPanel*>(c);
        if (sp) {
            // In range mode a panel is empty when either edit is blank; otherwise it is empty when
            // its list view has no items.
            if (sp->IsRangeMode()) empty = IsFieldEmpty(sp->BeginEdit()) || IsFieldEmpty(sp->EndEdit());
            else empty = qobject_cast<TListItems*>(sp->ListView()->GetItems())->Count() == 0;
        } else {
            empty = IsFieldEmpty(c);
        }
        if (!empty) continue;
        ShowMessageCode(QStringLiteral("E;000037"));
        // Only the nearest tab sheet below the form is activated, so a hidden field becomes
        // visible before the focus moves to it.
        for (QObject* p = c->parent(); p && !qobject_cast<TForm*>(p); p = p->parent()) {
            if (auto* ts = qobject_cast<TTabSheet*>(p)) {
                if (TPageControl* pg = ts->PageControl()) pg->SetActivePage(ts);
                break;
            }
        }
        // Focus moves only to an enabled control. For a panel it goes to the begin edit in range
        // mode, otherwise to the list view.
        if (Control* ctl = AsControl(c); ctl && ctl->GetEnabled()) {
            if (sp) (sp->IsRangeMode() ? static_cast<Control*>(sp->BeginEdit()) : sp->ListView())->SetFocus();
            else if (ctl->CanFocus()) ctl->SetFocus();
        }
        return true;
    }
    return false;
}

// A control with no string Text never counts as empty. Otherwise the trimmed text is compared with
// the trimmed blank text, which is empty unless the control is a mask edit that keeps literals.
bool TfrmBaseGene::IsFieldEmpty(QObject* Control) {
    if (!Control || GetPropKind(Control, QStringLiteral("Text")) != PropKind::String) return false;
    const QString t = GetStrPropByName(Control, QStringLiteral("Text"));
    QString e;
    if (auto* me = qobject_cast<TMaskEdit*>(Control)) {
        const QString mask = me->GetEditMask();
        // With literals kept, a blank field still shows separators. The blank text is obtained by
        // clearing under a ";0" mask, restoring the mask and reading the result, then putting the
        // user's text back. Example: mask "9999/99/99;1; " yields "    /  /  ", so a field showing
        // only separators counts as empty.
        if (mask.section(QLatin1Char(';'), 1, 1) == QLatin1String("1")) {
            QString blankMask = mask;
            blankMask.replace(blankMask.indexOf(QLatin1String(";1")), 2, QStringLiteral(";0"));
            me->SetEditMask(blankMask);
            me->SetText(QString());
            me->SetEditMask(mask);
            e = me->GetText();
            me->SetText(t);
        }
    }
    return t.trimmed() == e.trimmed();
}

// ---- Colours ------------------------------------------------------------------------------------------

void TfrmBaseGene::SaveColors(QObject* Container) {
    // Records "name=colour" lines in FColorList. A panel adds three keys for its parts. A
    // container with children (except TQmSpinEdit) is searched recursively rather than recorded
    // itself. Unnamed leaves are skipped. Lines are only appended, so RestoreColors reads the
    // first matching one.
    WinControl* w = AsWinControl(Container);
    if (!w) return;
    for (Control* child : w->ChildControls()) {
        QObject* c = child->self();
        const QString name = c->objectName();
        if (auto* sp = qobject_cast<TSelectPanel*>(c)) {
            FColorList.append(name + QStringLiteral(".edBegin=") + QString::number(sp->BeginEdit()->GetColor()));
            FColorList.append(name + QStringLiteral(".edFinal=") + QString::number(sp->EndEdit()->GetColor()));
            FColorList.append(name + QStringLiteral(".ListBox=") + QString::number(sp->ListView()->GetColor()));
        } else if (child->IsWinControl() && !static_cast<WinControl*>(child)->ChildControls().isEmpty() &&
                   !qobject_cast<TQmSpinEdit*>(c)) {
            SaveColors(c);
        } else if (child->IsWinControl() && HasPropByName(c, QStringLiteral("Color")) && !name.isEmpty()) {
            FColorList.append(name + QLatin1Char('=') + QString::number(child->GetColor()));
        }
    }
}

void TfrmBaseGene::RestoreColors(QObject* Container) {
    WinControl* w = AsWinControl(Container);
    if (!w) return;
    // Finds the first line whose text before '=' equals the key. A non-numeric value ends the
    // search with false, so that control keeps its colour.
    auto value = [this](const QString& key, int* out) {
        for (const QString& line : FColorList) {
            const int eq = int(line.indexOf(QLatin1Char('=')));
            if (eq < 0 || line.left(eq) != key) continue;
            bool ok = false;
            const int v = line.mid(eq + 1).toInt(&ok);
            if (!ok) return false;
            *out = v;
            return true;
        }
        return false;
    };
    // Follows the same walk as SaveColors so the keys line up. Controls with no recorded line keep
    // their current colour.
    for (Control* child : w->ChildControls()) {
        QObject* c = child->self();
        const QString name = c->objectName();
        int v = 0;
        if (auto* sp = qobject_cast<TSelectPanel*>(c)) {
            if (value(name + QStringLiteral(".edBegin"), &v)) sp->BeginEdit()->SetColor(v);
            if (value(name + QStringLiteral(".edFinal"), &v)) sp->EndEdit()->SetColor(v);
            if (value(name + QStringLiteral(".ListBox"), &v)) sp->ListView()->SetColor(v);
        } else if (child->IsWinControl() && !static_cast<WinControl*>(child)->ChildControls().isEmpty() &&
                   !qobject_cast<TQmSpinEdit*>(c)) {
            RestoreColors(c);
        } else if (!name.isEmpty() && value(name, &v)) {
            child->SetColor(v);
        }
    }
}
