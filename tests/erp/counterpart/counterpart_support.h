#pragma once

// What the counterpart's tests share: requests of the shapes the dialog sends, and the
// demo company's database made once per test program.

#include "core/codepage.h"
#include "core/variant.h"
#include "erp/counterpart/reportrequest.h"
#include "testsupport.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

namespace qlrp::test {

inline Variant rangeValue(const QString& begin, const QString& end) { return Variant::arrayOf({QString(QChar(4)), begin, end}); }

// A list panel's value: each row [code, caption].
inline Variant listValue(const QStringList& codes) {
    VariantList items{QString(QChar(5))};
    for (const QString& c : codes) items.append(Variant::arrayOf({c, QStringLiteral("名称")}));
    return Variant::arrayOf(items);
}

inline Variant textBlockValue(bool everyPage, const QStringList& lines, const QString& code = QString()) {
    return Variant::arrayOf({QStringLiteral("签核"), everyPage, code, lines.value(0), lines.value(1), lines.value(2)});
}

// The nine condition values of an untouched dialog: everything, style 1, today.
inline Variant conditionValues() {
    return Variant::arrayOf({rangeValue({}, {}), rangeValue({}, {}), rangeValue({}, {}), rangeValue({}, {}), QString(),
                             textBlockValue(false, {}), textBlockValue(false, {}), Variant::arrayOf({1, QStringLiteral("公历 YYYYMMDD")}),
                             QString()},
                            1);
}

inline Variant reportRequest(const Variant& values, const QString& codePage = QStringLiteral("936")) {
    return Variant::arrayOf({QStringLiteral("2024040100000001"), QString(), QStringLiteral("REVevi60"), QStringLiteral("796"),
                             QStringLiteral("REVevi60"), values, 1, QStringLiteral("R"), QStringLiteral("202404010001"), 0, 0, codePage});
}

inline Variant batchRequest(const Variant& values) {
    return Variant::arrayOf({QStringLiteral("2024040100000001"), QStringLiteral("REVevi60"), QStringLiteral("796"), values,
                             QStringLiteral("REVevi60"), QStringLiteral("202404010001"), 0});
}

}  // namespace qlrp::test
