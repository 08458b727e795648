/*
 * Builds a report's condition form with three lookup panels, a date-range panel and a currency
 * edit, and registers its layout description when the file's statics are initialized. The
 * constructor publishes the currency edit's exit handler, which the description names. F2Lookup
 * sends a key press to the right lookup. For panels 1 to 3 that is a table lookup, for panel 4 a
 * date picker and for the currency edit a lookup window. CheckCurrency keeps FEditError in step
 * with the currency text whenever the edit is left or restored. FillConditionTexts and
 * FillConditionValues then fill slots 1 to 5 in the same order, panels first and the currency
 * last.
 */
#include "plugin/report/qlrp44cf.h"

#include "plugin/controls/qmredit.h"
#include "plugin/controls/selectpnl.h"
#include "vcl/formreader.h"
#include "vcl/stdctrls.h"

using namespace qlrp;
using namespace qlrp::vcl;

namespace {

// Each condition panel: its place and size, its caption, style, the size it takes in the
// other orientation, the lookup glyph and the hints of its nine inner controls.
const char* const kDescription = R"(inherited frmQLRP44: TfrmQLRP44
  Height = 443
  inherited pgOption: TExtPageControl
    inherited tsOption1: TTabSheet
      object sp01: TSelectPanel
        Left = 8
        Top = 6
        Width = 153
        Height = 97
        Caption = '选择客户'
        TabOrder = 0
        AutoChangeDateSite = True
        BeginWords.Strings = ('起' '起')
        ColumnsAutoSize = True
        CanOpenWin = True
        ChildHints.Strings = ('用户自定输入方式' '[F2]客户信息查询' '客户信息查询' '[F2]客户信息查询' '客户信息查询' '[F2]客户信息查询' '客户信息查询' '删除一笔信息' '删除己选信息')
        DateSign = '/'
        FinalWords.Strings = ('止' '止')
        GlyphIndex = 60
        HintWord = '区间选择'
        OtherHeight = 45
        OtherWidth = 353
        ShowColumnHeader = False
        Style = sp_UserChoice
        UseDiscard = False
        UserChoice = True
        UseVertical = False
        ValueType = vt_String
      end
      object sp02: TSelectPanel
        Left = 8
        Top = 120
        Width = 160
        Height = 94
        Caption = '选择部门'
        TabOrder = 1
        BeginWords.Strings = ('起' '起')
        ColumnsAutoSize = True
        CanOpenWin = True
        ChildHints.Strings = ('用户自定输入方式' '[F2]部门信息查询' '部门信息查询' '[F2]部门信息查询' '部门信息查询' '[F2]部门信息查询' '部门信息查询' '多选-删除一笔信息' '多选-删除己选信息')
        DateSign = '/'
        FinalWords.Strings = ('止' '止')
        GlyphIndex = 78
        HintWord = '区间选择'
        OtherHeight = 64
        OtherWidth = 353
        ShowColumnHeader = False
        Style = sp_UserChoice
        UseDiscard = False
        UserChoice = True
        UseVertical = False
        ValueType = vt_String
      end
      object sp03: TSelectPanel
        Left = 8
        Top = 233
        Width = 156
        Height = 94
        Caption = '选择业务员'
        TabOrder = 2
        BeginWords.Strings = ('起' '起')
        ColumnsAutoSize = True
        CanOpenWin = True
        ChildHints.Strings = ('用户自定输入方式' '[F2]业务员信息查询' '业务员信息查询' '[F2]业务员信息查询' '业务员信息查询' '[F2]业务员信息查询' '业务员信息查询' '多选-删除一笔信息' '多选-删除己选信息')
        DateSign = '/'
        FinalWords.Strings = ('止' '止')
        GlyphIndex = 39
        HintWord = '区间选择'
        OtherHeight = 64
        OtherWidth = 353
        ShowColumnHeader = False
        Style = sp_UserChoice
        UseDiscard = False
        UserChoice = True
        UseVertical = False
        ValueType = vt_String
      end
      object sp04: TSelectPanel
        Left = 205
        Top = 7
        Width = 172
        Height = 89
        Caption = '选择坏账处理日期'
        TabOrder = 3
        BeginWords.Strings = ('起' '起')
        ColumnsAutoSize = True
        CanOpenWin = True
        ChildHints.Strings = ('用户自定输入方式' '[F2]日期快手' '日期快手' '[F2]日期快手' '日期快手' '多选-己选择的信息' '多选-信息开窗' '多选-删除一笔信息' '多选-删除己选信息')
        DateSign = '/'
        FinalWords.Strings = ('止' '止')
        GlyphIndex = 9
        HintWord = '区间选择'
        OtherHeight = 64
        OtherWidth = 353
        ShowColumnHeader = False
        Style = sp_Range
        UseDiscard = False
        UseVertical = True
        ValueType = vt_String
      end
      object ed05: TQmBtnEdit
        Left = 260
        Top = 124
        Width = 64
        Height = 21
        Hint = '[F2] 币种信息查询'
        TabOrder = 4
        Caption = '选择币种'
        ButtonHint = '币种信息查询'
        GlyphIndex = 44
        OnExit = ed05Exit
      end
    end
  end
end
)";

// The lambda runs once, during this file's static initialization, so the description is registered
// under the class name without any explicit call.
const bool kRegistered = [] {
    RegisterFormDescription(QStringLiteral("TfrmQLRP44"), QString::fromUtf8(kDescription));
    return true;
}();

// Indexed by panel number minus one, so the order must stay sp01, sp02, sp03.
const char* const kPanelTables[] = {"COPMA", "CMSME", "CMSMK"};

// Panel 3 passes the two-element array ("3", "3"), and panels 1 and 2 pass a one-element array
// holding an empty string.
Variant panelArgs(int n) {
    if (n == 3) return Variant::arrayOf({QStringLiteral("3"), QStringLiteral("3")});
    return Variant::arrayOf({QString()});
}

}  // namespace

TfrmQLRP44::TfrmQLRP44(QObject* owner) : TfrmBaseRpt(owner) {
    // The published name must match the OnExit entry of ed05 in the description, or the exit event
    // finds no handler.
    PublishMethod(QStringLiteral("ed05Exit"), &TfrmQLRP44::ed05Exit);
}

// The number is zero-padded to two digits, so sp(4) looks up "sp04". Every caller checks the
// result for null.
TSelectPanel* TfrmQLRP44::sp(int n) const { return FindComponent<TSelectPanel>(QStringLiteral("sp%1").arg(n, 2, 10, QLatin1Char('0'))); }
TQmBtnEdit* TfrmQLRP44::ed05() const { return FindComponent<TQmBtnEdit>(QStringLiteral("ed05")); }

void TfrmQLRP44::DefineProgram() {
    TfrmBaseRpt::DefineProgram();
    // The date panel gets the form's date handling, and the count of 5 matches slots 1 to 5 filled
    // below.
    SetDateFields(QStringLiteral("sp04"));
    SetConditionCount(5);
}

bool TfrmQLRP44::InitializeFromHost(const Variant& Params) {
    // The base result is kept and returned unchanged; the length limits below are applied even
    // when the base failed.
    const bool result = TfrmBaseRpt::InitializeFromHost(Params);
    for (int n = 1; n <= 3; ++n) {
        if (TSelectPanel* p = sp(n)) {
            // The begin and end edits of the three lookup panels take at most 10 characters. The
            // date panel keeps its own limits.
            p->BeginEdit()->SetMaxLength(10);
            p->EndEdit()->SetMaxLength(10);
        }
    }
    if (TQmBtnEdit* e = ed05()) {
        e->SetMaxLength(4);
        // The currency edit is added to FPageEndControls after the base initialization has run.
        FPageEndControls.append(e);
    }
    return result;
}

void TfrmQLRP44::F2Lookup(int Key, QObject* Control) {
    // The base handling runs first. Then the control's owning panel decides the lookup, and only
    // the first panel containing the control acts.
    TfrmBaseRpt::F2Lookup(Key, Control);
    if (!Control) return;
    for (int n = 1; n <= 4; ++n) {
        TSelectPanel* p = sp(n);
        // A control that is not a widget casts to null, so no panel claims it.
        if (!p || !p->isAncestorOf(qobject_cast<QWidget*>(Control))) continue;
        if (n == 4) {
            if (auto* edit = qobject_cast<TCustomEdit*>(Control)) {
                QString result;
                PickDate(edit->GetText(), result);
                edit->SetText(result);
            }
            return;
        }
        // When the control is an edit, its current text seeds the lookup; otherwise an empty text
        // is passed.
        SelectPanelLookup(Control, QString::fromLatin1(kPanelTables[n - 1]), false,
                          qobject_cast<TCustomEdit*>(Control) ? qobject_cast<TCustomEdit*>(Control)->GetText() : QString(), panelArgs(n), QStringLiteral("01"));
        return;
    }
    if (TQmBtnEdit* e = ed05(); e && Control == e) {
        Variant r;
        OpenLookupWindow(QStringLiteral("CMSMF"), QStringLiteral("01"), r, false, e->GetText(), Variant::arrayOf({QString()}));
        // An empty or null result means nothing was chosen, so the edit keeps its text.
        if (r.isEmptyOrNull()) return;
        Variant row = r;
        // Unwraps at most two levels. For a result that is an array of rows, each row an array of
        // columns, this gives the first column of the first row. A scalar passes through
        // unchanged.
        if (row.isArray() && row.dimCount() == 1 && row.elementCount() > 0) row = row[row.lowBound(1)];
        if (row.isArray() && row.dimCount() == 1 && row.elementCount() > 0) row = row[row.lowBound(1)];
        e->SetText(row.toString());
    }
}

bool TfrmQLRP44::CheckCurrency() {
    TQmBtnEdit* e = ed05();
    // A missing edit, or a cancel in progress, counts as valid so that leaving the form is never
    // blocked.
    if (!e || CancelFocused()) return true;
    if (e->GetText().trimmed().isEmpty()) {
        FEditError = false;
        return true;
    }
    Variant r;
    // Failing validation sets FEditError, moves focus back to the edit and selects its text so it
    // can be retyped.
    if (ValidateValue(QStringLiteral("CMSMF"), QStringLiteral("01"), QStringLiteral("E"), 0, r,
                      Variant::arrayOf({e->GetText()}))) {
        FEditError = false;
        return true;
    }
    FEditError = true;
    e->SetFocus();
    e->selectAll();
    return false;
}

// The result is dropped, because CheckCurrency already refocuses the edit itself on failure.
void TfrmQLRP44::ed05Exit(QObject*) { CheckCurrency(); }

void TfrmQLRP44::AfterRestoreValue(QObject* Control, const QString& Value) {
    TfrmBaseRpt::AfterRestoreValue(Control, Value);
    // Rechecks only the currency edit, so FEditError matches a restored value just as it would a
    // typed one.
    if (Control && Control == ed05()) CheckCurrency();
}

bool TfrmQLRP44::FillConditionTexts(Variant& Texts, int Count) {
    // Each slot holds a pair of caption and component name. A missing panel still gives its name
    // with an empty caption.
    if (!TfrmBaseRpt::FillConditionTexts(Texts, Count)) return false;
    for (int n = 1; n <= 4; ++n) {
        TSelectPanel* p = sp(n);
        Texts.at(n) = Variant::arrayOf({p ? p->GetCaption() : QString(), QStringLiteral("sp%1").arg(n, 2, 10, QLatin1Char('0'))});
    }
    TQmBtnEdit* e = ed05();
    Texts.at(5) = Variant::arrayOf({e ? e->GetCaption() : QString(), QStringLiteral("ed05")});
    return true;
}

bool TfrmQLRP44::FillConditionValues(Variant& Values, int Count) {
    if (!TfrmBaseRpt::FillConditionValues(Values, Count)) return false;
    // Panels 1 to 3 go through the panel encoder; panel 4 is encoded as a begin/end range. Slot 5
    // takes the currency text as typed.
    for (int n = 1; n <= 3; ++n) EncodePanelValue(sp(n), Values, n);
    if (TSelectPanel* p = sp(4)) EncodeRangeValue(p->BeginEdit()->GetText(), p->EndEdit()->GetText(), Values, 4);
    TQmBtnEdit* e = ed05();
    Values.at(5) = e ? e->GetText() : QString();
    return true;
}
