#pragma once

// What a script records of a form: its component tree as JSON (the --dump file and the
// "dump" step) and its picture as PNG (--screenshot, the "screenshot" step and the
// pictures of answered windows).

#include "core/export.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

QLRP_INTERFACE_BEGIN

class QWidget;

namespace qlrp {
class Variant;
}

namespace qlrp::erp {

// The component tree of a form: name, class, caption/text, hint, visible, enabled,
// geometry, item texts and the published properties that say a control's style, mode
// and values, for every component, including those on pages not shown.
QJsonObject dumpComponentTree(QWidget* form);

// The tree / the picture written to `path` (its folder made when missing); empty, or
// why it could not be written.
QString writeDump(QWidget* form, const QString& path);
QString writeScreenshot(QWidget* form, const QString& path);

// A value as the script's output shows it: its JSON form, else its debug text.
QJsonValue jsonOf(const Variant& v);

}  // namespace qlrp::erp

QLRP_INTERFACE_END
