/*
 * Tests for the form-description reader: a description is registered as text under a class name,
 * CreateForm builds the form from it, and the tests check the component tree, properties,
 * alignment layout, handler binding, inheritance, error messages and combo box state. TfrmDemo
 * publishes its handlers by name so descriptions can bind events to them; TfrmChild adds nothing
 * and reads its own description after its ancestor's; TfrmBroken publishes nothing and serves the
 * failing-registration checks. ReadComponentText reads text into a form that already exists and
 * reports failures as "line N: ...", while CreateForm throws EComponentError with the class name
 * in front.
 */
#include "vcl/buttons.h"
#include "vcl/listview.h"
#include "vcl/extctrls.h"
#include "vcl/formreader.h"
#include "vcl/forms.h"
#include "vcl/mask.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QtEndian>

using namespace qlrp::vcl;

// A form as the product writes them: handlers published in the constructor, the
// components and their settings in the description.
class TfrmDemo : public TForm {
    Q_OBJECT
public:
    // Descriptions name handlers as strings and the reader binds them only to names published
    // here; a handler not published makes the read fail with "publishes no handler".
    explicit TfrmDemo(QObject* owner = nullptr) : TForm(owner) {
        PublishMethod(QStringLiteral("FormCreate"), &TfrmDemo::FormCreate);
        PublishMethod(QStringLiteral("edCodeChange"), &TfrmDemo::edCodeChange);
        PublishMethod(QStringLiteral("btnOpenClick"), &TfrmDemo::btnOpenClick);
    }
    // Records edCode's text at the moment OnCreate fires, so comparing it with the description's
    // Text shows whether OnCreate ran after every property was read; "(none)" means edCode did not
    // exist yet.
    void FormCreate(QObject*) { textAtCreate = edCode() ? edCode()->GetText() : QStringLiteral("(none)"); }
    // Counters the tests read after SetText and after a menu item's Click, proving the
    // description's OnChange and OnClick reached these methods.
    void edCodeChange(QObject*) { ++changes; }
    void btnOpenClick(QObject*) { ++opens; }
    // Looks the edit up by name on each call, so it returns null on a form whose description did
    // not create edCode.
    TEdit* edCode() const { return FindComponent<TEdit>(QStringLiteral("edCode")); }

    QString textAtCreate;
    int changes = 0;
    int opens = 0;
};

// Has no constructor body of its own, so its handlers are TfrmDemo's; its description must use
// "inherited" blocks for components the ancestor's description made.
class TfrmChild : public TfrmDemo {
    Q_OBJECT
public:
    explicit TfrmChild(QObject* owner = nullptr) : TfrmDemo(owner) {}
};

// Publishes no handlers and is registered with descriptions that fail, to check that a failed read
// is refused at every creation and that re-registering replaces the text.
class TfrmBroken : public TForm {
    Q_OBJECT
public:
    explicit TfrmBroken(QObject* owner = nullptr) : TForm(owner) {}
};

namespace {

// Nested objects close with "end"; strings join quoted pieces and #character codes, and a doubled
// quote stands for one quote, so 'it''s' reads as "it's". Collections sit in < item ... end >,
// string lists in parentheses where + joins pieces across lines and ('a' 'b') gives two items.
// ActiveControl and PopupMenu name components declared later in the text, so references must be
// resolved after the whole description is read.
const char* const kDemo = R"(object frmDemo: TfrmDemo
  Left = 200
  Top = 100
  Width = 509
  Height = 355
  Caption = 'frm'#23435'Demo'
  Color = clBtnFace
  Font.Charset = GB2312_CHARSET
  Font.Color = clWindowText
  Font.Height = -13
  Font.Name = #23435#20307
  Font.Style = []
  KeyPreview = True
  OldCreateOrder = False
  Position = poScreenCenter
  ActiveControl = edCode
  ShowHint = True
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object pnlTop: TPanel
    Left = 0
    Top = 0
    Width = 501
    Height = 120
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object grpInner: TGroupBox
      Left = 8
      Top = 8
      Width = 300
      Height = 100
      Caption = ' '#26465#20214#26041#26696
      TabOrder = 0
      object edCode: TEdit
        Left = 16
        Top = 24
        Width = 121
        Height = 21
        Hint = 'Code|The customer code'
        ParentFont = False
        Font.Color = clRed
        TabOrder = 1
        Text = 'it''s'
        OnChange = edCodeChange
      end
      object meDate: TMaskEdit
        Left = 16
        Top = 56
        Width = 121
        Height = 21
        EditMask = '9999/99/99;1; '
        MaxLength = 10
        TabOrder = 0
        Text = '2024/01/05'
      end
    end
  end
  object lstCondition: TListView
    Left = 0
    Top = 120
    Width = 501
    Height = 150
    Align = alClient
    Columns = <
      item
        Caption = #26041#26696#21517#31216
        Width = 100
      end
      item
        Alignment = taRightJustify
        Caption = 'Date'
        Width = -2
        WidthType = (
          -2)
      end>
    IconOptions.AutoArrange = True
    PopupMenu = muOperation
    SortType = stText
    TabOrder = 1
    ViewStyle = vsReport
  end
  object cboKind: TComboBox
    Left = 320
    Top = 8
    Width = 145
    Height = 21
    Style = csDropDownList
    ItemHeight = 13
    Items.Strings = (
      'one'
      'two' +
        ' more')
    TabOrder = 2
  end
  object Memo1: TMemo
    Left = 320
    Top = 40
    Width = 145
    Height = 60
    Lines.Strings = ('a' 'b')
    TabOrder = 3
  end
  object muOperation: TPopupMenu
    Left = 40
    Top = 200
    object N2: TMenuItem
      Caption = #24320#21551'(&O)'
      OnClick = btnOpenClick
    end
    object N3: TMenuItem
      Caption = '-'
    end
  end
end
)";

// A 2x1 bitmap as a description stores a glyph: a 32-bit length, then the file.
QString glyphData() {
    // Two pixels of distinct colours let the test check both the width and the order of pixels
    // after the glyph is read back.
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 0, 255));
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    // Four zero bytes reserved for the length, then overwritten with the BMP size in little-endian
    // order, so the reader sees the length first and the file after it.
    QByteArray data(4, '\0');
    qToLittleEndian<quint32>(quint32(bmp.size()), data.data());
    data += bmp;
    // Hex doubles the size, each byte becoming two upper-case digits; an odd digit count is what
    // the malformed "odd number" case refuses.
    return QString::fromLatin1(data.toHex().toUpper());
}

}  // namespace

// A description with nested containers, a font, strings with character codes, a list
// view with columns, string lists, a menu, references and handlers gives the form it
// describes; OnCreate runs once everything is read.
TEST(FormReader, ReadsAFormDescription) {
    // CreateForm finds the description by class name, so registration has to come first.
    RegisterFormDescription(QStringLiteral("TfrmDemo"), QString::fromUtf8(kDemo));
    std::unique_ptr<TfrmDemo> form(CreateForm<TfrmDemo>(nullptr));
    EXPECT_EQ(form->GetName(), QStringLiteral("frmDemo"));
    EXPECT_EQ(form->GetCaption(), QStringLiteral("frm宋Demo"));
    EXPECT_EQ(form->Font()->Name(), QStringLiteral("宋体"));
    EXPECT_EQ(form->Font()->Height(), -13);
    EXPECT_EQ(form->Font()->Charset(), GB2312_CHARSET);
    EXPECT_TRUE(form->GetKeyPreview());
    EXPECT_EQ(form->GetPosition(), poScreenCenter);
    EXPECT_EQ(form->GetWidth(), 509);
    // The frame takes the 8 pixels between the outer width 509 and client width 501; the alTop
    // panel is later expected to span exactly these 501.
    EXPECT_EQ(form->GetClientWidth(), 501);
    // "it's" here shows both that the doubled quote was undone and that OnCreate saw the Text
    // already set.
    EXPECT_EQ(form->textAtCreate, QStringLiteral("it's"));

    auto* panel = form->FindComponent<TPanel>(QStringLiteral("pnlTop"));
    auto* group = form->FindComponent<TGroupBox>(QStringLiteral("grpInner"));
    TEdit* edit = form->edCode();
    ASSERT_TRUE(panel && group && edit);
    EXPECT_EQ(group->GetParent(), panel);
    EXPECT_EQ(edit->GetParent(), group);
    EXPECT_EQ(edit->Owner(), form.get());
    EXPECT_EQ(group->GetCaption(), QStringLiteral(" 条件方案"));
    EXPECT_EQ(edit->GetHint(), QStringLiteral("Code|The customer code"));
    // The tooltip is only the part of the hint before '|'.
    EXPECT_EQ(edit->toolTip(), QStringLiteral("Code"));
    EXPECT_EQ(edit->Font()->Color(), clRed);
    EXPECT_EQ(edit->Font()->Name(), QStringLiteral("宋体")) << "the rest of the font came from the parent";
    EXPECT_TRUE(edit->GetShowHint()) << "ShowHint follows the form";
    auto* mask = form->FindComponent<TMaskEdit>(QStringLiteral("meDate"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetText(), QStringLiteral("2024/01/05"));
    // Tab order comes from the TabOrder values, not the order of declaration: meDate comes after
    // edCode in the text but is first.
    EXPECT_EQ(mask->GetTabOrder(), 0);
    EXPECT_EQ(edit->GetTabOrder(), 1);
    EXPECT_EQ(form->GetActiveControl(), edit);

    // Aligned controls are laid out once the description is read.
    EXPECT_EQ(panel->GetWidth(), form->GetClientWidth());
    auto* lv = form->FindComponent<TListView>(QStringLiteral("lstCondition"));
    ASSERT_NE(lv, nullptr);
    // The alClient list view fills what the 120-pixel alTop panel leaves, so its top is 120 and
    // its height is the client height less 120.
    EXPECT_EQ(lv->GetTop(), 120);
    EXPECT_EQ(lv->GetHeight(), form->GetClientHeight() - 120);
    ASSERT_EQ(lv->Columns()->Count(), 2);
    EXPECT_EQ(lv->Columns()->Column(0)->GetCaption(), QStringLiteral("方案名称"));
    EXPECT_EQ(lv->Columns()->Column(1)->GetAlignment(), taRightJustify);
    // The stored width keeps the description's -2 even though the column's shown width is worked
    // out from it.
    EXPECT_EQ(lv->Columns()->Column(1)->StoredWidth(), -2);
    EXPECT_EQ(lv->GetViewStyle(), vsReport);
    EXPECT_EQ(lv->GetSortType(), stText);
    auto* menu = form->FindComponent<TPopupMenu>(QStringLiteral("muOperation"));
    EXPECT_EQ(lv->GetPopupMenu(), menu);

    auto* combo = form->FindComponent<TComboBox>(QStringLiteral("cboKind"));
    EXPECT_EQ(combo->Items()->ToStringList(), (QStringList{"one", "two more"}));
    EXPECT_EQ(combo->GetStyle(), csDropDownList);
    // A csDropDownList combo is not editable, so nothing is chosen until ItemIndex is set.
    EXPECT_EQ(combo->GetItemIndex(), -1) << "a list-only combo box starts with nothing chosen";
    EXPECT_EQ(form->FindComponent<TMemo>(QStringLiteral("Memo1"))->Lines()->ToStringList(), (QStringList{"a", "b"}));

    // Handlers named in the description are the form's.
    edit->SetText(QStringLiteral("A01"));
    EXPECT_EQ(form->changes, 1);
    ASSERT_EQ(menu->Items()->Count(), 2);
    // Menu items are components owned by the form and found by name; the '-' caption makes the
    // second one a separator line.
    EXPECT_EQ(menu->Items()->Items(0), form->FindComponent(QStringLiteral("N2")));
    EXPECT_TRUE(menu->Items()->Items(1)->IsLine());
    menu->Items()->Items(0)->Click();
    EXPECT_EQ(form->opens, 1);
    // The bound handler compares equal to the form's published method of that name.
    EXPECT_TRUE(edit->GetOnChange() == form->MethodAddress(QStringLiteral("edCodeChange")));

    // A second form of the class gets its own, equally complete set of components.
    std::unique_ptr<TfrmDemo> second(CreateForm<TfrmDemo>(nullptr));
    EXPECT_EQ(second->GetCaption(), form->GetCaption());
    EXPECT_EQ(second->textAtCreate, QStringLiteral("it's"));
    auto* lv2 = second->FindComponent<TListView>(QStringLiteral("lstCondition"));
    ASSERT_NE(lv2, nullptr);
    EXPECT_NE(lv2, lv);
    ASSERT_EQ(lv2->Columns()->Count(), 2);
    EXPECT_EQ(lv2->Columns()->Column(0)->GetCaption(), QStringLiteral("方案名称"));
    EXPECT_EQ(second->edCode()->Font()->Color(), clRed);
    EXPECT_EQ(second->edCode()->GetText(), form->textAtCreate) << "the first form's edits leave the description alone";
}

// A descendant's description refines the components its ancestor's made and adds its
// own; a glyph comes as binary data.
TEST(FormReader, InheritedDescriptionsRefineTheAncestors) {
    // Registered again here so this test also works when run alone; creating TfrmChild reads
    // TfrmDemo's description first, then TfrmChild's.
    RegisterFormDescription(QStringLiteral("TfrmDemo"), QString::fromUtf8(kDemo));
    RegisterFormDescription(QStringLiteral("TfrmChild"), QStringLiteral(R"(inherited frmChild: TfrmChild
  Caption = 'child'
  inherited pnlTop: TPanel
    Height = 90
    inherited grpInner: TGroupBox
      inherited edCode: TEdit
        Text = 'x'
      end
    end
    object btnNew: TBitBtn
      Left = 400
      Top = 8
      Glyph.Data = {%1}
      NumGlyphs = 2
    end
  end
end
)").arg(glyphData()));
    std::unique_ptr<TfrmChild> form(CreateForm<TfrmChild>(nullptr));
    EXPECT_EQ(form->GetName(), QStringLiteral("frmChild"));
    EXPECT_EQ(form->GetCaption(), QStringLiteral("child"));
    // OnCreate saw 'x', so it ran only after the child's description had overridden the ancestor's
    // Text.
    EXPECT_EQ(form->textAtCreate, QStringLiteral("x")) << "OnCreate after both descriptions";
    EXPECT_EQ(form->FindComponent<TPanel>(QStringLiteral("pnlTop"))->GetHeight(), 90);
    // The list view moved up to 90 with the panel's new height, so alignment is redone after the
    // inherited description is read.
    EXPECT_EQ(form->FindComponent<TListView>(QStringLiteral("lstCondition"))->GetTop(), 90);
    auto* btn = form->FindComponent<TBitBtn>(QStringLiteral("btnNew"));
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->GetParent(), form->FindComponent(QStringLiteral("pnlTop")));
    // The glyph is decoded from the length-prefixed BMP: two pixels wide, with blue as the second
    // pixel.
    EXPECT_EQ(btn->Glyph()->Width(), 2);
    EXPECT_EQ(QColor(btn->Glyph()->Image().pixel(1, 0)), QColor(0, 0, 255));
    EXPECT_EQ(btn->GetNumGlyphs(), 2);
}

// Malformed descriptions are refused with the line at fault, and nothing crashes.
TEST(FormReader, MalformedDescriptionsNameTheLine) {
    QString deep = QStringLiteral("object frm: TfrmDemo\n");
    for (int i = 0; i < 100; ++i) deep += QStringLiteral("object p%1: TPanel\n").arg(i);
    const struct {
        QString text;
        int line;
        const char* says;
    } cases[] = {
        {QStringLiteral("object frm: TfrmDemo\n  Caption = 'open\nend"), 2, "unterminated string"},
        {QStringLiteral("object frm: TfrmDemo\n  object x: TNoSuch\n  end\nend"), 2, "TNoSuch is not registered"},
        {QStringLiteral("object frm: TfrmDemo\n  Foo = 1\nend"), 2, "has no property Foo"},
        {QStringLiteral("object frm: TfrmDemo\n  Position = poNowhere\nend"), 2, "poNowhere is not a value of TPosition"},
        {QStringLiteral("object frm: TfrmDemo\n  OnCreate = NoSuchHandler\nend"), 2, "publishes no handler NoSuchHandler"},
        {QStringLiteral("object frm: TfrmDemo\n\n  ActiveControl = ghost\nend"), 3, "component ghost does not exist"},
        {QStringLiteral("object frm: TfrmDemo\n  object a: TEdit\n  end\n  object A: TEdit\n  end\nend"), 4, "already exists"},
        {QStringLiteral("object frm: TfrmDemo\n  Caption = 'x'\n"), 1, "'end' missing"},
        {QString(), 1, "'object' expected"},
        {QStringLiteral("object frm: TfrmDemo\n  Width = 99999999999\nend"), 2, "out of range"},
        {QStringLiteral("object frm: TfrmDemo\n  Caption = #99999999\nend"), 2, "not a character"},
        {QStringLiteral("object frm: TfrmDemo\n  object m: TPopupMenu\n    object e: TEdit\n    end\n  end\nend"), 3, "cannot be placed"},
        {deep, 66, "nested too deeply"},
        {QStringLiteral("object frm: TfrmDemo\n  Tag = {0A1}\nend"), 2, "odd number"},
        {QStringLiteral("object frm: TEdit\nend"), 1, "cannot be read into TfrmDemo"},
        {QStringLiteral("object frm: TfrmDemo\nend\nextra"), 3, "text after the final end"},
        {QStringLiteral("object frm: TfrmDemo\n  KeyPreview = 1\nend"), 2, "True or False expected"},
        {QStringLiteral("object frm: TfrmDemo\n  Caption = 12\nend"), 2, "a string expected"},
        {QStringLiteral("object frm: TfrmDemo\n  Font.Nothing.Name = 'x'\nend"), 2, "has no property Nothing"},
        {QStringLiteral("object frm: TfrmDemo\n  Caption = 'a' +\nend"), 3, "string expected after +"},
        {QStringLiteral("object frm: TfrmDemo\n  Font.Style = [fsBold, \nend"), 3, "',' or ']' expected"},
        {QStringLiteral("object frm: TfrmDemo\n  inherited ghost: TEdit\n  end\nend"), 2, "ghost does not exist"},
        {QStringLiteral("\x01\x02 object \xff"), 1, "'object' expected"},
    };
    // A new form for each case, since a read that fails part-way may leave components on the form
    // it filled.
    for (const auto& c : cases) {
        TfrmDemo form;
        QString error;
        EXPECT_FALSE(ReadComponentText(&form, c.text, &error)) << c.says;
        // Every message starts with "line N: " naming the line at fault.
        EXPECT_TRUE(error.startsWith(QStringLiteral("line %1: ").arg(c.line))) << c.says << " -> " << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.says << " -> " << error.toStdString();
    }

    // A broken registered description is refused at every creation, not only the first;
    // one registered anew in its place is the one read next.
    RegisterFormDescription(QStringLiteral("TfrmBroken"), QStringLiteral("object frmBroken: TfrmBroken\n  Colour = clRed\nend"));
    // Two attempts show that a failed read is neither cached nor skipped the next time: each
    // CreateForm throws again with the same message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            CreateForm<TfrmBroken>(nullptr);
            ADD_FAILURE() << "a broken description must not give a form, attempt " << attempt;
        } catch (const EComponentError& e) {
            // CreateForm puts the class name before the reader's line-numbered message.
            EXPECT_STREQ(e.what(), "TfrmBroken: line 2: TfrmBroken frmBroken has no property Colour");
        }
    }
    // Registering under the same class name replaces the broken text, and the next creation reads
    // the new one.
    RegisterFormDescription(QStringLiteral("TfrmBroken"), QStringLiteral("object frmBroken: TfrmBroken\n  Caption = 'mended'\nend"));
    std::unique_ptr<TfrmBroken> mended(CreateForm<TfrmBroken>(nullptr));
    EXPECT_EQ(mended->GetCaption(), QStringLiteral("mended"));
    RegisterFormDescription(QStringLiteral("TfrmBroken"), QStringLiteral("object frmBroken: TfrmBroken\n  Caption = 'again'\nend"));
    std::unique_ptr<TfrmBroken> again(CreateForm<TfrmBroken>(nullptr));
    EXPECT_EQ(again->GetCaption(), QStringLiteral("again"));
    // A broken description registered after good ones is refused again, so an earlier successful
    // read is not reused.
    RegisterFormDescription(QStringLiteral("TfrmBroken"), QStringLiteral("object frmBroken: TfrmBroken\n  Caption = 'x\nend"));
    EXPECT_THROW(CreateForm<TfrmBroken>(nullptr), EComponentError);
}

// A combo box read from a description ends as one made in code and given the same
// properties: editable in the drop-down styles with the text it was given, a plain list
// in the list style, whatever order the properties come in.
TEST(FormReader, CombosEndInTheirStyleWithTheirText) {
    // Each case gives the property lines placed inside the combo box block, whether it must end
    // editable, and the text and item index it must show.
    const struct {
        const char* props;  // the combo box's lines of the description
        bool editable;
        // Text matching an item after Items gives that item's index; Text read before Items stays
        // free with -1; MaxLength 3 cuts 'abcdef' to "abc"; switching Style back to csSimple makes
        // the combo editable again with its Text.
        const char* text; int index;
    } cases[] = {
        {"", true, "", -1},
        {"Text = 'free'\n", true, "free", -1},
        {"Text = 'free'\nItems.Strings = (\n'one'\n'two')\n", true, "free", -1},
        {"Items.Strings = (\n'one'\n'two')\nText = 'two'\n", true, "two", 1},
        {"Items.Strings = (\n'one'\n'two')\nItemIndex = 0\n", true, "one", 0},
        {"MaxLength = 3\nText = 'abcdef'\n", true, "abc", -1},
        {"Style = csDropDownList\nItems.Strings = (\n'one'\n'two')\n", false, "", -1},
        {"Style = csDropDownList\nItems.Strings = (\n'one'\n'two')\nItemIndex = 1\n", false, "two", 1},
        {"Style = csDropDownList\nStyle = csSimple\nText = 'back'\n", true, "back", -1},
    };
    for (const auto& c : cases) {
        TfrmDemo form;
        QString error;
        // The property lines go between the combo box's object line and its "end".
        const QString text = QStringLiteral("object frm: TfrmDemo\n  object cbo: TComboBox\n%1  end\nend").arg(QString::fromUtf8(c.props));
        ASSERT_TRUE(ReadComponentText(&form, text, &error)) << c.props << " -> " << error.toStdString();
        auto* combo = form.FindComponent<TComboBox>(QStringLiteral("cbo"));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->isEditable(), c.editable) << c.props;
        // A line edit exists exactly when the combo box is editable, so the list style must have
        // none.
        EXPECT_EQ(combo->lineEdit() != nullptr, c.editable) << c.props;
        EXPECT_EQ(combo->GetText(), QString::fromUtf8(c.text)) << c.props;
        EXPECT_EQ(combo->GetItemIndex(), c.index) << c.props;
        // In the editable styles the line edit itself has to show the text, not only GetText.
        if (c.editable) EXPECT_EQ(combo->lineEdit()->text(), QString::fromUtf8(c.text)) << c.props;
    }
    // Made in code, a combo box is editable at once.
    TComboBox made;
    // Editable at once because the default style, unlike csDropDownList, is a drop-down with an
    // edit.
    EXPECT_TRUE(made.isEditable());
    EXPECT_NE(made.lineEdit(), nullptr);
}

#include "formreader_test.moc"
