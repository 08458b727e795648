// Which controls of the option pages a condition scheme keeps, and saving a scheme from
// the option form.

#include "plugin/schedule/baseopt.h"

#include "plugin/controls/btchkbox.h"
#include "plugin/controls/qmradiogroup.h"
#include "plugin/controls/selectpnl.h"
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/spin.h"
#include "vcl/stdctrls.h"

using namespace qlrp;
using namespace qlrp::vcl;

namespace {

// The property a scheme keeps for a control of this kind, or nothing.
const char* schemeProperty(QObject* c) {
    if (qobject_cast<TCustomEdit*>(c) || qobject_cast<TSpinEdit*>(c)) return ".text";
    if (qobject_cast<TComboBox*>(c)) return ".itemindex";
    if (qobject_cast<TCheckBox*>(c) || qobject_cast<TBitCheckBox*>(c)) return ".checked";
    // Only the standard radio button: the company's own radio buttons stand in groups
    // whose item index is kept instead.
    if (c->metaObject() == &TRadioButton::staticMetaObject) return ".checked";
    if (qobject_cast<TSelectPanel*>(c)) return ".style";
    if (qobject_cast<TQmRadioGroup*>(c)) return ".itemindex";
    return nullptr;
}

bool onPage(QObject* c, QObject* page) {
    for (QObject* p = c; p; p = p->parent())
        if (p == page) return true;
    return false;
}

}  // namespace

void TfrmBaseOpt::ListSchemeFields() {
    FSchemeFields.clear();
    TPageControl* pg = pgOption();
    if (!pg) return;
    QObject* systemPage = tsOption2();
    QObject* periodicPage = FindComponent(QStringLiteral("tsPeriodOption"));
    for (int i = 0; i < pg->PageCount(); ++i) {
        TTabSheet* page = pg->Pages(i);
        if (!page) continue;
        QList<WinControl*> controls;
        page->GetTabOrderList(controls);
        for (WinControl* w : controls) {
            QObject* c = w->self();
            // The parts a composite control makes for itself belong to it, not to the
            // form, and are kept through their container.
            if (w->Owner() != this) continue;
            const QString name = w->GetName().trimmed();
            if (name.isEmpty() || qobject_cast<TMemo*>(c)) continue;
            if ((systemPage && onPage(c, systemPage)) || (periodicPage && onPage(c, periodicPage))) continue;
            if (const char* suffix = schemeProperty(c)) FSchemeFields += name + QLatin1String(suffix) + QLatin1Char(';');
        }
    }
}

void TfrmBaseOpt::AfterRightsApplied() {
    TfrmBaseGene::AfterRightsApplied();
    ListSchemeFields();
    if (FSchemeFields.trimmed().isEmpty())
        if (auto* pnl = FindComponent<TPanel>(QStringLiteral("pnlCondition"))) pnl->SetVisible(false);
}

void TfrmBaseOpt::btnInsertClick(QObject* Sender) {
    TfrmBaseGene::btnInsertClick(Sender);
    if (FEditError) return;
    // The name alone for now; the dates are saved as they stand.
    QString name;
    if (!InputQuery(GetCaption(), LangText(QStringLiteral("TfrmBaseGene"), QStringLiteral("sInputProjName"), QStringLiteral("方案名")),
                    name, 20))
        return;
    if (name.trimmed().isEmpty()) {
        ShowConvertedDialog(LangText(QStringLiteral("TfrmBaseGene"), QStringLiteral("sProjNameEmpty"), QStringLiteral("方案名不可空白!")),
                            mtError, mbOK);
        return;
    }
    bool replace = false;
    if (TListView* lv = lstCondition()) {
        for (int i = 0; i < lv->Items()->Count(); ++i) {
            if (lv->Items()->Item(i)->GetCaption() != name) continue;
            const QString question = LangText(QStringLiteral("TfrmBaseGene"), QStringLiteral("sReplaceProj"),
                                              QStringLiteral("此方案名已存在！是否将原来的方案替换为此方案?"));
            if (ShowConvertedDialog(question, mtConfirmation, TMsgDlgButtons(mbOK) | mbCancel) != mrOk) return;
            replace = true;
            break;
        }
    }
    SaveScheme(FSchemeFields, name, replace);
    RefreshSchemeList();
}
