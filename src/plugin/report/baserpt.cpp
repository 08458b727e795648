/*
 * Builds the report option form's description and registers it when the program starts, then runs
 * that form. It trims the date styles, fills the footer and sign-off groups from the program's
 * defaults, and checks typed codes both on leaving an edit and through the F2 lookup. It keeps the
 * output choice as a bit set and adds the report's entries to the condition texts, values and
 * environment of a job. FEnteredCode and m_rejectedCode are shared by the enter handler, the exit
 * check and the lookup, so a code is queried again only when it changed since entry or was refused
 * last time.
 */
#include "plugin/report/baserpt.h"

#include "plugin/controls/btchkbox.h"
#include "plugin/controls/dblabel.h"
#include "plugin/controls/gspdbtn.h"
#include "vcl/buttons.h"
#include "vcl/formreader.h"
#include "vcl/stdctrls.h"

using namespace qlrp;
using namespace qlrp::vcl;

namespace {

// A footer or sign-off group: code with its lookup, three lines, the every-page box.
QString blockGroup(const char* group, const char* caption, const char* prefix, const char* button, const char* what,
                   const char* const lines[3], const char* everyPage, int top, int tabOrder) {
    // The positional arguments fill the template: %1 group name, %2 top, %3 caption, %4 tab order,
    // %5 the prefix inside every control name, %6 the lookup topic used in both hints, %7 the
    // button name and %8 the every-page caption. Other methods find these controls by the names
    // built here, such as edNoteID or chkSignInEPPrint.
    QString s = QStringLiteral(R"(      object %1: TGroupBox
        Left = 8
        Top = %2
        Width = 420
        Height = 99
        Caption = '%3'
        TabOrder = %4
        object lbl%5ID: TLabel
          Left = 8
          Top = 16
          Width = 26
          Height = 13
          Caption = '编号'
        end
        object ed%5ID: TEdit
          Left = 53
          Top = 12
          Width = 65
          Height = 21
          Hint = '[F2]%6信息查询'
          MaxLength = 6
          TabOrder = 0
          OnEnter = edNoteIDEnter
          OnExit = ed%5IDExit
        end
        object %7: TF2Button
          Left = 120
          Top = 11
          Width = 23
          Height = 23
          Hint = '%6信息查询'
          GlyphIndex = 81
          F2Control = ed%5ID
        end
        object chk%5EPPrint: TBitCheckBox
          Left = 148
          Top = 14
          Width = 180
          Height = 17
          Caption = '%8'
          TabOrder = 1
        end
)")
                    .arg(QLatin1String(group), QString::number(top), QString::fromUtf8(caption), QString::number(tabOrder),
                         QLatin1String(prefix), QString::fromUtf8(what), QLatin1String(button), QString::fromUtf8(everyPage));
    // The three line rows stack 20 pixels apart, with the label at 38+20i and the edit at 34+20i.
    // For the third line (i=2) the label sits at 78 and the edit at 74. Tab orders 2 to 4 follow
    // the ID edit (0) and the every-page box (1).
    for (int i = 0; i < 3; ++i) {
        s += QStringLiteral(R"(        object lbl%1%2: TLabel
          Left = 8
          Top = %3
          Width = 39
          Height = 13
          Caption = '%4'
        end
        object ed%1%2: TEdit
          Left = 53
          Top = %5
          Width = 365
          Height = 20
          MaxLength = 255
          TabOrder = %6
        end
)")
                 .arg(QLatin1String(prefix), QString::number(i + 1), QString::number(38 + 20 * i), QString::fromUtf8(lines[i]),
                      QString::number(34 + 20 * i), QString::number(2 + i));
    }
    // Closes the group object opened by the first template.
    return s + QStringLiteral("      end\n");
}

// The system page gets the date type list and the generation options, then the two groups at tops
// 152 and 256, then the panel buttons. The list's order matters: DefineProgram maps a 1-based
// FDateStyle onto indexes 0 to 4, and TrimDateStyles deletes indexes 3 and 4.
QString description() {
    static const char* const kNoteLines[] = {"页脚一", "页脚二", "页脚三"};
    static const char* const kSignInLines[] = {"签核一", "签核二", "签核三"};
    QString s = QString::fromUtf8(R"(inherited frmBaseRpt: TfrmBaseRpt
  inherited pgOption: TExtPageControl
    inherited tsOption2: TTabSheet
      object lblDateType: TDBLabel
        Left = 224
        Top = 9
        Width = 52
        Height = 13
        Caption = '日期类型'
        FocusControl = cboDateType
      end
      object cboDateType: TComboBox
        Left = 280
        Top = 5
        Width = 148
        Height = 21
        Style = csDropDownList
        Items.Strings = ('公历 YYYYMMDD' '公历 MMDDYYYY' '公历 DDMMYYYY' '民国年 YYMMDD' '民国年 YYYMMDD')
        TabOrder = 1
      end
      object grpGenType: TGroupBox
        Left = 242
        Top = 31
        Width = 146
        Height = 62
        Hint = '信息生成的类型'
        Caption = '报表生成选项'
        TabOrder = 3
        object chkView: TBitCheckBox
          Left = 8
          Top = 13
          Width = 130
          Height = 15
          Hint = '生成报表档'
          Caption = '生成报表'
          Checked = True
          TabOrder = 0
          OnClick = chkViewClick
        end
        object chkHTML: TBitCheckBox
          Left = 8
          Top = 28
          Width = 130
          Height = 15
          Hint = '直接生成HTML'
          Caption = '可供网页浏览'
          TabOrder = 1
          OnClick = chkViewClick
        end
        object chkDirectPrint: TBitCheckBox
          Left = 8
          Top = 43
          Width = 130
          Height = 15
          Caption = '直接打印'
          Enabled = False
          TabOrder = 2
          OnClick = chkViewClick
        end
      end
)");
    // Both ID edits share edNoteIDEnter as OnEnter, but each has its own exit handler. Every event
    // name here must match a name the constructor publishes.
    s += blockGroup("grpNote", "页脚", "Note", "btnNote", "页脚", kNoteLines, "每页打印页脚", 152, 5);
    s += blockGroup("grpSignIn", "签核", "SignIn", "btnSignIn", "签核", kSignInLines, "每页打印签核", 256, 6);
    s += QString::fromUtf8(R"(    end
  end
  inherited Panel1: TPanel
    inherited btnOk: TBitBtn
      Caption = '后台处理'
    end
    object btnQuery: TBitBtn
      Left = 105
      Top = 9
      Width = 89
      Height = 27
      Anchors = [akTop, akRight]
      Caption = '直接查询'
      TabOrder = 5
      OnClick = btnQueryClick
    end
    object btnDesign: TBitBtn
      Left = 199
      Top = 9
      Width = 89
      Height = 27
      Anchors = [akTop, akRight]
      Caption = '设计报表'
      TabOrder = 6
      OnClick = btnDesignClick
    end
)");
#ifndef QLRP_EARLIER_EDITION
    // Left 88 is only a starting place; FormCreate moves the button to the right of btnPeriod when
    // both exist.
    s += QString::fromUtf8(R"(    object btnWebDesign: TBitBtn
      Left = 88
      Top = 9
      Width = 75
      Height = 27
      Caption = 'web报表'
      TabOrder = 7
      OnClick = btnWebDesignClick
    end
)");
#endif
    // Closes Panel1 and the inherited form.
    return s + QStringLiteral("  end\nend\n");
}

// Runs during static initialization, so the description is registered before any form is read from
// it; the stored flag itself is not read.
const bool kRegistered = [] {
    RegisterFormDescription(QStringLiteral("TfrmBaseRpt"), description());
    return true;
}();

// A missing component, or one that is not a control, is skipped without notice.
void enable(TfrmBaseRpt* f, const char* name, bool on) {
    if (Control* c = AsControl(f->FindComponent(QString::fromLatin1(name)))) c->SetEnabled(on);
}

// A missing button counts as disabled, so ApplyProgramDefaults then makes its edits read-only.
bool enabledOf(TfrmBaseRpt* f, const char* name) {
    Control* c = AsControl(f->FindComponent(QString::fromLatin1(name)));
    return c && c->GetEnabled();
}

// A missing edit gives an empty string, the same as an empty edit.
QString textOf(const TfrmBaseRpt* f, const QString& name) {
    auto* e = f->FindComponent<TCustomEdit>(name);
    return e ? e->GetText() : QString();
}

void setText(TfrmBaseRpt* f, const QString& name, const QString& text) {
    if (auto* e = f->FindComponent<TCustomEdit>(name)) e->SetText(text);
}

// Index i counts from the array's lower bound, so with lowBound 1 field(row, 3) reads element 4. A
// value that is not an array, an array with more than one dimension, or an index past the high
// bound gives an empty string.
QString field(const Variant& row, int i) {
    if (!row.isArray() || row.dimCount() != 1) return {};
    const int at = row.lowBound(1) + i;
    return at <= row.highBound(1) ? row[at].toString() : QString();
}

// A lookup answers a row, or a list holding the row.
Variant firstRow(const Variant& answer) {
    // The first element is unwrapped only when it is an array itself; a flat row or an empty list
    // is returned unchanged, so callers still check elementCount.
    if (answer.isArray() && answer.dimCount() == 1 && answer.elementCount() > 0) {
        const Variant& first = answer[answer.lowBound(1)];
        if (first.isArray()) return first;
    }
    return answer;
}

Variant blockValue(const TfrmBaseRpt* f, const QString& prefix) {
    auto* box = f->FindComponent<TBitCheckBox>(QStringLiteral("chk%1EPPrint").arg(prefix));
    const QString ed = QStringLiteral("ed") + prefix;
    return Variant::arrayOf({box ? box->GetCaption() : QString(), box && box->GetChecked(), textOf(f, ed + QStringLiteral("ID")),
                             textOf(f, ed + QLatin1Char('1')), textOf(f, ed + QLatin1Char('2')), textOf(f, ed + QLatin1Char('3'))});
}

}  // namespace

// Each published name binds an event name from the description (OnClick, OnEnter, OnExit) to its
// member.
TfrmBaseRpt::TfrmBaseRpt(QObject* owner) : TfrmBaseOpt(owner) {
    PublishMethod(QStringLiteral("chkViewClick"), &TfrmBaseRpt::chkViewClick);
    PublishMethod(QStringLiteral("edNoteIDEnter"), &TfrmBaseRpt::edNoteIDEnter);
    PublishMethod(QStringLiteral("edNoteIDExit"), &TfrmBaseRpt::edNoteIDExit);
    PublishMethod(QStringLiteral("edSignInIDExit"), &TfrmBaseRpt::edSignInIDExit);
    PublishMethod(QStringLiteral("btnQueryClick"), &TfrmBaseRpt::btnQueryClick);
    PublishMethod(QStringLiteral("btnDesignClick"), &TfrmBaseRpt::btnDesignClick);
    PublishMethod(QStringLiteral("btnWebDesignClick"), &TfrmBaseRpt::btnWebDesignClick);
}

// Any kind other than "2" maps to Note.
QString TfrmBaseRpt::PrefixOf(const QString& Kind) {
    return Kind == QLatin1String("2") ? QStringLiteral("SignIn") : QStringLiteral("Note");
}

// Output flags of 1 mean that only bit 0 (chkView) is set, which matches chkView being checked in
// the description.
void TfrmBaseRpt::FormCreate(QObject* Sender) {
    TfrmBaseOpt::FormCreate(Sender);
    FOutputFlags = 1;
    FExtName.clear();
#ifndef QLRP_EARLIER_EDITION
    Control* period = AsControl(FindComponent(QStringLiteral("btnPeriod")));
    Control* web = AsControl(FindComponent(QStringLiteral("btnWebDesign")));
    // Leaves a 15-pixel gap: btnPeriod at left 10 with width 75 puts the web button at 100.
    if (period && web) web->SetLeft(period->GetLeft() + period->GetWidth() + 15);
#endif
}

// TrimDateStyles also runs in InitializeFromHost; it acts only while the list holds five items, so
// a second call changes nothing.
void TfrmBaseRpt::FormShow(QObject* Sender) {
    TfrmBaseOpt::FormShow(Sender);
    // The language files name all five styles; the company's rule stands after them.
    TrimDateStyles();
    // Binds each F2 button to its ID edit by name each time the form is shown.
    for (const char* pair : {"Note", "SignIn"}) {
        const QString prefix = QString::fromLatin1(pair);
        if (auto* b = FindComponent<TF2Button>(QStringLiteral("btn") + prefix))
            b->SetF2Control(FindComponent(QStringLiteral("ed%1ID").arg(prefix)));
    }
#ifndef QLRP_EARLIER_EDITION
    // The button is hidden only when SYS181 is exactly "N"; any other value shows it.
    if (Control* web = AsControl(FindComponent(QStringLiteral("btnWebDesign"))))
        web->SetVisible(SysInfoValue(QStringLiteral("SYS181")) != QLatin1String("N"));
#endif
}

// FillEnvironment later writes slots 13 and 14 of the environment.
void TfrmBaseRpt::DefineProgram() {
    TfrmBaseOpt::DefineProgram();
    FEnvCount = 14;
    FBaseConditionCount = 4;
    FProgramKind = QStringLiteral("R");
    FOutputFlags = 1;
    // FDateStyle is 1-based and is used only when it lies within 1..Count; otherwise nothing is
    // selected. Style 4 with five items selects index 3, but once the list is trimmed to three
    // items style 4 selects -1.
    if (auto* cbo = FindComponent<TComboBox>(QStringLiteral("cboDateType")))
        cbo->SetItemIndex(FDateStyle >= 1 && FDateStyle <= cbo->Items()->Count() ? FDateStyle - 1 : -1);
    // Sets a 255-character limit on all six line edits, matching the description.
    for (const char* prefix : {"Note", "SignIn"})
        for (int i = 1; i <= 3; ++i)
            if (auto* e = FindComponent<TCustomEdit>(QStringLiteral("ed%1%2").arg(QLatin1String(prefix)).arg(i))) e->SetMaxLength(255);
#ifndef QLRP_EARLIER_EDITION
    // Room for the report options beside the module's conditions.
    SetWidth(GetWidth() + 80);
#endif
}

// Defaults, date trimming and button availability are applied only when the base accepts the
// parameters; the base's result is passed on unchanged.
bool TfrmBaseRpt::InitializeFromHost(const Variant& Params) {
    const bool result = TfrmBaseOpt::InitializeFromHost(Params);
    if (!result) return result;
    ApplyProgramDefaults();
    TrimDateStyles();
    ApplyButtonAvailability();
    return result;
}

void TfrmBaseRpt::TrimDateStyles() {
    // Acts only when SYS026 equals "2".
    if (SysInfoValue(QStringLiteral("SYS026")) != QLatin1String("2")) return;
    // The Republic of China calendar is not offered: a stored style of it selects nothing.
    auto* cbo = FindComponent<TComboBox>(QStringLiteral("cboDateType"));
    // Checking for exactly five items makes repeated calls harmless: once trimmed, the list has
    // three and the method returns here.
    if (!cbo || cbo->Items()->Count() != 5) return;
    // The selection is saved before the deletions so it can be mapped afterwards.
    const int chosen = cbo->GetItemIndex();
    // Deleting index 4 before index 3 keeps index 3 valid for the second deletion.
    cbo->Items()->Delete(4);
    cbo->Items()->Delete(3);
    // Indexes 0 to 2 survive unchanged, 3 or 4 become -1, and -1 stays -1.
    cbo->SetItemIndex(chosen >= 3 ? -1 : chosen);
}

// Both buttons start enabled, so if the query fails or returns nothing, both groups stay editable.
void TfrmBaseRpt::ApplyProgramDefaults() {
    enable(this, "btnNote", true);
    enable(this, "btnSignIn", true);
    Variant row;
    // The CMSMT row is keyed by program code. The Note code is at 0, its flag at 1 and its lines
    // at 3 to 5; the SignIn code is at 6, its flag at 7 and its lines at 9 to 11. A button stays
    // enabled only when its flag is exactly "Y".
    if (HostQuery(QStringLiteral("CMSMT"), QStringLiteral("01"), false, row, Variant::arrayOf({FProgramCode})) &&
        row.isArray() && row.elementCount() > 0) {
        // HostQuery already converted the record from the database's code page.
        const struct {
            // These are positions in the CMSMT row for each group's code, enabled flag and first
            // line.
            const char* prefix;
            int code, enabled, firstLine;
            const char* button;
        } blocks[] = {{"Note", 0, 1, 3, "btnNote"}, {"SignIn", 6, 7, 9, "btnSignIn"}};
        for (const auto& b : blocks) {
            const QString prefix = QLatin1String(b.prefix);
            setText(this, QStringLiteral("ed%1ID").arg(prefix), field(row, b.code));
            for (int i = 0; i < 3; ++i) setText(this, QStringLiteral("ed%1%2").arg(prefix).arg(i + 1), field(row, b.firstLine + i));
            enable(this, b.button, field(row, b.enabled) == QLatin1String("Y"));
        }
    }
    // Each edit's read-only state follows its button's final state, whether set by the query or by
    // the defaults above. F2Lookup then skips read-only edits.
    for (const auto& [prefix, button] : {std::pair{"Note", "btnNote"}, std::pair{"SignIn", "btnSignIn"}}) {
        const bool readOnly = !enabledOf(this, button);
        for (const QString& suffix : {QStringLiteral("ID"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
            if (auto* e = FindComponent<TCustomEdit>(QStringLiteral("ed") + QLatin1String(prefix) + suffix)) e->SetReadOnly(readOnly);
    }
}

// FLocalServer decides both buttons first; the ADMMB check below can only turn the query button
// off.
void TfrmBaseRpt::ApplyButtonAvailability() {
    // Direct query and design run the report on this machine, next to the server.
    enable(this, "btnQuery", FLocalServer);
    enable(this, "btnDesign", FLocalServer);
#ifndef QLRP_EARLIER_EDITION
    Variant row;
    // The row is keyed by the upper-cased program code; a "Y" at field 3 disables the query button
    // even on a local server.
    if (HostQuery(QStringLiteral("ADMMB"), QStringLiteral("11"), false, row, Variant::arrayOf({FProgramCode.toUpper()})) &&
        field(row, 3) == QLatin1String("Y"))
        enable(this, "btnQuery", false);
#endif
}

// Keeps the window at least 585 by 460.
void TfrmBaseRpt::ArrangeSystemPage() {
    TfrmBaseOpt::ArrangeSystemPage();
    if (GetHeight() < 460) SetHeight(460);
    if (GetWidth() < 585) SetWidth(585);
    PlaceControl(QStringLiteral("lblToday"), 8, 9);
    PlaceControl(QStringLiteral("edPrintDate"), 70, 5, 75);
    PlaceControl(QStringLiteral("lblDateType"), 224, 9);
    PlaceControl(QStringLiteral("cboDateType"), 280, 5);
    // A caption longer than the design's (an English one) keeps clear of its control:
    // the print date moves right of its label, the date style label left of its list.
    auto* today = FindComponent<TLabel>(QStringLiteral("lblToday"));
    auto* printDate = AsControl(FindComponent(QStringLiteral("edPrintDate")));
    // A label at left 8 with width 70 ends at 82 including the 4-pixel gap. That is past an edit
    // at 70, so the edit moves to 82.
    if (today && printDate && today->GetLeft() + today->GetWidth() + 4 > printDate->GetLeft())
        printDate->SetLeft(today->GetLeft() + today->GetWidth() + 4);
    if (auto* b = FindComponent<TF2Button>(QStringLiteral("btnPrintDate"))) b->Align();
    auto* styleLabel = FindComponent<TLabel>(QStringLiteral("lblDateType"));
    auto* styles = AsControl(FindComponent(QStringLiteral("cboDateType")));
    if (styleLabel && styles) {
        // AutoSize is set first so the width checked below fits the caption. For example, a label
        // at 224 with width 80 ends at 308 with the gap, past the list at 280, so it moves to 196.
        styleLabel->SetAutoSize(true);
        if (styleLabel->GetLeft() + styleLabel->GetWidth() + 4 > styles->GetLeft())
            styleLabel->SetLeft(styles->GetLeft() - styleLabel->GetWidth() - 4);
    }
    // Keeps grpGenTime's left and height but fixes its top at 31 and its width at 225.
    if (Control* g = AsControl(FindComponent(QStringLiteral("grpGenTime")))) g->SetBounds(g->GetLeft(), 31, 225, g->GetHeight());
    PlaceControl(QStringLiteral("grpGenType"), 242, 31, 146, 62);
    const char* const outputs[] = {"chkView", "chkHTML", "chkDirectPrint"};
    // Places the three boxes at tops 13, 28 and 43, as in the description.
    for (int i = 0; i < 3; ++i) PlaceControl(QString::fromLatin1(outputs[i]), 8, 13 + 15 * i);
    PlaceControl(QStringLiteral("chkNotify"), 241, 120);
    PlaceControl(QStringLiteral("btnNotify"), 350, 116);
#ifdef QLRP_EARLIER_EDITION
    PlaceControl(QStringLiteral("grpAlarm"), 242, 96, 146, 50);
    PlaceControl(QStringLiteral("chkAlarm"), 8, 16, 130, 15);
    PlaceControl(QStringLiteral("chkQmPager"), 8, 32, 130, 15);
#endif
    // These tops must match the blockGroup calls in the description.
    const std::pair<const char*, int> blocks[] = {{"Note", 152}, {"SignIn", 256}};
    for (const auto& [p, top] : blocks) {
        const QString prefix = QLatin1String(p);
        PlaceControl(QStringLiteral("grp") + prefix, 8, top, 420, 99);
        PlaceControl(QStringLiteral("ed%1ID").arg(prefix), 53, 12, 65);
        if (auto* b = FindComponent<TF2Button>(QStringLiteral("btn") + prefix)) b->Align();
        for (int i = 0; i < 3; ++i) PlaceControl(QStringLiteral("ed%1%2").arg(prefix).arg(i + 1), 53, 34 + 20 * i, 365);
        if (Control* c = AsControl(FindComponent(QStringLiteral("chk%1EPPrint").arg(prefix)))) c->SetLeft(148);
    }
    // The groups take tab orders 5 and 6, after slot 4, which goes to chkNotify or grpAlarm
    // depending on the edition.
    SetControlTabOrder(QStringLiteral("edPrintDate"), 0);
    SetControlTabOrder(QStringLiteral("cboDateType"), 1);
    SetControlTabOrder(QStringLiteral("grpGenTime"), 2);
    SetControlTabOrder(QStringLiteral("grpGenType"), 3);
#ifndef QLRP_EARLIER_EDITION
    SetControlTabOrder(QStringLiteral("chkNotify"), 4);
#else
    SetControlTabOrder(QStringLiteral("grpAlarm"), 4);
#endif
    SetControlTabOrder(QStringLiteral("grpNote"), 5);
    SetControlTabOrder(QStringLiteral("grpSignIn"), 6);
    MakeRoomForTitles();
}

// ---- Output choice ----------------------------------------------------------------------------

void TfrmBaseRpt::chkViewClick(QObject*) {
    // Bit 0 is chkView, bit 1 chkHTML and bit 2 chkDirectPrint, so View with HTML gives 3. A
    // missing box counts as unticked.
    quint8 flags = 0;
    const char* const boxes[] = {"chkView", "chkHTML", "chkDirectPrint"};
    for (int bit = 0; bit < 3; ++bit)
        if (auto* b = FindComponent<TBitCheckBox>(QString::fromLatin1(boxes[bit])); b && b->GetChecked()) flags |= quint8(1 << bit);
    // With nothing ticked the report would go nowhere: the previous choice stands.
    if (flags == 0) ShowMessageCode(QStringLiteral("I;000005"));
    else FOutputFlags = flags;
}

void TfrmBaseRpt::SpareHookB() {
    // The description binds this box's OnClick to chkViewClick.
    if (auto* b = FindComponent<TBitCheckBox>(QStringLiteral("chkDirectPrint"))) b->Click();
}

// ---- Footer and sign-off ----------------------------------------------------------------------

void TfrmBaseRpt::edNoteIDEnter(QObject* Sender) {
    // A sender that is not an edit changes nothing.
    auto* e = qobject_cast<TCustomEdit*>(Sender);
    if (!e) return;
    // Back in the edit after a refused code: that code still has to be checked on leaving.
    FEnteredCode = e->GetText() == m_rejectedCode ? QString() : e->GetText();
}

// The result is dropped here; FEditError carries it instead.
void TfrmBaseRpt::edNoteIDExit(QObject*) { CheckFooterCode(QStringLiteral("1")); }
void TfrmBaseRpt::edSignInIDExit(QObject*) { CheckFooterCode(QStringLiteral("2")); }

bool TfrmBaseRpt::CheckFooterCode(const QString& Kind) {
    const QString prefix = PrefixOf(Kind);
    auto* edit = FindComponent<TCustomEdit>(QStringLiteral("ed%1ID").arg(prefix));
    // With no edit, or with the cancel button focused, the code is accepted without any check and
    // the lines are left as they are.
    if (!edit || CancelFocused()) return true;
    const QString code = edit->GetText();
    // An unchanged code is not queried again and its lines stay. After a refusal FEnteredCode is
    // empty, so the same code is checked again.
    if (code == FEnteredCode) {
        FEditError = false;
        return true;
    }
    // The lines are cleared before the query so that a blank or refused code leaves no stale lines
    // behind.
    for (int i = 1; i <= 3; ++i) setText(this, QStringLiteral("ed%1%2").arg(prefix).arg(i), QString());
    // A code of only whitespace counts as blank and is cleared.
    if (code.trimmed().isEmpty()) {
        edit->SetText(QString());
        m_rejectedCode.clear();
        FEditError = false;
        return true;
    }
    Variant row;
    // The CMSMS query is keyed by kind and code; here the lines are at fields 1 to 3, while the
    // lookup row has them at 2 to 4.
    if (HostQuery(QStringLiteral("CMSMS"), QStringLiteral("01"), false, row, Variant::arrayOf({Kind, code})) &&
        row.isArray() && row.elementCount() > 0) {
        edit->SetText(code);
        for (int i = 1; i <= 3; ++i) setText(this, QStringLiteral("ed%1%2").arg(prefix).arg(i), field(row, i));
        FEnteredCode = code;
        m_rejectedCode.clear();
        FEditError = false;
        return true;
    }
    // The typed code stays for the user to mend; leaving with it warns again.
    m_rejectedCode = code;
    FEnteredCode.clear();
    // The warning text is chosen by kind: 100236 for sign-offs, 100235 for footers.
    ShowMessageCode(QStringLiteral("W;000004;") +
                    GetMessageText(QStringLiteral("R"), Kind == QLatin1String("2") ? QStringLiteral("100236") : QStringLiteral("100235")));
    FEditError = true;
    // Focus goes back with the text selected, so typing replaces the refused code.
    edit->SetFocus();
    edit->selectAll();
    return false;
}

// Only the two ID edits are handled here; any other control goes to TfrmBaseOpt::F2Lookup. For an
// ID edit, TfrmBaseGene's version is called directly, skipping TfrmBaseOpt's.
void TfrmBaseRpt::F2Lookup(int Key, QObject* Control) {
    for (const char* kind : {"1", "2"}) {
        const QString prefix = PrefixOf(QLatin1String(kind));
        auto* edit = FindComponent<TCustomEdit>(QStringLiteral("ed%1ID").arg(prefix));
        if (!edit || Control != edit) continue;
        TfrmBaseGene::F2Lookup(Key, Control);
        // A read-only edit, whose button is disabled, opens no lookup window.
        if (edit->GetReadOnly()) return;
        Variant answer;
        // The lookup is filtered by kind only.
        OpenLookupWindow(QStringLiteral("CMSMS"), QStringLiteral("01"), answer, false, QString(),
                         Variant::arrayOf({QString::fromLatin1(kind)}));
        const Variant row = firstRow(answer);
        if (!row.isArray() || row.elementCount() == 0) return;
        edit->SetText(field(row, 0));
        // Recording the code lets the following exit check see it as unchanged, so the lookup's
        // lines are kept without a second query.
        FEnteredCode = edit->GetText();
        // In the lookup row the code is at 0 and the lines are at 2 to 4.
        for (int i = 1; i <= 3; ++i) setText(this, QStringLiteral("ed%1%2").arg(prefix).arg(i), field(row, i + 1));
        return;
    }
    TfrmBaseOpt::F2Lookup(Key, Control);
}

// ---- Job request --------------------------------------------------------------------------------

bool TfrmBaseRpt::FillConditionTexts(Variant& Texts, int Count) {
    // Adds three slots after the base's Count: sign-off, footer, then date type. Each pairs a
    // caption with its control's name.
    if (!TfrmBaseOpt::FillConditionTexts(Texts, Count)) return false;
    auto captionOf = [this](const char* name) {
        QObject* c = FindComponent(QString::fromLatin1(name));
        return c ? c->property("Caption").toString() : QString();
    };
    Texts.at(Count + 1) = Variant::arrayOf({captionOf("grpSignIn"), QStringLiteral("grpSignIn")});
    Texts.at(Count + 2) = Variant::arrayOf({captionOf("grpNote"), QStringLiteral("grpNote")});
    Texts.at(Count + 3) = Variant::arrayOf({captionOf("lblDateType"), QStringLiteral("cboDateType")});
    return true;
}

bool TfrmBaseRpt::FillConditionValues(Variant& Values, int Count) {
    if (!TfrmBaseOpt::FillConditionValues(Values, Count)) return false;
    // Values follow the same slot order as FillConditionTexts.
    Values.at(Count + 1) = blockValue(this, QStringLiteral("SignIn"));
    Values.at(Count + 2) = blockValue(this, QStringLiteral("Note"));
    auto* cbo = FindComponent<TComboBox>(QStringLiteral("cboDateType"));
    const int index = cbo ? cbo->GetItemIndex() : -1;
    // Pairs the 1-based style with its text: index 2 gives 3. No selection gives 0 and an empty
    // text.
    Values.at(Count + 3) = Variant::arrayOf({index + 1, index >= 0 ? cbo->Items()->Strings(index) : QString()});
    return true;
}

bool TfrmBaseRpt::FillEnvironment(Variant& Env, int Count) {
    if (!TfrmBaseOpt::FillEnvironment(Env, Count)) return false;
    // Slot 13 holds the output bits and slot 14 the extension name.
    Env[13] = int(FOutputFlags);
    Env[14] = FExtName;
    return true;
}

// ---- Report buttons -----------------------------------------------------------------------------

bool TfrmBaseRpt::HostCommand(int Code) {
    // The base runs first. Code 3 runs design and code 4 runs the query; the form closes after any
    // code, and the base's result is returned.
    const bool result = TfrmBaseOpt::HostCommand(Code);
    if (Code == 3) btnDesignClick(FindComponent(QStringLiteral("btnDesign")));
    else if (Code == 4) btnQueryClick(FindComponent(QStringLiteral("btnQuery")));
    Close();
    return result;
}

// The direct query, the designer and the web report are offered here; running the
// report on this machine and opening the designer or the browser come with their own
// parts of the form, so until then the buttons show nothing and send nothing.
void TfrmBaseRpt::btnQueryClick(QObject*) {}
void TfrmBaseRpt::btnDesignClick(QObject*) {}
void TfrmBaseRpt::btnWebDesignClick(QObject*) {}

// Appends "name.text;" for each named edit and "name.checked;" for each named check box, such as
// "edNote1.text;chkNoteEPPrint.checked;". Only the groups' direct children are listed, and unnamed
// ones are skipped.
void TfrmBaseRpt::ListSchemeFields() {
    TfrmBaseOpt::ListSchemeFields();
    for (const char* group : {"grpNote", "grpSignIn"}) {
        auto* box = AsWinControl(FindComponent(QString::fromLatin1(group)));
        if (!box) continue;
        for (Control* child : box->ChildControls()) {
            QObject* c = child->self();
            const QString name = child->GetName().trimmed();
            if (name.isEmpty()) continue;
            if (qobject_cast<TCustomEdit*>(c)) FSchemeFields += name + QStringLiteral(".text;");
            else if (qobject_cast<TCheckBox*>(c) || qobject_cast<TBitCheckBox*>(c)) FSchemeFields += name + QStringLiteral(".checked;");
        }
    }
}
