#pragma once

// The two editions are built from one tree; code that behaves differently asks this.
namespace qlrp {
#ifdef QLRP_EARLIER_EDITION
inline constexpr bool kEarlierEdition = true;
#else
inline constexpr bool kEarlierEdition = false;
#endif
inline constexpr bool kCurrentEdition = !kEarlierEdition;
}  // namespace qlrp
