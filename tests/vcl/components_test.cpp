#include "vcl/buttons.h"
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/toolbar.h"
#include "vcl/extctrls.h"
#include "vcl/formreader.h"
#include "vcl/forms.h"
#include "vcl/grids.h"
#include "vcl/imglist.h"
#include "vcl/mask.h"
#include "vcl/menus.h"
#include "vcl/spin.h"
#include "vcl/stdctrls.h"

#include "core/automation.h"
#include "vcl/propbyname.h"

#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QPointer>

using namespace qlrp::vcl;
using qlrp::Method;
using qlrp::VariantList;

// Language files are found by class name, so every stock class must report its bare
// original name, and a form's chain must reach TForm.
TEST(Components, ClassNamesAreTheOriginalOnes) {
    TForm form;
    const QList<QPair<QObject*, const char*>> objects = {
        {new TLabel(&form), "TLabel"},       {new TEdit(&form), "TEdit"},
        {new TMaskEdit(&form), "TMaskEdit"}, {new TMemo(&form), "TMemo"},
        {new TComboBox(&form), "TComboBox"}, {new TCheckBox(&form), "TCheckBox"},
        {new TRadioButton(&form), "TRadioButton"}, {new TButton(&form), "TButton"},
        {new TBitBtn(&form), "TBitBtn"},     {new TSpeedButton(&form), "TSpeedButton"},
        {new TGroupBox(&form), "TGroupBox"}, {new TPanel(&form), "TPanel"},
        {new TSplitter(&form), "TSplitter"}, {new TListView(&form), "TListView"},
        {new TPageControl(&form), "TPageControl"}, {new TTabSheet(&form), "TTabSheet"},
        {new TToolBar(&form), "TToolBar"},   {new TToolButton(&form), "TToolButton"},
        {new TSpinEdit(&form), "TSpinEdit"}, {new TStringGrid(&form), "TStringGrid"},
        {new TImageList(&form), "TImageList"}, {new TPopupMenu(&form), "TPopupMenu"},
        {new TMenuItem(&form), "TMenuItem"},
    };
    for (const auto& [o, name] : objects) {
        EXPECT_STREQ(o->metaObject()->className(), name);
        EXPECT_EQ(FindClass(QString::fromLatin1(name)), o->metaObject()) << name;
    }
    EXPECT_STREQ(form.metaObject()->className(), "TForm");
    // The objects behind class properties keep their names too.
    auto* memo = qobject_cast<TMemo*>(objects[3].first);
    EXPECT_STREQ(memo->Font()->metaObject()->className(), "TFont");
    EXPECT_TRUE(memo->Lines()->inherits("TStrings"));
    EXPECT_STREQ(qobject_cast<TListView*>(objects[13].first)->Columns()->metaObject()->className(), "TListColumns");
    EXPECT_EQ(FindClass(QStringLiteral("tedit")), &TEdit::staticMetaObject);
    EXPECT_EQ(FindClass(QStringLiteral("TNoSuchThing")), nullptr);
}

// The owner lists what it owns in creation order, finds it by name without regard to
// case, and destroys it - also what stands outside its widget tree.
TEST(Components, OwnerListsFindsAndDestroysWhatItOwns) {
    QPointer<TForm> form = new TForm;
    auto* panel = new TPanel(form);
    panel->SetName(QStringLiteral("pnlTop"));
    panel->SetParent(form);
    auto* edit = new TEdit(form);
    edit->SetName(QStringLiteral("edCode"));
    edit->SetParent(panel);
    auto* menu = new TPopupMenu(form);
    menu->SetName(QStringLiteral("muOperation"));
    // Owned by the form but standing in another window altogether.
    TForm other;
    auto* stray = new TButton(form);
    stray->SetName(QStringLiteral("btnStray"));
    stray->SetParent(&other);

    ASSERT_EQ(form->ComponentCount(), 4);
    EXPECT_EQ(form->Components(0), panel);
    EXPECT_EQ(form->Components(1), edit);
    EXPECT_EQ(form->Components(2), menu);
    EXPECT_EQ(form->Components(4), nullptr);
    EXPECT_EQ(form->Components(-1), nullptr);
    EXPECT_EQ(form->FindComponent(QStringLiteral("EDCODE")), edit);
    EXPECT_EQ(form->FindComponent<TEdit>(QStringLiteral("edcode")), edit);
    EXPECT_EQ(form->FindComponent(QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(edit->Owner(), form.data());
    EXPECT_EQ(edit->GetParent(), panel);
    EXPECT_EQ(edit->ComponentIndex(), 1);

    // Names are identifiers, unique within the owner regardless of case.
    EXPECT_THROW(menu->SetName(QStringLiteral("EdCode")), EComponentError);
    EXPECT_THROW(menu->SetName(QStringLiteral("1st")), EComponentError);
    EXPECT_EQ(menu->GetName(), QStringLiteral("muOperation"));

    // A component that goes first leaves its owner's list at once.
    delete edit;
    EXPECT_EQ(form->ComponentCount(), 3);
    EXPECT_EQ(form->FindComponent(QStringLiteral("edCode")), nullptr);

    QPointer<QObject> m(menu), s(stray), p(panel);
    delete form.data();
    EXPECT_TRUE(m.isNull());
    EXPECT_TRUE(s.isNull());
    EXPECT_TRUE(p.isNull());
    EXPECT_TRUE(other.findChildren<TButton*>().isEmpty());
}

// Looking a name up follows the components as they are renamed, change owner and go,
// whatever was looked up before.
TEST(Components, FindComponentFollowsRenamesAndMoves) {
    TForm form, other;
    auto* a = new TEdit(&form);
    auto* b = new TEdit(&form);
    EXPECT_EQ(form.FindComponent(QStringLiteral("edA")), nullptr);
    a->SetName(QStringLiteral("edA"));
    b->SetName(QStringLiteral("edB"));
    EXPECT_EQ(form.FindComponent(QStringLiteral("EDA")), a);

    a->SetName(QStringLiteral("edRenamed"));
    EXPECT_EQ(form.FindComponent(QStringLiteral("edA")), nullptr);
    EXPECT_EQ(form.FindComponent(QStringLiteral("edrenamed")), a);
    b->SetName(QStringLiteral("edA"));
    EXPECT_EQ(form.FindComponent(QStringLiteral("edA")), b);

    other.InsertComponent(b);
    EXPECT_EQ(form.FindComponent(QStringLiteral("edA")), nullptr);
    EXPECT_EQ(other.FindComponent(QStringLiteral("edA")), b);
    auto* c = new TEdit(&form);
    c->SetName(QStringLiteral("edC"));
    EXPECT_THROW(a->SetName(QStringLiteral("EDC")), EComponentError) << "still no duplicates";
    a->SetName(QStringLiteral("edA"));
    EXPECT_EQ(form.FindComponent(QStringLiteral("edA")), a);

    delete a;
    EXPECT_EQ(form.FindComponent(QStringLiteral("edA")), nullptr);
    EXPECT_EQ(other.FindComponent(QStringLiteral("EdA")), b);
}

// What language files and saved schemes do, through the runtime's by-name routines:
// properties by their original names in any letter case, enumerations and colours by
// identifier, paths through the font object, string lists as objects with lines.
TEST(Components, PublishedPropertiesByName) {
    TForm form;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    auto* combo = new TComboBox(&form);
    combo->SetParent(&form);
    auto* check = new TCheckBox(&form);
    check->SetParent(&form);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    auto* lv = new TListView(&form);
    lv->SetParent(&form);

    EXPECT_TRUE(qlrp::SetStrPropByName(label, QStringLiteral("caption"), QStringLiteral("制表日期")));
    EXPECT_EQ(label->GetCaption(), QStringLiteral("制表日期"));
    EXPECT_TRUE(qlrp::SetStrPropByName(edit, QStringLiteral("TEXT"), QStringLiteral("A01")));
    EXPECT_EQ(qlrp::GetStrPropByName(edit, QStringLiteral("Text")), QStringLiteral("A01"));

    // "Font" is the font object (not QWidget's font): paths go through it.
    EXPECT_EQ(qlrp::GetPropKind(edit, QStringLiteral("font")), qlrp::PropKind::Class);
    EXPECT_TRUE(qlrp::SetPropValueByName(edit, QStringLiteral("Font.Name"), QStringLiteral("Tahoma")));
    EXPECT_TRUE(qlrp::SetPropValueByName(edit, QStringLiteral("Font.Charset"), QStringLiteral("GB2312_CHARSET")));
    EXPECT_EQ(edit->Font()->Name(), QStringLiteral("Tahoma"));
    EXPECT_EQ(edit->Font()->Charset(), GB2312_CHARSET);
    EXPECT_EQ(edit->font().family(), QStringLiteral("Tahoma"));
    EXPECT_FALSE(edit->GetParentFont()) << "setting the font cuts it from the parent";
    EXPECT_TRUE(qlrp::HasPropByName(edit, QStringLiteral("ImeName")));
    EXPECT_FALSE(qlrp::HasPropByName(label, QStringLiteral("ImeName")));

    // Enumerations and booleans go by identifier, sets by their elements.
    EXPECT_EQ(qlrp::GetPropValueByName(label, QStringLiteral("Alignment")).toString(), QStringLiteral("taLeftJustify"));
    EXPECT_TRUE(qlrp::SetPropValueByName(label, QStringLiteral("alignment"), QStringLiteral("taRightJustify")));
    EXPECT_EQ(label->GetAlignment(), taRightJustify);
    EXPECT_TRUE(qlrp::SetPropValueByName(edit, QStringLiteral("Font.Style"), QStringLiteral("[fsBold,fsItalic]")));
    EXPECT_TRUE(edit->font().bold());
    EXPECT_TRUE(edit->font().italic());
    EXPECT_EQ(qlrp::GetPropValueByName(lv, QStringLiteral("ViewStyle")).toString(), QStringLiteral("vsIcon"));
    EXPECT_TRUE(qlrp::SetPropValueByName(lv, QStringLiteral("ViewStyle"), QStringLiteral("vsReport")));
    EXPECT_EQ(lv->GetViewStyle(), vsReport);
    EXPECT_TRUE(qlrp::SetPropValueByName(check, QStringLiteral("checked"), QStringLiteral("True")));
    EXPECT_EQ(qlrp::GetPropValueByName(check, QStringLiteral("State")).toString(), QStringLiteral("cbChecked"));

    // Colours are integers with names.
    EXPECT_EQ(qlrp::GetPropKind(label, QStringLiteral("Color")), qlrp::PropKind::Ordinal);
    EXPECT_TRUE(qlrp::SetPropValueByName(label, QStringLiteral("Font.Color"), QStringLiteral("clRed")));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(qlrp::SetPropValueByName(edit, QStringLiteral("Color"), QStringLiteral("clBtnFace")));
    EXPECT_EQ(edit->GetColor(), clBtnFace);
    QString ident;
    EXPECT_TRUE(ColorToIdent(clBtnFace, &ident));
    EXPECT_EQ(ident, QStringLiteral("clBtnFace"));
    EXPECT_FALSE(ColorToIdent(0x123456, &ident));
    EXPECT_EQ(ColorToString(0x123456), QStringLiteral("$00123456"));
    int red = 0;
    EXPECT_TRUE(IdentToInt(QStringLiteral("clred"), &red));
    EXPECT_EQ(red, 0x0000FF);

    // String lists are objects (a scheme captures nothing for them) whose lines are
    // reached by index; the combo box follows them and keeps its selection.
    EXPECT_EQ(qlrp::GetPropKind(memo, QStringLiteral("Lines")), qlrp::PropKind::Class);
    EXPECT_EQ(qlrp::GetPropKind(memo, QStringLiteral("OnChange")), qlrp::PropKind::Event);
    auto* items = qobject_cast<TStrings*>(qlrp::ResolvePropPath(combo, QStringLiteral("Items")).property.read(combo).value<QObject*>());
    ASSERT_NE(items, nullptr);
    items->SetText(QStringLiteral("一\r\n二\r\n三\r\n"));
    EXPECT_TRUE(qlrp::SetOrdPropByName(combo, QStringLiteral("itemindex"), 1));
    EXPECT_TRUE(items->SetStrings(2, QStringLiteral("叁")));
    EXPECT_EQ(combo->itemText(2), QStringLiteral("叁"));
    EXPECT_EQ(qlrp::GetOrdPropByName(combo, QStringLiteral("ItemIndex")), 1);
    EXPECT_FALSE(items->SetStrings(7, QStringLiteral("x"))) << "outside the list nothing changes";
    EXPECT_EQ(items->Strings(7), QString());
    EXPECT_EQ(items->Text(), QStringLiteral("一\r\n二\r\n叁\r\n"));
    memo->Lines()->SetStringList({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb\n"));
    EXPECT_EQ(memo->Lines()->Count(), 2);
}

// The framework saves a control's handler, installs its own and calls the saved one
// later; handlers are read and replaced through the event property.
TEST(Components, HandlersHaveIdentityAndAreReplacedByName) {
    TForm form;
    auto* button = new TButton(&form);
    button->SetParent(&form);
    QStringList log;
    const Method original([&](QObject* sender, VariantList&) { log << QStringLiteral("original:") + sender->objectName(); }, &form);
    button->SetName(QStringLiteral("btnOk"));
    button->SetOnClick(original);

    const Method saved = qlrp::GetMethodPropByName(button, QStringLiteral("onclick"));
    EXPECT_TRUE(saved == original);
    EXPECT_FALSE(saved == Method([](QObject*, VariantList&) {}, &form)) << "same data, other code";

    const Method hook([&](QObject* sender, VariantList& p) {
        log << QStringLiteral("hook");
        saved(sender, p);
    });
    EXPECT_TRUE(qlrp::SetMethodPropByName(button, QStringLiteral("OnClick"), hook));
    button->click();
    EXPECT_EQ(log, (QStringList{QStringLiteral("hook"), QStringLiteral("original:btnOk")}));

    // Writing an unassigned handler removes it.
    EXPECT_TRUE(qlrp::SetMethodPropByName(button, QStringLiteral("OnClick"), Method()));
    EXPECT_FALSE(button->GetOnClick().isAssigned());
    log.clear();
    button->click();
    EXPECT_TRUE(log.isEmpty());

    // Published handlers are found by name, the same handler each time.
    struct Host : TForm {
        int clicks = 0;
        void btnOkClick(QObject*) { ++clicks; }
    } host;
    host.PublishMethod(QStringLiteral("btnOkClick"), &Host::btnOkClick);
    EXPECT_TRUE(host.MethodAddress(QStringLiteral("BTNOKCLICK")) == host.MethodAddress(QStringLiteral("btnOkClick")));
    EXPECT_EQ(host.MethodName(host.MethodAddress(QStringLiteral("btnOkClick"))), QStringLiteral("btnokclick"));
    host.MethodAddress(QStringLiteral("btnOkClick"))(&host);
    EXPECT_EQ(host.clicks, 1);
    EXPECT_FALSE(host.MethodAddress(QStringLiteral("nothing")).isAssigned());
}

TEST(Components, StringListTextAndCommaText) {
    TStringList list;
    list.SetText(QStringLiteral("a\r\nb\nc\rd\r\n"));
    EXPECT_EQ(list.ToStringList(), (QStringList{"a", "b", "c", "d"}));
    list.SetText(QStringLiteral("a\r\n\r\n"));
    EXPECT_EQ(list.ToStringList(), (QStringList{"a", ""}));
    list.SetCommaText(QStringLiteral(R"(one, "two words",three "q""uote")"));
    EXPECT_EQ(list.ToStringList(), (QStringList{"one", "two words", "three", "q\"uote"}));
    EXPECT_EQ(list.CommaText(), QStringLiteral(R"(one,"two words",three,"q""uote")"));
    list.SetValues(QStringLiteral("Sys001"), QStringLiteral("2"));
    EXPECT_EQ(list.Values(QStringLiteral("sys001")), QStringLiteral("2"));
    list.SetSorted(true);
    EXPECT_EQ(list.Strings(0), QStringLiteral("one"));
    list.Add(QStringLiteral("aardvark"));
    EXPECT_EQ(list.Strings(0), QStringLiteral("aardvark"));
}

// Event parameters that are objects travel as Variants and come back as the object.
TEST(Components, ObjectsTravelAsVariants) {
    TForm form;
    auto* edit = new TEdit(&form);
    const qlrp::Variant a = ObjectVariant(edit);
    EXPECT_TRUE(a == ObjectVariant(edit));
    EXPECT_EQ(VariantObject(a), edit);
    edit->SetText(QStringLiteral("x1"));
    EXPECT_EQ(a.toDispatch()->get(QStringLiteral("text")).toString(), QStringLiteral("x1"));
    delete edit;
    EXPECT_EQ(VariantObject(a), nullptr);
    EXPECT_EQ(VariantObject(qlrp::Variant(3)), nullptr);
}
