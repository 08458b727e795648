/*
 * Holds process-wide state for the control layer, each piece in a function-local or file static:
 * the handler for exceptions caught at Qt's event boundary, the application settings object and
 * the screen cursor. ProcessMessages pumps pending events.
 */
#include "vcl/forms.h"

#include <QApplication>

namespace qlrp::vcl {

// ---- Exceptions at Qt's boundary --------------------------------------------------------

namespace {
ExceptionHandler& exceptionHandler() {
    static ExceptionHandler handler;
    return handler;
}
}  // namespace

// Swaps in the new handler and returns the previous one, so a caller can put it back. With an
// empty handler, messages go to qWarning.
ExceptionHandler SetExceptionHandler(ExceptionHandler handler) {
    ExceptionHandler old = std::move(exceptionHandler());
    exceptionHandler() = std::move(handler);
    return old;
}

void HandleException(const QString& message) {
    if (exceptionHandler()) {
        // If the handler throws, that is swallowed and the message falls through to the warning,
        // so nothing escapes from here.
        try {
            exceptionHandler()(message);
            return;
        } catch (...) {
        }
    }
    qWarning("event handler failed: %s", qPrintable(message));
}

// ---- Application ---------------------------------------------------------------------------

ApplicationSettings& Application() {
    static ApplicationSettings settings;
    return settings;
}

namespace {
int g_screenCursor = crDefault;
}

void SetScreenCursor(int cursor) {
    if (cursor == g_screenCursor) return;
    // Each non-default cursor pushes one Qt override cursor, and the previous one is popped first,
    // so at most one is ever pushed from here. Going back to crDefault only pops.
    if (g_screenCursor != crDefault) QApplication::restoreOverrideCursor();
    g_screenCursor = cursor;
    if (cursor != crDefault) QApplication::setOverrideCursor(QCursor(cursorShape(cursor)));
}

int ScreenCursor() { return g_screenCursor; }

void ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace qlrp::vcl
