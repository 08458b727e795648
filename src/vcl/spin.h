#pragma once

// The spin edit: an integer edit with up and down buttons.

#include "core/export.h"
#include "vcl/controls.h"

#include <QSpinBox>

QLRP_INTERFACE_BEGIN

class TSpinEdit : public QSpinBox, public qlrp::vcl::WinControl {
    Q_OBJECT
    VCL_WINCONTROL_PROPERTIES
    Q_PROPERTY(int Value READ GetValue WRITE SetValue)
    Q_PROPERTY(int MinValue READ GetMinValue WRITE SetMinValue)
    Q_PROPERTY(int MaxValue READ GetMaxValue WRITE SetMaxValue)
    Q_PROPERTY(int Increment READ GetIncrement WRITE SetIncrement)
    Q_PROPERTY(bool EditorEnabled READ GetEditorEnabled WRITE SetEditorEnabled)
    Q_PROPERTY(int MaxLength READ GetMaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool AutoSelect READ GetAutoSelect WRITE SetAutoSelect)
    Q_PROPERTY(QString ImeName READ GetImeName WRITE SetImeName)
    VCL_EVENT(OnChange)
public:
    explicit TSpinEdit(QObject* owner = nullptr);

    // The number the text holds, within the limits; MinValue when the text holds none.
    int GetValue() const;
    void SetValue(int v);
    // Equal limits (both 0 after construction) mean no limits, as in the original.
    int GetMinValue() const { return m_min; }
    void SetMinValue(int v);
    int GetMaxValue() const { return m_max; }
    void SetMaxValue(int v);
    int GetIncrement() const { return singleStep(); }
    void SetIncrement(int v) { setSingleStep(std::max(1, v)); }
    bool GetEditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool v);
    int GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int v);
    bool GetReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool v) { setReadOnly(v); }
    bool GetAutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool v) { m_autoSelect = v; }
    QString GetImeName() const { return m_imeName; }
    void SetImeName(const QString& v) { m_imeName = v; }

    QString Text() const;
    void SetText(const QString& text);
    QLineEdit* Editor() const { return lineEdit(); }

protected:
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
    // After every change of the text, by the user or by code: fires OnChange.
    // Descendants that clean the text up override it.
    virtual void Change();

private:
    void textMayHaveChanged();
    void applyLimits();
    int clampValue(qint64 v) const;
    int m_min = 0;
    int m_max = 0;
    bool m_editorEnabled = true;
    int m_maxLength = 0;
    bool m_autoSelect = true;
    QString m_imeName;
    QString m_lastText;
};

QLRP_INTERFACE_END
