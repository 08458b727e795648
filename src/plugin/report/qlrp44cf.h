#pragma once

// The bad-debt report's condition form: customer, department, salesperson, the date of
// the bad-debt entry and the currency, with their lookups and the currency check.

#include "core/export.h"
#include "plugin/report/baserpt.h"

QLRP_INTERFACE_BEGIN

class TQmBtnEdit;
class TSelectPanel;

class TfrmQLRP44 : public TfrmBaseRpt {
    Q_OBJECT
public:
    explicit TfrmQLRP44(QObject* owner = nullptr);

    void DefineProgram() override;
    bool InitializeFromHost(const qlrp::Variant& Params) override;
    void F2Lookup(int Key, QObject* Control) override;
    bool FillConditionTexts(qlrp::Variant& Texts, int Count) override;
    bool FillConditionValues(qlrp::Variant& Values, int Count) override;
    void AfterRestoreValue(QObject* Control, const QString& Value) override;

    void ed05Exit(QObject* Sender);
    // The currency check: true when ed05 is empty or names a currency of the company.
    bool CheckCurrency();

    TSelectPanel* sp(int n) const;
    TQmBtnEdit* ed05() const;
};

QLRP_INTERFACE_END
