/*
 * Runs late-bound calls and makes objects by name. Dispatch's call, get and put helpers all go
 * through the virtual invoke, each with its own CallKind. AutoObject answers invoke from a table
 * of members keyed by lower-case name, checks argument counts and throws AutomationError with a
 * code for every refusal. ObjectRegistry is one process-wide table of factories keyed by
 * lower-case program identifier, guarded by a mutex; a loaded library adds its factories to it.
 */
#include "core/automation.h"

#include "core/platform.h"

#include <QStringList>

namespace qlrp {

AutomationError::AutomationError(const QString& message, qint32 code)
    : Exception(message), m_code(code) {}

Dispatch::~Dispatch() = default;

QString Dispatch::typeName() const { return QStringLiteral("Dispatch"); }

Variant Dispatch::call(const QString& member, VariantList& args) {
    return invoke(member, CallKind::MethodOrGet, args);
}

Variant Dispatch::get(const QString& property, VariantList index) {
    return invoke(property, CallKind::PropertyGet, index);
}

void Dispatch::put(const QString& property, const Variant& value, VariantList index) {
    index.append(value);  // the new value travels last, as DISPID_PROPERTYPUT does
    invoke(property, CallKind::PropertyPut, index);
}

AutoObject::AutoObject(QString typeName) : m_typeName(std::move(typeName)) {}

QString AutoObject::typeName() const { return m_typeName.isEmpty() ? Dispatch::typeName() : m_typeName; }

void AutoObject::addMethod(const QString& name, MethodFn fn, int minArgs, int maxArgs) {
    // Methods and properties share one entry per lower-case name, so registering both under "Item"
    // and "item" gives one member with both, shown under the spelling registered last.
    Member& m = m_members[name.toLower()];
    m.name = name;
    m.method = std::move(fn);
    m.minArgs = minArgs;
    m.maxArgs = maxArgs;
}

void AutoObject::addProperty(const QString& name, GetterFn get, SetterFn set) {
    Member& m = m_members[name.toLower()];
    m.name = name;
    m.getter = std::move(get);
    m.setter = std::move(set);
}

bool AutoObject::hasMember(const QString& name) const { return m_members.contains(name.toLower()); }

QStringList AutoObject::memberNames() const {
    QStringList names;
    for (const auto& m : m_members) names << m.name;
    names.sort(Qt::CaseInsensitive);
    return names;
}

Variant AutoObject::invoke(const QString& member, CallKind kind, VariantList& args) {
    const auto it = m_members.constFind(member.toLower());
    if (it == m_members.constEnd())
        throw AutomationError(QStringLiteral("%1: unknown name \"%2\"").arg(typeName(), member),
                              AutomationError::kUnknownName);
    const Member& m = it.value();
    const auto k = quint8(kind);
    // The method is tried before the getter, so for MethodOrGet (3) a member with both runs the
    // method; 3 & 2 reaches the getter only when no method is set.
    if ((k & quint8(CallKind::Method)) && m.method) {
        // With minArgs 1 and maxArgs 2, three arguments throw kBadParamCount; a negative maxArgs
        // leaves only the lower bound.
        if (args.size() < m.minArgs || (m.maxArgs >= 0 && args.size() > m.maxArgs))
            throw AutomationError(QStringLiteral("%1.%2: wrong number of arguments (%3)")
                                      .arg(typeName(), m.name).arg(args.size()),
                                  AutomationError::kBadParamCount);
        return m.method(args);
    }
    if ((k & quint8(CallKind::PropertyGet)) && m.getter) return m.getter(args);
    if ((k & quint8(CallKind::PropertyPut)) && m.setter) {
        if (args.isEmpty())
            throw AutomationError(QStringLiteral("%1.%2: no value to assign").arg(typeName(), m.name),
                                  AutomationError::kBadParamCount);
        // The value is the last argument and the rest is the index: put("Item", v, {3}) arrives as
        // {3, v} and calls the setter with v and {3}.
        VariantList index = args.mid(0, args.size() - 1);
        m.setter(args.last(), index);
        return {};
    }
    // The name exists but not for this kind, as when a property without a setter is assigned.
    throw AutomationError(QStringLiteral("%1.%2 cannot be used that way").arg(typeName(), m.name),
                          AutomationError::kUnknownName);
}

ObjectRegistry& ObjectRegistry::instance() {
    // A function-local static is built once, on first use, even when threads race.
    static ObjectRegistry registry;
    return registry;
}

void ObjectRegistry::add(const QString& progId, Factory factory) {
    QMutexLocker lock(&m_mutex);
    // Re-adding an identifier in any case replaces its factory; m_names keeps the spelling last
    // given, for progIds.
    m_factories.insert(progId.toLower(), std::move(factory));
    m_names.insert(progId.toLower(), progId);
}

void ObjectRegistry::remove(const QString& progId) {
    QMutexLocker lock(&m_mutex);
    m_factories.remove(progId.toLower());
    m_names.remove(progId.toLower());
}

bool ObjectRegistry::contains(const QString& progId) const {
    QMutexLocker lock(&m_mutex);
    return m_factories.contains(progId.toLower());
}

QStringList ObjectRegistry::progIds() const {
    QMutexLocker lock(&m_mutex);
    QStringList ids = m_names.values();
    ids.sort(Qt::CaseInsensitive);
    return ids;
}

DispatchPtr ObjectRegistry::create(const QString& progId) const {
    Factory f;
    {
        QMutexLocker lock(&m_mutex);
        // Only create trims the identifier. The factory is copied out so that it runs after the
        // lock is released.
        f = m_factories.value(progId.trimmed().toLower());
    }
    if (!f) throw AutomationError(QStringLiteral("Invalid class string"), AutomationError::kInvalidClass);
    DispatchPtr obj = f();
    if (!obj) throw AutomationError(QStringLiteral("%1: the object could not be created").arg(progId));
    return obj;
}

void ObjectRegistry::loadLibrary(const QString& path) {
    QString error;
    platform::LibraryHandle lib = platform::loadLibrary(path, &error);
    if (!lib) throw AutomationError(QStringLiteral("Load Library %1 Error! %2").arg(path, error));
    auto fn = reinterpret_cast<QlrpRegisterAutomationObjectsFn>(
        platform::findExport(lib, "QlrpRegisterAutomationObjects"));
    if (!fn)
        throw AutomationError(QStringLiteral("%1 exports no QlrpRegisterAutomationObjects").arg(path));
    // The library's function registers its factories through add on this registry; the handle is
    // never closed.
    fn(*this);
}

}  // namespace qlrp
