#pragma once

// A spin edit that shrugs off stray signs: a "+" or "-" typed after the first
// character is dropped instead of leaving a text that reads as no number.

#include "core/export.h"
#include "vcl/spin.h"

QLRP_INTERFACE_BEGIN

class TQmSpinEdit : public TSpinEdit {
    Q_OBJECT
    // The change event is the spin edit's own, fired only for a text that is not empty.
    Q_PROPERTY(qlrp::Method OnChange READ GetOnChange WRITE SetOnChange)
public:
    explicit TQmSpinEdit(QObject* owner = nullptr);

    qlrp::Method GetOnChange() const { return Event("QmOnChange"); }
    void SetOnChange(const qlrp::Method& handler) { SetEvent("QmOnChange", handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void textChanged();
    bool m_inKey = false;
};

QLRP_INTERFACE_END
