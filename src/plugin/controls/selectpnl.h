#pragma once

// The selection panel: one report condition, entered as a range (from ... to ...) or
// as a list of chosen values, with lookup buttons that ask the form to open its lookup
// window for the part they serve.

#include "core/export.h"
#include "plugin/controls/btchkbox.h"
#include "plugin/controls/controltypes.h"
#include "plugin/controls/gspdbtn.h"

#include "vcl/listview.h"
#include "vcl/extctrls.h"
#include "vcl/mask.h"

#include <functional>

QLRP_INTERFACE_BEGIN

class TSelectPanel;

// The range/list switch in the caption line.
class TOrbCheckBox : public TBitCheckBox {
    Q_OBJECT
public:
    explicit TOrbCheckBox(QObject* owner = nullptr) : TBitCheckBox(owner) {}
};

// The begin and end edits. While SwallowChange is set the edit reports no change, so
// the panel can change the mask without the form seeing edits of the user.
class TOrbMaskEdit : public TMaskEdit {
    Q_OBJECT
public:
    explicit TOrbMaskEdit(QObject* owner = nullptr) : TMaskEdit(owner) {}
    bool SwallowChange() const { return m_swallow; }
    void SetSwallowChange(bool v) { m_swallow = v; }

protected:
    void Change() override {
        if (!m_swallow) TMaskEdit::Change();
    }

private:
    bool m_swallow = false;
};

// The list part. AddListItem appends a row as a lookup delivers it: columns "Data1",
// "Data2"... as needed, every row padded to the same number of sub-items, neighbouring
// duplicates removed and the columns sized to the longest text, all without walking the
// rows again on every add.
class TOrbListView : public TListView {
    Q_OBJECT
    Q_PROPERTY(bool ColumnsAutoSize READ GetColumnsAutoSize WRITE SetColumnsAutoSize)
public:
    explicit TOrbListView(QObject* owner = nullptr);

    bool GetColumnsAutoSize() const { return m_columnsAutoSize; }
    void SetColumnsAutoSize(bool v) { m_columnsAutoSize = v; }

    // Appends one row: values[0] the caption, the rest its sub-items. False for no
    // values or when anything fails; rows added before stay.
    bool AddListItem(const QStringList& values);
    // Each column as wide as "W" times the longest text (in bytes of the ANSI code page)
    // among its caption and its texts in all rows.
    void AutoSizeColumns();
    // Removes every row whose caption equals the one before it (as CheckDuplicate says).
    void RemoveDuplicates();

    // Set by the panel: how duplicates compare, whether to keep the rows sorted, and
    // the row comparison.
    qlrp::controls::TCheckDuplicate CheckDuplicate() const { return m_checkDuplicate; }
    void SetCheckDuplicate(qlrp::controls::TCheckDuplicate v) { m_checkDuplicate = v; m_clean = false; }
    bool KeepSorted() const { return m_keepSorted; }
    void SetKeepSorted(bool v) { m_keepSorted = v; }
    using RowCompare = std::function<int(TListItem*, TListItem*)>;
    void SetRowCompare(RowCompare compare) { m_compare = std::move(compare); }
    // Sorts all rows with the row comparison.
    void SortRows();

    // The text's length in bytes of the system ANSI code page.
    static int AnsiLength(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void ViewCreated(QAbstractItemView* view) override;

private:
    bool doubleByte();
    void resync();
    bool sameCaption(TListItem* a, TListItem* b) const;
    void applyWidths(bool force);

    bool m_columnsAutoSize = true;
    qlrp::controls::TCheckDuplicate m_checkDuplicate = qlrp::controls::cd_None;
    bool m_keepSorted = false;
    RowCompare m_compare;
    // The list's content revision and column count when AddListItem last measured
    // the rows; anything else means someone else changed the list, and the lengths
    // are measured again.
    quint64 m_knownRevision = 0;
    int m_knownColumns = 0;
    int m_maxSubItems = 0;
    bool m_clean = true;          // no two neighbouring rows are duplicates
    QList<int> m_maxLength;       // per column, in bytes, caption included
    QList<int> m_appliedWidth;
    int m_doubleByte = -1;        // the code page's answer for this turn of the event loop
};

class TSelectPanel : public TGroupBox {
    Q_OBJECT
    Q_PROPERTY(bool AutoChangeDateSite READ GetAutoChangeDateSite WRITE SetAutoChangeDateSite)
    Q_PROPERTY(QObject* BeginWords READ GetBeginWords WRITE SetBeginWords)
    Q_PROPERTY(bool ColumnsAutoSize READ GetColumnsAutoSize WRITE SetColumnsAutoSize)
    Q_PROPERTY(bool CanOpenWin READ GetCanOpenWin WRITE SetCanOpenWin)
    Q_PROPERTY(qlrp::controls::TCheckDuplicate CheckDuplicate READ GetCheckDuplicate WRITE SetCheckDuplicate)
    Q_PROPERTY(QObject* ChildHints READ GetChildHints WRITE SetChildHints)
    Q_PROPERTY(QObject* ColumnCaptions READ GetColumnCaptions WRITE SetColumnCaptions)
    Q_PROPERTY(QObject* Columns READ GetColumns WRITE SetColumns)
    Q_PROPERTY(qlrp::controls::TDateType DateType READ GetDateType WRITE SetDateType)
    Q_PROPERTY(QString DateSign READ GetDateSign WRITE SetDateSign)
    Q_PROPERTY(QString Discard READ GetDiscard WRITE SetDiscard)
    Q_PROPERTY(QString EditMask READ GetEditMask WRITE SetEditMask)
    Q_PROPERTY(QObject* FinalWords READ GetFinalWords WRITE SetFinalWords)
    Q_PROPERTY(int GlyphIndex READ GetGlyphIndex WRITE SetGlyphIndex)
    Q_PROPERTY(QString HintWord READ GetHintWord WRITE SetHintWord)
    Q_PROPERTY(bool HideSelection READ GetHideSelection WRITE SetHideSelection)
    Q_PROPERTY(QObject* Items READ GetItems WRITE SetItems)
    Q_PROPERTY(int OtherHeight READ GetOtherHeight WRITE SetOtherHeight)
    Q_PROPERTY(int OtherWidth READ GetOtherWidth WRITE SetOtherWidth)
    Q_PROPERTY(bool ShowColumnHeader READ GetShowColumnHeader WRITE SetShowColumnHeader)
    Q_PROPERTY(bool SortListBox READ GetSortListBox WRITE SetSortListBox)
    Q_PROPERTY(qlrp::controls::TSelectStyle Style READ GetStyle WRITE SetStyle)
    Q_PROPERTY(bool UseDiscard READ GetUseDiscard WRITE SetUseDiscard)
    Q_PROPERTY(bool UserChoice READ GetUserChoice WRITE SetUserChoice)
    Q_PROPERTY(bool UseVertical READ GetUseVertical WRITE SetUseVertical)
    Q_PROPERTY(qlrp::controls::TValueType ValueType READ GetValueType WRITE SetValueType)
    // (SenderParent = the panel, Sender = the inner edit or list)
    VCL_EVENT(OnOpenWinClick)
    VCL_EVENT(OnClearClick)
    // (Sender, var Accept)
    VCL_EVENT(OnDeleteClick)
    VCL_EVENT(OnTypeClick)
    // (Sender, NowStyle, var NewStyle, var Accept)
    VCL_EVENT(OnStyleChanging)
    // (Sender, OldStyle, NewStyle)
    VCL_EVENT(OnStyleChange)
    // (Sender = the list, xItem, xIndex, xIsSelect)
    VCL_EVENT(OnItemSelect)
    // (Sender = the list, Item, Change)
    VCL_EVENT(OnItemChange)
    // (Sender = the list, Item, Change, var AllowChange)
    VCL_EVENT(OnItemChanging)
public:
    explicit TSelectPanel(QObject* owner = nullptr);

    bool GetAutoChangeDateSite() const { return m_autoChangeDateSite; }
    void SetAutoChangeDateSite(bool v) { m_autoChangeDateSite = v; }
    QObject* GetBeginWords() const { return m_beginWords; }
    void SetBeginWords(QObject* words);
    QObject* GetFinalWords() const { return m_finalWords; }
    void SetFinalWords(QObject* words);
    bool GetColumnsAutoSize() const { return m_listView->GetColumnsAutoSize(); }
    void SetColumnsAutoSize(bool v) { m_listView->SetColumnsAutoSize(v); }
    bool GetCanOpenWin() const { return m_canOpenWin; }
    void SetCanOpenWin(bool v);
    qlrp::controls::TCheckDuplicate GetCheckDuplicate() const { return m_listView->CheckDuplicate(); }
    void SetCheckDuplicate(qlrp::controls::TCheckDuplicate v);
    QObject* GetChildHints() const { return m_childHints; }
    void SetChildHints(QObject* hints);
    QObject* GetColumnCaptions() const;
    void SetColumnCaptions(QObject* captions);
    QObject* GetColumns() const { return m_listView->GetColumns(); }
    void SetColumns(QObject* columns) { m_listView->SetColumns(columns); }
    qlrp::controls::TDateType GetDateType() const { return m_dateType; }
    void SetDateType(qlrp::controls::TDateType t) { m_dateType = t; }
    QString GetDateSign() const { return m_dateSign; }
    void SetDateSign(const QString& s) { m_dateSign = s; }
    QString GetDiscard() const { return m_discard; }
    void SetDiscard(const QString& s) { m_discard = s; }
    QString GetEditMask() const { return m_editMask; }
    void SetEditMask(const QString& mask);
    int GetGlyphIndex() const { return m_glyphIndex; }
    void SetGlyphIndex(int index);
    QString GetHintWord() const { return m_hintWord; }
    void SetHintWord(const QString& word);
    bool GetHideSelection() const { return m_listView->GetHideSelection(); }
    void SetHideSelection(bool v) { m_listView->SetHideSelection(v); }
    QObject* GetItems() const { return m_listView->GetItems(); }
    void SetItems(QObject* items) { m_listView->SetItems(items); }
    int GetOtherHeight() const { return m_otherHeight; }
    void SetOtherHeight(int v) { m_otherHeight = v; }
    int GetOtherWidth() const { return m_otherWidth; }
    void SetOtherWidth(int v) { m_otherWidth = v; }
    bool GetShowColumnHeader() const { return m_listView->GetShowColumnHeaders(); }
    void SetShowColumnHeader(bool v) { m_listView->SetShowColumnHeaders(v); }
    bool GetSortListBox() const { return m_listView->KeepSorted(); }
    void SetSortListBox(bool v);
    qlrp::controls::TSelectStyle GetStyle() const { return m_style; }
    void SetStyle(qlrp::controls::TSelectStyle style);
    bool GetUseDiscard() const { return m_useDiscard; }
    void SetUseDiscard(bool v) { m_useDiscard = v; }
    bool GetUserChoice() const { return m_userChoice; }
    void SetUserChoice(bool v);
    bool GetUseVertical() const { return m_useVertical; }
    void SetUseVertical(bool v);
    qlrp::controls::TValueType GetValueType() const { return m_valueType; }
    void SetValueType(qlrp::controls::TValueType t) { m_valueType = t; }

    // The inner controls the forms read and write directly.
    TOrbMaskEdit* BeginEdit() const { return m_beginEdit; }
    TOrbMaskEdit* EndEdit() const { return m_endEdit; }
    TOrbListView* ListView() const { return m_listView; }
    TOrbCheckBox* TypeCheckBox() const { return m_typeCheckBox; }
    TPanel* RangePanel() const { return m_rangePanel; }
    TPanel* ListPanel() const { return m_listPanel; }
    TLabel* BeginLabel() const { return m_beginLabel; }
    TLabel* EndLabel() const { return m_endLabel; }
    TF2Button* BeginButton() const { return m_beginButton; }
    TF2Button* EndButton() const { return m_endButton; }
    TF2Button* ListButton() const { return m_listButton; }
    TGSpeedButton* DeleteButton() const { return m_deleteButton; }
    TGSpeedButton* ClearButton() const { return m_clearButton; }
    // What an edit shows when the mask is laid over an empty value.
    QString BlankText() const { return m_blankText; }

    // Range part showing: sp_Range, or sp_UserChoice with the box ticked.
    bool IsRangeMode() const;
    // Range mode: the begin edit; list mode: the list.
    void SetFocus() override;
    // Enables or disables the panel and every control inside it.
    void SetEnabled(bool enabled) override;
    // Puts the bounds in order, then fires OnExit.
    void DoExit() override;
    // The bounds ordering alone, as leaving the panel runs it.
    void OrderBounds();
    // A bound read as a date by DateType and DateSign: the Julian day, 0 for none.
    qint64 BoundAsDate(const QString& text) const;

    // Sorts by a column as a click on its header does: the same column again reverses
    // the order, another one sorts ascending.
    void ColumnClick(int column);
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_sortAscending; }
    // The comparison the sorted list keeps (negative, 0, positive).
    int CompareRows(TListItem* a, TListItem* b) const;

    // The button actions.
    void DeleteClick();
    void ClearClick();
    void LookupClick(QWidget* control);

    // Lays the panel out for its style.
    void Arrange();
    void Resized() override;
    void Loaded() override;

protected:
    void changeEvent(QEvent* e) override;
    void EventAssigned(const char* name) override;

private:
    void linkListEvent(const char* listEvent, const qlrp::Method& forwarder, bool wanted);
    void linkInnerEvent(const char* name, bool wanted);
    void typeClick();
    void applyVisibility(qlrp::controls::TSelectStyle style);
    void layoutFor(qlrp::controls::TSelectStyle style);
    void layoutHorizontal();
    void layoutVertical();
    void layoutList();
    void measureTypeCheckBox();
    void exchangeSize();
    void applyHints();
    void applyWords();
    QString word(const qlrp::vcl::TStringList* words, int index) const;
    bool loading() const;
    void forwardEvents();
    void forward(const char* event, QObject* sender, qlrp::VariantList& params);
    void setWords(qlrp::vcl::TStringList* target, QObject* source);

    TOrbCheckBox* m_typeCheckBox;
    TPanel* m_rangePanel;
    TLabel* m_beginLabel;
    TOrbMaskEdit* m_beginEdit;
    TF2Button* m_beginButton;
    TLabel* m_endLabel;
    TOrbMaskEdit* m_endEdit;
    TF2Button* m_endButton;
    TPanel* m_listPanel;
    TF2Button* m_listButton;
    TGSpeedButton* m_deleteButton;
    TGSpeedButton* m_clearButton;
    TOrbListView* m_listView = nullptr;
    qlrp::Method m_selectForward;
    qlrp::Method m_changeForward;
    qlrp::Method m_changingForward;

    qlrp::vcl::TStringList* m_beginWords;
    qlrp::vcl::TStringList* m_finalWords;
    qlrp::vcl::TStringList* m_childHints;
    mutable qlrp::vcl::TStringList* m_columnCaptions;

    bool m_autoChangeDateSite = true;
    bool m_canOpenWin = true;
    qlrp::controls::TDateType m_dateType = qlrp::controls::dt_NoneCare;
    QString m_dateSign = QStringLiteral("/");
    QString m_discard;
    QString m_editMask;
    QString m_blankText;
    int m_glyphIndex = 8;
    QString m_hintWord = QStringLiteral("区间选择");
    int m_otherHeight = 105;
    int m_otherWidth = 200;
    qlrp::controls::TSelectStyle m_style = qlrp::controls::sp_Range;
    bool m_useDiscard = false;
    bool m_userChoice = true;
    bool m_useVertical = false;
    qlrp::controls::TValueType m_valueType = qlrp::controls::vt_String;
    bool m_enabled = true;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
    bool m_arranging = false;
};

QLRP_INTERFACE_END
