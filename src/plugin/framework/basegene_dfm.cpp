// The option dialog's frame as designed: the scheme list on the left, the option pages on
// the right, OK and Cancel below, and the menus and image lists they use.

#include "vcl/formreader.h"

namespace {

// The form description in inherited-form text format, handed to the form reader below.
// pnlCondition is aligned left and pgOption fills the rest, with Splitter1 between them, so
// dragging the splitter resizes the scheme list. Panel1, holding OK and Cancel, is aligned to the
// bottom. pgOption has TabOrder 0 and is the ActiveControl, so focus starts on the option pages.
// KeyPreview routes keys to the form's OnKeyDown and OnKeyPress before the focused control sees
// them. The four mnList items are radio items in GroupIndex 1, so checking one view clears the
// others.
const char* const kBaseGeneDescription = R"(inherited frmBaseGene: TfrmBaseGene
  Left = 215
  Top = 137
  Width = 509
  Height = 355
  BorderIcons = [biMaximize]
  Caption = 'frmBaseGene'
  Font.Charset = GB2312_CHARSET
  Font.Height = -13
  Font.Name = '宋体'
  KeyPreview = True
  Position = poScreenCenter
  ActiveControl = pgOption
  OnClose = FormClose
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  OnKeyDown = FormKeyDown
  OnKeyPress = FormKeyPress
  OnResize = FormResize
  OnShow = FormShow
  object pnlCondition: TPanel
    Left = 0
    Top = 0
    Width = 151
    Height = 285
    Align = alLeft
    BevelOuter = bvNone
    TabOrder = 1
    object lblCondition: TLabel
      Left = 0
      Top = 0
      Width = 151
      Height = 21
      Align = alTop
      AutoSize = False
      Caption = ' 条件方案'
      Layout = tlCenter
    end
    object ToolBar1: TToolBar
      Left = 0
      Top = 21
      Width = 151
      Height = 26
      ButtonHeight = 24
      ButtonWidth = 25
      Flat = True
      ShowCaptions = False
      Images = ImageList1
      TabOrder = 0
      object btnInsert: TToolButton
        Left = 0
        Top = 0
        Hint = '保存'
        Caption = '保存(&S)'
        ImageIndex = 1
        OnClick = btnInsertClick
      end
      object btnOpen: TToolButton
        Left = 25
        Top = 0
        Hint = '开启'
        Caption = '开启(&O)'
        ImageIndex = 2
        OnClick = btnOpenClick
      end
      object btnDelete: TToolButton
        Left = 50
        Top = 0
        Hint = '删除'
        Caption = '删除(&D)'
        ImageIndex = 3
        OnClick = btnDeleteClick
      end
      object ToolButton1: TToolButton
        Left = 75
        Top = 0
        Caption = 'ViewIcon'
        DropdownMenu = mnList
        ImageIndex = 4
        Style = tbsDropDown
        OnClick = ToolButton1Click
      end
    end
    object lstCondition: TListView
      Left = 0
      Top = 47
      Width = 151
      Height = 238
      Align = alClient
      ColumnClick = False
      IconOptions.AutoArrange = True
      LargeImages = ImageList2
      PopupMenu = muOperation
      SmallImages = ImageList1
      SortType = stText
      TabOrder = 1
      OnDblClick = btnOpenClick
      OnEdited = lstConditionEdited
      OnKeyDown = lstConditionKeyDown
    end
  end
  object Splitter1: TSplitter
    Left = 151
    Top = 0
    Width = 3
    Height = 285
  end
  object pgOption: TExtPageControl
    Left = 154
    Top = 0
    Width = 347
    Height = 285
    Hint = '请输入选项条件'
    ActivePage = tsOption1
    Align = alClient
    TabOrder = 0
    OnChange = pgOptionChange
    OnChanging = pgOptionChanging
    object tsOption1: TTabSheet
      Caption = '基本选项'
    end
    object tsOption2: TTabSheet
      Caption = '系统选项'
      ImageIndex = 1
      OnShow = tsOption2Show
      object lblToday: TDBLabel
        Left = 8
        Top = 12
        Width = 52
        Height = 13
        Caption = '制表日期'
        FocusControl = edPrintDate
        Gap = 4
      end
      object edPrintDate: TMaskEdit
        Left = 60
        Top = 8
        Width = 85
        Height = 21
        Hint = '[F2]日期快手'
        TabOrder = 0
      end
      object btnPrintDate: TF2Button
        Left = 147
        Top = 7
        Width = 23
        Height = 23
        Hint = '日期快手'
        Flat = True
        GlyphIndex = 9
        F2Control = edPrintDate
        Gap = 2
      end
    end
  end
  object Panel1: TPanel
    Left = 0
    Top = 285
    Width = 501
    Height = 43
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 2
    object btnOk: TBitBtn
      Left = 305
      Top = 9
      Width = 89
      Height = 27
      Hint = '确定'
      Caption = '确定'
      TabOrder = 0
      OnClick = btnOkClick
    end
    object btnCancel: TBitBtn
      Left = 404
      Top = 9
      Width = 89
      Height = 27
      Hint = '取消'
      Cancel = True
      Caption = '取消'
      ModalResult = 2
      TabOrder = 1
      OnClick = btnCancelClick
    end
  end
  object muOperation: TPopupMenu
    Left = 56
    Top = 120
    object N2: TMenuItem
      Caption = '开启(&O)'
      OnClick = btnOpenClick
    end
    object N3: TMenuItem
      Caption = '删除(&D)'
      OnClick = btnDeleteClick
    end
  end
  object mnList: TPopupMenu
    Left = 88
    Top = 120
    object N7: TMenuItem
      Caption = '大型图标(&G)'
      Checked = True
      GroupIndex = 1
      RadioItem = True
      OnClick = ViewIconExecute
    end
    object N8: TMenuItem
      Caption = '小型图标(&M)'
      GroupIndex = 1
      RadioItem = True
      OnClick = ViewSmallIconExecute
    end
    object N9: TMenuItem
      Caption = '清单(&L)'
      GroupIndex = 1
      RadioItem = True
      OnClick = ViewListExecute
    end
    object N10: TMenuItem
      Caption = '详细信息(&D)'
      GroupIndex = 1
      RadioItem = True
      OnClick = ViewReportExecute
    end
  end
  object ImageList2: TImageList
    Height = 24
    Width = 24
    Left = 24
    Top = 152
  end
  object ImageList1: TImageList
    Height = 18
    Width = 18
    Left = 56
    Top = 152
  end
end
)";

// Runs the registration once, while this file's namespace-scope variables are initialized. The
// flag itself is never read; it exists only so the call happens without a separate function that
// someone must call. Each OnXxx value in the text names a handler the form class must supply.
// Several are shared: the list's double-click, the Open button and popup item N2 all name
// btnOpenClick.
const bool kRegistered = [] {
    // The key is the class name the description declares after the colon. fromUtf8 decodes the
    // literal's bytes as UTF-8, which keeps the Chinese captions and the font name intact only if
    // the source is compiled with UTF-8 narrow strings.
    qlrp::vcl::RegisterFormDescription(QStringLiteral("TfrmBaseGene"), QString::fromUtf8(kBaseGeneDescription));
    return true;
}();

}  // namespace
