#pragma once

// The host's own windows that plug-ins open: the F2 lookup list, phrases and the date window.

#include "core/export.h"
#include "core/variant.h"

#include <QDate>
#include <QDialog>
#include <QStringList>

#include <functional>

QLRP_INTERFACE_BEGIN

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QTreeWidget;

// The host's own windows that the plug-in opens through the lookup-window object: the
// searchable list of the F2 lookups and phrases, and the date window. Plain Qt Widgets:
// the host does not use the plug-in's component layer.
namespace qlrp::erp {

class LookupDialog : public QDialog {
    Q_OBJECT
public:
    LookupDialog(const QString& title, const QStringList& columns, const QList<VariantList>& rows, bool multi,
                 QWidget* parent = nullptr);

    // Shows only the rows where some column contains `text` (case-insensitive).
    void setFilterText(const QString& text);
    QString filterText() const;
    int visibleRowCount() const;
    // Selects rows by their position in the full list / by the value of their first column.
    void selectRows(const QList<int>& indexes);
    int selectByCodes(const QStringList& codes);
    // The chosen rows in list order (at most one without multiple selection).
    QList<VariantList> chosenRows() const;
    bool isMulti() const { return m_multi; }

private:
    QLineEdit* m_search;
    QTreeWidget* m_list;
    QLabel* m_count;
    QList<VariantList> m_rows;
    bool m_multi;
    void updateCount();
};

class DateDialog : public QDialog {
    Q_OBJECT
public:
    // `rocCalendar`: years are shown in the Republic of China calendar (year - 1911).
    DateDialog(const QDate& date, bool rocCalendar, QWidget* parent = nullptr);
    void setDate(const QDate& date);
    QDate date() const;
    bool isRocCalendar() const { return m_roc; }
    // The chosen date as the label shows it, e.g. "民国113年04月01日" or "2024年04月01日".
    QString dateLabel() const;

private:
    QCalendarWidget* m_calendar;
    QLabel* m_label;
    bool m_roc;
};

// The scripted mode and the tests answer the host's windows instead of a person. The
// hook sees each window after it is filled; when it returns true it has answered (the
// window's result() decides) and the window is not shown. One hook per process.
using DialogHook = std::function<bool(QDialog&)>;
void setDialogHook(DialogHook hook);
// exec() unless the hook answers.
int runDialog(QDialog& dialog);

}  // namespace qlrp::erp

QLRP_INTERFACE_END
