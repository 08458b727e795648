#pragma once

// The parser of form descriptions: reads the text form-resource syntax (see formreader.h)
// into a tree of objects, properties and values, which the loader in formreader.cpp builds
// components from. It knows no classes or properties; a malformed text is refused with
// the line it went wrong on.

#include "core/export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

QLRP_INTERFACE_BEGIN

namespace qlrp::vcl::formtext {

// Where and why a description was refused; the loader reports its own faults the same way.
struct ParseError {
    int line;
    QString message;
};

// ---- Syntax tree ----------------------------------------------------------------------------

struct DItem;

struct DValue {
    enum Kind { Int, Float, String, Ident, Set, List, Collection, Binary } kind = Int;
    qint64 i = 0;
    double f = 0;
    QString s;              // String, Ident
    QStringList set;        // Set
    QList<DValue> list;     // List
    QList<DItem> items;     // Collection
    QByteArray bin;         // Binary
    int line = 0;
};

struct DProp {
    QString path;
    DValue value;
    int line = 0;
};

struct DItem {
    QList<DProp> props;
    int line = 0;
};

struct DObject {
    enum Kind { Object, Inherited, Inline } kind = Object;
    QString name;
    QString className;
    int line = 0;
    QList<DProp> props;
    QList<DObject> children;
};

// The tree of a whole description; throws ParseError for a malformed or oversized text.
DObject ParseDescription(const QString& text);

}  // namespace qlrp::vcl::formtext

QLRP_INTERFACE_END
