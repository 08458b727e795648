/*
 * Implements the standard controls on top of Qt widgets: property setters become Qt calls, and Qt
 * signals become named events sent through Fire, each wrapped in Guarded. Signals that arrive
 * while the root owner is loading fire nothing, so reading a description raises no change or click
 * events. The memo's lines and the combo box's items are TStrings adapters, and every edit through
 * them rebuilds the widget's content. A combo box made for a reader waits to build its editor
 * until Loaded or until its text is read or written.
 */
#include "vcl/stdctrls.h"

#include "vcl/forms.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextBlock>
#include <QValidator>

using namespace qlrp::vcl;
using qlrp::VariantList;

namespace {

// True only while the root owner is a Component that is loading. An object whose root owner is not
// a Component never counts as loading.
bool loading(const QObject* o) {
    const Component* c = AsComponent(RootOwner(o));
    return c && c->IsLoading();
}

// Upper or lower case as the user types.
class CaseValidator : public QValidator {
public:
    CaseValidator(TEditCharCase mode, QObject* parent) : QValidator(parent), m_mode(mode) {}
    // Rewrites the typed input in place to the chosen case and always returns Acceptable, so it
    // never refuses a key. The cursor position is not used.
    State validate(QString& input, int&) const override {
        if (m_mode == ecUpperCase) input = input.toUpper();
        else if (m_mode == ecLowerCase) input = input.toLower();
        return Acceptable;
    }

private:
    TEditCharCase m_mode;
};

// The memo's lines as a string list: reading and writing them reads and writes the memo.
class MemoStrings : public TStrings {
public:
    explicit MemoStrings(TMemo* memo) : TStrings(memo), m_memo(memo) {}
    // Counts through lines(), so a trailing newline adds no empty item.
    int Count() const override { return int(lines().size()); }

protected:
    QString Get(int index) const override { return lines().at(index); }
    // Each edit reads every line, changes one and writes the whole text back through set. Every
    // edit therefore replaces the memo's text and raises its textChanged. The index must lie
    // within the current lines.
    void Put(int index, const QString& text) override {
        QStringList l = lines();
        l[index] = text;
        set(l);
    }
    void InsertItem(int index, const QString& text) override {
        QStringList l = lines();
        l.insert(index, text);
        set(l);
    }
    void DeleteItem(int index) override {
        QStringList l = lines();
        l.removeAt(index);
        set(l);
    }
    // Emptying the memo directly gives the same result as set with an empty list.
    void ClearItems() override { m_memo->setPlainText(QString()); }
    void ReplaceAll(const QStringList& lines) override { set(lines); }

private:
    // A last line without text does not count, as the original's line count has it.
    QStringList lines() const {
        // Empty text gives no lines rather than one empty line. For example, "a\nb\n" splits into
        // "a", "b", "" and the last entry is dropped, giving 2 lines, while "a\n\nb" keeps its
        // empty middle line and gives 3.
        const QString t = m_memo->toPlainText();
        if (t.isEmpty()) return {};
        QStringList l = t.split(QLatin1Char('\n'));
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
    void set(const QStringList& l) {
        // Each line is written with a newline after it, so lines() reads back the same list.
        // Writing "\n" for an empty list would read back as one empty line, so an empty list
        // writes empty text.
        m_memo->setPlainText(l.isEmpty() ? QString() : l.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
    TMemo* m_memo;
};

// A combo box's items as a string list. A list-only combo box keeps "nothing selected"
// when items arrive, as the original does, rather than jumping to the first item.
class ComboStrings : public TStrings {
public:
    explicit ComboStrings(TComboBox* combo) : TStrings(combo), m_combo(combo) {}
    int Count() const override { return m_combo->count(); }

protected:
    QString Get(int index) const override { return m_combo->itemText(index); }
    void Put(int index, const QString& text) override { m_combo->setItemText(index, text); }
    // Saves the selection and the typed text before inserting. Signals are blocked, so the
    // insertion raises no index-change signal. The sort runs after restore, so a sorted combo box
    // stays sorted.
    void InsertItem(int index, const QString& text) override {
        const int before = m_combo->currentIndex();
        const QString editText = m_combo->isEditable() ? m_combo->currentText() : QString();
        const QSignalBlocker block(m_combo);
        m_combo->insertItem(index, text);
        restore(before, editText);
        if (m_combo->GetSorted()) m_combo->SortItems();
    }
    // Deleting and clearing also block signals, but they restore neither the selection nor the
    // text.
    void DeleteItem(int index) override {
        const QSignalBlocker block(m_combo);
        m_combo->removeItem(index);
    }
    void ClearItems() override {
        const QSignalBlocker block(m_combo);
        m_combo->clear();
    }
    // Replacing every item always ends with nothing selected and the typed text put back. SetItems
    // reselects the previous index afterwards, when that index is still in range.
    void ReplaceAll(const QStringList& lines) override {
        const QSignalBlocker block(m_combo);
        const QString editText = m_combo->isEditable() ? m_combo->currentText() : QString();
        m_combo->clear();
        m_combo->addItems(lines);
        restore(-1, editText);
        if (m_combo->GetSorted()) m_combo->SortItems();
    }

private:
    // Acts only when nothing was selected before. It forces index -1 and puts back the text, which
    // the insert may have replaced with an item. An earlier selection is left to QComboBox's own
    // index shifting.
    void restore(int before, const QString& editText) {
        if (before < 0) {
            m_combo->setCurrentIndex(-1);
            if (m_combo->isEditable()) m_combo->setEditText(editText);
        }
    }
    TComboBox* m_combo;
};

}  // namespace

// ---- TLabel -----------------------------------------------------------------------------

TLabel::TLabel(QObject* owner) : QLabel(nullptr), Control(this, owner) {
    // Plain text, so a caption is never read as rich text.
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
    SetParentColor(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Default size; when AutoSize is on, AdjustBounds replaces it once the text is set.
    setGeometry(0, 0, 65, 13);
}

void TLabel::Loaded() {
    // AdjustBounds does nothing while loading, so the label is sized here, once all of its
    // properties have been read.
    Control::Loaded();
    AdjustBounds();
}

void TLabel::SetCaption(const QString& caption) {
    m_caption = caption;
    updateText();
}

void TLabel::SetShowAccelChar(bool v) {
    m_showAccel = v;
    updateText();
}

void TLabel::updateText() {
    // The caption goes through StripHotkey when ShowAccelChar is on and is shown unchanged
    // otherwise. Either way the bounds are recalculated for the new text.
    setText(m_showAccel ? StripHotkey(m_caption) : m_caption);
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment a) {
    m_alignment = a;
    // Reapplies the layout, so the horizontal and vertical flags are always set together in one
    // setAlignment call.
    SetLayout(m_layout);
}

void TLabel::SetLayout(TTextLayout l) {
    m_layout = l;
    Qt::Alignment h = m_alignment == taRightJustify ? Qt::AlignRight : m_alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    Qt::Alignment v = l == tlCenter ? Qt::AlignVCenter : l == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    setAlignment(h | v);
}

void TLabel::SetAutoSize(bool v) {
    m_autoSize = v;
    AdjustBounds();
}

void TLabel::SetWordWrap(bool v) {
    setWordWrap(v);
    AdjustBounds();
}

void TLabel::AdjustBounds() {
    // Does nothing when AutoSize is off or the owner is loading.
    if (!m_autoSize || loading(this)) return;
    const QFontMetrics fm(font());
    const QString t = text();
    int w = 0;
    int lines = 0;
    if (wordWrap()) {
        // With word wrap on, the width stays fixed and only the height follows the text. The
        // height is measured in a 100000-pixel-tall box and is never less than one line. A width
        // of 0 is treated as 1, so the measure still has a column to wrap into.
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, GetWidth()), 100000), Qt::TextWordWrap, t);
        SetBounds(GetLeft(), GetTop(), GetWidth(), std::max(fm.height(), r.height()));
        return;
    }
    // Without wrap, the width is the widest line and the height is the line count times the font
    // height. For example, "ab\ncdef" with advances 12 and 30 and a height of 13 gives 30 by 26.
    // Empty text still splits into one empty line, giving width 0 and one line of height.
    for (const QString& line : t.split(QLatin1Char('\n'))) {
        w = std::max(w, fm.horizontalAdvance(line));
        ++lines;
    }
    const int h = fm.height() * std::max(1, lines);
    // A right-aligned label grows to the left, as the original keeps its right edge.
    int left = GetLeft();
    // For example, left 10, width 65 and a text width of 40 move left to 35, so the right edge
    // stays at 75.
    if (m_alignment == taRightJustify) left += GetWidth() - w;
    SetBounds(left, GetTop(), w, h);
}

// ---- TCustomEdit --------------------------------------------------------------------------

TCustomEdit::TCustomEdit(QObject* owner) : QLineEdit(nullptr), WinControl(this, owner) {
    SetTabStop(true);
    SetColor(clWindow);
    setGeometry(0, 0, 121, 21);
    if (maxLength() != 32767) setMaxLength(32767);  // Qt's default already; setting it again re-lays the text
    // A key the mask refuses still makes the widget report a change; only a real one counts.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // m_lastText is updated even while loading, so the first change after loading is compared
        // against the loaded text.
        if (text == m_lastText) return;
        m_lastText = text;
        if (!loading(this)) Guarded([this] { Change(); });
    });
}

// Descendants override this to react to text changes. This base version only fires OnChange.
void TCustomEdit::Change() { Fire("OnChange"); }

void TCustomEdit::SetText(const QString& text) {
    // Cuts the text to MaxLength when a limit is set. For example, with MaxLength 5, "abcdefg"
    // becomes "abcde".
    if (m_maxLength > 0 && text.size() > m_maxLength) setText(text.left(m_maxLength));
    else setText(text);
}

void TCustomEdit::SetMaxLength(int length) {
    // A negative length becomes 0, meaning no limit. Qt's own limit is capped at 32767. For
    // example, 40000 is kept in m_maxLength but gives Qt 32767.
    m_maxLength = std::max(0, length);
    const int qtLength = m_maxLength == 0 ? 32767 : std::min(m_maxLength, 32767);
    // Qt lays the text out again even for the same length; an empty edit has nothing to cut.
    if (qtLength != maxLength()) setMaxLength(qtLength);
}

void TCustomEdit::SetCharCase(TEditCharCase c) {
    m_charCase = c;
    // The validator only acts on typed input, so the text already present is converted explicitly.
    // That conversion goes through SetText, which applies MaxLength and may fire OnChange.
    if (c == ecNormal) setValidator(nullptr);
    else setValidator(new CaseValidator(c, this));
    if (c == ecUpperCase) SetText(GetText().toUpper());
    else if (c == ecLowerCase) SetText(GetText().toLower());
}

void TCustomEdit::SetPasswordChar(const QString& c) {
    m_passwordChar = c.left(1);
    // Only the first character is kept. Password echo is on when that character exists and is not
    // NUL.
    const bool on = !m_passwordChar.isEmpty() && m_passwordChar.at(0).unicode() != 0;
    setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

// With no selection, the start is the caret position.
int TCustomEdit::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

// Clamped to 0 through the text length, so an out-of-range start puts the caret at an end.
void TCustomEdit::SetSelStart(int start) { setCursorPosition(std::clamp(start, 0, int(QLineEdit::text().size()))); }

int TCustomEdit::SelLength() const { return hasSelectedText() ? int(selectedText().size()) : 0; }

void TCustomEdit::SetSelLength(int length) {
    // Selects from the current SelStart. A negative length becomes 0.
    const int start = SelStart();
    setSelection(start, std::max(0, length));
}

void TCustomEdit::DoEnter() {
    // Entering by keyboard selects the text; a click puts the caret where it lands.
    if (m_autoSelect && !(QApplication::mouseButtons() & Qt::LeftButton) && !isReadOnly()) selectAll();
    WinControl::DoEnter();
}

// ---- TMemo ------------------------------------------------------------------------------

TMemo::TMemo(QObject* owner) : QPlainTextEdit(nullptr), WinControl(this, owner), m_lines(new MemoStrings(this)) {
    SetTabStop(true);
    SetColor(clWindow);
    setGeometry(0, 0, 185, 89);
    // Tab moves the focus, which matches WantTabs starting false.
    setTabChangesFocus(true);
    // Sets m_scrollBars and turns both scroll bars off.
    SetScrollBars(ssNone);
    // Every text change raises OnChange unless the owner is loading. This includes changes from
    // SetText and from edits through Lines.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading(this)) Guarded([this] { Fire("OnChange"); });
    });
}

QObject* TMemo::GetLines() const { return m_lines; }

// Copies the given list into the memo through Assign. Lines keeps returning the memo's own
// adapter.
void TMemo::SetLines(QObject* lines) { m_lines->Assign(lines); }

void TMemo::SetScrollBars(TScrollStyle s) {
    m_scrollBars = s;
    // Each bar is either always on or always off; no setting leaves Qt to show a bar when the text
    // needs it.
    setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWantTabs(bool v) {
    m_wantTabs = v;
    // Tab either goes into the text or moves the focus, never both.
    setTabChangesFocus(!v);
}

void TMemo::SetWordWrap(bool v) { setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); }

void TMemo::SetBorderStyle(TFormBorderStyle s) {
    m_borderStyle = s;
    // Any style other than bsNone draws the styled frame.
    setFrameShape(s == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

QString TMemo::Text() const {
    QString t = toPlainText();
    // Qt stores line breaks as LF; Text hands them out as CR LF.
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t;
}

void TMemo::SetText(const QString& text) {
    QString t = text;
    // CR LF must be replaced before a lone CR, or every CR LF would become two line breaks. For
    // example, "a\r\nb\rc" becomes "a\nb\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(t);
}

QPoint TMemo::CaretPos() const {
    const QTextCursor c = textCursor();
    // A block is a paragraph, so with word wrap on, y counts paragraphs rather than the lines seen
    // on screen.
    return QPoint(c.positionInBlock(), c.blockNumber());
}

bool TMemo::WantsSpecialKey(int vk, TShiftState shift) const {
    // Return is taken when WantReturns is on or Ctrl is held, and Tab when WantTabs is on. Every
    // other key is refused.
    if (vk == VK_RETURN) return m_wantReturns || shift.testFlag(ssCtrl);
    if (vk == VK_TAB) return m_wantTabs;
    return false;
}

// ---- TComboBox ----------------------------------------------------------------------------

TComboBox::TComboBox(QObject* owner) : QComboBox(nullptr), WinControl(this, owner), m_items(new ComboStrings(this)) {
    SetTabStop(true);
    SetColor(clWindow);
    setGeometry(0, 0, 145, 21);
    // Enter in the editor does not add the typed text as a new item.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    // Must be set before SetStyle: while the editor is deferred, SetStyle only records the style.
    m_editorDeferred = CreatingForReader();
    SetStyle(csDropDown);
    // The user picking an item (mouse or keyboard) is a change; code selecting one is not.
    connect(this, &QComboBox::activated, this, [this](int) {
        if (loading(this)) return;
        Guarded([this] {
            Fire("OnChange");
            Fire("OnSelect");
        });
    });
}

void TComboBox::SetStyle(TComboBoxStyle style) {
    m_style = style;
    // While deferred, only the style is stored, and needEditor applies it later.
    if (!m_editorDeferred) applyStyle();
}

void TComboBox::Loaded() {
    // Builds the editor for the loaded style before the base Loaded runs.
    needEditor();
    WinControl::Loaded();
}

void TComboBox::applyStyle() {
    // The index and the shown text are saved first, because setEditable can change them. Nothing
    // happens unless editability actually changes.
    const int index = currentIndex();
    const QString t = isEditable() ? currentText() : index >= 0 ? itemText(index) : QString();
    const bool editable = m_style == csDropDown || m_style == csSimple;
    if (editable != isEditable()) {
        const QSignalBlocker block(this);
        setEditable(editable);
        if (editable) {
            lineEdit()->setMaxLength(m_maxLength == 0 ? 32767 : m_maxLength);
            // A new editor is made each time the combo box becomes editable, and each one gets its
            // own connection. textEdited reports only typing by the user, so text set by code
            // fires no OnChange.
            connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
                if (!loading(this)) Guarded([this] { Fire("OnChange"); });
            });
        }
        // With signals blocked, the saved selection is put back. When nothing was selected, the
        // saved text is put back too.
        setCurrentIndex(index);
        if (editable && index < 0) setEditText(t);
    }
}

QObject* TComboBox::GetItems() const { return m_items; }

void TComboBox::SetItems(QObject* items) {
    // For example, if index 2 was selected and the new list has 5 items, index 2 is selected
    // again. If the new list has 2 items, nothing stays selected. With Sorted on, the index refers
    // to the sorted order.
    const int index = currentIndex();
    m_items->Assign(items);
    if (index < count()) SetItemIndex(index);
}

void TComboBox::SetItemIndex(int index) {
    // Selection from code is silent and fires no event. Any index outside the items selects
    // nothing.
    const QSignalBlocker block(this);
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

QString TComboBox::GetText() const {
    // The const_cast lets a read build the deferred editor, so the answer matches the style.
    const_cast<TComboBox*>(this)->needEditor();
    if (isEditable()) return currentText();
    return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
}

void TComboBox::SetText(const QString& text) {
    // Matching ignores case. In an editable style, a matching item is selected and the editor then
    // shows the given text exactly as given. In a list-only style with no match, the selection is
    // left as it was.
    needEditor();
    if (isEditable()) {
        const QSignalBlocker block(this);
        const int i = findText(text, Qt::MatchFixedString);
        if (i >= 0) setCurrentIndex(i);
        setEditText(text);
        return;
    }
    const int i = findText(text, Qt::MatchFixedString);
    if (i >= 0) SetItemIndex(i);
}

void TComboBox::SetMaxLength(int v) {
    // A negative value becomes 0, meaning no limit. The limit reaches an editor that already
    // exists; applyStyle gives it to an editor made later.
    m_maxLength = std::max(0, v);
    if (lineEdit()) lineEdit()->setMaxLength(m_maxLength == 0 ? 32767 : m_maxLength);
}

void TComboBox::SetSorted(bool v) {
    // Turning Sorted off keeps the current order.
    m_sorted = v;
    if (v) SortItems();
}

void TComboBox::SortItems() {
    // Only the item texts are rebuilt, and the selection is found again by its text. The sort is
    // stable and ignores case, so items equal apart from case keep their order. For example, "b",
    // "A", "a" with "a" selected become "A", "a", "b" with index 1 selected. Among duplicate texts
    // the first match is chosen.
    const QString current = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    const bool had = currentIndex() >= 0;
    QStringList items;
    for (int i = 0; i < count(); ++i) items.append(itemText(i));
    std::stable_sort(items.begin(), items.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QSignalBlocker block(this);
    // The typed text is kept and put back when nothing was selected.
    const QString editText = isEditable() ? currentText() : QString();
    clear();
    addItems(items);
    setCurrentIndex(had ? int(items.indexOf(current)) : -1);
    if (isEditable() && !had) setEditText(editText);
}

// Reflects only showPopup and hidePopup as overridden here.
bool TComboBox::DroppedDown() const { return m_popupShown; }

void TComboBox::SetDroppedDown(bool down) {
    if (down) showPopup();
    else hidePopup();
}

void TComboBox::showPopup() {
    // OnDropDown fires before the list opens, so items its handler changes appear in the list.
    Guarded([this] { Fire("OnDropDown"); });
    m_popupShown = true;
    QComboBox::showPopup();
}

void TComboBox::hidePopup() {
    // OnCloseUp fires only after a showPopup, so a hide with no list shown fires nothing.
    QComboBox::hidePopup();
    if (m_popupShown) {
        m_popupShown = false;
        Guarded([this] { Fire("OnCloseUp"); });
    }
}

// ---- TCheckBox ----------------------------------------------------------------------------

TCheckBox::TCheckBox(QObject* owner) : QCheckBox(nullptr), WinControl(this, owner) {
    SetTabStop(true);
    SetParentColor(true);
    setGeometry(0, 0, 97, 17);
    // Every state change fires Click, including a change made by SetState from code.
    connect(this, &QCheckBox::stateChanged, this, [this](int) {
        if (!loading(this)) Guarded([this] { Click(); });
    });
}

TCheckBoxState TCheckBox::GetState() const {
    // Any state other than checked or partly checked reads as cbUnchecked.
    switch (checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}

void TCheckBox::SetState(TCheckBoxState s) {
    // Asking for cbGrayed turns tristate on, so AllowGrayed then reads true.
    if (s == cbGrayed && !isTristate()) setTristate(true);
    setCheckState(s == cbChecked ? Qt::Checked : s == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

void TCheckBox::SetAlignment(TAlignment a) {
    m_alignment = a;
    // taLeftJustify reverses the layout direction, which puts the caption to the left of the box.
    setLayoutDirection(a == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- TRadioButton -------------------------------------------------------------------------

TRadioButton::TRadioButton(QObject* owner) : QRadioButton(nullptr), WinControl(this, owner) {
    SetTabStop(true);
    SetParentColor(true);
    setGeometry(0, 0, 113, 17);
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        // Only the button that becomes checked fires Click; the siblings Qt unchecks fire nothing.
        if (on && !loading(this)) Guarded([this] { Click(); });
    });
}

void TRadioButton::SetChecked(bool v) {
    if (!v && isChecked()) {
        // Qt keeps one button of an exclusive group checked; the original lets code
        // uncheck all of them.
        setAutoExclusive(false);
        setChecked(false);
        // Turned back on, so the user's clicks stay exclusive afterwards.
        setAutoExclusive(true);
        return;
    }
    setChecked(v);
}

void TRadioButton::SetAlignment(TAlignment a) {
    m_alignment = a;
    setLayoutDirection(a == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- TButton ------------------------------------------------------------------------------

TButton::TButton(QObject* owner) : QPushButton(nullptr), WinControl(this, owner) {
    SetTabStop(true);
    // Getting the focus does not make the button the default.
    setAutoDefault(false);
    setGeometry(0, 0, 75, 25);
    connect(this, &QPushButton::clicked, this, [this] { Guarded([this] { Click(); }); });
}

void TButton::SetDefault(bool v) {
    m_default = v;
    setDefault(v);
}

void TButton::Click() {
    // Setting the modal result can lead to the button being deleted. The QPointer lets the base
    // Click, and so OnClick, run only while the button still exists.
    QPointer<TButton> self(this);
    // A modal result of 0 means none, and the form is left alone.
    if (m_modalResult != 0) {
        if (TForm* f = GetParentForm(this)) f->SetModalResult(m_modalResult);
    }
    if (self) WinControl::Click();
}

// ---- TGroupBox ----------------------------------------------------------------------------

TGroupBox::TGroupBox(QObject* owner) : QGroupBox(nullptr), WinControl(this, owner) {
    SetParentColor(true);
    setGeometry(0, 0, 185, 105);
}

QRect TGroupBox::AlignRect() const {
    // The area below the caption line, inset by 2 pixels on each side. For example, a 185 by 105
    // box with a font height of 13 gives left 2, top 15, right 182 and bottom 102.
    const QFontMetrics fm(font());
    QRect r = rect();
    r.setTop(r.top() + fm.height());
    return r.adjusted(2, 2, -2, -2);
}
