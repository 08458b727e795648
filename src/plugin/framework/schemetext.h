#pragma once

// The text format of a condition scheme, without the form: the field list
// ("sp01.style;ed05.text;...") and the value text, one value per field entry, each
// followed by CR LF. A selection panel's value is made of parts separated by #3 (its
// style, its choice, the begin and end texts or its list), a list of rows each ended by
// #4, a row's columns separated by #1. Dynamic date entries are #3-separated fields.
// Both texts are stored data on the application server, written by earlier versions of
// the dialog too, so the format does not change.

#include "core/export.h"

#include <QList>
#include <QString>
#include <QStringList>

QLRP_INTERFACE_BEGIN

namespace qlrp::framework::schemetext {

// One entry of a field list: "component.property" (the property may have a path).
struct FieldEntry {
    QString Component;
    QString Property;
    bool Valid = false;
};
FieldEntry ParseFieldEntry(const QString& Entry);

// Takes the next entry off a field list, leaving the rest in `Fields`.
QString TakeFieldEntry(QString& Fields);
// Takes the next value off a value text, leaving the rest in `Values`; empty once the
// values have run out (a field list longer than its values).
QString TakeValue(QString& Values);
// A value as one line of the value text, CR LF included. A line break inside the value
// is kept as a bare line feed, so every entry still has exactly one line.
QString ValueLine(QString Value);

// Part `n` (from 1) of a selection panel's value; empty when it has fewer parts.
QString Part(const QString& Value, int n);
// The parts joined into a selection panel's value.
QString JoinParts(const QStringList& Parts);

// A selection panel's list: the rows (caption first, then the sub-item texts), each
// row's columns joined by #1 and each row ended by #4.
QString ListText(const QList<QStringList>& Rows);
// The rows a list part gives, each as the list's AddListItem takes it.
QList<QStringList> ListRows(const QString& List);

// The dynamic date entry of the control `Name` (field 2 of an entry), empty when none.
QString DynamicDateEntry(const QStringList& Entries, const QString& Name);
// The date a dynamic date entry gives one control: the "yyyymmdd" text moved by the
// entry's rule (fields First..First+4: flag, shift, unit, anchor, days) when it has one.
// Throws DateRuleError for a rule that does not read.
QString MovedDate(const QString& Ymd, const QString& Entry, int First);

}  // namespace qlrp::framework::schemetext

QLRP_INTERFACE_END
