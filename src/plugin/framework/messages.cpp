// Message codes: the host supplies the text of every code in the user's language; the
// form records every code and text it met, for the host and for the job's status.

#include "plugin/framework/basegene.h"

#include "core/automation.h"
#include "plugin/language/codeconverter.h"
#include "vcl/dialogs.h"
#include "vcl/stdctrls.h"

using namespace qlrp;
using namespace qlrp::vcl;

namespace {

// Fills the "%s" (and "%d") placeholders in order, as the host's texts use them; "%%"
// is a percent sign. Placeholders beyond the arguments stay empty.
QString formatMessage(const QString& text, const QStringList& args) {
    QString out;
    out.reserve(text.size() + 32);
    int next = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar k = text.at(i + 1);
        if (k == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else if (k == QLatin1Char('s') || k == QLatin1Char('d')) {
            out += next < args.size() ? args.at(next) : QString();
            ++next;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

TMsgDlgType kindOf(const QString& type) {
    const QString t = type.toUpper();
    if (t == QLatin1String("C") || t == QLatin1String("D") || t == QLatin1String("W")) return mtWarning;
    if (t == QLatin1String("E")) return mtError;
    if (t == QLatin1String("I")) return mtInformation;
    if (t == QLatin1String("Q")) return mtConfirmation;
    return mtCustom;
}

}  // namespace

QString TfrmBaseGene::ChineseButtonCaption(const QString& buttonName) {
    static const struct {
        const char* name;
        const char* caption;
    } kCaptions[] = {{"Yes", "是(&Y)"},      {"No", "否(&N)"},         {"OK", "确定"},         {"Cancel", "取消"},
                     {"Abort", "中断(&A)"},  {"Retry", "重试(&R)"},    {"Ignore", "忽略(&I)"}, {"All", "全部(&A)"},
                     {"NoToAll", "全否(&o)"}, {"YesToAll", "全是(&A)"}, {"Help", "帮助(&H)"}};
    for (const auto& c : kCaptions)
        if (buttonName == QLatin1String(c.name)) return QString::fromUtf8(c.caption);
    return buttonName;
}

QString TfrmBaseGene::GetMessageText(const QString& Type, const QString& Id) {
    DispatchPtr host = FHostObject.toDispatch();
    if (!host) return QStringLiteral("Can not Get Message\rType= %1, ID= %2 ").arg(Type, Id);
    const QString text = host->callv(QStringLiteral("GetMessage"), Type, Id).toString();
    TCodeConverter* c = QmConverter();
    return c ? c->ConvertTextByKind(c->DBConvertKind(), text) : text;
}

void TfrmBaseGene::ShowMessageCode(const QString& Code) {
#ifndef QLRP_EARLIER_EDITION
    if (CancelFocused()) return;
#endif
    if (Code.isEmpty()) {
        FMessageCodes.clear();
        FMessageTexts.clear();
        return;
    }
    FMessageCodes += Code + QStringLiteral("; ");
    QString rest = Code;
    auto cut = [&rest]() {
        const int p = int(rest.indexOf(QLatin1Char(';')));
        QString head = p < 0 ? rest : rest.left(p);
        rest = p < 0 ? QString() : rest.mid(p + 1);
        return head;
    };
    const QString type = cut();
    QString id = cut();
    bool ok = false;
    const int number = id.trimmed().toInt(&ok);
    const bool show = ok && number > 0;
    QStringList args;
    do {
        args.append(cut());
    } while (!rest.isEmpty() && args.size() < 10);
    while (args.size() < 10) args.append(QString());
    if (!show && !id.isEmpty()) id.remove(0, 1);
    QString text;
    try {
        text = GetMessageText(type, id);
        text = formatMessage(text, args);
    } catch (const std::exception&) {
        QString fallback = text + QLatin1Char('\r');
        for (const QString& a : args) fallback += a + QLatin1Char(';');
        text = fallback;
    }
    if (!FMessageTexts.contains(text)) FMessageTexts += text + QStringLiteral("; ");
    if (show) ShowMessageDlg(text, kindOf(type), TMsgDlgButtons(mbOK));
}

void TfrmBaseGene::AddPlainError(const QString& Text) {
#ifndef QLRP_EARLIER_EDITION
    if (CancelFocused()) return;
#endif
    const QString text = Text.trimmed();
    if (text.isEmpty()) {
        FMessageCodes.clear();
        FMessageTexts.clear();
        return;
    }
    FMessageCodes += QStringLiteral("E;-1; ");
    if (!FMessageTexts.contains(text)) FMessageTexts += text + QStringLiteral("; ");
}

int TfrmBaseGene::ShowMessageDlg(const QString& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
    if (FInPageChange && DlgType != mtError) return 0;
    TMessageForm* dlg = CreateMessageDialog(Text, DlgType, Buttons, this);
    int result = 0;
    try {
        dlg->SetCaption(GetCaption());
        if (GetUICodePage() != QLatin1String("437")) {
            TCodeConverter* c = QmConverter();
            for (int i = 0; i < dlg->ComponentCount(); ++i) {
                auto* b = qobject_cast<TButton*>(dlg->Components(i));
                if (!b) continue;
                const QString caption = ChineseButtonCaption(b->GetName());
                b->SetCaption(c ? c->ConvertTextByKind(c->UIConvertKind(), caption) : caption);
            }
        }
        TCodeConverter::SetFontForKind(GetUIConvertKind(), dlg->GetFont());
        dlg->Arrange();
        result = dlg->ShowModal();
    } catch (...) {
        delete dlg;
        throw;
    }
    delete dlg;
    // Qt releases a pressed button by itself when the modal dialog takes the mouse, so
    // no button-up message has to be posted here.
    if (DlgType == mtError && FLastFocused) {
        if (Control* c = AsControl(FLastFocused.data()); c && c->CanFocus()) c->SetFocus();
    }
    return result;
}

int TfrmBaseGene::ShowMessageFmt(const QString& Type, const QString& Id, const QStringList& Args, TMsgDlgButtons Buttons) {
    const QString text = formatMessage(GetMessageText(Type, Id), Args);
    const QString t = Type.toUpper();
    TMsgDlgButtons defaults = TMsgDlgButtons(mbOK);
    if (t == QLatin1String("C") || t == QLatin1String("Q") || t == QLatin1String("W")) defaults = TMsgDlgButtons(mbOK) | mbCancel;
    else if (t == QLatin1String("D")) defaults = TMsgDlgButtons(mbYes) | mbNo | mbCancel;
    return ShowMessageDlg(text, kindOf(Type), Buttons ? Buttons : defaults);
}
