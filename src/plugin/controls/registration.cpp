/*
 * Registers the condition controls with the component layer's class registry once per process.
 * Q_CONSTRUCTOR_FUNCTION runs RegisterControlClasses while the library is being loaded, and a
 * static flag makes any later call return at once.
 */
#include "plugin/controls/registration.h"

#include "plugin/controls/btchkbox.h"
#include "plugin/controls/dblabel.h"
#include "plugin/controls/extpage.h"
#include "plugin/controls/gspdbtn.h"
#include "plugin/controls/qmradiogroup.h"
#include "plugin/controls/qmredit.h"
#include "plugin/controls/qmspin.h"
#include "plugin/controls/selectpnl.h"

namespace qlrp::controls {

void RegisterControlClasses() {
    // The flag is set before the first RegisterClass call, so every call after the first one does
    // nothing.
    static bool done = false;
    if (done) return;
    done = true;
    using qlrp::vcl::RegisterClass;
    RegisterClass<TQmEdit>();
    RegisterClass<TQmBtnEdit>();
#ifndef QLRP_EARLIER_EDITION
    RegisterClass<TQmDBEdit>();
    RegisterClass<TQmBtnDBEdit>();
#endif
    RegisterClass<TGSpeedButton>();
    RegisterClass<TF2Button>();
    RegisterClass<TDBLabel>();
    RegisterClass<TBitCheckBox>();
    RegisterClass<TQmSpinEdit>();
    RegisterClass<TQmRadioButton>();
    RegisterClass<TQmRadioGroup>();
    RegisterClass<TExtPageControl>();
    RegisterClass<TSelectPanel>();
}

}  // namespace qlrp::controls

namespace {
void registerOnLoad() { qlrp::controls::RegisterControlClasses(); }
}  // namespace
// Runs registerOnLoad while the library's static objects are initialised, so the classes are
// registered with no call from outside.
Q_CONSTRUCTOR_FUNCTION(registerOnLoad)
