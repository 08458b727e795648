#pragma once

// The database navigator: a row of buttons that move through and edit the records of a
// data source. The product's forms keep no data sets of their own, so the buttons tell
// OnClick which one was pressed and the form acts on it.

#include "core/export.h"
#include "vcl/controls.h"

#include <QWidget>

QLRP_INTERFACE_BEGIN

class QToolButton;
class TStrings;

class TDBNavigator : public QWidget, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QObject* Hints READ GetHints WRITE SetHints)
    Q_PROPERTY(TButtonSet VisibleButtons READ GetVisibleButtons WRITE SetVisibleButtons)
    Q_PROPERTY(QObject* DataSource READ GetDataSource WRITE SetDataSource)
    Q_PROPERTY(bool Flat READ GetFlat WRITE SetFlat)
    Q_PROPERTY(bool ConfirmDelete READ GetConfirmDelete WRITE SetConfirmDelete)
public:
    // The buttons in their order; sets of them as bits, so [nbFirst, nbPrior] is 3.
    enum TNavigateBtn {
        nbFirst = 0x1, nbPrior = 0x2, nbNext = 0x4, nbLast = 0x8, nbInsert = 0x10,
        nbDelete = 0x20, nbEdit = 0x40, nbPost = 0x80, nbCancel = 0x100, nbRefresh = 0x200
    };
    Q_DECLARE_FLAGS(TButtonSet, TNavigateBtn)
    Q_FLAG(TButtonSet)
    static constexpr int ButtonCount = 10;

    explicit TDBNavigator(QObject* owner = nullptr);

    // Line i is the hint of button i; a missing or empty line leaves that button its
    // standard hint.
    QObject* GetHints() const;
    void SetHints(QObject* hints);
    TStrings* Hints() const { return m_hints; }
    // The hint button `index` (0 = first record .. 9 = refresh) shows.
    QString ButtonHint(int index) const;
    TButtonSet GetVisibleButtons() const { return m_visible; }
    void SetVisibleButtons(TButtonSet buttons);
    QObject* GetDataSource() const { return m_dataSource.data(); }
    void SetDataSource(QObject* source) { m_dataSource = source; }
    bool GetFlat() const { return m_flat; }
    void SetFlat(bool v);
    bool GetConfirmDelete() const { return m_confirmDelete; }
    void SetConfirmDelete(bool v) { m_confirmDelete = v; }

    QToolButton* Button(int index) const { return index >= 0 && index < ButtonCount ? m_buttons[index] : nullptr; }
    // As a press of button `index` does: OnClick with the button's number (0..9).
    void BtnClick(int index);
    void Resized() override;
    // OnClick comes from the buttons, with the button's number, never from the bar.
    bool ClickOnMouseUp() const override { return false; }

private:
    void applyHints();
    void arrange();

    TStrings* m_hints;
    QToolButton* m_buttons[ButtonCount] = {};
    TButtonSet m_visible = TButtonSet(0x3ff);
    QPointer<QObject> m_dataSource;
    bool m_flat = false;
    bool m_confirmDelete = true;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBNavigator::TButtonSet)

QLRP_INTERFACE_END
