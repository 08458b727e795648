/*
 * Shows the lookup and date windows that the host opens for plug-ins, with one process-wide hook
 * that may answer them without showing them. LookupDialog keeps the caller's rows untouched and
 * lists their texts in a tree whose items remember each row's original position. Filtering and
 * selection act on the tree, and chosenRows maps back to the original Variant rows. DateDialog
 * wraps a calendar; in the Republic of China mode it replaces the calendar's navigation bar with a
 * year spinner and a month box that are kept in step with the calendar's page. Callers fill a
 * window first, then pass it to runDialog.
 */
#include "erp/client/hostwindows.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qlrp::erp {

namespace {

// The hook lives in a function-local static, so it exists on first use whatever order static
// objects start in; setDialogHook overwrites it, so only the latest hook counts.
DialogHook& hook() {
    static DialogHook h;
    return h;
}

// Uses the value's text form when it has one and its debug text otherwise, so a value without a
// plain text form still shows something in its cell.
QString cellText(const Variant& v) {
    bool ok = false;
    const QString s = v.toString(&ok);
    return ok ? s : v.debugText();
}

}  // namespace

void setDialogHook(DialogHook h) { hook() = std::move(h); }

int runDialog(QDialog& dialog) {
    // A hook that is set and returns true has answered: the result it put on the dialog is
    // returned and exec() never runs. An empty hook, or one that returns false, falls through to
    // the modal loop.
    if (const DialogHook& h = hook(); h && h(dialog)) return dialog.result();
    return dialog.exec();
}

LookupDialog::LookupDialog(const QString& title, const QStringList& columns, const QList<VariantList>& rows,
                           bool multi, QWidget* parent)
    : QDialog(parent), m_rows(rows), m_multi(multi) {
    setObjectName(QStringLiteral("LookupDialog"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edSearch"));
    m_search->setPlaceholderText(tr("输入关键字查找 (代号、名称等)"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvData"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // The column count is the larger of the header count and the longest row. For example, two
    // headers and a row of four cells give the headers of the two columns, then "#3" and "#4", so
    // no cell is dropped.
    int columnCount = columns.size();
    for (const VariantList& r : rows) columnCount = std::max(columnCount, int(r.size()));
    QStringList headers = columns;
    while (headers.size() < columnCount) headers << QStringLiteral("#%1").arg(headers.size() + 1);
    m_list->setHeaderLabels(headers);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        QStringList texts;
        for (const Variant& v : rows[i]) texts << cellText(v);
        auto* item = new QTreeWidgetItem(texts);
        // Each item stores its row's position in the original list under Qt::UserRole of column 0;
        // chosenRows reads it back to return the original Variant row rather than the displayed
        // texts.
        item->setData(0, Qt::UserRole, i);
        items << item;
    }
    m_list->addTopLevelItems(items);
    // Columns are sized after all items are added, so the widths fit the longest text in each
    // column.
    for (int c = 0; c < columnCount; ++c) m_list->resizeColumnToContents(c);
    layout->addWidget(m_list, 1);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click accepts the dialog; what is returned is whatever chosenRows finds selected at
    // that point.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(m_search, &QLineEdit::textChanged, this, &LookupDialog::setFilterText);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &LookupDialog::updateCount);
    resize(720, 480);
    // Fills the count label before the window is first shown; later updates come from the filter
    // and from selection changes.
    updateCount();
}

void LookupDialog::setFilterText(const QString& text) {
    // Called from code with a text that differs from the box, this sets the box and returns.
    // textChanged then re-enters with the equal text and does the filtering, so the box and the
    // applied filter never disagree.
    if (m_search->text() != text) {
        m_search->setText(text);  // comes back here through textChanged
        return;
    }
    // A blank needle matches every row, so clearing the box shows all rows again. Otherwise a row
    // stays visible if any column contains the needle ignoring case: "ab" keeps a row showing
    // "XAbc".
    const QString needle = text.trimmed();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        bool match = needle.isEmpty();
        for (int c = 0; !match && c < item->columnCount(); ++c)
            match = item->text(c).contains(needle, Qt::CaseInsensitive);
        item->setHidden(!match);
    }
    updateCount();
}

QString LookupDialog::filterText() const { return m_search->text(); }

int LookupDialog::visibleRowCount() const {
    int n = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) n += m_list->topLevelItem(i)->isHidden() ? 0 : 1;
    return n;
}

void LookupDialog::selectRows(const QList<int>& indexes) {
    // Indexes outside the list are skipped. Without multiple selection only the first valid index
    // is used, so [5, 2] selects row 5 alone when it exists. Each selected row is scrolled to, so
    // the last one ends up in view.
    m_list->clearSelection();
    for (int i : indexes) {
        if (i < 0 || i >= m_list->topLevelItemCount()) continue;
        m_list->topLevelItem(i)->setSelected(true);
        m_list->scrollToItem(m_list->topLevelItem(i));
        if (!m_multi) break;
    }
}

// Codes are compared exactly, case included, with the first column's displayed text. A code
// present in several rows selects each of them when multiple selection is on. The return value is
// the number actually selected afterwards, so 0 means no code matched.
int LookupDialog::selectByCodes(const QStringList& codes) {
    QList<int> indexes;
    for (const QString& code : codes)
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            if (m_list->topLevelItem(i)->text(0) == code) indexes << i;
    selectRows(indexes);
    return int(chosenRows().size());
}

QList<VariantList> LookupDialog::chosenRows() const {
    QList<VariantList> out;
    // Walks the items in list order, so the result follows the list and not the order in which
    // rows were selected.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->isSelected()) out << m_rows[item->data(0, Qt::UserRole).toInt()];
    }
    return out;
}

void LookupDialog::updateCount() {
    // The first number is the full row count whatever the filter; the second comes from
    // visibleRowCount.
    m_count->setText(tr("共 %1 笔, 显示 %2 笔, 已选 %3 笔")
                         .arg(m_rows.size())
                         .arg(visibleRowCount())
                         .arg(m_list->selectedItems().size()));
}

DateDialog::DateDialog(const QDate& date, bool rocCalendar, QWidget* parent) : QDialog(parent), m_roc(rocCalendar) {
    setObjectName(QStringLiteral("DateDialog"));
    setWindowTitle(tr("选择日期"));
    auto* layout = new QVBoxLayout(this);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("calDate"));
    m_calendar->setGridVisible(true);
    // Dates outside 1753-01-01 to 9999-12-31 cannot be selected in the calendar.
    m_calendar->setMinimumDate(QDate(1753, 1, 1));
    m_calendar->setMaximumDate(QDate(9999, 12, 31));
    if (rocCalendar) {
        // Qt has no Republic of China calendar: the days are the Gregorian ones, only
        // the years count from 1912, so the navigation shows the year that way.
        m_calendar->setNavigationBarVisible(false);
        auto* nav = new QHBoxLayout;
        auto* year = new QSpinBox(this);
        year->setObjectName(QStringLiteral("seRocYear"));
        // The upper bound 9999 - 1911 = 8088 keeps year + 1911 inside the calendar's maximum of
        // 9999; year 1 is 1912.
        year->setRange(1, 9999 - 1911);
        year->setPrefix(tr("民国 "));
        year->setSuffix(tr(" 年"));
        auto* month = new QComboBox(this);
        month->setObjectName(QStringLiteral("cboMonth"));
        for (int m = 1; m <= 12; ++m) month->addItem(tr("%1 月").arg(m));
        nav->addWidget(year);
        nav->addWidget(month);
        nav->addStretch(1);
        layout->addLayout(nav);
        // Converts the navigation back to a Gregorian page: year + 1911, and the month's index
        // plus one.
        auto toPage = [this, year, month] { m_calendar->setCurrentPage(year->value() + 1911, month->currentIndex() + 1); };
        connect(year, &QSpinBox::valueChanged, this, toPage);
        connect(month, &QComboBox::currentIndexChanged, this, toPage);
        // When the calendar turns its page itself, the spinner and box follow. The signal blockers
        // stop their change signals from calling toPage again, which would loop.
        connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [year, month](int y, int m) {
            QSignalBlocker b1(year), b2(month);
            year->setValue(y - 1911);
            month->setCurrentIndex(m - 1);
        });
        connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this, year, month] {
            QSignalBlocker b1(year), b2(month);
            year->setValue(this->date().year() - 1911);
            month->setCurrentIndex(this->date().month() - 1);
        });
    }
    layout->addWidget(m_calendar);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblDate"));
    layout->addWidget(m_label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // activated (a day double-clicked or Enter pressed) accepts with that day.
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { accept(); });
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { m_label->setText(dateLabel()); });
    // An invalid date falls back to today. setDate writes the label directly instead of relying on
    // selectionChanged.
    setDate(date.isValid() ? date : QDate::currentDate());
}

void DateDialog::setDate(const QDate& date) {
    m_calendar->setSelectedDate(date);
    m_label->setText(dateLabel());
}

QDate DateDialog::date() const { return m_calendar->selectedDate(); }

QString DateDialog::dateLabel() const {
    const QDate d = date();
    if (m_roc)
        return QStringLiteral("民国%1年%2月%3日").arg(d.year() - 1911).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
    return d.toString(QStringLiteral("yyyy年MM月dd日"));
}

}  // namespace qlrp::erp
