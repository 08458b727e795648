#pragma once

// Keys as a person types them: key names of a script ("Enter", "Shift+Tab", "F2") turned
// into real key presses and releases, sent to the control that has the focus.

#include "core/export.h"

#include <QList>
#include <QString>
#include <Qt>

#include <optional>

QLRP_INTERFACE_BEGIN

class QWidget;

namespace qlrp::erp {

struct KeyStroke {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// "Enter", "Escape", "F2", "Tab", "Shift+Tab", "Down", "Ctrl+A", "a", ...; nothing for a
// name that is no key.
std::optional<KeyStroke> parseKey(const QString& name);

// The keys that type `text`, one per character.
QList<KeyStroke> typingStrokes(const QString& text);

// A press and, unless the press deleted `target`, its release.
void sendKey(QWidget* target, const KeyStroke& k);

// The control of `form` that a key goes to: the focused one, else the form's focus
// widget, else the form itself.
QWidget* keyTarget(QWidget* form);

// The name of the component a widget belongs to (itself or its nearest named parent).
QString componentName(const QWidget* w);

}  // namespace qlrp::erp

QLRP_INTERFACE_END
