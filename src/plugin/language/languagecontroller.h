#pragma once

// Language files: one XML document per form class and language, whose elements name the
// form's components and whose attributes name their published properties by path
// ("Caption", "Font.Name", "Items_2", "Columns_1.Caption"). The controller loads a
// document; its reader walks a form and applies the values. The same files hold the
// localized message texts (ReadLangMessage).

#include "core/export.h"
#include "core/exception.h"
#include "core/method.h"
#include "plugin/language/langcommon.h"
#include "vcl/classes.h"

#include <pugixml.hpp>

#include <QStringList>

#include <functional>
#include <memory>

QLRP_INTERFACE_BEGIN

namespace qlrp::lang {

class LanguageControllerError : public Exception {
public:
    using Exception::Exception;
    QString message() const { return Message(); }
};

// Language files larger than this are refused as not loadable: a form's file is a few
// kilobytes, and reading a runaway file into memory would stall the dialog.
inline constexpr qsizetype kMaxLanguageFileSize = 16 * 1024 * 1024;
// "Lines_N" pads a list with empty lines up to N; beyond this line the attribute is
// ignored instead of growing a list without bound.
inline constexpr int kMaxPaddedLine = 10000;

// Parses a language document. Files may be UTF-8 or declare GB2312/GBK/GB18030 or Big5
// (the encodings the ERP's own tools write); those are decoded first. False with the
// parser's reason in `reason` when the text is not a well-formed document.
bool ParseLanguageDocument(pugi::xml_document& doc, const QByteArray& bytes, QString* reason);
bool LoadLanguageDocument(pugi::xml_document& doc, const QString& fileName, QString* reason);

// Assigns a property by dotted path ("Font.Color" = "clRed"): identifiers of colours,
// character sets and cursors become their numbers, enumerations are given by name.
// False instead of an exception when the path does not resolve or the value is refused.
bool SetPropByPath(QObject* object, const QString& path, const QString& value);

// Applies one attribute (property path, value) to a component by the language-file
// rules: "Items_N"/"Columns_N" segments pick list items, a last segment "Name_N" sets
// line N of the string list Name. Anything that does not resolve is ignored.
void ApplyLangAttribute(QObject* component, const QString& path, const QString& value);

// The text of message `key` in the language file section + ".Lng" of the language
// folder of `designType`; `defaultText` when the file or the entry is missing.
QString ReadLangMessage(TDesignType designType, const QString& section, const QString& key,
                        const QString& defaultText);

// ---- Readers --------------------------------------------------------------------------------

// A handler that takes over one attribute from the default rule.
using AttributeHandler = std::function<void(QObject* component, const pugi::xml_attribute& attribute)>;

class ILangRead {
public:
    virtual ~ILangRead() = default;
    virtual QObject* GetComponent() const = 0;
    virtual pugi::xml_node GetComponentNode() const = 0;
    virtual void SetComponent(QObject* component) = 0;
    virtual void SetComponentNode(const pugi::xml_node& node) = 0;
    virtual void ReadProperty(int index) = 0;
    virtual void ReadProperty(const QString& name) = 0;
    virtual void ReadAllProperties() = 0;
};

class TComponentRead : public ILangRead {
public:
    TComponentRead(QObject* component, const pugi::xml_node& node) : m_component(component), m_node(node) {}
    QObject* GetComponent() const override { return m_component; }
    pugi::xml_node GetComponentNode() const override { return m_node; }
    void SetComponent(QObject* component) override { m_component = component; }
    void SetComponentNode(const pugi::xml_node& node) override { m_node = node; }
    void ReadProperty(int index) override;
    void ReadProperty(const QString& name) override;
    void ReadAllProperties() override;

    AttributeHandler OnReadAttribute;

protected:
    void readAttribute(const pugi::xml_attribute& attribute);

private:
    QObject* m_component;
    pugi::xml_node m_node;
};

// Combo boxes keep their selected item while their Items lines are replaced.
class TCustomComboBoxRead : public TComponentRead {
public:
    using TComponentRead::TComponentRead;
    void ReadAllProperties() override;
};

// The data-aware combo box of the component pack (class TwwDBCustomComboBox and its
// descendants, when such a class is registered).
class TwwDBCustomComboBoxRead : public TCustomComboBoxRead {
public:
    using TCustomComboBoxRead::TCustomComboBoxRead;
};

class TReaderFactory {
public:
    static std::unique_ptr<ILangRead> CreateReader(QObject* component, const pugi::xml_node& node);
};

// Applies a document to a component and everything it owns. The two hooks receive the
// component (an object Variant, see qlrp::vcl::VariantObject) and the element's tag
// name; while they run, CurrentReader() gives the element itself.
class TLangReader {
public:
    TLangReader(const pugi::xml_document* document, const QStringList& excludeControls,
                const Method& beforeLoadComponent, const Method& afterLoadComponent);

    void ReadComponent(QObject* component);
    void SetExcludeControls(const QStringList& names) { m_exclude = names; }
    QStringList ExcludeControls() const { return m_exclude; }
    // The reader of the component being applied, while a hook runs; nullptr otherwise.
    ILangRead* CurrentReader() const { return m_current; }
    const pugi::xml_document* Document() const { return m_document; }

private:
    bool isExcluded(const QString& name) const;
    void readOne(QObject* component, const pugi::xml_node& node);
    void readTree(QObject* component, int depth);

    const pugi::xml_document* m_document;
    QStringList m_exclude;
    Method m_before;
    Method m_after;
    ILangRead* m_current = nullptr;
};

}  // namespace qlrp::lang

// The controller component: loads a language document from a file or from XMLText.
class TLanguageController : public QObject, public qlrp::vcl::Component {
    Q_OBJECT
    VCL_COMPONENT_PROPERTIES
    Q_PROPERTY(bool Active READ GetActive WRITE SetActive)
    Q_PROPERTY(QString FileName READ GetFileName WRITE SetFileName)
    Q_PROPERTY(QObject* XMLText READ GetXMLText WRITE SetXMLText)
    Q_PROPERTY(QObject* ExcludeControls READ GetExcludeControls WRITE SetExcludeControls)
    VCL_EVENT(BeforeOpen)
    VCL_EVENT(AfterOpen)
    VCL_EVENT(BeforeClose)
    VCL_EVENT(AfterClose)
    VCL_EVENT(BeforeLoadComponent)
    VCL_EVENT(AfterLoadComponent)
public:
    explicit TLanguageController(QObject* owner = nullptr);
    ~TLanguageController() override;

    // True while a document with a document element is loaded. Setting it loads or drops
    // the document; loading raises LanguageControllerError ("Cannot Find File %s!" without
    // a file name or text, the parser's reason for a missing or broken document).
    bool GetActive() const;
    void SetActive(bool active);
    QString GetFileName() const { return m_fileName; }
    void SetFileName(const QString& fileName);
    QObject* GetXMLText() const;
    void SetXMLText(QObject* lines);
    qlrp::vcl::TStrings* XMLText() const;
    QObject* GetExcludeControls() const;
    // Copies the given list (nullptr clears it); the active reader follows at once.
    void SetExcludeControls(QObject* lines);
    qlrp::vcl::TStrings* ExcludeControls() const;

    // The active reader; raises LanguageControllerError "No active LanguageController!"
    // when no document is loaded.
    qlrp::lang::TLangReader* GetReader() const;
    const pugi::xml_document* Document() const { return m_document.get(); }

    void Loaded() override;

private:
    void open();
    void close();
    void xmlTextChanged();
    void excludeChanged();

    QString m_fileName;
    std::unique_ptr<pugi::xml_document> m_document;
    qlrp::vcl::TStringList* m_exclude;
    std::unique_ptr<qlrp::lang::TLangReader> m_reader;
    qlrp::vcl::TStringList* m_xmlText;
    bool m_storedActive = false;
    bool m_inFileNameChange = false;
};

// The controller every form carries: the file follows the language package name (a form
// class name) in the language folder of the design type.
class TQmLangController : public TLanguageController {
    Q_OBJECT
    Q_PROPERTY(QString LangPackageName READ GetLangPackageName WRITE SetLangPackageName)
    Q_PROPERTY(qlrp::lang::TDesignType DesignType READ GetDesignType WRITE SetDesignType)
public:
    explicit TQmLangController(QObject* owner = nullptr) : TLanguageController(owner) {}

    QString GetLangPackageName() const { return m_langPackageName; }
    // FileName becomes language folder + name + ".Lng"; a changed file name clears
    // XMLText and deactivates the controller.
    void SetLangPackageName(const QString& name);
    // The same with the language folder already looked up (LanguageFolder of DesignType),
    // for callers that go through several names in a row.
    void SetLangPackageName(const QString& name, const QString& folder);
    qlrp::lang::TDesignType GetDesignType() const { return m_designType; }
    void SetDesignType(qlrp::lang::TDesignType t) { m_designType = t; }

private:
    QString m_langPackageName;
    qlrp::lang::TDesignType m_designType = qlrp::lang::dtClient;
};

QLRP_INTERFACE_END
