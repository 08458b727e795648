// A library that brings its own automation object, loaded with dlopen by the tests of
// the object registry and of library loading.
#include "core/automation.h"

namespace {
class Echo : public qlrp::AutoObject {
public:
    Echo() : AutoObject(QStringLiteral("Echo")) {
        addMethod(QStringLiteral("Echo"), [](qlrp::VariantList& args) { return args.value(0); }, 1, 1);
    }
};
}  // namespace

extern "C" __attribute__((visibility("default"))) void QlrpRegisterAutomationObjects(qlrp::ObjectRegistry& registry) {
    registry.add(QStringLiteral("Test.Echo"), [] { return std::make_shared<Echo>(); });
}

extern "C" __attribute__((visibility("default"))) int QlrpTestAnswer() { return 42; }
