/*
 * Gives QObjects a Component side, found through a global registry, with owners that hold their
 * components in order. Each owner keeps a lazily rebuilt, case-insensitive name index, and each
 * component stores named events and published methods. Objects cross into late-bound automation as
 * Variants through cached dispatches that read and write Qt properties by name. TStrings builds
 * its list operations on a few virtual primitives, with change notices batched by
 * BeginUpdate/EndUpdate. TStringList keeps its lines in an optionally sorted QStringList.
 * TCollection owns its items, and a class registry makes components from class names.
 */
#include "vcl/classes.h"

#include "core/automation.h"

#include <QMetaProperty>

#include <algorithm>
#include <memory>
#include <utility>

namespace qlrp::vcl {

namespace {

// Maps each QObject to its Component part, so AsComponent works for any class that mixes Component
// into a QObject. The constructor adds entries and the destructor drops them.
QHash<const QObject*, Component*>& componentRegistry() {
    static QHash<const QObject*, Component*> registry;
    return registry;
}

// A name must be a letter or underscore followed by letters, digits or underscores, in ASCII only.
// For example, "Button1" passes, while "1Button" and "Über" fail.
bool isValidIdent(const QString& name) {
    if (name.isEmpty()) return true;  // an unnamed component is allowed
    auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    if (!letter(name.front().unicode())) return false;
    for (QChar c : name)
        if (!letter(c.unicode()) && !(c.unicode() >= u'0' && c.unicode() <= u'9')) return false;
    return true;
}

}  // namespace

// ---- Component --------------------------------------------------------------------------

Component::Component(QObject* self, QObject* owner) : m_self(self) {
    componentRegistry().insert(self, this);
    // A component without a window of its own lives as long as its owner, as Qt sees it
    // too; controls get their Qt parent from their parent control instead.
    if (owner && !self->isWidgetType() && !self->parent()) self->setParent(owner);
    // InsertComponent takes the object off any previous owner and appends it to this owner's list.
    if (Component* o = AsComponent(owner)) o->InsertComponent(self);
}

Component::~Component() {
    m_destroying = true;
    componentRegistry().remove(m_self);
    // Owned components are destroyed, last first, before this one leaves its owner's list.
    DestroyComponents();
    if (Component* o = AsComponent(m_owner.data())) o->RemoveComponent(m_self);
}

QString Component::GetName() const { return m_self->objectName(); }

// Setting the same name again does nothing. An invalid name, or one another sibling already has
// (case-insensitively), throws EComponentError and keeps the old name.
void Component::SetName(const QString& name) {
    if (name == m_self->objectName()) return;
    if (!isValidIdent(name))
        throw EComponentError(QStringLiteral("\"%1\" is not a valid component name").arg(name).toStdString());
    Component* o = AsComponent(m_owner.data());
    if (o) {
        QObject* other = o->FindComponent(name);
        if (other && other != m_self && !name.isEmpty())
            throw EComponentError(
                QStringLiteral("A component named %1 already exists").arg(name).toStdString());
    }
    const bool wasNamed = !m_self->objectName().isEmpty();
    m_self->setObjectName(name);
    // The index is edited only while it is valid; an invalid index is rebuilt at the next
    // FindComponent anyway.
    if (o && o->m_byNameValid) {
        // A first name joins the owner's index; a new name for a named one rebuilds it.
        if (wasNamed) o->m_byNameValid = false;
        else if (!name.isEmpty() && !o->m_byName.contains(name.toCaseFolded())) o->m_byName.insert(name.toCaseFolded(), m_self);
    }
}

int Component::ComponentCount() const { return int(m_components.size()); }

// An out-of-range index gives nullptr, and so does an entry whose object is gone, through its
// QPointer.
QObject* Component::Components(int index) const {
    if (index < 0 || index >= m_components.size()) return nullptr;
    return m_components.at(index).data();
}

int Component::ComponentIndex() const {
    if (Component* o = AsComponent(m_owner.data())) return int(o->m_components.indexOf(m_self));
    return -1;
}

// Components are named through SetName (the Name property, the reader), which keeps the
// owner's index; a name found there is checked against the component's own.
QObject* Component::FindComponent(const QString& name) const {
    // Empty names never match, because any number of components may be unnamed.
    if (name.isEmpty()) return nullptr;
    // When rebuilding, the first component with a given case-folded name wins, which agrees with
    // the duplicate check in SetName.
    if (!m_byNameValid) {
        m_byName.clear();
        for (const auto& c : m_components) {
            if (!c) continue;
            const QString n = c->objectName();
            if (!n.isEmpty() && !m_byName.contains(n.toCaseFolded())) m_byName.insert(n.toCaseFolded(), c);
        }
        m_byNameValid = true;
    }
    const auto it = m_byName.constFind(name.toCaseFolded());
    if (it == m_byName.constEnd()) return nullptr;
    // A hit counts only if the object still exists and still has that name. A component renamed by
    // setObjectName directly, not through SetName, fails this check.
    if (QObject* c = it->data(); c && c->objectName().compare(name, Qt::CaseInsensitive) == 0) return c;
    // Gone or renamed behind our back: look through them all, and index afresh next time.
    m_byNameValid = false;
    for (const auto& c : m_components) {
        if (c && c->objectName().compare(name, Qt::CaseInsensitive) == 0) return c.data();
    }
    return nullptr;
}

void Component::InsertComponent(QObject* component) {
    // Null, itself, objects that are not components and ones already owned here are ignored, so
    // the list never holds duplicates.
    if (!component || component == m_self) return;
    Component* c = AsComponent(component);
    if (!c) return;
    if (c->m_owner == m_self) return;
    if (Component* old = AsComponent(c->m_owner.data())) old->RemoveComponent(component);
    c->m_owner = m_self;
    m_components.append(component);
    if (m_byNameValid) {
        const QString n = component->objectName();
        if (!n.isEmpty() && !m_byName.contains(n.toCaseFolded())) m_byName.insert(n.toCaseFolded(), component);
    }
}

void Component::RemoveComponent(QObject* component) {
    const qsizetype i = m_components.indexOf(component);
    if (i < 0) return;
    m_components.removeAt(i);
    // Removal invalidates the index instead of editing it.
    m_byNameValid = false;
    if (Component* c = AsComponent(component)) {
        if (c->m_owner == m_self) c->m_owner = nullptr;
    }
}

// Components are taken from the end. BeforeDestruction may delete the component itself, and the
// QPointer notices that before the delete.
void Component::DestroyComponents() {
    m_byNameValid = false;
    while (!m_components.isEmpty()) {
        QPointer<QObject> last = m_components.takeLast();
        if (!last) continue;
        if (Component* c = AsComponent(last.data())) {
            c->BeforeDestruction();
            if (!last) continue;
            // The owner is cleared first, so the child's destructor does not try to remove itself
            // from a list it has already left.
            c->m_owner = nullptr;
        }
        delete last.data();
    }
}

// Events sit in a plain list searched linearly, matching the name's bytes exactly, so case
// matters.
const qlrp::Method* Component::findEvent(const char* name) const {
    if (m_events.isEmpty()) return nullptr;
    const qsizetype n = qsizetype(qstrlen(name));
    for (const auto& [key, handler] : m_events) {
        if (key.size() == n && memcmp(key.constData(), name, size_t(n)) == 0) return &handler;
    }
    return nullptr;
}

qlrp::Method Component::Event(const char* name) const {
    const qlrp::Method* h = findEvent(name);
    return h ? *h : qlrp::Method();
}

// An unassigned handler removes an existing entry and is otherwise ignored. EventAssigned follows
// every replace, remove or add, but not an ignored clear.
void Component::SetEvent(const char* name, const qlrp::Method& handler) {
    for (qsizetype i = 0; i < m_events.size(); ++i) {
        if (m_events.at(i).first != name) continue;
        if (handler.isAssigned()) m_events[i].second = handler;
        else m_events.removeAt(i);
        EventAssigned(name);
        return;
    }
    if (!handler.isAssigned()) return;
    m_events.append({QByteArray(name), handler});
    EventAssigned(name);
}

// Returns whether a handler was found and run.
bool Component::Fire(const char* name, VariantList& params) const {
    const qlrp::Method* h = findEvent(name);
    if (!h || !h->isAssigned()) return false;
    // A copy: the handler may replace itself (or destroy us) while it runs.
    const qlrp::Method handler = *h;
    handler(m_self, params);
    return true;
}

bool Component::HasEvent(const char* name) const { return findEvent(name) != nullptr; }

bool Component::Fire(const char* name) const {
    VariantList none;
    return Fire(name, none);
}

void Component::PublishMethod(const QString& name, const qlrp::Method& handler) {
    // Names are stored lower-cased, and MethodAddress trims and lower-cases its argument, so
    // lookup ignores case and surrounding blanks.
    m_published.insert(name.toLower(), handler);
}

qlrp::Method Component::MethodAddress(const QString& name) const {
    return m_published.value(name.trimmed().toLower());
}

// Reverse lookup compares against every entry. It gives the stored lower-case name, or an empty
// string when none matches.
QString Component::MethodName(const qlrp::Method& handler) const {
    for (auto it = m_published.cbegin(); it != m_published.cend(); ++it) {
        if (it.value() == handler) return it.key();
    }
    return {};
}

Component* AsComponent(const QObject* object) {
    if (!object) return nullptr;
    return componentRegistry().value(object, nullptr);
}

// Follows owners to the top. The guard stops after 1000 steps in case owners form a cycle.
QObject* RootOwner(const QObject* object) {
    QObject* cur = const_cast<QObject*>(object);
    int guard = 0;
    while (Component* c = AsComponent(cur)) {
        if (!c->Owner() || ++guard > 1000) break;
        cur = c->Owner();
    }
    return cur;
}

// ---- Objects as Variants ------------------------------------------------------------------

namespace {

// Turns an automation Variant into a QVariant for property writes. Dates become plain doubles and
// objects their QObject. Empty and null become an invalid QVariant, and anything else text.
QVariant fromVariant(const Variant& v) {
    switch (v.type()) {
    case VarType::Bool: return v.toBool();
    case VarType::Int: return v.toInt64();
    case VarType::Double: case VarType::Date: return v.toDouble();
    case VarType::Dispatch: return QVariant::fromValue(VariantObject(v));
    case VarType::Empty: case VarType::Null: return {};
    default: return v.toString();
    }
}

// The reverse, for property reads. Integer kinds and enums become 64-bit integers, object pointers
// become dispatch Variants, and anything else is read as text.
Variant toVariant(const QVariant& q) {
    if (!q.isValid()) return Variant();
    switch (q.metaType().id()) {
    case QMetaType::Bool: return Variant(q.toBool());
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::Char: case QMetaType::UChar:
        return Variant(q.toLongLong());
    case QMetaType::Double: case QMetaType::Float: return Variant(q.toDouble());
    case QMetaType::QObjectStar: return ObjectVariant(q.value<QObject*>());
    default: break;
    }
    if (q.metaType().flags() & QMetaType::IsEnumeration) return Variant(q.toLongLong());
    if (q.canConvert<QObject*>()) return ObjectVariant(q.value<QObject*>());
    return Variant(q.toString());
}

// An object reached late-bound: its published properties read and written by name.
class ObjectDispatch : public Dispatch {
public:
    explicit ObjectDispatch(QObject* o) : object(o) {}
    QPointer<QObject> object;

    Variant invoke(const QString& member, CallKind kind, VariantList& args) override {
        if (!object) throw AutomationError(QStringLiteral("the object no longer exists"), AutomationError::kDisconnected);
        const QMetaObject* mo = object->metaObject();
        // Searches from the most derived property down, so a subclass's property hides a base one
        // with the same name. Names match case-insensitively.
        for (int i = mo->propertyCount() - 1; i >= 0; --i) {
            const QMetaProperty p = mo->property(i);
            if (member.compare(QLatin1String(p.name()), Qt::CaseInsensitive) != 0) continue;
            if (kind == CallKind::PropertyPut) {
                // A put writes the last argument. A missing argument or a failed write counts as a
                // type mismatch.
                if (args.isEmpty() || !p.write(object, fromVariant(args.last())))
                    throw AutomationError(QStringLiteral("cannot set %1").arg(member), AutomationError::kTypeMismatch);
                return Variant();
            }
            return toVariant(p.read(object));
        }
        throw AutomationError(QStringLiteral("unknown member %1").arg(member), AutomationError::kUnknownName);
    }
    QString typeName() const override {
        return object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("(destroyed)");
    }
};

QHash<const QObject*, std::weak_ptr<Dispatch>>& dispatchCache() {
    static QHash<const QObject*, std::weak_ptr<Dispatch>> cache;
    return cache;
}

}  // namespace

Variant ObjectVariant(QObject* object) {
    if (!object) return Variant::null();
    auto& cache = dispatchCache();
    if (auto it = cache.find(object); it != cache.end()) {
        // A destroyed object's dispatch stays with those who hold it; an object made
        // later at the same address gets one of its own.
        if (DispatchPtr d = it->lock(); d && static_cast<ObjectDispatch*>(d.get())->object == object) return Variant(d);
    }
    // No connection to each object's destruction (events of list rows pass thousands of
    // short-lived objects here): entries nobody holds any more are dropped in bulk.
    static qsizetype pruneAt = 1024;
    // Pruning drops entries nobody holds, and the next threshold is twice the survivors, never
    // below 1024. For example, 700 survivors move the next prune to 1400.
    if (cache.size() >= pruneAt) {
        cache.removeIf([](const auto& entry) { return entry.value().expired(); });
        pruneAt = std::max<qsizetype>(1024, cache.size() * 2);
    }
    auto d = std::make_shared<ObjectDispatch>(object);
    cache.insert(object, d);
    return Variant(DispatchPtr(d));
}

QObject* VariantObject(const Variant& value) {
    if (value.type() != VarType::Dispatch) return nullptr;
    // Only Variants made by ObjectVariant give an object. Other dispatches, and a dispatch whose
    // object is destroyed, give nullptr.
    auto d = std::dynamic_pointer_cast<ObjectDispatch>(value.toDispatch());
    return d ? d->object.data() : nullptr;
}

}  // namespace qlrp::vcl

// ---- TPersistent, TStrings ---------------------------------------------------------------

bool TPersistent::Assign(const QObject*) { return false; }

// An out-of-range read gives an empty string, not an error.
QString TStrings::Strings(int index) const {
    if (index < 0 || index >= Count()) return {};
    return Get(index);
}

// Writes and notifies only in range, and returns whether it did.
bool TStrings::SetStrings(int index, const QString& text) {
    if (index < 0 || index >= Count()) return false;
    Put(index, text);
    NotifyChanged();
    return true;
}

int TStrings::Add(const QString& text) {
    const int n = Count();
    InsertItem(n, text);
    NotifyChanged();
    // A sorted list puts the text where it belongs.
    return Get(n) == text ? n : IndexOf(text);
}

bool TStrings::Insert(int index, const QString& text) {
    if (index < 0 || index > Count()) return false;
    InsertItem(index, text);
    NotifyChanged();
    return true;
}

bool TStrings::Delete(int index) {
    if (index < 0 || index >= Count()) return false;
    DeleteItem(index);
    NotifyChanged();
    return true;
}

void TStrings::Clear() {
    // Clearing an empty list sends no change notice.
    if (Count() == 0) return;
    ClearItems();
    NotifyChanged();
}

// The default clear deletes from the end, one item at a time.
void TStrings::ClearItems() {
    for (int i = Count() - 1; i >= 0; --i) DeleteItem(i);
}

// Neither ReplaceAll nor ClearItems notifies. SetStringList sends one notice after it.
void TStrings::ReplaceAll(const QStringList& lines) {
    ClearItems();
    for (int i = 0; i < lines.size(); ++i) InsertItem(i, lines.at(i));
}

// Case-insensitive, first match, -1 when there is none.
int TStrings::IndexOf(const QString& text) const {
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        if (Get(i).compare(text, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// Every line, the last included, ends in CR LF. {"a","b"} gives "a\r\nb\r\n", and an empty list
// gives an empty string.
QString TStrings::Text() const {
    QString out;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        out += Get(i);
        out += QLatin1String("\r\n");
    }
    return out;
}

namespace {
// CR, LF and CR LF each end a line, and a trailing break adds no empty line. "a\r\nb\n" gives
// {"a","b"}, while "a\n\nb" gives {"a","","b"}.
QStringList splitLines(const QString& text) {
    QStringList lines;
    QString cur;
    bool pending = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(cur);
            cur.clear();
            pending = false;
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        } else {
            cur += c;
            pending = true;
        }
    }
    if (pending) lines.append(cur);
    return lines;
}
}  // namespace

void TStrings::SetText(const QString& text) { SetStringList(splitLines(text)); }

QString TStrings::CommaText() const {
    QStringList parts;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        QString s = Get(i);
        // Any char at or below space, a comma or a quote makes an item quoted, with inner quotes
        // doubled. An empty item is quoted only when there are several. For example, {"a
        // b","x\"y"} gives "a b","x""y" with the quotes shown.
        bool quote = s.isEmpty() && n > 1;
        for (QChar c : s) {
            if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"')) quote = true;
        }
        if (quote) s = QLatin1Char('"') + s.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
        parts.append(s);
    }
    return parts.join(QLatin1Char(','));
}

// Quoted items keep commas and blanks, and read a doubled quote as one quote. Unquoted items end
// at a comma or at any char at or below space, so `a b` gives two items. Blanks around items and
// one comma between them are skipped, so ` a , "b,c" ` gives {"a","b,c"}.
void TStrings::SetCommaText(const QString& text) {
    QStringList items;
    qsizetype p = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] { while (p < n && text.at(p).unicode() >= 1 && text.at(p).unicode() <= ' ') ++p; };
    skipBlanks();
    while (p < n) {
        QString s;
        if (text.at(p) == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text.at(p) == QLatin1Char('"')) {
                    if (p + 1 < n && text.at(p + 1) == QLatin1Char('"')) {
                        s += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text.at(p++);
            }
        } else {
            while (p < n && text.at(p).unicode() > ' ' && text.at(p) != QLatin1Char(',')) s += text.at(p++);
        }
        items.append(s);
        skipBlanks();
        if (p < n && text.at(p) == QLatin1Char(',')) {
            ++p;
            skipBlanks();
        }
    }
    SetStringList(items);
}

QStringList TStrings::ToStringList() const {
    QStringList out;
    const int n = Count();
    out.reserve(n);
    for (int i = 0; i < n; ++i) out.append(Get(i));
    return out;
}

void TStrings::SetStringList(const QStringList& lines) {
    ReplaceAll(lines);
    NotifyChanged();
}

void TStrings::AddStrings(const QStringList& lines) {
    BeginUpdate();
    // Each line is appended through InsertItem, with one notice for the whole batch.
    for (const QString& s : lines) InsertItem(Count(), s);
    NotifyChanged();
    EndUpdate();
}

QString TStrings::Names(int index) const {
    const QString s = Strings(index);
    // The name is the text before the first '='. It is empty when there is no '='.
    const qsizetype eq = s.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : s.left(eq);
}

int TStrings::IndexOfName(const QString& name) const {
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        const QString s = Get(i);
        const qsizetype eq = s.indexOf(QLatin1Char('='));
        // Lines without '=' never match, and names compare case-insensitively.
        if (eq >= 0 && QStringView(s).left(eq).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString TStrings::Values(const QString& name) const {
    const int i = IndexOfName(name);
    if (i < 0) return {};
    const QString s = Get(i);
    return s.mid(s.indexOf(QLatin1Char('=')) + 1);
}

// An empty value deletes the pair; otherwise the pair is added or replaced, through the notifying
// methods. The name is written as passed, so replacing can change its case.
void TStrings::SetValues(const QString& name, const QString& value) {
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0) Delete(i);
    } else if (i < 0) {
        Add(name + QLatin1Char('=') + value);
    } else {
        SetStrings(i, name + QLatin1Char('=') + value);
    }
}

void TStrings::BeginUpdate() { ++m_updateCount; }

// Nested calls count up and down, and an EndUpdate without a BeginUpdate is ignored. Only the
// outermost one sends the deferred notice, and only if something changed.
void TStrings::EndUpdate() {
    if (m_updateCount == 0) return;
    if (--m_updateCount == 0 && m_changedInUpdate) {
        m_changedInUpdate = false;
        emit Changed();
        AfterChange();
    }
}

void TStrings::NotifyChanged() {
    if (m_updateCount > 0) {
        m_changedInUpdate = true;
        return;
    }
    emit Changed();
    AfterChange();
}

bool TStrings::Assign(const QObject* source) {
    if (const auto* s = qobject_cast<const TStrings*>(source)) {
        // Assigning a list to itself does nothing but still reports success.
        if (s != this) SetStringList(s->ToStringList());
        return true;
    }
    return false;
}

TStringList::TStringList(const QStringList& lines, QObject* parent) : TStrings(parent), m_lines(lines) {}

void TStringList::SetSorted(bool sorted) {
    if (sorted == m_sorted) return;
    m_sorted = sorted;
    // Switching sorting on sorts at once. Switching it off keeps the present order.
    if (sorted) Sort();
}

void TStringList::Sort() {
    const auto cs = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The stable sort keeps equal items, such as "a" and "A" when comparing case-insensitively, in
    // their present order.
    std::stable_sort(m_lines.begin(), m_lines.end(),
                     [cs](const QString& a, const QString& b) { return a.compare(b, cs) < 0; });
    NotifyChanged();
}

int TStringList::SortedPosition(const QString& text) const {
    const auto cs = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // upper_bound places a new item after equal ones. Inserting "b" into {"a","b","c"} gives
    // position 2.
    auto it = std::upper_bound(m_lines.begin(), m_lines.end(), text,
                               [cs](const QString& a, const QString& b) { return a.compare(b, cs) < 0; });
    return int(it - m_lines.begin());
}

void TStringList::Put(int index, const QString& text) {
    // In a sorted list a replaced line moves to its sorted place, so it may end at another index.
    if (m_sorted) {
        m_lines.removeAt(index);
        m_lines.insert(SortedPosition(text), text);
    } else {
        m_lines[index] = text;
    }
}

void TStringList::InsertItem(int index, const QString& text) {
    // The requested index is ignored while the list is sorted.
    m_lines.insert(m_sorted ? SortedPosition(text) : index, text);
}

void TStringList::ReplaceAll(const QStringList& lines) {
    m_lines = lines;
    if (m_sorted) {
        const auto cs = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        std::stable_sort(m_lines.begin(), m_lines.end(),
                         [cs](const QString& a, const QString& b) { return a.compare(b, cs) < 0; });
    }
}

// ---- Collections --------------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection) : TPersistent(collection), m_collection(collection) {}

int TCollectionItem::Index() const { return m_collection ? m_collection->IndexOf(this) : -1; }

void TCollectionItem::SetIndex(int index) {
    if (m_collection) m_collection->Move(Index(), index);
}

void TCollectionItem::Changed() {
    if (m_collection) m_collection->ItemChanged(this);
}

TCollection::~TCollection() {
    // The list is emptied before deleting, so an item asking for its Index while being destroyed
    // finds itself absent.
    const auto items = m_items;
    m_items.clear();
    qDeleteAll(items);
}

QObject* TCollection::Items(int index) const { return Item(index); }

TCollectionItem* TCollection::Item(int index) const {
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.at(index);
}

QObject* TCollection::Add() { return Insert(Count()); }

TCollectionItem* TCollection::Insert(int index) {
    // The position is clamped: a negative index adds at the front, and a too-large one at the end.
    index = std::clamp(index, 0, Count());
    TCollectionItem* item = CreateItem();
    m_items.insert(index, item);
    ItemChanged(nullptr);
    return item;
}

bool TCollection::Delete(int index) {
    if (index < 0 || index >= m_items.size()) return false;
    TCollectionItem* item = m_items.takeAt(index);
    delete item;
    ItemChanged(nullptr);
    return true;
}

void TCollection::Clear() {
    if (m_items.isEmpty()) return;
    const auto items = m_items;
    m_items.clear();
    qDeleteAll(items);
    ItemChanged(nullptr);
}

void TCollection::Move(int from, int to) {
    if (from < 0 || from >= m_items.size()) return;
    // The target is clamped to the last item. With 3 items, Move(0, 10) moves the first item to
    // index 2.
    to = std::clamp(to, 0, int(m_items.size()) - 1);
    if (from == to) return;
    m_items.move(from, to);
    ItemChanged(nullptr);
}

void TCollection::EndUpdate() {
    // The outermost EndUpdate always emits Changed(nullptr), for the whole collection. Item
    // notices that came during the update were dropped.
    if (m_updateCount > 0 && --m_updateCount == 0) emit Changed(nullptr);
}

void TCollection::ItemChanged(TCollectionItem* item) {
    if (m_updateCount == 0) emit Changed(item);
}

namespace qlrp::vcl {

// ---- Class registry ---------------------------------------------------------------------

namespace {
struct ClassEntry {
    const QMetaObject* metaObject;
    ComponentFactory factory;
};
QHash<QString, ClassEntry>& classRegistry() {
    static QHash<QString, ClassEntry> registry;
    return registry;
}
}  // namespace

void RegisterStockClasses();  // stock.cpp

void RegisterClass(const QMetaObject* metaObject, ComponentFactory factory) {
    // Keys are lower-cased class names. Registering the same name again replaces the earlier
    // entry.
    classRegistry().insert(QString::fromLatin1(metaObject->className()).toLower(),
                           ClassEntry{metaObject, std::move(factory)});
}

const QMetaObject* FindClass(const QString& className) {
    RegisterStockClasses();
    auto it = classRegistry().constFind(className.trimmed().toLower());
    return it == classRegistry().constEnd() ? nullptr : it->metaObject;
}

QObject* CreateComponent(const QString& className, QObject* owner) {
    RegisterStockClasses();
    auto it = classRegistry().constFind(className.trimmed().toLower());
    // An unknown class name gives nullptr.
    if (it == classRegistry().constEnd()) return nullptr;
    return it->factory(owner);
}

namespace {
// thread_local, so each thread has its own flag.
thread_local bool t_creatingForReader = false;
}

QObject* CreateComponentForReader(const QString& className, QObject* owner) {
    // Scope saves the previous flag and restores it on exit, even on an exception, so nested
    // reader creations unwind correctly.
    struct Scope {
        bool saved = std::exchange(t_creatingForReader, true);
        ~Scope() { t_creatingForReader = saved; }
    } scope;
    return CreateComponent(className, owner);
}

bool CreatingForReader() { return t_creatingForReader; }

}  // namespace qlrp::vcl
