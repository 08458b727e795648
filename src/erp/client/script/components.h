#pragma once

// Components of a dialog as a script names them: dotted paths of component names
// ("sp01.BeginEdit"), component names followed by a property path
// ("sp01.BeginEdit.Font.Name"), and pressing a button the way a click does. Names match
// without regard to letter case.

#include "core/export.h"

#include <QString>

QLRP_INTERFACE_BEGIN

class QObject;
class QWidget;

namespace qlrp::erp {

bool sameName(const QObject* o, const QString& name);

// The component `name` that `parent` owns, else its child object of that name.
QObject* childNamed(QObject* parent, const QString& name);

// A component of `form` by a dotted path of component names ("sp01.BeginEdit"): the
// first name is looked up among the form's components, each further one among the
// components (or named children) of the one before. Nullptr when a name is not found.
QObject* findComponentPath(QWidget* form, const QString& path);

// A property reached from a form: component names first ("sp01.BeginEdit"), then the
// property path ("Text", "Font.Name"). A name that is both is taken as the property.
struct PropTarget {
    QObject* object = nullptr;
    QString property;
    QString error;
};
PropTarget resolveProperty(QWidget* form, const QString& path);

// Clicks a button or a control; empty, or why it could not.
QString pressComponent(QObject* c, const QString& name);

}  // namespace qlrp::erp

QLRP_INTERFACE_END
