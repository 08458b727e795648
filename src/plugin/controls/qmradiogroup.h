#pragma once

// A group of TQmRadioButtons made from a list of texts, arranged in columns.

#include "core/export.h"
#include "plugin/controls/qmradiobutton.h"

#include "vcl/stdctrls.h"

QLRP_INTERFACE_BEGIN

class TQmRadioGroup;

class TQmGroupButton : public TQmRadioButton {
    Q_OBJECT
public:
    explicit TQmGroupButton(TQmRadioGroup* group);
    ~TQmGroupButton() override;
    TQmRadioGroup* Group() const { return m_group.data(); }

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class TQmRadioGroup;
    QPointer<TQmRadioGroup> m_group;
    bool m_inClick = false;
};

class TQmRadioGroup : public TGroupBox {
    Q_OBJECT
    Q_PROPERTY(int Columns READ GetColumns WRITE SetColumns)
    Q_PROPERTY(int ItemIndex READ GetItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QObject* Items READ GetItems WRITE SetItems)
    Q_PROPERTY(bool Ctl3D READ GetCtl3D WRITE SetCtl3D)
public:
    explicit TQmRadioGroup(QObject* owner = nullptr);
    ~TQmRadioGroup() override;

    // 1..16.
    int GetColumns() const { return m_columns; }
    void SetColumns(int n);
    // -1..(buttons - 1); unchecks the old button and checks the new one.
    int GetItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    QObject* GetItems() const { return m_items; }
    void SetItems(QObject* items);
    qlrp::vcl::TStringList* Items() const { return m_items; }
    bool GetCtl3D() const { return true; }
    void SetCtl3D(bool) {}

    int ButtonCount() const { return int(m_buttons.size()); }
    TQmGroupButton* Buttons(int index) const { return m_buttons.value(index); }
    // Places the buttons in columns inside the caption line and the border.
    void ArrangeButtons();
    // Always: the group has no read-only mode of its own.
    bool CanModify() const { return true; }

    void SetEnabled(bool enabled) override;
    void Loaded() override;
    void Resized() override;

protected:
    void changeEvent(QEvent* e) override;

private:
    friend class TQmGroupButton;
    void itemsChanged();
    void buttonClicked(TQmGroupButton* button);
    void removeButton(TQmGroupButton* button) { m_buttons.removeAll(button); }

    qlrp::vcl::TStringList* m_items;
    QList<TQmGroupButton*> m_buttons;
    int m_columns = 1;
    int m_itemIndex = -1;
    bool m_updating = false;
    bool m_destroying = false;
};

QLRP_INTERFACE_END
