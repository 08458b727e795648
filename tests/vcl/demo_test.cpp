/*
 * Builds a whole dialog from a text description with ReadComponentText, then fills its list view,
 * string grid and combo box in code. It shows the form, takes a picture of it and saves that under
 * the temporary folder. Last it checks the picture's size and that it is not blank. The nesting of
 * objects in the text decides parents: the left and bottom panels are aligned around a page
 * control that fills the rest.
 */
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/formreader.h"
#include "vcl/forms.h"
#include "vcl/grids.h"
#include "vcl/stdctrls.h"

#include "vcltest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

using namespace qlrp::vcl;

// A condition dialog in miniature, described as the product's forms are, with Chinese
// captions. Its picture goes to the temporary folder for a person to look at.
TEST(Demo, ScreenshotOfStockControls) {
    const QString description = QString::fromUtf8(R"(object frmDemo: TForm
  Width = 560
  Height = 400
  Caption = '坏账报表 [演示公司]'
  Font.Charset = GB2312_CHARSET
  Font.Height = -13
  Font.Name = '宋体'
  KeyPreview = True
  object pnlCondition: TPanel
    Width = 151
    Align = alLeft
    BevelOuter = bvLowered
    object lblCondition: TLabel
      Left = 4
      Top = 4
      Caption = ' 条件方案'
    end
    object lstCondition: TListView
      Left = 2
      Top = 24
      Width = 146
      Height = 290
      Columns = <
        item
          Caption = '方案名称'
          Width = 80
        end
        item
          Caption = '创建时间'
          Width = 62
        end>
      ViewStyle = vsReport
    end
  end
  object pgOption: TPageControl
    Align = alClient
    object tsOption1: TTabSheet
      Caption = '基本选项'
      object grpCustomer: TGroupBox
        Left = 8
        Top = 8
        Width = 370
        Height = 90
        Caption = '客户'
        object lblFrom: TLabel
          Left = 12
          Top = 28
          Caption = '起'
        end
        object edFrom: TEdit
          Left = 32
          Top = 24
          Width = 120
          Height = 21
          Text = 'C0001'
        end
        object lblTo: TLabel
          Left = 172
          Top = 28
          Caption = '止'
        end
        object edTo: TEdit
          Left = 192
          Top = 24
          Width = 120
          Height = 21
          Text = 'C9999'
        end
        object chkRange: TCheckBox
          Left = 12
          Top = 60
          Width = 120
          Height = 17
          Caption = '区间选择'
          Checked = True
        end
      end
      object lblDate: TLabel
        Left = 16
        Top = 112
        Caption = '制表日期'
      end
      object edPrintDate: TMaskEdit
        Left = 80
        Top = 108
        Width = 100
        Height = 21
        EditMask = '9999/99/99;1; '
        Text = '2024/01/05'
      end
      object cboCurrency: TComboBox
        Left = 200
        Top = 108
        Width = 120
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          '人民币'
          '美元')
      end
      object rbQueue: TRadioButton
        Left = 16
        Top = 144
        Width = 100
        Height = 17
        Caption = '后台处理'
        Checked = True
      end
      object rbNow: TRadioButton
        Left = 130
        Top = 144
        Width = 100
        Height = 17
        Caption = '直接查询'
      end
      object sgReceivers: TStringGrid
        Left = 16
        Top = 172
        Width = 360
        Height = 90
        ColCount = 3
        RowCount = 3
        DefaultColWidth = 110
        DefaultRowHeight = 20
      end
    end
    object tsOption2: TTabSheet
      Caption = '系统选项'
    end
  end
  object Panel1: TPanel
    Height = 43
    Align = alBottom
    object btnOk: TButton
      Left = 300
      Top = 9
      Width = 75
      Height = 25
      Caption = '确定'
      Default = True
    end
    object btnCancel: TButton
      Left = 390
      Top = 9
      Width = 75
      Height = 25
      Caption = '取消'
      Cancel = True
    end
  end
end
)");
    TForm form;
    QString error;
    // On failure the reader fills error, which the assertion prints.
    ASSERT_TRUE(ReadComponentText(&form, description, &error)) << error.toStdString();
    // Controls are found by the object names given in the description.
    auto* lv = form.FindComponent<TListView>(QStringLiteral("lstCondition"));
    for (const char* name : {"月末坏账", "客户甲"}) {
        // Each new item gets its caption in the first column and one sub item in the second.
        TListItem* it = lv->Items()->AddItem();
        it->SetCaption(QString::fromUtf8(name));
        it->SubItems()->Add(QStringLiteral("2024/01/05"));
    }
    auto* grid = form.FindComponent<TStringGrid>(QStringLiteral("sgReceivers"));
    // Row 0 takes the column headings here, and row 1 holds one receiver.
    grid->SetCells(1, 0, QStringLiteral("接收人"));
    grid->SetCells(2, 0, QStringLiteral("通知方式"));
    grid->SetCells(1, 1, QStringLiteral("王经理"));
    grid->SetCells(2, 1, QStringLiteral("邮件"));
    // A csDropDownList box has no free text, so the first currency shows only once index 0 is
    // chosen.
    form.FindComponent<TComboBox>(QStringLiteral("cboCurrency"))->SetItemIndex(0);
    ASSERT_TRUE(test::ShowActive(&form));
    // Focus is given only after the form is shown and active, so the focused edit is drawn that
    // way in the picture.
    form.FindComponent<TEdit>(QStringLiteral("edFrom"))->SetFocus();

    const QImage shot = form.grab().toImage();
    const QString path = QDir::tempPath() + QStringLiteral("/qlrp_vcl_demo.png");
    ASSERT_TRUE(shot.save(path));
    // The grabbed picture is 552 by 373, less than the Width 560 and Height 400 of the
    // description.
    EXPECT_EQ(shot.size(), QSize(552, 373));
    // Something is drawn: many colours, not a blank window.
    QSet<QRgb> colours;
    // Sampling every third pixel each way reads about one pixel in nine. More than 20 distinct
    // colours counts as something drawn.
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
}
