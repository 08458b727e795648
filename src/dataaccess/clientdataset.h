#pragma once

// Client datasets: the records of an application-server provider, kept and edited locally.

#include "core/export.h"
#include "core/automation.h"
#include "core/exception.h"
#include "core/variant.h"

#include <QList>
#include <QString>
#include <QStringList>

QLRP_INTERFACE_BEGIN

namespace qlrp {

class TSocketConnection;

// Dataset misuse: an unknown field or index, a move on a closed dataset, a post outside
// an edit. The original raises EDatabaseError for these.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    QString message() const { return Message(); }
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit };

// A client dataset on a named provider of the application server: Open fetches the
// provider's records once (the server's "AS_GetRecords", which answers [field names,
// rows]); browsing, finding and editing then work on the local copy. Edits stay local,
// as the dialog wants when it renames a scheme it has already renamed on the server.
class TClientDataSet {
public:
    QString ProviderName;
    // The connection whose server object delivers the records (RemoteServer in the
    // original); SetAppServer names the server object directly instead.
    TSocketConnection* RemoteServer = nullptr;
    void SetAppServer(DispatchPtr server) { m_server = std::move(server); }

    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return m_state; }

    int RecordCount() const { return int(m_rows.size()); }
    int RecNo() const { return m_rows.isEmpty() ? 0 : m_cursor + 1; }  // 1-based
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }

    QStringList FieldNames() const { return m_fields; }
    int FieldCount() const { return int(m_fields.size()); }
    // The current record's value of a field (case-insensitive name). Throws EDatabaseError.
    Variant FieldByName(const QString& name) const;
    void SetFieldValue(const QString& name, const Variant& value);

    // Indexes: AddIndex("Index1", "NCONDITION;CREATOR;PROGRAMME"), then IndexName
    // selects it; records are kept in its order (texts ordinal, numbers by value).
    void AddIndex(const QString& name, const QString& fields);
    void SetIndexName(const QString& name);
    QString IndexName() const { return m_indexName; }
    // Goes to the record whose current-index fields equal `key`; false (cursor stays)
    // when there is none. Throws EDatabaseError without a current index.
    bool FindKey(const VariantList& key);
    // Goes to the first record whose fields ("A;B") equal `values`.
    bool Locate(const QString& fields, const VariantList& values, bool caseInsensitive = false);

    void Edit();
    void Post();
    void Cancel();

private:
    struct Index {
        QString name;
        QList<int> columns;
    };
    int column(const QString& name) const;
    QList<int> columnsOf(const QString& fields) const;
    void checkActive() const;
    void sortByIndex();
    DispatchPtr server() const;

    DispatchPtr m_server;
    TDataSetState m_state = TDataSetState::dsInactive;
    QStringList m_fields;
    QList<QList<Variant>> m_rows;
    QList<Variant> m_editRow;
    int m_cursor = 0;
    bool m_eof = true;
    bool m_bof = true;
    QList<QPair<QString, QString>> m_indexDefs;  // name, fields
    QString m_indexName;
    QList<int> m_indexColumns;
};

}  // namespace qlrp

QLRP_INTERFACE_END
