/*
 * Implements a condition panel that collects either a begin/end pair of bounds or a list of chosen
 * values, plus the list view it uses for those values. TOrbListView adds one row per AddListItem
 * call. Between calls it keeps each column's longest text, measured in ANSI code-page bytes, the
 * widest sub-item count and the content revision, so column widths change only when a longest text
 * grows. It can also insert rows in sorted position and drop a row whose caption matches a
 * neighbour. TSelectPanel owns every child control. SetStyle, the check box and layoutFor choose
 * which of its two parts shows and place the children. OrderBounds puts the two bounds in order
 * when focus leaves the panel. EventAssigned hooks the inner controls' events to the panel's own
 * events only while the panel has a handler for them.
 */
#include "plugin/controls/selectpnl.h"

#include "core/codepage.h"
#include "runtime/textutils.h"

#include <QCoreApplication>
#include <QDate>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>

using namespace qlrp::vcl;
using namespace qlrp::controls;
using qlrp::Method;
using qlrp::Variant;
using qlrp::VariantList;

// ---- TOrbListView ---------------------------------------------------------------------------

TOrbListView::TOrbListView(QObject* owner) : TListView(owner) {
    // The list itself counts as focusable; its view takes the focus for it.
    setFocusPolicy(Qt::StrongFocus);
}

// Only the report view's viewport gets the filter; no other view the list creates is filtered.
void TOrbListView::ViewCreated(QAbstractItemView* view) {
    // The list takes the focus before it acts on a left click, and acts only when it got
    // it: a form whose exit check keeps the focus elsewhere keeps the click away too.
    if (view == ReportViewIfMade()) view->viewport()->installEventFilter(this);
}

// A left press is swallowed by returning true when the list still lacks focus after trying to take
// it, so the base view never sees that press. Every other event goes on to TListView::eventFilter.
bool TOrbListView::eventFilter(QObject* watched, QEvent* e) {
    if (ReportViewIfMade() && watched == ReportViewIfMade()->viewport() && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (!Focused()) {
            if (CanFocus()) SetFocus();
            // Focus is checked again after SetFocus, because the focus change itself may leave the
            // focus on another control.
            if (!Focused()) return true;
        }
    }
    return TListView::eventFilter(watched, e);
}

namespace {
// Only the four listed code page strings count as double-byte. Any other value, an empty one
// included, counts as single-byte.
bool doubleByteCodePage() {
    const QString cp = qlrp::codepage::systemAnsiCodePage();
    return cp == QLatin1String("936") || cp == QLatin1String("950") || cp == QLatin1String("932") ||
           cp == QLatin1String("949");
}

// Column widths are counted in bytes as the ANSI code page stores the text: one per
// ASCII character; for the double-byte code pages of Chinese, Japanese and Korean two
// per other character, for the single-byte ones one per character (a character the
// code page lacks is stored as one "?"). Counting directly keeps a lookup of thousands
// of rows from converting every text.
int ansiLength(const QString& text, bool doubleByte) {
    // Example: "ab" followed by one non-ASCII character gives 1 + 1 + 2 = 4 under a double-byte
    // page, and 3 under a single-byte one.
    int n = 0;
    for (QChar c : text) {
        // A character outside the BMP is stored as two QChars. Skipping its low half makes it
        // count once, by its high half.
        if (c.unicode() < 0x80) ++n;
        else if (c.isLowSurrogate()) continue;
        else n += doubleByte ? 2 : 1;
    }
    return n;
}
}  // namespace

// Asks for the code page on every call, without the cache that doubleByte keeps.
int TOrbListView::AnsiLength(const QString& text) { return ansiLength(text, doubleByteCodePage()); }

// m_doubleByte is -1 while unknown, and 0 or 1 once the code page has been asked.
bool TOrbListView::doubleByte() {
    // A lookup delivers its rows one by one within one turn of the event loop: the code
    // page is asked once for all of them, and again for the next lookup.
    if (m_doubleByte < 0) {
        m_doubleByte = doubleByteCodePage() ? 1 : 0;
        // The queued call runs once control returns to the event loop. It resets the cache to -1,
        // so the next lookup asks for the code page again. If no event loop runs, the cached
        // answer stays.
        QMetaObject::invokeMethod(this, [this] { m_doubleByte = -1; }, Qt::QueuedConnection);
    }
    return m_doubleByte == 1;
}

// Only captions are compared; sub-items play no part. cd_CheckCase compares them exactly. Any
// other mode compares them upper-cased, so "abc" and "ABC" count as equal.
bool TOrbListView::sameCaption(TListItem* a, TListItem* b) const {
    if (m_checkDuplicate == cd_CheckCase) return a->GetCaption() == b->GetCaption();
    return a->GetCaption().toUpper() == b->GetCaption().toUpper();
}

// Walks from the end and deletes a row when it equals the row before it, so only runs of adjacent
// equal captions shrink to their first row. Example, without case: rows A, a, B, a become A, B, a.
// Walking backwards keeps the indices still to be visited valid.
void TOrbListView::RemoveDuplicates() {
    if (m_checkDuplicate == cd_None) return;
    TListItems* items = Items();
    for (int i = items->Count() - 1; i >= 1; --i) {
        TListItem* later = items->Item(i);
        TListItem* before = items->Item(i - 1);
        if (later && before && sameCaption(later, before)) items->Delete(i);
    }
    m_clean = true;
}

// Does nothing without a compare function. The panel sets that function to CompareRows, so its
// sort column and direction decide the order.
void TOrbListView::SortRows() {
    if (!m_compare) return;
    CustomSort(m_compare);
}

void TOrbListView::resync() {
    // Rebuilds what AddListItem keeps between calls from the rows as they are.
    TListItems* items = Items();
    const bool db = doubleByte();
    TListColumns* cols = Columns();
    // m_maxLength starts from each column's caption length, so no column is sized narrower than
    // its header text.
    m_maxSubItems = 0;
    for (int i = 0; i < items->Count(); ++i) m_maxSubItems = std::max(m_maxSubItems, items->Item(i)->SubItems()->Count());
    m_maxLength.clear();
    for (int c = 0; c < cols->Count(); ++c) m_maxLength.append(ansiLength(cols->Column(c)->GetCaption(), db));
    for (int i = 0; i < items->Count(); ++i) {
        TListItem* it = items->Item(i);
        if (!m_maxLength.isEmpty()) m_maxLength[0] = std::max(m_maxLength[0], ansiLength(it->GetCaption(), db));
        const int subs = it->SubItems()->Count();
        // Sub-items beyond the last column have no entry in m_maxLength and are not measured.
        for (int s = 0; s < subs && s + 1 < m_maxLength.size(); ++s)
            m_maxLength[s + 1] = std::max(m_maxLength[s + 1], ansiLength(it->SubItems()->Strings(s), db));
    }
    // With the applied widths cleared, applyWidths pads them with -100 again, so every column is
    // written on the next call.
    m_appliedWidth.clear();
    // After a rebuild the rows are no longer known to be free of duplicates. The next AddListItem
    // with a check mode therefore runs a full RemoveDuplicates.
    m_clean = false;
    // The revision and column count recorded here let AddListItem tell whether the rows or columns
    // were changed elsewhere since.
    m_knownRevision = ContentRevision();
    m_knownColumns = cols->Count();
}

void TOrbListView::applyWidths(bool force) {
    TListColumns* cols = Columns();
    // A column's width is its longest byte count times the advance of "W". Example: 10 bytes with
    // an 11-pixel W gives 110.
    const int w = QFontMetrics(font()).horizontalAdvance(QLatin1Char('W'));
    while (m_appliedWidth.size() < cols->Count()) m_appliedWidth.append(-100);
    for (int c = 0; c < cols->Count() && c < m_maxLength.size(); ++c) {
        const int width = w * m_maxLength.at(c);
        // Only a changed width is written: each write re-lays the columns.
        if (force || m_appliedWidth.at(c) != width || cols->Column(c)->StoredWidth() != width) {
            cols->Column(c)->SetWidth(width);
            m_appliedWidth[c] = width;
        }
    }
}

// Measures every row again and writes all widths, unchanged ones included.
void TOrbListView::AutoSizeColumns() {
    resync();
    applyWidths(true);
}

// values[0] becomes the caption and the rest become sub-items. Returns false for an empty list or
// when anything throws. Returns true otherwise, even when the new row was dropped as a duplicate.
bool TOrbListView::AddListItem(const QStringList& values) {
    const int n = int(values.size());
    if (n == 0) return false;
    try {
        TListItems* items = Items();
        TListColumns* cols = Columns();
        // The lengths kept from the last call hold only while nobody else touched the rows.
        bool remeasured = false;
        // A revision or column count that changed since the last call means the rows or columns
        // were altered elsewhere, so the kept lengths are rebuilt first.
        if (ContentRevision() != m_knownRevision || cols->Count() != m_knownColumns) {
            resync();
            remeasured = true;
        }

        // The caption is built after AddColumn, so Count already includes the new column. Example:
        // with one column and three values, the new columns are captioned Data2 and Data3.
        while (cols->Count() < n) {
            TListColumn* col = cols->AddColumn();
            col->SetCaption(QStringLiteral("Data%1").arg(cols->Count()));
            // The new column starts at its caption's length, so its header text fits.
            m_maxLength.append(ansiLength(col->GetCaption(), doubleByte()));
        }
        m_knownColumns = cols->Count();

        // Every row carries as many sub-items as the widest one.
        const int subs = n - 1;
        // Example: rows with one sub-item and a new row of four values leave every row padded to
        // three sub-items with empty strings.
        if (subs > m_maxSubItems) {
            for (int i = 0; i < items->Count(); ++i) {
                TStrings* s = items->Item(i)->SubItems();
                if (s->Count() < subs) {
                    QStringList padded = s->ToStringList();
                    while (padded.size() < subs) padded.append(QString());
                    s->SetStringList(padded);
                }
            }
            m_maxSubItems = subs;
        }
        QStringList sub = values.mid(1);
        while (sub.size() < m_maxSubItems) sub.append(QString());

        // Where the row goes: at the end, or at its place in a sorted list (after its
        // equals, as a stable sort leaves it).
        int pos = items->Count();
        // The binary search finds the first row the probe sorts before. Rows that compare equal
        // move lo past them, so the new row lands after its equals. Example: rows comparing as 1,
        // 3, 3, 5 and a probe of 3 give position 3.
        if (m_keepSorted && m_compare) {
            // The probe has no owner and lives only for the search. It carries the same caption
            // and sub-items the row will have, so the compare function sees the full row.
            TListItem probeRow(nullptr);  // a detached row to compare with
            TListItem* probe = &probeRow;
            probe->SetCaption(values.at(0));
            probe->SubItems()->SetStringList(sub);
            int lo = 0;
            int hi = items->Count();
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (m_compare(probe, items->Item(mid)) < 0) hi = mid;
                else lo = mid + 1;
            }
            pos = lo;
        }
        TListItem* item = items->Insert(pos);
        item->SetCaption(values.at(0));
        item->SubItems()->SetStringList(sub);

        // Duplicates go before anything is measured: a row that is not kept must not
        // widen its columns.
        bool kept = true;
        if (m_checkDuplicate != cd_None) {
            // The list is not known to be clean, for example after a resync. Every row is then
            // deduplicated, which may remove the new row or older ones, and everything left is
            // measured afresh.
            if (!m_clean) {
                RemoveDuplicates();
                // Any row may have gone: measure what is left.
                resync();
                m_clean = true;
                remeasured = true;
                kept = false;  // counted by the measuring if it stayed
            } else {
                // Only the new row's neighbours can be duplicates; walking from the end,
                // the row after it goes first, then the new row itself.
                const int at = items->IndexOf(item);
                bool otherGone = false;
                if (at + 1 < items->Count() && sameCaption(items->Item(at + 1), item)) {
                    items->Delete(at + 1);
                    otherGone = true;
                }
                const int now = items->IndexOf(item);
                if (now >= 1 && sameCaption(item, items->Item(now - 1))) {
                    items->Delete(now);
                    kept = false;
                }
                if (otherGone) {
                    // A row that was there before went: its texts may have been the longest.
                    resync();
                    m_clean = true;
                    remeasured = true;
                    kept = false;
                }
            }
        }

        // grown starts true after any remeasure, or when columns exist without a written width.
        // Such a call writes widths even when no length grew.
        bool grown = remeasured || m_appliedWidth.size() < cols->Count();
        // Only a kept row adds its lengths. Example: a 12-byte value in a column whose longest
        // text had 9 bytes raises it to 12 and sets grown.
        if (kept) {
            const bool db = doubleByte();
            for (int c = 0; c < n && c < m_maxLength.size(); ++c) {
                const int len = ansiLength(values.at(c), db);
                if (len > m_maxLength.at(c)) {
                    m_maxLength[c] = len;
                    grown = true;
                }
            }
        }
        // The revision is read after this call's own inserts and deletes, so the next call does
        // not take them for changes made elsewhere.
        m_knownRevision = ContentRevision();
        // Widths change only when a longest text did; otherwise they are left alone.
        if (m_columnsAutoSize && grown) applyWidths(false);
        return true;
    } catch (...) {
        return false;
    }
}

// ---- TSelectPanel ---------------------------------------------------------------------------

namespace {
// The one-pixel bevel is taken off the right and bottom margins in the range and discrete layouts.
constexpr int kBevelWidth = 1;

// The height of a line of text in the control's font, as the caption is drawn.
int textHeight(const QWidget* w) { return QFontMetrics(w->font()).height(); }

// The ordering of bounds compares texts as the ANSI code page stores them, byte by byte.
int byteCompare(const QString& a, const QString& b) {
    // Both texts are encoded in the system ANSI code page and compared as byte arrays, giving -1,
    // 0 or 1. The order therefore follows the code page's byte values, not Unicode or the locale.
    const QString cp = qlrp::codepage::systemAnsiCodePage();
    const QByteArray x = qlrp::codepage::encode(a, cp);
    const QByteArray y = qlrp::codepage::encode(b, cp);
    return x < y ? -1 : (y < x ? 1 : 0);
}

int intOrZero(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Empty, non-numeric or out-of-range text becomes 0. Example: a bound "abc" sorts like 0.
    return ok ? v : 0;
}

// "12.5" -> 12.5; the integer part and the fraction digits are read separately, an
// unreadable part counting as 0.
double floatBound(const QString& text) {
    const int dot = int(text.indexOf(QLatin1Char('.')));
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString fraction = dot < 0 ? QString() : text.mid(dot + 1).trimmed();
    const QString wholeTrim = whole.trimmed();
    bool ok = false;
    // An unreadable integer part counts as 0. Example: "x.25" reads as 0.25.
    const qint64 w = wholeTrim.toLongLong(&ok);
    const qint64 intPart = ok ? w : 0;
    // The fraction keeps its digits as typed: "1.05" is one and five hundredths, not
    // 1.5, so it is taken as a digit string rather than read as an integer.
    bool digits = !fraction.isEmpty();
    // The c.unicode() < 128 test limits the fraction to ASCII digits, since isDigit also accepts
    // digits of other scripts.
    for (QChar c : fraction) digits = digits && c.isDigit() && c.unicode() < 128;
    // A fraction that is empty or holds a non-digit becomes "0", so "12.abc" and "1.5e3" read as
    // 12.0 and 1.0. Digits past the fifteenth are dropped.
    const QString frac = digits ? fraction.left(15) : QStringLiteral("0");
    // The sign is read from the text because "-0.5" has an integer part of 0 that carries no sign.
    // Example: " -0.5" gives intPart 0, negative true, magnitude 0.5, result -0.5.
    const bool negative = wholeTrim.startsWith(QLatin1Char('-'));
    const double magnitude = QStringLiteral("%1.%2").arg(intPart < 0 ? -intPart : intPart).arg(frac).toDouble();
    return negative || intPart < 0 ? -magnitude : magnitude;
}
}  // namespace

// Every child is created here with the panel as owner. Its visual parent is the panel itself or
// one of the two inner panels.
TSelectPanel::TSelectPanel(QObject* owner) : TGroupBox(owner) {
    // Word 0 labels the horizontal range layout and word 1 the vertical one.
    m_beginWords = new TStringList(QStringList{QStringLiteral("起"), QStringLiteral("起")}, this);
    m_finalWords = new TStringList(QStringList{QStringLiteral("止"), QStringLiteral("止")}, this);
    // Nine default hints, applied by position to the nine controls that applyHints lists.
    m_childHints = new TStringList(
        QStringList{QStringLiteral("用户自定输入方式"), QStringLiteral("区间选择-起始信息"),
                    QStringLiteral("区间选择-起始信息开窗"), QStringLiteral("区间选择-截止信息"),
                    QStringLiteral("区间选择-截止信息开窗"), QStringLiteral("多选-己选择的信息"),
                    QStringLiteral("多选-信息开窗"), QStringLiteral("多选-删除一笔信息"),
                    QStringLiteral("多选-删除己选信息")},
        this);
    // Only a buffer that GetColumnCaptions refills; it is not linked to the columns.
    m_columnCaptions = new TStringList(this);

    m_typeCheckBox = new TOrbCheckBox(this);
    m_typeCheckBox->SetName(QStringLiteral("TypeCheckBox"));
    m_typeCheckBox->SetParent(this);
    m_typeCheckBox->SetCaption(m_hintWord);
    // A starting position; layoutFor moves the box again.
    m_typeCheckBox->SetBounds(16, 17, m_typeCheckBox->GetWidth(), m_typeCheckBox->GetHeight());
    m_typeCheckBox->SetChecked(m_userChoice);

    m_rangePanel = new TPanel(this);
    m_rangePanel->SetName(QStringLiteral("RangePanel"));
    m_rangePanel->SetParent(this);
    m_rangePanel->SetBevelInner(bvNone);
    m_rangePanel->SetBevelOuter(bvNone);
    m_rangePanel->SetCaption(QStringLiteral(" "));

    m_beginLabel = new TLabel(this);
    m_beginLabel->SetName(QStringLiteral("BeginLabel"));
    m_beginLabel->SetParent(m_rangePanel);
    m_beginEdit = new TOrbMaskEdit(this);
    m_beginEdit->SetName(QStringLiteral("BeginEdit"));
    m_beginEdit->SetParent(m_rangePanel);
    // The end edit copies this height, and both range layouts place rows using these heights.
    m_beginEdit->SetHeight(24);
    m_beginButton = new TF2Button(this);
    m_beginButton->SetName(QStringLiteral("BeginButton"));
    m_beginButton->SetParent(m_rangePanel);

    m_endLabel = new TLabel(this);
    m_endLabel->SetName(QStringLiteral("EndLabel"));
    m_endLabel->SetParent(m_rangePanel);
    m_endEdit = new TOrbMaskEdit(this);
    m_endEdit->SetName(QStringLiteral("EndEdit"));
    m_endEdit->SetParent(m_rangePanel);
    m_endEdit->SetHeight(m_beginEdit->GetHeight());
    m_endButton = new TF2Button(this);
    m_endButton->SetName(QStringLiteral("EndButton"));
    m_endButton->SetParent(m_rangePanel);

    m_listPanel = new TPanel(this);
    m_listPanel->SetName(QStringLiteral("ListPanel"));
    m_listPanel->SetParent(this);
    m_listPanel->SetBevelInner(bvNone);
    m_listPanel->SetBevelOuter(bvNone);
    m_listPanel->SetCaption(QStringLiteral(" "));

    m_listButton = new TF2Button(this);
    m_listButton->SetName(QStringLiteral("ListButton"));
    m_listButton->SetParent(m_listPanel);
    m_listButton->SetAutoAlign(false);
    m_deleteButton = new TGSpeedButton(this);
    m_deleteButton->SetName(QStringLiteral("DeleteButton"));
    m_deleteButton->SetParent(m_listPanel);
    m_deleteButton->SetFlat(true);
    m_deleteButton->SetGlyphIndex(47);
    m_clearButton = new TGSpeedButton(this);
    m_clearButton->SetName(QStringLiteral("ClearButton"));
    m_clearButton->SetParent(m_listPanel);
    m_clearButton->SetFlat(true);
    m_clearButton->SetGlyphIndex(4);

    m_listView = new TOrbListView(this);
    m_listView->SetName(QStringLiteral("ListView"));
    m_listView->SetParent(m_listPanel);
    m_listView->SetViewStyle(vsReport);
    m_listView->SetMultiSelect(true);
    m_listView->SetRowSelect(true);
    m_listView->SetReadOnly(true);
    m_listView->SetShowColumnHeaders(false);
    m_listView->SetHideSelection(false);
    m_listView->SetCursor(crHandPoint);
    // The list's own sort stays off. Row order comes only from CustomSort and the compare function
    // set next.
    m_listView->SetSortType(stNone);
    // The same compare function orders SortRows and places sorted inserts in AddListItem.
    m_listView->SetRowCompare([this](TListItem* a, TListItem* b) { return CompareRows(a, b); });

    // Each look change redraws a button's picture strip: counts already right are left.
    auto setNumGlyphs = [](TSpeedButton* b, int n) {
        if (b->GetNumGlyphs() != n) b->SetNumGlyphs(n);
    };
    // The three lookup buttons share m_glyphIndex.
    for (TF2Button* b : {m_beginButton, m_endButton, m_listButton}) {
        b->SetFlat(true);
        b->SetGlyphIndex(m_glyphIndex);
        setNumGlyphs(b, 1);
    }
    // All five buttons are 23 by 23. The layouts read these widths when they share out space.
    for (TSpeedButton* b : std::initializer_list<TSpeedButton*>{m_beginButton, m_endButton, m_listButton,
                                                                 m_deleteButton, m_clearButton})
        b->SetBounds(b->GetLeft(), b->GetTop(), 23, 23);
    setNumGlyphs(m_clearButton, 2);
    setNumGlyphs(m_deleteButton, 1);

    connect(m_childHints, &TStrings::Changed, this, [this] { applyHints(); });
    connect(m_beginWords, &TStrings::Changed, this, [this] {
        // SetBeginWords and SetFinalWords block these signals and arrange the panel themselves.
        // Only a change made on the list directly lands here, and it re-arranges only once two
        // words exist.
        if (m_beginWords->Count() >= 2) Arrange();
    });
    connect(m_finalWords, &TStrings::Changed, this, [this] {
        if (m_finalWords->Count() >= 2) Arrange();
    });
    // A header click goes to ColumnClick, wrapped in Guarded.
    connect(m_listView, &TListView::HeaderClicked, this, [this](int column) { Guarded([&] { ColumnClick(column); }); });

    // The inner click handlers are set before anything else, then the hints, a default size of 353
    // by 45, and the visibility the style needs. The last Arrange lays out with that visibility in
    // place.
    forwardEvents();
    applyHints();
    SetBounds(GetLeft(), GetTop(), 353, 45);
    applyVisibility(m_style);
    Arrange();
}

// True while the panel or its root owner is reading a form description. SetStyle and
// SetUseVertical skip the size swap then.
bool TSelectPanel::loading() const {
    if (IsLoading()) return true;
    const Component* root = AsComponent(RootOwner(this));
    return root && root->IsLoading();
}

// ---- Words, hints, captions

QString TSelectPanel::word(const TStringList* words, int index) const {
    // With only one word, index 1 falls back to word 0. With no words the caption is empty.
    if (index < words->Count()) return words->Strings(index);
    return words->Count() > 0 ? words->Strings(0) : QString();
}

// Keeps at most the first two strings of source. A source that is not a TStrings, or is empty,
// leaves target empty.
void TSelectPanel::setWords(TStringList* target, QObject* source) {
    const QSignalBlocker block(target);
    target->Clear();
    const auto* src = qobject_cast<const TStrings*>(source);
    if (!src || src->Count() == 0) return;
    target->Add(src->Strings(0));
    if (src->Count() >= 2) target->Add(src->Strings(1));
}

void TSelectPanel::SetBeginWords(QObject* words) {
    setWords(m_beginWords, words);
    // An empty list leaves the layout alone, so the labels keep their old captions until the next
    // arrange.
    if (m_beginWords->Count() > 0) Arrange();
}

void TSelectPanel::SetFinalWords(QObject* words) {
    setWords(m_finalWords, words);
    if (m_finalWords->Count() > 0) Arrange();
}

void TSelectPanel::SetChildHints(QObject* hints) {
    const auto* src = qobject_cast<const TStrings*>(hints);
    // A source that is not a TStrings is ignored, and the old hints stay.
    if (!src) return;
    m_childHints->Assign(src);
    applyHints();
}

void TSelectPanel::applyHints() {
    QList<Control*> targets{m_typeCheckBox, m_beginEdit, m_beginButton, m_endEdit, m_endButton,
                            m_listView,     m_listButton, m_deleteButton, m_clearButton};
    // Hints are matched by position. Extra hints are ignored, and controls without a hint keep the
    // one they had.
    for (int i = 0; i < m_childHints->Count() && i < targets.size(); ++i) targets.at(i)->SetHint(m_childHints->Strings(i));
}

void TSelectPanel::SetHintWord(const QString& word) {
    m_hintWord = word;
    m_typeCheckBox->SetCaption(word);
    // The box is measured at once. layoutFor would only measure it on the next arrange.
    measureTypeCheckBox();
}

// Returns a fresh copy of the list's column captions on each call. Writing to the returned list
// does not change the columns, and the blocker keeps the refill from emitting Changed.
QObject* TSelectPanel::GetColumnCaptions() const {
    QStringList captions;
    TListColumns* cols = m_listView->Columns();
    for (int i = 0; i < cols->Count(); ++i) captions.append(cols->Column(i)->GetCaption());
    const QSignalBlocker block(m_columnCaptions);
    m_columnCaptions->SetStringList(captions);
    return m_columnCaptions;
}

// Replaces all columns; a source that is not a TStrings just clears them. Because the column count
// changes, the list's next AddListItem measures everything again.
void TSelectPanel::SetColumnCaptions(QObject* captions) {
    const auto* src = qobject_cast<const TStrings*>(captions);
    TListColumns* cols = m_listView->Columns();
    // BeginUpdate and EndUpdate bracket the whole replacement.
    cols->BeginUpdate();
    cols->Clear();
    if (src) {
        for (int i = 0; i < src->Count(); ++i) {
            TListColumn* c = cols->AddColumn();
            c->SetCaption(src->Strings(i));
            c->SetWidth(TListColumn::ColumnTextWidth);
        }
    }
    cols->EndUpdate();
}

void TSelectPanel::SetCanOpenWin(bool v) {
    if (v == m_canOpenWin) return;
    m_canOpenWin = v;
    for (TF2Button* b : {m_beginButton, m_endButton, m_listButton}) b->SetVisible(v);
    // Hiding the buttons changes the edit widths in both range layouts, so the panel is arranged
    // again.
    Arrange();
}

void TSelectPanel::SetGlyphIndex(int index) {
    if (index == m_glyphIndex) return;
    m_glyphIndex = index;
    m_beginButton->SetGlyphIndex(index);
    // The begin button may keep a different index than the one given. The other two copy whatever
    // it ended with, while m_glyphIndex holds the requested value.
    const int resulting = m_beginButton->GetGlyphIndex();
    m_endButton->SetGlyphIndex(resulting);
    m_listButton->SetGlyphIndex(resulting);
}

void TSelectPanel::SetCheckDuplicate(TCheckDuplicate v) {
    m_listView->SetCheckDuplicate(v);
    // Only neighbours are compared, so the list must be sorted for it to mean anything.
    if (v != cd_None) SetSortListBox(true);
    // SortRows runs first, inside SetSortListBox. Existing duplicates are then removed at once,
    // but only while the list part is visible.
    if (v != cd_None && m_listPanel->isVisibleTo(this)) m_listView->RemoveDuplicates();
}

void TSelectPanel::SetSortListBox(bool v) {
    // Turning sorting off only stops sorted inserts; the existing rows keep their order.
    m_listView->SetKeepSorted(v);
    if (v) m_listView->SortRows();
}

// ---- Edit mask

void TSelectPanel::SetEditMask(const QString& mask) {
    m_editMask = mask;
    // Only the begin edit's text is saved, cleared and restored. The end edit just gets the new
    // mask.
    const QString remembered = m_beginEdit->GetText();
    m_beginEdit->SetSwallowChange(true);
    m_endEdit->SetSwallowChange(true);
    m_beginEdit->SetText(QString());
    m_beginEdit->SetEditMask(mask);
    m_endEdit->SetEditMask(mask);
    // The begin edit is empty when the mask is applied, so m_blankText holds what an empty value
    // looks like under this mask. OrderBounds and BoundAsDate treat that text as no value.
    m_blankText = m_beginEdit->GetText();
    m_beginEdit->SetText(remembered);
    m_beginEdit->SetSwallowChange(false);
    m_endEdit->SetSwallowChange(false);
}

// ---- Style, user choice, layout

bool TSelectPanel::IsRangeMode() const {
    // User-choice style with the box checked counts as range mode.
    return m_style == sp_Range || (m_style == sp_UserChoice && m_typeCheckBox->GetChecked());
}

void TSelectPanel::applyVisibility(TSelectStyle style) {
    const bool box = style == sp_UserChoice;
    m_typeCheckBox->SetVisible(box);
    // Exactly one of the two parts shows. The check box shows only in user-choice style.
    const bool range = style == sp_Range || (box && m_typeCheckBox->GetChecked());
    m_rangePanel->SetVisible(range);
    m_listPanel->SetVisible(!range);
}

// Swaps the current size with the stored other size, so two swaps restore the original. Example:
// 353x45 shown with 353x120 stored becomes 353x120 shown with 353x45 stored.
void TSelectPanel::exchangeSize() {
    const int w = GetWidth();
    const int h = GetHeight();
    const int ow = m_otherWidth;
    const int oh = m_otherHeight;
    m_otherWidth = w;
    m_otherHeight = h;
    SetBounds(GetLeft(), GetTop(), ow, oh);
}

void TSelectPanel::SetStyle(TSelectStyle style) {
    bool accept = true;
    TSelectStyle newStyle = style;
    // An OnStyleChanging handler gets the old style, the proposed style and accept, and may change
    // the last two.
    if (GetOnStyleChanging()) {
        VariantList p{int(m_style), int(newStyle), accept};
        Fire("OnStyleChanging", p);
        const int ns = p.value(1).toInt();
        // A replaced style outside sp_Range to sp_UserChoice is ignored, and the proposed one
        // stays.
        if (ns >= sp_Range && ns <= sp_UserChoice) newStyle = TSelectStyle(ns);
        accept = p.value(2).toBool();
    }
    if (!accept) return;
    applyVisibility(newStyle);
    const TSelectStyle old = m_style;
    // The size is swapped only when moving into or out of a horizontal range. A vertical range
    // keeps its size, and so does a panel still loading.
    if (newStyle != old && (newStyle == sp_Range || old == sp_Range) && !m_useVertical && !loading()) exchangeSize();
    // m_style still holds the old style here, so the new one is passed in explicitly.
    // OnStyleChange handlers also still read the old style from the panel.
    layoutFor(newStyle);
    VariantList p{int(old), int(newStyle)};
    Fire("OnStyleChange", p);
    m_style = newStyle;
}

void TSelectPanel::SetUseVertical(bool v) {
    // Only a range-style panel can switch. In other styles the call is ignored and m_useVertical
    // is unchanged.
    if (m_style != sp_Range || v == m_useVertical) return;
    m_useVertical = v;
    if (!loading()) exchangeSize();
    Arrange();
}

void TSelectPanel::typeClick() {
    m_userChoice = m_typeCheckBox->GetChecked();
    layoutFor(sp_UserChoice);
    applyVisibility(m_style);
    // Fires after the parts have been swapped, so the handler sees the new state.
    Fire("OnTypeClick");
}

void TSelectPanel::SetUserChoice(bool v) {
    if (m_style != sp_UserChoice) {
        // Stored for a panel read before its style says user choice; shown once it does.
        if (loading()) {
            m_userChoice = v;
            m_typeCheckBox->SetChecked(v);
        }
        return;
    }
    m_typeCheckBox->SetChecked(v);
    // typeClick reads the choice back from the box, so the box must be set first.
    typeClick();
}

void TSelectPanel::measureTypeCheckBox() {
    // Shaping the caption is the dearest step of arranging a panel, and a form's panels
    // share a caption and meet the same few fonts while they are built: the last few
    // measures are kept (widgets live in one thread).
    // The fonts go when the application does (a QFont must not outlive it).
    struct Measure {
        QFont font;
        QString caption;
        int width;
    };
    // Holds at most four entries, and the oldest goes first.
    static QList<Measure> recent;
    // The initializer runs once and registers the cleanup as a post routine.
    static const bool cleared = [] {
        qAddPostRoutine([] { recent.clear(); });
        return true;
    }();
    Q_UNUSED(cleared);
    const QFont& font = m_typeCheckBox->font();
    const QString caption = m_typeCheckBox->GetCaption();
    int width = -1;
    for (const Measure& m : std::as_const(recent)) {
        if (m.caption == caption && m.font == font) {
            width = m.width;
            break;
        }
    }
    if (width < 0) {
        width = QFontMetrics(font).horizontalAdvance(caption);
        if (recent.size() >= 4) recent.removeFirst();
        recent.append({font, caption, width});
    }
    // Example: a caption 60 pixels wide gives a box 84 wide. The height is one text line plus 2.
    m_typeCheckBox->SetBounds(m_typeCheckBox->GetLeft(), m_typeCheckBox->GetTop(), width + 24,
                              textHeight(m_typeCheckBox) + 2);
}

void TSelectPanel::Arrange() { layoutFor(m_style); }

void TSelectPanel::layoutFor(TSelectStyle style) {
    // While a form description is read every property would arrange the panel again;
    // Loaded arranges it once with all of them set.
    if (m_arranging || IsLoading()) return;
    // While m_arranging is set, any nested call returns at once.
    m_arranging = true;
    measureTypeCheckBox();
    const int captionH = textHeight(this);
    if (style == sp_Range || style == sp_Discrete) {
        const int left = 2;
        const int top = captionH + 3;
        // Example: a 353x45 panel with a 16-pixel caption gives top 19 and a 348x23 area at (2,
        // 19).
        const QRect r(left, top, GetWidth() - left - kBevelWidth - 2, GetHeight() - top - kBevelWidth - 2);
        TPanel* front = style == sp_Range ? m_rangePanel : m_listPanel;
        TPanel* back = style == sp_Range ? m_listPanel : m_rangePanel;
        front->SetBounds(r.x(), r.y(), r.width(), r.height());
        // Both parts get the same area, so switching only changes which one shows and which is on
        // top.
        back->SetBounds(r.x(), r.y(), r.width(), r.height());
        front->raise();
        if (style == sp_Range) {
            if (m_useVertical) layoutVertical();
            else layoutHorizontal();
        } else {
            layoutList();
        }
    } else {
        // In user-choice style the check box sits at x 16 under the caption, and the parts start
        // one text line plus 2 below it.
        m_typeCheckBox->SetBounds(16, captionH + 1, m_typeCheckBox->GetWidth(), m_typeCheckBox->GetHeight());
        m_typeCheckBox->raise();
        const int top = m_typeCheckBox->GetTop() + textHeight(m_typeCheckBox) + 2;
        const QRect r(2, top, GetWidth() - 2 - 2, GetHeight() - top - 2);
        TPanel* front = m_typeCheckBox->GetChecked() ? m_rangePanel : m_listPanel;
        TPanel* back = front == m_rangePanel ? m_listPanel : m_rangePanel;
        front->SetBounds(r.x(), r.y(), r.width(), r.height());
        back->SetBounds(r.x(), r.y(), r.width(), r.height());
        front->raise();
        m_typeCheckBox->raise();
        // Both parts are laid out, the range part always vertically, so a click on the box finds
        // either part already placed.
        layoutVertical();
        layoutList();
    }
    m_arranging = false;
}

void TSelectPanel::layoutHorizontal() {
    const int rw = m_rangePanel->GetWidth();
    const int rh = m_rangePanel->GetHeight();
    // The end label's width before its text is set takes part in the sum, as it did.
    const int endLabelWidth = m_endLabel->GetWidth();
    m_beginLabel->SetCaption(word(m_beginWords, 0));
    // The edits are centred vertically. Example: a 40-pixel part with 24-pixel edits gives top 8.
    const int top = (rh - m_beginEdit->GetHeight()) / 2;
    m_beginLabel->SetBounds(2, top, m_beginLabel->GetWidth(), m_beginLabel->GetHeight());
    const int editLeft = m_beginLabel->GetLeft() + m_beginLabel->GetWidth() + 1;
    int w;
    // Example with buttons: rw 348, begin label at 2 and 20 wide, end label 20, buttons 23: w =
    // 348-2-20-23-20-23-8 = 252, so each edit is 125 wide.
    if (m_canOpenWin) {
        w = rw - m_beginLabel->GetLeft() - m_beginLabel->GetWidth() - m_beginButton->GetWidth() - endLabelWidth -
            m_endButton->GetWidth() - 8;
    } else {
        w = rw - m_beginLabel->GetLeft() - m_beginLabel->GetWidth() - endLabelWidth - 4;
    }
    const int editWidth = w / 2 - 1;
    m_beginEdit->SetBounds(editLeft, top, editWidth, m_beginEdit->GetHeight());
    const int beginRight = editLeft + m_beginEdit->GetWidth();
    m_beginButton->SetBounds(beginRight + 2, top, m_beginButton->GetWidth(), m_beginButton->GetHeight());
    m_endLabel->SetCaption(word(m_finalWords, 0));
    // Without buttons the end label starts 4 past the begin edit. The hidden begin button is still
    // positioned.
    const int endLabelLeft = m_canOpenWin ? m_beginButton->GetLeft() + m_beginButton->GetWidth() + 2 : beginRight + 4;
    m_endLabel->SetBounds(endLabelLeft, top, m_endLabel->GetWidth(), m_endLabel->GetHeight());
    const int endLeft = endLabelLeft + m_endLabel->GetWidth() + 2;
    m_endEdit->SetBounds(endLeft, top, m_beginEdit->GetWidth(), m_endEdit->GetHeight());
    m_endButton->SetBounds(endLeft + m_endEdit->GetWidth() + 2, top, m_endButton->GetWidth(), m_endButton->GetHeight());
}

void TSelectPanel::layoutVertical() {
    const int rw = m_rangePanel->GetWidth();
    const int rh = m_rangePanel->GetHeight();
    // a is the gap left above, between and below the two rows. Example: rh 60 with 24-pixel edits
    // gives a = 4, the begin row at 4 and the end row at 32.
    const int a = (rh - m_beginEdit->GetHeight() - m_endEdit->GetHeight()) / 3;
    m_beginLabel->SetCaption(word(m_beginWords, 1));
    m_beginLabel->SetBounds(2, a, m_beginLabel->GetWidth(), m_beginLabel->GetHeight());
    const int editLeft = m_beginLabel->GetLeft() + m_beginLabel->GetWidth() + 2;
    // The edit runs to the right edge, less the button and 4 pixels, or just 2 pixels when there
    // are no buttons.
    const int editWidth = rw - m_beginLabel->GetLeft() - m_beginLabel->GetWidth() -
                          (m_canOpenWin ? m_beginButton->GetWidth() + 4 : 2);
    m_beginEdit->SetBounds(editLeft, a, editWidth, m_beginEdit->GetHeight());
    m_beginButton->SetBounds(editLeft + m_beginEdit->GetWidth() + 1, a, m_beginButton->GetWidth(),
                             m_beginButton->GetHeight());
    m_endLabel->SetCaption(word(m_finalWords, 1));
    const int endTop = a + m_beginLabel->GetTop() + m_beginEdit->GetHeight();
    m_endLabel->SetBounds(m_beginLabel->GetLeft(), endTop, m_endLabel->GetWidth(), m_endLabel->GetHeight());
    m_endEdit->SetBounds(editLeft, endTop, m_beginEdit->GetWidth(), m_endEdit->GetHeight());
    m_endButton->SetBounds(m_beginButton->GetLeft(), endTop, m_endButton->GetWidth(), m_endButton->GetHeight());
}

void TSelectPanel::layoutList() {
    const int lw = m_listPanel->GetWidth();
    const int lh = m_listPanel->GetHeight();
    const int left = m_listView->GetLeft();
    // The list keeps its left edge and fills the height. Example: lw 348 with a 23-pixel button
    // gives a list 322 wide, with buttons at x 324 and y 0, 23 and 46.
    m_listView->SetBounds(left, 0, lw - left - m_listButton->GetWidth() - 3, lh);
    m_listButton->SetBounds(m_listView->GetWidth() + 2, m_listView->GetTop(), m_listButton->GetWidth(),
                            m_listButton->GetHeight());
    m_deleteButton->SetBounds(m_listButton->GetLeft(), m_listButton->GetTop() + m_listButton->GetHeight(),
                              m_deleteButton->GetWidth(), m_deleteButton->GetHeight());
    m_clearButton->SetBounds(m_listButton->GetLeft(), m_deleteButton->GetTop() + m_deleteButton->GetHeight(),
                             m_clearButton->GetWidth(), m_clearButton->GetHeight());
}

void TSelectPanel::Resized() {
    TGroupBox::Resized();
    // Resizes that arrive before the constructor has created the list view are not arranged.
    if (m_listView) Arrange();
}

void TSelectPanel::Loaded() {
    TGroupBox::Loaded();
    // layoutFor skipped every arrange while loading, so visibility and layout are applied here
    // once, with all properties set.
    applyVisibility(m_style);
    Arrange();
}

void TSelectPanel::changeEvent(QEvent* e) {
    TGroupBox::changeEvent(e);
    // A new font changes the label widths and text heights the layout uses.
    if (e->type() == QEvent::FontChange && m_listView) Arrange();
}

// ---- Focus, enabling, leaving

void TSelectPanel::SetFocus() {
    // A group box takes no focus of its own here; the range part's first edit stands in.
    if (IsRangeMode()) {
        if (m_beginEdit->CanFocus()) m_beginEdit->SetFocus();
    } else if (m_listView->CanFocus()) {
        m_listView->SetFocus();
    }
}

void TSelectPanel::SetEnabled(bool enabled) {
    TGroupBox::SetEnabled(enabled);
    m_enabled = enabled;
    // Recurses into every windowed child, so the controls inside the two inner panels change too.
    std::function<void(WinControl*)> walk = [&](WinControl* parent) {
        for (Control* c : parent->ChildControls()) {
            c->SetEnabled(enabled);
            if (WinControl* w = dynamic_cast<WinControl*>(c)) walk(w);
        }
    };
    walk(this);
}

void TSelectPanel::DoExit() {
    // The bounds are put in order before the base class's exit handling runs.
    OrderBounds();
    TGroupBox::DoExit();
}

// Returns the Julian day number, or 0 for blank, unreadable or invalid input. An unreadable bound
// therefore sorts before any valid date.
qint64 TSelectPanel::BoundAsDate(const QString& input) const {
    const QString text = input.trimmed();
    if (text.isEmpty() || text == m_blankText.trimmed() || m_dateSign.isEmpty()) return 0;
    const int separators = int(text.count(m_dateSign));
    QString full = text;
    // With one separator the missing day or month becomes 01. Example with "/": dt_YYYYMMDD turns
    // "2020/05" into "2020/05/01", dt_MMDDYYYY turns "05/2020" into "05/01/2020", and dt_DDMMYYYY
    // turns "05/2020" into "01/05/2020".
    if (separators == 1) {
        switch (m_dateType) {
        case dt_YYYYMMDD:
        case dt_YYMMDD:
        case dt_YYYMMDD: full = text + m_dateSign + QStringLiteral("01"); break;
        case dt_MMDDYYYY: full = text.left(2) + m_dateSign + QStringLiteral("01") + text.mid(2, 5); break;
        case dt_DDMMYYYY: full = QStringLiteral("01") + m_dateSign + text; break;
        default: return 0;
        }
    } else if (separators != 2) {
        return 0;
    }
    int f[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        f[i] = qlrp::GetDelimitedField(full, m_dateSign, i + 1).trimmed().toInt(&ok);
        if (!ok) return 0;
        if (f[i] == -1) return 0;
    }
    int y = 0, m = 0, d = 0;
    switch (m_dateType) {
    case dt_YYYYMMDD: y = f[0], m = f[1], d = f[2]; break;
    case dt_MMDDYYYY: y = f[2], m = f[0], d = f[1]; break;
    case dt_DDMMYYYY: y = f[2], m = f[1], d = f[0]; break;
    case dt_YYMMDD:
    // Example: "112/03/04" with dt_YYMMDD gives year 112 + 1911 = 2023.
    case dt_YYYMMDD: y = f[0] + 1911, m = f[1], d = f[2]; break;
    default: return 0;
    }
    const QDate date(y, m, d);
    return date.isValid() && y >= 1 ? date.toJulianDay() : 0;
}

void TSelectPanel::OrderBounds() {
    QString b = m_beginEdit->GetText();
    QString e = m_endEdit->GetText();
    // Unless the mask starts with "!", both bounds are trimmed and written back before they are
    // compared.
    if (!m_editMask.startsWith(QLatin1Char('!'))) {
        const QString bt = b.trimmed();
        const QString et = e.trimmed();
        if (bt != b) m_beginEdit->SetText(bt);
        if (et != e) m_endEdit->SetText(et);
        b = m_beginEdit->GetText();
        e = m_endEdit->GetText();
    }
    // An empty bound never causes a swap.
    if (b.isEmpty() || e.isEmpty()) return;
    auto excepted = [&] {
        // The blank-mask text and, when m_useDiscard is set, the discard word stop string, time
        // and date bounds from being swapped. Numbers and floats are compared regardless.
        if (b == m_blankText || e == m_blankText) return true;
        return m_useDiscard && (b.trimmed() == m_discard || e.trimmed() == m_discard);
    };
    bool swap = false;
    switch (m_valueType) {
    case vt_String:
    case vt_Time: swap = !excepted() && byteCompare(b, e) > 0; break;
    // Unreadable text counts as 0. Example: begin "5" and end "abc" swap, because 0 < 5.
    case vt_Number: swap = intOrZero(e) < intOrZero(b); break;
    case vt_Date:
        if (!m_autoChangeDateSite || excepted()) break;
        if (m_dateType == dt_NoneCare) swap = byteCompare(b, e) > 0;
        else swap = BoundAsDate(b) > BoundAsDate(e);
        break;
    case vt_Float: swap = floatBound(e) < floatBound(b); break;
    case vt_OtherMask: break;
    }
    if (swap) {
        m_beginEdit->SetText(e);
        m_endEdit->SetText(b);
    }
}

// ---- List: sorting and buttons

int TSelectPanel::CompareRows(TListItem* a, TListItem* b) const {
    // The compare is case-folded and locale-aware. Ties on the sort column fall back to column 1
    // for column 0, to column 0 for column 1, and to 0 then 1 for any other column. Descending
    // order negates the result.
    auto text = [](TListItem* it, int col) {
        return col == 0 ? it->GetCaption() : it->SubItems()->Strings(col - 1);
    };
    auto cmp = [&](int col) { return QString::localeAwareCompare(text(a, col).toLower(), text(b, col).toLower()); };
    int r = cmp(m_sortColumn);
    if (r == 0) {
        if (m_sortColumn == 0) r = cmp(1);
        else if (m_sortColumn == 1) r = cmp(0);
        else {
            r = cmp(0);
            if (r == 0) r = cmp(1);
        }
    }
    return m_sortAscending ? r : -r;
}

void TSelectPanel::ColumnClick(int column) {
    if (column < 0) return;
    // Clicking the same column flips the direction; a new column starts ascending. A negative
    // column is ignored.
    if (column == m_sortColumn) m_sortAscending = !m_sortAscending;
    else {
        m_sortColumn = column;
        m_sortAscending = true;
    }
    m_listView->SortRows();
}

void TSelectPanel::DeleteClick() {
    VariantList p{true};
    Fire("OnDeleteClick", p);
    // A handler can set the first parameter to false to keep the rows. Deleting from the end keeps
    // the remaining indices valid.
    if (!p.value(0).toBool()) return;
    TListItems* items = m_listView->Items();
    for (int i = items->Count() - 1; i >= 0; --i) {
        if (TListItem* it = items->Item(i); it && it->GetSelected()) items->Delete(i);
    }
}

void TSelectPanel::ClearClick() {
    // All rows are cleared with no event before it; OnClearClick fires only afterwards.
    m_listView->Items()->Clear();
    if (m_listView->CanFocus()) m_listView->SetFocus();
    Fire("OnClearClick");
}

void TSelectPanel::LookupClick(QWidget* control) {
    Control* c = AsControl(control);
    if (!c) return;
    // Handlers run by the focus change or by the lookup request may delete the control. The guard
    // stops the steps that follow if it is gone.
    QPointer<QWidget> guard(control);
    if (c->CanFocus()) c->SetFocus();
    if (!guard) return;
    SendLookupRequest(control);
    if (!guard) return;
    VariantList p{ObjectVariant(control)};
    Fire("OnOpenWinClick", p);
}

// ---- Event forwarding

void TSelectPanel::forward(const char* event, QObject* sender, VariantList& params) {
    // Parameters pass by reference, so a handler's changes, such as a changed key, reach the
    // caller.
    const Method h = Event(event);
    if (h) h(sender, params);
}

void TSelectPanel::forwardEvents() {
    m_typeCheckBox->SetOnClick(Method([this](QObject*, VariantList&) { typeClick(); }, this));
    m_beginButton->SetOnClick(Method([this](QObject*, VariantList&) { LookupClick(m_beginEdit); }, this));
    m_endButton->SetOnClick(Method([this](QObject*, VariantList&) { LookupClick(m_endEdit); }, this));
    m_listButton->SetOnClick(Method([this](QObject*, VariantList&) { LookupClick(m_listView); }, this));
    m_deleteButton->SetOnClick(Method([this](QObject*, VariantList&) { DeleteClick(); }, this));
    m_clearButton->SetOnClick(Method([this](QObject*, VariantList&) { ClearClick(); }, this));

    // The list's item events, with the list as sender.
    // They are hooked to the list only while the panel's own event has a handler: the
    // list builds the parameters of every row change only when someone listens.
    m_selectForward = Method(
        [this](QObject*, VariantList& p) {
            // Checked again in case the forwarder is still hooked to the list after the panel's
            // handler went.
            if (!GetOnItemSelect()) return;
            QObject* item = VariantObject(p.value(0));
            auto* it = qobject_cast<TListItem*>(item);
            // The panel's OnItemSelect receives the item, its index (-1 when it is not a
            // TListItem) and the list's second parameter.
            VariantList q{p.value(0), it ? it->Index() : -1, p.value(1)};
            forward("OnItemSelect", m_listView, q);
        },
        this);
    m_changeForward = Method([this](QObject*, VariantList& p) { forward("OnItemChange", m_listView, p); }, this);
    m_changingForward = Method([this](QObject*, VariantList& p) { forward("OnItemChanging", m_listView, p); }, this);
}

void TSelectPanel::EventAssigned(const char* name) {
    TGroupBox::EventAssigned(name);
    if (!m_listView) return;
    const QByteArrayView n(name);
    // The three item events map to the list's OnSelectItem, OnChange and OnChanging. HasEvent
    // tells whether a handler was set or cleared.
    if (n == "OnItemSelect") linkListEvent("OnSelectItem", m_selectForward, HasEvent("OnItemSelect"));
    else if (n == "OnItemChange") linkListEvent("OnChange", m_changeForward, HasEvent("OnItemChange"));
    else if (n == "OnItemChanging") linkListEvent("OnChanging", m_changingForward, HasEvent("OnItemChanging"));
    else linkInnerEvent(name, HasEvent(name));
}

void TSelectPanel::linkInnerEvent(const char* name, bool wanted) {
    // Keys of the inner controls reach the panel's key events with the inner control as
    // sender; a handler that changes the key changes it for the control too. Clicks and
    // mouse events: the edits and the list name themselves, anything else names the
    // panel, in the panel's coordinates. Like the list's item events, they are passed on
    // only while the panel's own event has a handler (nothing listens otherwise), and a
    // handler someone put on an inner control itself stays.
    const QByteArrayView n(name);
    const bool key = n == "OnKeyDown" || n == "OnKeyUp" || n == "OnKeyPress";
    const bool mouse = n == "OnMouseDown" || n == "OnMouseUp" || n == "OnMouseMove";
    const bool click = n == "OnClick" || n == "OnDblClick";
    if (!key && !mouse && !click) return;
    const QList<Control*> keyed{m_typeCheckBox, m_beginEdit, m_endEdit, m_listView};
    const QList<Control*> all{m_typeCheckBox, m_rangePanel, m_beginLabel, m_beginEdit, m_endLabel,
                              m_endEdit,      m_listPanel,  m_listView};
    for (Control* c : key ? keyed : all) {
        if (n == "OnClick" && c == m_typeCheckBox) continue;  // its click switches the mode
        const Method current = c->Event(name);
        if (!wanted) {
            // Only a handler whose data is this panel is removed, so handlers set by others stay.
            if (current.data() == this) c->SetEvent(name, Method());
            continue;
        }
        if (current) continue;
        const bool named = key || c == m_beginEdit || c == m_endEdit || c == m_listView;
        // Key events always name the inner control. Clicks and mouse events name it only for the
        // edits and the list.
        QObject* sender = named ? c->self() : static_cast<QObject*>(this);
        QWidget* from = c->widget();
        const QByteArray event(name);
        c->SetEvent(name, Method(
                              [this, event, sender, named, mouse, from](QObject*, VariantList& p) {
                                  if (mouse && !named && p.size() >= 2) {
                                      // x and y are the last two parameters.
                                      const int last = int(p.size());
                                      // Example: a move at (5, 3) on the begin label at (2, 8),
                                      // inside the range part at (2, 19), reaches the panel as (9,
                                      // 30).
                                      const QPoint at = from->mapTo(this, QPoint(p.at(last - 2).toInt(), p.at(last - 1).toInt()));
                                      p[last - 2] = at.x();
                                      p[last - 1] = at.y();
                                  }
                                  forward(event.constData(), sender, p);
                              },
                              this));
    }
}

void TSelectPanel::linkListEvent(const char* listEvent, const Method& forwarder, bool wanted) {
    // A handler someone put on the list itself stays; only ours comes and goes.
    const Method current = m_listView->Event(listEvent);
    if (wanted && !current) m_listView->SetEvent(listEvent, forwarder);
    else if (!wanted && current == forwarder) m_listView->SetEvent(listEvent, Method());
}
