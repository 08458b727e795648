#pragma once

// The enumerations of the condition controls. Forms, language files and saved condition
// schemes name their values ("sp_UserChoice", "lpLeft"), so they are Q_ENUMs with the
// identifiers the forms were designed with.

#include "core/export.h"

#include <QObject>

QLRP_INTERFACE_BEGIN

namespace qlrp::controls {
Q_NAMESPACE_EXPORT(QLRP_EXPORT)

// Where a labeled edit keeps its label.
enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };
Q_ENUM_NS(TLabelPosition)

// Where a TDBLabel places itself by its control.
enum TPos { psTop, psLeft, psRight, psBottom };
Q_ENUM_NS(TPos)

// Which part of a selection panel the user sees.
enum TSelectStyle { sp_Range, sp_Discrete, sp_UserChoice };
Q_ENUM_NS(TSelectStyle)

// How a selection panel compares its two bounds.
enum TValueType { vt_String, vt_Number, vt_Date, vt_Time, vt_Float, vt_OtherMask };
Q_ENUM_NS(TValueType)

// The field order of dates in a date panel; the last two count years of the Republic
// of China calendar (Gregorian year - 1911) in two or three digits.
enum TDateType { dt_NoneCare, dt_YYYYMMDD, dt_MMDDYYYY, dt_DDMMYYYY, dt_YYMMDD, dt_YYYMMDD };
Q_ENUM_NS(TDateType)

// Duplicate removal in a selection panel's list.
enum TCheckDuplicate { cd_None, cd_CheckCase, cd_CaseInsensitive };
Q_ENUM_NS(TCheckDuplicate)

}  // namespace qlrp::controls

QLRP_INTERFACE_END
