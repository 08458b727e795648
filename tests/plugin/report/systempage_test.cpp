// The system page as the clerk finds it: every option in its place and order, the
// report's defaults from the ERP, footer and sign-off codes checked against the
// company's list, the output choice that never goes empty, and the rules the company's
// settings make for date styles and the web report.

#include "pluginfixture.h"

#include "plugin/controls/btchkbox.h"
#include "plugin/controls/gspdbtn.h"
#include "plugin/controls/qmradiobutton.h"
#include "vcl/buttons.h"
#include "vcl/mask.h"
#include "vcl/pagecontrol.h"

#include <QApplication>
#include <QFontMetrics>
#include <QAbstractItemView>
#include <QSqlError>
#include <QSqlQuery>

using namespace qlrp;
using namespace qlrp::test;
using namespace qlrp::vcl;

class SystemPage : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        f->pgOption()->SetActivePageIndex(1);
        QApplication::processEvents();
    }
    QString text(const char* name) { return c<TCustomEdit>(name)->GetText(); }
    // Leaves a code edit as the user does: in, typed, out.
    void typeCode(const char* name, const QString& code) {
        auto* e = c<TCustomEdit>(name);
        e->SetFocus();
        QApplication::processEvents();
        e->SetText(code);
        f->edPrintDate()->SetFocus();
        QApplication::processEvents();
    }
    // Sets a system setting of the demo company, through a connection of its own: the
    // host reads the ERP database read-only.
    void setSysInfo(const char* name, const char* value) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sysinfo_writer"));
            db.setDatabaseName(s_dir->file(QStringLiteral("Data/erp.sqlite3")));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE ERP_SYSINFO SET INFO_VALUE = ? WHERE INFO_NAME = ?"));
            q.addBindValue(QString::fromLatin1(value));
            q.addBindValue(QString::fromLatin1(name));
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("sysinfo_writer"));
    }
};

// Every option stands where the clerk expects it, the groups in the tab order of the
// page, and nothing on the page covers anything else.
TEST_F(SystemPage, OptionsStandInPlaceAndOrder) {
    EXPECT_GE(f->GetWidth(), 585);
    EXPECT_GE(f->GetHeight(), 460);
    struct Place {
        const char* name;
        int left, top, width, height;  // -1: not fixed
    };
    const Place places[] = {
        {"lblToday", 8, 9, -1, -1},       {"edPrintDate", 70, 5, 75, -1},   {"lblDateType", 224, 9, -1, -1},
        {"cboDateType", 280, 5, -1, -1},  {"grpGenTime", 8, 31, 225, 115},  {"rdoRealTime", 5, 12, -1, -1},
        {"rdoQueue", 5, 28, -1, -1},      {"rdoExceptTime", 5, 43, -1, -1}, {"pnlTime", 15, 60, 200, 50},
        {"edDate", 1, 1, -1, -1},         {"edHour", 1, 27, -1, -1},        {"edMin", 64, 27, -1, -1},
        {"edSec", 130, 27, -1, -1},       {"lblHour", 36, 32, -1, -1},      {"lblSec", 165, 32, -1, -1},
        {"grpGenType", 242, 31, 146, 62}, {"chkView", 8, 13, -1, -1},       {"chkHTML", 8, 28, -1, -1},
        {"chkDirectPrint", 8, 43, -1, -1}, {"grpNote", 8, 152, 420, 99},    {"grpSignIn", 8, 256, 420, 99},
        {"edNoteID", 53, 12, 65, -1},     {"edNote1", 53, 34, 365, -1},     {"edNote3", 53, 74, 365, -1},
        {"edSignInID", 53, 12, 65, -1},   {"edSignIn2", 53, 54, 365, -1},   {"chkNoteEPPrint", 148, -1, -1, -1},
#ifndef QLRP_EARLIER_EDITION
        {"chkNotify", 241, 120, -1, -1},  {"btnNotify", 350, 116, -1, -1},
#endif
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        Control* ctl = AsControl(c(p.name));
        ASSERT_TRUE(ctl);
        if (p.left >= 0) EXPECT_EQ(ctl->GetLeft(), p.left);
        if (p.width >= 0) EXPECT_EQ(ctl->GetWidth(), p.width);
        // The top row stands as designed; below it, and inside groups, things move down
        // (and groups grow) only as far as a taller title font needs.
        const bool topRow = p.top >= 0 && p.top <= 31 && ctl->GetParent() == f->tsOption2();
        if (topRow) EXPECT_EQ(ctl->GetTop(), p.top);
        else if (p.top >= 0) EXPECT_GE(ctl->GetTop(), p.top);
        if (p.height >= 0) EXPECT_GE(ctl->GetHeight(), p.height);
    }
    for (const char* g : {"grpGenTime", "grpGenType", "grpNote", "grpSignIn", "grpAlarm"}) {
        auto* group = c<TGroupBox>(g);
        if (!group || !group->isVisible()) continue;
        for (Control* child : group->ChildControls())
            EXPECT_GE(child->GetTop(), QFontMetrics(group->font()).height() - 2) << child->GetName().toStdString() << " under the title of " << g;
    }

    QStringList order;
    QList<WinControl*> tabs;
    f->tsOption2()->GetTabOrderList(tabs);
    for (WinControl* w : tabs)
        if (w->GetParent() == f->tsOption2() && w->self()->property("Visible").toBool()) order << w->GetName();
#ifndef QLRP_EARLIER_EDITION
    EXPECT_EQ(order.join(','), "edPrintDate,cboDateType,grpGenTime,grpGenType,chkNotify,grpNote,grpSignIn");
#else
    EXPECT_EQ(order.join(','), "edPrintDate,cboDateType,grpGenTime,grpGenType,grpAlarm,grpNote,grpSignIn");
#endif

    // Siblings that show never overlap, on the page and inside each group.
    QList<QWidget*> containers{f->tsOption2()};
    for (const char* g : {"grpGenTime", "pnlTime", "grpGenType", "grpNote", "grpSignIn", "grpAlarm", "Panel1"})
        if (auto* w = c<QWidget>(g); w && w->isVisible()) containers << w;
    for (QWidget* parent : containers) {
        QList<QWidget*> kids;
        for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && !w->objectName().isEmpty()) kids << w;
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j)
                EXPECT_FALSE(kids[i]->geometry().intersects(kids[j]->geometry()))
                    << kids[i]->objectName().toStdString() << " overlaps " << kids[j]->objectName().toStdString();
    }

    // Edition differences of the page and the buttons.
#ifndef QLRP_EARLIER_EDITION
    EXPECT_TRUE(c<QWidget>("chkNotify")->isVisible());
    EXPECT_FALSE(c<QWidget>("grpAlarm")->isVisible());
    EXPECT_TRUE(c<QWidget>("btnWebDesign")->isVisible());
    EXPECT_EQ(AsControl(c("btnWebDesign"))->GetLeft(), AsControl(c("btnPeriod"))->GetLeft() + AsControl(c("btnPeriod"))->GetWidth() + 15);
    EXPECT_TRUE(c("btnOK01") && c("btnOK02"));
#else
    EXPECT_EQ(c("chkNotify"), nullptr);
    EXPECT_TRUE(c<QWidget>("grpAlarm")->isVisible());
    EXPECT_EQ(c("btnWebDesign"), nullptr);
    EXPECT_EQ(c("btnOK01"), nullptr);
#endif
    EXPECT_EQ(f->btnOk()->GetCaption(), QStringLiteral("后台处理"));
    // The arrow of the OK menu sits right of OK, as high as it.
    auto* spd = c<TSpeedButton>("btnSpd");
    EXPECT_TRUE(spd->isVisible());
    EXPECT_EQ(spd->GetLeft(), f->btnOk()->GetLeft() + f->btnOk()->GetWidth());
    EXPECT_EQ(spd->GetHeight(), f->btnOk()->GetHeight());
}

// The report's defaults: the footer the clerk may change, the sign-off fixed read-only;
// the date style the company uses; query and design next to the in-process server.
TEST_F(SystemPage, ProgramDefaultsFromTheReportSettings) {
    EXPECT_EQ(text("edNoteID"), "F01");
    EXPECT_EQ(text("edNote2"), QStringLiteral("本报表仅供内部使用, 请勿外传"));
    EXPECT_TRUE(AsControl(c("btnNote"))->GetEnabled());
    EXPECT_FALSE(c<TCustomEdit>("edNote1")->isReadOnly());
    EXPECT_EQ(text("edSignInID"), "S01");
    EXPECT_EQ(text("edSignIn1"), QStringLiteral("制表:"));
    EXPECT_FALSE(AsControl(c("btnSignIn"))->GetEnabled());
    for (const char* e : {"edSignInID", "edSignIn1", "edSignIn2", "edSignIn3"}) EXPECT_TRUE(c<TCustomEdit>(e)->isReadOnly()) << e;
    EXPECT_EQ(c<TComboBox>("cboDateType")->GetItemIndex(), 0);
    EXPECT_EQ(c<TComboBox>("cboDateType")->Items()->Count(), 5);
    EXPECT_TRUE(AsControl(c("btnQuery"))->GetEnabled());
    EXPECT_TRUE(AsControl(c("btnDesign"))->GetEnabled());
    EXPECT_TRUE(c<TQmRadioButton>("rdoQueue")->GetChecked());
    EXPECT_FALSE(AsControl(c("pnlTime"))->GetEnabled());
    EXPECT_EQ(f->FOutputFlags, 1);
}

// A known footer code fills its lines; an unknown one warns with the footer's word, keeps
// the typed code for mending and the focus in the edit; emptying it is accepted.
TEST_F(SystemPage, FooterCodesAreCheckedAgainstTheCompanyList) {
    typeCode("edNoteID", "F02");
    EXPECT_TRUE(m_dialogs.isEmpty()) << m_dialogs.join('\n').toStdString();
    EXPECT_EQ(text("edNote2"), QStringLiteral("经会计师事务所审计"));
    EXPECT_EQ(text("edNote3"), QString());

    typeCode("edNoteID", "ZZ9");
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_TRUE(m_dialogs[0].contains(QStringLiteral("页脚编号 不存在"))) << m_dialogs[0].toStdString();
    EXPECT_EQ(text("edNoteID"), "ZZ9");
    EXPECT_EQ(text("edNote1"), QString());
    EXPECT_EQ(f->GetActiveControl(), c("edNoteID"));
    EXPECT_TRUE(f->FEditError);

    // Leaving again with the refused code warns again; an empty code passes.
    f->RunExitHandler(c("edNoteID"), QStringLiteral("OnExit"));
    EXPECT_EQ(m_dialogs.size(), 2);
    c<TCustomEdit>("edNoteID")->SetText(QString());
    f->RunExitHandler(c("edNoteID"), QStringLiteral("OnExit"));
    EXPECT_EQ(m_dialogs.size(), 2);
    EXPECT_FALSE(f->FEditError);

    // The lookup fills code and lines, and leaving then asks nothing more.
    m_windowHook = [](QDialog& d) {
        if (auto* list = d.findChild<QAbstractItemView*>()) list->setCurrentIndex(list->model()->index(0, 0));
        d.accept();
        return true;
    };
    m_dialogs.clear();
    c<TCustomEdit>("edNoteID")->SetFocus();
    f->F2Lookup(113, c("edNoteID"));
    EXPECT_EQ(text("edNoteID"), "F01");
    EXPECT_EQ(text("edNote1"), QStringLiteral("瑞维精密机械股份有限公司"));
    f->RunExitHandler(c("edNoteID"), QStringLiteral("OnExit"));
    EXPECT_TRUE(m_dialogs.isEmpty());
}

// The output choice follows the boxes, but never becomes empty.
TEST_F(SystemPage, OutputChoiceNeverGoesEmpty) {
    const struct {
        const char* box;
        quint8 flags;
        bool warned;
    } steps[] = {{"chkHTML", 3, false}, {"chkView", 2, false}, {"chkHTML", 2, true}, {"chkView", 1, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.box);
        m_dialogs.clear();
        c<TBitCheckBox>(s.box)->Click();
        EXPECT_EQ(f->FOutputFlags, s.flags);
        EXPECT_EQ(m_dialogs.size(), s.warned ? 1 : 0);
        if (s.warned && !m_dialogs.isEmpty())
            EXPECT_TRUE(m_dialogs[0].contains(QStringLiteral("请至少选择一种报表生成方式"))) << m_dialogs[0].toStdString();
    }
}

// A company without the Republic of China calendar offers three date styles; one that
// switched the web report off shows no web report button.
TEST_F(SystemPage, CompanySettingsTrimTheDateStylesAndTheWebButton) {
    setSysInfo("SYS026", "2");
    setSysInfo("SYS181", "N");
    open();
    setSysInfo("SYS026", "1");
    setSysInfo("SYS181", "Y");
    EXPECT_EQ(c<TComboBox>("cboDateType")->Items()->Count(), 3) << f->SysInfoValue(QStringLiteral("SYS026")).toStdString() << "/" << f->SysInfoValue(QStringLiteral("SYS181")).toStdString();
#ifndef QLRP_EARLIER_EDITION
    EXPECT_FALSE(c<QWidget>("btnWebDesign")->isVisible());
#endif
}

// Generation mode: only the timed mode opens the time panel and makes the date required.
TEST_F(SystemPage, TimedModeOpensTheTimePanel) {
    c<TQmRadioButton>("rdoExceptTime")->SetChecked(true);
    EXPECT_TRUE(AsControl(c("pnlTime"))->GetEnabled());
    EXPECT_EQ(f->FRequiredFields, "edDate");
    c<TQmRadioButton>("rdoRealTime")->SetChecked(true);
    EXPECT_FALSE(AsControl(c("pnlTime"))->GetEnabled());
    EXPECT_EQ(f->FRequiredFields, QString());
}
