#pragma once

// A label that attaches itself to any control and can take its caption from the
// control's database field.

#include "core/export.h"
#include "plugin/controls/controltypes.h"

#include "vcl/stdctrls.h"

QLRP_INTERFACE_BEGIN


class TDBLabel : public TLabel {
    Q_OBJECT
    Q_PROPERTY(bool AutoAlign READ GetAutoAlign WRITE SetAutoAlign)
    Q_PROPERTY(bool AutoCaption READ GetAutoCaption WRITE SetAutoCaption)
    Q_PROPERTY(QObject* FocusControl READ GetFocusControl WRITE SetFocusControl)
    Q_PROPERTY(int Gap READ GetGap WRITE SetGap)
    Q_PROPERTY(qlrp::controls::TPos Pos READ GetPos WRITE SetPos)
public:
    explicit TDBLabel(QObject* owner = nullptr);

    bool GetAutoAlign() const { return m_autoAlign; }
    void SetAutoAlign(bool v);
    bool GetAutoCaption() const { return m_autoCaption; }
    void SetAutoCaption(bool v);
    QObject* GetFocusControl() const { return TLabel::GetFocusControl(); }
    // One label per control: a second label of the same parent pointed at a control is
    // refused with an error box and keeps its old control.
    void SetFocusControl(QObject* control);
    // 0..255 pixels between label and control.
    int GetGap() const { return m_gap; }
    void SetGap(int gap);
    qlrp::controls::TPos GetPos() const { return m_pos; }
    void SetPos(qlrp::controls::TPos pos);

    // Fetches the caption (with AutoCaption), then places the label by its control.
    void Place();

private:
    void fetchCaption();
    bool m_autoAlign = true;
    bool m_autoCaption = true;
    int m_gap = 4;
    qlrp::controls::TPos m_pos = qlrp::controls::psLeft;
};

QLRP_INTERFACE_END
