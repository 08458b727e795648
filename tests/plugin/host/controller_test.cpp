// The controller contract as the host uses it: operations by their place in the virtual
// table, events, host data packets of every shape, results after the form is gone, and
// the real library loaded with dlopen.

#include "pluginfixture.h"

#include "core/platform.h"
#include "erp/client/pluginhost.h"
#include "plugin/controls/selectpnl.h"
#include "vcl/mask.h"

#include <QApplication>

using namespace qlrp;
using namespace qlrp::test;

namespace {

// Operations reached by slot number, as a host built from another compiler's view of
// the class would reach them.
template <class R, class... A>
R slot(TDLLBaseController* c, int index, A... a) {
    using Fn = R (*)(TDLLBaseController*, A...);
    return reinterpret_cast<Fn>((*reinterpret_cast<void***>(c))[index])(c, a...);
}

void letEventsRun() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class Controller : public PluginTest {};

TEST_F(Controller, SlotsEventsAndAnswersWithoutAForm) {
    auto c = controller();
    auto other = controller();
    EXPECT_NE(c.get(), other.get());
    EXPECT_EQ(slot<qint32>(c.get(), 1), 0);            // GetFormVisible
    EXPECT_EQ(slot<quintptr>(c.get(), 3), 0u);          // GetFormHandle
    EXPECT_TRUE(slot<bool>(c.get(), 10));               // IsFormFreed
    slot<void>(c.get(), 11);                            // NotifyCreated
    slot<void>(c.get(), 15);                            // NotifyCustom
    slot<void, qint32>(c.get(), 16, 999);               // RaiseHostEvent
    slot<void>(c.get(), 17);                            // SpareOperation
    EXPECT_EQ(m_events, (QList<int>{256, 320, 999}));
    EXPECT_EQ(c->ShowFormModal(), Variant(2));
    Variant info = QStringLiteral("untouched");
    EXPECT_EQ(c->GetFormInfo(info), -1);
    EXPECT_EQ(info, Variant(QStringLiteral("untouched")));
    EXPECT_EQ(c->SetData(Variant::arrayOf({0, 0})), -1);
    EXPECT_EQ(c->Notify(5, Variant::arrayOf({0})), -1);
    EXPECT_TRUE(c->GetFormVersion().isEmpty());

    c->OnHostEvent = {};
    c->NotifyShow(nullptr);  // no callback: nothing happens
    EXPECT_EQ(m_events.size(), 3);
}

TEST_F(Controller, MissingClassesAreTheTwoInternalErrors) {
    const TDLLControllerClass saved = DLLControllerClass;
    DLLControllerClass = nullptr;
    EXPECT_THROW(CreateController(), EDLLControllerClassMissing);
    DLLControllerClass = saved;
    auto c = controller();
    frmBaseGeneClass = nullptr;
    try {
        c->Execute(params());
        FAIL() << "Execute without a form class";
    } catch (const EDLLFormClassMissing& e) {
        EXPECT_EQ(e.text(), QStringLiteral("QMR DLL Internal Error :\rNot Assign \"frmBaseGeneClass\" varible"));
    }
}

TEST_F(Controller, ExecuteShowsTheDialogAndHandsTheResultBackOnCancel) {
    auto c = controller();
    ASSERT_EQ(c->Execute(params()), 0) << formOf(c.get())->FMessageTexts.toStdString();
    TfrmQLRP44* form = formOf(c.get());
    ASSERT_TRUE(form);
    EXPECT_EQ(m_events, QList<int>{256});
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(c->GetFormVersion(), QStringLiteral("870401-0.00.00"));
    EXPECT_TRUE(form->FLocalServer);
    EXPECT_TRUE(form->FAppServer.toDispatch());
    EXPECT_EQ(form->FServerClassName, QStringLiteral("QLRP44S.Class1"));
    Variant info;
    ASSERT_EQ(c->GetFormInfo(info), 0);
    EXPECT_EQ(info, Variant::arrayOf({"796", "REVevi60", "QLRP44", "坏账明细表"}));

    // A second Execute on the initialized form changes nothing.
    EXPECT_EQ(c->Execute(params()), -1);

    c->SetFormVisible(1);
    letEventsRun();
    EXPECT_EQ(c->GetFormVisible(), -1);
    EXPECT_TRUE(form->GetCaption().startsWith(QStringLiteral("坏账明细表[")));
    EXPECT_TRUE(form->GetCaption().endsWith(QLatin1Char(']')));
    EXPECT_NE(form->GetCaption(), QStringLiteral("坏账明细表[]"));
    auto* sp01 = form->FindComponent<TSelectPanel>(QStringLiteral("sp01"));
    ASSERT_TRUE(sp01);
    EXPECT_EQ(form->GetActiveControl(), sp01->BeginEdit())
        << form->GetActiveControl()->objectName().toStdString() << " " << form->GetActiveControl()->metaObject()->className();
    EXPECT_EQ(m_events.count(272), 1);

    form->btnCancel()->Click();
    letEventsRun();
    EXPECT_TRUE(c->IsFormFreed());
    EXPECT_EQ(c->ResultCode, 2);
    EXPECT_EQ(m_events.last(), 304);
    EXPECT_EQ(c->GetFormVisible(), 0);
    EXPECT_EQ(c->GetFormInfo(info), -1);
}

TEST_F(Controller, RepeatedExecuteKeepsOneChainOfShowHandlers) {
    auto c = controller();
    ASSERT_EQ(c->Execute(params()), 0);
    TfrmQLRP44* form = formOf(c.get());
    int ownShows = 0;
    auto* ctrl = static_cast<TDLLRPCtrller*>(c.get());
    ctrl->PrevOnShow = Method([&ownShows](QObject*, VariantList&) { ++ownShows; });
    c->Execute(params());
    form->show();
    letEventsRun();
    EXPECT_EQ(ownShows, 1);
    EXPECT_EQ(m_events.count(272), 1);
    c.reset();  // freeing the controller frees the form, raising 304
    EXPECT_EQ(m_events.last(), 304);
}

TEST_F(Controller, HostPacketsOfEveryShapeAreAnsweredNotThrown) {
    auto c = controller();
    ASSERT_EQ(c->Execute(params()), 0);
    TfrmQLRP44* form = formOf(c.get());
    const Variant names = Variant::arrayOf({Variant::arrayOf({"", "sp01"}), Variant::arrayOf({"", "ed05"})});
    const Variant standard = Variant::arrayOf({names, Variant::arrayOf({"A", "B"})});
    const Variant badNames = Variant::arrayOf({Variant::arrayOf({Variant::arrayOf({"", "nothing"})}), Variant::arrayOf({"x"})});
    struct Case {
        const char* what;
        Variant value;
        int setData;
        bool autoRun;
    } cases[] = {
        {"empty", Variant(), -1, false},
        {"null", Variant::null(), -1, false},
        {"not an array", Variant(5), -1, false},
        {"one element", Variant::arrayOf({0}), -1, false},
        {"null packet", Variant::arrayOf({0, Variant::null()}), 0, false},
        {"packet of one", Variant::arrayOf({0, Variant::arrayOf({1})}), 0, false},
        {"data not an array", Variant::arrayOf({0, Variant::arrayOf({2, Variant::arrayOf({true, 7})})}), 0, false},
        {"wrong types", Variant::arrayOf({0, Variant::arrayOf({"x", Variant::arrayOf({"y", Variant::arrayOf({1})})})}), 0, false},
        {"load only", Variant::arrayOf({0, Variant::arrayOf({0, Variant::arrayOf({true, standard})})}), 0, false},
        {"load and press OK", Variant::arrayOf({0, Variant::arrayOf({1, Variant::arrayOf({true, standard})})}), 0, true},
        {"unknown control", Variant::arrayOf({0, Variant::arrayOf({1, Variant::arrayOf({true, badNames})})}), 0, false},
        {"custom data, base refuses", Variant::arrayOf({0, Variant::arrayOf({1, Variant::arrayOf({false, Variant::arrayOf({1})})})}), 0, false},
    };
    for (const Case& k : cases) {
        form->FAutoRun = false;
        EXPECT_EQ(c->SetData(k.value), k.setData) << k.what;
        EXPECT_EQ(form->FAutoRun, k.autoRun) << k.what;
    }
    EXPECT_TRUE(form->FMessageCodes.contains(QLatin1String("W;000014")));
    EXPECT_EQ(c->Notify(1, Variant::arrayOf({1, Variant::arrayOf({true, standard})})), -1);
    form->FAutoRun = false;
    EXPECT_EQ(c->Notify(5, Variant::arrayOf({1, Variant::arrayOf({true, standard})})), 0);
    EXPECT_TRUE(form->FAutoRun);
    EXPECT_EQ(c->Notify(9, Variant::null()), 0);
    EXPECT_TRUE(form->FHostData.isNull());
}

TEST_F(Controller, InitializationFailuresAreRecordedAndShown) {
    {
        // A library file named for another program: no connection, the form closes itself.
        auto c = controller(QStringLiteral("/opt/qlrp/QLXX44C.so"));
        EXPECT_EQ(c->Execute(params()), 0);
        TfrmQLRP44* form = formOf(c.get());
        EXPECT_TRUE(form->FMessageCodes.contains(QLatin1String("E;000036")));
        EXPECT_FALSE(form->FAppServer.toDispatch());
        letEventsRun();
        EXPECT_TRUE(c->IsFormFreed());
    }
    {
        // Four parameters: reported once, the form still takes the host context and
        // closes itself without trying the server, and the host is told 0.
        auto c = controller();
        EXPECT_EQ(c->Execute(params(4)), 0);
        TfrmQLRP44* form = formOf(c.get());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->FMessageCodes, QStringLiteral("E;000038; "));
        EXPECT_EQ(form->FCompanyID, QStringLiteral("REVevi60"));
        EXPECT_EQ(form->FProgramCode, QStringLiteral("QLRP44"));
        EXPECT_FALSE(form->FAppServer.toDispatch());
        letEventsRun();
        EXPECT_TRUE(c->IsFormFreed());
    }
}

// The stand-alone start (QLRP44CE) plays its own host for the demo user and company. It
// passes all five parameters: with only three the dialog would report "E;000038" (before
// it even has the host object that holds the message's text) and close itself at once,
// so the stand-alone start could never be used. It makes the host object, connects to
// the application server and stays open.
TEST_F(Controller, TheStandAloneStartPlaysItsOwnHostAndStaysOpen) {
    erp::registerHostObject(m_context);
    QPointer<TfrmQLRP44> form = vcl::CreateForm<TfrmQLRP44>(nullptr);
    ASSERT_TRUE(form);
    form->SetLibraryFileName(QStringLiteral("/opt/qlrp/QLRP44CE"));
    ObjectRegistry::instance().remove(QString::fromLatin1(erp::kHostProgId));
    EXPECT_TRUE(form->FHostObject.toDispatch());
    EXPECT_EQ(form->FCompanyID, QStringLiteral("REVevi60"));
    EXPECT_EQ(form->FProgramCode, QStringLiteral("QLRP44"));
    EXPECT_FALSE(form->FMessageCodes.contains(QLatin1String("E;000038"))) << form->FMessageCodes.toStdString();
    EXPECT_TRUE(form->FAppServer.toDispatch());
    EXPECT_TRUE(m_dialogs.isEmpty()) << m_dialogs.join(QLatin1Char('\n')).toStdString();
    letEventsRun();
    ASSERT_TRUE(form) << "the stand-alone dialog closed itself";
    delete form.data();
}

class NoServer : public PluginTest {
    QString hosts() const override { return QStringLiteral("127.0.0.2"); }
};

TEST_F(NoServer, AnUnreachableServerFailsTheInitialization) {
    auto c = controller();
    EXPECT_EQ(c->Execute(params()), -1);
    TfrmQLRP44* form = formOf(c.get());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->FMessageCodes.contains(QLatin1String("E;-1")));
    EXPECT_TRUE(form->FMessageCodes.contains(QLatin1String("E;000006")));
    EXPECT_TRUE(m_dialogs.last().startsWith(QStringLiteral("1|")));
}

// The real library through the client's loader.
TEST_F(Controller, TheLibraryLoadsThroughTheClientAndExportsOnlyGetController) {
    erp::PluginHost host;
    ASSERT_TRUE(host.load(QStringLiteral(QLRP_PLUGIN_FILE))) << host.errorText().toStdString();
    EXPECT_EQ(host.execute(Variant(m_host), params()), 0) << host.errorText().toStdString();
    EXPECT_EQ(host.events(), QList<int>{256});
    Variant info;
    ASSERT_TRUE(host.formInfo(info));
    EXPECT_EQ(info[2], Variant(QStringLiteral("QLRP44")));
    host.releaseController();
    EXPECT_EQ(host.events().last(), 304);
}
