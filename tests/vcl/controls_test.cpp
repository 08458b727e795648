#include "vcl/buttons.h"
#include "vcl/pagecontrol.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"

#include "vcltest.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace qlrp::vcl;
using qlrp::vcl::test::Logger;

namespace {

QImage strip(const QList<QColor>& colors, int size = 16) {
    QImage img(size * int(colors.size()), size, QImage::Format_RGB32);
    for (int i = 0; i < colors.size(); ++i)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) img.setPixel(i * size + x, y, colors[i].rgb());
    return img;
}

QColor centre(const QIcon& icon, QIcon::Mode mode) {
    const QImage img = icon.pixmap(QSize(16, 16), mode).toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2 - 2);
}

}  // namespace

// A glyph strip of two images shows the right one when the button is disabled; a newly
// assigned glyph takes its image count from its shape; the bottom-left colour is
// transparent.
TEST(Buttons, GlyphStrips) {
    TForm form;
    auto* btn = new TBitBtn(&form);
    btn->SetParent(&form);
    TBitmap glyph;
    glyph.SetImage(strip({Qt::red, Qt::green}));
    glyph.Image().setPixel(0, 15, qRgb(255, 0, 255));  // the transparent colour
    btn->SetGlyph(&glyph);
    EXPECT_EQ(btn->GetNumGlyphs(), 2);
    EXPECT_EQ(centre(btn->icon(), QIcon::Normal), QColor(Qt::red));
    EXPECT_EQ(centre(btn->icon(), QIcon::Disabled), QColor(Qt::green));
    EXPECT_EQ(btn->icon().pixmap(QSize(16, 16)).toImage().pixelColor(0, 15).alpha(), 0);

    const struct {
        int width;
        int height;
        int count;
    } shapes[] = {{48, 16, 3}, {64, 16, 4}, {80, 16, 1}, {20, 16, 1}, {16, 16, 1}};
    for (const auto& s : shapes) {
        TBitmap g;
        g.SetSize(s.width, s.height);
        btn->SetGlyph(&g);
        EXPECT_EQ(btn->GetNumGlyphs(), s.count) << s.width << "x" << s.height;
    }
    // Drawing into the glyph in place keeps the count, as the original's glyph does.
    btn->SetNumGlyphs(1);
    btn->Glyph()->SetWidth(32);
    EXPECT_EQ(btn->GetNumGlyphs(), 1);
    btn->SetNumGlyphs(9);
    EXPECT_EQ(btn->GetNumGlyphs(), 4);
}

// A speed button given a strip and its count at once shows the strip's images; a glyph
// drawn into in place afterwards still redraws the button.
TEST(Buttons, SpeedButtonGlyphStrip) {
    TForm form;
    auto* btn = new TSpeedButton(&form);
    btn->SetParent(&form);
    // The bottom-left colour is the transparent one: one magenta point keeps the rest.
    auto picture = [](const QList<QColor>& colors) {
        QImage img = strip(colors);
        img.setPixel(0, 15, qRgb(255, 0, 255));
        return img;
    };
    TBitmap glyph;
    glyph.SetImage(picture({Qt::red, Qt::green, Qt::blue}));
    btn->SetGlyphStrip(&glyph, 2);
    EXPECT_EQ(btn->GetNumGlyphs(), 2);
    EXPECT_EQ(btn->iconSize(), QSize(24, 16));
    btn->SetGlyphStrip(&glyph, 0);
    EXPECT_EQ(btn->GetNumGlyphs(), 1);
    btn->SetGlyphStrip(&glyph, 3);
    EXPECT_EQ(centre(btn->icon(), QIcon::Normal), QColor(Qt::red));
    EXPECT_EQ(centre(btn->icon(), QIcon::Disabled), QColor(Qt::green));
    btn->Glyph()->SetImage(picture({Qt::blue, Qt::green, Qt::red}));
    EXPECT_EQ(centre(btn->icon(), QIcon::Normal), QColor(Qt::blue));
    btn->SetGlyphStrip(nullptr, 2);
    EXPECT_TRUE(btn->icon().isNull());
}

// Speed buttons of one group index work as a set: pressing one keeps it down and raises
// the others; only AllowAllUp lets the last one come up.
TEST(Buttons, SpeedButtonGroups) {
    TForm form;
    QList<TSpeedButton*> buttons;
    QStringList log;
    for (int i = 0; i < 3; ++i) {
        auto* b = new TSpeedButton(&form);
        b->SetParent(&form);
        b->SetBounds(i * 25, 0, 23, 22);
        b->SetGroupIndex(1);
        b->SetOnClick(Logger(&log, QString::number(i)));
        buttons << b;
    }
    auto* loner = new TSpeedButton(&form);
    loner->SetParent(&form);
    loner->SetGroupIndex(2);
    loner->SetDown(true);
    ASSERT_TRUE(test::ShowActive(&form));
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_FALSE(buttons[0]->GetDown());
    EXPECT_TRUE(buttons[1]->GetDown());
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_TRUE(buttons[1]->GetDown()) << "the last one stays down";
    buttons[1]->SetAllowAllUp(true);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_FALSE(buttons[1]->GetDown());
    EXPECT_TRUE(loner->GetDown()) << "another group is not touched";
    EXPECT_EQ(log, (QStringList{"0", "1", "1", "1"}));
    EXPECT_EQ(buttons[0]->focusPolicy(), Qt::NoFocus) << "speed buttons never take the focus";
}

// Menu items: radio items of one group check one at a time; disabled items do not click;
// the menu shown offers the items and choosing one clicks it.
TEST(Menus, ItemsAndPopup) {
    TForm form;
    auto* menu = new TPopupMenu(&form);
    QStringList log;
    QList<TMenuItem*> items;
    for (const char* caption : {"大型图标(&G)", "小型图标(&M)", "-", "清单(&L)"}) {
        auto* it = new TMenuItem(&form);
        it->SetCaption(QString::fromUtf8(caption));
        it->SetRadioItem(true);
        it->SetOnClick(Logger(&log, QString::fromUtf8(caption)));
        menu->Items()->Add(it);
        items << it;
    }
    items[0]->SetChecked(true);
    items[1]->SetChecked(true);
    EXPECT_FALSE(items[0]->GetChecked());
    items[3]->SetGroupIndex(5);
    items[3]->SetChecked(true);
    EXPECT_TRUE(items[1]->GetChecked()) << "another group";
    items[3]->SetEnabled(false);
    items[3]->Click();
    EXPECT_TRUE(log.isEmpty());

    QMenu* shown = menu->Popup(10, 10);
    ASSERT_NE(shown, nullptr);
    const QList<QAction*> actions = shown->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_FALSE(actions[3]->isEnabled());
    actions[1]->trigger();
    EXPECT_EQ(log, (QStringList{"小型图标(&M)"}));
    shown->close();
    delete items[0];
    EXPECT_EQ(menu->Items()->Count(), 3) << "an item destroyed leaves its menu";
}

// Aligned controls share the client area top, bottom, left, right, then the rest; anchored
// ones keep their distance to the edges they are anchored to; a splitter moves the edge
// of the control beside it.
TEST(Layout, AlignAnchorsAndSplitter) {
    TForm form;
    form.SetClientWidth(500);
    form.SetClientHeight(300);
    auto* bottom = new TPanel(&form);
    bottom->SetParent(&form);
    bottom->SetHeight(43);
    bottom->SetAlign(alBottom);
    auto* ok = new TButton(&form);
    ok->SetParent(bottom);
    ok->SetBounds(400, 10, 75, 25);
    ok->SetAnchors(TAnchors(akRight) | akBottom);
    auto* left = new TPanel(&form);
    left->SetParent(&form);
    left->SetWidth(151);
    left->SetAlign(alLeft);
    auto* splitter = new TSplitter(&form);
    splitter->SetParent(&form);
    splitter->SetLeft(160);
    auto* client = new TPageControl(&form);
    client->SetParent(&form);
    client->SetAlign(alClient);

    EXPECT_EQ(bottom->BoundsRect(), QRect(0, 257, 500, 43));
    EXPECT_EQ(left->BoundsRect(), QRect(0, 0, 151, 257));
    EXPECT_EQ(splitter->BoundsRect(), QRect(151, 0, 3, 257));
    EXPECT_EQ(client->BoundsRect(), QRect(154, 0, 346, 257));

    form.SetClientWidth(600);
    form.SetClientHeight(400);
    QCoreApplication::processEvents();
    EXPECT_EQ(bottom->BoundsRect(), QRect(0, 357, 600, 43));
    EXPECT_EQ(client->BoundsRect(), QRect(154, 0, 446, 357));
    EXPECT_EQ(ok->BoundsRect(), QRect(500, 10, 75, 25)) << "anchored right and bottom";

    EXPECT_EQ(splitter->FindResizeControl(), left);
    splitter->MoveBy(20);
    EXPECT_EQ(left->GetWidth(), 171);
    EXPECT_EQ(client->GetLeft(), 174);
    splitter->MoveBy(-1000);
    EXPECT_EQ(left->GetWidth(), splitter->GetMinSize());
    left->Hide();
    EXPECT_EQ(client->GetLeft(), 3) << "a hidden control gives its room back";
}

// Controls with ParentFont follow their parent's font; one given its own font keeps it.
// A label sizes itself to its caption.
TEST(Layout, FontsFollowTheParent) {
    TForm form;
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    auto* inner = new TLabel(&form);
    inner->SetParent(panel);
    auto* own = new TLabel(&form);
    own->SetParent(panel);
    own->Font()->SetName(QStringLiteral("Courier"));
    form.Font()->SetName(QStringLiteral("宋体"));
    form.Font()->SetHeight(-13);
    EXPECT_EQ(inner->Font()->Name(), QStringLiteral("宋体"));
    EXPECT_EQ(inner->Font()->Height(), -13);
    EXPECT_TRUE(inner->GetParentFont());
    EXPECT_EQ(own->Font()->Name(), QStringLiteral("Courier"));
    EXPECT_EQ(own->Font()->Height(), -11);

    inner->SetCaption(QStringLiteral("制表日期"));
    const int w = QFontMetrics(inner->font()).horizontalAdvance(QStringLiteral("制表日期"));
    EXPECT_EQ(inner->GetWidth(), w);
    inner->SetCaption(QStringLiteral("保存(&S)"));
    EXPECT_EQ(inner->text(), QStringLiteral("保存(S)"));
}
