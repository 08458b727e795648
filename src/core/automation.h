#pragma once

// Late-bound automation objects as COM has them: members called by name, one error type, and
// the registry that makes objects from program identifiers.

#include "core/export.h"
#include "core/exception.h"
#include "core/variant.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

QLRP_INTERFACE_BEGIN

namespace qlrp {

// How a member is reached, as COM's dispatch flags say it. A late-bound call written
// `obj.Name(args)` asks for Method | PropertyGet, so a property can answer it too.
enum class CallKind : quint8 {
    Method = 1,
    PropertyGet = 2,
    MethodOrGet = 3,
    PropertyPut = 4,
};

// The one error type of late-bound calls: an unknown member, a wrong argument count,
// a failure inside the member, a dead connection to a remote object.
class AutomationError : public Exception {
public:
    explicit AutomationError(const QString& message, qint32 code = kGeneric);
    QString message() const { return Message(); }
    qint32 code() const { return m_code; }

    // HRESULT-like codes, so callers can tell the common failures apart.
    static constexpr qint32 kGeneric = qint32(0x80004005);         // E_FAIL
    static constexpr qint32 kUnknownName = qint32(0x80020006);     // DISP_E_UNKNOWNNAME
    static constexpr qint32 kBadParamCount = qint32(0x8002000E);   // DISP_E_BADPARAMCOUNT
    static constexpr qint32 kTypeMismatch = qint32(0x80020005);    // DISP_E_TYPEMISMATCH
    static constexpr qint32 kException = qint32(0x80020009);       // DISP_E_EXCEPTION
    static constexpr qint32 kInvalidClass = qint32(0x800401F3);    // CO_E_CLASSSTRING
    static constexpr qint32 kDisconnected = qint32(0x80010108);    // RPC_E_DISCONNECTED

private:
    qint32 m_code;
};

// A late-bound automation object. Arguments travel in call order; a member that takes
// an argument by reference writes the new value back into `args`.
class Dispatch : public std::enable_shared_from_this<Dispatch> {
public:
    virtual ~Dispatch();
    virtual Variant invoke(const QString& member, CallKind kind, VariantList& args) = 0;
    // The class name shown in error texts and by the configuration doctor.
    virtual QString typeName() const;

    // obj.Member(args...) with by-reference write-back into `args`.
    Variant call(const QString& member, VariantList& args);
    // obj.Member(a, b, ...) with every argument by value.
    template <typename... A>
    Variant callv(const QString& member, A&&... a) {
        VariantList args{Variant(std::forward<A>(a))...};
        return invoke(member, CallKind::MethodOrGet, args);
    }
    Variant get(const QString& property, VariantList index = {});
    void put(const QString& property, const Variant& value, VariantList index = {});
};

// Makes implementing an automation object a table of members. Names match without
// regard to case, as COM matches them.
class AutoObject : public Dispatch {
public:
    using MethodFn = std::function<Variant(VariantList& args)>;
    using GetterFn = std::function<Variant(const VariantList& index)>;
    using SetterFn = std::function<void(const Variant& value, const VariantList& index)>;

    Variant invoke(const QString& member, CallKind kind, VariantList& args) override;
    QString typeName() const override;
    bool hasMember(const QString& name) const;
    QStringList memberNames() const;

protected:
    explicit AutoObject(QString typeName = {});
    // A method; `minArgs`/`maxArgs` are checked before `fn` runs (maxArgs < 0: no limit).
    void addMethod(const QString& name, MethodFn fn, int minArgs = 0, int maxArgs = -1);
    // A property; without a setter it is read-only. Indexed properties see their index.
    void addProperty(const QString& name, GetterFn get, SetterFn set = {});

private:
    struct Member {
        QString name;
        MethodFn method;
        GetterFn getter;
        SetterFn setter;
        int minArgs = 0;
        int maxArgs = -1;
    };
    QString m_typeName;
    QHash<QString, Member> m_members;  // by lower-case name
};

// Creates automation objects from program identifiers ("VantorWorkCenter.Manager").
// In-process factories register by name; a shared library can bring its own through
// the exported function `QlrpRegisterAutomationObjects`.
class ObjectRegistry {
public:
    using Factory = std::function<DispatchPtr()>;

    static ObjectRegistry& instance();

    void add(const QString& progId, Factory factory);
    void remove(const QString& progId);
    bool contains(const QString& progId) const;
    QStringList progIds() const;
    // CreateOleObject: throws AutomationError "Invalid class string" for an unknown name.
    DispatchPtr create(const QString& progId) const;
    // dlopen()s `path` and calls its `QlrpRegisterAutomationObjects(ObjectRegistry&)`.
    // The library stays loaded for the life of the process. Throws AutomationError.
    void loadLibrary(const QString& path);

private:
    mutable QMutex m_mutex;
    QHash<QString, Factory> m_factories;  // by lower-case identifier
    QHash<QString, QString> m_names;              // lower-case -> as registered
};

extern "C" {
using QlrpRegisterAutomationObjectsFn = void (*)(ObjectRegistry&);
}

}  // namespace qlrp

QLRP_INTERFACE_END
