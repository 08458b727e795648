/*
 * Draws every button picture in code when asked, instead of reading stored bitmaps. LoadBmp checks
 * the number, then draw() sends it to a routine for one of the named glyphs; any other number in
 * range gets a tile showing its digits. Each routine starts from blank(), a strip filled with the
 * key colour, paints opaque pixels on top with the shared helpers, and returns the strip by value.
 * LoadBmp then forces the key colour into the bottom-left pixel and only then writes to the
 * caller's image.
 */
#include "libs/velbry/velbry.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

// The pictures are drawn in code, pixel-exact and without antialiasing: a glyph's
// transparent colour must not bleed into its edges, or the buttons would show a pink
// fringe where the key colour was blended in.

namespace {

using namespace qlrp::velbry;

const QColor kKey(255, 0, 255);  // transparent colour, kept in the bottom-left pixel
// None of these colours, nor the one-off colours used below, equals kKey, so no painted pixel is
// ever read back as transparent.
const QColor kBlack(0, 0, 0);
const QColor kDark(64, 64, 64);
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kWhite(255, 255, 255);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 64, 192);
const QColor kSky(96, 160, 240);
const QColor kRed(200, 0, 0);
const QColor kGreen(0, 140, 0);
const QColor kYellow(248, 208, 64);
const QColor kBrown(160, 112, 32);
const QColor kSkin(240, 192, 144);

// Width is kImageSize times the image count, e.g. blank(2) is 32 x 16 for a normal and a disabled
// image side by side. Every pixel starts as the key colour, so anything left unpainted is
// transparent.
QImage blank(int images = 1) {
    QImage img(kImageSize * images, kImageSize, QImage::Format_RGB32);
    img.fill(kKey);
    return img;
}

// Fills the whole rectangle with the line colour, then the inside with the fill. A box 2 pixels
// wide or high has no inside, so it comes out solid in the line colour, e.g. the 4 x 2 handle of
// the trash can.
void box(QPainter& p, int x, int y, int w, int h, const QColor& fill, const QColor& line) {
    p.fillRect(x, y, w, h, line);
    if (w > 2 && h > 2) p.fillRect(x + 1, y + 1, w - 2, h - 2, fill);
}

// Both ends are inclusive: hline(p, 5, 10, 4, c) colours 6 pixels, x 5 to 10.
void hline(QPainter& p, int x1, int x2, int y, const QColor& c) { p.fillRect(x1, y, x2 - x1 + 1, 1, c); }
void vline(QPainter& p, int x, int y1, int y2, const QColor& c) { p.fillRect(x, y1, 1, y2 - y1 + 1, c); }

// Clears the pen afterwards, so later drawEllipse or drawPolygon calls on the same painter get no
// outline unless they set a pen again.
void thickLine(QPainter& p, QPoint a, QPoint b, const QColor& c, int width = 2) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(a, b);
    p.setPen(Qt::NoPen);
}

// First three columns, x to x + 2, each 3 pixels tall and one row lower than the last. Then five
// columns, x + 3 to x + 7, each one row higher. The mark spans 8 columns, with rows from y + 1 to
// y + 7.
void checkMark(QPainter& p, int x, int y, const QColor& c) {
    // A bold tick whose lower point sits at (x + 3, y + 6).
    for (int i = 0; i < 3; ++i) {
        vline(p, x + i, y + 3 + i, y + 5 + i, c);
    }
    for (int i = 0; i < 5; ++i) {
        vline(p, x + 3 + i, y + 5 - i, y + 7 - i, c);
    }
}

// A person: round head, shoulders; `shirt` colours the body.
void person(QPainter& p, int x, int y, const QColor& shirt) {
    // Sets pen and brush for the two shapes, then clears both, so the caller's later painter calls
    // start without an outline or fill.
    p.setPen(kDark);
    p.setBrush(kSkin);
    p.drawEllipse(x + 2, y, 5, 5);
    p.setBrush(shirt);
    p.drawRoundedRect(x, y + 6, 9, 7, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
}

// Digits 3 x 5 for the numbered tiles, row by row, "1" marking ink.
const char* const kDigits[10] = {
    "111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
    "111100111001111", "111100111101111", "111001001010010", "111101111101111", "111101111001111",
};

// Reads the digit's 15-character row as 5 rows of 3, character r * 3 + col, and sets only the '1'
// cells, so the tile shows through the rest. d must be 0 to 9.
void digit(QImage& img, int x, int y, int d, const QColor& c) {
    for (int r = 0; r < 5; ++r)
        for (int col = 0; col < 3; ++col)
            if (kDigits[d][r * 3 + col] == '1') img.setPixelColor(x + col, y + r, c);
}

QImage drawSave() {
    QImage img = blank();
    QPainter p(&img);
    box(p, 1, 1, 14, 14, kBlue, kNavy);
    box(p, 4, 2, 8, 6, kWhite, kGrey);       // label
    hline(p, 5, 10, 4, kSilver);
    box(p, 4, 10, 8, 5, kSilver, kDark);      // shutter
    box(p, 9, 11, 2, 3, kNavy, kNavy);
    return img;
}

QImage drawOpen() {
    QImage img = blank();
    QPainter p(&img);
    // Back of the folder with its tab, then the opened front flap.
    box(p, 1, 3, 6, 3, kYellow, kBrown);
    box(p, 1, 5, 12, 9, kYellow, kBrown);
    p.setPen(kBrown);
    p.setBrush(QColor(252, 232, 120));
    // Drawn after the back, so the flap covers the lower part of the folder.
    p.drawPolygon(QPolygon({QPoint(3, 8), QPoint(15, 8), QPoint(12, 13), QPoint(1, 13)}));
    p.setPen(Qt::NoPen);
    // The arrow out of it.
    thickLine(p, QPoint(10, 2), QPoint(13, 2), kGreen, 1);
    thickLine(p, QPoint(13, 2), QPoint(13, 5), kGreen, 1);
    thickLine(p, QPoint(12, 1), QPoint(14, 3), kGreen, 1);
    return img;
}

// Ten 2 x 2 squares on each diagonal. Each square starts one pixel further along, so they overlap
// into a solid stroke from 3 to 13 in both directions.
QImage drawCross(const QColor& c) {
    QImage img = blank();
    QPainter p(&img);
    for (int i = 0; i < 10; ++i) {
        p.fillRect(3 + i, 3 + i, 2, 2, c);
        p.fillRect(12 - i, 3 + i, 2, 2, c);
    }
    return img;
}

// Each slat line runs from y 7 to 12, at x 5, 7 and 9. The loop stops after 9, because the next
// step, 11, is past 10.
QImage drawTrash(const QColor& body, const QColor& lid, const QColor& line) {
    QImage img = blank();
    QPainter p(&img);
    box(p, 6, 1, 4, 2, body, line);             // handle
    box(p, 2, 3, 12, 2, lid, line);             // lid
    box(p, 3, 5, 10, 10, body, line);           // can
    for (int x = 5; x <= 10; x += 2) vline(p, x, 7, 12, line);
    return img;
}

// The second copy starts at x = kImageSize, so the strip splits into two 16 x 16 images.
QImage drawClearAll() {
    // Two images: the normal can, and the same in greys for a disabled button.
    QImage img = blank(2);
    QPainter p(&img);
    p.drawImage(0, 0, drawTrash(kSilver, kRed, kDark));
    p.drawImage(kImageSize, 0, drawTrash(kSilver, kSilver, kGrey));
    return img;
}

QImage drawOk(bool close) {
    QImage img = blank();
    QPainter p(&img);
    // Two marks one column apart make a stroke 2 pixels wide.
    checkMark(p, 0, 3, kGreen);
    checkMark(p, 1, 3, kGreen);
    if (close) {
        // A door with an arrow leaving through it.
        box(p, 10, 2, 5, 13, kBrown, kDark);
        img.setPixelColor(11, 9, kYellow);
        thickLine(p, QPoint(7, 13), QPoint(9, 13), kRed, 1);
        thickLine(p, QPoint(8, 12), QPoint(9, 13), kRed, 1);
        thickLine(p, QPoint(8, 14), QPoint(9, 13), kRed, 1);
    } else {
        // A pin: the window stays where it is.
        box(p, 10, 1, 5, 4, kRed, QColor(128, 0, 0));
        box(p, 11, 5, 3, 4, kRed, QColor(128, 0, 0));
        hline(p, 9, 15, 9, kDark);
        vline(p, 12, 10, 14, kDark);
    }
    return img;
}

QImage drawViewIcons() {
    QImage img = blank();
    QPainter p(&img);
    box(p, 1, 1, 6, 6, kSky, kNavy);
    box(p, 9, 1, 6, 6, kSky, kNavy);
    box(p, 1, 9, 6, 6, kSky, kNavy);
    box(p, 9, 9, 6, 6, kSky, kNavy);
    return img;
}

QImage drawLookup() {
    QImage img = blank();
    QPainter p(&img);
    p.setPen(QPen(kDark, 1));
    p.setBrush(QColor(200, 232, 255));
    p.drawEllipse(1, 1, 9, 9);
    p.setPen(Qt::NoPen);
    img.setPixelColor(4, 3, kWhite);
    img.setPixelColor(3, 4, kWhite);
    for (int i = 0; i < 5; ++i) p.fillRect(9 + i, 9 + i, 3, 2, kBrown);
    return img;
}

QImage drawCalendar() {
    QImage img = blank();
    QPainter p(&img);
    box(p, 1, 2, 14, 13, kWhite, kDark);
    p.fillRect(2, 3, 12, 3, kRed);
    vline(p, 4, 1, 3, kDark);
    vline(p, 11, 1, 3, kDark);
    for (int y = 7; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3) p.fillRect(x, y, 2, 1, kGrey);
    p.fillRect(9, 11, 2, 1, kRed);
    return img;
}

QImage drawScheme() {
    QImage img = blank();
    QPainter p(&img);
    box(p, 2, 1, 11, 14, kWhite, kDark);
    for (int y = 4; y <= 11; y += 2) hline(p, 4, 10, y, kBlue);
    p.fillRect(9, 10, 6, 5, kGreen);
    checkMark(p, 9, 8, kWhite);
    return img;
}

QImage drawPerson() {
    QImage img = blank();
    QPainter p(&img);
    person(p, 3, 1, kBlue);
    p.fillRect(7, 8, 2, 4, kRed);  // tie
    return img;
}

QImage drawCurrency() {
    QImage img = blank();
    QPainter p(&img);
    p.setPen(kBrown);
    // The three coins are drawn bottom up, at y 10, 7 and 4, so each higher coin covers the top of
    // the one below.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(kYellow);
        p.drawEllipse(1, 10 - i * 3, 13, 4);
    }
    p.setPen(Qt::NoPen);
    // A yen sign on the top coin's face.
    box(p, 4, 0, 9, 8, kYellow, kBrown);
    img.setPixelColor(6, 2, kBrown);
    img.setPixelColor(7, 3, kBrown);
    img.setPixelColor(10, 2, kBrown);
    img.setPixelColor(9, 3, kBrown);
    hline(p, 6, 10, 4, kBrown);
    vline(p, 8, 3, 6, kBrown);
    hline(p, 6, 10, 5, kBrown);
    return img;
}

QImage drawDeleteRow() {
    QImage img = blank();
    QPainter p(&img);
    box(p, 1, 1, 12, 12, kWhite, kDark);
    for (int y = 3; y <= 10; y += 2) hline(p, 3, 10, y, kGrey);
    p.fillRect(3, 5, 8, 1, kSky);
    box(p, 7, 9, 9, 5, kRed, QColor(128, 0, 0));
    hline(p, 9, 13, 11, kWhite);
    return img;
}

QImage drawCustomer() {
    QImage img = blank();
    QPainter p(&img);
    // A shop front with its awning.
    box(p, 2, 6, 12, 9, kWhite, kDark);
    for (int x = 1; x < 15; x += 4) p.fillRect(x, 3, 2, 3, kRed);
    for (int x = 3; x < 15; x += 4) p.fillRect(x, 3, 2, 3, kWhite);
    hline(p, 1, 14, 2, kDark);
    box(p, 4, 9, 3, 6, kBrown, kDark);
    box(p, 9, 8, 4, 3, kSky, kDark);
    return img;
}

QImage drawDepartment() {
    QImage img = blank();
    QPainter p(&img);
    box(p, 5, 1, 6, 4, kSky, kNavy);
    vline(p, 7, 5, 7, kDark);
    hline(p, 2, 13, 7, kDark);
    vline(p, 2, 7, 9, kDark);
    vline(p, 13, 7, 9, kDark);
    box(p, 0, 10, 6, 4, kYellow, kBrown);
    box(p, 10, 10, 6, 4, kYellow, kBrown);
    return img;
}

QImage drawFooter() {
    QImage img = blank();
    QPainter p(&img);
    box(p, 1, 1, 10, 14, kWhite, kDark);
    for (int y = 3; y <= 7; y += 2) hline(p, 3, 8, y, kGrey);
    hline(p, 3, 8, 12, kBlue);  // the footer line
    // A pen signing it.
    for (int i = 0; i < 6; ++i) p.fillRect(9 + i, 10 - i * 2 + 0, 2, 2, kBrown);
    img.setPixelColor(8, 12, kBlack);
    return img;
}

// Named glyphs take the numbers 1 to 10, so through LoadBmp this tile only appears for two-digit
// ids. For id 23, tens = 2 is drawn at columns 4 to 6 and ones = 3 at columns 9 to 11, rows 6 to
// 10 inside the grey tile.
QImage drawNumbered(int id) {
    QImage img = blank();
    QPainter p(&img);
    box(p, 1, 3, 14, 10, QColor(224, 224, 224), kGrey);
    // The painter is finished here, before digit() writes pixels straight into the image.
    p.end();
    const int tens = id / 10;
    const int ones = id % 10;
    if (tens > 0) {
        digit(img, 4, 6, tens, kNavy);
        digit(img, 9, 6, ones, kNavy);
    } else {
        digit(img, 7, 6, ones, kNavy);
    }
    return img;
}

// Unnamed ids fall to drawNumbered, which takes tens and ones with / 10 and % 10. The caller must
// keep id within 1..kMaxBmpId (90), so tens stays a single digit and the kDigits index stays in
// range.
QImage draw(int id) {
    switch (id) {
    case kSave: return drawSave();
    case kOpen: return drawOpen();
    case kDelete: return drawCross(kRed);
    case kClearAll: return drawClearAll();
    case kOkClose: return drawOk(true);
    case kOkStay: return drawOk(false);
    case kViewIcons: return drawViewIcons();
    case kLookup: return drawLookup();
    case kCalendar: return drawCalendar();
    case kScheme: return drawScheme();
    case kPerson: return drawPerson();
    case kCurrency: return drawCurrency();
    case kDeleteRow: return drawDeleteRow();
    case kCustomer: return drawCustomer();
    case kDepartment: return drawDepartment();
    case kFooter: return drawFooter();
    default: return drawNumbered(id);
    }
}

}  // namespace

extern "C" {

int GetMaxBmpID() { return kMaxBmpId; }

// Checks come first, so a refused call leaves *bitmap as it was. Writing the key pixel after
// drawing keeps the transparency rule even where a routine painted that corner.
bool LoadBmp(QImage* bitmap, int id) {
    if (!bitmap || id < 1 || id > kMaxBmpId) return false;
    QImage img = draw(id);
    // Whatever was drawn, the bottom-left pixel names the transparent colour.
    img.setPixelColor(0, img.height() - 1, kKey);
    *bitmap = img;
    return true;
}

}  // extern "C"
