#include "erp/client/scriptrunner.h"

#include "erp/client/hostwindows.h"
#include "erp/client/pluginhost.h"
#include "core/variantjson.h"
#include "vcl/propbyname.h"
#include "vcl/classes.h"
#include "vcl/comctrls.h"
#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>

#include <functional>

namespace qlrp::erp {

void letEventsRun(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Outside a running event loop deferred deletes wait for one; a closing form
        // must go now so that its result reaches the host.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (t.elapsed() < ms) QThread::msleep(5);
    } while (t.elapsed() < ms);
}

namespace {

const QString kName = QStringLiteral("name");

bool sameName(const QObject* o, const QString& name) { return o->objectName().compare(name, Qt::CaseInsensitive) == 0; }

QJsonValue jsonOf(const Variant& v) {
    try {
        return variantToJson(v);
    } catch (const std::exception&) {
        return v.debugText();
    }
}

// The lines of a string list (TStrings) as its Text property gives them.
QStringList linesOf(const QObject* strings) {
    QString text = GetStrPropByName(strings, QStringLiteral("Text"));
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList itemTexts(QObject* o) {
    QStringList items;
    if (auto* lv = qobject_cast<TListView*>(o)) {
        for (int i = 0; i < lv->Items()->Count(); ++i) {
            const TListItem* item = lv->Items()->Item(i);
            QStringList cells{item->GetCaption()};
            if (item->SubItems()) cells += linesOf(item->SubItems());
            items << cells.join(QLatin1Char('\t'));
        }
    } else if (auto* c = qobject_cast<QComboBox*>(o)) {
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    } else if (auto* l = qobject_cast<QListWidget*>(o)) {
        for (int i = 0; i < l->count(); ++i) items << l->item(i)->text();
    } else if (auto* t = qobject_cast<QTreeWidget*>(o)) {
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < t->columnCount(); ++c) cells << t->topLevelItem(i)->text(c);
            items << cells.join(QLatin1Char('\t'));
        }
    } else if (GetPropKind(o, QStringLiteral("Items")) == PropKind::Class) {
        const PropRef ref = ResolvePropPath(o, QStringLiteral("Items"));
        if (QObject* strings = ref.property.read(ref.object).value<QObject*>(); strings && HasPropByName(strings, QStringLiteral("Text")))
            items = linesOf(strings);
    }
    return items;
}

QString textOf(QObject* o) {
    for (const char* name : {"Text", "Caption"})
        if (GetPropKind(o, QString::fromLatin1(name)) == PropKind::String) return GetStrPropByName(o, QString::fromLatin1(name));
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(o)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->currentText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(o)) return p->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(o)) return t->toPlainText();
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) return w->windowTitle();
    return {};
}

QObject* childNamed(QObject* parent, const QString& name) {
    if (const vcl::Component* c = vcl::AsComponent(parent))
        if (QObject* found = c->FindComponent(name)) return found;
    for (QObject* o : parent->findChildren<QObject*>())
        if (sameName(o, name)) return o;
    return nullptr;
}

QJsonObject dumpObject(QObject* o, QWidget* form, QString page);

// Qt's own containers (a page control's stack of sheets, a scroll area's viewport) and
// unnamed helper widgets are not components: what they hold is listed as if it stood
// directly in their parent, so the sheets of every page appear, shown or not.
void collectChildren(QObject* parent, QWidget* form, const QString& page, QJsonArray& out) {
    for (QObject* c : parent->children()) {
        const bool component = vcl::AsComponent(c) != nullptr;
        const bool named = !c->objectName().isEmpty() && !c->objectName().startsWith(QLatin1String("qt_"));
        if (component || named) out.append(dumpObject(c, form, page));
        else if (qobject_cast<QWidget*>(c) || c->objectName().startsWith(QLatin1String("qt_"))) collectChildren(c, form, page, out);
    }
}

// A selection panel shows either its range part or its list part; the dump says which
// and what each holds, so a reader need not piece it together from the inner controls.
void addSelectionPanel(QObject* o, QJsonObject& j) {
    if (!HasPropByName(o, QStringLiteral("UserChoice"))) return;
    auto* range = qobject_cast<QWidget*>(childNamed(o, QStringLiteral("RangePanel")));
    auto* list = childNamed(o, QStringLiteral("ListView"));
    if (!range || !list) return;
    j[QStringLiteral("mode")] = range->isHidden() ? QStringLiteral("list") : QStringLiteral("range");
    QJsonObject values;
    if (QObject* b = childNamed(o, QStringLiteral("BeginEdit"))) values[QStringLiteral("begin")] = textOf(b);
    if (QObject* e = childNamed(o, QStringLiteral("EndEdit"))) values[QStringLiteral("end")] = textOf(e);
    values[QStringLiteral("list")] = QJsonArray::fromStringList(itemTexts(list));
    j[QStringLiteral("values")] = values;
}

QJsonObject dumpObject(QObject* o, QWidget* form, QString page) {
    QJsonObject j;
    j[kName] = o->objectName();
    j[QStringLiteral("class")] = QString::fromLatin1(o->metaObject()->className());
    if (qobject_cast<TTabSheet*>(o)) page = o->objectName();
    if (!page.isEmpty()) j[QStringLiteral("page")] = page;
    if (auto* w = qobject_cast<QWidget*>(o)) {
        j[QStringLiteral("text")] = textOf(o);
        j[QStringLiteral("hint")] = HasPropByName(o, QStringLiteral("Hint")) ? GetStrPropByName(o, QStringLiteral("Hint")) : w->toolTip();
        // Visible is the control's own setting (a control on a page not shown is still
        // visible there); showing says whether it is on the screen now.
        j[QStringLiteral("visible")] = w == form ? w->isVisible()
                                      : HasPropByName(o, QStringLiteral("Visible")) ? GetOrdPropByName(o, QStringLiteral("Visible")) != 0
                                                                                    : !w->isHidden();
        j[QStringLiteral("showing")] = w->isVisible();
        j[QStringLiteral("enabled")] = w->isEnabled();
        const QRect g = w->geometry();
        j[QStringLiteral("geometry")] = QJsonArray{g.x(), g.y(), g.width(), g.height()};
    }
    if (const QStringList items = itemTexts(o); !items.isEmpty()) j[QStringLiteral("items")] = QJsonArray::fromStringList(items);
    addSelectionPanel(o, j);
    // The component layer publishes the original property names; whatever a control
    // publishes of these says its caption, style, mode and values.
    static const char* const published[] = {"Caption", "Text", "Hint", "Style", "ViewStyle", "UserChoice", "ValueType",
                                            "DateType", "ItemIndex", "Checked", "ReadOnly", "EditMask", "Lines",
                                            "TabVisible", "PageIndex", "ActivePageIndex", "Default", "Cancel", "ModalResult"};
    QJsonObject props;
    for (const char* n : published) {
        const QString name = QString::fromLatin1(n);
        switch (GetPropKind(o, name)) {
        case PropKind::None:
        case PropKind::Event:
        case PropKind::Other: break;
        case PropKind::Class: {
            const PropRef ref = ResolvePropPath(o, name);
            if (QObject* strings = ref.property.read(ref.object).value<QObject*>(); strings && HasPropByName(strings, QStringLiteral("Text")))
                props[name] = QJsonArray::fromStringList(linesOf(strings));
            break;
        }
        default: props[name] = jsonOf(GetPropValueByName(o, name)); break;
        }
    }
    if (!props.isEmpty()) j[QStringLiteral("properties")] = props;
    QJsonArray children;
    collectChildren(o, form, page, children);
    if (!children.isEmpty()) j[QStringLiteral("children")] = children;
    return j;
}

QString writeDump(QWidget* form, const QString& path) {
    if (!form) return QStringLiteral("no dialog to dump");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
    f.write(QJsonDocument(dumpComponentTree(form)).toJson(QJsonDocument::Indented));
    return {};
}

QString writeScreenshot(QWidget* form, const QString& path) {
    if (!form) return QStringLiteral("no dialog to take a screenshot of");
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!form->grab().save(path, "PNG")) return QStringLiteral("cannot save the screenshot to %1").arg(path);
    return {};
}

QString pressComponent(QObject* c, const QString& name) {
    if (auto* b = qobject_cast<QAbstractButton*>(c)) {
        if (!b->isEnabled()) return QStringLiteral("\"%1\" is disabled").arg(name);
        b->click();
        return {};
    }
    if (vcl::Control* control = vcl::AsControl(c)) {
        if (auto* w = qobject_cast<QWidget*>(c); w && !w->isEnabled()) return QStringLiteral("\"%1\" is disabled").arg(name);
        control->Click();
        return {};
    }
    if (QMetaObject::invokeMethod(c, "Click") || QMetaObject::invokeMethod(c, "click")) return {};
    return QStringLiteral("\"%1\" cannot be pressed").arg(name);
}

// A property reached from a form: component names first ("sp01.BeginEdit"), then the
// property path ("Text", "Font.Name"). A name that is both is taken as the property.
struct PropTarget {
    QObject* object = nullptr;
    QString property;
    QString error;
};

PropTarget resolveProperty(QWidget* form, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('.'));
    for (const QString& p : parts)
        if (p.trimmed().isEmpty()) return {nullptr, {}, QStringLiteral("\"%1\" is not a component.property path").arg(path)};
    QObject* o = sameName(form, parts[0].trimmed()) ? form : childNamed(form, parts[0].trimmed());
    if (!o) return {nullptr, {}, QStringLiteral("the dialog has no component \"%1\"").arg(parts[0].trimmed())};
    int i = 1;
    for (; i < parts.size() - 1; ++i) {
        const QString seg = parts[i].trimmed();
        if (HasPropByName(o, seg)) break;
        QObject* next = childNamed(o, seg);
        if (!next) break;
        o = next;
    }
    if (i >= parts.size()) return {nullptr, {}, QStringLiteral("\"%1\" names no property").arg(path)};
    QStringList rest;
    for (int k = i; k < parts.size(); ++k) rest << parts[k].trimmed();
    const QString property = rest.join(QLatin1Char('.'));
    if (!ResolvePropPath(o, property).isValid())
        return {nullptr, {}, QStringLiteral("\"%1\" has no property \"%2\"").arg(o->objectName(), property)};
    return {o, property, {}};
}

struct KeyStroke {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// "Enter", "Escape", "F2", "Tab", "Shift+Tab", "Down", "Ctrl+A", "a", ...
std::optional<KeyStroke> parseKey(const QString& name) {
    const QString n = name.trimmed();
    if (n.compare(QLatin1String("Enter"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("Return"), Qt::CaseInsensitive) == 0)
        return KeyStroke{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
    if (n.compare(QLatin1String("Escape"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("Esc"), Qt::CaseInsensitive) == 0)
        return KeyStroke{Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1b))};
    if (n.isEmpty()) return std::nullopt;
    const QKeySequence seq = QKeySequence::fromString(n, QKeySequence::PortableText);
    if (seq.count() != 1 || seq[0].key() == Qt::Key_unknown) return std::nullopt;
    KeyStroke k{seq[0].key(), seq[0].keyboardModifiers(), {}};
    if (k.key == Qt::Key_Tab) k.text = QStringLiteral("\t");
    else if (k.key == Qt::Key_Space) k.text = QStringLiteral(" ");
    else if (k.key < 0x7f && k.key > 0x20 && !(k.modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        k.text = (k.modifiers & Qt::ShiftModifier) ? QString(QChar(k.key)) : QString(QChar(k.key)).toLower();
    return k;
}

void sendKey(QWidget* target, const KeyStroke& k) {
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
    QCoreApplication::sendEvent(target, &press);
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
    QCoreApplication::sendEvent(target, &release);
}

QWidget* keyTarget(QWidget* form) {
    QWidget* f = QApplication::focusWidget();
    if (f && (f == form || form->isAncestorOf(f))) return f;
    if (QWidget* inner = form->focusWidget()) return inner;
    return form;
}

QString componentName(const QWidget* w) {
    for (const QObject* o = w; o; o = o->parent())
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_"))) return o->objectName();
    return {};
}

// Names of the buttons a message dialog offers, for an error that says what to choose.
QStringList buttonNames(QWidget* form) {
    QStringList names;
    for (auto* b : form->findChildren<QAbstractButton*>())
        if (!b->objectName().isEmpty()) names << b->objectName();
    return names;
}

class ScriptSession {
public:
    ScriptSession(const ScriptOptions& o, const Variant& hostObject, QWidget* hostWindow)
        : m_o(o), m_hostObject(hostObject), m_hostWindow(hostWindow) {}

    QJsonObject run();

private:
    struct Answer {
        enum Kind { Input, Message, Lookup, Date, Form } kind = Input;
        QString text;        // input value, message button, date, button to press
        QStringList codes;   // lookup rows
        QJsonObject set;     // form: properties set before pressing
        QString shot;        // a screenshot of the window, taken before it is answered
        int step = 0;        // the step that queued it
        bool used = false;
        QString problem;     // why it could not be given as asked
    };

    int open();
    QWidget* form() { return m_host.formWidget(); }
    void error(const QString& e) {
        m_errors.append(e);
        m_host.logLine(QStringLiteral("script: ") + e);
    }
    void window(const QString& line) {
        m_windows.append(line);
        m_host.logLine(QStringLiteral("script: ") + line);
    }
    int takeAnswer(Answer::Kind kind);
    bool answerHostWindow(QDialog& d);
    int answerForm(TForm* f);
    int pressAndClose(TForm* f, QObject* button, const QString& name, int fallback);
    void photograph(int answer, QWidget* w);
    QJsonObject runStep(int number, const QJsonValue& step);
    QString doStep(const QString& verb, const QJsonObject& step, QJsonObject& outcome);

    const ScriptOptions& m_o;
    Variant m_hostObject;
    QWidget* m_hostWindow;
    PluginHost m_host;
    QList<Answer> m_answers;
    QJsonArray m_windows;
    QJsonArray m_errors;
    QStringList m_raised;  // exceptions the dialog's handlers let through
};

int ScriptSession::open() {
    if (!m_host.load(m_o.pluginPath)) return -1;
    Variant params = Variant::array(0, m_o.omitReserved ? 3 : 4);
    params[0] = m_o.user;
    params[1] = m_o.company;
    params[2] = m_o.database;
    params[3] = qint64(m_hostWindow ? m_hostWindow->winId() : 0);
    if (!m_o.omitReserved) params[4] = QString();
    const int r = m_host.execute(m_hostObject, params);
    if (!m_host.isFormFreed()) m_host.setFormVisible(true);
    letEventsRun(m_o.waitMs);
    return r;
}

// The picture of a window as the person would see it before answering. The host's
// windows are not on the screen yet when the script answers them, so they are shown for
// the moment of the picture.
void ScriptSession::photograph(int answer, QWidget* w) {
    if (answer < 0 || m_answers[answer].shot.isEmpty()) return;
    const bool wasHidden = !w->isVisible();
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> guard(w);
    if (wasHidden) w->show();
    letEventsRun(30);
    if (!guard) return;
    if (const QString e = writeScreenshot(w, m_answers[answer].shot); !e.isEmpty()) m_answers[answer].problem = e;
    if (wasHidden) {
        w->hide();
        // The window the person was in gets the keyboard back, as when the window closes.
        if (active) active->activateWindow();
        letEventsRun(10);
    }
}

int ScriptSession::takeAnswer(Answer::Kind kind) {
    for (int i = 0; i < m_answers.size(); ++i)
        if (!m_answers[i].used && m_answers[i].kind == kind) {
            m_answers[i].used = true;
            return i;
        }
    return -1;
}

bool ScriptSession::answerHostWindow(QDialog& d) {
    if (auto* l = qobject_cast<LookupDialog*>(&d)) {
        const int a = takeAnswer(Answer::Lookup);
        const QStringList codes = a >= 0 ? m_answers[a].codes : m_o.lookupGiven ? m_o.lookupCodes : QStringList{};
        const int chosen = codes.isEmpty() ? 0 : l->selectByCodes(codes);
        photograph(a, l);
        if (chosen > 0) {
            window(QStringLiteral("lookup \"%1\" answered with %2").arg(l->windowTitle(), codes.join(QLatin1Char(','))));
            d.setResult(QDialog::Accepted);
        } else {
            if (a >= 0 && !codes.isEmpty())
                m_answers[a].problem = QStringLiteral("lookup \"%1\" has no row %2").arg(l->windowTitle(), codes.join(QLatin1Char(',')));
            window(QStringLiteral("lookup \"%1\" cancelled").arg(l->windowTitle()));
            d.setResult(QDialog::Rejected);
        }
        return true;
    }
    if (auto* dd = qobject_cast<DateDialog*>(&d)) {
        const int a = takeAnswer(Answer::Date);
        const QString text = a >= 0 ? m_answers[a].text : m_o.dateAnswer;
        const QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (date.isValid()) dd->setDate(date);
        photograph(a, dd);
        if (!date.isValid() && a >= 0 && !text.isEmpty()) m_answers[a].problem = QStringLiteral("\"%1\" is not a date yyyymmdd").arg(text);
        d.setResult(date.isValid() ? QDialog::Accepted : QDialog::Rejected);
        window(QStringLiteral("date window %1").arg(date.isValid() ? text : QStringLiteral("cancelled")));
        return true;
    }
    window(QStringLiteral("window \"%1\" cancelled").arg(d.windowTitle()));
    d.setResult(QDialog::Rejected);
    return true;
}

// Presses `button` of the modal form `f` and gives back what ShowModal should take. A
// press that leaves the form open (a check refused the input) cancels it, so a script
// never waits on a window nobody will answer.
int ScriptSession::pressAndClose(TForm* f, QObject* button, const QString& name, int fallback) {
    QPointer<TForm> guard(f);
    if (!button) return fallback;
    const QString e = pressComponent(button, name);
    if (!e.isEmpty()) {
        window(QStringLiteral("window \"%1\": %2, cancelled").arg(f->windowTitle(), e));
        return vcl::mrCancel;
    }
    if (!guard) return vcl::mrCancel;
    if (f->GetModalResult() != 0) return 0;  // the button closed it
    window(QStringLiteral("window \"%1\" stayed open after \"%2\", cancelled").arg(f->windowTitle(), name));
    return vcl::mrCancel;
}

int ScriptSession::answerForm(TForm* f) {
    if (auto* m = qobject_cast<TMessageForm*>(f)) {
        const QString text = m->MessageLabel() ? m->MessageLabel()->GetCaption() : QString();
        const int a = takeAnswer(Answer::Message);
        QString button = a >= 0 ? m_answers[a].text : QString();
        QObject* b = button.isEmpty() ? nullptr : m->FindComponent(button);
        photograph(a, m);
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
        const QString note = a < 0 ? QStringLiteral(" (no answer queued)")
                             : m_answers[a].problem.isEmpty() ? QString()
                                                              : QStringLiteral(" (the queued \"%1\" is not there)").arg(m_answers[a].text);
        window(QStringLiteral("message \"%1\": %2%3").arg(text, button, note));
        return pressAndClose(f, b, button, vcl::mrCancel);
    }
    if (QObject* value = childNamed(f, QStringLiteral("Value"))) {
        const int a = takeAnswer(Answer::Input);
        if (a >= 0) {
            SetStrPropByName(value, QStringLiteral("Text"), m_answers[a].text);
            photograph(a, f);
            window(QStringLiteral("input \"%1\": \"%2\"").arg(f->windowTitle(), m_answers[a].text));
            QObject* ok = nullptr;
            for (const char* name : {"OK", "btnOK"})
                if ((ok = childNamed(f, QString::fromLatin1(name)))) break;
            return pressAndClose(f, ok, QStringLiteral("OK"), vcl::mrOk);
        }
    }
    const int a = takeAnswer(Answer::Form);
    if (a < 0) {
        window(QStringLiteral("window \"%1\" (%2) cancelled").arg(f->windowTitle(), f->objectName()));
        return vcl::mrCancel;
    }
    Answer& ans = m_answers[a];
    QStringList done;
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
    return pressAndClose(f, button, ans.text, ans.text.isEmpty() ? vcl::mrOk : vcl::mrCancel);
}

// The verbs; each step is an object with exactly one of them.
const QStringList& verbs() {
    static const QStringList v{QStringLiteral("set"),    QStringLiteral("focus"),      QStringLiteral("key"),
                               QStringLiteral("text"),   QStringLiteral("press"),      QStringLiteral("select"),
                               QStringLiteral("page"),   QStringLiteral("input"),      QStringLiteral("message"),
                               QStringLiteral("lookup"), QStringLiteral("date"),       QStringLiteral("form"),
                               QStringLiteral("dump"),   QStringLiteral("screenshot"), QStringLiteral("close"),
                               QStringLiteral("reopen"), QStringLiteral("wait")};
    return v;
}

QJsonObject ScriptSession::runStep(int number, const QJsonValue& step) {
    QJsonObject outcome{{QStringLiteral("step"), number}};
    QString verb, problem;
    if (!step.isObject()) {
        problem = QStringLiteral("a step is a JSON object such as {\"press\": \"btnOk\"}");
    } else {
        // An answer may photograph its window: there "screenshot" is a parameter.
        static const QStringList answers{QStringLiteral("input"), QStringLiteral("message"), QStringLiteral("lookup"),
                                         QStringLiteral("date"), QStringLiteral("form")};
        QStringList found;
        for (const QString& v : verbs())
            if (step.toObject().contains(v)) found << v;
        if (found.size() == 2 && found.contains(QStringLiteral("screenshot")) && answers.contains(found.first()))
            found.removeAll(QStringLiteral("screenshot"));
        if (found.size() > 1) problem = QStringLiteral("a step does one thing: \"%1\" or \"%2\"").arg(found[0], found[1]);
        else if (found.size() == 1) verb = found.first();
        if (verb.isEmpty() && problem.isEmpty())
            problem = QStringLiteral("unknown step %1 (steps: %2)")
                          .arg(QString::fromUtf8(QJsonDocument(step.toObject()).toJson(QJsonDocument::Compact)), verbs().join(QStringLiteral(", ")));
    }
    if (!verb.isEmpty()) outcome[QStringLiteral("do")] = verb;
    if (problem.isEmpty()) {
        const qsizetype raisedBefore = m_raised.size();
        try {
            problem = doStep(verb, step.toObject(), outcome);
        } catch (const std::exception& e) {
            problem = QStringLiteral("failed: %1").arg(QString::fromUtf8(e.what()));
        } catch (...) {
            problem = QStringLiteral("failed with an unknown exception");
        }
        if (m_raised.size() > raisedBefore)
            outcome[QStringLiteral("raised")] = QJsonArray::fromStringList(m_raised.mid(raisedBefore));
    }
    outcome[QStringLiteral("ok")] = problem.isEmpty();
    if (!problem.isEmpty()) {
        outcome[QStringLiteral("error")] = problem;
        m_host.logLine(QStringLiteral("script: step %1: %2").arg(number).arg(problem));
    }
    return outcome;
}

QString ScriptSession::doStep(const QString& verb, const QJsonObject& s, QJsonObject& outcome) {
    const QJsonValue arg = s.value(verb);
    auto queue = [&](Answer::Kind kind, const QString& text, const QStringList& codes = {}, const QJsonObject& set = {}) {
        Answer a;
        a.kind = kind;
        a.text = text;
        a.codes = codes;
        a.set = set;
        a.shot = s.value(QStringLiteral("screenshot")).toString();
        a.step = outcome.value(QStringLiteral("step")).toInt();
        m_answers.append(a);
        return QString();
    };
    // Answers for the windows the next steps open.
    if (verb == QLatin1String("input")) return queue(Answer::Input, arg.toString());
    if (verb == QLatin1String("message")) {
        if (arg.toString().isEmpty()) return QStringLiteral("name the button to press: \"Yes\", \"No\", \"OK\", \"Cancel\"...");
        return queue(Answer::Message, arg.toString());
    }
    if (verb == QLatin1String("lookup")) {
        QStringList codes;
        if (arg.isArray())
            for (const QJsonValue& v : arg.toArray()) codes << v.toString();
        else
            codes = arg.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        return queue(Answer::Lookup, {}, codes);
    }
    if (verb == QLatin1String("date")) {
        const QString d = arg.toString();
        if (!d.isEmpty() && !QDate::fromString(d, QStringLiteral("yyyyMMdd")).isValid())
            return QStringLiteral("\"%1\" is not a date yyyymmdd (\"\" cancels the date window)").arg(d);
        return queue(Answer::Date, d);
    }
    if (verb == QLatin1String("form")) return queue(Answer::Form, arg.toString(), {}, s.value(QStringLiteral("fill")).toObject());
    if (verb == QLatin1String("wait")) {
        letEventsRun(std::clamp(arg.toInt(), 0, 60000));
        return {};
    }
    if (verb == QLatin1String("reopen")) {
        if (!m_host.isFormFreed()) m_host.freeForm();
        letEventsRun(20);
        outcome[QStringLiteral("previousResultCode")] = m_host.resultCode();
        m_host.releaseController();
        const int r = open();
        outcome[QStringLiteral("execute")] = r;
        return r == 0 ? QString() : QStringLiteral("Execute returned %1 %2").arg(r).arg(m_host.errorText()).trimmed();
    }

    QWidget* f = form();
    if (!f) return QStringLiteral("the dialog is closed");
    const QString target = arg.toString();
    QString e;
    if (verb == QLatin1String("dump")) {
        if (target.isEmpty()) return QStringLiteral("name the file to write");
        e = writeDump(f, target);
        if (e.isEmpty()) outcome[QStringLiteral("file")] = QFileInfo(target).absoluteFilePath();
        return e;
    }
    if (verb == QLatin1String("screenshot")) {
        if (target.isEmpty()) return QStringLiteral("name the file to write");
        e = writeScreenshot(f, target);
        if (e.isEmpty()) outcome[QStringLiteral("file")] = QFileInfo(target).absoluteFilePath();
        return e;
    }
    if (verb == QLatin1String("set")) {
        if (!s.contains(QStringLiteral("value"))) return QStringLiteral("give the value to set");
        const PropTarget t = resolveProperty(f, target);
        if (!t.object) return t.error;
        if (!SetPropValueByName(t.object, t.property, variantFromJson(s.value(QStringLiteral("value")))))
            return QStringLiteral("\"%1\" does not take the value %2")
                .arg(target, QString::fromUtf8(QJsonDocument(QJsonArray{s.value(QStringLiteral("value"))}).toJson(QJsonDocument::Compact)));
        outcome[QStringLiteral("now")] = jsonOf(GetPropValueByName(t.object, t.property));
        letEventsRun(m_o.waitMs);
        return {};
    }
    if (verb == QLatin1String("key") || verb == QLatin1String("text")) {
        QList<KeyStroke> strokes;
        if (verb == QLatin1String("key")) {
            const auto k = parseKey(target);
            if (!k) return QStringLiteral("unknown key \"%1\" (Enter, Escape, Tab, F2, Shift+Tab, Down, ...)").arg(target);
            strokes << *k;
        } else {
            for (const QChar c : target) {
                const int key = c.isLetterOrNumber() && c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
                strokes << KeyStroke{key, Qt::NoModifier, QString(c)};
            }
        }
        QWidget* to = keyTarget(f);
        outcome[QStringLiteral("to")] = componentName(to);
        for (const KeyStroke& k : strokes) {
            if (!form()) break;  // a key closed the dialog
            sendKey(keyTarget(form()), k);
        }
        letEventsRun(m_o.waitMs);
        return {};
    }
    if (verb == QLatin1String("page")) {
        TPageControl* pc = nullptr;
        const QString control = s.value(QStringLiteral("control")).toString();
        if (!control.isEmpty()) {
            pc = qobject_cast<TPageControl*>(findComponentPath(f, control));
            if (!pc) return QStringLiteral("the dialog has no page control \"%1\"").arg(control);
        } else {
            const auto all = f->findChildren<TPageControl*>();
            if (all.isEmpty()) return QStringLiteral("the dialog has no pages");
            pc = all.first();
        }
        TTabSheet* page = nullptr;
        if (arg.isDouble()) {
            const int i = arg.toInt(-1);
            if (i < 0 || i >= pc->PageCount())
                return QStringLiteral("\"%1\" has no page %2 (pages 0..%3)").arg(pc->objectName()).arg(arg.toDouble()).arg(pc->PageCount() - 1);
            page = pc->Pages(i);
        } else {
            page = qobject_cast<TTabSheet*>(findComponentPath(f, target));
            if (!page || page->PageControl() != pc) return QStringLiteral("\"%1\" has no page \"%2\"").arg(pc->objectName(), target);
        }
        if (!page->GetTabVisible()) return QStringLiteral("page \"%1\" has no tab to click").arg(page->objectName());
        if (!pc->SelectPage(page)) return QStringLiteral("the dialog refused to change to page \"%1\"").arg(page->objectName());
        outcome[QStringLiteral("now")] = page->objectName();
        letEventsRun(m_o.waitMs);
        return {};
    }
    if (verb == QLatin1String("close")) {
        const QString how = target.toLower();
        if (how == QLatin1String("ok") || how == QLatin1String("cancel")) {
            const QString name = how == QLatin1String("ok") ? QStringLiteral("btnOk") : QStringLiteral("btnCancel");
            QObject* b = findComponentPath(f, name);
            if (!b) return QStringLiteral("the dialog has no component \"%1\"").arg(name);
            e = pressComponent(b, name);
        } else if (how == QLatin1String("escape")) {
            sendKey(keyTarget(f), *parseKey(QStringLiteral("Escape")));
        } else {
            return QStringLiteral("close with \"OK\", \"Cancel\" or \"Escape\", not \"%1\"").arg(target);
        }
        letEventsRun(m_o.waitMs);
        if (e.isEmpty() && !m_host.isFormFreed()) e = QStringLiteral("the dialog is still open");
        return e;
    }
    QObject* c = findComponentPath(f, target);
    if (!c) return QStringLiteral("the dialog has no component \"%1\"").arg(target);
    if (verb == QLatin1String("press")) {
        e = pressComponent(c, target);
        letEventsRun(m_o.waitMs);
        return e;
    }
    if (verb == QLatin1String("focus")) {
        QPointer<QWidget> w = qobject_cast<QWidget*>(c);
        if (!w) return QStringLiteral("\"%1\" is not a control").arg(target);
        // A click into the dialog makes it the active window first.
        if (QApplication::activeWindow() != f) {
            f->activateWindow();
            letEventsRun(10);
        }
        if (vcl::Control* control = vcl::AsControl(c)) control->SetFocus();
        else w->setFocus(Qt::OtherFocusReason);
        letEventsRun(m_o.waitMs);
        QWidget* now = QApplication::focusWidget();
        if (!w) return {};  // focusing it ended the dialog
        if (!now || !(now == w || w->isAncestorOf(now)))
            return QStringLiteral("\"%1\" did not take the focus (hidden, disabled or on a page not shown?)").arg(target);
        return {};
    }
    if (verb == QLatin1String("select")) {
        const QString item = s.value(QStringLiteral("item")).toString();
        if (auto* lv = qobject_cast<TListView*>(c)) {
            TListItem* found = lv->FindCaption(0, item, false, true);
            if (!found) {
                QStringList captions;
                for (int i = 0; i < lv->Items()->Count() && i < 20; ++i) captions << lv->Items()->Item(i)->GetCaption();
                return QStringLiteral("\"%1\" has no item \"%2\" (items: %3)").arg(target, item, captions.join(QStringLiteral(", ")));
            }
            lv->SetSelected(found);
            lv->SetItemFocused(found);
            outcome[QStringLiteral("index")] = found->Index();
        } else if (auto* cb = qobject_cast<QComboBox*>(c)) {
            const int i = cb->findText(item);
            if (i < 0) return QStringLiteral("\"%1\" has no item \"%2\"").arg(target, item);
            cb->setCurrentIndex(i);
            outcome[QStringLiteral("index")] = i;
        } else if (auto* l = qobject_cast<QListWidget*>(c)) {
            const auto items = l->findItems(item, Qt::MatchExactly);
            if (items.isEmpty()) return QStringLiteral("\"%1\" has no item \"%2\"").arg(target, item);
            l->setCurrentItem(items.first());
            outcome[QStringLiteral("index")] = l->row(items.first());
        } else {
            return QStringLiteral("\"%1\" is not a list").arg(target);
        }
        letEventsRun(m_o.waitMs);
        return {};
    }
    return QStringLiteral("unknown step \"%1\"").arg(verb);
}

QJsonObject ScriptSession::run() {
    QJsonObject out;
    // The script stands in for the person at the host's windows and at the dialog's own
    // modal windows (messages, input boxes, the plug-in's smaller dialogs).
    setDialogHook([this](QDialog& d) { return answerHostWindow(d); });
    vcl::ModalHook previousModal = vcl::SetModalHook([this](TForm* f) { return answerForm(f); });
    vcl::ExceptionHandler previousHandler = vcl::SetExceptionHandler([this](const QString& m) {
        m_raised << m;
        m_host.logLine(QStringLiteral("exception in the dialog: ") + m);
    });

    out[QStringLiteral("plugin")] = m_o.pluginPath;
    const int executeResult = open();
    if (m_host.isLoaded()) {
        if (m_o.packet) {
            const int r = m_o.notifyKind == 0 ? m_host.setData(*m_o.packet) : m_host.notify(m_o.notifyKind, *m_o.packet);
            out[m_o.notifyKind == 0 ? QStringLiteral("setData") : QStringLiteral("notify")] = r;
            letEventsRun(m_o.waitMs);
        }
        Variant info;
        if (m_host.formInfo(info)) out[QStringLiteral("formInfo")] = variantToJson(info);

        QJsonArray steps;
        for (int i = 0; i < m_o.steps.size(); ++i) steps.append(runStep(i + 1, m_o.steps.at(i)));

        if (!m_o.dumpPath.isEmpty()) {
            if (const QString e = writeDump(form(), m_o.dumpPath); !e.isEmpty()) error(e);
            else out[QStringLiteral("dump")] = QFileInfo(m_o.dumpPath).absoluteFilePath();
        }
        if (!m_o.screenshotPath.isEmpty()) {
            if (const QString e = writeScreenshot(form(), m_o.screenshotPath); !e.isEmpty()) error(e);
            else out[QStringLiteral("screenshot")] = QFileInfo(m_o.screenshotPath).absoluteFilePath();
        }
        for (const QString& name : m_o.press) {
            QWidget* f = form();
            QObject* c = f ? findComponentPath(f, name) : nullptr;
            if (!c) {
                error(QStringLiteral("the form has no component \"%1\" to press").arg(name));
                continue;
            }
            if (const QString e = pressComponent(c, name); !e.isEmpty()) error(e);
            letEventsRun(m_o.waitMs);
        }
        // The host ends the report: a form still open goes, and its result with it.
        if (!m_host.isFormFreed()) m_host.freeForm();
        letEventsRun(20);
        m_host.releaseController();

        // An answer no window asked for means the script expected a window that never came.
        for (const Answer& a : m_answers) {
            const QString problem = !a.used ? QStringLiteral("no window asked for this answer") : a.problem;
            if (problem.isEmpty() || a.step < 1 || a.step > steps.size()) continue;
            QJsonObject s = steps.at(a.step - 1).toObject();
            s[QStringLiteral("ok")] = false;
            s[QStringLiteral("error")] = problem;
            steps[a.step - 1] = s;
        }
        if (!m_o.steps.isEmpty()) out[QStringLiteral("steps")] = steps;
    }
    setDialogHook({});
    vcl::SetModalHook(previousModal);
    vcl::SetExceptionHandler(previousHandler);

    QJsonArray events, eventNames;
    for (int e : m_host.events()) {
        events.append(e);
        eventNames.append(hostEventName(e));
    }
    out[QStringLiteral("execute")] = executeResult;
    out[QStringLiteral("events")] = events;
    out[QStringLiteral("eventNames")] = eventNames;
    out[QStringLiteral("haveResult")] = m_host.haveResult();
    out[QStringLiteral("resultCode")] = m_host.resultCode();
    out[QStringLiteral("resultData")] = variantToJson(m_host.resultData());
    out[QStringLiteral("windows")] = m_windows;
    for (const QString& r : m_raised) m_errors.append(QStringLiteral("exception in the dialog: ") + r);
    if (!m_host.errorText().isEmpty() && !m_errors.contains(m_host.errorText())) m_errors.prepend(m_host.errorText());
    out[QStringLiteral("errors")] = m_errors;
    out[QStringLiteral("log")] = QJsonArray::fromStringList(m_host.log());
    return out;
}

}  // namespace

QJsonObject dumpComponentTree(QWidget* form) { return form ? dumpObject(form, form, {}) : QJsonObject{}; }

QObject* findComponentPath(QWidget* form, const QString& path) {
    if (!form) return nullptr;
    QObject* o = form;
    const QStringList parts = path.split(QLatin1Char('.'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString name = parts[i].trimmed();
        if (name.isEmpty()) return nullptr;
        if (i == 0 && sameName(form, name)) continue;
        o = childNamed(o, name);
        if (!o) return nullptr;
    }
    return o;
}

QJsonObject runScript(const ScriptOptions& options, const Variant& hostObject, QWidget* hostWindow) {
    ScriptSession session(options, hostObject, hostWindow);
    return session.run();
}

bool scriptSucceeded(const QJsonObject& answer) {
    if (answer.value(QStringLiteral("execute")).toInt(-1) != 0) return false;
    for (const QJsonValue& s : answer.value(QStringLiteral("steps")).toArray())
        if (!s.toObject().value(QStringLiteral("ok")).toBool()) return false;
    return true;
}

QString scriptSyntax() {
    return QStringLiteral(
        "Steps (--steps FILE: a JSON array, run in order once the dialog shows; names of\n"
        "components and properties in any letter case):\n"
        "  {\"set\": \"sp01.BeginEdit.Text\", \"value\": \"C00001\"}  set a published property\n"
        "  {\"focus\": \"ed05\"}                 give a control the focus\n"
        "  {\"key\": \"Enter\"}                  a key to the focused control (Escape, F2, Tab, Shift+Tab...)\n"
        "  {\"text\": \"C00001\"}                type characters into the focused control\n"
        "  {\"press\": \"btnOpen\"}              press a button\n"
        "  {\"select\": \"lstCondition\", \"item\": \"A\"}  select a list item by caption\n"
        "  {\"page\": 1} or {\"page\": \"tsOption2\", \"control\": \"pgOption\"}  switch page as a click does\n"
        "  {\"input\": \"text\"}                 answer the next input box\n"
        "  {\"message\": \"Yes\"}                answer the next message with that button\n"
        "  {\"lookup\": [\"C00001\"]}            answer the next lookup window ([] cancels)\n"
        "  {\"date\": \"20240131\"}              answer the next date window (\"\" cancels)\n"
        "  {\"form\": \"btnOK\", \"fill\": {\"edName.Text\": \"x\"}}  answer the next other window\n"
        "  {\"dump\": \"tree.json\"}  {\"screenshot\": \"page.png\"}\n"
        "  {\"close\": \"OK\"|\"Cancel\"|\"Escape\"}  end the dialog\n"
        "  {\"reopen\": true}                  free the controller, open the program again\n"
        "  {\"wait\": 500}                     let the dialog work for that many milliseconds\n"
        "An answer may add \"screenshot\": \"file.png\" to photograph its window first.\n"
        "Windows without a queued answer are cancelled (messages: Cancel, else No, else OK).\n"
        "Each step's outcome is in \"steps\"; the exit code is 0 when Execute returned 0 and\n"
        "every step succeeded.");
}

}  // namespace qlrp::erp
