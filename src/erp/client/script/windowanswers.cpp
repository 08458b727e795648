/*
 * Serves the answers that steps queued to the windows a run opens. answerHostWindow handles the
 * host's lookup and date dialogs and cancels any other; answerForm handles message forms, input
 * boxes and every other modal form. take hands out the first unused answer of a kind in queue
 * order and marks it used, so each answer serves one window. When an answer cannot be given as
 * asked the reason is kept in its problem field and the window is still closed. Every window
 * answered or cancelled becomes one line through window, which also goes to the host's log.
 */
#include "erp/client/script/windowanswers.h"

#include "erp/client/hostwindows.h"
#include "erp/client/pluginhost.h"
#include "erp/client/scriptrunner.h"
#include "erp/client/script/componentdump.h"
#include "erp/client/script/components.h"
#include "core/variantjson.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/propbyname.h"
#include "vcl/stdctrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

namespace qlrp::erp {

namespace {

// Names of the buttons a message dialog offers, for an error that says what to choose.
QStringList buttonNames(QWidget* form) {
    QStringList names;
    // Unnamed buttons are left out, since a step can only name a button by its name.
    for (auto* b : form->findChildren<QAbstractButton*>())
        if (!b->objectName().isEmpty()) names << b->objectName();
    return names;
}

}  // namespace

void WindowAnswers::window(const QString& line) {
    // Kept for the run's answer and written to the host's log with a "script: " prefix.
    m_windows.append(line);
    m_host.logLine(QStringLiteral("script: ") + line);
}

int WindowAnswers::take(WindowAnswer::Kind kind) {
    // Queue order decides: with two Message answers queued, the first message takes the first, the
    // second the second; -1 when none of that kind is left.
    for (int i = 0; i < m_answers.size(); ++i)
        if (!m_answers[i].used && m_answers[i].kind == kind) {
            m_answers[i].used = true;
            return i;
        }
    return -1;
}

// The picture of a window as the person would see it before answering. The host's
// windows are not on the screen yet when the script answers them, so they are shown for
// the moment of the picture.
void WindowAnswers::photograph(int answer, QWidget* w) {
    // Nothing to do without an answer (-1) or without a file name.
    if (answer < 0 || m_answers[answer].shot.isEmpty()) return;
    const bool wasHidden = !w->isVisible();
    // The active window is remembered to give it the keyboard back, and both it and w are guarded
    // because running events may delete them.
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> guard(w);
    if (wasHidden) w->show();
    letEventsRun(30);
    // If the window was destroyed while events ran there is nothing to photograph or hide.
    if (!guard) return;
    // A failed screenshot becomes the answer's problem; the window is still answered.
    if (const QString e = writeScreenshot(w, m_answers[answer].shot); !e.isEmpty()) m_answers[answer].problem = e;
    if (wasHidden) {
        w->hide();
        // The window the person was in gets the keyboard back, as when the window closes.
        if (active) active->activateWindow();
        letEventsRun(10);
    }
}

bool WindowAnswers::answerHostWindow(QDialog& d) {
    if (auto* l = qobject_cast<LookupDialog*>(&d)) {
        const int a = take(WindowAnswer::Lookup);
        // A queued answer comes first, then the command line's codes if given, else none; empty
        // codes skip selection, so chosen stays 0 and the window is cancelled.
        const QStringList codes = a >= 0 ? m_answers[a].codes : m_o.lookupGiven ? m_o.lookupCodes : QStringList{};
        const int chosen = codes.isEmpty() ? 0 : l->selectByCodes(codes);
        // The picture shows the rows already selected, before the result is set.
        photograph(a, l);
        if (chosen > 0) {
            window(QStringLiteral("lookup \"%1\" answered with %2").arg(l->windowTitle(), codes.join(QLatin1Char(','))));
            d.setResult(QDialog::Accepted);
        } else {
            // A problem only when a queued answer named codes; an empty list from a step is a
            // deliberate cancel, and command-line answers have no entry to mark.
            if (a >= 0 && !codes.isEmpty())
                m_answers[a].problem = QStringLiteral("lookup \"%1\" has no row %2").arg(l->windowTitle(), codes.join(QLatin1Char(',')));
            window(QStringLiteral("lookup \"%1\" cancelled").arg(l->windowTitle()));
            d.setResult(QDialog::Rejected);
        }
        return true;
    }
    if (auto* dd = qobject_cast<DateDialog*>(&d)) {
        const int a = take(WindowAnswer::Date);
        // Without a queued answer the command line's date is used; an empty or invalid text
        // cancels the window.
        const QString text = a >= 0 ? m_answers[a].text : m_o.dateAnswer;
        const QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (date.isValid()) dd->setDate(date);
        photograph(a, dd);
        // Only a queued non-empty text that is not a date is a problem; "" is the step's way to
        // cancel.
        if (!date.isValid() && a >= 0 && !text.isEmpty()) m_answers[a].problem = QStringLiteral("\"%1\" is not a date yyyymmdd").arg(text);
        d.setResult(date.isValid() ? QDialog::Accepted : QDialog::Rejected);
        window(QStringLiteral("date window %1").arg(date.isValid() ? text : QStringLiteral("cancelled")));
        return true;
    }
    // Any other host dialog is cancelled but still listed, so the hook returns true for every
    // dialog.
    window(QStringLiteral("window \"%1\" cancelled").arg(d.windowTitle()));
    d.setResult(QDialog::Rejected);
    return true;
}

// Presses `button` of the modal form `f` and gives back what ShowModal should take. A
// press that leaves the form open (a check refused the input) cancels it, so a script
// never waits on a window nobody will answer.
int WindowAnswers::pressAndClose(TForm* f, QObject* button, const QString& name, int fallback) {
    QPointer<TForm> guard(f);
    // Without a button the caller's fallback is returned unpressed: cancel for messages, OK for
    // input boxes, and for other forms OK only when no button was asked.
    if (!button) return fallback;
    const QString e = pressComponent(button, name);
    if (!e.isEmpty()) {
        window(QStringLiteral("window \"%1\": %2, cancelled").arg(f->windowTitle(), e));
        return vcl::mrCancel;
    }
    if (!guard) return vcl::mrCancel;
    // A nonzero modal result means the button itself ended the form, so no result of this method's
    // own is given.
    if (f->GetModalResult() != 0) return 0;  // the button closed it
    window(QStringLiteral("window \"%1\" stayed open after \"%2\", cancelled").arg(f->windowTitle(), name));
    return vcl::mrCancel;
}

int WindowAnswers::answerForm(TForm* f) {
    if (auto* m = qobject_cast<TMessageForm*>(f)) {
        const QString text = m->MessageLabel() ? m->MessageLabel()->GetCaption() : QString();
        const int a = take(WindowAnswer::Message);
        QString button = a >= 0 ? m_answers[a].text : QString();
        // The button is looked up by the queued text; an empty text finds nothing.
        QObject* b = button.isEmpty() ? nullptr : m->FindComponent(button);
        photograph(a, m);
        // The problem names every named button the message does have, to show what a step could
        // choose.
        if (a >= 0 && !b)
            m_answers[a].problem = QStringLiteral("the message \"%1\" has no button \"%2\" (it has %3)")
                                       .arg(text, button, buttonNames(m).join(QStringLiteral(", ")));
        if (!b) {
            // Unasked messages are closed the way that changes least.
            for (const char* name : {"Cancel", "No", "OK"})
                if ((b = m->FindComponent(QString::fromLatin1(name)))) {
                    button = QString::fromLatin1(name);
                    break;
                }
        }
        // The note tells apart no answer queued, a queued button that was missing, and a queued
        // button that was found.
        const QString note = a < 0 ? QStringLiteral(" (no answer queued)")
                             : m_answers[a].problem.isEmpty() ? QString()
                                                              : QStringLiteral(" (the queued \"%1\" is not there)").arg(m_answers[a].text);
        window(QStringLiteral("message \"%1\": %2%3").arg(text, button, note));
        return pressAndClose(f, b, button, vcl::mrCancel);
    }
    // A form with a child named "Value" is treated as an input box only when an Input answer is
    // queued; otherwise it falls through to the Form answers below.
    if (QObject* value = childNamed(f, QStringLiteral("Value"))) {
        const int a = take(WindowAnswer::Input);
        if (a >= 0) {
            SetStrPropByName(value, QStringLiteral("Text"), m_answers[a].text);
            photograph(a, f);
            window(QStringLiteral("input \"%1\": \"%2\"").arg(f->windowTitle(), m_answers[a].text));
            QObject* ok = nullptr;
            // The OK button is sought as "OK", then "btnOK"; with neither, the fallback accepts
            // the box without a press.
            for (const char* name : {"OK", "btnOK"})
                if ((ok = childNamed(f, QString::fromLatin1(name)))) break;
            return pressAndClose(f, ok, QStringLiteral("OK"), vcl::mrOk);
        }
    }
    // A form with no Form answer queued is cancelled without pressing anything.
    const int a = take(WindowAnswer::Form);
    if (a < 0) {
        window(QStringLiteral("window \"%1\" (%2) cancelled").arg(f->windowTitle(), f->objectName()));
        return vcl::mrCancel;
    }
    WindowAnswer& ans = m_answers[a];
    QStringList done;
    // Each fill key is resolved on the form as path and property; an exception while setting
    // counts as a failure, only the first failure is kept, and every key is listed as done either
    // way.
    for (auto it = ans.set.begin(); it != ans.set.end(); ++it) {
        const PropTarget t = resolveProperty(f, it.key());
        bool ok = t.object != nullptr;
        if (ok) {
            try {
                ok = SetPropValueByName(t.object, t.property, variantFromJson(it.value()));
            } catch (const std::exception&) {
                ok = false;
            }
        }
        if (!ok && ans.problem.isEmpty())
            ans.problem = t.error.isEmpty() ? QStringLiteral("cannot set %1 on \"%2\"").arg(it.key(), f->objectName()) : t.error;
        done << it.key();
    }
    photograph(a, f);
    QObject* button = ans.text.isEmpty() ? nullptr : childNamed(f, ans.text);
    if (!ans.text.isEmpty() && !button && ans.problem.isEmpty())
        ans.problem = QStringLiteral("the window \"%1\" has no button \"%2\"").arg(f->objectName(), ans.text);
    window(QStringLiteral("window \"%1\" (%2): set %3, pressed %4")
               .arg(f->windowTitle(), f->objectName(), done.join(QStringLiteral(", ")), button ? ans.text : QStringLiteral("nothing")));
    // An empty button text accepts the form without a press; a named button that is missing
    // cancels it.
    return pressAndClose(f, button, ans.text, ans.text.isEmpty() ? vcl::mrOk : vcl::mrCancel);
}

}  // namespace qlrp::erp
