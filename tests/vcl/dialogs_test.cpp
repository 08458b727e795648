#include "vcl/dialogs.h"
#include "vcl/stdctrls.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

using namespace qlrp::vcl;

// Message texts break their lines with CR as well as CR LF and LF: each shows as a line
// of its own.
TEST(MessageDialog, CarriageReturnsBreakLines) {
    std::unique_ptr<TMessageForm> one(CreateMessageDialog(QStringLiteral("Can not Get Message"), mtError, mbOK));
    std::unique_ptr<TMessageForm> three(CreateMessageDialog(QStringLiteral("Can not Get Message\rType= E\r\nID= 1"), mtError, mbOK));
    TLabel* label = three->MessageLabel();
    EXPECT_EQ(label->GetCaption(), QStringLiteral("Can not Get Message\nType= E\nID= 1"));
    EXPECT_GE(label->GetHeight(), 3 * QFontMetrics(label->font()).height());
    EXPECT_GT(three->GetClientHeight(), one->GetClientHeight());
}

// The dialog is made without showing it: its buttons are components named after the
// buttons, with the original captions and modal results, the usual default and cancel.
TEST(MessageDialog, IsMadeWithNamedButtons) {
    std::unique_ptr<TMessageForm> dlg(CreateMessageDialog(QStringLiteral("删除方案？"), mtConfirmation,
                                                          TMsgDlgButtons(mbYes) | mbNo | mbCancel));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->GetCaption(), QStringLiteral("Confirm"));
    EXPECT_EQ(dlg->FindComponent<TLabel>(QStringLiteral("Message"))->GetCaption(), QStringLiteral("删除方案？"));
    const struct {
        const char* name;
        const char* caption;
        int result;
    } expected[] = {{"Yes", "&Yes", mrYes}, {"No", "&No", mrNo}, {"Cancel", "Cancel", mrCancel}};
    int x = -1;
    for (const auto& e : expected) {
        auto* b = dlg->FindComponent<TButton>(QString::fromLatin1(e.name));
        ASSERT_NE(b, nullptr) << e.name;
        EXPECT_EQ(b->GetCaption(), QString::fromLatin1(e.caption));
        EXPECT_EQ(b->GetModalResult(), e.result);
        EXPECT_GT(b->GetLeft(), x) << "buttons in the order of the set";
        x = b->GetLeft();
    }
    EXPECT_EQ(dlg->FindComponent(QStringLiteral("OK")), nullptr);
    EXPECT_TRUE(dlg->FindComponent<TButton>(QStringLiteral("Yes"))->GetDefault());
    EXPECT_TRUE(dlg->FindComponent<TButton>(QStringLiteral("Cancel"))->GetCancel());

    // The caller renames buttons and sets the font before showing it.
    dlg->FindComponent<TButton>(QStringLiteral("Yes"))->SetCaption(QStringLiteral("是(&Y)"));
    dlg->Font()->SetSize(12);
    EXPECT_EQ(dlg->FindComponent<TButton>(QStringLiteral("No"))->Font()->Size(), 12) << "buttons follow the form's font";

    std::unique_ptr<TMessageForm> none(CreateMessageDialog(QStringLiteral("x"), mtError, TMsgDlgButtons()));
    EXPECT_NE(none->FindComponent(QStringLiteral("OK")), nullptr) << "a dialog can always be answered";
    EXPECT_EQ(none->GetCaption(), QStringLiteral("Error"));
}

// MessageDlg returns the modal result of the button pressed; a test hook answers it.
TEST(MessageDialog, ReturnsTheButtonsResult) {
    QString seen;
    const ModalHook old = SetModalHook([&](TForm* f) {
        seen = f->FindComponent<TLabel>(QStringLiteral("Message"))->GetCaption();
        f->FindComponent<TButton>(QStringLiteral("Retry"))->click();
        return 0;
    });
    EXPECT_EQ(MessageDlg(QStringLiteral("重试？"), mtWarning, TMsgDlgButtons(mbAbort) | mbRetry | mbIgnore), mrRetry);
    EXPECT_EQ(seen, QStringLiteral("重试？"));
    SetModalHook([](TForm*) { return mrNoToAll; });
    EXPECT_EQ(MessageDlg(QStringLiteral("all?"), mtCustom, TMsgDlgButtons(mbYesToAll) | mbNoToAll), mrNoToAll);
    SetModalHook([](TForm* f) {
        f->Close();
        return 0;
    });
    EXPECT_EQ(MessageDlg(QStringLiteral("closed"), mtInformation, mbOK), mrCancel);
    SetModalHook(old);
}
