// 后台处理 against the real application server inside the process: the job request as the
// server stores it, element by element; the run moment of each generation mode in local
// time; what the clerk sees when the moment cannot be read or the server refuses; the two
// OK variants; the host's commands 3 and 4.

#include "pluginfixture.h"

#include "core/oledate.h"
#include "plugin/controls/btchkbox.h"
#include "plugin/controls/qmradiobutton.h"
#include "plugin/controls/qmspin.h"
#include "plugin/controls/qmredit.h"
#include "plugin/controls/selectpnl.h"
#include "vcl/buttons.h"
#include "vcl/mask.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>

#include <cstdlib>
#include <ctime>

using namespace qlrp;
using namespace qlrp::test;
using namespace qlrp::vcl;

namespace {

// The local moment now as an OLE date, from the C library's own clock and zone.
double localNowFromLibc() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return oledate::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
           (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

// TZ for one test, the C library told at once, and told again when the old zone is back.
struct ZoneGuard {
    explicit ZoneGuard(const char* zone) : env("TZ", QString::fromLatin1(zone)) { tzset(); }
    struct Reset {
        ~Reset() { tzset(); }
    } reset;  // destroyed after env has restored the old value
    EnvGuard env;
};

}  // namespace

class Submission : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        m_server = f->FAppServer.toDispatch();
        ASSERT_TRUE(m_server);
    }
    // The request the server stored under `key`.
    Variant storedRequest(const QString& key) {
        const Variant job = m_server->callv(QStringLiteral("GetJob"), key);
        for (int i = 0; i < job[0].elementCount(); ++i)
            if (job[0][i].toString() == QLatin1String("REQUEST")) return job[1][i];
        return {};
    }
    int jobCount() {
        const Variant rows = m_server->callv(QStringLiteral("AS_GetRecords"), "pvdJobs", 1000)[1];
        return rows.isArray() ? int(rows.bounds(1).count()) : 0;
    }
    // The key of the last submission, as the form recorded it.
    QString lastKey() { return f->FResultData.toString(); }

    DispatchPtr m_server;
};

// The whole request as the server keeps it: bounds, environment types, the nine
// conditions with their shapes, ranges and dates in order, Chinese texts intact.
TEST_F(Submission, BackgroundProcessingSendsTheWholeRequest) {
    TSelectPanel* customers = f->sp(1);
    customers->BeginEdit()->SetText(QStringLiteral("C00001"));
    customers->EndEdit()->SetText(QStringLiteral("C00120"));
    f->sp(4)->BeginEdit()->SetText(QStringLiteral("2024/12/31"));
    f->sp(4)->EndEdit()->SetText(QStringLiteral("2024/01/01"));
    f->ed05()->SetText(QStringLiteral("RMB"));
    f->edPrintDate()->SetText(QStringLiteral("2024/06/30"));
    QPointer<TfrmQLRP44> form(f);
    const double before = oledate::now();
    f->btnOk()->Click();
    ASSERT_EQ(m_dialogs.size(), 1) << f->FMessageCodes.toStdString();
    const QString key = m_dialogs[0].section(QStringLiteral("作业代号: "), 1);
    ASSERT_EQ(key.size(), 8) << m_dialogs[0].toStdString();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "the form closes after submitting";
    EXPECT_EQ(m_ctrl->ResultCode, 1);
    EXPECT_EQ(m_ctrl->ResultData.toString(), key);

    const Variant req = storedRequest(key);
    ASSERT_TRUE(req.isArray());
    EXPECT_EQ(req.lowBound(1), 0);
    EXPECT_EQ(req.highBound(1), 2);
    const Variant& env = req[0];
    ASSERT_EQ(env.lowBound(1), 1);
    ASSERT_EQ(env.highBound(1), 14);
    const struct {
        int index;
        VarType type;
        Variant value;  // Empty: only the type is fixed
    } elements[] = {
        {1, VarType::String, QStringLiteral("QLRP44")}, {2, VarType::Int, 14},
        {3, VarType::Int, 9},                           {4, VarType::String, QStringLiteral("REVevi60")},
        {5, VarType::String, QStringLiteral("796")},    {6, VarType::String, QStringLiteral("REVevi60")},
        {7, VarType::Date, {}},                         {8, VarType::String, QStringLiteral("QLRP44S.Class1")},
        {9, VarType::String, QStringLiteral("R")},      {10, VarType::Int, 0},
        {11, VarType::Date, {}},
#ifndef QLRP_EARLIER_EDITION
        {12, VarType::String, QString()},
#else
        {12, VarType::Int, 1},
#endif
        {13, VarType::Int, 1},                          {14, VarType::String, QString()},
    };
    for (const auto& e : elements) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(env[e.index].type(), e.type);
        if (!e.value.isEmpty()) EXPECT_EQ(env[e.index].toString(), e.value.toString());
    }
    for (int moment : {7, 11}) {
        EXPECT_GE(env[moment].toDate(), before - 1.0 / 86400);
        EXPECT_LE(env[moment].toDate(), oledate::now() + 1.0 / 86400);
    }

    const Variant& texts = req[1];
    const Variant& values = req[2];
    ASSERT_EQ(texts.lowBound(1), 1);
    ASSERT_EQ(texts.highBound(1), 9);
    ASSERT_EQ(values.highBound(1), 9);
    QStringList names;
    for (int i = 1; i <= 9; ++i) names << texts[i][1].toString();
    EXPECT_EQ(names.join(','), "sp01,sp02,sp03,sp04,ed05,grpSignIn,grpNote,cboDateType,edPrintDate");
    EXPECT_EQ(texts[1][0].toString(), QStringLiteral("选择客户"));
    EXPECT_EQ(texts[8][0].toString(), QStringLiteral("日期类型"));

    auto row = [](const Variant& v) {
        QStringList out;
        for (int i = v.lowBound(1); i <= v.highBound(1); ++i) out << v[i].toString();
        return out.join('|');
    };
    const QString range = QString(QChar(4));
    EXPECT_EQ(row(values[1]), range + "|C00001|C00120");
    EXPECT_EQ(row(values[2]), range + "||");
    EXPECT_EQ(row(values[4]), range + "|20240101|20241231") << "the bad-debt dates go in order, as yyyymmdd";
    EXPECT_EQ(values[5].toString(), "RMB");
    EXPECT_EQ(row(values[6]), QStringLiteral("每页打印签核|False|S01|制表:|审核:|核准:"));
    EXPECT_EQ(values[6][1].type(), VarType::Bool);
    EXPECT_EQ(row(values[7]).section('|', 2, 3), QStringLiteral("F01|瑞维精密机械股份有限公司"));
    EXPECT_EQ(values[8][0].type(), VarType::Int);
    EXPECT_EQ(row(values[8]), QStringLiteral("1|公历 YYYYMMDD"));
    EXPECT_EQ(values[9].toString(), "20240630");
}

// A list-mode panel sends its rows; an empty list is the mark alone.
TEST_F(Submission, ListModePanelsSendTheirRows) {
    f->sp(2)->SetUserChoice(false);
    f->sp(2)->ListView()->AddListItem({QStringLiteral("B01"), QStringLiteral("业务一部")});
    f->sp(3)->SetUserChoice(false);
    f->btnOk()->Click();
    const Variant values = storedRequest(lastKey())[2];
    ASSERT_TRUE(values.isArray());
    EXPECT_EQ(values[2][0].toString(), QString(QChar(5)));
    EXPECT_EQ(values[2][1][0].toString(), "B01");
    EXPECT_EQ(values[2][1][1].toString(), QStringLiteral("业务一部"));
    EXPECT_EQ(values[3].elementCount(), 1);
}

// Both moments of the job are the local time of the machine, whatever its zone; the
// timed mode runs at the entered date and time, read in the user's style and not in
// the process's locale, which the dialog leaves as it found it.
TEST_F(Submission, RunMomentsAreLocalTime) {
    ZoneGuard zone("Asia/Shanghai");
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString shortFormat = QLocale().dateFormat(QLocale::ShortFormat);

    struct Case {
        const char* mode;
        const char* date;
        int h, m, s;
        int genMode;
        double runAt;  // 0: now
    } cases[] = {
        {"rdoQueue", "2024/05/06", 8, 30, 15, 0, 0},
        {"rdoRealTime", "", 0, 0, 0, 1, 0},
        {"rdoExceptTime", "2024/05/06", 8, 30, 15, 2, oledate::fromYmd(2024, 5, 6) + (8 * 3600 + 30 * 60 + 15) / 86400.0},
        {"rdoExceptTime", "2024/12/31", 23, 59, 59, 2, oledate::fromYmd(2024, 12, 31) + 86399 / 86400.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mode << " " << k.date);
        c<TQmRadioButton>(k.mode)->SetChecked(true);
        c<TMaskEdit>("edDate")->SetText(QString::fromLatin1(k.date));
        c<TQmSpinEdit>("edHour")->SetValue(k.h);
        c<TQmSpinEdit>("edMin")->SetValue(k.m);
        c<TQmSpinEdit>("edSec")->SetValue(k.s);
        f->FCloseAfterOk = false;
        ASSERT_TRUE(f->CollectJobParams()) << f->FMessageCodes.toStdString();
        const Variant& env = f->FJobParams[0];
        const double now = localNowFromLibc();
        EXPECT_NEAR(env[7].toDate(), now, 5.0 / 86400);
        EXPECT_EQ(env[10].toInt(), k.genMode);
        EXPECT_NEAR(env[11].toDate(), k.runAt ? k.runAt : now, 5.0 / 86400);
    }
    EXPECT_EQ(QLocale().dateFormat(QLocale::ShortFormat), shortFormat) << "the process's date settings stay";
    EXPECT_EQ(QLocale().name(), QStringLiteral("en_US"));
    QLocale::setDefault(previous);
}

// An unreadable run date: the two information texts, nothing sent, the form open with
// its values.
TEST_F(Submission, UnreadableRunMomentSendsNothing) {
    c<TQmRadioButton>("rdoExceptTime")->SetChecked(true);
    const int before = jobCount();
    QPointer<TfrmQLRP44> form(f);
    for (const char* date : {"2024/13/45", "    /  /  "}) {
        SCOPED_TRACE(date);
        m_dialogs.clear();
        c<TMaskEdit>("edDate")->SetText(QString::fromLatin1(date));
        f->btnOkClick(f->btnOk());
        ASSERT_EQ(m_dialogs.size(), 1) << m_dialogs.join(QLatin1Char(10)).toStdString();
        EXPECT_TRUE(m_dialogs[0].contains(QStringLiteral("日期或时间格式错误! 生成日期或时间无法识别请检查生成时间的设置")))
            << m_dialogs[0].toStdString();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(jobCount(), before);
    EXPECT_EQ(f->FResultCode, 0);
    EXPECT_TRUE(c<TQmRadioButton>("rdoExceptTime")->GetChecked());
}

// The server refusing the request or gone: its words after E;000013, the form stays
// usable, nothing stored; the next try with the server back goes through.
TEST_F(Submission, ServerFailureKeepsTheFormOpen) {
    const int before = jobCount();
    QPointer<TfrmQLRP44> form(f);
    const QString code = f->FProgramCode;
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        const char* told;
    } cases[] = {
        {"refused", [&] { f->FProgramCode = QStringLiteral(" "); }, "names no program"},
        {"gone", [&] { f->FAppServer = Variant(); }, "no application server"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m_dialogs.clear();
        k.breakIt();
        f->btnOk()->Click();
        ASSERT_EQ(m_dialogs.size(), 1) << m_dialogs.join(QLatin1Char(10)).toStdString();
        EXPECT_TRUE(m_dialogs[0].contains(QStringLiteral("应用服务器处理失败: "))) << m_dialogs[0].toStdString();
        EXPECT_TRUE(m_dialogs[0].contains(QLatin1String(k.told))) << m_dialogs[0].toStdString();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(form.isNull());
        EXPECT_EQ(f->FResultCode, 0);
        f->FProgramCode = code;
        f->FAppServer = Variant(m_server);
    }
    EXPECT_EQ(jobCount(), before);
    m_dialogs.clear();
    f->btnOk()->Click();
    EXPECT_EQ(jobCount(), before + 1);
}

// "Stay open" submits and keeps the form, and later plain clicks keep it too; with the
// host's done message off the key is recorded without a dialog.
TEST_F(Submission, OkMenuAndTheSilentDoneMessage) {
    QPointer<TfrmQLRP44> form(f);
    const int before = jobCount();
    f->miOKNoExitClick(nullptr);
    f->btnOk()->Click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(jobCount(), before + 2);
    EXPECT_EQ(m_dialogs.size(), 2) << m_dialogs.join(QLatin1Char(10)).toStdString();
    EXPECT_EQ(f->FResultCode, 1);

    m_dialogs.clear();
    f->FShowDoneMessage = false;
    f->btnOk()->Click();
    EXPECT_TRUE(m_dialogs.isEmpty());
    EXPECT_TRUE(f->FMessageCodes.contains(QStringLiteral("I;-000004;") + lastKey())) << f->FMessageCodes.toStdString();

    f->miOKExitClick(nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(jobCount(), before + 4);
}

#ifdef QLRP_EARLIER_EDITION
// The earlier notification travels as a number: 1 none, 2 message, 3 pager, 4 both.
TEST_F(Submission, EarlierNotificationIsANumber) {
    const struct {
        bool alarm, pager;
        int value;
    } cases[] = {{false, false, 1}, {true, false, 2}, {false, true, 3}, {true, true, 4}};
    for (const auto& k : cases) {
        c<TBitCheckBox>("chkAlarm")->SetChecked(k.alarm);
        c<TBitCheckBox>("chkQmPager")->SetChecked(k.pager);
        ASSERT_TRUE(f->CollectJobParams());
        EXPECT_EQ(f->FJobParams[0][12].type(), VarType::Int);
        EXPECT_EQ(f->FJobParams[0][12].toInt(), k.value);
    }
}
#else
// Ticking the notification box sends the user as the one receiver, and the list the
// user already has stays when the box is ticked again.
TEST_F(Submission, NotificationSendsTheReceivers) {
    c<TBitCheckBox>("chkNotify")->Click();
    EXPECT_TRUE(AsControl(c("btnNotify"))->GetEnabled());
    ASSERT_TRUE(f->CollectJobParams());
    EXPECT_EQ(f->FJobParams[0][12].toString(),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"796\" Name=\"\" Type=\"5\" Msg=\"YNN\"/></Root>"));
    f->FNotifyXml = QStringLiteral("edited");
    c<TBitCheckBox>("chkNotify")->Click();
    c<TBitCheckBox>("chkNotify")->Click();
    ASSERT_TRUE(f->CollectJobParams());
    EXPECT_EQ(f->FJobParams[0][12].toString(), "edited");
}
#endif

// Host commands close the form; 3 and 4 first run design and direct query, which send
// nothing yet.
TEST_F(Submission, HostCommandsCloseTheForm) {
    for (int code : {3, 4, 7}) {
        SCOPED_TRACE(code);
        open();
        const int before = jobCount();
        QPointer<TfrmQLRP44> form(f);
        EXPECT_TRUE(f->HostCommand(code));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(jobCount(), before);
    }
}
