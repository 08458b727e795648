#include "erp/client/script/componentdump.h"

#include "erp/client/script/components.h"
#include "core/variantjson.h"
#include "vcl/classes.h"
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/propbyname.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>

namespace qlrp::erp {

QJsonValue jsonOf(const Variant& v) {
    try {
        return variantToJson(v);
    } catch (const std::exception&) {
        return v.debugText();
    }
}

namespace {

const QString kName = QStringLiteral("name");

// The string list (TStrings) a class-typed property such as Items or Lines holds;
// nullptr when the property holds none.
QObject* stringsOf(QObject* o, const QString& property) {
    const PropRef ref = ResolvePropPath(o, property);
    QObject* strings = ref.property.read(ref.object).value<QObject*>();
    return strings && HasPropByName(strings, QStringLiteral("Text")) ? strings : nullptr;
}

// The lines of a string list (TStrings) as its Text property gives them.
QStringList linesOf(const QObject* strings) {
    QString text = GetStrPropByName(strings, QStringLiteral("Text"));
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList itemTexts(QObject* o) {
    QStringList items;
    if (auto* lv = qobject_cast<TListView*>(o)) {
        for (int i = 0; i < lv->Items()->Count(); ++i) {
            const TListItem* item = lv->Items()->Item(i);
            QStringList cells{item->GetCaption()};
            if (item->SubItems()) cells += linesOf(item->SubItems());
            items << cells.join(QLatin1Char('\t'));
        }
    } else if (auto* c = qobject_cast<QComboBox*>(o)) {
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    } else if (auto* l = qobject_cast<QListWidget*>(o)) {
        for (int i = 0; i < l->count(); ++i) items << l->item(i)->text();
    } else if (auto* t = qobject_cast<QTreeWidget*>(o)) {
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < t->columnCount(); ++c) cells << t->topLevelItem(i)->text(c);
            items << cells.join(QLatin1Char('\t'));
        }
    } else if (GetPropKind(o, QStringLiteral("Items")) == PropKind::Class) {
        if (QObject* strings = stringsOf(o, QStringLiteral("Items"))) items = linesOf(strings);
    }
    return items;
}

QString textOf(QObject* o) {
    for (const char* name : {"Text", "Caption"})
        if (GetPropKind(o, QString::fromLatin1(name)) == PropKind::String) return GetStrPropByName(o, QString::fromLatin1(name));
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(o)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->currentText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(o)) return p->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(o)) return t->toPlainText();
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) return w->windowTitle();
    return {};
}

QJsonObject dumpObject(QObject* o, QWidget* form, QString page);

// Qt's own containers (a page control's stack of sheets, a scroll area's viewport) and
// unnamed helper widgets are not components: what they hold is listed as if it stood
// directly in their parent, so the sheets of every page appear, shown or not.
void collectChildren(QObject* parent, QWidget* form, const QString& page, QJsonArray& out) {
    for (QObject* c : parent->children()) {
        const bool component = vcl::AsComponent(c) != nullptr;
        const bool named = !c->objectName().isEmpty() && !c->objectName().startsWith(QLatin1String("qt_"));
        if (component || named) out.append(dumpObject(c, form, page));
        else if (qobject_cast<QWidget*>(c) || c->objectName().startsWith(QLatin1String("qt_"))) collectChildren(c, form, page, out);
    }
}

// A selection panel shows either its range part or its list part; the dump says which
// and what each holds, so a reader need not piece it together from the inner controls.
void addSelectionPanel(QObject* o, QJsonObject& j) {
    if (!HasPropByName(o, QStringLiteral("UserChoice"))) return;
    auto* range = qobject_cast<QWidget*>(childNamed(o, QStringLiteral("RangePanel")));
    auto* list = childNamed(o, QStringLiteral("ListView"));
    if (!range || !list) return;
    j[QStringLiteral("mode")] = range->isHidden() ? QStringLiteral("list") : QStringLiteral("range");
    QJsonObject values;
    if (QObject* b = childNamed(o, QStringLiteral("BeginEdit"))) values[QStringLiteral("begin")] = textOf(b);
    if (QObject* e = childNamed(o, QStringLiteral("EndEdit"))) values[QStringLiteral("end")] = textOf(e);
    values[QStringLiteral("list")] = QJsonArray::fromStringList(itemTexts(list));
    j[QStringLiteral("values")] = values;
}

QJsonObject dumpObject(QObject* o, QWidget* form, QString page) {
    QJsonObject j;
    j[kName] = o->objectName();
    j[QStringLiteral("class")] = QString::fromLatin1(o->metaObject()->className());
    if (qobject_cast<TTabSheet*>(o)) page = o->objectName();
    if (!page.isEmpty()) j[QStringLiteral("page")] = page;
    if (auto* w = qobject_cast<QWidget*>(o)) {
        j[QStringLiteral("text")] = textOf(o);
        j[QStringLiteral("hint")] = HasPropByName(o, QStringLiteral("Hint")) ? GetStrPropByName(o, QStringLiteral("Hint")) : w->toolTip();
        // Visible is the control's own setting (a control on a page not shown is still
        // visible there); showing says whether it is on the screen now.
        j[QStringLiteral("visible")] = w == form ? w->isVisible()
                                      : HasPropByName(o, QStringLiteral("Visible")) ? GetOrdPropByName(o, QStringLiteral("Visible")) != 0
                                                                                    : !w->isHidden();
        j[QStringLiteral("showing")] = w->isVisible();
        j[QStringLiteral("enabled")] = w->isEnabled();
        const QRect g = w->geometry();
        j[QStringLiteral("geometry")] = QJsonArray{g.x(), g.y(), g.width(), g.height()};
    }
    if (const QStringList items = itemTexts(o); !items.isEmpty()) j[QStringLiteral("items")] = QJsonArray::fromStringList(items);
    addSelectionPanel(o, j);
    // The component layer publishes the original property names; whatever a control
    // publishes of these says its caption, style, mode and values.
    static const char* const published[] = {"Caption", "Text", "Hint", "Style", "ViewStyle", "UserChoice", "ValueType",
                                            "DateType", "ItemIndex", "Checked", "ReadOnly", "EditMask", "Lines",
                                            "TabVisible", "PageIndex", "ActivePageIndex", "Default", "Cancel", "ModalResult"};
    QJsonObject props;
    for (const char* n : published) {
        const QString name = QString::fromLatin1(n);
        switch (GetPropKind(o, name)) {
        case PropKind::None:
        case PropKind::Event:
        case PropKind::Other: break;
        case PropKind::Class:
            if (QObject* strings = stringsOf(o, name)) props[name] = QJsonArray::fromStringList(linesOf(strings));
            break;
        default: props[name] = jsonOf(GetPropValueByName(o, name)); break;
        }
    }
    if (!props.isEmpty()) j[QStringLiteral("properties")] = props;
    QJsonArray children;
    collectChildren(o, form, page, children);
    if (!children.isEmpty()) j[QStringLiteral("children")] = children;
    return j;
}

}  // namespace

QJsonObject dumpComponentTree(QWidget* form) { return form ? dumpObject(form, form, {}) : QJsonObject{}; }

QString writeDump(QWidget* form, const QString& path) {
    if (!form) return QStringLiteral("no dialog to dump");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
    f.write(QJsonDocument(dumpComponentTree(form)).toJson(QJsonDocument::Indented));
    return {};
}

QString writeScreenshot(QWidget* form, const QString& path) {
    if (!form) return QStringLiteral("no dialog to take a screenshot of");
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!form->grab().save(path, "PNG")) return QStringLiteral("cannot save the screenshot to %1").arg(path);
    return {};
}

}  // namespace qlrp::erp
