// The library's start-up: the report controller's unit has registered its class; the
// module form is the bad-debt report's condition form.

#include "plugin/host/dllrpctrller.h"
#include "plugin/report/qlrp44cf.h"

#include "vcl/forms.h"

#include <dlfcn.h>

namespace {
QString thisLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&thisLibrary), &info) && info.dli_fname) return QString::fromLocal8Bit(info.dli_fname);
    return {};
}

const bool kMainBlock = [] {
    qlrp::DLLModuleFileName = thisLibrary();
    qlrp::frmBaseGeneClass = []() -> TfrmBaseGene* { return qlrp::vcl::CreateForm<TfrmQLRP44>(nullptr); };
    return true;
}();
}  // namespace
