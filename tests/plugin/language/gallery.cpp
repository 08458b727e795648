/*
 * Builds the forms the converter tests work on. The gallery form is read from a text description,
 * registered under TfrmLangGallery on the first CreateGallery call; AfterConstruction then fills
 * its list view and string grid. CreateLargeForm builds a form of any size in code from six kinds
 * of component named c0, c1 and so on. LargeLanguageDocument writes an XML document with one
 * element per name for the same count, carrying English texts for each kind's properties.
 */
#include "gallery.h"

#include "vcl/listview.h"
#include "vcl/extctrls.h"
#include "vcl/formreader.h"
#include "vcl/grids.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"

namespace {

// cboDept is a drop-down list with ItemIndex 1 and cboStatus a plain drop-down with no ItemIndex,
// a pair the converter tests check; lvCurrency names pmList as its PopupMenu, which is declared
// further down.
const char* const kGallery = R"(object frmLangGallery: TfrmLangGallery
  Left = 0
  Top = 0
  Width = 560
  Height = 420
  Caption = '语言示例'
  Font.Height = -13
  Hint = '示例窗体'
  ShowHint = True
  object lblCustomer: TLabel
    Left = 12
    Top = 16
    Caption = '客户名称'
    Hint = '请输入客户名称'
  end
  object edCustomer: TEdit
    Left = 100
    Top = 12
    Width = 160
    Height = 22
    Hint = '客户名称'
  end
  object lblDept: TLabel
    Left = 272
    Top = 16
    Caption = '部门'
  end
  object cboDept: TComboBox
    Left = 382
    Top = 12
    Width = 138
    Height = 22
    Style = csDropDownList
    Items.Strings = (
      '销售部'
      '财务部'
      '仓库')
    ItemIndex = 1
  end
  object lblStatus: TLabel
    Left = 12
    Top = 48
    Caption = '单据状态'
  end
  object cboStatus: TComboBox
    Left = 100
    Top = 44
    Width = 160
    Height = 22
    Items.Strings = (
      '全部'
      '已审核'
      '未审核')
  end
  object grpOptions: TGroupBox
    Left = 12
    Top = 80
    Width = 248
    Height = 110
    Caption = '报表选项'
    object chkDetail: TCheckBox
      Left = 12
      Top = 22
      Width = 220
      Height = 20
      Caption = '打印明细'
      Hint = '同时打印每张单据'
    end
    object rbByCustomer: TRadioButton
      Left = 12
      Top = 50
      Width = 220
      Height = 20
      Caption = '按客户汇总'
      Checked = True
    end
    object rbByDept: TRadioButton
      Left = 12
      Top = 76
      Width = 220
      Height = 20
      Caption = '按部门汇总'
    end
  end
  object memNote: TMemo
    Left = 280
    Top = 80
    Width = 240
    Height = 110
    Lines.Strings = (
      '备注：金额以本币计')
  end
  object lvCurrency: TListView
    Left = 12
    Top = 200
    Width = 248
    Height = 120
    ViewStyle = vsReport
    Columns = <
      item
        Caption = '代码'
        Width = 60
      end
      item
        Caption = '币种名称'
        Width = 120
      end>
    PopupMenu = pmList
  end
  object sgRate: TStringGrid
    Left = 280
    Top = 200
    Width = 240
    Height = 120
    ColCount = 2
    RowCount = 3
  end
  object btnOk: TButton
    Left = 340
    Top = 340
    Width = 80
    Height = 26
    Caption = '确定'
    Default = True
    Hint = '后台处理'
  end
  object btnCancel: TButton
    Left = 440
    Top = 340
    Width = 80
    Height = 26
    Caption = '取消'
  end
  object pmList: TPopupMenu
    object miSelectAll: TMenuItem
      Caption = '全选'
    end
    object miClear: TMenuItem
      Caption = '清除'
    end
  end
end
)";

}  // namespace

TfrmLangGallery::TfrmLangGallery(QObject* owner) : TForm(owner) {}

void TfrmLangGallery::AfterConstruction() {
    // The base runs first so the components from the registered description exist before they are
    // looked up by name.
    TForm::AfterConstruction();
    // List items and grid cells are data, not design: the form fills them itself.
    auto* lv = qlrp::vcl::AsComponent(this)->FindComponent<TListView>(QStringLiteral("lvCurrency"));
    // Three rows in this order; the converter test reads the sub-item of row 2.
    const char* rows[][2] = {{"RMB", "人民币"}, {"USD", "美元"}, {"TWD", "新台币"}};
    for (const auto& r : rows) {
        TListItem* item = lv->Items()->AddItem();
        item->SetCaption(QString::fromUtf8(r[0]));
        item->SubItems()->Add(QString::fromUtf8(r[1]));
    }
    auto* grid = qlrp::vcl::AsComponent(this)->FindComponent<TStringGrid>(QStringLiteral("sgRate"));
    // Column then row: row 0 is the header and column 0 holds the currency names.
    grid->SetCells(0, 0, QStringLiteral("币种"));
    grid->SetCells(1, 0, QStringLiteral("汇率"));
    grid->SetCells(0, 1, QStringLiteral("美元"));
    grid->SetCells(1, 1, QStringLiteral("7.10"));
    grid->SetCells(0, 2, QStringLiteral("新台币"));
    grid->SetCells(1, 2, QStringLiteral("0.22"));
}

namespace qlrp::lang::test {

// Registers the description only on the first call, then makes a new form with no owner each time;
// the caller owns it, as the unique_ptr in the tests shows.
TfrmLangGallery* CreateGallery() {
    static bool registered = false;
    if (!registered) {
        qlrp::vcl::RegisterFormDescription(QStringLiteral("TfrmLangGallery"), QString::fromUtf8(kGallery));
        registered = true;
    }
    return qlrp::vcl::CreateForm<TfrmLangGallery>(nullptr);
}

// Cycles through six kinds by i % 6, so a count of 12 gives two each of label, edit, combo box,
// check box, list view and button; captions of labels and check boxes and the edit's text get i
// appended so they differ.
TForm* CreateLargeForm(int count) {
    auto* form = new TForm();
    form->SetCaption(QStringLiteral("大窗体"));
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        QObject* c = nullptr;
        switch (i % 6) {
        case 0: {
            auto* l = new TLabel(form);
            l->SetCaption(QStringLiteral("客户名称") + n);
            l->SetHint(QStringLiteral("请输入客户名称"));
            c = l;
            break;
        }
        case 1: {
            auto* e = new TEdit(form);
            e->SetText(QStringLiteral("销售部") + n);
            e->SetHint(QStringLiteral("部门代码"));
            c = e;
            break;
        }
        case 2: {
            auto* cb = new TComboBox(form);
            cb->Items()->SetStringList({QStringLiteral("全部"), QStringLiteral("已审核"), QStringLiteral("未审核")});
            cb->SetItemIndex(1);
            c = cb;
            break;
        }
        case 3: {
            auto* ch = new TCheckBox(form);
            ch->SetCaption(QStringLiteral("打印明细") + n);
            c = ch;
            break;
        }
        case 4: {
            auto* lv = new TListView(form);
            lv->SetViewStyle(qlrp::vcl::vsReport);
            lv->Columns()->AddColumn()->SetCaption(QStringLiteral("代码"));
            lv->Columns()->AddColumn()->SetCaption(QStringLiteral("名称"));
            for (int r = 0; r < 3; ++r) {
                TListItem* it = lv->Items()->AddItem();
                it->SetCaption(QStringLiteral("币种") + QString::number(r));
                it->SubItems()->Add(QStringLiteral("人民币"));
            }
            c = lv;
            break;
        }
        default: {
            auto* b = new TButton(form);
            b->SetCaption(QStringLiteral("确定"));
            b->SetHint(QStringLiteral("后台处理"));
            c = b;
            break;
        }
        }
        // Names follow c<i>, the element names LargeLanguageDocument uses for the same count.
        qlrp::vcl::AsComponent(c)->SetName(QStringLiteral("c") + n);
        // Widgets also take the form as their Qt parent; anything that is not a widget keeps only
        // its owner.
        if (auto* w = qobject_cast<QWidget*>(c)) w->setParent(form);
    }
    return form;
}

// The header line and the root element are written before the loop and the closing tag after it,
// so a count of 0 still gives a complete document.
QByteArray LargeLanguageDocument(int count) {
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TfrmLarge Caption=\"Large form\">\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Uses the same i % 6 cycle as CreateLargeForm, so element c<i> describes a component of
        // the matching kind; for example c4 is a list view in both and gets two column captions.
        switch (i % 6) {
        case 0: doc += "  <c" + n + " Caption=\"Customer " + n + "\" Hint=\"Enter the customer\" Font.Color=\"clNavy\"/>\n"; break;
        case 1: doc += "  <c" + n + " Hint=\"Department code\"/>\n"; break;
        case 2: doc += "  <c" + n + " Items_0=\"All\" Items_1=\"Approved\" Items_2=\"Not approved\"/>\n"; break;
        case 3: doc += "  <c" + n + " Caption=\"Print details\"/>\n"; break;
        case 4: doc += "  <c" + n + " Columns_0.Caption=\"Code\" Columns_1.Caption=\"Name\"/>\n"; break;
        default: doc += "  <c" + n + " Caption=\"OK\" Hint=\"Run in the background\"/>\n"; break;
        }
    }
    doc += "</TfrmLarge>\n";
    return doc;
}

}  // namespace qlrp::lang::test
