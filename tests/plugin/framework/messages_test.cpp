// Message codes as the user sees them: the host's texts with their arguments filled, the
// fall-back text when a text cannot be had or filled, the dialog's kind, buttons and
// default button per type letter, Chinese or English button captions, all read off the
// dialog as it is shown on the offscreen platform.

#include "pluginfixture.h"

#include "vcl/stdctrls.h"

#include <QApplication>

using namespace qlrp;
using namespace qlrp::test;

namespace {

// One message dialog as it was shown.
struct Shown {
    int kind = -1;
    QString caption;
    QString text;
    QStringList buttons;  // "name=caption", in their order
    QString defaultButton;
    QImage picture;
};

}  // namespace

class Messages : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        if (!uiCodePage().isEmpty()) {
            writeInstallation(m_dir, hosts(), uiCodePage());
            m_context->settings.dbCodePage = uiCodePage();
        }
        m_ctrl = controller();
        ASSERT_EQ(m_ctrl->Execute(params()), 0);
        f = formOf(m_ctrl.get());
        // Every dialog is read as it shows, then answered with its first button.
        vcl::SetModalHook([this](TForm* form) {
            auto* m = qobject_cast<TMessageForm*>(form);
            if (!m) return int(vcl::mrOk);
            Shown s;
            s.kind = int(m->DialogType());
            s.caption = m->GetCaption();
            s.text = m->MessageLabel()->GetCaption();
            int first = vcl::mrNone;
            for (int i = 0; i < m->ComponentCount(); ++i) {
                auto* b = qobject_cast<TButton*>(m->Components(i));
                if (!b) continue;
                if (first == vcl::mrNone) first = b->GetModalResult();
                s.buttons << b->GetName() + QLatin1Char('=') + b->GetCaption();
                if (b->GetDefault()) s.defaultButton = b->GetName();
            }
            m->Arrange();
            s.picture = m->grab().toImage();
            shown.append(s);
            return first;
        });
    }
    void TearDown() override {
        m_ctrl.reset();
        PluginTest::TearDown();
    }
    virtual QString uiCodePage() const { return {}; }
    // With QLRP_SHOT_DIR set, the last dialog's picture is kept for a look.
    void keepPicture(const QString& name) {
        const QString dir = qEnvironmentVariable("QLRP_SHOT_DIR");
        if (!dir.isEmpty() && !shown.isEmpty()) shown.last().picture.save(dir + QLatin1Char('/') + name);
    }

    std::unique_ptr<TDLLBaseController> m_ctrl;
    TfrmQLRP44* f = nullptr;
    QList<Shown> shown;
};

TEST_F(Messages, PlaceholdersFollowTheArgumentRules) {
    struct Case {
        const char* text;
        QStringList args;
        const char* result;  // nullptr: the text cannot be filled
    } cases[] = {
        {"%s 不存在, 请按 F2 查询!", {"C001"}, "C001 不存在, 请按 F2 查询!"},
        {"no placeholder", {"a", "b"}, "no placeholder"},
        {"%1:s-%0:s-%s", {"a", "b"}, "b-a-b"},
        {"[%-4s][%4s][%.2s]", {"ab", "cd", "efg"}, "[ab  ][  cd][ef]"},
        {"%d%% %.3d %x %u", {"42", "7", "255", "3"}, "42% 007 FF 3"},
        {"%D and %S", {" -5", "x"}, "-5 and x"},
        {"%s %s", {"one"}, nullptr},       // more placeholders than arguments
        {"%d", {"abc"}, nullptr},          // not a number
        {"%u", {"-1"}, nullptr},
        {"%f", {"1.5"}, nullptr},          // no such placeholder for texts
        {"%*s", {"3", "x"}, nullptr},
        {"50%", {}, nullptr},              // a lone percent sign at the end
        {"%2:s", {"a", "b"}, nullptr},
        {"%12345s", {"a"}, nullptr},       // widths end at four digits
    };
    for (const Case& c : cases) {
        QString out = QStringLiteral("untouched");
        const bool ok = TfrmBaseGene::FormatMessageText(QString::fromUtf8(c.text), c.args, out);
        EXPECT_EQ(ok, c.result != nullptr) << c.text;
        EXPECT_EQ(out, c.result ? QString::fromUtf8(c.result) : QStringLiteral("untouched")) << c.text;
    }
    EXPECT_EQ(TfrmBaseGene::FallbackMessageText(QStringLiteral("%s %s"), {QStringLiteral("a"), QString()}),
              QStringLiteral("%s %s\ra;;"));
}

// A message code shows the host's text with its arguments, as the kind its type letter
// names, with OK alone and the Chinese caption; the dialog's title is the form's.
TEST_F(Messages, MessageCodesShowTheHostsTextByKind) {
    struct Case {
        const char* code;
        int kind;
        const char* text;
    } cases[] = {
        {"E;000005;2024/13/01", vcl::mtError, "日期或时间格式错误! 2024/13/01"},
        {"W;000004;客户;unused", vcl::mtWarning, "客户 不存在, 请重新输入或按 F2 查询!"},
        {"I;000004;J20240101-0001", vcl::mtInformation, "作业已送出, 作业代号: J20240101-0001"},
        {"C;000004;x", vcl::mtWarning, "[C;000004] x"},
        {"D;000004;x", vcl::mtWarning, "[D;000004] x"},
        {"Q;000004;x", vcl::mtConfirmation, "[Q;000004] x"},
        {"X;000004;x", vcl::mtCustom, "[X;000004] x"},
    };
    for (const Case& c : cases) {
        shown.clear();
        f->ShowMessageCode(QString::fromUtf8(c.code));
        ASSERT_EQ(shown.size(), 1) << c.code;
        EXPECT_EQ(shown[0].kind, c.kind) << c.code;
        EXPECT_EQ(shown[0].text, QString::fromUtf8(c.text)) << c.code;
        EXPECT_EQ(shown[0].buttons, QStringList{QStringLiteral("OK=确定")}) << c.code;
        EXPECT_EQ(shown[0].defaultButton, QStringLiteral("OK"));
        EXPECT_EQ(shown[0].caption, f->GetCaption());
        EXPECT_TRUE(f->FMessageTexts.contains(QString::fromUtf8(c.text) + QStringLiteral("; ")));
    }
    shown.clear();
    f->ShowMessageCode(QStringLiteral("E;000005;2024/13/01"));
    keepPicture(QStringLiteral("message-chs.png"));

    // A negative id is recorded with the text of its number and not shown.
    shown.clear();
    f->ShowMessageCode(QString());
    f->ShowMessageCode(QStringLiteral("E;-1;ZZ"));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(f->FMessageCodes, QStringLiteral("E;-1;ZZ; "));
    EXPECT_EQ(f->FMessageTexts, QStringLiteral("输入的资料有误: ZZ; "));
}

// Without a text from the host, or with one the arguments cannot fill, the dialog says
// what it can: whatever text there was, a line break (the CR the text carries) and the
// arguments.
TEST_F(Messages, FallBackTexts) {
    // No host object at all.
    const Variant host = f->FHostObject;
    f->FHostObject = Variant();
    f->ShowMessageCode(QStringLiteral("E;000015"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.last().text, QStringLiteral("Can not Get Message\nType= E, ID= 000015 "));

    // A host object without the message member: its failure gives the arguments alone.
    f->FHostObject = f->FCounter;
    f->ShowMessageCode(QStringLiteral("E;000005;a;b"));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.last().text, QStringLiteral("\na;b;"));
    EXPECT_TRUE(f->FMessageTexts.contains(QStringLiteral("\ra;b;; ")));
    EXPECT_EQ(shown.last().kind, int(vcl::mtError));
    EXPECT_THROW(f->ShowMessageFmt(QStringLiteral("E"), QStringLiteral("000005"), {}), std::exception);
    EXPECT_EQ(shown.size(), 2);
    f->FHostObject = host;

    // A text with more placeholders than the caller gave arguments.
    f->ShowMessageFmt(QStringLiteral("W"), QStringLiteral("000002"), {QStringLiteral("选择条件文字")});
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.last().text, QStringLiteral("%s 的数量不符: 应为 %s, 实际为 %s!\n选择条件文字;"));
    keepPicture(QStringLiteral("message-fallback.png"));
}

// ShowMessageFmt: the kind and the default buttons of each type letter; a caller's own
// buttons replace them; the answer is the button pressed (here the first).
TEST_F(Messages, ShowMessageFmtKindsAndButtons) {
    struct Case {
        const char* type;
        int kind;
        QStringList buttons;
        int answer;
    } cases[] = {
        {"C", vcl::mtWarning, {"OK=确定", "Cancel=取消"}, vcl::mrOk},
        {"D", vcl::mtWarning, {"Yes=是(&Y)", "No=否(&N)", "Cancel=取消"}, vcl::mrYes},
        {"E", vcl::mtError, {"OK=确定"}, vcl::mrOk},
        {"I", vcl::mtInformation, {"OK=确定"}, vcl::mrOk},
        {"Q", vcl::mtConfirmation, {"OK=确定", "Cancel=取消"}, vcl::mrOk},
        {"W", vcl::mtWarning, {"OK=确定", "Cancel=取消"}, vcl::mrOk},
        {"Z", vcl::mtCustom, {"OK=确定"}, vcl::mrOk},
    };
    for (const Case& c : cases) {
        shown.clear();
        const int answer = f->ShowMessageFmt(QString::fromLatin1(c.type), QStringLiteral("000003"), {QStringLiteral("报表条件")});
        ASSERT_EQ(shown.size(), 1) << c.type;
        EXPECT_EQ(shown[0].kind, c.kind) << c.type;
        EXPECT_EQ(shown[0].buttons, c.buttons) << c.type;
        EXPECT_EQ(answer, c.answer) << c.type;
    }
    shown.clear();
    f->ShowMessageFmt(QStringLiteral("W"), QStringLiteral("000003"), {QStringLiteral("环境设置"), QStringLiteral("9"), QStringLiteral("4")});
    EXPECT_EQ(shown[0].text, QStringLiteral("环境设置 第 9 项没有内容!"));
    EXPECT_EQ(shown[0].defaultButton, QStringLiteral("OK"));
    keepPicture(QStringLiteral("message-warning.png"));

    shown.clear();
    const int answer = f->ShowMessageFmt(QStringLiteral("I"), QStringLiteral("000003"), {QString()},
                                         vcl::TMsgDlgButtons(vcl::mbRetry) | vcl::mbAbort | vcl::mbIgnore);
    EXPECT_EQ(shown[0].buttons, (QStringList{"Abort=中断(&A)", "Retry=重试(&R)", "Ignore=忽略(&I)"}));
    EXPECT_EQ(shown[0].defaultButton, QStringLiteral("Retry"));
    EXPECT_EQ(answer, int(vcl::mrAbort));
    // Recorded nowhere: the accumulators hold only what ShowMessageCode met.
    EXPECT_FALSE(f->FMessageTexts.contains(QStringLiteral("报表条件")));

    // While a page change is being checked only errors are shown.
    shown.clear();
    f->FInPageChange = true;
    EXPECT_EQ(f->ShowMessageFmt(QStringLiteral("W"), QStringLiteral("000004"), {QStringLiteral("x")}), 0);
    f->ShowMessageFmt(QStringLiteral("E"), QStringLiteral("000005"), {QString()});
    f->FInPageChange = false;
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, int(vcl::mtError));
}

// An English interface (code page 437): the host's English texts and the dialog's own
// English button captions.
class EnglishMessages : public Messages {
    QString uiCodePage() const override { return QStringLiteral("437"); }
};

TEST_F(EnglishMessages, EnglishTextsAndCaptions) {
    f->ShowMessageCode(QStringLiteral("E;000037"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("A required field is empty. "));
    EXPECT_EQ(shown[0].buttons, QStringList{QStringLiteral("OK=OK")});
    keepPicture(QStringLiteral("message-eng.png"));
    f->ShowMessageFmt(QStringLiteral("D"), QStringLiteral("000004"), {QStringLiteral("C001")});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].buttons, (QStringList{"Yes=&Yes", "No=&No", "Cancel=Cancel"}));
    EXPECT_EQ(shown[1].defaultButton, QStringLiteral("Yes"));
}

// A traditional-Chinese interface (code page 950): the host's traditional texts and the
// button captions in traditional characters.
class TraditionalMessages : public Messages {
    QString uiCodePage() const override { return QStringLiteral("950"); }
};

TEST_F(TraditionalMessages, TraditionalTextsAndCaptions) {
    f->ShowMessageFmt(QStringLiteral("W"), QStringLiteral("000004"), {QStringLiteral("C001")});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("C001 不存在, 請重新輸入或按 F2 查詢!"));
    EXPECT_EQ(shown[0].buttons, (QStringList{"OK=確定", "Cancel=取消"}));
    keepPicture(QStringLiteral("message-cht.png"));
}
