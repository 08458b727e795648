/*
 * Resolves the names a script uses against a form's objects and presses controls. childNamed is
 * the one lookup step: it asks the component layer's FindComponent first, then falls back to a
 * case-insensitive search of every descendant found by findChildren. findComponentPath and
 * resolveProperty chain that step along a dotted path, and resolveProperty hands whatever remains
 * to ResolvePropPath. pressComponent tries a Qt button first, then a component-layer control, then
 * any invokable Click or click method.
 */
#include "erp/client/script/components.h"

#include "vcl/classes.h"
#include "vcl/controls.h"
#include "vcl/propbyname.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

namespace qlrp::erp {

bool sameName(const QObject* o, const QString& name) { return o->objectName().compare(name, Qt::CaseInsensitive) == 0; }

QObject* childNamed(QObject* parent, const QString& name) {
    if (const vcl::Component* c = vcl::AsComponent(parent))
        if (QObject* found = c->FindComponent(name)) return found;
    for (QObject* o : parent->findChildren<QObject*>())
        if (sameName(o, name)) return o;
    return nullptr;
}

QObject* findComponentPath(QWidget* form, const QString& path) {
    if (!form) return nullptr;
    QObject* o = form;
    const QStringList parts = path.split(QLatin1Char('.'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString name = parts[i].trimmed();
        // An empty segment, as in "sp01..Edit" or a trailing dot, fails the whole path rather than
        // stopping at the object reached so far.
        if (name.isEmpty()) return nullptr;
        // The leading name may be the form itself, so "Form1.sp01" and "sp01" reach the same
        // object.
        if (i == 0 && sameName(form, name)) continue;
        o = childNamed(o, name);
        if (!o) return nullptr;
    }
    return o;
}

PropTarget resolveProperty(QWidget* form, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('.'));
    for (const QString& p : parts)
        if (p.trimmed().isEmpty()) return {nullptr, {}, QStringLiteral("\"%1\" is not a component.property path").arg(path)};
    QObject* o = sameName(form, parts[0].trimmed()) ? form : childNamed(form, parts[0].trimmed());
    if (!o) return {nullptr, {}, QStringLiteral("the dialog has no component \"%1\"").arg(parts[0].trimmed())};
    // Component names go on while a segment is no property of the component reached.
    int i = 1;
    // The loop stops one segment short of the end, so the last one is always left as a property.
    // "sp01.BeginEdit.Font.Name": BeginEdit is a child, Font is a property of it, and the property
    // is "Font.Name". "sp01.Text" skips the loop entirely and leaves "Text".
    for (; i < parts.size() - 1; ++i) {
        const QString seg = parts[i].trimmed();
        if (HasPropByName(o, seg)) break;
        QObject* next = childNamed(o, seg);
        if (!next) break;
        o = next;
    }
    // Only a single segment gets here, since i starts at 1 and the loop leaves i at most size-1.
    // "sp01" alone names a component but no property.
    if (i >= parts.size()) return {nullptr, {}, QStringLiteral("\"%1\" names no property").arg(path)};
    // The rest is a property path, walked by the component layer's own rules.
    QStringList rest;
    for (int k = i; k < parts.size(); ++k) rest << parts[k].trimmed();
    const QString property = rest.join(QLatin1Char('.'));
    if (!ResolvePropPath(o, property).isValid())
        return {nullptr, {}, QStringLiteral("\"%1\" has no property \"%2\"").arg(o->objectName(), property)};
    return {o, property, {}};
}

QString pressComponent(QObject* c, const QString& name) {
    if (auto* b = qobject_cast<QAbstractButton*>(c)) {
        if (!b->isEnabled()) return QStringLiteral("\"%1\" is disabled").arg(name);
        b->click();
        return {};
    }
    if (vcl::Control* control = vcl::AsControl(c)) {
        // A control is refused while its widget is disabled, like a button. A control that is not
        // a widget is clicked without this check.
        if (auto* w = qobject_cast<QWidget*>(c); w && !w->isEnabled()) return QStringLiteral("\"%1\" is disabled").arg(name);
        control->Click();
        return {};
    }
    // invokeMethod returns false when the object has no such method, so both spellings are tried
    // before giving up.
    if (QMetaObject::invokeMethod(c, "Click") || QMetaObject::invokeMethod(c, "click")) return {};
    return QStringLiteral("\"%1\" cannot be pressed").arg(name);
}

}  // namespace qlrp::erp
