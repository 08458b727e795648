#include "vcl/formreader.h"
#include "vcl/forms.h"
#include "vcl/propbyname.h"

#include <gtest/gtest.h>

using namespace qlrp::vcl;

namespace {

// A property name in a form description reaches the same property as the same name given
// to the by-name routines, whatever its letter case: "font" is the component's Font, not
// Qt's font of the widget underneath, in both.
TEST(FormReader, NamesPropertiesAsPropByNameDoes) {
    const struct {
        const char* line;  // as a description writes it
        const char* name;  // as a language file or scheme might ask for it
        qlrp::Variant value;
    } rows[] = {
        {"font.Name = 'Arial'", "Font.Name", qlrp::Variant(QStringLiteral("Arial"))},
        {"FONT.name = 'Courier New'", "font.name", qlrp::Variant(QStringLiteral("Courier New"))},
        {"Font.NAME = 'SimSun'", "FONT.NAME", qlrp::Variant(QStringLiteral("SimSun"))},
        {"font.Height = -15", "Font.Height", qlrp::Variant(qint64(-15))},
        {"font.color = clRed", "FONT.Color", qlrp::Variant(qint64(0x0000FF))},
        {"font.CHARSET = GB2312_CHARSET", "Font.Charset", qlrp::Variant(qint64(134))},
        {"caption = 'x'", "CAPTION", qlrp::Variant(QStringLiteral("x"))},
    };
    for (const auto& row : rows) {
        TForm form;
        QString error;
        const QString text = QStringLiteral("object frm: TForm\n  %1\nend").arg(QLatin1String(row.line));
        ASSERT_TRUE(ReadComponentText(&form, text, &error)) << row.line << " -> " << error.toStdString();
        EXPECT_EQ(qlrp::GetPropValueByName(&form, QLatin1String(row.name)), row.value) << row.line;
        // The description's own spelling, read back by name, is the same property.
        const QString written = QString::fromLatin1(row.line).section(QLatin1Char('='), 0, 0).trimmed();
        EXPECT_EQ(qlrp::GetPropValueByName(&form, written), row.value) << row.line;
    }
}

}  // namespace
