/*
 * Exercises the late-bound object layer. Counter registers methods and properties on an
 * AutoObject, and the tests drive them by name through the Dispatch interface. They check the
 * error codes of refused calls, and that ObjectRegistry builds a fresh object for each program
 * identifier. codeOf turns a thrown AutomationError into its code, and its text when asked, so
 * table-driven cases can compare them.
 */
#include "core/automation.h"

#include <gtest/gtest.h>

#include <map>

using qlrp::AutoObject;
using qlrp::AutomationError;
using qlrp::CallKind;
using qlrp::Dispatch;
using qlrp::DispatchPtr;
using qlrp::ObjectRegistry;
using qlrp::Variant;
using qlrp::VariantList;

namespace {

// A counter as the host lends it: a method, a method that writes its argument back,
// a property and an indexed property.
class Counter : public AutoObject {
public:
    Counter() : AutoObject(QStringLiteral("Counter")) {
        // The two trailing numbers are the least and most argument counts, 1 and 2 here, as the
        // failure cases show. A missing second argument reads through value(1) as an empty Variant
        // and adds nothing, so Add(5) on a fresh counter gives 5.
        addMethod("Add", [this](VariantList& a) { return m_value += a[0].toInt64() + a.value(1).toInt64(); }, 1, 2);
        addMethod("NextNumber", [this](VariantList& a) {
            // Writes into the caller's argument list, which is how a by-reference argument gets
            // its value back: m_value 10 becomes 11 and is padded to four digits, giving No0011.
            a[0] = QStringLiteral("No%1").arg(++m_value, 4, 10, QLatin1Char('0'));
            return true;
        }, 1, 1);
        addProperty("Value", [this](const VariantList&) { return Variant(m_value); },
                    [this](const Variant& v, const VariantList&) { m_value = v.toInt64(); });
        // Indexed property: the first index picks the map slot, and an index never written reads
        // as an empty Variant.
        addProperty("Item", [this](const VariantList& i) {
                        const auto it = m_items.find(i.value(0).toInt());
                        return it == m_items.end() ? Variant() : it->second;
                    },
                    [this](const Variant& v, const VariantList& i) { m_items[i.value(0).toInt()] = v; });
        // No setter is given, so Name is read-only and a put on it is refused.
        addProperty("Name", [](const VariantList&) { return Variant("counter"); });
    }
    qint64 m_value = 0;
    std::map<int, Variant> m_items;
};

// Returns 0 when f throws nothing; message is only written when something is thrown.
qint32 codeOf(const std::function<void()>& f, QString* message = nullptr) {
    try {
        f();
    } catch (const AutomationError& e) {
        if (message) *message = e.message();
        return e.code();
    }
    return 0;
}

}  // namespace

TEST(Automation, MethodsPropertiesAndByReferenceArguments) {
    const auto counter = std::make_shared<Counter>();
    // Calls go through the Dispatch base, so they take the same by-name path a script would.
    Dispatch& obj = *counter;

    EXPECT_EQ(obj.callv("Add", 5), Variant(5));
    // Add keeps a running total: 5 after the first call, then 5 + 2 + 3 = 10.
    EXPECT_EQ(obj.callv("ADD", 2, 3), Variant(10));  // names match without regard to case

    VariantList args{Variant()};
    EXPECT_EQ(obj.call("nextnumber", args), Variant(true));
    EXPECT_EQ(args[0], Variant("No0011"));

    obj.put("value", 41);
    EXPECT_EQ(obj.get("VALUE"), Variant(41));
    // A late-bound `obj.Value` asks for method-or-property and gets the property.
    EXPECT_EQ(obj.callv("Value"), Variant(41));

    obj.put("Item", "seven", {7});
    EXPECT_EQ(obj.get("item", {7}), Variant("seven"));
    EXPECT_TRUE(obj.get("item", {8}).isEmpty());
    // Names come back sorted, not in the order they were added, and with the spelling used when
    // they were registered.
    EXPECT_EQ(counter->memberNames(), (QStringList{"Add", "Item", "Name", "NextNumber", "Value"}));
}

TEST(Automation, FailuresCarryTheirCodes) {
    const auto counter = std::make_shared<Counter>();
    const struct {
        const char* name;
        QString member;
        CallKind kind;
        VariantList args;
        qint32 code;
        const char* text;
    } cases[] = {
        {"unknown member", "Subtract", CallKind::MethodOrGet, {1}, AutomationError::kUnknownName,
         "Counter: unknown name \"Subtract\""},
        {"too few arguments", "Add", CallKind::Method, {}, AutomationError::kBadParamCount,
         "Counter.Add: wrong number of arguments (0)"},
        {"too many arguments", "add", CallKind::Method, {1, 2, 3}, AutomationError::kBadParamCount, "(3)"},
        {"read-only property", "Name", CallKind::PropertyPut, {"x"}, AutomationError::kUnknownName, "Counter.Name"},
        {"put without a value", "Value", CallKind::PropertyPut, {}, AutomationError::kBadParamCount, "no value"},
        {"method read as property", "Add", CallKind::PropertyGet, {}, AutomationError::kUnknownName, "Counter.Add"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString message;
        // A fresh copy for each case, since a call can write into its argument list, as NextNumber
        // does.
        VariantList args = c.args;
        EXPECT_EQ(codeOf([&] { counter->invoke(c.member, c.kind, args); }, &message), c.code);
        EXPECT_TRUE(message.contains(QLatin1String(c.text))) << message.toStdString();
    }
    // Every case is refused before any lambda runs, so the total stays 0 even though Add was named
    // twice.
    EXPECT_EQ(counter->m_value, 0);  // nothing ran
}

TEST(ObjectRegistry, CreatesObjectsByProgramIdentifier) {
    ObjectRegistry registry;
    int made = 0;
    // The factory counts its calls so the test can see one call per create.
    registry.add("VantorWorkCenter.Manager", [&]() -> DispatchPtr {
        ++made;
        return std::make_shared<Counter>();
    });
    registry.add("Broken.Factory", [] { return DispatchPtr(); });

    const DispatchPtr a = registry.create("vantorworkcenter.MANAGER");
    // Lookup ignores case and surrounding blanks.
    const DispatchPtr b = registry.create(" VantorWorkCenter.Manager ");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);  // a new object each time, as CreateOleObject makes one
    EXPECT_EQ(made, 2);
    EXPECT_EQ(a->typeName(), QStringLiteral("Counter"));
    EXPECT_TRUE(registry.contains("VANTORWORKCENTER.MANAGER"));
    // Identifiers keep their registered spelling and are listed sorted: Broken.Factory was added
    // second but comes first.
    EXPECT_EQ(registry.progIds(), (QStringList{"Broken.Factory", "VantorWorkCenter.Manager"}));

    QString message;
    EXPECT_EQ(codeOf([&] { registry.create("InternetExplorer.Application"); }, &message),
              AutomationError::kInvalidClass);
    EXPECT_EQ(message, QStringLiteral("Invalid class string"));
    // A factory that yields a null pointer is reported as a generic failure whose text names the
    // identifier.
    EXPECT_EQ(codeOf([&] { registry.create("Broken.Factory"); }, &message), AutomationError::kGeneric);
    EXPECT_TRUE(message.contains("Broken.Factory")) << message.toStdString();

    registry.remove("vantorworkcenter.manager");
    // remove also matches without regard to case; afterwards the identifier is unknown again.
    EXPECT_EQ(codeOf([&] { registry.create("VantorWorkCenter.Manager"); }), AutomationError::kInvalidClass);
}
