/*
 * Declares each control as a Qt widget class joined with Control or WinControl. Each publishes its
 * properties through Q_PROPERTY and its events through VCL_EVENT. A getter either reads the Qt
 * widget's own state or returns a member kept for a property Qt lacks, and several setters only
 * store their value to be read back. Events are fired from the Qt signal handlers in stdctrls.cpp.
 * Memo lines and combo items are reached as TStrings objects that read and write the widget
 * itself.
 */
#pragma once

// The standard controls: labels, edits, memos, combo boxes, check boxes, radio buttons,
// push buttons and group boxes.

#include "core/export.h"
#include "vcl/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

QLRP_INTERFACE_BEGIN

class TLabel : public QLabel, public qlrp::vcl::Control {
    Q_OBJECT
    VCL_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(qlrp::vcl::TAlignment Alignment READ GetAlignment WRITE SetAlignment)
    Q_PROPERTY(qlrp::vcl::TTextLayout Layout READ GetLayout WRITE SetLayout)
    Q_PROPERTY(bool AutoSize READ GetAutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool WordWrap READ GetWordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool Transparent READ GetTransparent WRITE SetTransparent)
    Q_PROPERTY(bool ShowAccelChar READ GetShowAccelChar WRITE SetShowAccelChar)
    Q_PROPERTY(QObject* FocusControl READ GetFocusControl WRITE SetFocusControl)
public:
    explicit TLabel(QObject* owner = nullptr);

    QString GetCaption() const { return m_caption; }
    // Stores the raw caption; the text shown may differ when ShowAccelChar is on.
    void SetCaption(const QString& caption);
    qlrp::vcl::TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(qlrp::vcl::TAlignment a);
    qlrp::vcl::TTextLayout GetLayout() const { return m_layout; }
    void SetLayout(qlrp::vcl::TTextLayout l);
    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v);
    // The word-wrap state lives only in QLabel.
    bool GetWordWrap() const { return wordWrap(); }
    void SetWordWrap(bool v);
    bool GetTransparent() const { return m_transparent; }
    // Stored only; nothing in these controls reads it.
    void SetTransparent(bool v) { m_transparent = v; }
    bool GetShowAccelChar() const { return m_showAccel; }
    void SetShowAccelChar(bool v);
    QObject* GetFocusControl() const { return m_focusControl.data(); }
    // Anything that is not a widget is stored as null, and a widget that is later deleted reads
    // back as null.
    void SetFocusControl(QObject* c) { m_focusControl = qobject_cast<QWidget*>(c); }
    // Sizes the label to its text when AutoSize is on.
    void AdjustBounds();
    // Resizes the label once loading has ended, because AdjustBounds skips while loading.
    void Loaded() override;

protected:
    // A new font changes the text's measure, so the bounds are recalculated.
    void FontChanged() override { AdjustBounds(); }

private:
    void updateText();
    // The caption as set; QLabel holds the text shown.
    QString m_caption;
    qlrp::vcl::TAlignment m_alignment = qlrp::vcl::taLeftJustify;
    qlrp::vcl::TTextLayout m_layout = qlrp::vcl::tlTop;
    // On by default, so a new label sizes itself whenever its text or font changes.
    bool m_autoSize = true;
    bool m_transparent = false;
    bool m_showAccel = true;
    QPointer<QWidget> m_focusControl;
};

// The edit part shared by TEdit and TMaskEdit.
class TCustomEdit : public QLineEdit, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(int MaxLength READ GetMaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(qlrp::vcl::TEditCharCase CharCase READ GetCharCase WRITE SetCharCase)
    Q_PROPERTY(QString PasswordChar READ GetPasswordChar WRITE SetPasswordChar)
    Q_PROPERTY(bool AutoSelect READ GetAutoSelect WRITE SetAutoSelect)
    Q_PROPERTY(bool AutoSize READ GetAutoSize WRITE SetAutoSize)
    Q_PROPERTY(qlrp::vcl::TFormBorderStyle BorderStyle READ GetBorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(QString ImeName READ GetImeName WRITE SetImeName)
    Q_PROPERTY(int ImeMode READ GetImeMode WRITE SetImeMode)
    VCL_EVENT(OnChange)
public:
    explicit TCustomEdit(QObject* owner = nullptr);

    // Reads the widget's text as it stands, with no conversion.
    virtual QString GetText() const { return QLineEdit::text(); }
    virtual void SetText(const QString& text);
    // 0: no limit.
    int GetMaxLength() const { return m_maxLength; }
    // Also sets Qt's own limit, capped at 32767.
    void SetMaxLength(int length);
    bool GetReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool v) { setReadOnly(v); }
    qlrp::vcl::TEditCharCase GetCharCase() const { return m_charCase; }
    // Also converts the current text to the new case.
    void SetCharCase(qlrp::vcl::TEditCharCase c);
    // One character; empty (or #0) shows the text itself.
    QString GetPasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(const QString& c);
    bool GetAutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool v) { m_autoSelect = v; }
    bool GetAutoSize() const { return m_autoSizeFlag; }
    // Stored only; nothing here resizes the edit.
    void SetAutoSize(bool v) { m_autoSizeFlag = v; }
    // Derived from Qt's frame flag, so every style other than bsNone reads back as bsSingle.
    qlrp::vcl::TFormBorderStyle GetBorderStyle() const { return hasFrame() ? qlrp::vcl::bsSingle : qlrp::vcl::bsNone; }
    void SetBorderStyle(qlrp::vcl::TFormBorderStyle s) { setFrame(s != qlrp::vcl::bsNone); }
    QString GetImeName() const { return m_imeName; }
    void SetImeName(const QString& name) { m_imeName = name; }
    int GetImeMode() const { return m_imeMode; }
    // Stored only.
    void SetImeMode(int mode) { m_imeMode = mode; }

    // Maps to QLineEdit's modified flag.
    bool Modified() const { return isModified(); }
    void SetModified(bool v) { setModified(v); }
    // Positions and lengths count characters, starting at 0.
    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);
    QString SelText() const { return selectedText(); }
    void SelectAll() { selectAll(); }
    // Goes through SetText, so it can fire OnChange.
    void ClearText() { SetText(QString()); }

    void DoEnter() override;

protected:
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
    // Fired after every change of the text, by the user or by code.
    virtual void Change();

private:
    // The limit as set, which may exceed Qt's 32767 cap.
    int m_maxLength = 0;
    qlrp::vcl::TEditCharCase m_charCase = qlrp::vcl::ecNormal;
    QString m_passwordChar;
    bool m_autoSelect = true;
    bool m_autoSizeFlag = true;
    QString m_imeName;
    int m_imeMode = 3;
    // The last text the textChanged handler saw; a signal repeating it is ignored.
    QString m_lastText;
};

class TEdit : public TCustomEdit {
    Q_OBJECT
public:
    // Adds nothing to TCustomEdit.
    explicit TEdit(QObject* owner = nullptr) : TCustomEdit(owner) {}
};

class TMemo : public QPlainTextEdit, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QObject* Lines READ GetLines WRITE SetLines)
    Q_PROPERTY(qlrp::vcl::TAlignment Alignment READ GetAlignment WRITE SetAlignment)
    Q_PROPERTY(int MaxLength READ GetMaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(qlrp::vcl::TScrollStyle ScrollBars READ GetScrollBars WRITE SetScrollBars)
    Q_PROPERTY(bool WantReturns READ GetWantReturns WRITE SetWantReturns)
    Q_PROPERTY(bool WantTabs READ GetWantTabs WRITE SetWantTabs)
    Q_PROPERTY(bool WordWrap READ GetWordWrap WRITE SetWordWrap)
    Q_PROPERTY(QString ImeName READ GetImeName WRITE SetImeName)
    Q_PROPERTY(qlrp::vcl::TFormBorderStyle BorderStyle READ GetBorderStyle WRITE SetBorderStyle)
    VCL_EVENT(OnChange)
public:
    explicit TMemo(QObject* owner = nullptr);

    QObject* GetLines() const;
    void SetLines(QObject* lines);
    // The same object that GetLines returns, typed as TStrings.
    TStrings* Lines() const { return m_lines; }
    qlrp::vcl::TAlignment GetAlignment() const { return m_alignment; }
    // Stored only; nothing here aligns the text.
    void SetAlignment(qlrp::vcl::TAlignment a) { m_alignment = a; }
    int GetMaxLength() const { return m_maxLength; }
    // Clamped to 0 or more and stored; it does not limit the widget here.
    void SetMaxLength(int v) { m_maxLength = std::max(0, v); }
    bool GetReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool v) { setReadOnly(v); }
    qlrp::vcl::TScrollStyle GetScrollBars() const { return m_scrollBars; }
    void SetScrollBars(qlrp::vcl::TScrollStyle s);
    bool GetWantReturns() const { return m_wantReturns; }
    // Read by WantsSpecialKey.
    void SetWantReturns(bool v) { m_wantReturns = v; }
    bool GetWantTabs() const { return m_wantTabs; }
    void SetWantTabs(bool v);
    // Any wrap mode other than NoWrap reads as true.
    bool GetWordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
    void SetWordWrap(bool v);
    QString GetImeName() const { return m_imeName; }
    void SetImeName(const QString& name) { m_imeName = name; }
    qlrp::vcl::TFormBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(qlrp::vcl::TFormBorderStyle s);

    // The whole text, lines separated by CR LF.
    QString Text() const;
    // Turns CR LF and lone CR into Qt's LF line breaks.
    void SetText(const QString& text);
    // The caret: x the column, y the line (both from 0).
    QPoint CaretPos() const;
    // Goes through SetText, so OnChange fires.
    void Clear() { SetText(QString()); }

    // Tells which of Return and Tab the memo keeps for itself.
    bool WantsSpecialKey(int vk, qlrp::vcl::TShiftState shift) const override;

protected:
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }

private:
    // The MemoStrings adapter made in the constructor, which reads and writes this memo.
    TStrings* m_lines;
    qlrp::vcl::TAlignment m_alignment = qlrp::vcl::taLeftJustify;
    int m_maxLength = 0;
    qlrp::vcl::TScrollStyle m_scrollBars = qlrp::vcl::ssNone;
    // Return starts the next line by default.
    bool m_wantReturns = true;
    bool m_wantTabs = false;
    QString m_imeName;
    qlrp::vcl::TFormBorderStyle m_borderStyle = qlrp::vcl::bsSingle;
};

class TComboBox : public QComboBox, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(qlrp::vcl::TComboBoxStyle Style READ GetStyle WRITE SetStyle)
    Q_PROPERTY(QObject* Items READ GetItems WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ GetItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(int MaxLength READ GetMaxLength WRITE SetMaxLength)
    Q_PROPERTY(int DropDownCount READ GetDropDownCount WRITE SetDropDownCount)
    Q_PROPERTY(int ItemHeight READ GetItemHeight WRITE SetItemHeight)
    Q_PROPERTY(bool Sorted READ GetSorted WRITE SetSorted)
    Q_PROPERTY(qlrp::vcl::TEditCharCase CharCase READ GetCharCase WRITE SetCharCase)
    Q_PROPERTY(QString ImeName READ GetImeName WRITE SetImeName)
    VCL_EVENT(OnChange)
    VCL_EVENT(OnSelect)
    VCL_EVENT(OnDropDown)
    VCL_EVENT(OnCloseUp)
public:
    explicit TComboBox(QObject* owner = nullptr);

    qlrp::vcl::TComboBoxStyle GetStyle() const { return m_style; }
    // Only editability matters to the widget: csDropDown and csSimple get an editor, and every
    // other style gets none.
    void SetStyle(qlrp::vcl::TComboBoxStyle style);
    QObject* GetItems() const;
    void SetItems(QObject* items);
    TStrings* Items() const { return m_items; }
    // -1 when nothing is selected.
    int GetItemIndex() const { return currentIndex(); }
    // An index outside the items selects nothing (-1).
    void SetItemIndex(int index);
    QString GetText() const;
    // In a list-only style the text selects the item of that text, if there is one.
    void SetText(const QString& text);
    int GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int v);
    int GetDropDownCount() const { return maxVisibleItems(); }
    // For example, 0 becomes 1 and 500 becomes 100.
    void SetDropDownCount(int v) { setMaxVisibleItems(std::clamp(v, 1, 100)); }
    int GetItemHeight() const { return m_itemHeight; }
    // Stored only.
    void SetItemHeight(int v) { m_itemHeight = v; }
    bool GetSorted() const { return m_sorted; }
    void SetSorted(bool v);
    qlrp::vcl::TEditCharCase GetCharCase() const { return m_charCase; }
    // Stored only; unlike TCustomEdit, no validator is set.
    void SetCharCase(qlrp::vcl::TEditCharCase c) { m_charCase = c; }
    QString GetImeName() const { return m_imeName; }
    void SetImeName(const QString& name) { m_imeName = name; }

    // Reads m_popupShown, so it reflects only the overridden show and hide.
    bool DroppedDown() const;
    void SetDroppedDown(bool down);
    // Public, because the items adapter calls it after each insert and replace when Sorted is on.
    void SortItems();
    void showPopup() override;
    // Fires OnCloseUp only after a showPopup.
    void hidePopup() override;
    // Builds any deferred editor before the base Loaded.
    void Loaded() override;

protected:
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }

private:
    // Makes or drops the editor to suit the style, keeping the chosen item and the text.
    void applyStyle();
    // Made from a description, the combo box leaves its editor until something needs it or
    // the description is read: most descriptions make it a list, which has none.
    void needEditor() {
        if (m_editorDeferred) {
            // Cleared before applyStyle, so the deferred editor is built only once.
            m_editorDeferred = false;
            applyStyle();
        }
    }
    // The ComboStrings adapter made in the constructor.
    TStrings* m_items;
    bool m_editorDeferred = false;
    qlrp::vcl::TComboBoxStyle m_style = qlrp::vcl::csDropDown;
    int m_maxLength = 0;
    int m_itemHeight = 13;
    bool m_sorted = false;
    // True from showPopup until the next hidePopup.
    bool m_popupShown = false;
    qlrp::vcl::TEditCharCase m_charCase = qlrp::vcl::ecNormal;
    QString m_imeName;
};

class TCheckBox : public QCheckBox, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ GetChecked WRITE SetChecked)
    Q_PROPERTY(qlrp::vcl::TCheckBoxState State READ GetState WRITE SetState)
    Q_PROPERTY(bool AllowGrayed READ GetAllowGrayed WRITE SetAllowGrayed)
    Q_PROPERTY(qlrp::vcl::TAlignment Alignment READ GetAlignment WRITE SetAlignment)
public:
    explicit TCheckBox(QObject* owner = nullptr);

    QString GetCaption() const { return text(); }
    void SetCaption(const QString& c) { setText(c); }
    // A grayed box reads as not checked.
    bool GetChecked() const { return GetState() == qlrp::vcl::cbChecked; }
    // Setting it in code fires OnClick when the state changes, as a click does.
    void SetChecked(bool v) { SetState(v ? qlrp::vcl::cbChecked : qlrp::vcl::cbUnchecked); }
    qlrp::vcl::TCheckBoxState GetState() const;
    void SetState(qlrp::vcl::TCheckBoxState s);
    // Tristate in Qt, which also lets the user click through to grayed.
    bool GetAllowGrayed() const { return isTristate(); }
    void SetAllowGrayed(bool v) { setTristate(v); }
    qlrp::vcl::TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(qlrp::vcl::TAlignment a);
    bool ClickOnMouseUp() const override { return false; }

private:
    // The caption sits to the right of the box by default.
    qlrp::vcl::TAlignment m_alignment = qlrp::vcl::taRightJustify;
};

class TRadioButton : public QRadioButton, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ GetChecked WRITE SetChecked)
    Q_PROPERTY(qlrp::vcl::TAlignment Alignment READ GetAlignment WRITE SetAlignment)
public:
    explicit TRadioButton(QObject* owner = nullptr);

    QString GetCaption() const { return text(); }
    void SetCaption(const QString& c) { setText(c); }
    // Read straight from Qt.
    bool GetChecked() const { return isChecked(); }
    // Checking one unchecks the other radio buttons of the same parent; becoming
    // checked, by the user or by code, fires OnClick.
    void SetChecked(bool v);
    qlrp::vcl::TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(qlrp::vcl::TAlignment a);
    bool ClickOnMouseUp() const override { return false; }

private:
    qlrp::vcl::TAlignment m_alignment = qlrp::vcl::taRightJustify;
};

class TButton : public QPushButton, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(bool Default READ GetDefault WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ GetCancel WRITE SetCancel)
    Q_PROPERTY(int ModalResult READ GetModalResult WRITE SetModalResult)
public:
    explicit TButton(QObject* owner = nullptr);

    QString GetCaption() const { return text(); }
    void SetCaption(const QString& c) { setText(c); }
    // Enter clicks the default button, Escape the cancel button, unless the focused
    // control takes those keys itself.
    bool GetDefault() const { return m_default; }
    // Also sets Qt's default flag; autoDefault stays off.
    void SetDefault(bool v);
    bool GetCancel() const { return m_cancel; }
    // Stored only.
    void SetCancel(bool v) { m_cancel = v; }
    int GetModalResult() const { return m_modalResult; }
    // 0 means none.
    void SetModalResult(int r) { m_modalResult = r; }
    // Gives the form the button's modal result (when it has one), then fires OnClick.
    void Click() override;
    bool ClickOnMouseUp() const override { return false; }

private:
    bool m_default = false;
    bool m_cancel = false;
    int m_modalResult = 0;
};

class TGroupBox : public QGroupBox, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
public:
    explicit TGroupBox(QObject* owner = nullptr);

    QString GetCaption() const { return title(); }
    void SetCaption(const QString& c) { setTitle(c); }
    // The area left for children, below the caption.
    QRect AlignRect() const override;

protected:
    bool FillsBackground() const override { return true; }
};

QLRP_INTERFACE_END
