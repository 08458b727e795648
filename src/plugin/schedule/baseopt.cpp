/*
 * Defines the base option form for jobs that run on the application server. Its layout description
 * is assembled from several pieces, partly generated and partly chosen by edition, and the
 * constructor publishes every handler the description names. FormCreate sets the OK glyph and
 * defaults. InitializeFromHost reads the SQL type and user rights from the server.
 * ArrangeSystemPage puts the system-page controls back to their designed places, and
 * MakeRoomForTitles then adjusts them for the font. The generation-mode radios enable the time
 * panel and recompute the required fields through ComposeRequiredFields and SetRequiredFields,
 * which share the m_composing flag. On OK, the job parameters are collected and sent, the returned
 * key is stored, and the form closes only if FCloseAfterOk is set; the OK menu switches that flag
 * together with the glyph.
 */
#include "plugin/schedule/baseopt.h"

#include "core/oledate.h"
#include "core/platform.h"
#include "dataaccess/socketconnection.h"
#include "plugin/controls/btchkbox.h"
#include "plugin/controls/glyphs.h"
#include "plugin/controls/gspdbtn.h"
#include "plugin/controls/qmradiobutton.h"
#include "plugin/controls/qmspin.h"
#include "runtime/dateutils.h"
#include "runtime/textutils.h"
#include "vcl/buttons.h"
#include "vcl/extctrls.h"
#include "vcl/formreader.h"
#include "vcl/imglist.h"
#include "vcl/mask.h"
#include "vcl/menus.h"
#include "vcl/pagecontrol.h"
#include "vcl/stdctrls.h"

#include <QFontMetrics>

#include <algorithm>
#include <climits>

using namespace qlrp;
using namespace qlrp::vcl;

namespace {

// The generation-time group and the notification switch on the system page; the
// periodic toggle, the OK menu and (current edition) the two glyph holders on the button
// panel. The places are those of the page's arrangement, so the page looks the same
// before it is first shown.
const char* const kHead = R"(inherited frmBaseOpt: TfrmBaseOpt
  inherited pgOption: TExtPageControl
    inherited tsOption2: TTabSheet
      object grpGenTime: TGroupBox
        Left = 8
        Top = 41
        Width = 220
        Height = 115
        Caption = '生成时间'
        TabOrder = 1
        object rdoRealTime: TQmRadioButton
          Left = 5
          Top = 12
          Width = 200
          Height = 15
          Hint = '信息需要立即生成'
          Caption = '实时生成信息'
          TabOrder = 0
          OnClick = rdoQueueClick
        end
        object rdoQueue: TQmRadioButton
          Left = 5
          Top = 28
          Width = 200
          Height = 15
          Hint = '排入工作队列等候运行'
          Caption = '放入工作队列'
          Checked = True
          TabOrder = 1
          OnClick = rdoQueueClick
        end
        object rdoExceptTime: TQmRadioButton
          Left = 5
          Top = 43
          Width = 200
          Height = 15
          Hint = '按设置时间生成报表'
          Caption = '在下列时间生成信息'
          TabOrder = 2
          OnClick = rdoExceptTimeClick
        end
        object pnlTime: TPanel
          Left = 15
          Top = 60
          Width = 200
          Height = 50
          BevelOuter = bvNone
          Enabled = False
          TabOrder = 3
          object edDate: TMaskEdit
            Left = 1
            Top = 1
            Width = 85
            Height = 21
            Hint = '[F2]日期快手'
            TabOrder = 0
            OnEnter = edDateEnter
            OnExit = edDateExit
          end
          object btnDate: TF2Button
            Left = 88
            Top = 0
            Width = 23
            Height = 23
            Hint = '日期快手'
            GlyphIndex = 9
            F2Control = edDate
          end
)";

// The three parts of the run time, each a spin edit with its unit label beside it.
QString timeParts() {
    // One row per time part: the spin edit's name, its label's name, the edit's left, the label's
    // left, the maximum value and the unit caption. The lefts must match the ones
    // ArrangeSystemPage uses.
    const struct {
        const char* edit;
        const char* label;
        int left, labelLeft, max;
        const char* unit;
    } parts[] = {{"edHour", "lblHour", 1, 36, 23, "时"}, {"edMin", "lblMin", 64, 100, 59, "分"}, {"edSec", "lblSec", 130, 165, 59, "秒"}};
    QString s;
    // Tab orders count from 1 up. For example, hours become edHour with Left 1, MaxValue 23 and
    // TabOrder 1, beside lblHour at Left 36. Placeholder %3 is used twice, so the unit appears
    // both in the hint and in the label caption.
    int order = 1;
    for (const auto& p : parts)
        s += QStringLiteral("          object %1: TQmSpinEdit\n            Left = %2\n            Top = 27\n            Width = 34\n"
                            "            Height = 22\n            Hint = '时间: %3'\n            MaxLength = 2\n            MaxValue = %4\n"
                            "            MinValue = 0\n            TabOrder = %5\n            Value = 0\n          end\n"
                            "          object %6: TLabel\n            Left = %7\n            Top = 32\n            Caption = '%3'\n          end\n")
                 .arg(QLatin1String(p.edit), QString::number(p.left), QString::fromUtf8(p.unit), QString::number(p.max),
                      QString::number(order++), QLatin1String(p.label), QString::number(p.labelLeft));
    // The two ends close pnlTime and grpGenTime, which kHead leaves open, so this text must follow
    // kHead directly.
    return s + QStringLiteral("        end\n      end\n");
}

#ifndef QLRP_EARLIER_EDITION
// The notification switch; the earlier group stays on the form, hidden and never read.
const char* const kNotification = R"(      object chkNotify: TBitCheckBox
        Left = 10
        Top = 162
        Width = 97
        Height = 17
        Caption = '完成后通知'
        TabOrder = 2
        OnClick = chkNotifyClick
      end
      object btnNotify: TF2Button
        Left = 108
        Top = 156
        Width = 23
        Height = 23
        Hint = '选择需要通知的用户'
        Enabled = False
        GlyphIndex = 39
        OnClick = btnNotifyClick
      end
      object grpAlarm: TGroupBox
        Left = 8
        Top = 160
        Width = 220
        Height = 40
        Caption = '通知方式'
        TabOrder = 3
        Visible = False
)";
#else
// The earlier notification: a message in the system, a pager call, or both.
const char* const kNotification = R"(      object grpAlarm: TGroupBox
        Left = 8
        Top = 160
        Width = 220
        Height = 40
        Caption = '通知方式'
        TabOrder = 2
)";
#endif

// The first two ends close grpAlarm, which either edition of kNotification opens, then the system
// page and the page control. Panel1 is left open for kHolders and is closed by kTail.
const char* const kAlarmBoxes = R"(        object chkAlarm: TBitCheckBox
          Left = 8
          Top = 16
          Width = 100
          Height = 17
          Caption = '显示讯息'
          TabOrder = 0
        end
        object chkQmPager: TBitCheckBox
          Left = 112
          Top = 16
          Width = 100
          Height = 17
          Caption = 'B.B.CALL'
          TabOrder = 1
        end
      end
    end
  end
  inherited Panel1: TPanel
    inherited btnOk: TBitBtn
      Left = 293
      Anchors = [akTop, akRight]
    end
    inherited btnCancel: TBitBtn
      Anchors = [akTop, akRight]
    end
    object btnPeriod: TSpeedButton
      Left = 8
      Top = 9
      Width = 65
      Height = 27
      Hint = '周期性工作设置'
      AllowAllUp = True
      GroupIndex = 2
      Caption = '周期性'
      Enabled = False
    end
    object btnSpd: TSpeedButton
      Left = 382
      Top = 9
      Width = 16
      Height = 27
      Anchors = [akTop, akRight]
      Caption = '▾'
      Visible = False
      OnClick = btnSpdClick
    end
)";

#ifndef QLRP_EARLIER_EDITION
// Hidden buttons that only carry the two OK glyphs; SetOkGlyph copies from them.
const char* const kHolders = R"(    object btnOK01: TBitBtn
      Left = 200
      Top = 9
      Width = 75
      Height = 27
      Caption = '确定'
      TabOrder = 3
      Visible = False
    end
    object btnOK02: TBitBtn
      Left = 200
      Top = 9
      Width = 75
      Height = 27
      Caption = '确定'
      TabOrder = 4
      Visible = False
      OnClick = btnOkClick
    end
)";
#else
// Empty, so the concatenation below keeps the same shape in both editions.
const char* const kHolders = "";
#endif

// Closes Panel1 and adds the OK drop-down menu. Its item handlers are published in the
// constructor.
const char* const kTail = R"(  end
  object pmOKExit: TPopupMenu
    Images = ImageList1
    Left = 120
    Top = 152
    object miOKExit: TMenuItem
      Caption = '处理后直接退出作业(&C)'
      ImageIndex = 5
      OnClick = miOKExitClick
    end
    object miOKNoExit: TMenuItem
      Caption = '处理后并不退出作业(&B)'
      ImageIndex = 6
      OnClick = miOKNoExitClick
    end
  end
end
)";

const bool kRegistered = [] {
    // The pieces only nest correctly in this order.
    RegisterFormDescription(QStringLiteral("TfrmBaseOpt"),
                            QString::fromUtf8(kHead) + timeParts() + QString::fromUtf8(kNotification) + QString::fromUtf8(kAlarmBoxes) +
                                QString::fromUtf8(kHolders) + QString::fromUtf8(kTail));
    return true;
}();

// False when the component is missing or has no Checked property, since an invalid QVariant
// converts to false.
bool checked(const TfrmBaseOpt* f, const char* name) {
    QObject* c = f->FindComponent(QString::fromLatin1(name));
    return c && c->property("Checked").toBool();
}

// Returns 0 when the spin edit is missing.
int spinValue(const TfrmBaseOpt* f, const char* name) {
    QObject* c = f->FindComponent(QString::fromLatin1(name));
    return c ? c->property("Value").toInt() : 0;
}

// The page a control stands on: its parents up to a page, or nothing when the form
// comes first.
QObject* pageOf(QObject* c) {
    // Starts at the parent, so a tab sheet passed in is not its own page. A control placed
    // directly on the form yields null.
    for (QObject* p = c ? c->parent() : nullptr; p; p = p->parent()) {
        if (qobject_cast<TTabSheet*>(p)) return p;
        if (qobject_cast<TForm*>(p)) return nullptr;
    }
    return nullptr;
}

}  // namespace

// A negative Width or Height keeps the control's current size. A name that finds no control does
// nothing.
void TfrmBaseOpt::PlaceControl(const QString& Name, int Left, int Top, int Width, int Height) {
    if (Control* c = AsControl(FindComponent(Name)))
        c->SetBounds(Left, Top, Width < 0 ? c->GetWidth() : Width, Height < 0 ? c->GetHeight() : Height);
}

void TfrmBaseOpt::SetControlTabOrder(const QString& Name, int Order) {
    // Only windowed controls get a tab order; other components are skipped.
    if (WinControl* w = AsWinControl(FindComponent(Name))) w->SetTabOrder(Order);
}

void TfrmBaseOpt::MakeRoomForTitles() {
    // The places are the designed ones; a group's title drawn in a taller font than the
    // design knew would run into its first row. Such a group moves its contents down and
    // grows, and what stood below it moves down as far as it must, keeping its gap.
    TTabSheet* page = tsOption2();
    // Without the system page nothing is measured or resized.
    if (!page) return;
    QList<Control*> controls;
    for (Control* c : page->ChildControls())
        if (c->self()->property("Visible").toBool()) controls << c;
    // Sorted by top, so any control that can stand above another comes earlier in the list.
    std::sort(controls.begin(), controls.end(), [](Control* a, Control* b) { return a->GetTop() < b->GetTop(); });
    QList<QRect> designed;
    // Designed rectangles are taken before any move, so the gaps below are measured from the
    // design.
    for (Control* c : controls) designed << c->BoundsRect();
    for (Control* c : controls) {
        auto* group = qobject_cast<TGroupBox*>(c->self());
        if (!group) continue;
        // For example, a font 16 high gives need 14. With a first child at top 12, delta is 2, so
        // every child moves down 2 and the group grows by 2.
        const int need = QFontMetrics(group->font()).height() - 2;
        int first = INT_MAX;
        for (Control* child : group->ChildControls()) first = std::min(first, child->GetTop());
        // A group with no children stays as it is.
        const int delta = first == INT_MAX ? 0 : need - first;
        if (delta <= 0) continue;
        for (Control* child : group->ChildControls()) child->SetTop(child->GetTop() + delta);
        c->SetHeight(c->GetHeight() + delta);
    }
    int bottom = 0;
    int right = 0;
    for (int i = 0; i < controls.size(); ++i) {
        Control* c = controls[i];
        // Compares with every earlier control that stood fully above in the design and overlaps
        // horizontally, and moves c down to keep the designed gap under that control's current
        // bottom. For example, grpGenTime is designed at top 41, height 115, so its bottom() is
        // 155, and chkNotify at 162 has gap 6. If the group grows to 117, chkNotify goes to 41 +
        // 117 + 6 = 164. Controls only ever move down.
        for (int j = 0; j < i; ++j) {
            const QRect was = designed[j];
            const QRect mine = designed[i];
            const bool under = mine.top() > was.bottom() && mine.left() <= was.right() && mine.right() >= was.left();
            if (!under) continue;
            const int top = controls[j]->GetTop() + controls[j]->GetHeight() + (mine.top() - was.bottom() - 1);
            if (c->GetTop() < top) c->SetTop(top);
        }
        // Extents are taken after the moves, so they include any growth.
        bottom = std::max(bottom, c->GetTop() + c->GetHeight());
        right = std::max(right, c->GetLeft() + c->GetWidth());
    }
    // Nothing on the page may be cut off at its right or lower edge.
    const int wider = right + 4 - page->width();
    const int higher = bottom + 4 - page->height();
    if (wider > 0) SetWidth(GetWidth() + wider);
    if (higher > 0) SetHeight(GetHeight() + higher);
}

TfrmBaseOpt::TfrmBaseOpt(QObject* owner) : TfrmBaseGene(owner) {
    // Each name must match an OnClick, OnEnter or OnExit entry in the description.
    PublishMethod(QStringLiteral("rdoQueueClick"), &TfrmBaseOpt::rdoQueueClick);
    PublishMethod(QStringLiteral("rdoExceptTimeClick"), &TfrmBaseOpt::rdoExceptTimeClick);
    PublishMethod(QStringLiteral("edDateEnter"), &TfrmBaseOpt::edDateEnter);
    PublishMethod(QStringLiteral("edDateExit"), &TfrmBaseOpt::edDateExit);
    PublishMethod(QStringLiteral("btnSpdClick"), &TfrmBaseOpt::btnSpdClick);
    PublishMethod(QStringLiteral("miOKExitClick"), &TfrmBaseOpt::miOKExitClick);
    PublishMethod(QStringLiteral("miOKNoExitClick"), &TfrmBaseOpt::miOKNoExitClick);
    PublishMethod(QStringLiteral("chkNotifyClick"), &TfrmBaseOpt::chkNotifyClick);
    PublishMethod(QStringLiteral("btnNotifyClick"), &TfrmBaseOpt::btnNotifyClick);
}

void TfrmBaseOpt::FormCreate(QObject* Sender) {
#ifndef QLRP_EARLIER_EDITION
    // The holders carry the two OK pictures; the base form's creation then gives them
    // their greyed halves like every other button picture.
    // Pictures 6 (stay open) and 5 (close) of the glyph library, as the OK menu's.
    const std::pair<const char*, int> holders[] = {{"btnOK01", 6}, {"btnOK02", 5}};
    // The glyphs are set before the base FormCreate, as the comment above requires.
    for (const auto& [name, id] : holders)
        if (auto* b = FindComponent<TBitBtn>(QString::fromLatin1(name))) b->Glyph()->SetImage(controls::LibraryPicture(id));
#endif
    TfrmBaseGene::FormCreate(Sender);
    // The close glyph matches FCloseAfterOk being true below.
    SetOkGlyph(true);
    if (auto* ed = FindComponent<TMaskEdit>(QStringLiteral("edDate"))) ed->SetText(QString());
    // Stays 0 until InitializeFromHost reads it from the server.
    FSQLType = 0;
    FCloseAfterOk = true;
}

void TfrmBaseOpt::SetOkGlyph(bool Close) {
    TBitBtn* ok = btnOk();
    if (!ok) return;
#ifndef QLRP_EARLIER_EDITION
    // Close selects btnOK02, which holds picture 5, and otherwise btnOK01 with picture 6. The
    // glyph count is copied too, so the greyed half is used.
    if (auto* holder = FindComponent<TBitBtn>(QString::fromLatin1(Close ? "btnOK02" : "btnOK01"))) {
        ok->SetGlyph(holder->Glyph());
        ok->SetNumGlyphs(holder->GetNumGlyphs());
    }
#else
    // The earlier form takes the pictures of its menu items from the image list.
    auto* images = FindComponent<TImageList>(QStringLiteral("ImageList1"));
    TBitmap picture;
    // The indices 5 and 6 are the ones the menu items use as ImageIndex.
    if (images && images->GetBitmap(Close ? 5 : 6, &picture)) ok->SetGlyph(&picture);
#endif
}

void TfrmBaseOpt::FormShow(QObject* Sender) {
    TfrmBaseGene::FormShow(Sender);
    TBitBtn* ok = btnOk();
    auto* spd = FindComponent<TSpeedButton>(QStringLiteral("btnSpd"));
    if (!ok || !spd) return;
    spd->SetVisible(true);
    // btnSpd is hidden in the description and shown only here. It is placed right after OK with
    // the same top and height, so it looks attached to the OK button.
    spd->SetBounds(ok->GetLeft() + ok->GetWidth(), ok->GetTop(), spd->GetWidth(), ok->GetHeight());
}

void TfrmBaseOpt::btnCancelClick(QObject* Sender) {
    // Set before closing: the closed form may be gone by the time the call returns.
    FResultCode = 2;
    TfrmBaseGene::btnCancelClick(Sender);
}

void TfrmBaseOpt::DefineProgram() {
    TfrmBaseGene::DefineProgram();
    // The timing dates go in front of the print date the frame registered.
    SetDateFields(QStringLiteral("edDate,meStartDate,meEndDate,") + FDateFields);
    // FillEnvironment writes environment slots up to index 12.
    FEnvCount = 12;
    FHostServices = 4;
}

void TfrmBaseOpt::PrepareConnection(TSocketConnection* Connection) {
    TfrmBaseGene::PrepareConnection(Connection);
    // Assigned after the base call, so this server name is the one the connection keeps.
    Connection->ServerName = QString::fromLatin1(kAppServerName);
}

bool TfrmBaseOpt::IsPeriodDown() const {
    QObject* period = FindComponent(QStringLiteral("btnPeriod"));
    // False when the periodic toggle is missing.
    return period && period->property("Down").toBool();
}

bool TfrmBaseOpt::InitializeFromHost(const Variant& Params) {
    bool result = TfrmBaseGene::InitializeFromHost(Params);
    // When the base fails, none of the setup runs, but FNotifyXml is still cleared below.
    if (result) {
        try {
            if (auto* ed = FindComponent<TMaskEdit>(QStringLiteral("edDate"))) ed->SetText(QString());
            if (DispatchPtr server = FAppServer.toDispatch()) FSQLType = server->callv(QStringLiteral("SQLType")).toInt();
            LoadUserRights();
            // The form is shown only when it is not running as a library file.
            if (!IsLibraryFile()) SetVisible(true);
            // With more than two pages, the last page's tab is visible only while the periodic
            // toggle is down.
            if (TPageControl* pg = pgOption(); pg && pg->PageCount() > 2)
                if (TTabSheet* last = pg->Pages(pg->PageCount() - 1)) last->SetTabVisible(IsPeriodDown());
        } catch (const std::exception& e) {
            // Any exception is reported as an error and makes the initialization fail.
            AddPlainError(QString::fromUtf8(e.what()));
            result = false;
        }
    }
    FNotifyXml.clear();
    return result;
}

void TfrmBaseOpt::LoadUserRights() {
    DispatchPtr server = FAppServer.toDispatch();
    if (!server) return;
    // Asks for rights with the database name, user, program code and an empty fourth argument.
    // Without a server the rights stay as they were.
    const Variant packet =
        server->callv(QStringLiteral("GetPower"), Variant::arrayOf({FDbName, FUserID, FProgramCode, QString()}));
    ApplyRights(packet);
}

void TfrmBaseOpt::ArrangeSystemPage() {
    TfrmBaseGene::ArrangeSystemPage();
    // Only grows the form, to at least 340 by 275.
    if (GetWidth() < 340) SetWidth(340);
    if (GetHeight() < 275) SetHeight(275);
    SetControlTabOrder(QStringLiteral("edPrintDate"), 0);
    // The places and tab orders repeat the description, so re-arranging after the base layout
    // restores the design.
    PlaceControl(QStringLiteral("grpGenTime"), 8, 41, 220, 115);
    SetControlTabOrder(QStringLiteral("grpGenTime"), 1);
    const char* const radios[] = {"rdoRealTime", "rdoQueue", "rdoExceptTime"};
    const int tops[] = {12, 28, 43};
    for (int i = 0; i < 3; ++i) {
        PlaceControl(QString::fromLatin1(radios[i]), 5, tops[i]);
        SetControlTabOrder(QString::fromLatin1(radios[i]), i);
    }
    PlaceControl(QStringLiteral("pnlTime"), 15, 60, 200, 50);
    PlaceControl(QStringLiteral("edDate"), 1, 1);
    if (auto* b = FindComponent<TF2Button>(QStringLiteral("btnDate"))) b->Align();
    const char* const parts[] = {"edHour", "edMin", "edSec"};
    const char* const labels[] = {"lblHour", "lblMin", "lblSec"};
    const int lefts[] = {1, 64, 130};
    const int labelLefts[] = {36, 100, 165};
    for (int i = 0; i < 3; ++i) {
        PlaceControl(QString::fromLatin1(parts[i]), lefts[i], 27);
        PlaceControl(QString::fromLatin1(labels[i]), labelLefts[i], 32);
    }
    PlaceControl(QStringLiteral("chkNotify"), 10, 162);
    SetControlTabOrder(QStringLiteral("chkNotify"), 2);
    // The button moves to 160 when the UI code page is "437", and stays at 108 otherwise.
    PlaceControl(QStringLiteral("btnNotify"), GetUICodePage() == QLatin1String("437") ? 160 : 108, 156);
#ifdef QLRP_EARLIER_EDITION
    PlaceControl(QStringLiteral("grpAlarm"), 8, 160);
    SetControlTabOrder(QStringLiteral("grpAlarm"), 2);
#endif
    // The report form arranges further and makes the room itself.
    if (metaObject() == &TfrmBaseOpt::staticMetaObject) MakeRoomForTitles();
}

// ---- Generation mode and required fields ------------------------------------------------------

void TfrmBaseOpt::rdoQueueClick(QObject*) {
    // Also handles rdoRealTime, which names this same method in the description. Clearing the time
    // requirement drops edDate from the required fields.
    if (auto* p = FindComponent<TPanel>(QStringLiteral("pnlTime"))) p->SetEnabled(false);
    FRequiredTime.clear();
    ComposeRequiredFields(false);
}

void TfrmBaseOpt::rdoExceptTimeClick(QObject*) {
    if (auto* p = FindComponent<TPanel>(QStringLiteral("pnlTime"))) p->SetEnabled(true);
    FRequiredTime = QStringLiteral("edDate");
    // With the periodic toggle down, the cycle and range requirements are joined in. Otherwise
    // edDate alone is passed, and SetRequiredFields adds the entries it keeps.
    if (IsPeriodDown()) ComposeRequiredFields(false);
    else SetRequiredFields(FRequiredTime);
}

void TfrmBaseOpt::edDateEnter(QObject*) {}
void TfrmBaseOpt::edDateExit(QObject*) {}

void TfrmBaseOpt::ComposeRequiredFields(bool WithBase) {
    QStringList parts;
    // The order is base (only when asked), cycle, range, time, and empty parts are skipped. For
    // example, cycle "edA" and time "edDate" give "edA,edDate".
    for (const QString* p : {WithBase ? &FRequiredBase : nullptr, &FRequiredCycle, &FRequiredRange, &FRequiredTime})
        if (p && !p->isEmpty()) parts << *p;
    // The flag tells SetRequiredFields which entries to carry over, so it must surround the call.
    m_composing = true;
    SetRequiredFields(parts.join(QLatin1Char(',')));
    m_composing = false;
}

void TfrmBaseOpt::SetRequiredFields(const QString& List) {
    // The system and periodic pages are this form's; what the module made required
    // elsewhere survives a change of the generation mode.
    QObject* systemPage = tsOption2();
    QObject* periodicPage = FindComponent(QStringLiteral("tsPeriodOption"));
    QString collected;
    // Matches the part before any ';' of each comma entry, ignoring case.
    auto standsIn = [](const QString& name, const QString& text) {
        for (const QString& e : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (e.section(QLatin1Char(';'), 0, 0).trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (const QString& entry : FRequiredFields.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(';'), 0, 0).trimmed();
        // Entries already present in the list or already collected are skipped, so nothing appears
        // twice.
        if (name.isEmpty() || standsIn(name, List + QLatin1Char(',') + collected)) continue;
        QObject* c = FindComponent(name);
        if (!c || !AsWinControl(c)) continue;
        QObject* page = pageOf(c);
        const bool ours = page && (page == systemPage || page == periodicPage);
        // While composing, entries from other pages are kept together with their ';' suffix. For
        // example, List "edDate" and entry "edCust;1" on another page give "edDate,edCust;1".
        // Outside composing, only entries on the system or periodic page are kept, by name alone.
        if (m_composing && !ours) {
            collected += QLatin1Char(',') + name;
            const QString second = entry.section(QLatin1Char(';'), 1, 1);
            if (!second.isEmpty()) collected += QLatin1Char(';') + second;
        } else if (!m_composing && ours) {
            collected += QLatin1Char(',') + name;
        }
    }
    QString list = List + collected;
    // Removes the leading comma left when List was empty.
    if (list.startsWith(QLatin1Char(','))) list.remove(0, 1);
    TfrmBaseGene::SetRequiredFields(list);
}

void TfrmBaseOpt::F2Lookup(int Key, QObject* Control) {
    TfrmBaseGene::F2Lookup(Key, Control);
    auto* edit = qobject_cast<TCustomEdit*>(Control);
    if (!edit) return;
    const QString name = edit->GetName();
    // Only the three timing date edits get the date picker; other controls are left to the base
    // handling.
    if (name != QLatin1String("edDate") && name != QLatin1String("meStartDate") && name != QLatin1String("meEndDate")) return;
    QString result;
    PickDate(edit->GetText(), result);
    edit->SetText(result);
}

QString TfrmBaseOpt::GetComputerNameText() const {
    // Cut to 15 characters; an empty name becomes "Unknown".
    const QString name = platform::computerName().left(15);
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

// ---- OK variants ----------------------------------------------------------------------------------

void TfrmBaseOpt::btnSpdClick(QObject*) {
    TBitBtn* ok = btnOk();
    auto* menu = FindComponent<TPopupMenu>(QStringLiteral("pmOKExit"));
    if (!ok || !menu) return;
    // Opens the menu at the OK button's lower-left corner, converted to screen coordinates.
    const QPoint at = ok->ClientToScreen(QPoint(0, ok->GetHeight()));
    menu->Popup(at.x(), at.y(), ok);
}

void TfrmBaseOpt::miOKExitClick(QObject*) {
    // Glyph and flag are set before clicking, so btnOkClick sees the new FCloseAfterOk.
    SetOkGlyph(true);
    FCloseAfterOk = true;
    if (TBitBtn* ok = btnOk()) ok->Click();
}

void TfrmBaseOpt::miOKNoExitClick(QObject*) {
    // Same as above, but the form stays open after the request is sent.
    SetOkGlyph(false);
    FCloseAfterOk = false;
    if (TBitBtn* ok = btnOk()) ok->Click();
}

// ---- Notification ---------------------------------------------------------------------------------

QString TfrmBaseOpt::DefaultNotifyXml(const QString& UserID) {
    // The user id is escaped, so quotes or ampersands cannot break the ID attribute.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"%1\" Name=\"\" Type=\"5\" Msg=\"YNN\"/></Root>")
        .arg(UserID.toHtmlEscaped());
}

void TfrmBaseOpt::chkNotifyClick(QObject*) {
    // The receivers button follows the checkbox. The default list is built only the first time,
    // and unchecking keeps it, because FillEnvironment sends nothing while unchecked.
    const bool on = checked(this, "chkNotify");
    if (auto* b = FindComponent<TF2Button>(QStringLiteral("btnNotify"))) b->SetEnabled(on);
    if (on && FNotifyXml.isEmpty()) FNotifyXml = DefaultNotifyXml(FUserID);
}

void TfrmBaseOpt::btnNotifyClick(QObject*) {
    // The portal settings decide where the receivers come from; the receivers dialog
    // that edits the list is not part of this form yet, so the list keeps the user.
    const std::pair<const char*, QString*> settings[] = {{"StartupPortal", &FStartupPortal}, {"Portal WS", &FPortalAddress}};
    for (const auto& [name, field] : settings) {
        try {
            Variant r;
            ReadCounter(QStringLiteral("SimpleSQL"),
                        Variant::arrayOf({QStringLiteral("SELECT MA003 FROM QMRINTMA WHERE MA001='%1' ").arg(QLatin1String(name)),
                                          QStringLiteral("MA003")}),
                        r);
            // An empty result leaves the setting unchanged.
            if (!r.isArray() || r.elementCount() == 0) continue;
            // A two-dimensional result gives its first cell. A one-dimensional one gives its first
            // element, which is unwrapped once more if it is itself an array.
            Variant row = r.dimCount() == 2 ? r.at(r.lowBound(1), r.lowBound(2)) : r[r.lowBound(1)];
            if (row.isArray() && row.elementCount() > 0) row = row[row.lowBound(1)];
            *field = row.toString();
        } catch (const std::exception& e) {
            // A failure is reported, and the loop still goes on to the next setting.
            AddPlainError(QString::fromUtf8(e.what()));
        }
    }
}

// ---- Environment ----------------------------------------------------------------------------------

bool TfrmBaseOpt::FillEnvironment(Variant& Env, int Count) {
    if (!TfrmBaseGene::FillEnvironment(Env, Count)) return false;
    // Every text below is built and read in the user's own date style: the process's
    // date settings belong to the host and stay as they are.
    if (IsPeriodDown()) Env[9] = FProgramKind.toLower();
    // Defaults to now; only the timed mode replaces it.
    Env[11] = Variant::fromDate(oledate::now());
    // The mode codes are 0 for queue, 1 for real time and 2 for a set time.
    if (checked(this, "rdoQueue")) {
        Env[10] = 0;
    } else if (checked(this, "rdoRealTime")) {
        Env[10] = 1;
    } else {
        Env[10] = 2;
        auto* ed = FindComponent<TMaskEdit>(QStringLiteral("edDate"));
        const double day = ed ? ParseDateByStyle(ed->GetText().trimmed(), FDateStyle, FDateSeparator) : 0;
        const int hour = spinValue(this, "edHour");
        const int minute = spinValue(this, "edMin");
        const int second = spinValue(this, "edSec");
        // A day of 0 or less counts as an invalid date. The mode is reset to 0 before failing, so
        // no half-filled timed request remains.
        if (day <= 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
            Env[10] = 0;
            ShowMessageCode(QStringLiteral("E;000005;") + GetMessageText(QStringLiteral("I"), QStringLiteral("000009")) +
                            GetMessageText(QStringLiteral("I"), QStringLiteral("000010")));
            return false;
        }
        // The time is added as a fraction of a day. For example, day 100 at 13:30:00 gives 48600 /
        // 86400 = 0.5625, so 100.5625.
        Env[11] = Variant::fromDate(day + (hour * 3600 + minute * 60 + second) / 86400.0);
    }
#ifndef QLRP_EARLIER_EDITION
    Env[12] = checked(this, "chkNotify") ? FNotifyXml : QString();
#else
    // The value is 1 plus 1 for the message plus 2 for the pager, so both checked give 4.
    Env[12] = 1 + (checked(this, "chkAlarm") ? 1 : 0) + (checked(this, "chkQmPager") ? 2 : 0);
#endif
    return true;
}

// ---- Background processing ------------------------------------------------------------------------

QString TfrmBaseOpt::SendRequest(QString& error) {
    // Returns the server's key, or "ERROR" with the reason in error.
    error.clear();
    DispatchPtr server = FAppServer.toDispatch();
    QString key;
    try {
        // A missing server goes through the same error path as a failed call.
        if (!server) throw AutomationError(QStringLiteral("no application server"));
        key = server->callv(QStringLiteral("Request"), VarToWideCP(FJobParams, 936)).toString();
    } catch (const std::exception& e) {
        key = QStringLiteral("ERROR");
        error = QString::fromUtf8(e.what());
    }
    // A blank key is treated the same as "ERROR", in any letter case.
    if (key.compare(QLatin1String("ERROR"), Qt::CaseInsensitive) == 0 || key.trimmed().isEmpty()) {
        // The server's own words when it can still give them; the failed call's otherwise.
        try {
            if (server) {
                const QString told = server->get(QStringLiteral("ErrorDescript")).toString();
                // A non-empty server description replaces the exception text, and failures while
                // reading it are ignored.
                if (!told.isEmpty()) error = told;
            }
        } catch (const std::exception&) {
        }
        return QStringLiteral("ERROR");
    }
    return key;
}

void TfrmBaseOpt::btnOkClick(QObject* Sender) {
    TfrmBaseGene::btnOkClick(Sender);
    // When collecting the parameters fails, nothing is sent; any message is left to
    // CollectJobParams.
    if (!CollectJobParams()) return;
    QString error;
    const QString key = SendRequest(error);
    if (key == QLatin1String("ERROR")) {
        ShowMessageCode(QStringLiteral("E;000013;") + error);
        return;
    }
    // FShowDoneMessage picks between the plain message code and its minus-signed form, with the
    // key appended.
    ShowMessageCode((FShowDoneMessage ? QStringLiteral("I;000004;") : QStringLiteral("I;-000004;")) + key);
    // The result is stored before Close, so it is in place even when the form closes.
    FResultCode = 1;
    FResultData = key;
    if (FCloseAfterOk) Close();
}
