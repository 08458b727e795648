#pragma once

// The contract between a program's server-side library (QLRP44S.so and its kind) and
// whoever runs it: the dialog's direct query, the report worker.

#include "core/export.h"
#include "core/variant.h"

#include <QString>
#include <QtGlobal>

QLRP_INTERFACE_BEGIN

// Callers reach the controller's operations by their position in the virtual table, as
// they do with the plug-in's controller, so the order below is fixed: append, never
// insert or reorder. Callers that predate an operation never call it.
//
// What a server-side library must do:
//  - export `GetSvrController` (extern "C", by name, no arguments) returning a new
//    controller derived from TSvrBaseController; the caller deletes it;
//  - let no exception out of any operation: a failure is an error text;
//  - keep nothing between two controllers.
//
// What the caller does: GetSvrController, optionally SetOption, Execute with the report
// request [0..11] or the batch request [0..6], ErrorText, delete the controller, unload.
namespace qlrp {

class TSvrBaseController {
public:
    TSvrBaseController() = default;
    TSvrBaseController(const TSvrBaseController&) = delete;
    TSvrBaseController& operator=(const TSvrBaseController&) = delete;

    // ---- Virtual operations, in table order (slots 0..3) ----
    // 1. A setting for the next Execute, by name (any letter case); false when the
    //    controller does not know the name or the value does not fit it. Callers that
    //    set nothing get the library's defaults.
    virtual bool SetOption(const QString& Name, const Variant& Value) = 0;
    // 2. What went wrong in the last Execute; empty when it succeeded.
    virtual QString ErrorText() = 0;
    // 3. Runs one request; 0 when it succeeded, -1 when ErrorText says why not.
    virtual qint32 Execute(const Variant& Request) = 0;
    // 4. Keeps the slot so operations added later keep their positions.
    virtual void SpareOperation() {}
    // After the operations, so that they keep their slots.
    virtual ~TSvrBaseController() = default;
};

}  // namespace qlrp

// The library's entry. The name is looked up with dlsym, so it is not mangled.
extern "C" {
using GetSvrControllerFn = qlrp::TSvrBaseController* (*)();
}
#define QLRP_GET_SVR_CONTROLLER_EXPORT "GetSvrController"

QLRP_INTERFACE_END
