#pragma once

// Published properties reached by name and dotted path, as form descriptions, language files
// and schemes name them.

#include "core/export.h"
#include "core/method.h"
#include "core/variant.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QString>

QLRP_INTERFACE_BEGIN

// Published properties by name: the Q_PROPERTYs of any QObject, reached the way language
// files and saved condition schemes name them. This is the one lookup of names: form
// descriptions, language files, schemes, the code converter and the data label all find
// a name here, so a name reaches the same property whoever asks.
//
// Names match without regard to letter case ("caption", "ITEMINDEX"). When several
// properties answer to a name, the one of the most derived class wins, and within one
// class the exact spelling: so "Font" and "font" both reach the component layer's Font
// object and not QWidget's font. A name may be a dotted path ("Font.Name"): every segment
// but the last must name a property whose value is a QObject*, which is followed; blanks
// around segments are ignored.
//
// Kinds (GetPropKind):
//   Ordinal      integers, characters (char, QChar), flags (Q_FLAG sets) and colours;
//                a QColor property reads and writes as the colour number 0x00BBGGRR;
//   Enumeration  Q_ENUM enumerations and bool ("False", "True"), read and written by
//                key name;
//   Float        double, float;
//   String       QString;
//   Class        a QObject* or a QStringList (a string list such as Lines or Items);
//   Event        qlrp::Method (OnClick and the like);
//   Other        anything else; None when there is no such property.
//
// A null object, an empty name or a name the object does not publish is not an error:
// readers answer empty values, writers do nothing and return false. Writers also return
// false for a read-only property, a property of another kind and a value the property
// cannot take (an enumeration number without a key, a number out of the property's
// range, a system colour such as clBtnFace on a QColor property). Nothing here throws.
namespace qlrp {

enum class PropKind { None, Ordinal, Enumeration, Float, String, Class, Event, Other };

// The property `name` (one segment, no path) of a class; invalid when there is none.
QMetaProperty FindPropByName(const QMetaObject* meta, QStringView name);

// Where a (dotted) property name leads: the object the last segment applies to and its
// property; both empty when the path does not resolve.
struct PropRef {
    QObject* object = nullptr;
    QMetaProperty property;
    bool isValid() const { return object && property.isValid(); }
};
PropRef ResolvePropPath(const QObject* obj, const QString& path);

PropKind GetPropKind(const QObject* obj, const QString& name);
PropKind GetPropKind(const QMetaProperty& property);

bool HasPropByName(const QObject* obj, const QString& name);

// String properties; empty when absent or of another kind.
QString GetStrPropByName(const QObject* obj, const QString& name);
bool SetStrPropByName(QObject* obj, const QString& name, const QString& value);

// Ordinal and enumeration properties as their numbers (false = 0, true = 1); 0 when
// absent or of another kind.
qint64 GetOrdPropByName(const QObject* obj, const QString& name);
bool SetOrdPropByName(QObject* obj, const QString& name, qint64 value);

// Event properties; an unassigned handler when absent.
Method GetMethodPropByName(const QObject* obj, const QString& name);
bool SetMethodPropByName(QObject* obj, const QString& name, const Method& handler);

// Any readable kind as a Variant: ordinals as integers, enumerations as their key names
// ("taLeftJustify", "True"; the number when the value has no key), floats, strings.
// Class, event and other kinds give Empty.
Variant GetPropValueByName(const QObject* obj, const QString& name);
// The reverse. Enumerations take key names (any letter case, blanks trimmed) or numbers;
// flags take "[a,b]", "a|b" or a number; ordinals take numbers (decimal, "$FF" or
// "0xFF") and the identifiers of colours ("clRed", "clBtnFace"), character sets
// ("GB2312_CHARSET") and cursors ("crHandPoint"); floats take numbers or "." texts.
bool SetPropValueByName(QObject* obj, const QString& name, const Variant& value);

// The object a class-typed property holds ("Font", "Items", "DataSource.DataSet"); nullptr
// when the path does not resolve, the property holds no QObject* or holds none now.
QObject* GetObjectPropByName(const QObject* obj, const QString& name);

// The value of an enumeration's key by name: the exact spelling first, then without
// regard to case, blanks trimmed. False when the enumeration has no such key.
bool FindEnumValueByName(const QMetaEnum& enumeration, QStringView key, qint64* value);

// Indexed items, as language files name them: "Items_12" is item 12 of the list the
// Items property holds. ParsePropSegment splits such a segment into its name and index
// (no index: -1; an index too large for int counts as beyond every list); GetListItem
// answers an item of a list object: a collection (Columns, Panels), a list view's items,
// or any list with a Count property and an invokable Items(int). nullptr beyond the end.
struct PropSegment {
    QString name;
    qint64 index = -1;
    bool hasIndex() const { return index >= 0; }
};
PropSegment ParsePropSegment(const QString& text);
QObject* GetListItem(QObject* list, qint64 index);

}  // namespace qlrp

QLRP_INTERFACE_END
