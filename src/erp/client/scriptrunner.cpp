#include "erp/client/scriptrunner.h"

#include "erp/client/hostwindows.h"
#include "erp/client/pluginhost.h"
#include "core/variantjson.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>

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

QJsonValue propertyJson(const QVariant& v) {
    if (v.canConvert<QStringList>() && v.typeId() == QMetaType::QStringList) return QJsonArray::fromStringList(v.toStringList());
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: return v.toDouble();
    default: break;
    }
    if (v.canConvert<QString>()) return v.toString();
    return QJsonValue(QString::fromLatin1(v.typeName() ? v.typeName() : "?"));
}

QJsonObject dumpObject(QObject* o, QWidget* form) {
    QJsonObject j;
    j[QStringLiteral("name")] = o->objectName();
    j[QStringLiteral("class")] = QString::fromLatin1(o->metaObject()->className());
    if (auto* w = qobject_cast<QWidget*>(o)) {
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
        else if (auto* c = qobject_cast<QComboBox*>(w)) text = c->currentText();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) text = p->toPlainText();
        else if (auto* t = qobject_cast<QTextEdit*>(w)) text = t->toPlainText();
        else if (w->isWindow()) text = w->windowTitle();
        j[QStringLiteral("text")] = text;
        j[QStringLiteral("hint")] = w->toolTip();
        j[QStringLiteral("visible")] = w == form ? w->isVisible() : w->isVisibleTo(form);
        j[QStringLiteral("enabled")] = w->isEnabled();
        const QRect g = w->geometry();
        j[QStringLiteral("geometry")] = QJsonArray{g.x(), g.y(), g.width(), g.height()};
        QStringList items;
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
        if (auto* l = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < l->count(); ++i) items << l->item(i)->text();
        if (auto* t = qobject_cast<QTreeWidget*>(w))
            for (int i = 0; i < t->topLevelItemCount(); ++i) {
                QStringList cells;
                for (int c = 0; c < t->columnCount(); ++c) cells << t->topLevelItem(i)->text(c);
                items << cells.join(QLatin1Char('\t'));
            }
        if (!items.isEmpty()) j[QStringLiteral("items")] = QJsonArray::fromStringList(items);
    }
    // The component layer publishes the original property names; whatever a control
    // publishes of these says its caption, style, mode and values.
    static const char* const published[] = {"Caption", "Text", "Hint", "Style", "Mode", "UserChoice", "Values",
                                            "ItemIndex", "Checked", "Items", "Lines", "ReadOnly", "EditMask"};
    QJsonObject props;
    for (const char* name : published) {
        const QVariant v = o->property(name);
        if (v.isValid()) props[QString::fromLatin1(name)] = propertyJson(v);
    }
    if (!props.isEmpty()) j[QStringLiteral("properties")] = props;
    QJsonArray children;
    for (QObject* c : o->children()) {
        if (c->objectName().isEmpty() && !qobject_cast<QWidget*>(c)) continue;
        if (c->objectName().startsWith(QLatin1String("qt_"))) continue;  // Qt's own inner parts
        children.append(dumpObject(c, form));
    }
    if (!children.isEmpty()) j[QStringLiteral("children")] = children;
    return j;
}

QObject* findComponent(QWidget* form, const QString& name) {
    if (form->objectName().compare(name, Qt::CaseInsensitive) == 0) return form;
    for (QObject* o : form->findChildren<QObject*>())
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0) return o;
    return nullptr;
}

}  // namespace

QJsonObject dumpComponentTree(QWidget* form) { return form ? dumpObject(form, form) : QJsonObject{}; }

QJsonObject runScript(const ScriptOptions& o, const Variant& hostObject, QWidget* hostWindow) {
    QJsonObject out;
    QJsonArray errors;
    PluginHost host;
    auto error = [&](const QString& e) {
        errors.append(e);
        host.logLine(QStringLiteral("script: ") + e);
    };

    // The script stands in for the person at the host's windows.
    QStringList windowLog;
    setDialogHook([&](QDialog& d) {
        if (auto* l = qobject_cast<LookupDialog*>(&d)) {
            if (o.lookupGiven && l->selectByCodes(o.lookupCodes) > 0) {
                windowLog << QStringLiteral("lookup \"%1\" answered with %2").arg(l->windowTitle(), o.lookupCodes.join(QLatin1Char(',')));
                d.setResult(QDialog::Accepted);
            } else {
                windowLog << QStringLiteral("lookup \"%1\" cancelled").arg(l->windowTitle());
                d.setResult(QDialog::Rejected);
            }
            return true;
        }
        if (auto* dd = qobject_cast<DateDialog*>(&d)) {
            const QDate date = QDate::fromString(o.dateAnswer, QStringLiteral("yyyyMMdd"));
            if (date.isValid()) dd->setDate(date);
            d.setResult(date.isValid() ? QDialog::Accepted : QDialog::Rejected);
            windowLog << QStringLiteral("date window %1").arg(date.isValid() ? o.dateAnswer : QStringLiteral("cancelled"));
            return true;
        }
        windowLog << QStringLiteral("window \"%1\" cancelled").arg(d.windowTitle());
        d.setResult(QDialog::Rejected);
        return true;
    });

    out[QStringLiteral("plugin")] = o.pluginPath;
    int executeResult = -1;
    if (host.load(o.pluginPath)) {
        Variant params = Variant::array(0, o.omitReserved ? 3 : 4);
        params[0] = o.user;
        params[1] = o.company;
        params[2] = o.database;
        params[3] = qint64(hostWindow ? hostWindow->winId() : 0);
        if (!o.omitReserved) params[4] = QString();
        executeResult = host.execute(hostObject, params);
        if (!host.isFormFreed()) host.setFormVisible(true);
        letEventsRun(o.waitMs);
        if (o.packet) {
            const int r = o.notifyKind == 0 ? host.setData(*o.packet) : host.notify(o.notifyKind, *o.packet);
            out[o.notifyKind == 0 ? QStringLiteral("setData") : QStringLiteral("notify")] = r;
            letEventsRun(o.waitMs);
        }
        Variant info;
        if (host.formInfo(info)) out[QStringLiteral("formInfo")] = variantToJson(info);
        QWidget* form = host.formWidget();
        if (!o.dumpPath.isEmpty()) {
            if (!form) {
                error(QStringLiteral("no form to dump"));
            } else {
                QFile f(o.dumpPath);
                QDir().mkpath(QFileInfo(o.dumpPath).absolutePath());
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    f.write(QJsonDocument(dumpComponentTree(form)).toJson(QJsonDocument::Indented));
                else
                    error(QStringLiteral("cannot write %1: %2").arg(o.dumpPath, f.errorString()));
                out[QStringLiteral("dump")] = QFileInfo(o.dumpPath).absoluteFilePath();
            }
        }
        if (!o.screenshotPath.isEmpty()) {
            if (!form) {
                error(QStringLiteral("no form to take a screenshot of"));
            } else {
                QDir().mkpath(QFileInfo(o.screenshotPath).absolutePath());
                if (form->grab().save(o.screenshotPath, "PNG"))
                    out[QStringLiteral("screenshot")] = QFileInfo(o.screenshotPath).absoluteFilePath();
                else
                    error(QStringLiteral("cannot save the screenshot to %1").arg(o.screenshotPath));
            }
        }
        for (const QString& name : o.press) {
            QWidget* f = host.formWidget();
            QObject* c = f ? findComponent(f, name) : nullptr;
            if (!c) {
                error(QStringLiteral("the form has no component \"%1\" to press").arg(name));
                continue;
            }
            if (auto* b = qobject_cast<QAbstractButton*>(c)) {
                if (!b->isEnabled()) error(QStringLiteral("\"%1\" is disabled").arg(name));
                else b->click();
            } else if (!QMetaObject::invokeMethod(c, "Click") && !QMetaObject::invokeMethod(c, "click")) {
                error(QStringLiteral("\"%1\" cannot be pressed").arg(name));
            }
            letEventsRun(o.waitMs);
        }
        // The host ends the report: a form still open goes, and its result with it.
        if (!host.isFormFreed()) host.freeForm();
        letEventsRun(20);
        host.releaseController();
    }
    setDialogHook({});

    QJsonArray events, eventNames;
    for (int e : host.events()) {
        events.append(e);
        eventNames.append(hostEventName(e));
    }
    out[QStringLiteral("execute")] = executeResult;
    out[QStringLiteral("events")] = events;
    out[QStringLiteral("eventNames")] = eventNames;
    out[QStringLiteral("haveResult")] = host.haveResult();
    out[QStringLiteral("resultCode")] = host.resultCode();
    out[QStringLiteral("resultData")] = variantToJson(host.resultData());
    out[QStringLiteral("windows")] = QJsonArray::fromStringList(windowLog);
    if (!host.errorText().isEmpty() && !errors.contains(host.errorText())) errors.prepend(host.errorText());
    out[QStringLiteral("errors")] = errors;
    out[QStringLiteral("log")] = QJsonArray::fromStringList(host.log());
    return out;
}

}  // namespace qlrp::erp
