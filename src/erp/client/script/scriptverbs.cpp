/*
 * Carries out each step verb and holds the table that maps a verb's name to its handler, to what
 * must exist before it runs, and to whether it queues a window answer. The answer verbs (input,
 * message, lookup, date, form) only queue a WindowAnswer on the session; the window they answer
 * opens later and is served by WindowAnswers. The other verbs act on the open dialog and then call
 * settle so it reacts for the script's wait time. Every handler gives back an empty string on
 * success or the reason it failed, and writes what it saw into the step's outcome.
 */
#include "erp/client/script/scriptverbs.h"

#include "erp/client/script/componentdump.h"
#include "erp/client/script/components.h"
#include "erp/client/script/keysending.h"
#include "erp/client/script/scriptsession.h"
#include "core/variantjson.h"
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/controls.h"
#include "vcl/propbyname.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QPointer>

namespace qlrp::erp {

namespace {

// ---- Answers for the windows the next steps open -------------------------------------

QString queue(StepCall& c, WindowAnswer::Kind kind, const QString& text, const QStringList& codes = {},
              const QJsonObject& set = {}) {
    // The answer is complete at queue time: whether it fits the window it meets is only known
    // later, and then shows in its problem field, so this always reports success.
    WindowAnswer a;
    a.kind = kind;
    a.text = text;
    a.codes = codes;
    a.set = set;
    // Any answer step may carry a "screenshot" file, taken from the step itself; the step number
    // comes from the outcome so the answer can be traced back to it.
    a.shot = c.step.value(QStringLiteral("screenshot")).toString();
    a.step = c.outcome.value(QStringLiteral("step")).toInt();
    c.session.answers().queue(a);
    return {};
}

// The target text is what the next input box will be given.
QString input(StepCall& c) { return queue(c, WindowAnswer::Input, c.target); }

QString message(StepCall& c) {
    // An empty button name is refused here, because it would find no button and the message would
    // be closed with the unasked default instead.
    if (c.target.isEmpty()) return QStringLiteral("name the button to press: \"Yes\", \"No\", \"OK\", \"Cancel\"...");
    return queue(c, WindowAnswer::Message, c.target);
}

QString lookup(StepCall& c) {
    QStringList codes;
    // A JSON array gives the codes as they are; a text is split at commas with empty parts
    // dropped, so "C1,,C2" gives two codes and "" gives none, which later cancels the lookup
    // window.
    if (c.arg.isArray())
        for (const QJsonValue& v : c.arg.toArray()) codes << v.toString();
    else
        codes = c.target.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return queue(c, WindowAnswer::Lookup, {}, codes);
}

QString date(StepCall& c) {
    // The empty text passes and is queued on purpose, as the date window's cancel; anything else
    // must be a real date, so "20240231" is refused now.
    if (!c.target.isEmpty() && !QDate::fromString(c.target, QStringLiteral("yyyyMMdd")).isValid())
        return QStringLiteral("\"%1\" is not a date yyyymmdd (\"\" cancels the date window)").arg(c.target);
    return queue(c, WindowAnswer::Date, c.target);
}

// The target is the button to press on the window, and "fill" holds the properties to set before
// pressing.
QString form(StepCall& c) { return queue(c, WindowAnswer::Form, c.target, {}, c.step.value(QStringLiteral("fill")).toObject()); }

// ---- The run itself ---------------------------------------------------------------------

QString wait(StepCall& c) {
    // Clamped to 0..60000 ms; a value that is not a number gives 0, which still lets events run
    // for one pass.
    letEventsRun(std::clamp(c.arg.toInt(), 0, 60000));
    return {};
}

QString reopen(StepCall& c) {
    PluginHost& host = c.session.host();
    // The dialog is freed first if still open, and the short wait lets its closing finish before
    // the old result code is read.
    if (!host.isFormFreed()) host.freeForm();
    letEventsRun(20);
    // The result code is saved before the controller is released, since open starts a new run that
    // replaces it.
    c.outcome[QStringLiteral("previousResultCode")] = host.resultCode();
    host.releaseController();
    const int r = c.session.open();
    c.outcome[QStringLiteral("execute")] = r;
    // Trimmed so that an empty error text leaves no trailing space after the number.
    return r == 0 ? QString() : QStringLiteral("Execute returned %1 %2").arg(r).arg(host.errorText()).trimmed();
}

// A file about the dialog; the outcome names it.
QString writeFile(StepCall& c, QString (*write)(QWidget*, const QString&)) {
    if (c.target.isEmpty()) return QStringLiteral("name the file to write");
    // The writer gives back an empty string on success; only then is the file recorded, as an
    // absolute path resolved from the current directory.
    const QString e = write(c.form, c.target);
    if (e.isEmpty()) c.outcome[QStringLiteral("file")] = QFileInfo(c.target).absoluteFilePath();
    return e;
}

QString dump(StepCall& c) { return writeFile(c, writeDump); }
QString screenshot(StepCall& c) { return writeFile(c, writeScreenshot); }

QString close(StepCall& c) {
    const QString how = c.target.toLower();
    QString e;
    if (how == QLatin1String("ok") || how == QLatin1String("cancel")) {
        // The comparison is on the lowered text, so "OK", "ok" and "Ok" all press btnOk.
        const QString name = how == QLatin1String("ok") ? QStringLiteral("btnOk") : QStringLiteral("btnCancel");
        QObject* b = findComponentPath(c.form, name);
        if (!b) return QStringLiteral("the dialog has no component \"%1\"").arg(name);
        e = pressComponent(b, name);
    } else if (how == QLatin1String("escape")) {
        // Escape goes as a key to the control that takes keys, like a person pressing it; it has
        // no error of its own.
        sendKey(keyTarget(c.form), *parseKey(QStringLiteral("Escape")));
    } else {
        return QStringLiteral("close with \"OK\", \"Cancel\" or \"Escape\", not \"%1\"").arg(c.target);
    }
    c.session.settle();
    // A press that worked still fails the step when, after settling, the dialog has not been
    // freed; for Escape this is the only check.
    if (e.isEmpty() && !c.session.host().isFormFreed()) e = QStringLiteral("the dialog is still open");
    return e;
}

// ---- What a person does on the dialog ---------------------------------------------------

QString set(StepCall& c) {
    // Presence is tested with contains, so a JSON null or false still counts as a value given.
    if (!c.step.contains(QStringLiteral("value"))) return QStringLiteral("give the value to set");
    const PropTarget t = resolveProperty(c.form, c.target);
    if (!t.object) return t.error;
    const QJsonValue value = c.step.value(QStringLiteral("value"));
    // The refused value is printed as compact JSON inside a one-element array, since QJsonDocument
    // only holds arrays or objects; 5 shows as [5].
    if (!SetPropValueByName(t.object, t.property, variantFromJson(value)))
        return QStringLiteral("\"%1\" does not take the value %2")
            .arg(c.target, QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)));
    // The property is read back after setting, so the outcome shows what the component actually
    // kept.
    c.outcome[QStringLiteral("now")] = jsonOf(GetPropValueByName(t.object, t.property));
    c.session.settle();
    return {};
}

QString sendStrokes(StepCall& c, const QList<KeyStroke>& strokes) {
    // Names the control that had the keys when the step began.
    c.outcome[QStringLiteral("to")] = componentName(keyTarget(c.form));
    for (const KeyStroke& k : strokes) {
        // The dialog is looked up again before each stroke because an earlier key may have ended
        // it; the remaining strokes are then dropped.
        QWidget* f = c.session.form();
        if (!f) break;  // a key closed the dialog
        sendKey(keyTarget(f), k);
    }
    c.session.settle();
    return {};
}

QString key(StepCall& c) {
    const auto k = parseKey(c.target);
    if (!k) return QStringLiteral("unknown key \"%1\" (Enter, Escape, Tab, F2, Shift+Tab, Down, ...)").arg(c.target);
    return sendStrokes(c, {*k});
}

QString text(StepCall& c) {
    // A number or anything else would type nothing and pass for done.
    if (!c.arg.isString()) return QStringLiteral("give the characters to type as a JSON text, e.g. {\"text\": \"C00001\"}");
    return sendStrokes(c, typingStrokes(c.target));
}

QString page(StepCall& c) {
    TPageControl* pc = nullptr;
    // Without "control" the first page control among the dialog's children is used.
    const QString control = c.step.value(QStringLiteral("control")).toString();
    if (!control.isEmpty()) {
        pc = qobject_cast<TPageControl*>(findComponentPath(c.form, control));
        if (!pc) return QStringLiteral("the dialog has no page control \"%1\"").arg(control);
    } else {
        const auto all = c.form->findChildren<TPageControl*>();
        if (all.isEmpty()) return QStringLiteral("the dialog has no pages");
        pc = all.first();
    }
    TTabSheet* sheet = nullptr;
    if (c.arg.isDouble()) {
        const int i = c.arg.toInt(-1);
        // A number is a page index within 0..PageCount-1; with three pages, 3 fails with "pages
        // 0..2".
        if (i < 0 || i >= pc->PageCount())
            return QStringLiteral("\"%1\" has no page %2 (pages 0..%3)").arg(pc->objectName()).arg(c.arg.toDouble()).arg(pc->PageCount() - 1);
        sheet = pc->Pages(i);
    } else {
        // A named page must belong to the chosen page control, not just exist on the dialog.
        sheet = qobject_cast<TTabSheet*>(findComponentPath(c.form, c.target));
        if (!sheet || sheet->PageControl() != pc) return QStringLiteral("\"%1\" has no page \"%2\"").arg(pc->objectName(), c.target);
    }
    // A page whose tab is hidden could not be clicked by a person, so it is refused.
    if (!sheet->GetTabVisible()) return QStringLiteral("page \"%1\" has no tab to click").arg(sheet->objectName());
    // A click on the tab of the page already shown changes nothing and is no refusal.
    if (pc->ActivePage() != sheet && !pc->SelectPage(sheet)) return QStringLiteral("the dialog refused to change to page \"%1\"").arg(sheet->objectName());
    c.outcome[QStringLiteral("now")] = sheet->objectName();
    c.session.settle();
    return {};
}

QString press(StepCall& c) {
    // The press error is kept, but the dialog still gets its time to react.
    const QString e = pressComponent(c.component, c.target);
    c.session.settle();
    return e;
}

QString focus(StepCall& c) {
    // A QPointer, so a focus change that destroys the control is seen below rather than touched.
    QPointer<QWidget> w = qobject_cast<QWidget*>(c.component);
    if (!w) return QStringLiteral("\"%1\" is not a control").arg(c.target);
    // A click into the dialog makes it the active window first.
    if (QApplication::activeWindow() != c.form) {
        c.form->activateWindow();
        letEventsRun(10);
    }
    // Controls of the component layer take focus through their own SetFocus; plain Qt widgets
    // through setFocus.
    if (vcl::Control* control = vcl::AsControl(c.component)) control->SetFocus();
    else w->setFocus(Qt::OtherFocusReason);
    c.session.settle();
    QWidget* now = QApplication::focusWidget();
    if (!w) return {};  // focusing it ended the dialog
    // Focus on a child also counts, e.g. the inner editor of a compound control.
    if (!now || !(now == w || w->isAncestorOf(now)))
        return QStringLiteral("\"%1\" did not take the focus (hidden, disabled or on a page not shown?)").arg(c.target);
    return {};
}

QString select(StepCall& c) {
    const QString item = c.step.value(QStringLiteral("item")).toString();
    if (auto* lv = qobject_cast<TListView*>(c.component)) {
        TListItem* found = lv->FindCaption(0, item, false, true);
        if (!found) {
            QStringList captions;
            // The failure lists at most the first 20 captions so the message stays short.
            for (int i = 0; i < lv->Items()->Count() && i < 20; ++i) captions << lv->Items()->Item(i)->GetCaption();
            return QStringLiteral("\"%1\" has no item \"%2\" (items: %3)").arg(c.target, item, captions.join(QStringLiteral(", ")));
        }
        // The item is made both selected and focused, as a click does.
        lv->SetSelected(found);
        lv->SetItemFocused(found);
        c.outcome[QStringLiteral("index")] = found->Index();
    } else if (auto* cb = qobject_cast<QComboBox*>(c.component)) {
        // findText matches the whole text with letter case by default.
        const int i = cb->findText(item);
        if (i < 0) return QStringLiteral("\"%1\" has no item \"%2\"").arg(c.target, item);
        cb->setCurrentIndex(i);
        c.outcome[QStringLiteral("index")] = i;
    } else if (auto* l = qobject_cast<QListWidget*>(c.component)) {
        // Exact match; with duplicate captions the first one found is chosen.
        const auto items = l->findItems(item, Qt::MatchExactly);
        if (items.isEmpty()) return QStringLiteral("\"%1\" has no item \"%2\"").arg(c.target, item);
        l->setCurrentItem(items.first());
        c.outcome[QStringLiteral("index")] = l->row(items.first());
    } else {
        return QStringLiteral("\"%1\" is not a list").arg(c.target);
    }
    c.session.settle();
    return {};
}

}  // namespace

// Built once; the order here is the order stepVerbNames and so the errors list. reopen needs
// nothing because it opens the dialog itself.
const QList<StepVerb>& stepVerbs() {
    using N = StepVerb::Needs;
    static const QList<StepVerb> verbs{
        {"set", N::Dialog, false, set},
        {"focus", N::Component, false, focus},
        {"key", N::Dialog, false, key},
        {"text", N::Dialog, false, text},
        {"press", N::Component, false, press},
        {"select", N::Component, false, select},
        {"page", N::Dialog, false, page},
        {"input", N::Nothing, true, input},
        {"message", N::Nothing, true, message},
        {"lookup", N::Nothing, true, lookup},
        {"date", N::Nothing, true, date},
        {"form", N::Nothing, true, form},
        {"dump", N::Dialog, false, dump},
        {"screenshot", N::Dialog, false, screenshot},
        {"close", N::Dialog, false, close},
        {"reopen", N::Nothing, false, reopen},
        {"wait", N::Nothing, false, wait},
    };
    return verbs;
}

QStringList stepVerbNames() {
    QStringList names;
    // Names are copied in table order.
    for (const StepVerb& v : stepVerbs()) names << QString::fromLatin1(v.name);
    return names;
}

}  // namespace qlrp::erp
