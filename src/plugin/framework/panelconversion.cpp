// How the code converter treats a selection panel. The converter knows only the stock
// controls and the panel knows nothing of code pages, so the pass is registered here,
// where both are linked: every form of the plug-in that converts its texts gets it.

#include "plugin/controls/selectpnl.h"
#include "plugin/language/codeconverter.h"
#include "vcl/classes.h"

using qlrp::vcl::TStringList;
using qlrp::vcl::TStrings;

namespace {

// Fills `copy` with `words` converted, so that the panel's setter runs and its captions follow.
void convertedCopy(TCodeConverter& converter, const TStrings* words, int kind, TStringList& copy) {
    if (!words) return;
    for (int i = 0; i < words->Count(); ++i) copy.Add(converter.ConvertTextByKind(kind, words->Strings(i)));
}

void convertSelectPanel(TCodeConverter& converter, QObject* component, int kind) {
    auto* panel = qobject_cast<TSelectPanel*>(component);
    if (!panel) return;
    // The hints of the nine inner controls, the range captions and the hint word are
    // texts the user reads; assigning them back lets the panel update its children.
    TStringList hints, begin, final;
    convertedCopy(converter, qobject_cast<const TStrings*>(panel->GetChildHints()), kind, hints);
    panel->SetChildHints(&hints);
    convertedCopy(converter, qobject_cast<const TStrings*>(panel->GetBeginWords()), kind, begin);
    panel->SetBeginWords(&begin);
    convertedCopy(converter, qobject_cast<const TStrings*>(panel->GetFinalWords()), kind, final);
    panel->SetFinalWords(&final);
    panel->SetHintWord(converter.ConvertTextByKind(kind, panel->GetHintWord()));
    converter.ConvertListView(panel->ListView(), kind);
}

const bool kRegistered = [] {
    qlrp::lang::RegisterClassConverter(QStringLiteral("TSelectPanel"), convertSelectPanel);
    return true;
}();

}  // namespace
