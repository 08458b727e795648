/*
 * Tests the qlrp routines that reach Qt meta-object properties by name: lookup ignores letter
 * case, dotted paths step through object-valued properties, and each property is classified into a
 * PropKind. Typed getters and setters refuse values outside the property's kind or range and leave
 * it unchanged. Method-valued event properties can be saved and chained, and SetPropValueByName
 * converts text such as enum names, flag sets and colour names. TestControl, derived from TestBase
 * and holding a TestFont, supplies one property of each kind.
 */
#include "vcl/propbyname.h"

#include <QColor>
#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

using namespace qlrp;

namespace {

// Target of the Font path; its defaults are what Font.Name and Font.Charset read before any write.
class TestFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER name)
    Q_PROPERTY(int Color MEMBER color)
    Q_PROPERTY(int Charset MEMBER charset)

public:
    QString name = QStringLiteral("SimSun");
    int color = 0;
    int charset = 1;
};

// Stands for a Qt class underneath the component layer: its own names in lower case.
class TestBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString caption MEMBER baseCaption)

public:
    QString baseCaption = QStringLiteral("base");
};

class TestControl : public TestBase {
    Q_OBJECT
public:
    // Q_ENUM registers the enumerator names, so Alignment can be written and read back as taCenter
    // and so on, and its ordinal is the position: taCenter is 2.
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4 };
    // Flag values are bits, so a set reads as their sum: fsBold plus fsUnderline is 1 + 4 = 5, and
    // 8 matches no flag.
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

private:
    // Declared in a private section, which the meta-object ignores, so all of them are found by
    // name; hint and Hint differ only in case, so an exact spelling picks between them; Kind has
    // only a reader, so writes to it fail.
    Q_PROPERTY(QString Caption MEMBER caption)
    Q_PROPERTY(QString hint MEMBER lowerHint)
    Q_PROPERTY(QString Hint MEMBER hint)
    Q_PROPERTY(QString Kind READ kind)
    Q_PROPERTY(int ItemIndex MEMBER itemIndex)
    Q_PROPERTY(bool Checked MEMBER checked)
    Q_PROPERTY(TAlignment Alignment MEMBER alignment)
    Q_PROPERTY(TFontStyles Style READ getStyle WRITE setStyle)
    Q_PROPERTY(QChar PasswordChar MEMBER passwordChar)
    Q_PROPERTY(uint Color MEMBER color)
    Q_PROPERTY(QColor BackColor MEMBER backColor)
    Q_PROPERTY(double Value MEMBER value)
    Q_PROPERTY(TestFont* Font READ font)
    Q_PROPERTY(QStringList Lines MEMBER lines)
    Q_PROPERTY(QSize Size MEMBER size)
    Q_PROPERTY(qlrp::Method OnClick MEMBER onClick)

public:
    TestFont* font() const { return fontObject; }
    QString kind() const { return QStringLiteral("fixed"); }
    TFontStyles getStyle() const { return style; }
    void setStyle(TFontStyles s) { style = s; }

    QString caption, lowerHint = QStringLiteral("lower"), hint = QStringLiteral("exact");
    int itemIndex = -1;
    bool checked = false;
    TAlignment alignment = taLeftJustify;
    TFontStyles style;
    QChar passwordChar;
    uint color = 0;
    QColor backColor;
    double value = 0;
    // Allocated for each control and freed in the destructor; a test that deletes it early sets it
    // to nullptr, so the destructor's delete then does nothing.
    TestFont* fontObject = new TestFont;
    QStringList lines;
    QSize size;
    Method onClick;

    ~TestControl() override { delete fontObject; }
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TestControl::TFontStyles)

}  // namespace

TEST(PropByName, FindsNamesWithoutRegardToCase) {
    TestControl c;
    c.caption = QStringLiteral("derived");
    EXPECT_TRUE(HasPropByName(&c, "itemindex"));
    // The most derived class wins over a base's exact spelling; within one class the
    // exact spelling wins.
    EXPECT_EQ(GetStrPropByName(&c, "caption"), "derived");
    EXPECT_EQ(GetStrPropByName(&c, "CAPTION"), "derived");
    EXPECT_EQ(GetStrPropByName(&c, "hint"), "lower");
    EXPECT_EQ(GetStrPropByName(&c, "Hint"), "exact");
    TestBase b;
    EXPECT_EQ(GetStrPropByName(&b, "Caption"), "base");

    EXPECT_EQ(GetStrPropByName(&c, "Font.Name"), "SimSun");
    EXPECT_EQ(GetStrPropByName(&c, " font . NAME "), "SimSun");
    EXPECT_TRUE(SetStrPropByName(&c, "Font.Name", "Arial"));
    EXPECT_EQ(c.fontObject->name, "Arial");

    // Each fails: an empty name, an unknown name, empty segments, a path through a string
    // property, and an accented letter that no name contains.
    for (const char* missing : {"", "Nope", "Font.", ".Name", "Font..Name", "Caption.Name", "Font.Nope", "Captión"}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(HasPropByName(&c, QString::fromUtf8(missing)));
        EXPECT_EQ(GetPropKind(&c, QString::fromUtf8(missing)), PropKind::None);
        EXPECT_FALSE(SetStrPropByName(&c, QString::fromUtf8(missing), "x"));
    }
    // A null object gives the empty or false default from every accessor.
    EXPECT_FALSE(HasPropByName(nullptr, "Caption"));
    EXPECT_EQ(GetStrPropByName(nullptr, "Caption"), "");
    EXPECT_EQ(GetOrdPropByName(nullptr, "ItemIndex"), 0);
    EXPECT_FALSE(SetOrdPropByName(nullptr, "ItemIndex", 1));
    EXPECT_FALSE(GetMethodPropByName(nullptr, "OnClick").isAssigned());

    delete c.fontObject;
    c.fontObject = nullptr;  // a class property holding no object leads nowhere
    EXPECT_FALSE(HasPropByName(&c, "Font.Name"));
}

TEST(PropByName, Kinds) {
    TestControl c;
    // Note that bool counts as Enumeration, while flags, QChar and QColor count as Ordinal, and a
    // dotted path reports the kind of its last segment.
    const std::pair<const char*, PropKind> cases[] = {
        {"Caption", PropKind::String},      {"ItemIndex", PropKind::Ordinal},  {"Checked", PropKind::Enumeration},
        {"Alignment", PropKind::Enumeration}, {"Style", PropKind::Ordinal},  {"PasswordChar", PropKind::Ordinal},
        {"Color", PropKind::Ordinal},       {"BackColor", PropKind::Ordinal},  {"Value", PropKind::Float},
        {"Font", PropKind::Class},          {"Lines", PropKind::Class},        {"OnClick", PropKind::Event},
        {"Size", PropKind::Other},          {"Font.Charset", PropKind::Ordinal}, {"Nope", PropKind::None},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(GetPropKind(&c, name), kind) << name;
}

TEST(PropByName, StringAndOrdinalAccessKeepsToTheirKinds) {
    TestControl c;
    c.itemIndex = 3;
    c.checked = true;
    c.alignment = TestControl::taCenter;
    c.style = TestControl::fsBold | TestControl::fsUnderline;
    c.backColor = QColor(0x12, 0x34, 0x56);

    // Bool and enum read as their ordinal: true is 1, taCenter is 2.
    EXPECT_EQ(GetOrdPropByName(&c, "ItemIndex"), 3);
    EXPECT_EQ(GetOrdPropByName(&c, "Checked"), 1);
    EXPECT_EQ(GetOrdPropByName(&c, "Alignment"), 2);
    EXPECT_EQ(GetOrdPropByName(&c, "Style"), 5);
    // QColor(0x12, 0x34, 0x56) packs as blue 0x56, green 0x34 and red 0x12 from high byte to low,
    // giving 0x563412.
    EXPECT_EQ(GetOrdPropByName(&c, "BackColor"), 0x563412);  // red in the low byte
    EXPECT_EQ(GetOrdPropByName(&c, "Caption"), 0);
    EXPECT_EQ(GetStrPropByName(&c, "ItemIndex"), "");

    EXPECT_TRUE(SetOrdPropByName(&c, "alignment", 1));
    EXPECT_EQ(c.alignment, TestControl::taRightJustify);
    EXPECT_TRUE(SetOrdPropByName(&c, "BackColor", 0x0000FF));
    EXPECT_EQ(c.backColor, QColor(Qt::red));

    // Values the property cannot take leave it alone.
    EXPECT_FALSE(SetOrdPropByName(&c, "Alignment", 7));
    // Refused: 2 for a bool, 8 as a style bit, a 2^40 value that int cannot hold, and cross-kind
    // writes, even numeric text into an int.
    EXPECT_FALSE(SetOrdPropByName(&c, "Checked", 2));
    EXPECT_FALSE(SetOrdPropByName(&c, "Style", 8));
    EXPECT_FALSE(SetOrdPropByName(&c, "ItemIndex", qint64(1) << 40));
    EXPECT_FALSE(SetOrdPropByName(&c, "Caption", 1));
    EXPECT_FALSE(SetStrPropByName(&c, "ItemIndex", "1"));
    EXPECT_FALSE(SetStrPropByName(&c, "Kind", "x"));  // read-only
    EXPECT_EQ(c.alignment, TestControl::taRightJustify);
    EXPECT_TRUE(c.checked);
    EXPECT_EQ(c.itemIndex, 3);
    EXPECT_EQ(c.style, TestControl::fsBold | TestControl::fsUnderline);
}

TEST(PropByName, EventHandlersCanBeSavedReplacedAndChained) {
    TestControl c;
    QStringList calls;
    SetMethodPropByName(&c, "OnClick", Method([&calls](QObject*, VariantList&) { calls << "control"; }, &c));

    // What the framework does: keep the control's handler, install its own, call the kept one.
    const Method saved = GetMethodPropByName(&c, "onclick");
    ASSERT_TRUE(saved.isAssigned());
    // Captures saved by value, so the chained call still reaches the original handler after the
    // property is overwritten.
    const Method own([&calls, saved](QObject* sender, VariantList& params) {
        calls << "framework";
        saved(sender, params);
    });
    EXPECT_TRUE(SetMethodPropByName(&c, "ONCLICK", own));
    EXPECT_TRUE(GetMethodPropByName(&c, "OnClick") == own);
    GetMethodPropByName(&c, "OnClick")(&c);
    EXPECT_EQ(calls, QStringList({"framework", "control"}));

    EXPECT_TRUE(SetMethodPropByName(&c, "OnClick", saved));  // and put back
    EXPECT_TRUE(GetMethodPropByName(&c, "OnClick") == saved);
    EXPECT_FALSE(GetMethodPropByName(&c, "OnNope").isAssigned());
    EXPECT_FALSE(SetMethodPropByName(&c, "Caption", own));
}

TEST(PropByName, ValuesAsLanguageFilesAndSchemesWriteThem) {
    // in is written with SetPropValueByName, ok is the expected result, and out is what
    // GetPropValueByName returns afterwards, whether or not the write succeeded.
    struct Case {
        const char* name;
        Variant in;
        bool ok;
        Variant out;  // read back after the write
    };
    // Enum names match without regard to case or surrounding blanks, $ marks hexadecimal so $10 is
    // 16, flag sets accept bracketed lists or | separators such as fsItalic|fsBold = 2 + 1 = 3,
    // and a failed write leaves the default, so ItemIndex keeps -1.
    const Case cases[] = {
        {"Caption", "Hello", true, "Hello"},
        {"Caption", 12, true, "12"},
        {"Alignment", "taRightJustify", true, "taRightJustify"},
        {"Alignment", " TACENTER ", true, "taCenter"},
        {"Alignment", 0, true, "taLeftJustify"},
        {"Alignment", "taNowhere", false, "taLeftJustify"},
        {"Checked", "True", true, "True"},
        {"Checked", "false", true, "False"},
        {"Checked", true, true, "True"},
        {"Style", "[fsBold,fsUnderline]", true, 5},
        {"Style", "fsItalic|fsBold", true, 3},
        {"Style", "[]", true, 0},
        {"Style", "[fsBold,fsNope]", false, 0},
        {"ItemIndex", "12", true, 12},
        {"ItemIndex", "$10", true, 16},
        {"ItemIndex", "2.5", false, -1},
        {"ItemIndex", "abc", false, -1},
        {"Font.Color", "clRed", true, 0x0000FF},
        {"Font.Color", "clBtnFace", true, -16777201},
        {"Font.Charset", "GB2312_CHARSET", true, 134},
        {"Color", "clBtnFace", true, qint64(0xFF00000F)},
        {"BackColor", "clRed", true, 0x0000FF},
        {"BackColor", "clBtnFace", false, 0},  // a system colour has no fixed RGB
        {"PasswordChar", "*", true, 42},
        {"Value", "2.5", true, 2.5},
        {"Value", 3, true, 3.0},
        {"Value", "abc", false, 0.0},
        {"Font", "x", false, Variant()},
        {"Lines", "x", false, Variant()},
        {"OnClick", "x", false, Variant()},
        {"Size", "x", false, Variant()},
        {"Kind", "x", false, "fixed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " := " << c.in.debugText().toStdString());
        TestControl control;
        // Set to black so that the cases that leave BackColor unwritten read back 0.
        control.backColor = QColor(0, 0, 0);
        EXPECT_EQ(SetPropValueByName(&control, c.name, c.in), c.ok);
        EXPECT_EQ(GetPropValueByName(&control, c.name), c.out);
    }
}

#include "propbyname_test.moc"
