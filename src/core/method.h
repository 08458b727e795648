#pragma once

// Event handlers with identity, as components store, replace and chain them.

#include "core/export.h"
#include "core/variant.h"

#include <QMetaType>
#include <QObject>

#include <functional>
#include <memory>

QLRP_INTERFACE_BEGIN

namespace qlrp {

// An event handler as components store it: code and data, with identity. The framework
// saves a control's handler, installs its own and calls the saved one later, and the
// controller chains itself into a form's events; all of that needs handlers that can be
// read, compared, stored and called without knowing who made them.
//
// Parameters travel in `params` in the order the event declares them; parameters the
// event passes by reference (Key, Action, ...) are written back there by the handler.
class Method {
public:
    using Fn = std::function<void(QObject* sender, VariantList& params)>;

    Method() = default;
    // `data` names the object the handler belongs to (the "data" half of the pair).
    explicit Method(Fn fn, const void* data = nullptr)
        : m_code(std::make_shared<const Fn>(std::move(fn))), m_data(data) {}

    bool isAssigned() const { return m_code != nullptr; }
    explicit operator bool() const { return isAssigned(); }
    const void* data() const { return m_data; }
    // Same handler: the same code and the same data, as comparing two method pointers does.
    bool operator==(const Method& other) const { return m_code == other.m_code && m_data == other.m_data; }

    void operator()(QObject* sender, VariantList& params) const {
        if (m_code) (*m_code)(sender, params);
    }
    void operator()(QObject* sender) const {
        VariantList none;
        (*this)(sender, none);
    }

private:
    std::shared_ptr<const Fn> m_code;
    const void* m_data = nullptr;
};

}  // namespace qlrp

Q_DECLARE_METATYPE(qlrp::Method)

QLRP_INTERFACE_END
