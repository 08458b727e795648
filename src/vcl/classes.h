#pragma once

// The component model: components with a name and an owner, handlers with identity
// assignable by name, string lists and collections that forms and language files reach
// through properties, and the class registry that form descriptions create components
// from.

#include "core/export.h"
#include "core/exception.h"
#include "core/method.h"
#include "core/variant.h"
#include "vcl/vcltypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

QLRP_INTERFACE_BEGIN

// The published properties every component has; component classes list them in their
// class body, so Name and Tag are found by name on every one of them.
#define VCL_COMPONENT_PROPERTIES                               \
    Q_PROPERTY(QString Name READ GetName WRITE SetName)        \
    Q_PROPERTY(int Tag READ GetTag WRITE SetTag)

// An event property of one class: the handler is kept by the component part, readable
// and replaceable by name. Leaves the class body in its public section.
#define VCL_EVENT(EventName)                                                        \
    Q_PROPERTY(qlrp::Method EventName READ Get##EventName WRITE Set##EventName)     \
public:                                                                             \
    qlrp::Method Get##EventName() const { return this->Event(#EventName); }         \
    void Set##EventName(const qlrp::Method& handler) { this->SetEvent(#EventName, handler); }

namespace qlrp::vcl {

class Control;
class WinControl;

// A form description or a component operation that cannot be carried out: an unknown
// class, a duplicate name, a malformed description. The text names the line when there
// is one.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// ---- Window messages ----------------------------------------------------------------------
// A message as SendMessage and PostMessage carry it. Controls travel in `Control` (the
// original put them into the long parameter).
struct TMessage {
    int Msg = 0;
    int WParam = 0;
    qintptr LParam = 0;
    QPointer<QObject> Control;
    qintptr Result = 0;
};

// ---- Components -------------------------------------------------------------------------

// The part every component shares, whatever Qt class it is built on: a name (the
// objectName), an owner that lists it and destroys it, single assignable event handlers
// and the handlers a component publishes by name. Component classes inherit it next to
// their Qt base; AsComponent() finds it again from a QObject*.
class Component {
public:
    Component(QObject* self, QObject* owner);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    QObject* self() const { return m_self; }
    // The control this component is, or null; cheaper than a dynamic_cast, and asked
    // for every widget an event or a layout passes.
    virtual Control* ControlPart() { return nullptr; }
    virtual WinControl* WinControlPart() { return nullptr; }

    QString GetName() const;
    // Names are unique among the components of one owner, without regard to case; a
    // clash or a name that is not an identifier raises EComponentError.
    void SetName(const QString& name);
    int GetTag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    QObject* Owner() const { return m_owner.data(); }
    int ComponentCount() const;
    // The owned components in creation order; nullptr outside the range.
    QObject* Components(int index) const;
    int ComponentIndex() const;
    // An owned component by name, without regard to case; nullptr when there is none.
    QObject* FindComponent(const QString& name) const;
    template <class T>
    T* FindComponent(const QString& name) const {
        return qobject_cast<T*>(FindComponent(name));
    }
    // Takes `component` over from its present owner. The owner destroys what it owns.
    void InsertComponent(QObject* component);
    void RemoveComponent(QObject* component);

    // ---- Events. Each is one handler (or none), compared by identity.
    qlrp::Method Event(const char* name) const;
    void SetEvent(const char* name, const qlrp::Method& handler);
    // Calls the handler with this component as sender; false when none is assigned.
    bool Fire(const char* name, VariantList& params) const;
    bool Fire(const char* name) const;
    // Whether a handler is assigned: callers that fire often build the parameters only
    // when someone listens.
    bool HasEvent(const char* name) const;

    // ---- Handlers published by name, as forms publish theirs for their descriptions
    // and for look-ups such as "ViewIcon" + "Execute". A later registration of a name
    // replaces an earlier one, so a descendant's handler overrides its ancestor's.
    void PublishMethod(const QString& name, const qlrp::Method& handler);
    template <class T>
    void PublishMethod(const QString& name, void (T::*fn)(QObject* sender)) {
        T* obj = static_cast<T*>(this);
        PublishMethod(name, qlrp::Method([obj, fn](QObject* s, VariantList&) { (obj->*fn)(s); }, obj));
    }
    template <class T>
    void PublishMethod(const QString& name, void (T::*fn)(QObject* sender, VariantList& params)) {
        T* obj = static_cast<T*>(this);
        PublishMethod(name, qlrp::Method([obj, fn](QObject* s, VariantList& p) { (obj->*fn)(s, p); }, obj));
    }
    // The published handler of that name (without regard to case); unassigned if none.
    // Two look-ups of one name give equal handlers.
    qlrp::Method MethodAddress(const QString& name) const;
    // The name a published handler is known by; empty when it is not one of ours.
    QString MethodName(const qlrp::Method& handler) const;

    // ---- Life cycle. Loading is set while a description is read into the component;
    // Loaded() runs once reading has finished, for every component read.
    bool IsLoading() const { return m_loading; }
    void SetLoading(bool loading) { m_loading = loading; }
    virtual void Loaded() {}
    // Runs before an owner destroys the component, while all of it still exists (a form
    // fires OnDestroy here).
    virtual void BeforeDestruction() {}
    // Runs after SetEvent assigned or cleared the handler of `name`: a component that
    // forwards its parts' events can listen to a part only while someone listens to it.
    virtual void EventAssigned(const char* name) { Q_UNUSED(name); }
    bool IsDestroying() const { return m_destroying; }
    // Places the component in the one a description nests it in (a control in its
    // parent, a sheet in its page control, a menu item in its menu); false when it
    // cannot stand there.
    virtual bool SetParentComponent(QObject* parent) { return parent == nullptr; }

    // Window messages sent or posted to this component. Forms answer the close, repaint
    // and lookup messages; descendants override this for other message numbers and pass
    // what they do not handle to the inherited version.
    virtual void WndProc(TMessage& message) { DefaultHandler(message); }
    virtual void DefaultHandler(TMessage&) {}

protected:
    // Destroys the owned components, last created first.
    void DestroyComponents();

private:
    QObject* m_self;
    QPointer<QObject> m_owner;
    QList<QPointer<QObject>> m_components;
    // The owned components by case-folded name, the first of each name, so that looking a
    // name up (as reading a description does for every component) need not compare it
    // with every name; made when first needed, kept up as components come and are named,
    // dropped when one goes or is renamed.
    mutable QHash<QString, QPointer<QObject>> m_byName;
    mutable bool m_byNameValid = false;
    // A few per component, looked up for every event fired: a short list compared by
    // name is quicker than hashing the name each time.
    QList<std::pair<QByteArray, qlrp::Method>> m_events;
    const qlrp::Method* findEvent(const char* name) const;
    QHash<QString, qlrp::Method> m_published;  // by lower-case name
    int m_tag = 0;
    bool m_loading = false;
    bool m_destroying = false;
};

// The component part of an object; nullptr for objects that are no components and for
// components already being destroyed.
Component* AsComponent(const QObject* object);
// The owner chain's top: the form (or other root) a component ultimately belongs to.
QObject* RootOwner(const QObject* object);

// Event parameters that are objects (a list item, a column, a control) travel as
// Variants of the dispatch kind; these wrap and unwrap them. The wrapper of one object is
// the same while the object lives, so two such Variants compare equal.
Variant ObjectVariant(QObject* object);
QObject* VariantObject(const Variant& value);

}  // namespace qlrp::vcl

// ---- Persistent objects --------------------------------------------------------------
// Like the components, these keep their original class names (className() gives
// "TStrings", "TFont"), as code that asks for a string list or a font by class expects.

class TPersistent : public QObject {
    Q_OBJECT
public:
    explicit TPersistent(QObject* parent = nullptr) : QObject(parent) {}
    // Copies the value of `source` when it is of a kind this object understands; false
    // otherwise.
    virtual bool Assign(const QObject* source);
};

// A list of texts, as string-list properties (Items, Lines) hold them. Concrete lists
// either keep their own texts (TStringList) or stand for the texts of a control, so
// that changing a line of a combo box's Items changes the combo box.
class TStrings : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString CommaText READ CommaText WRITE SetCommaText)
public:
    explicit TStrings(QObject* parent = nullptr) : TPersistent(parent) {}

    virtual int Count() const = 0;
    // Line `index`; an index outside the list gives the empty text.
    Q_INVOKABLE QString Strings(int index) const;
    // Replaces line `index`; an index outside the list changes nothing and gives false.
    Q_INVOKABLE bool SetStrings(int index, const QString& text);
    Q_INVOKABLE int Add(const QString& text);
    Q_INVOKABLE bool Insert(int index, const QString& text);
    Q_INVOKABLE bool Delete(int index);
    Q_INVOKABLE void Clear();
    // The first line equal to `text` without regard to case, or -1.
    Q_INVOKABLE int IndexOf(const QString& text) const;

    // Every line followed by CR LF, as the original joins them.
    QString Text() const;
    // Lines separated by CR LF, LF or CR.
    void SetText(const QString& text);
    QString CommaText() const;
    void SetCommaText(const QString& text);
    QStringList ToStringList() const;
    void SetStringList(const QStringList& lines);
    void AddStrings(const QStringList& lines);

    // "name=value" lines.
    QString Names(int index) const;
    QString Values(const QString& name) const;
    void SetValues(const QString& name, const QString& value);
    int IndexOfName(const QString& name) const;

    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return m_updateCount > 0; }

    bool Assign(const QObject* source) override;

signals:
    // After every change, unless an update bracket is open (then once when it closes).
    void Changed();

protected:
    virtual QString Get(int index) const = 0;
    virtual void Put(int index, const QString& text) = 0;
    virtual void InsertItem(int index, const QString& text) = 0;
    virtual void DeleteItem(int index) = 0;
    virtual void ClearItems();
    // Whole-list replacement; lists that stand for a control redraw once.
    virtual void ReplaceAll(const QStringList& lines);
    void NotifyChanged();
    // Runs right after Changed is emitted (last: it may destroy the list), for lists
    // whose owner follows them without a connection per list.
    virtual void AfterChange() {}

private:
    int m_updateCount = 0;
    bool m_changedInUpdate = false;
};

// A string list that keeps its texts itself.
class TStringList : public TStrings {
    Q_OBJECT
    Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)
    Q_PROPERTY(bool CaseSensitive READ CaseSensitive WRITE SetCaseSensitive)
public:
    explicit TStringList(QObject* parent = nullptr) : TStrings(parent) {}
    explicit TStringList(const QStringList& lines, QObject* parent = nullptr);

    int Count() const override { return int(m_lines.size()); }
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool value) { m_caseSensitive = value; }
    void Sort();

protected:
    QString Get(int index) const override { return m_lines.at(index); }
    void Put(int index, const QString& text) override;
    void InsertItem(int index, const QString& text) override;
    void DeleteItem(int index) override { m_lines.removeAt(index); }
    void ClearItems() override { m_lines.clear(); }
    void ReplaceAll(const QStringList& lines) override;

private:
    int SortedPosition(const QString& text) const;
    QStringList m_lines;
    bool m_sorted = false;
    bool m_caseSensitive = false;
};

// ---- Collections ------------------------------------------------------------------------
// Collections and item lists (list-view columns and items) share one protocol that
// generic code (language files, form descriptions) relies on: a Count property and the
// invokable Items(int) -> QObject* and Add() -> QObject*.

class TCollection;

class TCollectionItem : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Index READ Index WRITE SetIndex)
public:
    explicit TCollectionItem(TCollection* collection);
    TCollection* Collection() const { return m_collection; }
    int Index() const;
    void SetIndex(int index);

protected:
    // Tells the collection (and through it the control) that this item changed.
    void Changed();

private:
    TCollection* m_collection;
};

class TCollection : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
public:
    explicit TCollection(QObject* parent = nullptr) : TPersistent(parent) {}
    ~TCollection() override;

    int Count() const { return int(m_items.size()); }
    Q_INVOKABLE QObject* Items(int index) const;
    Q_INVOKABLE QObject* Add();
    TCollectionItem* Item(int index) const;
    TCollectionItem* Insert(int index);
    bool Delete(int index);
    void Clear();
    int IndexOf(const TCollectionItem* item) const { return int(m_items.indexOf(const_cast<TCollectionItem*>(item))); }
    void Move(int from, int to);
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();

signals:
    // An item was added, removed, moved or changed; `item` is null for the whole list.
    void Changed(QObject* item);

protected:
    virtual TCollectionItem* CreateItem() = 0;
    friend class TCollectionItem;
    void ItemChanged(TCollectionItem* item);

private:
    QList<TCollectionItem*> m_items;
    int m_updateCount = 0;
};

namespace qlrp::vcl {

// The persistent classes live outside the namespace for their class names; code of the
// layer's users may still name them through it.
using ::TCollection;
using ::TCollectionItem;
using ::TPersistent;
using ::TStringList;
using ::TStrings;

// ---- Class registry ---------------------------------------------------------------------
// Form descriptions create components by class name ("TEdit" -> a new TEdit owned by the
// form). Stock classes are registered by the layer itself; other libraries register
// theirs (RegisterClass<TSelectPanel>()).
using ComponentFactory = std::function<QObject*(QObject* owner)>;

void RegisterClass(const QMetaObject* metaObject, ComponentFactory factory);
template <class T>
void RegisterClass() {
    RegisterClass(&T::staticMetaObject, [](QObject* owner) -> QObject* { return new T(owner); });
}
// The registered class of that name (without regard to case), or nullptr.
const QMetaObject* FindClass(const QString& className);
// A new component of that class owned by `owner`; nullptr for an unknown class.
QObject* CreateComponent(const QString& className, QObject* owner);
// As CreateComponent, for a reader that goes on to read a description into the new
// component and then calls its Loaded(). While its constructor runs, CreatingForReader()
// is true: the constructor may leave to Loaded() what the description is about to decide.
QObject* CreateComponentForReader(const QString& className, QObject* owner);
bool CreatingForReader();

}  // namespace qlrp::vcl

QLRP_INTERFACE_END
