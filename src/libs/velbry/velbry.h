#pragma once

// The glyph library: numbered button pictures shared by every form, so that one
// number means one picture everywhere.
//
// A picture is a horizontal strip of equally sized square images (16 x 16 here); most
// hold one image, a few two (normal, disabled). The pixels are 32-bit RGB with the
// transparent colour in the bottom-left pixel, as button glyphs expect.

#include <QtGlobal>

class QImage;

#if defined(QLRP_VELBRY_BUILD)
#define QLRP_VELBRY_API Q_DECL_EXPORT
#else
#define QLRP_VELBRY_API Q_DECL_IMPORT
#endif

namespace qlrp::velbry {

// Numbers of the pictures the dialogs name. Numbers up to GetMaxBmpID() without a name
// here still load: they show a numbered tile.
enum GlyphNumber {
    kSave = 1,          // tool bar: save scheme
    kOpen = 2,          // tool bar: open scheme
    kDelete = 3,        // tool bar: delete scheme
    kClearAll = 4,      // delete all rows (two images: normal, disabled)
    kOkClose = 5,       // OK, then close
    kOkStay = 6,        // OK, and stay open
    kViewIcons = 7,     // tool bar: view style menu
    kLookup = 8,        // default lookup picture
    kCalendar = 9,      // date quick-pick
    kScheme = 10,       // a saved condition scheme in the list
    kPerson = 39,       // salesperson, notification receivers
    kCurrency = 44,     // currency
    kDeleteRow = 47,    // delete the selected rows
    kCustomer = 60,     // customer
    kDepartment = 78,   // department
    kFooter = 81,       // footer and sign-off
};

inline constexpr int kImageSize = 16;
inline constexpr int kMaxBmpId = 90;

}  // namespace qlrp::velbry

extern "C" {
// The highest picture number the library holds.
QLRP_VELBRY_API int GetMaxBmpID();
// Loads picture `id` into `bitmap` (replacing what it held); false, with `bitmap`
// untouched, for a null bitmap or a number outside 1..GetMaxBmpID().
QLRP_VELBRY_API bool LoadBmp(QImage* bitmap, int id);
}
