/*
 * Reads and writes the text format of a condition scheme. The field list is split at ';' into
 * component.property entries, and the value text is cut into CR LF lines in step with it. A panel
 * value is split into parts, and its list into rows and columns. A dynamic date rule can be
 * applied to a stored yyyymmdd text. The form captures and restores through these helpers, so both
 * sides agree on one layout.
 */
#include "plugin/framework/schemetext.h"

#include "runtime/daterules.h"
#include "runtime/separators.h"
#include "runtime/textutils.h"

namespace qlrp::framework::schemetext {

namespace {

const QString kPartSep(kPartSeparator);      // the parts of a selection panel's value
const QString kItemSep(kRowSeparator);       // the rows of a panel's list, each followed by it
const QString kColumnSep(kColumnSeparator);  // the columns of one row
const QString kLineEnd = QStringLiteral("\r\n");

}  // namespace

// Splits at the first dot only: "sp01.Font.Size" gives Component "sp01" and Property "Font.Size".
// No dot, or an empty side, leaves Valid false.
FieldEntry ParseFieldEntry(const QString& Entry) {
    FieldEntry e;
    const QString t = Entry.trimmed();
    const int dot = int(t.indexOf(QLatin1Char('.')));
    if (dot < 0) return e;
    e.Component = t.left(dot).trimmed();
    e.Property = t.mid(dot + 1).trimmed();
    e.Valid = !e.Component.isEmpty() && !e.Property.isEmpty();
    return e;
}

QString TakeFieldEntry(QString& Fields) { return CutToken(Fields, QStringLiteral(";")); }

// An exhausted value text gives empty values without cutting, so the field entries left over
// restore from empty text.
QString TakeValue(QString& Values) { return Values.isEmpty() ? QString() : CutToken(Values, kLineEnd); }

// Turning an inner CR LF into LF keeps TakeValue's cut at the next CR LF on this entry's own line.
QString ValueLine(QString Value) { return Value.replace(kLineEnd, QStringLiteral("\n")) + kLineEnd; }

QString Part(const QString& Value, int n) { return GetDelimitedField(Value, kPartSep, n); }

QString JoinParts(const QStringList& Parts) { return Parts.join(kPartSep); }

QString ListText(const QList<QStringList>& Rows) {
    QString out;
    for (const QStringList& row : Rows) out += row.join(kColumnSep) + kItemSep;
    return out;
}

QList<QStringList> ListRows(const QString& List) {
    QList<QStringList> rows;
    if (List.isEmpty()) return rows;
    // Each row text is split into its columns; a row with no fields adds nothing.
    const int n = CountFields(List, kItemSep);
    for (int k = 1; k <= n; ++k) {
        const QString item = GetDelimitedField(List, kItemSep, k);
        const int m = CountFields(item, kColumnSep);
        // The earlier generation hands the empty part after the last separator to
        // the list too; the list takes no row without texts.
#ifdef QLRP_EARLIER_EDITION
        rows << (m > 0 ? item.split(kColumnSep) : QStringList());
#else
        if (m > 0) rows << item.split(kColumnSep);
#endif
    }
    return rows;
}

QString DynamicDateEntry(const QStringList& Entries, const QString& Name) {
    for (const QString& e : Entries)
        if (GetDelimitedField(e, kPartSep, 2) == Name) return e;
    return {};
}

QString MovedDate(const QString& Ymd, const QString& Entry, int First) {
    auto field = [&](int n) { return GetDelimitedField(Entry, kPartSep, n); };
    // An empty date, or a rule whose flag field is not "Y", keeps the stored text as it is.
    if (Ymd.trimmed().isEmpty() || field(First) != QLatin1String("Y")) return Ymd;
    const QString shift = field(First + 1), unit = field(First + 2), anchor = field(First + 3), days = field(First + 4);
    // A rule of zero shift, zero anchor and zero days would not move the date, so ShiftRunDate is
    // not called.
    if (shift == QLatin1String("0") && anchor == QLatin1String("0") && days == QLatin1String("0")) return Ymd;
    return ShiftRunDate(Ymd, shift, unit, anchor, days);
}

}  // namespace qlrp::framework::schemetext
