#pragma once

// A radio button that paints its caption itself and only works together with its own
// kind: checking one unchecks the other TQmRadioButtons of its parent, never the
// platform's radio buttons standing beside it.

#include "core/export.h"
#include "vcl/stdctrls.h"

#include <QRadioButton>

QLRP_INTERFACE_BEGIN

class TQmRadioButton : public QRadioButton, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ GetChecked WRITE SetChecked)
    Q_PROPERTY(qlrp::vcl::TAlignment Alignment READ GetAlignment WRITE SetAlignment)
    Q_PROPERTY(bool Ctl3D READ GetCtl3D WRITE SetCtl3D)
    Q_PROPERTY(bool ParentCtl3D READ GetParentCtl3D WRITE SetParentCtl3D)
public:
    explicit TQmRadioButton(QObject* owner = nullptr);

    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString& c);
    bool GetChecked() const { return m_checked; }
    // A change is stored, TabStop follows it, and becoming checked unchecks the other
    // TQmRadioButtons of the parent and fires OnClick (unless clicks are disabled).
    void SetChecked(bool v);
    qlrp::vcl::TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(qlrp::vcl::TAlignment a);
    bool GetCtl3D() const { return m_ctl3D; }
    void SetCtl3D(bool v) { m_ctl3D = v; update(); }
    bool GetParentCtl3D() const { return m_parentCtl3D; }
    void SetParentCtl3D(bool v) { m_parentCtl3D = v; }

    bool ClickOnMouseUp() const override { return false; }
    // While set, becoming checked fires no OnClick (a group sets it while it checks
    // buttons itself).
    void SetClicksDisabled(bool v) { m_clicksDisabled = v; }
    bool ClicksDisabled() const { return m_clicksDisabled; }

    // The room the radio mark takes before the caption, by font size in points.
    static int CaptionIndent(int fontSize);

signals:
    // The checked state changed (by code or by the user).
    void CheckedChanged();

protected:
    void nextCheckState() override;
    void checkStateSet() override;
    // The whole button answers clicks, not only the mark: the caption is our own.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    QString m_caption;
    bool m_checked = false;
    bool m_clicksDisabled = false;
    bool m_ctl3D = true;
    bool m_parentCtl3D = true;
    qlrp::vcl::TAlignment m_alignment = qlrp::vcl::taRightJustify;
    int m_shortcutId = 0;
};

QLRP_INTERFACE_END
