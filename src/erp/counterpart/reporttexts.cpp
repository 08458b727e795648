/*
 * Supplies the bad-debt report's fixed words in three languages and uses them to format the
 * header's page text, dates and condition line. languageOfCodePage turns the request's code page
 * into a Language. textsOf hands out one of three function-local static ReportTexts tables, built
 * on first use and shared by reference. pageText and conditionLine build their texts for a given
 * language, and conditionLine alone passes user data through an optional converter.
 */
#include "erp/counterpart/reporttexts.h"

#include "runtime/dateutils.h"

namespace qlrp::counterpart {

// Spaces around the code page are ignored; any other value, "936" included, gives simplified
// Chinese.
Language languageOfCodePage(const QString& codePage) {
    if (codePage.trimmed() == QLatin1String("950")) return Language::CHT;
    if (codePage.trimmed() == QLatin1String("437")) return Language::ENG;
    return Language::CHS;
}

QString languageName(Language l) {
    // CHS breaks out of the switch, so the single return after it also covers a value outside the
    // enum.
    switch (l) {
    case Language::CHT:
        return QStringLiteral("CHT");
    case Language::ENG:
        return QStringLiteral("ENG");
    case Language::CHS:
        break;
    }
    return QStringLiteral("CHS");
}

const ReportTexts& textsOf(Language l) {
    // Built once, on the first call, as C++ does for function-local statics. The values follow
    // ReportTexts' member order from title to signOffLine, and the braced list inside holds twelve
    // column headings.
    static const ReportTexts chs{
        QStringLiteral("坏账明细表"), QStringLiteral("制表日期"), QStringLiteral("页"), QStringLiteral("客户"),
        QStringLiteral("部门"), QStringLiteral("业务员"), QStringLiteral("坏账处理日期"), QStringLiteral("币种"),
        QStringLiteral("全部"), QStringLiteral("小计"), QStringLiteral("合计"), QStringLiteral("本币合计"),
        QStringLiteral("笔"), QStringLiteral("无符合条件的坏账记录"), QStringLiteral("制表"),
        {QStringLiteral("坏账单号"), QStringLiteral("处理日期"), QStringLiteral("客户编号"), QStringLiteral("客户名称"),
         QStringLiteral("部门"), QStringLiteral("业务员"), QStringLiteral("币种"), QStringLiteral("原币金额"),
         QStringLiteral("汇率"), QStringLiteral("本币金额"), QStringLiteral("原发票号"), QStringLiteral("备注")},
        QStringLiteral("各月坏账(本币)"), QStringLiteral("坏账最多的十家客户(本币)"), QStringLiteral("明细"),
        QStringLiteral("汇总"), QStringLiteral("__________")};
    static const ReportTexts cht{
        QStringLiteral("壞賬明細表"), QStringLiteral("製表日期"), QStringLiteral("頁"), QStringLiteral("客戶"),
        QStringLiteral("部門"), QStringLiteral("業務員"), QStringLiteral("壞賬處理日期"), QStringLiteral("幣種"),
        QStringLiteral("全部"), QStringLiteral("小計"), QStringLiteral("合計"), QStringLiteral("本幣合計"),
        QStringLiteral("筆"), QStringLiteral("無符合條件的壞賬記錄"), QStringLiteral("製表"),
        {QStringLiteral("壞賬單號"), QStringLiteral("處理日期"), QStringLiteral("客戶編號"), QStringLiteral("客戶名稱"),
         QStringLiteral("部門"), QStringLiteral("業務員"), QStringLiteral("幣種"), QStringLiteral("原幣金額"),
         QStringLiteral("匯率"), QStringLiteral("本幣金額"), QStringLiteral("原發票號"), QStringLiteral("備註")},
        QStringLiteral("各月壞賬(本幣)"), QStringLiteral("壞賬最多的十家客戶(本幣)"), QStringLiteral("明細"),
        QStringLiteral("彙總"), QStringLiteral("__________")};
    static const ReportTexts eng{
        QStringLiteral("Bad-Debt Detail Report"), QStringLiteral("Printed on"), QStringLiteral("Page"),
        QStringLiteral("Customer"), QStringLiteral("Department"), QStringLiteral("Salesperson"),
        QStringLiteral("Bad-debt date"), QStringLiteral("Currency"), QStringLiteral("All"), QStringLiteral("Subtotal"),
        QStringLiteral("Total"), QStringLiteral("Total in local currency"), QStringLiteral("entries"),
        QStringLiteral("No bad-debt entries match these conditions"), QStringLiteral("Prepared by"),
        {QStringLiteral("Entry No."), QStringLiteral("Date"), QStringLiteral("Customer"), QStringLiteral("Customer name"),
         QStringLiteral("Department"), QStringLiteral("Salesperson"), QStringLiteral("Currency"), QStringLiteral("Amount"),
         QStringLiteral("Rate"), QStringLiteral("Local amount"), QStringLiteral("Invoice"), QStringLiteral("Note")},
        QStringLiteral("Bad debts by month (local currency)"), QStringLiteral("Ten largest customers (local currency)"),
        QStringLiteral("Detail"), QStringLiteral("Totals"), QStringLiteral("__________")};
    // The returned reference is to a static table and stays valid for the rest of the program.
    switch (l) {
    case Language::CHT:
        return cht;
    case Language::ENG:
        return eng;
    case Language::CHS:
        break;
    }
    return chs;
}

// Only the wording around the numbers changes with the language; page and pages are printed as
// plain integers.
QString pageText(Language l, int page, int pages) {
    switch (l) {
    case Language::ENG:
        return QStringLiteral("Page %1 of %2").arg(page).arg(pages);
    case Language::CHT:
        return QStringLiteral("第 %1 頁 / 共 %2 頁").arg(page).arg(pages);
    case Language::CHS:
        break;
    }
    return QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pages);
}

// Returns the input unchanged when YmdToDate gives 0 or FormatDateByStyle gives an empty text, so
// a text that is not a date is shown as typed.
QString styledDate(const QString& ymd, int style, const QString& separator) {
    const double d = YmdToDate(ymd);
    if (d == 0) return ymd;
    const QString s = FormatDateByStyle(style, separator, d);
    return s.isEmpty() ? ymd : s;
}

// Builds five parts in a fixed order (customer, department, salesperson, bad-debt date, currency)
// and joins them with three spaces. Codes and the currency pass through `data` when it is set, but
// fixed words such as t.all do not. The sign-off, footer and print date are not part of the line.
QString conditionLine(const ReportConditions& c, Language l, const QString& dateSeparator,
                      const std::function<QString(const QString&)>& data) {
    const ReportTexts& t = textsOf(l);
    const auto conv = [&](const QString& s) { return data ? data(s) : s; };
    const QString colon = l == Language::ENG ? QStringLiteral(": ") : QStringLiteral(": ");
    const QString listSep = l == Language::ENG ? QStringLiteral(", ") : QStringLiteral("、");
    // An empty pair becomes t.all. A half-open range keeps its empty side, so begin "C1" with no
    // end prints "C1 ~ ".
    const auto range = [&](const QString& b, const QString& e) {
        if (b.isEmpty() && e.isEmpty()) return t.all;
        return conv(b) + QStringLiteral(" ~ ") + conv(e);
    };
    const auto codes = [&](const CodeFilter& f) {
        switch (f.kind) {
        case CodeFilter::Kind::All:
            return t.all;
        case CodeFilter::Kind::Range:
            return range(f.begin, f.end);
        case CodeFilter::Kind::List: {
            QStringList out;
            for (const QString& code : f.codes) out << conv(code);
            return out.join(listSep);
        }
        }
        // Reached only for a Kind value outside the enum, since every case above returns.
        return t.all;
    };
    // Dates are styled before range() tests them, so the date range shows as t.all only when both
    // styled texts are empty.
    const QString dates = range(styledDate(c.dateBegin, c.dateStyle, dateSeparator), styledDate(c.dateEnd, c.dateStyle, dateSeparator));
    const QStringList parts{
        t.customer + colon + codes(c.customer),
        t.department + colon + codes(c.department),
        t.salesperson + colon + codes(c.salesperson),
        t.badDebtDate + colon + dates,
        t.currency + colon + (c.currency.isEmpty() ? t.all : conv(c.currency)),
    };
    return parts.join(QStringLiteral("   "));
}

}  // namespace qlrp::counterpart
