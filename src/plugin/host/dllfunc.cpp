// The library's one export.

#include "plugin/host/dllrpctrller.h"

extern "C" __attribute__((visibility("default"))) qlrp::TDLLBaseController* GetController() {
    return qlrp::CreateController();
}
