#pragma once

// The two editions are built from one tree. Code that behaves differently switches with
// the preprocessor, and only that way:
//
//     #ifdef QLRP_EARLIER_EDITION      (or #ifndef for what only the current edition has)
//         ...earlier edition...
//     #else
//         ...current edition...
//     #endif
//
// QLRP_EARLIER_EDITION is defined by the build for the NAME_earlier copy of every target
// that holds such code (cmake/Editions.cmake); the preprocessor can also remove
// declarations and fields the earlier edition does not have, which a constant cannot.
//
// The constants below are for tests, which state the expected outcome of both editions
// in one assertion; product code does not branch on them.

#include "core/export.h"

QLRP_INTERFACE_BEGIN

namespace qlrp {
#ifdef QLRP_EARLIER_EDITION
inline constexpr bool kEarlierEdition = true;
#else
inline constexpr bool kEarlierEdition = false;
#endif
inline constexpr bool kCurrentEdition = !kEarlierEdition;
}  // namespace qlrp

QLRP_INTERFACE_END
