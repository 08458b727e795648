// The dialog's own services against the real host objects: messages, field checks,
// date texts in the five styles, required fields, lookups and the currency check.

#include "pluginfixture.h"

#include "core/edition.h"
#include "runtime/errorreport.h"

#include "plugin/controls/qmredit.h"
#include "plugin/controls/selectpnl.h"
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/mask.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace qlrp;
using namespace qlrp::test;

class Form : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        m_ctrl = controller();
        ASSERT_EQ(m_ctrl->Execute(params()), 0);
        f = formOf(m_ctrl.get());
        m_dialogs.clear();
    }
    void TearDown() override {
        m_ctrl.reset();
        PluginTest::TearDown();
    }
    std::unique_ptr<TDLLBaseController> m_ctrl;
    TfrmQLRP44* f = nullptr;
};

TEST_F(Form, MessagesAreRecordedAndShownByKind) {
    f->ShowMessageCode(QStringLiteral("E;000015"));
    f->ShowMessageCode(QStringLiteral("E;000015"));
    f->ShowMessageCode(QStringLiteral("E;-1"));
    EXPECT_EQ(f->FMessageCodes, QStringLiteral("E;000015; E;000015; E;-1; "));
    EXPECT_EQ(f->FMessageTexts.count(QStringLiteral("; ")), 2);  // the repeated text once, and the text of id 1
    ASSERT_EQ(m_dialogs.size(), 2);                             // "E;-1" is recorded only
    EXPECT_TRUE(m_dialogs[0].startsWith(QStringLiteral("1|")));
    EXPECT_EQ(m_dialogs[0].mid(2), f->GetMessageText(QStringLiteral("E"), QStringLiteral("000015")).remove(QStringLiteral("%s")));

    // Arguments fill the text's placeholders; a warning is not shown while a page
    // change is being checked, an error is.
    f->FInPageChange = true;
    f->ShowMessageCode(QStringLiteral("W;000014;sp01"));
    f->ShowMessageCode(QStringLiteral("E;000005"));
    f->FInPageChange = false;
    EXPECT_EQ(m_dialogs.size(), 3);
    EXPECT_TRUE(m_dialogs.last().startsWith(QStringLiteral("1|")));

    f->AddPlainError(QStringLiteral("  connection refused "));
    EXPECT_TRUE(f->FMessageCodes.endsWith(QStringLiteral("E;-1; ")));
    EXPECT_TRUE(f->FMessageTexts.endsWith(QStringLiteral("connection refused; ")));
    f->AddPlainError(QString());
    EXPECT_TRUE(f->FMessageCodes.isEmpty());
    EXPECT_TRUE(f->FMessageTexts.isEmpty());

    // With Cancel focused a half-filled dialog leaves without complaints (the earlier
    // generation still complains).
    f->show();
    f->btnCancel()->SetFocus();
    QApplication::processEvents();
    f->ShowMessageCode(QStringLiteral("E;000037"));
    EXPECT_EQ(f->FMessageCodes.isEmpty(), kCurrentEdition);

    EXPECT_EQ(TfrmBaseGene::ChineseButtonCaption(QStringLiteral("NoToAll")), QStringLiteral("全否(&o)"));
    EXPECT_EQ(TfrmBaseGene::ChineseButtonCaption(QStringLiteral("Other")), QStringLiteral("Other"));
}

TEST_F(Form, DateTextsInTheFiveStyles) {
    struct Case {
        int style;
        const char* text;
        const char* ymd;
    } cases[] = {
        {1, "2024/2/9", "20240209"}, {1, "2024/13/01", "20241301"}, {2, "02/09/2024", "20240209"},
        {3, "09/02/2024", "20240209"}, {4, "113/02/09", "20240209"}, {5, "113/02/09", "20240209"},
        {1, "    /  /  ", ""},         {1, "abc", "abc"},            {1, "", ""},
    };
    for (const Case& c : cases) {
        f->FDateStyle = c.style;
        EXPECT_EQ(f->DateTextToYmd(QString::fromUtf8(c.text)), QString::fromUtf8(c.ymd)) << c.style << " " << c.text;
    }
    f->FDateStyle = 2;
    EXPECT_EQ(f->DateEditMask(), QStringLiteral("99/99/9999;1; "));
    EXPECT_EQ(f->EmptyDateText(), QStringLiteral("  /  /    "));
    EXPECT_EQ(f->YearMonthTextToYm(QStringLiteral("04/2024")), QStringLiteral("202404"));
    f->FDateStyle = 4;
    EXPECT_EQ(f->DateEditMask(), QStringLiteral("99/99/99;1; "));
    EXPECT_EQ(f->YearMonthEditMask(), QStringLiteral("99/99;1; "));
    f->FDateStyle = 1;
}

// The user's date style and separator come from the company's system information when
// the dialog connects: the masks, the conversions, the date window and the date panel
// then write and read dates that way.
class DateStyles : public PluginTest {
protected:
    // Sets the demo company's style and separator; the demo's own come back afterwards.
    void setStyle(const QString& style, const QString& separator) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("datestyles"));
        db.setDatabaseName(s_dir->file(QStringLiteral("Data/erp.sqlite3")));
        ASSERT_TRUE(db.open());
        for (const auto& [name, value] : {std::pair{QStringLiteral("Sys001"), style}, std::pair{QStringLiteral("Sys002"), separator}}) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE ERP_SYSINFO SET INFO_VALUE = ? WHERE COMPANY_ID = 'REVevi60' AND INFO_NAME = ?"));
            q.addBindValue(value);
            q.addBindValue(name);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            ASSERT_EQ(q.numRowsAffected(), 1) << name.toStdString();
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("datestyles"));
    }
    void TearDown() override {
        setStyle(QStringLiteral("1"), QStringLiteral("/"));
        PluginTest::TearDown();
    }
};

TEST_F(DateStyles, TheFiveStylesFromTheSystemInformation) {
    struct Case {
        const char* style;
        const char* separator;
        int expectStyle;
        const char* mask;
        controls::TDateType panelType;
        const char* july5;  // 5 July 2003 as the user writes it
        const char* feb1;
        const char* mar31;
    } cases[] = {
        {"1", "/", 1, "9999/99/99;1; ", controls::dt_YYYYMMDD, "2003/07/05", "2003/02/01", "2003/03/31"},
        {"2", "-", 2, "99-99-9999;1; ", controls::dt_MMDDYYYY, "07-05-2003", "02-01-2003", "03-31-2003"},
        {"3", ".", 3, "99.99.9999;1; ", controls::dt_DDMMYYYY, "05.07.2003", "01.02.2003", "31.03.2003"},
        {"4", "/", 4, "99/99/99;1; ", controls::dt_YYMMDD, "92/07/05", "92/02/01", "92/03/31"},
        {"5", "-", 5, "999-99-99;1; ", controls::dt_YYYMMDD, "092-07-05", "092-02-01", "092-03-31"},
        // Only the five styles can write a date: another number writes the first one.
        {"7", "/", 1, "9999/99/99;1; ", controls::dt_YYYYMMDD, "2003/07/05", "2003/02/01", "2003/03/31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        setStyle(QString::fromLatin1(c.style), QString::fromLatin1(c.separator));
        auto ctrl = controller();
        ASSERT_EQ(ctrl->Execute(params()), 0);
        TfrmQLRP44* f = formOf(ctrl.get());
        EXPECT_EQ(f->FDateStyle, c.expectStyle);
        EXPECT_EQ(f->FDateSeparator, QString::fromLatin1(c.separator));

        TMaskEdit* pd = f->edPrintDate();
        EXPECT_TRUE(f->CheckDateField(pd, true));
        EXPECT_EQ(pd->GetEditMask(), QString::fromLatin1(c.mask));
        EXPECT_EQ(f->DateTextToYmd(QString::fromLatin1(c.july5)), QStringLiteral("20030705"));

        // The date window: the Republic of China styles get its year of the republic.
        bool rocYear = false;
        m_windowHook = [&rocYear](QDialog& d) {
            rocYear = d.findChild<QWidget*>(QStringLiteral("seRocYear")) != nullptr;
            d.accept();
            return true;
        };
        QString picked;
        f->PickDate(QStringLiteral("20030705"), picked);
        EXPECT_EQ(picked, QString::fromLatin1(c.july5));
        EXPECT_EQ(rocYear, c.expectStyle > 3);

        // The date panel reads its bounds in the user's style: typed backwards, they
        // change places when the focus leaves it, and go to the job as yyyymmdd.
        auto* sp04 = f->FindComponent<TSelectPanel>(QStringLiteral("sp04"));
        EXPECT_EQ(sp04->GetDateType(), c.panelType);
        EXPECT_EQ(sp04->GetDateSign(), QString::fromLatin1(c.separator));
        EXPECT_TRUE(f->CheckDateField(sp04, true));
        sp04->BeginEdit()->SetText(QString::fromLatin1(c.mar31));
        sp04->EndEdit()->SetText(QString::fromLatin1(c.feb1));
        sp04->OrderBounds();
        EXPECT_EQ(sp04->BeginEdit()->GetText(), QString::fromLatin1(c.feb1));
        EXPECT_TRUE(f->CheckDateField(sp04, false));
        Variant values = Variant::array(1, 5);
        f->EncodeRangeValue(sp04->BeginEdit()->GetText(), sp04->EndEdit()->GetText(), values, 4);
        EXPECT_EQ(values[4], Variant::arrayOf({QString(QChar(4)), "20030201", "20030331"}));
    }
}

TEST_F(Form, DateFieldsKeepThePrintDateAndCheckOnExit) {
    EXPECT_TRUE(TfrmBaseGene::NameInList(QStringLiteral("sp04"), f->FDateFields));
    EXPECT_TRUE(f->FDateFields.contains(QLatin1String("edPrintDate")));
    auto* sp04 = f->FindComponent<TSelectPanel>(QStringLiteral("sp04"));
    EXPECT_EQ(sp04->GetValueType(), controls::vt_Date);
    f->SetDateFields(QStringLiteral("sp02"));
    EXPECT_TRUE(f->FDateFields.startsWith(QStringLiteral("sp02,")));
    EXPECT_TRUE(f->FDateFields.contains(QLatin1String("edPrintDate")));

    TMaskEdit* pd = f->edPrintDate();
    EXPECT_TRUE(f->CheckDateField(pd, true));
    EXPECT_EQ(pd->GetEditMask(), QStringLiteral("9999/99/99;1; "));
    pd->SetText(QStringLiteral("2024/13/01"));
    EXPECT_FALSE(f->CheckDateField(pd, false));
    EXPECT_TRUE(f->FMessageCodes.contains(QLatin1String("E;000005")));
    pd->SetText(QString());
    EXPECT_TRUE(f->IsFieldEmpty(pd));
    EXPECT_TRUE(f->CheckDateField(pd, false));
    EXPECT_TRUE(f->FMessageCodes.isEmpty());
    EXPECT_FALSE(f->CheckDateField(f->lstCondition(), false));
}

TEST_F(Form, RequiredFieldsTintTheChosenPartsAndStopOk) {
    // OK runs its own handler only once the required fields are filled.
    int clicks = 0;
    f->btnOk()->SetOnClick(Method([&clicks](QObject*, VariantList&) { ++clicks; }));
    f->SetRequiredFields(QStringLiteral("ed05"));
    f->btnOk()->Click();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(f->FMessageCodes.contains(QLatin1String("E;000037")));
    f->ed05()->SetText(QStringLiteral("RMB"));
    f->btnOk()->Click();
    EXPECT_EQ(clicks, 1);

    auto* sp01 = f->FindComponent<TSelectPanel>(QStringLiteral("sp01"));
    const int plain = sp01->BeginEdit()->GetColor();
    f->SetRequiredFields(QStringLiteral("sp01;x;2"));
    EXPECT_EQ(sp01->EndEdit()->GetColor(), 0xAFFFFF);
    EXPECT_EQ(sp01->BeginEdit()->GetColor(), plain);
    EXPECT_EQ(f->ed05()->GetColor(), plain);  // the previous list's tint is taken back
    EXPECT_TRUE(f->CheckRequiredFields(f->FRequiredFields));

    f->SetRequiredFields(QStringLiteral("sp01;N"));
    EXPECT_EQ(sp01->BeginEdit()->GetColor(), 0xAFFFFF);
    EXPECT_EQ(sp01->ListView()->GetColor(), 0xAFFFFF);
    EXPECT_FALSE(f->CheckRequiredFields(f->FRequiredFields));
}

TEST_F(Form, HostServicesAnswerFromTheDemoCompany) {
    EXPECT_FALSE(f->FCompanyName.isEmpty());
    EXPECT_EQ(f->GetDateStyle(), 1);
    EXPECT_EQ(f->GetDateSeparator(), QStringLiteral("/"));
    f->FSysInfo->clear();
    EXPECT_EQ(f->SysInfoValue(QStringLiteral("sys008")), kCurrentEdition ? QStringLiteral("商品分类方式二") : QString());

    Variant r;
    EXPECT_TRUE(f->ValidateValue(QStringLiteral("CMSMF"), QStringLiteral("01"), QStringLiteral("E"), 0, r,
                                 Variant::arrayOf({QStringLiteral("RMB")})));
    EXPECT_EQ(r, Variant(QStringLiteral("RMB")));
    EXPECT_FALSE(f->ValidateValue(QStringLiteral("CMSMF"), QStringLiteral("01"), QStringLiteral("E"), 0, r,
                                  Variant::arrayOf({QStringLiteral("ZZZ")})));
    EXPECT_TRUE(f->FMessageCodes.startsWith(QStringLiteral("E;000001;")));
    EXPECT_TRUE(f->ValidateValue(QStringLiteral("CMSMF"), QStringLiteral("01"), QStringLiteral("E"), 0, r, Variant::null()));

    const Variant req = f->LookupRequest(QStringLiteral("COPMA"), QStringLiteral("01"), Variant::arrayOf({QString()}), true,
                                         QStringLiteral("选择客户"));
    EXPECT_EQ(req.highBound(1), kCurrentEdition ? 18 : 16);
    EXPECT_EQ(req[5], Variant(QStringLiteral("REVevi60")));

    // Rights as the application server hands them out.
    f->ApplyRights(Variant::arrayOf({"796", "A,Y,N,YYYYYYNY", "i2", "i3", "", Variant()}));
    EXPECT_TRUE(f->FPowerFlag2);
    EXPECT_FALSE(f->FPowerFlag7);
    EXPECT_TRUE(f->FPowerFlag8);
    EXPECT_EQ(f->FPowerItem2, QStringLiteral("i2"));
}

TEST_F(Form, CurrencyCheckAndLookups) {
    TQmBtnEdit* ed05 = f->ed05();
    ed05->SetText(QStringLiteral("ZZZ"));
    EXPECT_FALSE(f->CheckCurrency());
    EXPECT_TRUE(f->FEditError);
    ed05->SetText(QString());
    EXPECT_TRUE(f->CheckCurrency());
    EXPECT_FALSE(f->FEditError);

    // The host's lookup window answers with the rows whose code is chosen.
    m_windowHook = [](QDialog& d) {
        if (auto* list = d.findChild<QAbstractItemView*>()) {
            list->setCurrentIndex(list->model()->index(0, 0));
            if (list->selectionModel()) list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        d.accept();
        return true;
    };
    f->F2Lookup(113, ed05);
    EXPECT_FALSE(ed05->GetText().isEmpty());
    EXPECT_TRUE(f->CheckCurrency());

    auto* sp01 = f->FindComponent<TSelectPanel>(QStringLiteral("sp01"));
    f->F2Lookup(113, sp01->BeginEdit());
    EXPECT_FALSE(sp01->BeginEdit()->GetText().isEmpty());
}

// F2 on a panel's range switch has no edit to fill: no lookup window opens. In the
// panel's begin edit it does.
TEST_F(Form, F2OnAPanelsSwitchOpensNoLookup) {
    f->show();
    QApplication::processEvents();
    int windows = 0;
    m_windowHook = [&windows](QDialog& d) {
        ++windows;
        d.reject();
        return true;
    };
    auto* sp01 = f->FindComponent<TSelectPanel>(QStringLiteral("sp01"));
    ASSERT_TRUE(sp01->TypeCheckBox()->isVisible());
    sp01->TypeCheckBox()->SetFocus();
    QApplication::processEvents();
    ASSERT_EQ(f->GetActiveControl(), sp01->TypeCheckBox());
    QTest::keyClick(sp01->TypeCheckBox(), Qt::Key_F2);
    EXPECT_EQ(windows, 0);
    f->F2Lookup(113, sp01->ListButton());
    EXPECT_EQ(windows, 0);

    sp01->BeginEdit()->SetFocus();
    QApplication::processEvents();
    QTest::keyClick(sp01->BeginEdit(), Qt::Key_F2);
    EXPECT_EQ(windows, 1);
}

// The host raising in a lookup, a counter or the phrase window: the dialog goes on
// without an answer, and the alert log keeps what the host said.
TEST_F(Form, HostFailuresLeaveNoAnswerAndAReport) {
    Variant r = QStringLiteral("stale");
    f->OpenLookupWindow(QStringLiteral("ZZZZZ"), QStringLiteral("01"), r, false, QString(), Variant::arrayOf({QString()}));
    EXPECT_EQ(r.type(), VarType::Empty);
    r = QStringLiteral("stale");
    f->ReadCounter(QStringLiteral("nosuch"), Variant(), r);
    EXPECT_EQ(r.type(), VarType::Empty);
    f->ReadCounter(QStringLiteral("today"), Variant(), r);
    EXPECT_EQ(r.toString().size(), 8);

    // A lookup-window object that has no phrase window: the edit keeps its text.
    f->FF2Window = f->FCounter;
    f->ed05()->SetText(QStringLiteral("RMB"));
    f->FillPhrase(f->ed05());
    EXPECT_EQ(f->ed05()->GetText(), QStringLiteral("RMB"));

    QFile log(AlertLogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QString text = QString::fromUtf8(log.readAll());
    for (const char* where : {"OpenLookupWindow ZZZZZ 01", "ReadCounter NOSUCH", "FillPhrase"})
        EXPECT_TRUE(text.contains(QLatin1String(where))) << where;
}

TEST_F(Form, JobParametersFromTheConditions) {
    auto* sp01 = f->FindComponent<TSelectPanel>(QStringLiteral("sp01"));
    auto* sp04 = f->FindComponent<TSelectPanel>(QStringLiteral("sp04"));
    sp01->BeginEdit()->SetText(QStringLiteral("C001"));
    sp01->EndEdit()->SetText(QStringLiteral("C009"));
    sp04->BeginEdit()->SetText(QStringLiteral("2024/03/31"));
    sp04->EndEdit()->SetText(QStringLiteral("2024/03/01"));
    f->edPrintDate()->SetText(QStringLiteral("2024/04/01"));
    ASSERT_TRUE(f->CollectJobParams()) << f->FMessageTexts.toStdString();
    const Variant& values = f->FJobParams[2];
    EXPECT_EQ(values[1], Variant::arrayOf({QString(QChar(4)), "C001", "C009"}));
    EXPECT_EQ(values[4], Variant::arrayOf({QString(QChar(4)), "20240301", "20240331"}));
    EXPECT_EQ(values[5], Variant(QString()));
    EXPECT_EQ(values[values.highBound(1)], Variant(QStringLiteral("20240401")));
    EXPECT_EQ(f->FJobParams[1][2], Variant::arrayOf({"选择部门", "sp02"}));
    EXPECT_EQ(f->FJobParams[0][1], Variant(QStringLiteral("QLRP44")));

    EXPECT_EQ(TfrmBaseGene::HelpContextFor(QStringLiteral("XYZR01")), QStringLiteral("12010000"));
    EXPECT_TRUE(TfrmBaseGene::HelpContextFor(QStringLiteral("QLXAB4")).startsWith(QStringLiteral("63")));
    EXPECT_TRUE(TfrmBaseGene::HelpContextFor(QStringLiteral("QLX")).isEmpty());
}

// Both pages render; with QLRP_SHOT_DIR set the pictures are kept for a look.
TEST_F(Form, BothPagesRender) {
    f->show();
    QApplication::processEvents();
    const QString keep = qEnvironmentVariable("QLRP_SHOT_DIR");
    for (int page = 0; page < 2; ++page) {
        f->pgOption()->SetActivePageIndex(page);
        QApplication::processEvents();
        const QImage shot = f->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        if (!keep.isEmpty()) shot.save(keep + QStringLiteral("/qlrp44-page%1.png").arg(page + 1));
    }
    EXPECT_TRUE(f->FSystemPageArranged);
    // The designed 宋体 is drawn with the installed CJK font, so Chinese keeps its metrics.
    if (QFontDatabase::hasFamily(QStringLiteral("Noto Sans CJK SC"))) {
        EXPECT_EQ(QFontInfo(f->font()).family(), QStringLiteral("Noto Sans CJK SC"));
    }
    // The condition hints are long: they stay until the mouse leaves.
    EXPECT_EQ(vcl::Application().HintHidePause, 500000);
}

// Keys as the user presses them: Enter after the currency moves to the next page, F2 in
// the date panel's end edit asks the host's date window, Escape closes and the host
// hears 304.
TEST_F(Form, KeyboardMovesOnLooksUpAndCloses) {
    f->show();
    QApplication::processEvents();
    TQmBtnEdit* ed05 = f->ed05();
    ed05->SetFocus();
    QApplication::processEvents();
    QTest::keyClick(ed05, Qt::Key_Return);
    EXPECT_EQ(f->pgOption()->GetActivePageIndex(), 1);

    f->pgOption()->SetActivePageIndex(0);
    auto* sp04 = f->FindComponent<TSelectPanel>(QStringLiteral("sp04"));
    int dateWindows = 0;
    m_windowHook = [&dateWindows](QDialog& d) {
        ++dateWindows;
        d.accept();
        return true;
    };
    sp04->EndEdit()->SetFocus();
    QApplication::processEvents();
    QTest::keyClick(sp04->EndEdit(), Qt::Key_F2);
    EXPECT_EQ(dateWindows, 1);
    EXPECT_EQ(f->DateTextToYmd(sp04->EndEdit()->GetText()).size(), 8);

    QTest::keyClick(sp04->EndEdit(), Qt::Key_Escape);
    for (int i = 0; i < 3; ++i) QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(m_ctrl->IsFormFreed());
    EXPECT_EQ(m_events.last(), 304);
}
