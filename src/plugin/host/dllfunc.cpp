// The library's one export.

#include "plugin/host/dllrpctrller.h"

extern "C" QLRP_EXPORT qlrp::TDLLBaseController* GetController() {
    return qlrp::CreateController();
}
