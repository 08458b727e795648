/*
 * TClientDataSet keeps a whole result set from the application server in memory and gives it a
 * cursor for browsing, searching, editing and sorting. Open calls the server's AS_GetRecords and
 * expects a pair: a list of field names and a two-dimensional array of rows. It copies them into
 * m_fields and m_rows, reapplies any chosen index and moves to the first row. Navigation, FindKey
 * and Locate move m_cursor, and any pending edit is posted before the cursor leaves its row. Edits
 * change a copy of the row, m_editRow, until Post writes it back and re-sorts by the active index.
 */
#include "dataaccess/clientdataset.h"

#include "dataaccess/socketconnection.h"

#include <algorithm>

namespace qlrp {

namespace {

bool isNumber(const Variant& v) {
    const VarType t = v.type();
    return t == VarType::Int || t == VarType::Double || t == VarType::Bool || t == VarType::Date;
}

// Orders values the way the index sorts: empty first, numbers by value, the rest by
// their text, ordinally.
int compareValues(const Variant& a, const Variant& b, bool caseInsensitive = false) {
    // Empty or null sorts before everything else. With a empty and b equal to 5 this yields 0 - 1
    // = -1, and two empties yield 0.
    if (a.isEmptyOrNull() || b.isEmptyOrNull()) return int(!a.isEmptyOrNull()) - int(!b.isEmptyOrNull());
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // A number paired with text falls back to text order, so 10 against "9" compares "10" with "9"
    // and puts 10 first.
    return QString::compare(a.toString(), b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

}  // namespace

// m_server takes precedence over RemoteServer; when neither is set, any call that needs the server
// throws.
DispatchPtr TClientDataSet::server() const {
    if (m_server) return m_server;
    if (RemoteServer) return RemoteServer->AppServer();
    throw EDatabaseError(QStringLiteral("%1: missing RemoteServer").arg(ProviderName));
}

void TClientDataSet::Open() {
    if (Active()) return;
    if (ProviderName.isEmpty()) throw EDatabaseError(QStringLiteral("Missing ProviderName"));
    const Variant packet = server()->callv(QStringLiteral("AS_GetRecords"), ProviderName);
    // [field names 0..f-1, rows [0..r-1, 0..f-1]]
    auto bad = [&] { return EDatabaseError(QStringLiteral("%1: the server sent records of an unknown shape").arg(ProviderName)); };
    // Elements are read from lowBound, so the packet may use any lower bound.
    if (!packet.isArray() || packet.dimCount() != 1 || packet.elementCount() != 2) throw bad();
    const Variant& names = packet[packet.lowBound(1)];
    const Variant& data = packet[packet.lowBound(1) + 1];
    // The second dimension of data must have exactly one column per field name.
    if (!names.isArray() || names.dimCount() != 1 || !data.isArray() || data.dimCount() != 2 ||
        data.bounds(2).count() != names.elementCount())
        throw bad();
    QStringList fields;
    for (const Variant& n : names.elements()) fields << n.toString();
    QList<QList<Variant>> rows;
    const ArrayBounds r = data.bounds(1), f = data.bounds(2);
    rows.reserve(r.count());
    // Copies into zero-based lists whatever the array's bounds are; data with bounds [1..3, 0..1]
    // becomes three rows of two values.
    for (int i = r.low; i <= r.high; ++i) {
        QList<Variant> row;
        row.reserve(f.count());
        for (int j = f.low; j <= f.high; ++j) row << data.at(i, j);
        rows << std::move(row);
    }
    // Members are assigned only after the whole packet has parsed, so a malformed reply throws and
    // leaves the dataset untouched.
    m_fields = fields;
    m_rows = std::move(rows);
    m_state = TDataSetState::dsBrowse;
    // The old index columns point into the previous field list. SetIndexName resolves them again
    // against the new fields and sorts.
    m_indexColumns.clear();
    if (!m_indexName.isEmpty()) SetIndexName(m_indexName);
    First();
}

// A pending edit is discarded, not posted. Index definitions and the index name survive, so the
// next Open reapplies them.
void TClientDataSet::Close() {
    m_state = TDataSetState::dsInactive;
    m_rows.clear();
    m_fields.clear();
    m_editRow.clear();
    m_cursor = 0;
    m_eof = m_bof = true;
}

void TClientDataSet::checkActive() const {
    if (!Active()) throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(ProviderName));
}

void TClientDataSet::First() {
    checkActive();
    // Posting before moving keeps an edit from being applied to a different row.
    if (m_state == TDataSetState::dsEdit) Post();
    m_cursor = 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
}

void TClientDataSet::Last() {
    checkActive();
    if (m_state == TDataSetState::dsEdit) Post();
    // With no rows the cursor stays at 0 and both BOF and EOF are true.
    m_cursor = qMax(0, int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.isEmpty();
}

void TClientDataSet::Next() {
    checkActive();
    if (m_state == TDataSetState::dsEdit) Post();
    m_bof = false;
    // On the last row Next sets EOF without moving the cursor.
    if (m_cursor + 1 < m_rows.size()) ++m_cursor;
    else m_eof = true;
}

void TClientDataSet::Prior() {
    checkActive();
    if (m_state == TDataSetState::dsEdit) Post();
    m_eof = false;
    if (m_cursor > 0) --m_cursor;
    else m_bof = true;
}

// The name is trimmed and compared case-insensitively; the first match wins.
int TClientDataSet::column(const QString& name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0) return i;
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(ProviderName, name));
}

QList<int> TClientDataSet::columnsOf(const QString& fields) const {
    QList<int> cols;
    // Semicolons separate names and empty parts are skipped, so "A;;B;" gives two columns. A text
    // with no names throws.
    for (const QString& f : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) cols << column(f);
    if (cols.isEmpty()) throw EDatabaseError(QStringLiteral("%1: no fields named").arg(ProviderName));
    return cols;
}

Variant TClientDataSet::FieldByName(const QString& name) const {
    checkActive();
    const int c = column(name);
    // While editing, reads come from the edited copy. value(c) yields an empty Variant for a row
    // shorter than c.
    if (m_state == TDataSetState::dsEdit) return m_editRow.value(c);
    if (m_rows.isEmpty()) return {};
    return m_rows[m_cursor].value(c);
}

void TClientDataSet::SetFieldValue(const QString& name, const Variant& value) {
    checkActive();
    if (m_state != TDataSetState::dsEdit) throw EDatabaseError(QStringLiteral("%1: Dataset not in edit mode").arg(ProviderName));
    m_editRow[column(name)] = value;
}

// Redefining an existing name replaces its fields but does not re-sort, even when that index is
// active.
void TClientDataSet::AddIndex(const QString& name, const QString& fields) {
    for (auto& d : m_indexDefs)
        if (d.first.compare(name, Qt::CaseInsensitive) == 0) {
            d.second = fields;
            return;
        }
    m_indexDefs.append({name, fields});
}

void TClientDataSet::SetIndexName(const QString& name) {
    // Clearing the index leaves the rows in their current order.
    if (name.isEmpty()) {
        m_indexName.clear();
        m_indexColumns.clear();
        return;
    }
    const auto it = std::find_if(m_indexDefs.begin(), m_indexDefs.end(),
                                 [&](const auto& d) { return d.first.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == m_indexDefs.end()) throw EDatabaseError(QStringLiteral("%1: Index '%2' not found").arg(ProviderName, name));
    m_indexName = it->first;
    // While closed only the name is kept; Open resolves its columns later.
    if (Active()) {
        m_indexColumns = columnsOf(it->second);
        sortByIndex();
    }
}

void TClientDataSet::sortByIndex() {
    if (m_indexColumns.isEmpty() || m_rows.isEmpty()) return;
    if (m_state == TDataSetState::dsEdit) Post();
    // The row is copied so it can be found again after sorting. indexOf matches by value, so among
    // identical rows it lands on the first.
    const QList<Variant> current = m_rows[m_cursor];
    // stable_sort keeps rows with equal keys in their previous order. Text is compared
    // case-sensitively here.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QList<Variant>& a, const QList<Variant>& b) {
        for (int c : m_indexColumns)
            if (const int d = compareValues(a.value(c), b.value(c)); d != 0) return d < 0;
        return false;
    });
    // The cursor stays on the record it was on.
    const int at = int(m_rows.indexOf(current));
    m_cursor = at < 0 ? 0 : at;
}

bool TClientDataSet::FindKey(const VariantList& key) {
    checkActive();
    if (m_indexColumns.isEmpty()) throw EDatabaseError(QStringLiteral("%1: No index currently active").arg(ProviderName));
    // A shorter key matches a prefix of the index. Key {5} on index "A;B" finds the first row
    // whose A is 5.
    if (key.size() > m_indexColumns.size()) throw EDatabaseError(QStringLiteral("%1: Too many key fields").arg(ProviderName));
    // The scan is linear from the top and does not use the sort order. On a miss the cursor and
    // any edit stay as they were.
    for (int r = 0; r < m_rows.size(); ++r) {
        bool match = true;
        for (int k = 0; k < key.size() && match; ++k) match = compareValues(m_rows[r].value(m_indexColumns[k]), key[k]) == 0;
        if (match) {
            if (m_state == TDataSetState::dsEdit) Post();
            m_cursor = r;
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}

bool TClientDataSet::Locate(const QString& fields, const VariantList& values, bool caseInsensitive) {
    checkActive();
    const QList<int> cols = columnsOf(fields);
    if (values.size() != cols.size()) throw EDatabaseError(QStringLiteral("%1: Locate needs one value per field").arg(ProviderName));
    for (int r = 0; r < m_rows.size(); ++r) {
        bool match = true;
        for (int k = 0; k < cols.size() && match; ++k)
            match = compareValues(m_rows[r].value(cols[k]), values[k], caseInsensitive) == 0;
        if (match) {
            if (m_state == TDataSetState::dsEdit) Post();
            m_cursor = r;
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}

// Calling Edit again keeps the edits already made.
void TClientDataSet::Edit() {
    checkActive();
    if (m_state == TDataSetState::dsEdit) return;
    if (m_rows.isEmpty()) throw EDatabaseError(QStringLiteral("%1: Cannot modify an empty dataset").arg(ProviderName));
    m_editRow = m_rows[m_cursor];
    m_state = TDataSetState::dsEdit;
}

void TClientDataSet::Post() {
    checkActive();
    if (m_state != TDataSetState::dsEdit) throw EDatabaseError(QStringLiteral("%1: Dataset not in edit mode").arg(ProviderName));
    // The following sortByIndex may move the edited row, and the cursor follows it.
    m_rows[m_cursor] = m_editRow;
    m_editRow.clear();
    m_state = TDataSetState::dsBrowse;
    sortByIndex();
}

void TClientDataSet::Cancel() {
    if (m_state != TDataSetState::dsEdit) return;
    m_editRow.clear();
    m_state = TDataSetState::dsBrowse;
}

}  // namespace qlrp
