#pragma once

// The script's answers to the windows a run opens: the host's lookup and date windows
// (through the host's dialog hook) and the dialog's own modal windows (messages, input
// boxes, the plug-in's smaller dialogs, through the component layer's modal hook).
// Answers are queued by steps and each serves the next window of its kind; a window
// without an answer is cancelled. Every window answered or cancelled is listed.

#include "core/export.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

QLRP_INTERFACE_BEGIN

class QDialog;
class QObject;
class QWidget;
class TForm;

namespace qlrp::erp {

class PluginHost;
struct ScriptOptions;

struct WindowAnswer {
    enum Kind { Input, Message, Lookup, Date, Form } kind = Input;
    QString text;        // input value, message button, date, button to press
    QStringList codes;   // lookup rows
    QJsonObject set;     // form: properties set before pressing
    QString shot;        // a screenshot of the window, taken before it is answered
    int step = 0;        // the step that queued it
    bool used = false;
    QString problem;     // why it could not be given as asked
};

class WindowAnswers {
public:
    // `options` gives the answers of the command line (--answer-lookup, --answer-date);
    // `host` keeps the log.
    WindowAnswers(const ScriptOptions& options, PluginHost& host) : m_o(options), m_host(host) {}

    void queue(const WindowAnswer& a) { m_answers.append(a); }
    const QList<WindowAnswer>& answers() const { return m_answers; }
    // One line per window answered or cancelled.
    QJsonArray windows() const { return m_windows; }

    // The host's dialog hook: true, with the dialog's result set, for every window.
    bool answerHostWindow(QDialog& d);
    // The component layer's modal hook: what ShowModal gives back.
    int answerForm(TForm* f);

private:
    int take(WindowAnswer::Kind kind);
    int pressAndClose(TForm* f, QObject* button, const QString& name, int fallback);
    void photograph(int answer, QWidget* w);
    void window(const QString& line);

    const ScriptOptions& m_o;
    PluginHost& m_host;
    QList<WindowAnswer> m_answers;
    QJsonArray m_windows;
};

}  // namespace qlrp::erp

QLRP_INTERFACE_END
