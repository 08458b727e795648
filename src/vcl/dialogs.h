#pragma once

// Message dialogs. The dialog is a form like any other: CreateMessageDialog makes it
// without showing it, so callers can set its caption, font and button captions (the
// buttons are components named "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore",
// "All", "NoToAll", "YesToAll", "Help"; the text is the label "Message", its line
// breaks CR, CR LF or LF, each shown as LF) and then show it with ShowModal.

#include "core/export.h"
#include "vcl/forms.h"

QLRP_INTERFACE_BEGIN

class TLabel;

class TMessageForm : public TForm {
    Q_OBJECT
public:
    TMessageForm(QObject* owner, const QString& message, qlrp::vcl::TMsgDlgType type,
                 qlrp::vcl::TMsgDlgButtons buttons);

    TLabel* MessageLabel() const { return m_message; }
    qlrp::vcl::TMsgDlgType DialogType() const { return m_type; }
    // Lays the dialog out for its present font and captions (also done when it shows).
    void Arrange();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TLabel* m_message;
    TLabel* m_image;
    qlrp::vcl::TMsgDlgType m_type;
};

namespace qlrp::vcl {

// The dialog: caption by type ("Warning", "Error", "Information", "Confirm", or the
// application name for mtCustom), the buttons in the order of the set, OK (else Yes)
// as the default button and Cancel (else No, else OK) as the cancel button. An empty
// button set gets an OK button, so the dialog can always be answered.
TMessageForm* CreateMessageDialog(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                                  QObject* owner = nullptr);
// Shows the dialog modally and returns the modal result of the button pressed (mrCancel
// when it is closed otherwise).
int MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
void ShowMessage(const QString& message);
// Asks for one line of text: a form with the prompt, an edit named "Value" holding
// `value`, and OK and Cancel buttons (so a modal hook can fill and answer it). On OK
// `value` takes the edit's text and the result is true; otherwise `value` is unchanged.
// A positive `maxLength` limits how many characters the edit takes.
bool InputQuery(const QString& caption, const QString& prompt, QString& value, int maxLength = 0);

}  // namespace qlrp::vcl

QLRP_INTERFACE_END
