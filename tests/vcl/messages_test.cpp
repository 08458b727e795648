#include "vcl/forms.h"
#include "vcl/stdctrls.h"

#include "vcltest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

using namespace qlrp::vcl;
using qlrp::Method;
using qlrp::VariantList;

namespace {

// A form that answers the lookup request and one message number of its own.
class LookupForm : public TForm {
public:
    using TForm::TForm;
    static constexpr int WM_REFRESH = WM_USER + 42;
    QList<QObject*> lookups;
    int refreshes = 0;
    void WMF2Lookup(TMessage& m) override {
        lookups << m.Control.data();
        m.Result = 1;
    }
    void WndProc(TMessage& m) override {
        if (m.Msg == WM_REFRESH) {
            ++refreshes;
            m.Result = m.WParam * 2;
            return;
        }
        TForm::WndProc(m);
    }
};

}  // namespace

// The lookup request reaches the form's handler at once, with the control; other
// message numbers reach the form's own message handler.
TEST(Messages, SendIsSynchronous) {
    LookupForm form;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    EXPECT_EQ(SendMessage(&form, WM_F2LOOKUP, edit), 1);
    ASSERT_EQ(form.lookups.size(), 1);
    EXPECT_EQ(form.lookups.first(), edit);
    EXPECT_EQ(SendMessage(&form, LookupForm::WM_REFRESH, 21), 42);
    EXPECT_EQ(form.refreshes, 1);
    EXPECT_EQ(SendMessage(nullptr, WM_CLOSE), 0) << "no target, no crash";
}

// A posted close takes effect when the event loop next runs: the code that posted it
// finishes first. With the close action caFree the form is freed, OnDestroy first.
TEST(Messages, PostedCloseWaitsForTheEventLoop) {
    QPointer<LookupForm> form = new LookupForm;
    QStringList log;
    form->SetOnClose(Method([&](QObject*, VariantList& p) {
        log << QStringLiteral("close");
        p[0] = int(caFree);
    }));
    form->SetOnDestroy(test::Logger(&log, QStringLiteral("destroy")));
    form->SetOnHide(test::Logger(&log, QStringLiteral("hide")));
    form->show();
    EXPECT_TRUE(PostMessage(form, WM_CLOSE));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(form->isVisible());
    QCoreApplication::processEvents();  // the close
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the release
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(log, (QStringList{"close", "hide", "destroy"}));

    // A message posted to a form that is gone by then is dropped.
    auto* gone = new LookupForm;
    PostMessage(gone, LookupForm::WM_REFRESH);
    delete gone;
    QCoreApplication::processEvents();
}

// Forms are numbered for those who pass windows around (the host window).
TEST(Messages, WindowHandles) {
    auto* form = new TForm;
    const qintptr h = form->Handle();
    EXPECT_NE(h, 0);
    EXPECT_EQ(form->Handle(), h);
    EXPECT_EQ(FindWindowByHandle(h), form);
    delete form;
    EXPECT_EQ(FindWindowByHandle(h), nullptr);
    EXPECT_EQ(FindWindowByHandle(0), nullptr);
}

namespace {
// A form whose part of its own is gone once its destructor ran.
class PartForm : public TForm {
public:
    explicit PartForm(QObject* owner, bool* alive) : TForm(owner), part{alive} { *alive = true; }
    struct Part {
        bool* alive;
        ~Part() { *alive = false; }
    } part;
};
}  // namespace

// OnDestroy runs while the whole form exists, whether its owner frees it, it frees
// itself or it is released.
TEST(Messages, OnDestroySeesTheWholeForm) {
    bool alive = false;
    QList<bool> seen;
    auto watch = [&](TForm* f) {
        f->SetOnDestroy(Method([&](QObject*, VariantList&) { seen << alive; }));
    };
    auto* owner = new TForm;
    watch(new PartForm(owner, &alive));
    delete owner;
    auto* self = new PartForm(nullptr, &alive);
    watch(self);
    self->Free();
    auto* released = new PartForm(nullptr, &alive);
    watch(released);
    released->Release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(seen, (QList<bool>{true, true, true}));
}
