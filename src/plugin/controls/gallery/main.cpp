// The condition page of the bad-debt report, built from its form description the way the
// report's form builds it, with a few rows and values filled in, written as a PNG.

#include "plugin/controls/extpage.h"
#include "plugin/controls/qmredit.h"
#include "plugin/controls/registration.h"
#include "plugin/controls/selectpnl.h"

#include "vcl/formreader.h"
#include "vcl/forms.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTextStream>

#include <cstdio>

namespace {

// The five conditions on the first page, as the report's form resource lays them out.
const char* const kDescription = R"(object frmGallery: TForm
  Caption = '坏账明细表'
  Font.Name = '宋体'
  Font.Height = -13
  object pgOption: TExtPageControl
    Left = 0
    Top = 0
    Width = 400
    Height = 360
    Hint = '请输入选项条件'
    object tsOption1: TTabSheet
      Caption = '基本选项'
      object sp01: TSelectPanel
        Left = 8
        Top = 6
        Width = 153
        Height = 97
        Caption = '选择客户'
        Style = sp_UserChoice
        UserChoice = True
        OtherWidth = 353
        OtherHeight = 45
        GlyphIndex = 60
        TabOrder = 0
        ChildHints.Strings = (
          '用户自定输入方式'
          '[F2]客户信息查询'
          '客户信息查询'
          '[F2]客户信息查询'
          '客户信息查询'
          '[F2]客户信息查询'
          '客户信息查询'
          '删除一笔信息'
          '删除己选信息')
      end
      object sp02: TSelectPanel
        Left = 8
        Top = 120
        Width = 160
        Height = 94
        Caption = '选择部门'
        Style = sp_UserChoice
        UserChoice = True
        OtherWidth = 353
        OtherHeight = 64
        GlyphIndex = 78
        TabOrder = 1
        ChildHints.Strings = (
          '用户自定输入方式'
          '[F2]部门信息查询'
          '部门信息查询'
          '[F2]部门信息查询'
          '部门信息查询'
          '[F2]部门信息查询'
          '部门信息查询'
          '多选-删除一笔信息'
          '多选-删除己选信息')
      end
      object sp03: TSelectPanel
        Left = 8
        Top = 233
        Width = 156
        Height = 94
        Caption = '选择业务员'
        Style = sp_UserChoice
        UserChoice = True
        OtherWidth = 353
        OtherHeight = 64
        GlyphIndex = 39
        TabOrder = 2
        ChildHints.Strings = (
          '用户自定输入方式'
          '[F2]业务员信息查询'
          '业务员信息查询'
          '[F2]业务员信息查询'
          '业务员信息查询'
          '[F2]业务员信息查询'
          '业务员信息查询'
          '多选-删除一笔信息'
          '多选-删除己选信息')
      end
      object sp04: TSelectPanel
        Left = 205
        Top = 7
        Width = 172
        Height = 89
        Caption = '选择坏账处理日期'
        UseVertical = True
        OtherWidth = 353
        OtherHeight = 64
        GlyphIndex = 9
        TabOrder = 3
        ChildHints.Strings = (
          '用户自定输入方式'
          '[F2]日期快手'
          '日期快手'
          '[F2]日期快手'
          '日期快手'
          '多选-己选择的信息'
          '多选-信息开窗'
          '多选-删除一笔信息'
          '多选-删除己选信息')
      end
      object ed05: TQmBtnEdit
        Left = 260
        Top = 124
        Width = 64
        Height = 21
        Caption = '选择币种'
        Hint = '[F2] 币种信息查询'
        ButtonHint = '币种信息查询'
        GlyphIndex = 44
        TabOrder = 4
      end
    end
    object tsOption2: TTabSheet
      Caption = '系统选项'
    end
  end
end
)";

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is chosen unless one is already set, so the program runs without a
    // display; this has to happen before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A missing output path exits with 2, which sets it apart from the read and write failures
    // below, which exit with 1.
    if (argc < 2) {
        std::fprintf(stderr, "usage: qlrp-controls-gallery <out.png>\n");
        return 2;
    }
    // The control classes are registered before the description is read, since the description
    // names TExtPageControl, TSelectPanel and TQmBtnEdit.
    qlrp::controls::RegisterControlClasses();
    // The forms are designed in 宋体; on Linux a CJK font of the same script stands in,
    // so that Chinese and Latin text share one line height and nothing is clipped.
    for (const char* family : {"Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Zen Hei", "AR PL UMing CN"}) {
        // The first installed family in the list wins. When none is installed, no substitution is
        // made and Qt's usual fallback applies.
        if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
            QFont::insertSubstitution(QStringLiteral("宋体"), QString::fromLatin1(family));
            break;
        }
    }

    auto* form = new TForm;
    QString error;
    // The description fills the form and its children; on failure the reader's message is printed
    // and the program exits with 1.
    if (!qlrp::vcl::ReadComponentText(form, QString::fromUtf8(kDescription), &error)) {
        std::fprintf(stderr, "form description: %s\n", qPrintable(error));
        return 1;
    }
    // The client area matches the page control's 400 x 360 at 0, 0, so the picture is exactly the
    // page control.
    form->SetClientWidth(400);
    form->SetClientHeight(360);

    // A few values, as a user would have entered them.
    auto* sp01 = form->FindComponent<TSelectPanel>(QStringLiteral("sp01"));
    // The begin and end edits hold the two bounds of a range, here C0001 to C0250; sp02 gets only
    // its begin value.
    sp01->BeginEdit()->SetText(QStringLiteral("C0001"));
    sp01->EndEdit()->SetText(QStringLiteral("C0250"));
    auto* sp02 = form->FindComponent<TSelectPanel>(QStringLiteral("sp02"));
    sp02->BeginEdit()->SetText(QStringLiteral("01"));
    auto* sp04 = form->FindComponent<TSelectPanel>(QStringLiteral("sp04"));
    // The mask is set before the text, so the dates are entered into the masked edit.
    sp04->SetEditMask(QStringLiteral("9999/99/99;1; "));
    sp04->BeginEdit()->SetText(QStringLiteral("2008/01/01"));
    sp04->EndEdit()->SetText(QStringLiteral("2008/12/31"));
    auto* ed05 = form->FindComponent<TQmBtnEdit>(QStringLiteral("ed05"));
    // The limit of 4 characters is set first, and the three letters of RMB fit within it.
    ed05->SetMaxLength(4);
    ed05->SetText(QStringLiteral("RMB"));

    form->show();
    // Pending layout and paint events are handled before the form is grabbed, so the image shows
    // the filled-in form.
    QApplication::processEvents();
    const QImage shot = form->grab().toImage();
    // QImage::save takes the format from the path's suffix; a failed write exits with 1.
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    // The form is deleted while QApplication still exists.
    delete form;
    return 0;
}
