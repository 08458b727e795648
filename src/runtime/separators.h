#pragma once

// Named control characters that separate the parts of scheme texts, job request values and
// dynamic date entries.

#include "core/export.h"

#include <QChar>

QLRP_INTERFACE_BEGIN

// The control characters that separate the parts of stored and exchanged texts. Saved
// condition schemes, job requests and language files written by earlier versions carry
// them, so each stays the character it is; the names say which part each one ends.
// Header only: the plug-in, the application server and the tools use them alike.
namespace qlrp {

// The columns of one list row in a scheme value text (#1).
inline constexpr QChar kColumnSeparator{u'\x01'};
// The parts of a scheme value text (style, choice, begin, end, list), the fields of a
// dynamic date entry, and a component's name from its properties in a language file's
// exclude list (#3).
inline constexpr QChar kPartSeparator{u'\x03'};
// Ends each list row in a scheme value text (#4).
inline constexpr QChar kRowSeparator{u'\x04'};

// The first element of a job request value that holds a range: [#4, begin, end].
inline constexpr QChar kRangeMark{u'\x04'};
// The first element of a job request value that holds list rows: [#5, row, row, ...].
inline constexpr QChar kListMark{u'\x05'};

}  // namespace qlrp

QLRP_INTERFACE_END
