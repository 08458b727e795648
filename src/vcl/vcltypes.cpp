/*
 * Converts the integer values of colours, character sets and cursors to and from their
 * identifiers, using three constant tables that two shared templates scan in order. ColorToString
 * and StringToColor add the "$" hexadecimal form, and IdentToInt tries the colour, character-set
 * and cursor tables in turn. Beside these, the file maps Qt keys, modifiers and cursor numbers to
 * virtual key codes, shift states and cursor shapes, and splits hint and caption texts. No
 * function keeps state; each reads only its arguments and the constant tables.
 */
#include "vcl/vcltypes.h"

#include <QHash>

namespace qlrp::vcl {

namespace {

// One value and its name. The name is a string literal, so the tables own no strings and can be
// scanned from any thread.
struct IdentEntry {
    int value;
    const char* name;
};

// The order matters for the reverse direction: the first name of a value wins.
const IdentEntry kColors[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"}, {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"}, {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"}, {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"}, {clCaptionText, "clCaptionText"},
    {clGrayText, "clGrayText"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"}, {clMenu, "clMenu"}, {clMenuText, "clMenuText"},
    {clScrollBar, "clScrollBar"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
    {clSystemColor | 26, "clHotLight"}, {clSystemColor | 27, "clGradientActiveCaption"},
    {clSystemColor | 28, "clGradientInactiveCaption"}, {clSystemColor | 29, "clMenuHighlight"},
    {clSystemColor | 30, "clMenuBar"}, {clNone, "clNone"}, {clDefault, "clDefault"},
    // Names that only read: their values already have a name above.
    {clLtGray, "clLtGray"}, {clDkGray, "clDkGray"},
};

// Each value here has exactly one name, so both directions map one to one.
const IdentEntry kCharsets[] = {
    {0, "ANSI_CHARSET"}, {1, "DEFAULT_CHARSET"}, {2, "SYMBOL_CHARSET"}, {77, "MAC_CHARSET"},
    {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"}, {130, "JOHAB_CHARSET"},
    {134, "GB2312_CHARSET"}, {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"},
    {162, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"}, {177, "HEBREW_CHARSET"},
    {178, "ARABIC_CHARSET"}, {186, "BALTIC_CHARSET"}, {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"}, {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
};

// Here -22 has two names: both "crSizeAll" and "crSize" read as -22, but toIdent writes
// "crSizeAll" because it comes first. -5 has no entry, so CursorToIdent(-5) is false.
const IdentEntry kCursors[] = {
    {0, "crDefault"}, {-1, "crNone"}, {-2, "crArrow"}, {-3, "crCross"}, {-4, "crIBeam"},
    {-6, "crSizeNESW"}, {-7, "crSizeNS"}, {-8, "crSizeNWSE"}, {-9, "crSizeWE"},
    {-10, "crUpArrow"}, {-11, "crHourGlass"}, {-12, "crDrag"}, {-13, "crNoDrop"},
    {-14, "crHSplit"}, {-15, "crVSplit"}, {-16, "crMultiDrag"}, {-17, "crSQLWait"},
    {-18, "crNo"}, {-19, "crAppStart"}, {-20, "crHelp"}, {-21, "crHandPoint"}, {-22, "crSizeAll"},
    {-22, "crSize"},
};

// A linear scan where the first matching entry wins. For 0xC0C0C0 it returns "clSilver", not
// "clLtGray". `ident` may be null, which only tests whether a name exists; on false it is left
// untouched.
template <size_t N>
bool toIdent(const IdentEntry (&map)[N], int value, QString* ident) {
    for (const auto& e : map) {
        if (e.value == value) {
            if (ident) *ident = QString::fromLatin1(e.name);
            return true;
        }
    }
    return false;
}

template <size_t N>
bool fromIdent(const IdentEntry (&map)[N], const QString& ident, int* value) {
    // Surrounding blanks are ignored and case does not matter, so " CLRED " yields 0x0000FF.
    // `value` is written only on success.
    const QString name = ident.trimmed();
    for (const auto& e : map) {
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            if (value) *value = e.value;
            return true;
        }
    }
    return false;
}

}  // namespace

bool ColorToIdent(TColor color, QString* ident) { return toIdent(kColors, color, ident); }
bool IdentToColor(const QString& ident, TColor* color) { return fromIdent(kColors, ident, color); }

QString ColorToString(TColor color) {
    QString ident;
    if (ColorToIdent(color, &ident)) return ident;
    // Unnamed colours become "$" plus eight zero-padded, upper-case hex digits, e.g. 0x123456
    // gives "$00123456". The quint32 cast makes a negative system value such as clSystemColor | 40
    // print as "$FF000028" instead of with a minus sign.
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

// Tries an identifier first, then a "$" hex number, then a decimal. "$FF000005" passes through
// toUInt and the int cast to clWindow's value, and "255" gives clRed. On empty or unreadable text,
// ok is set false and `fallback` is returned.
TColor StringToColor(const QString& text, TColor fallback, bool* ok) {
    int value = 0;
    bool good = IdentToColor(text, &value);
    if (!good) {
        const QString t = text.trimmed();
        if (t.startsWith(QLatin1Char('$'))) value = int(t.mid(1).toUInt(&good, 16));
        else value = t.toInt(&good);
    }
    if (ok) *ok = good;
    return good ? value : fallback;
}

bool CharsetToIdent(int charset, QString* ident) { return toIdent(kCharsets, charset, ident); }
bool IdentToCharset(const QString& ident, int* charset) { return fromIdent(kCharsets, ident, charset); }
bool CursorToIdent(int cursor, QString* ident) { return toIdent(kCursors, cursor, ident); }
bool IdentToCursor(const QString& ident, int* cursor) { return fromIdent(kCursors, ident, cursor); }

bool IdentToInt(const QString& ident, int* value) {
    // The || short-circuits, so the first table that knows the name sets `value`. If none does,
    // `value` keeps its old contents and false is returned.
    return IdentToColor(ident, value) || IdentToCharset(ident, value) || IdentToCursor(ident, value);
}

// Several numbers share a shape: -11 and -17 both give the wait cursor. Any number without a case,
// including 0 and -2, falls to the arrow.
Qt::CursorShape cursorShape(int cursor) {
    switch (cursor) {
    case -1: return Qt::BlankCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -22: return Qt::SizeAllCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case -11: case -17: return Qt::WaitCursor;
    case -12: case -16: return Qt::DragMoveCursor;
    case -13: case -18: return Qt::ForbiddenCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

int VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Must come before the plain digit range, because Qt reports the same Key_0..Key_9 for both.
    // The keypad flag alone tells them apart, so keypad 5 gives VK_NUMPAD0 + 5 = 0x65.
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + (key - Qt::Key_0);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    // Digits and letters map to their ASCII codes, e.g. Key_A gives 0x41. F keys run from VK_F1,
    // so Key_F24 gives VK_F1 + 23.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    // With the keypad flag these keys give numeric-pad codes. Without it they give the fixed codes
    // below, and Plus and Equal both give 0xBB. A non-keypad asterisk gives 0.
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : 0;
    case Qt::Key_Plus: return keypad ? VK_ADD : 0xBB;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : 0xBD;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : 0xBE;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : 0xBF;
    case Qt::Key_Semicolon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_QuoteLeft: return 0xC0;
    case Qt::Key_BracketLeft: return 0xDB;
    case Qt::Key_Backslash: return 0xDC;
    case Qt::Key_BracketRight: return 0xDD;
    case Qt::Key_Apostrophe: return 0xDE;
    default: return 0;
    }
}

// Not an exact inverse of VirtualKeyFromQt. Numeric-pad codes come back as plain digit keys
// without the keypad flag. VK_PAUSE, VK_CAPITAL and the fixed punctuation codes give
// Qt::Key_unknown. The four ranges do not overlap: 0x30–0x39, 0x41–0x5A, 0x60–0x69 and 0x70–0x87.
int QtKeyFromVirtualKey(int vk) {
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return Qt::Key_0 + (vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F1 + 23) return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_DECIMAL: return Qt::Key_Period;
    case VK_DIVIDE: return Qt::Key_Slash;
    default: return Qt::Key_unknown;
    }
}

// Each modifier and button is tested on its own. Other modifiers are ignored, and ssDouble is
// never set here.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Splits at the first '|'. For "A|B|C" the short hint is "A" and the long hint is "B|C". Without a
// bar, both functions return the whole text.
QString GetShortHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString GetLongHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

// A single '&' is dropped and "&&" yields one '&'. "Save && E&xit" gives "Save & Exit", and a
// trailing lone '&' disappears.
QString StripHotkey(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

}  // namespace qlrp::vcl
