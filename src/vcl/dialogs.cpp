/*
 * Builds message dialogs and the input-query form out of ordinary form, label, edit and button
 * components. TMessageForm creates an optional icon label, a message label and one button per
 * requested flag. Arrange then sizes the form around the measured text and the widest button
 * caption. Arrange runs once at construction and again on every show, so captions or fonts changed
 * in between are taken into account. MessageDlg and InputQuery show their form modally. A QPointer
 * tells them whether the form still exists before they read from it or free it.
 */
#include "vcl/dialogs.h"

#include "vcl/stdctrls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>

using namespace qlrp::vcl;
using qlrp::VariantList;

namespace {

// One row per possible button: the flag that requests it, the component name, the caption with its
// accelerator, and the modal result it closes the dialog with.
struct ButtonInfo {
    TMsgDlgBtn button;
    const char* name;
    const char* caption;
    int result;
};

// The constructor walks this table in order, so buttons appear as Yes, No, OK, Cancel and so on,
// whatever order the flags were combined in. Help closes nothing, because its result is mrNone.
const ButtonInfo kButtons[] = {
    {mbYes, "Yes", "&Yes", mrYes},
    {mbNo, "No", "&No", mrNo},
    {mbOK, "OK", "OK", mrOk},
    {mbCancel, "Cancel", "Cancel", mrCancel},
    {mbAbort, "Abort", "&Abort", mrAbort},
    {mbRetry, "Retry", "&Retry", mrRetry},
    {mbIgnore, "Ignore", "&Ignore", mrIgnore},
    {mbAll, "All", "&All", mrAll},
    {mbNoToAll, "NoToAll", "N&o to All", mrNoToAll},
    {mbYesToAll, "YesToAll", "Yes to &All", mrYesToAll},
    {mbHelp, "Help", "&Help", mrNone},
};

QString captionFor(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    // mtCustom and any other type take the application's Title, or the Qt application name when
    // Title is empty.
    default: return Application().Title.isEmpty() ? QApplication::applicationName() : Application().Title;
    }
}

QStyle::StandardPixmap iconFor(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

}  // namespace

TMessageForm::TMessageForm(QObject* owner, const QString& message, TMsgDlgType type, TMsgDlgButtons buttons)
    : TForm(owner), m_type(type) {
    SetName(QStringLiteral("MessageForm"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption(captionFor(type));
    m_image = nullptr;
    // mtCustom dialogs get no icon label, and m_image stays null. Arrange checks that pointer
    // before reserving room for an icon.
    if (type != mtCustom) {
        m_image = new TLabel(this);
        m_image->SetName(QStringLiteral("Image"));
        m_image->SetAutoSize(false);
        m_image->SetParent(this);
        const QPixmap pm = style()->standardIcon(iconFor(type)).pixmap(32, 32);
        m_image->setPixmap(pm);
        m_image->SetBounds(16, 16, 32, 32);
    }
    m_message = new TLabel(this);
    m_message->SetName(QStringLiteral("Message"));
    m_message->SetParent(this);
    m_message->SetWordWrap(true);
    // Message texts break their lines with CR (alone or before LF), as the system's
    // message boxes read them; a label breaks only at LF.
    QString shownText = message;
    // CR LF must be replaced before a lone CR. Otherwise each CR LF would become two line breaks.
    // For example, "a\r\nb\rc" becomes "a\nb\nc".
    shownText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_message->SetCaption(shownText);
    m_message->SetShowAccelChar(false);

    // An empty set becomes OK alone, so the dialog always has a button that answers it.
    if (buttons == TMsgDlgButtons()) buttons = mbOK;
    // The default button is OK, else Yes, else Retry. The cancel button is Cancel, else No, else
    // OK. When the chosen flag is not in the set, no button gets that role.
    const TMsgDlgBtn def = buttons.testFlag(mbOK) ? mbOK : buttons.testFlag(mbYes) ? mbYes : mbRetry;
    const TMsgDlgBtn cancel = buttons.testFlag(mbCancel) ? mbCancel : buttons.testFlag(mbNo) ? mbNo : mbOK;
    for (const ButtonInfo& b : kButtons) {
        if (!buttons.testFlag(b.button)) continue;
        auto* btn = new TButton(this);
        btn->SetName(QString::fromLatin1(b.name));
        btn->SetParent(this);
        btn->SetCaption(QString::fromLatin1(b.caption));
        btn->SetModalResult(b.result);
        if (b.button == def) btn->SetDefault(true);
        if (b.button == cancel) btn->SetCancel(true);
    }
    Arrange();
}

void TMessageForm::Arrange() {
    const QFontMetrics fm(m_message->font());
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // The text may wrap at half the screen's available width, but never narrower than 200. On a
    // 1920-wide screen it can run to 960 before wrapping.
    const int maxText = std::max(200, (s ? s->availableGeometry().width() : 800) / 2);
    const QRect textRect =
        fm.boundingRect(QRect(0, 0, maxText, 100000), int(Qt::TextWordWrap | Qt::TextExpandTabs), m_message->GetCaption());
    const int margin = 16;
    const int iconRoom = m_image ? 32 + margin : 0;
    QList<TButton*> buttons;
    for (int i = 0; i < ComponentCount(); ++i) {
        if (auto* b = qobject_cast<TButton*>(Components(i))) buttons.append(b);
    }
    int buttonW = 75;
    // Each button is at least 75 wide. All buttons share the width of the widest caption plus 16,
    // measured without its accelerator mark.
    for (TButton* b : buttons) buttonW = std::max(buttonW, QFontMetrics(b->font()).horizontalAdvance(StripHotkey(b->GetCaption())) + 16);
    const int buttonH = 25;
    const int spacing = 8;
    const int buttonsW = int(buttons.size()) * buttonW + std::max(0, int(buttons.size()) - 1) * spacing;
    const int textW = textRect.width() + 4;
    // The form is as wide as the icon and text, or as the button row, whichever is wider. Two
    // 75-wide buttons need 16 + 158 + 16 = 190.
    const int clientW = std::max(margin + iconRoom + textW + margin, margin + buttonsW + margin);
    const int textH = std::max(textRect.height(), fm.height());
    const int bodyH = std::max(textH, m_image ? 32 : 0);
    // The height is the body plus 89: top margin, a double margin above the buttons, the 25-high
    // button row and the bottom margin.
    const int clientH = margin + bodyH + 2 * margin + buttonH + margin;
    SetClientWidth(clientW);
    SetClientHeight(clientH);
    if (m_image) m_image->SetBounds(margin, margin, 32, 32);
    m_message->SetAutoSize(false);
    // When the icon is taller than the text, the text is centred vertically against it.
    m_message->SetBounds(margin + iconRoom, margin + (bodyH - textH) / 2, textW, textH);
    // The button row is centred horizontally and sits one margin above the bottom edge.
    int x = (clientW - buttonsW) / 2;
    const int y = clientH - margin - buttonH;
    for (TButton* b : buttons) {
        b->SetBounds(x, y, buttonW, buttonH);
        x += buttonW + spacing;
    }
}

void TMessageForm::showEvent(QShowEvent* e) {
    Arrange();
    TForm::showEvent(e);
}

namespace qlrp::vcl {

TMessageForm* CreateMessageDialog(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, QObject* owner) {
    return new TMessageForm(owner, message, type, buttons);
}

int MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    TMessageForm* dlg = CreateMessageDialog(message, type, buttons);
    dlg->SetHelpContext(helpContext);
    // The guard becomes null if the dialog is destroyed while it is shown modally. The dialog is
    // freed only if it still exists.
    QPointer<TMessageForm> guard(dlg);
    const int result = dlg->ShowModal();
    if (guard) guard->Free();
    return result;
}

void ShowMessage(const QString& message) { MessageDlg(message, mtCustom, mbOK); }

bool InputQuery(const QString& caption, const QString& prompt, QString& value, int maxLength) {
    auto* form = new TForm(nullptr);
    QPointer<TForm> guard(form);
    form->SetName(QStringLiteral("InputQueryForm"));
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(caption);
    auto* label = new TLabel(form);
    label->SetName(QStringLiteral("Prompt"));
    label->SetParent(form);
    label->SetCaption(prompt);
    auto* edit = new TEdit(form);
    edit->SetName(QStringLiteral("Value"));
    edit->SetParent(form);
    if (maxLength > 0) edit->SetMaxLength(maxLength);
    edit->SetText(value);
    auto* ok = new TButton(form);
    ok->SetName(QStringLiteral("OK"));
    ok->SetParent(form);
    ok->SetCaption(QStringLiteral("OK"));
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    auto* cancel = new TButton(form);
    cancel->SetName(QStringLiteral("Cancel"));
    cancel->SetParent(form);
    cancel->SetCaption(QStringLiteral("Cancel"));
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);

    const QFontMetrics fm(form->font());
    const int margin = 8, buttonW = 75, buttonH = 25;
    // The form is at least 240 wide, and widens for a long caption or prompt.
    const int width = std::max({240, fm.horizontalAdvance(caption) + 80, fm.horizontalAdvance(prompt) + 2 * margin});
    label->SetBounds(margin, margin, width - 2 * margin, fm.height());
    edit->SetBounds(margin, margin + fm.height() + 4, width - 2 * margin, 21);
    const int buttonsTop = margin + fm.height() + 4 + 21 + 2 * margin;
    cancel->SetBounds(width - margin - buttonW, buttonsTop, buttonW, buttonH);
    // OK sits one button width and one margin to the left of Cancel, both right-aligned on the
    // same row.
    ok->SetBounds(width - 2 * margin - 2 * buttonW, buttonsTop, buttonW, buttonH);
    form->SetClientWidth(width);
    form->SetClientHeight(buttonsTop + buttonH + margin);
    form->SetActiveControl(edit);

    const int result = form->ShowModal();
    // The edit is read only when OK was pressed and the form still exists. In every other case
    // `value` keeps what it had.
    const bool accepted = result == mrOk && guard;
    if (accepted) value = edit->GetText();
    if (guard) guard->Free();
    return accepted;
}

}  // namespace qlrp::vcl
