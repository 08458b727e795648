// The stock classes form descriptions can create by name.

#include "vcl/aligngrid.h"
#include "vcl/buttons.h"
#include "vcl/classes.h"
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/toolbar.h"
#include "vcl/dbctrls.h"
#include "vcl/extctrls.h"
#include "vcl/grids.h"
#include "vcl/imglist.h"
#include "vcl/mask.h"
#include "vcl/menus.h"
#include "vcl/spin.h"
#include "vcl/stdctrls.h"
#include "vcl/tabs.h"
#include "vcl/treeview.h"

namespace qlrp::vcl {

// Registers each stock control, list and menu class with RegisterClass so that a form description
// naming it can create it. The static flag makes every call after the first return at once, so
// calling it from several places registers each class only once. The flag is set before the
// registrations run, so a call made while they are still running also returns straight away.
void RegisterStockClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterClass<TLabel>();
    RegisterClass<TEdit>();
    RegisterClass<TMaskEdit>();
    RegisterClass<TMemo>();
    RegisterClass<TComboBox>();
    RegisterClass<TCheckBox>();
    RegisterClass<TRadioButton>();
    RegisterClass<TButton>();
    RegisterClass<TGroupBox>();
    RegisterClass<TPanel>();
    RegisterClass<TSplitter>();
    RegisterClass<TBitBtn>();
    RegisterClass<TSpeedButton>();
    RegisterClass<TListView>();
    RegisterClass<TPageControl>();
    RegisterClass<TTabSheet>();
    RegisterClass<TToolBar>();
    RegisterClass<TToolButton>();
    RegisterClass<TSpinEdit>();
    RegisterClass<TDrawGrid>();
    RegisterClass<TStringGrid>();
    RegisterClass<TStringAlignGrid>();
    RegisterClass<TTabSet>();
    RegisterClass<TDBNavigator>();
    RegisterClass<TTreeView>();
    RegisterClass<TImageList>();
    RegisterClass<TPopupMenu>();
    RegisterClass<TMenuItem>();
}

}  // namespace qlrp::vcl
