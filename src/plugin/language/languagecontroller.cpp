/*
 * Loads language documents and applies them to forms. ParseLanguageDocument decodes GB or Big5
 * files that pugixml cannot read itself; TLangReader walks a component and everything it owns,
 * finds each one's element by name and hands its attributes to a reader from TReaderFactory, which
 * resolves each property path through ApplyLangAttribute. TLanguageController owns the document
 * and reader: activation parses XMLText when it has lines and the file otherwise, and any change
 * of file name or text drops both, so the next activation parses again.
 */
#include "plugin/language/languagecontroller.h"

#include "core/codepage.h"
#include "plugin/language/codeconverter.h"
#include "vcl/propbyname.h"
#include "vcl/listview.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace qlrp;
using namespace qlrp::vcl;

namespace qlrp::lang {
namespace {

QString fromPugi(const char* s) { return QString::fromUtf8(s); }

// The code page an XML declaration names, when it is one pugixml cannot read itself.
int declaredCodePage(const QByteArray& bytes) {
    // Only the first 256 bytes are searched, read as Latin-1 since the declaration is ASCII:
    // encoding="GBK" gives 936, "Big5" gives 950, anything else or no encoding gives 0 and pugixml
    // detects the encoding itself.
    const QByteArray head = bytes.left(256);
    if (!head.startsWith("<?xml")) return 0;
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9_.-]+)[\"']"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(head));
    if (!m.hasMatch()) return 0;
    const QString enc = m.captured(1).toLower();
    if (enc == QLatin1String("gb2312") || enc == QLatin1String("gbk") || enc == QLatin1String("gb18030") ||
        enc == QLatin1String("cp936"))
        return 936;
    if (enc == QLatin1String("big5") || enc == QLatin1String("cp950")) return 950;
    return 0;
}

// An element's first element named `name`, anywhere below the document, in document
// order: the XPath "//name".
pugi::xml_node findElement(const pugi::xml_document& doc, const QString& name) {
    // A name that is no valid XPath name makes select_node throw; it counts as not found.
    try {
        const QByteArray query = QByteArrayLiteral("//") + name.toUtf8();
        return doc.select_node(query.constData()).node();
    } catch (...) {
        return {};
    }
}

void setLine(TStrings* lines, qint64 index, const QString& value) {
    if (index > kMaxPaddedLine) return;
    lines->BeginUpdate();
    while (lines->Count() <= index) lines->Add(QString());
    lines->SetStrings(int(index), value);
    lines->EndUpdate();
}

}  // namespace

bool ParseLanguageDocument(pugi::xml_document& doc, const QByteArray& bytes, QString* reason) {
    // Emptied first, so every failure, the size check included, leaves the document empty.
    doc.reset();
    if (bytes.size() > kMaxLanguageFileSize) {
        if (reason) *reason = QStringLiteral("File is too large");
        return false;
    }
    pugi::xml_parse_result result;
    if (const int cp = declaredCodePage(bytes)) {
        // A declared GB or Big5 file is decoded through that code page and handed over as UTF-8,
        // an encoding pugixml reads itself.
        const QByteArray utf8 = codepage::decode(bytes, cp).toUtf8();
        result = doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    } else {
        result = doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_auto);
    }
    if (result) return true;
    if (reason)
        *reason = QStringLiteral("%1 at offset %2").arg(fromPugi(result.description())).arg(qint64(result.offset));
    // Reset again so the caller never gets whatever part of the tree was built before the error.
    doc.reset();
    return false;
}

bool LoadLanguageDocument(pugi::xml_document& doc, const QString& fileName, QString* reason) {
    doc.reset();
    QFile f(fileName);
    if (!QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly)) {
        if (reason) *reason = QStringLiteral("File was not found: %1").arg(fileName);
        return false;
    }
    if (f.size() > kMaxLanguageFileSize) {
        if (reason) *reason = QStringLiteral("File is too large: %1").arg(fileName);
        return false;
    }
    // Reading at most one byte past the limit means a file that grew after the size check is still
    // refused as too large by the parser.
    return ParseLanguageDocument(doc, f.read(kMaxLanguageFileSize + 1), reason);
}

bool SetPropByPath(QObject* object, const QString& path, const QString& value) {
    try {
        // Exceptions from resolving the path or converting the value become false.
        return SetPropValueByName(object, path, Variant(value));
    } catch (...) {
        return false;
    }
}

void ApplyLangAttribute(QObject* component, const QString& path, const QString& value) {
    if (!component || path.isEmpty()) return;
    try {
        const QStringList parts = path.split(QLatin1Char('.'));
        QObject* current = component;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const PropSegment seg = ParsePropSegment(parts[i]);
            if (seg.hasIndex()) {
                const bool listWord = seg.name.compare(QLatin1String("Items"), Qt::CaseInsensitive) == 0 ||
                                      seg.name.compare(QLatin1String("Columns"), Qt::CaseInsensitive) == 0;
                if (!listWord) return;  // an index on anything else ends the walk
                QObject* list = GetObjectPropByName(current, seg.name);
                if (!list) return;
                // Beyond the end the walk stays where it is and the next segment works on
                // the same object.
                if (QObject* item = GetListItem(list, seg.index)) current = item;
                continue;
            }
            QObject* next = GetObjectPropByName(current, seg.name);
            if (!next) return;
            current = next;
        }
        const PropSegment last = ParsePropSegment(parts.last());
        if (last.name.isEmpty()) return;
        if (last.hasIndex()) {
            if (auto* lines = qobject_cast<TStrings*>(GetObjectPropByName(current, last.name))) setLine(lines, last.index, value);
            return;
        }
        if (qobject_cast<TStrings*>(current)) return;  // a list takes lines only
        // List items take a caption through SetCaption rather than by property name.
        if (auto* item = qobject_cast<TListItem*>(current)) {
            if (last.name.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0) {
                item->SetCaption(value);
                return;
            }
        }
        // The false this returns for an unresolved path or refused value is not looked at: the
        // attribute is simply skipped.
        SetPropByPath(current, last.name, value);
    } catch (...) {
        // A value a property refuses is ignored: the form keeps its designed text.
    }
}

QString ReadLangMessage(TDesignType designType, const QString& section, const QString& key,
                        const QString& defaultText) {
    const QString folder = LanguageFolder(designType);
    if (folder.isEmpty() || key.isEmpty()) return defaultText;
    const QString file = folder + section + QStringLiteral(".Lng");
    if (!QFileInfo(file).isFile()) return defaultText;
    pugi::xml_document doc;
    if (!LoadLanguageDocument(doc, file, nullptr)) return defaultText;
    try {
        // "//key/@Msg" takes the Msg attribute of the first element named key anywhere in the
        // file, e.g. key "SaveOk" with section "Common" reads Common.Lng.
        const QByteArray query = QByteArrayLiteral("//") + key.toUtf8() + QByteArrayLiteral("/@Msg");
        const pugi::xpath_node n = doc.select_node(query.constData());
        if (!n.attribute()) return defaultText;
        return fromPugi(n.attribute().value());
    } catch (...) {
        return defaultText;  // a key that is no XPath name is not in the file
    }
}

// ---- Readers ----------------------------------------------------------------------------------

void TComponentRead::readAttribute(const pugi::xml_attribute& attribute) {
    if (!attribute || !m_component) return;
    // A handler replaces the default rule for every attribute this reader sees.
    if (OnReadAttribute) {
        OnReadAttribute(m_component, attribute);
        return;
    }
    ApplyLangAttribute(m_component, fromPugi(attribute.name()), fromPugi(attribute.value()));
}

void TComponentRead::ReadProperty(int index) {
    if (index < 0) return;
    // Attributes are counted in document order; an index past the last one does nothing.
    int i = 0;
    for (pugi::xml_attribute a = m_node.first_attribute(); a; a = a.next_attribute(), ++i)
        if (i == index) return readAttribute(a);
}

void TComponentRead::ReadProperty(const QString& name) {
    // A missing attribute comes back null, and readAttribute ignores it.
    readAttribute(m_node.attribute(name.toUtf8().constData()));
}

void TComponentRead::ReadAllProperties() {
    for (pugi::xml_attribute a = m_node.first_attribute(); a; a = a.next_attribute()) readAttribute(a);
}

void TCustomComboBoxRead::ReadAllProperties() {
    QObject* c = GetComponent();
    // The selection index is saved before the Items lines are replaced and put back afterwards.
    const qint64 index = GetOrdPropByName(c, QStringLiteral("ItemIndex"));
    TComponentRead::ReadAllProperties();
    SetOrdPropByName(c, QStringLiteral("ItemIndex"), index);
}

std::unique_ptr<ILangRead> TReaderFactory::CreateReader(QObject* component, const pugi::xml_node& node) {
    // Matched by class name, before the QComboBox cast, so any registered class inheriting that
    // name gets this reader.
    if (component && component->inherits("TwwDBCustomComboBox"))
        return std::make_unique<TwwDBCustomComboBoxRead>(component, node);
    if (qobject_cast<QComboBox*>(component)) return std::make_unique<TCustomComboBoxRead>(component, node);
    return std::make_unique<TComponentRead>(component, node);
}

TLangReader::TLangReader(const pugi::xml_document* document, const QStringList& excludeControls,
                         const Method& beforeLoadComponent, const Method& afterLoadComponent)
    : m_document(document), m_exclude(excludeControls), m_before(beforeLoadComponent), m_after(afterLoadComponent) {}

bool TLangReader::isExcluded(const QString& name) const {
    const QString n = name.trimmed();
    // Both sides are trimmed and compared case-insensitively, so " btnOK" excludes "BtnOk".
    for (const QString& e : m_exclude)
        if (e.trimmed().compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void TLangReader::readOne(QObject* component, const pugi::xml_node& node) {
    std::unique_ptr<ILangRead> reader = TReaderFactory::CreateReader(component, node);
    // The outer reader is saved and restored so a hook that reads another component leaves
    // CurrentReader right for its caller.
    ILangRead* outer = m_current;
    m_current = reader.get();
    // Each hook gets a list of its own, so changes the first hook makes to its list do not reach
    // the second.
    VariantList params{ObjectVariant(component), Variant(fromPugi(node.name()))};
    if (m_before) m_before(component, params);
    reader->ReadAllProperties();
    VariantList after{ObjectVariant(component), Variant(fromPugi(node.name()))};
    if (m_after) m_after(component, after);
    m_current = outer;
}

void TLangReader::ReadComponent(QObject* component) { readTree(component, 0); }

void TLangReader::readTree(QObject* component, int depth) {
    // Walks deeper than 64 levels of ownership stop here, bounding the recursion.
    if (!component || !m_document || depth > 64) return;
    const pugi::xml_node root = m_document->document_element();
    // A form or data module takes the document element itself whatever its tag, and is then still
    // looked up by name like any other component.
    if (root && (qobject_cast<TForm*>(component) || component->inherits("TDataModule"))) readOne(component, root);
    const QString name = component->objectName();
    // An excluded component is skipped itself, but the walk still descends into what it owns.
    if (!name.isEmpty() && !isExcluded(name)) {
        if (const pugi::xml_node node = findElement(*m_document, name)) readOne(component, node);
    }
    Component* owner = AsComponent(component);
    if (!owner) return;
    for (int i = 0; i < owner->ComponentCount(); ++i) readTree(owner->Components(i), depth + 1);
}

}  // namespace qlrp::lang

// ---- Controllers --------------------------------------------------------------------------------

using namespace qlrp::lang;

namespace {
// Every form's description names its converter and language controller by class.
const bool kRegistered = [] {
    // Runs during static initialisation, before any form description asks for these classes by
    // name.
    RegisterClass<TCodeConverter>();
    RegisterClass<TLanguageController>();
    RegisterClass<TQmLangController>();
    return true;
}();
}  // namespace

TLanguageController::TLanguageController(QObject* owner)
    : QObject(nullptr), Component(this, owner), m_exclude(new TStringList(this)), m_xmlText(new TStringList(this)) {
    // Both lists are children of the controller; their Changed signals keep the loaded document
    // and the reader in step with edits.
    connect(m_xmlText, &TStrings::Changed, this, [this] { xmlTextChanged(); });
    connect(m_exclude, &TStrings::Changed, this, [this] { excludeChanged(); });
}

TLanguageController::~TLanguageController() = default;

bool TLanguageController::GetActive() const { return m_document && m_document->document_element(); }

void TLanguageController::SetActive(bool active) {
    // While the form streams in, Active is only recorded; Loaded applies it once FileName and
    // XMLText are set, whichever came first in the stream.
    if (IsLoading()) {
        m_storedActive = active;
        return;
    }
    if (active == GetActive()) return;
    if (active)
        open();
    else
        close();
}

void TLanguageController::Loaded() {
    Component::Loaded();
    if (m_storedActive) SetActive(true);
}

void TLanguageController::open() {
    Fire("BeforeOpen");
    // The old reader and document go first, so a failed open leaves the controller inactive rather
    // than on the old document.
    m_reader.reset();
    m_document.reset();
    auto doc = std::make_unique<pugi::xml_document>();
    QString reason;
    bool ok;
    // XMLText wins over FileName whenever it has lines.
    if (m_xmlText->Count() > 0) {
        ok = ParseLanguageDocument(*doc, m_xmlText->Text().toUtf8(), &reason);
    } else if (m_fileName.isEmpty()) {
        throw LanguageControllerError(QStringLiteral("Cannot Find File %1!").arg(m_fileName));
    } else {
        ok = LoadLanguageDocument(*doc, m_fileName, &reason);
    }
    if (!ok) throw LanguageControllerError(reason);
    // A document that parses but has no element, only a declaration or comments, would leave
    // GetActive false, so it is refused.
    if (!doc->document_element()) throw LanguageControllerError(QStringLiteral("No document element found"));
    m_document = std::move(doc);
    m_reader = std::make_unique<TLangReader>(m_document.get(), m_exclude->ToStringList(), GetBeforeLoadComponent(),
                                             GetAfterLoadComponent());
    Fire("AfterOpen");
}

void TLanguageController::close() {
    Fire("BeforeClose");
    m_reader.reset();
    m_document.reset();
    Fire("AfterClose");
}

void TLanguageController::SetFileName(const QString& fileName) {
    if (fileName == m_fileName) return;
    m_fileName = fileName;
    // The flag makes xmlTextChanged ignore this Clear; deactivation follows once, below.
    m_inFileNameChange = true;
    m_xmlText->Clear();
    m_inFileNameChange = false;
    SetActive(false);
}

QObject* TLanguageController::GetXMLText() const { return m_xmlText; }

void TLanguageController::SetXMLText(QObject* lines) {
    if (auto* s = qobject_cast<TStrings*>(lines))
        m_xmlText->Assign(s);
    else
        m_xmlText->Clear();
}

TStrings* TLanguageController::XMLText() const { return m_xmlText; }

void TLanguageController::xmlTextChanged() {
    if (IsLoading() || m_inFileNameChange) return;
    // Text and file name exclude each other: non-empty text clears the name, and any change drops
    // the loaded document.
    if (m_xmlText->Count() > 0) m_fileName.clear();
    SetActive(false);
}

QObject* TLanguageController::GetExcludeControls() const { return m_exclude; }

void TLanguageController::SetExcludeControls(QObject* lines) {
    if (auto* s = qobject_cast<TStrings*>(lines))
        m_exclude->Assign(s);
    else
        m_exclude->Clear();
}

TStrings* TLanguageController::ExcludeControls() const { return m_exclude; }

void TLanguageController::excludeChanged() {
    // The live reader takes the new list at once, so exclusions apply without reopening.
    if (m_reader) m_reader->SetExcludeControls(m_exclude->ToStringList());
}

TLangReader* TLanguageController::GetReader() const {
    if (!GetActive() || !m_reader) throw LanguageControllerError(QStringLiteral("No active LanguageController!"));
    return m_reader.get();
}

void TQmLangController::SetLangPackageName(const QString& name) {
    if (name == m_langPackageName) return;
    // An unchanged name returns before LanguageFolder reads the profile; the overload repeats the
    // check for direct callers.
    SetLangPackageName(name, LanguageFolder(m_designType));
}

void TQmLangController::SetLangPackageName(const QString& name, const QString& folder) {
    if (name == m_langPackageName) return;
    // Folder ".../MultiLanguage/CHS/" and name "TfrmMain" give
    // ".../MultiLanguage/CHS/TfrmMain.Lng"; an empty folder or name gives an empty file name,
    // which deactivates the controller when it differs from the current one.
    m_langPackageName = name;
    // Without a language folder there is no file: a bare "TfrmX.Lng" would be looked for
    // in whatever folder the process happens to run in.
    SetFileName(folder.isEmpty() || name.isEmpty() ? QString() : folder + name + QStringLiteral(".Lng"));
}
