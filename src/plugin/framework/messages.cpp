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

TMsgDlgType kindOf(const QString& type) {
    const QString t = type.toUpper();
    if (t == QLatin1String("C") || t == QLatin1String("D") || t == QLatin1String("W")) return mtWarning;
    if (t == QLatin1String("E")) return mtError;
    if (t == QLatin1String("I")) return mtInformation;
    if (t == QLatin1String("Q")) return mtConfirmation;
    return mtCustom;
}

}  // namespace

// The format fails on a lone "%" at the end, on "." without digits, on too few arguments, on a
// non-number for d, u or x, on a negative number for u or x, and on any other type letter. For
// example, "%1:-5s|%.3d" with ["a","b","7"] gives "b    |007".
bool TfrmBaseGene::FormatMessageText(const QString& Text, const QStringList& Args, QString& Result) {
    // Placeholders as the host's texts are written: "%" [index ":"] ["-"] [width]
    // ["." precision] type. The arguments are texts: "%s" takes any, "%d", "%u" and
    // "%x" one that is a whole number. An index picks the argument (from 0) and the
    // next placeholder takes the one after it.
    QString out;
    out.reserve(Text.size() + 32);
    int next = 0;
    const int size = int(Text.size());
    auto readNumber = [&](int& i, int& value) {
        const int start = i;
        while (i < size && Text.at(i).isDigit() && i - start < 4) ++i;  // at most 9999
        if (i == start) return false;
        value = Text.mid(start, i - start).toInt();
        return true;
    };
    for (int i = 0; i < size; ++i) {
        const QChar c = Text.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= size) return false;
        if (Text.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        int index = -1, width = -1, precision = -1, n = 0;
        bool left = false;
        if (readNumber(i, n)) {
            // Digits followed by ":" are an index. Digits alone are the width, and then no "-" is
            // looked for.
            if (i < size && Text.at(i) == QLatin1Char(':')) {
                index = n;
                ++i;
            } else {
                width = n;
            }
        }
        if (width < 0) {
            if (i < size && Text.at(i) == QLatin1Char('-')) {
                left = true;
                ++i;
            }
            if (readNumber(i, n)) width = n;
        }
        if (i < size && Text.at(i) == QLatin1Char('.')) {
            ++i;
            if (!readNumber(i, precision)) return false;
        }
        if (i >= size) return false;
        // An index moves the running position, so the next placeholder without one takes the
        // argument after it.
        if (index >= 0) next = index;
        if (next >= Args.size()) return false;
        QString value = Args.at(next++);
        const QChar type = Text.at(i).toLower();
        if (type == QLatin1Char('s')) {
            if (precision >= 0) value = value.left(precision);
        } else if (type == QLatin1Char('d') || type == QLatin1Char('u') || type == QLatin1Char('x')) {
            bool ok = false;
            const qlonglong v = value.trimmed().toLongLong(&ok);
            if (!ok || (type != QLatin1Char('d') && v < 0)) return false;
            // x writes upper-case hex (255 gives "FF"). With d, the sign goes in front of the zero
            // padding: -7 with precision 3 gives "-007".
            QString digits = type == QLatin1Char('x') ? QString::number(v, 16).toUpper() : QString::number(qAbs(v));
            if (precision > digits.size()) digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
            value = v < 0 ? QLatin1Char('-') + digits : digits;
        } else {
            return false;
        }
        if (width > value.size()) {
            const QString pad(width - value.size(), QLatin1Char(' '));
            value = left ? value + pad : pad + value;
        }
        out += value;
    }
    // Result is set only on success, which lets callers pass one string as both Text and Result. A
    // failed format leaves the host's text for the fall-back.
    Result = out;
    return true;
}

// The name must match exactly, case included. An unknown name comes back unchanged.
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
    // Without a host object, a fixed notice naming type and id stands in for the text. A failing
    // host call is not caught here.
    if (!host) return QStringLiteral("Can not Get Message\rType= %1, ID= %2 ").arg(Type, Id);
    const QString text = host->callv(QStringLiteral("GetMessage"), Type, Id).toString();
    TCodeConverter* c = QmConverter();
    return c ? c->ConvertTextByKind(c->DBConvertKind(), text) : text;
}

// A code reads "type;id;arg;arg…". Every code is appended to FMessageCodes, but only one whose id
// is a number above zero is shown. For example, "W;-12;x" is recorded without a dialog and its
// text is fetched for id "12". An empty code clears both records.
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
    // At least one argument is taken, even an empty one, and at most ten. Anything after the tenth
    // semicolon-separated argument is dropped.
    do {
        args.append(cut());
    } while (!rest.isEmpty() && args.size() < 10);
    const int carried = int(args.size());
    while (args.size() < 10) args.append(QString());
    if (!show && !id.isEmpty()) id.remove(0, 1);
    // The text gets all ten positions; the fall-back lists the arguments the code
    // carried, after whatever text was found.
    QString text;
    bool formatted = false;
    try {
        text = GetMessageText(type, id);
        formatted = FormatMessageText(text, args, text);
    } catch (const std::exception&) {
        formatted = false;
    }
    if (!formatted) text = FallbackMessageText(text, args.mid(0, carried));
    // A text already present anywhere in the record, even inside a longer one, is not added again.
    if (!FMessageTexts.contains(text)) FMessageTexts += text + QStringLiteral("; ");
    if (show) ShowMessageDlg(text, kindOf(type), TMsgDlgButtons(mbOK));
}

// A plain text is recorded under code "E;-1" without a dialog. A blank text clears both records,
// as an empty code does.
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
    // While a page change is running, only errors are shown; any other dialog returns 0 unseen.
    if (FInPageChange && DlgType != mtError) return 0;
    TMessageForm* dlg = CreateMessageDialog(Text, DlgType, Buttons, this);
    int result = 0;
    try {
        dlg->SetCaption(GetCaption());
        // Outside the 437 code page, each stock button gets the built-in caption, converted for
        // the interface.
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

QString TfrmBaseGene::FallbackMessageText(const QString& Text, const QStringList& Args) {
    // "Bad %z" with ["a","b"] gives "Bad %z", a carriage return, and "a;b;".
    QString text = Text + QLatin1Char('\r');
    for (const QString& a : Args) text += a + QLatin1Char(';');
    return text;
}

int TfrmBaseGene::ShowMessageFmt(const QString& Type, const QString& Id, const QStringList& Args, TMsgDlgButtons Buttons) {
    // A failing host call reaches the caller; a text whose placeholders the arguments
    // cannot fill is shown as it came, with the arguments after it.
    QString text = GetMessageText(Type, Id);
    if (!FormatMessageText(text, Args, text)) text = FallbackMessageText(text, Args);
    const QString t = Type.toUpper();
    TMsgDlgButtons defaults = TMsgDlgButtons(mbOK);
    // Given buttons win. Without any, C, Q and W get OK and Cancel, D gets Yes, No and Cancel, and
    // the rest get OK. The dialog's result is returned, 0 when it was suppressed.
    if (t == QLatin1String("C") || t == QLatin1String("Q") || t == QLatin1String("W")) defaults = TMsgDlgButtons(mbOK) | mbCancel;
    else if (t == QLatin1String("D")) defaults = TMsgDlgButtons(mbYes) | mbNo | mbCancel;
    return ShowMessageDlg(text, kindOf(Type), Buttons ? Buttons : defaults);
}
