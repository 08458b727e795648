// A small plug-in built from the controller contract, so the client can be tested before
// the report plug-in exists. It behaves like a report plug-in in what the host sees:
// Execute creates a hidden form and raises 256, showing and hiding raise 272 and 288,
// pressing OK or Cancel closes the form, which raises 304 after the result was set.
//
// F2 in the currency edit opens the host's lookup window for currencies, as the report
// dialog does, and puts the chosen code into the edit. F3 asks for a text in a modal form
// of the component layer (an edit "Value" with OK and Cancel), F4 asks a Yes/No question
// in a message dialog; the edit then holds the text or "YES"/"NO".
//
// Special users drive the error paths: "THROW" makes Execute throw a plain exception,
// "NOFORM" makes it throw the contract's missing-form-class error.

#include "core/automation.h"
#include "plugin/host/dllbasectrller.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <stdexcept>

namespace {

using namespace qlrp;

class TestController;

class TestForm : public QWidget {
public:
    explicit TestForm(TestController* owner);
    ~TestForm() override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    TestController* owner;
    QLabel* lblTitle;
    QLineEdit* ed05;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    qint32 resultCode = 0;
    Variant resultData;
    Variant hostData;
};

class TestController : public TDLLBaseController {
public:
    ~TestController() override { FreeForm(); }

    QString GetFormVersion() override { return form ? QStringLiteral("870401-0.00.00") : QString(); }
    qint32 GetFormVisible() override { return form && form->isVisible() ? -1 : 0; }
    void SetFormVisible(qint16 value) override {
        if (!form) return;
        form->setVisible(value != 0);
        if (value != 0) {
            if (form->isMinimized()) form->showNormal();
            form->raise();
            form->activateWindow();
        }
    }
    quintptr GetFormHandle() override { return form ? quintptr(form->winId()) : 0; }

    qint32 Execute(Variant params) override {
        if (!form) {
            const QString user = params.isArray() && params.highBound(1) >= 0 ? params[0].toString() : QString();
            if (user == QLatin1String("NOFORM")) throw EDLLFormClassMissing();
            if (user == QLatin1String("THROW")) throw std::runtime_error("test plug-in failed on purpose");
            form = new TestForm(this);
            form->setObjectName(QStringLiteral("frmQLRP99"));
            NotifyCreated();
        } else {
            return -1;  // a second Execute on a live form changes nothing
        }
        if (!params.isArray() || params.highBound(1) < 4) return -1;
        // Show that the host object works: the title is a message of the host.
        if (DispatchPtr host = HostObject.toDispatch()) {
            try {
                form->lblTitle->setText(host->callv(QStringLiteral("GetMessage"), "I", "000004").toString());
            } catch (const std::exception&) {
                form->lblTitle->setText(QStringLiteral("no message"));
            }
        }
        user = params[0].toString();
        company = params[1].toString();
        return 0;
    }

    qint32 SetData(Variant value) override {
        if (!form || !value.isArray() || value.highBound(1) < 1) return -1;
        return applyPacket(value[1]);
    }
    qint32 Notify(qint32 kind, Variant value) override {
        if (!form || (kind != 5 && kind != 9)) return -1;
        return applyPacket(value);
    }
    Variant ShowFormModal() override { return 2; }
    void FreeForm() override {
        if (form) delete form.data();
    }
    qint32 GetFormInfo(Variant& info) override {
        if (!form) return -1;
        info = Variant::arrayOf({user, company, QStringLiteral("QLRP99"), QStringLiteral("测试报表")});
        return 0;
    }
    bool IsFormFreed() override { return !form; }

    // The form's destruction hands the result over and raises 304.
    void formDestroyed(TestForm* f) {
        if (form != f) return;
        ResultCode = f->resultCode;
        ResultData = f->resultData;
        form = nullptr;
        NotifyDestroy(nullptr);
    }
    // The first column of the row the user picks in the host's currency lookup.
    QString lookupCurrency() {
        try {
            DispatchPtr host = HostObject.toDispatch();
            DispatchPtr window = host ? host->get(QStringLiteral("Com_F2Window")).toDispatch() : DispatchPtr();
            if (!window) return {};
            Variant request = Variant::array(0, 18);
            request[0] = QStringLiteral("CMSMF");
            request[1] = QStringLiteral("01");
            request[3] = false;
            request[4] = QString();
            request[5] = company;
            request[6] = company;
            request[7] = 0;
            request[8] = 1;
            request[9] = false;
            request[10] = 1;
            request[11] = request[12] = request[13] = request[14] = QString();
            request[15] = request[16] = true;
            request[17] = HostObject;
            request[18] = user;
            const Variant rows = window->callv(QStringLiteral("F2GetData"), request);
            return rows.isArray() ? rows[0][0].toString() : QString();
        } catch (const std::exception&) {
            return {};
        }
    }

    // A packet [action, ...]: action 1 presses OK at once; other actions only keep it.
    qint32 applyPacket(const Variant& x) {
        form->hostData = x;
        if (!x.isArray() || x.highBound(1) < 0) return 0;
        if (x[0].toInt() == 1) form->btnOk->click();
        else if (x[0].toInt() == 9) NotifyCustom();
        return 0;
    }

    QPointer<TestForm> form;
    QString user, company;
};

TestForm::TestForm(TestController* c) : owner(c) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("测试报表"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    ed05 = new QLineEdit(this);
    ed05->setObjectName(QStringLiteral("ed05"));
    ed05->setToolTip(QStringLiteral("[F2] 币种信息查询"));
    ed05->installEventFilter(this);
    btnOk = new QPushButton(QStringLiteral("后台处理"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QWidget* w : {static_cast<QWidget*>(lblTitle), static_cast<QWidget*>(ed05),
                       static_cast<QWidget*>(btnOk), static_cast<QWidget*>(btnCancel)})
        layout->addWidget(w);
    QObject::connect(btnOk, &QPushButton::clicked, this, [this] {
        resultCode = 1;
        resultData = QStringLiteral("JOB:") + ed05->text();
        close();
    });
    QObject::connect(btnCancel, &QPushButton::clicked, this, [this] {
        resultCode = 2;
        close();
    });
}

bool TestForm::event(QEvent* e) {
    if (e->type() == QEvent::Show) owner->NotifyShow(this);
    else if (e->type() == QEvent::Hide) owner->NotifyHide(this);
    return QWidget::event(e);
}

namespace {

QString askText() {
    using namespace qlrp::vcl;
    auto* form = new TForm(nullptr);
    QPointer<TForm> guard(form);
    form->SetName(QStringLiteral("AskForm"));
    form->SetCaption(QStringLiteral("输入"));
    auto* edit = new TEdit(form);
    edit->SetName(QStringLiteral("Value"));
    edit->SetParent(form);
    edit->SetBounds(8, 8, 200, 21);
    auto* ok = new TButton(form);
    ok->SetName(QStringLiteral("OK"));
    ok->SetParent(form);
    ok->SetModalResult(mrOk);
    ok->SetBounds(8, 40, 75, 25);
    auto* cancel = new TButton(form);
    cancel->SetName(QStringLiteral("Cancel"));
    cancel->SetParent(form);
    cancel->SetModalResult(mrCancel);
    cancel->SetBounds(90, 40, 75, 25);
    const int result = form->ShowModal();
    const QString text = guard && result == mrOk ? edit->GetText() : QString();
    if (guard) guard->Free();
    return text;
}

}  // namespace

bool TestForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ed05 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_F2) {
            if (const QString code = owner->lookupCurrency(); !code.isEmpty()) ed05->setText(code);
            return true;
        }
        if (key == Qt::Key_F3) {
            if (const QString text = askText(); !text.isEmpty()) ed05->setText(text);
            return true;
        }
        if (key == Qt::Key_F4) {
            using namespace qlrp::vcl;
            const int r = MessageDlg(QStringLiteral("删除这个币种?"), mtConfirmation, TMsgDlgButtons(mbYes) | mbNo);
            ed05->setText(r == mrYes ? QStringLiteral("YES") : QStringLiteral("NO"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// The form goes (closed, or freed by the controller): hand over the result while the
// controller still knows it.
TestForm::~TestForm() { owner->formDestroyed(this); }

}  // namespace

extern "C" Q_DECL_EXPORT qlrp::TDLLBaseController* GetController() { return new TestController; }
