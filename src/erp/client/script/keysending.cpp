/*
 * Turns a script's key names and text into KeyPress/KeyRelease pairs and picks the widget that
 * gets them. parseKey handles Enter/Return and Escape/Esc itself and leaves every other name to
 * QKeySequence's portable text. typingStrokes makes one stroke per character. sendKey delivers
 * each pair synchronously through sendEvent.
 */
#include "erp/client/script/keysending.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

namespace qlrp::erp {

std::optional<KeyStroke> parseKey(const QString& name) {
    const QString n = name.trimmed();
    if (n.compare(QLatin1String("Enter"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("Return"), Qt::CaseInsensitive) == 0)
        return KeyStroke{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
    if (n.compare(QLatin1String("Escape"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("Esc"), Qt::CaseInsensitive) == 0)
        return KeyStroke{Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1b))};
    if (n.isEmpty()) return std::nullopt;
    const QKeySequence seq = QKeySequence::fromString(n, QKeySequence::PortableText);
    // count() != 1 rejects a multi-chord sequence such as "Ctrl+A, B", and an unrecognised name
    // yields Key_unknown.
    if (seq.count() != 1 || seq[0].key() == Qt::Key_unknown) return std::nullopt;
    KeyStroke k{seq[0].key(), seq[0].keyboardModifiers(), {}};
    if (k.key == Qt::Key_Tab) k.text = QStringLiteral("\t");
    else if (k.key == Qt::Key_Space) k.text = QStringLiteral(" ");
    else if (k.key < 0x7f && k.key > 0x20 && !(k.modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        k.text = (k.modifiers & Qt::ShiftModifier) ? QString(QChar(k.key)) : QString(QChar(k.key)).toLower();
    return k;
}

QList<KeyStroke> typingStrokes(const QString& text) {
    QList<KeyStroke> strokes;
    for (const QChar c : text) {
        // Only ASCII letters and digits get a key code, the upper-case one that Qt's key codes
        // use. Every other character goes as Key_unknown and is typed by its text alone.
        const int key = c.isLetterOrNumber() && c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        strokes << KeyStroke{key, Qt::NoModifier, QString(c)};
    }
    return strokes;
}

void sendKey(QWidget* target, const KeyStroke& k) {
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
    QCoreApplication::sendEvent(target, &press);
    // The QPointer is nulled if the press handler destroyed the widget, so no release is sent to a
    // deleted object.
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
    QCoreApplication::sendEvent(target, &release);
}

QWidget* keyTarget(QWidget* form) {
    QWidget* f = QApplication::focusWidget();
    // The application's focus widget counts only when it lies inside this form. Otherwise the
    // form's own remembered focus child is used.
    if (f && (f == form || form->isAncestorOf(f))) return f;
    if (QWidget* inner = form->focusWidget()) return inner;
    return form;
}

QString componentName(const QWidget* w) {
    // Empty names and names starting with "qt_" are skipped, so an unnamed inner widget reports
    // its nearest named ancestor.
    for (const QObject* o = w; o; o = o->parent())
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_"))) return o->objectName();
    return {};
}

}  // namespace qlrp::erp
