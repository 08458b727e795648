// The demo company: a machinery trader with a few hundred customers in mainland China,
// three years of bad-debt write-offs and the settings the report needs. Everything comes
// from a fixed seed and our own generator (the standard distributions differ between
// library versions), so every machine builds the same company.

#include "erp/database/erpdatabase.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace qlrp::erp {

namespace {

class Rng {
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint32 next() {
        // xorshift64*
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return quint32((m_state * 2685821657736338717ULL) >> 32);
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % quint32(n)); }
    double unit() { return next() / 4294967296.0; }
    template <typename T, size_t N>
    const T& pick(const T (&items)[N]) { return items[below(int(N))]; }

private:
    quint64 m_state;
};

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱",
                                 "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯",
                                 "邓", "曹", "彭", "曾", "萧", "田", "董", "潘", "袁", "蔡", "蒋", "余", "欧阳", "司马"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟",
                              "涛", "明", "超", "秀英", "霞", "平", "刚", "桂英", "建华", "志强", "晓东", "海燕",
                              "文", "辉", "玲", "斌", "宇", "浩", "凯", "欣怡", "子涵", "雪", "琳", "俊杰", "建国",
                              "国华", "春梅", "丹", "鹏", "飞", "婷", "思远", "嘉怡", "振宇", "立新", "淑珍"};
const char* const kCities[] = {"上海", "苏州", "杭州", "宁波", "无锡", "南京", "广州", "深圳", "东莞", "佛山",
                               "厦门", "福州", "青岛", "济南", "天津", "北京", "武汉", "长沙", "成都", "重庆",
                               "西安", "郑州", "合肥", "昆山", "常州", "温州", "绍兴", "嘉兴", "泉州", "大连"};
const char* const kBrands[] = {"华信", "恒达", "宏远", "金泰", "鑫源", "永盛", "瑞丰", "嘉诚", "正泰", "天成",
                               "博创", "联合", "东方", "新亚", "中宝", "汇通", "宝丰", "力拓", "德润", "安捷",
                               "明辉", "众邦", "海川", "同创", "长荣", "顺发", "立信", "精工", "鼎盛", "卓越"};
const char* const kTrades[] = {"电子", "机械", "五金", "塑胶", "精密", "自动化", "贸易", "包装", "模具", "照明",
                               "电器", "科技", "材料", "建材", "纺织", "汽配", "医疗器械", "新能源", "光电", "工控"};
const char* const kSuffixes[] = {"有限公司", "有限公司", "有限公司", "股份有限公司", "实业有限公司", "科技有限公司"};
const char* const kReasons[] = {"客户破产清算, 无法收回", "逾期超过三年, 催收无果", "诉讼败诉, 转列坏账",
                                "客户失联, 经核准转销", "债务重组损失", "质量纠纷折让后余额无法收回",
                                "客户注销登记", "法院裁定终结执行"};

struct Currency {
    const char* code;
    const char* name;
    double rate;
    int decimals;
    int weight;  // how often customers use it
};
const Currency kCurrencies[] = {
    {"RMB", "人民币", 1.0, 2, 70}, {"USD", "美元", 7.1, 2, 12}, {"EUR", "欧元", 7.8, 2, 5},
    {"JPY", "日元", 0.048, 0, 5},  {"HKD", "港币", 0.91, 2, 5}, {"NTD", "新台币", 0.22, 0, 3},
};

struct Department {
    const char* code;
    const char* name;
    bool sales;
};
const Department kDepartments[] = {
    {"A01", "总经理室", false},   {"B01", "业务一部", true},    {"B02", "业务二部", true},
    {"B03", "业务三部", true},    {"B10", "华东营业所", true},  {"B20", "华南营业所", true},
    {"B30", "华北营业所", true},  {"B40", "西南营业所", true},  {"B90", "海外事业部", true},
    {"C01", "财务部", false},     {"C02", "信用管理部", false}, {"D01", "法务部", false},
    {"E01", "电商事业部", true},  {"K01", "大客户部", true},
};

void run(QSqlQuery& q, const char* what) {
    if (!q.exec()) throw ErpError(QStringLiteral("demo data, %1: %2").arg(QLatin1String(what), q.lastError().text()));
}

QSqlQuery insert(QSqlDatabase db, const QString& table, int columns) {
    QSqlQuery q(db);
    QStringList marks;
    for (int i = 0; i < columns; ++i) marks << QStringLiteral("?");
    q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(QStringLiteral(", "))));
    return q;
}

void row(QSqlQuery& q, std::initializer_list<QVariant> values, const char* what) {
    int i = 0;
    // A null text would bind as SQL NULL; the columns want empty texts.
    for (const QVariant& v : values)
        q.bindValue(i++, v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral("")) : v);
    run(q, what);
}

QString personName(Rng& r) { return QString::fromUtf8(r.pick(kSurnames)) + QString::fromUtf8(r.pick(kGiven)); }

QString mobile(Rng& r) {
    static const char* const heads[] = {"138", "139", "136", "137", "135", "150", "151", "186", "187", "189", "131"};
    return QString::fromLatin1(r.pick(heads)) + QStringLiteral("%1").arg(r.below(100000000), 8, 10, QLatin1Char('0'));
}

}  // namespace

DemoCounts fillDemoCompany(QSqlDatabase db) {
    Rng r(20240401);
    DemoCounts n;
    const QString company = QString::fromLatin1(kDemoCompanyId);
    const QString companyName = QStringLiteral("瑞维精密机械股份有限公司");

    auto co = insert(db, QStringLiteral("ERP_COMPANY"), 3);
    row(co, {company, QString::fromLatin1(kDemoDbName), companyName}, "company");

    const std::pair<const char*, QString> info[] = {
        {"QMR001", company},
        {"QMR002", companyName},
        {"QMR003", QStringLiteral("上海市嘉定区安亭镇墨玉南路888号")},
        {"QMR004", QStringLiteral("021-69571234")},
        {"QMR005", QStringLiteral("91310114MA1GT3KX2P")},
        {"Sys001", QStringLiteral("1")},  // date style: year-month-day
        {"Sys002", QStringLiteral("/")},
        {"Sys003", QStringLiteral("RMB")},  // local currency
        {"SYS007", QStringLiteral("产品大类")},
        {"SYS026", QStringLiteral("1")},  // both calendars offered
        {"SYS181", QStringLiteral("Y")},  // web report on
    };
    auto si = insert(db, QStringLiteral("ERP_SYSINFO"), 4);
    int seq = 0;
    for (const auto& [name, value] : info) row(si, {company, ++seq, QString::fromLatin1(name), value}, "system information");

    auto cur = insert(db, QStringLiteral("CMSMF"), 4);
    for (const Currency& c : kCurrencies) {
        row(cur, {QString::fromLatin1(c.code), QString::fromUtf8(c.name), c.rate, c.decimals}, "currency");
        ++n.currencies;
    }

    auto dep = insert(db, QStringLiteral("CMSME"), 3);
    QStringList salesDepartments;
    for (const Department& d : kDepartments) {
        row(dep, {QString::fromLatin1(d.code), QString::fromUtf8(d.name), personName(r)}, "department");
        if (d.sales) salesDepartments << QString::fromLatin1(d.code);
        ++n.departments;
    }

    auto sp = insert(db, QStringLiteral("CMSMK"), 5);
    QList<std::pair<QString, QString>> salespersons;  // code, department
    for (int i = 1; i <= 42; ++i) {
        const QString code = QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString d = salesDepartments[r.below(salesDepartments.size())];
        const int level = i % 9 == 0 ? 3 : (i % 4 == 0 ? 2 : 1);
        row(sp, {code, personName(r), d, QString::number(level), mobile(r)}, "salesperson");
        salespersons.append({code, d});
        ++n.salespersons;
    }

    int currencyWeight = 0;
    for (const Currency& c : kCurrencies) currencyWeight += c.weight;
    auto pickCurrency = [&]() -> const Currency& {
        int w = r.below(currencyWeight);
        for (const Currency& c : kCurrencies) {
            if (w < c.weight) return c;
            w -= c.weight;
        }
        return kCurrencies[0];
    };

    auto cu = insert(db, QStringLiteral("COPMA"), 9);
    struct Customer {
        QString code, dept, sales, currency;
        double weight;
    };
    QList<Customer> customers;
    QSet<QString> usedNames;
    for (int i = 1; i <= 320; ++i) {
        const QString code = QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
        QString city, brand, trade;
        do {
            city = QString::fromUtf8(r.pick(kCities));
            brand = QString::fromUtf8(r.pick(kBrands));
            trade = QString::fromUtf8(r.pick(kTrades));
        } while (usedNames.contains(city + brand + trade));
        usedNames.insert(city + brand + trade);
        const QString full = city + brand + trade + QString::fromUtf8(r.pick(kSuffixes));
        const auto& [salesCode, d] = salespersons[r.below(salespersons.size())];
        const Currency& c = pickCurrency();
        const QString phone = QStringLiteral("0%1-%2").arg(20 + r.below(80)).arg(50000000 + r.below(40000000));
        const QString address = city + QStringLiteral("市") + QString::fromUtf8(r.pick(kBrands)) + QStringLiteral("路%1号").arg(1 + r.below(999));
        row(cu, {code, brand + trade, full, personName(r), phone, d, salesCode, QString::fromLatin1(c.code), address}, "customer");
        // A few customers account for most write-offs, as in real ledgers.
        customers.append({code, d, salesCode, QString::fromLatin1(c.code), std::pow(r.unit(), 3.0) + 0.02});
        ++n.customers;
    }
    double totalWeight = 0;
    for (const Customer& c : customers) totalWeight += c.weight;

    auto bd = insert(db, QStringLiteral("ACRBD"), 11);
    const QDate first(2022, 1, 1);
    const int days = int(first.daysTo(QDate(2024, 12, 31))) + 1;
    QHash<QString, int> perMonth;
    QList<std::pair<QString, int>> dates;
    for (int i = 0; i < 3200; ++i) dates.append({first.addDays(r.below(days)).toString(QStringLiteral("yyyyMMdd")), i});
    std::sort(dates.begin(), dates.end());
    for (const auto& [date, unused] : dates) {
        (void)unused;
        double w = r.unit() * totalWeight;
        const Customer* c = &customers.last();
        for (const Customer& cand : customers) {
            if (w < cand.weight) {
                c = &cand;
                break;
            }
            w -= cand.weight;
        }
        const Currency* cur = &kCurrencies[0];
        for (const Currency& k : kCurrencies)
            if (c->currency == QLatin1String(k.code)) cur = &k;
        // Amounts in the local currency from a few hundred to a few hundred thousand.
        const double local = std::round(std::exp(6.0 + r.unit() * 6.5) * 100.0) / 100.0;
        double amount = local / cur->rate;
        const double scale = std::pow(10.0, cur->decimals);
        amount = std::round(amount * scale) / scale;
        const double localAmount = std::round(amount * cur->rate * 100.0) / 100.0;
        const QString month = date.left(6);
        const int no = ++perMonth[month];
        const QString key = QStringLiteral("BD%1%2").arg(month).arg(no, 4, 10, QLatin1Char('0'));
        const QString invoice = QStringLiteral("INV%1%2").arg(QString::number(date.left(4).toInt() - 1 - r.below(2)))
                                    .arg(100000 + r.below(900000));
        row(bd, {key, c->code, c->dept, c->sales, date, QString::fromLatin1(cur->code),
                 amount, cur->rate, localAmount, invoice, QString::fromUtf8(r.pick(kReasons))},
            "bad-debt entry");
        ++n.badDebts;
    }

    auto us = insert(db, QStringLiteral("QMRMA"), 5);
    const std::pair<const char*, const char*> users[] = {
        {"796", "C01"}, {"DS", "A01"}, {"AR01", "C01"}, {"AR02", "C01"}, {"CR01", "C02"},
        {"FIN01", "C01"}, {"LAW01", "D01"}, {"BOSS", "A01"}, {"SALES1", "B01"}, {"SALES2", "B20"},
    };
    for (const auto& [code, d] : users) {
        const QString c = QString::fromLatin1(code);
        row(us, {c, personName(r), mobile(r), c.toLower() + QStringLiteral("@revevi.com.cn"), QString::fromLatin1(d)}, "user");
    }

    auto ma = insert(db, QStringLiteral("QMRINTMA"), 3);
    row(ma, {QStringLiteral("StartupPortal"), QStringLiteral("是否启用门户用户"), QStringLiteral("N")}, "setting");
    row(ma, {QStringLiteral("Portal WS"), QStringLiteral("门户服务地址"), QStringLiteral("http://127.0.0.1:8087/PortalWS")}, "setting");
    row(ma, {QStringLiteral("MailServer"), QStringLiteral("邮件服务器"), QStringLiteral("smtp.revevi.com.cn")}, "setting");

    auto pg = insert(db, QStringLiteral("ADMMB"), 9);
    const char* const programs[][5] = {
        {"QLRP01", "应收账款明细表", "Y", "Receivables Details", "N"},
        {"QLRP02", "客户对账单", "Y", "Customer Statement", "N"},
        {"QLRP10", "应收账龄分析表", "Y", "Receivables Aging", "N"},
        {"QLRP44", "坏账明细表", "Y", "Bad Debts of Accounts Receivable", "N"},
        {"QLRP99", "测试报表", "N", "Test Report", "N"},
    };
    for (const auto& p : programs)
        row(pg, {QString::fromLatin1(p[0]), QString::fromUtf8(p[1]), QStringLiteral("QLR"), QStringLiteral("R"),
                 QString::fromLatin1(p[2]), QStringLiteral("870401"), QString(), QString::fromLatin1(p[3]),
                 QString::fromLatin1(p[4])},
            "program");

    auto ms = insert(db, QStringLiteral("CMSMS"), 6);
    row(ms, {QStringLiteral("1"), QStringLiteral("F01"), QStringLiteral("标准页脚"), companyName,
             QStringLiteral("本报表仅供内部使用, 请勿外传"), QStringLiteral("财务部 编制")}, "footer");
    row(ms, {QStringLiteral("1"), QStringLiteral("F02"), QStringLiteral("审计用页脚"), companyName,
             QStringLiteral("经会计师事务所审计"), QString()}, "footer");
    row(ms, {QStringLiteral("2"), QStringLiteral("S01"), QStringLiteral("三级签核"), QStringLiteral("制表:"),
             QStringLiteral("审核:"), QStringLiteral("核准:")}, "sign-off");
    row(ms, {QStringLiteral("2"), QStringLiteral("S02"), QStringLiteral("两级签核"), QStringLiteral("经办:"),
             QStringLiteral("主管:"), QString()}, "sign-off");

    // The bad-debt report's defaults: a footer the clerk may change, and the sign-off the
    // auditors fixed, shown read-only.
    auto mt = insert(db, QStringLiteral("CMSMT"), 13);
    row(mt, {QStringLiteral("QLRP44"), QStringLiteral("F01"), QStringLiteral("Y"), QStringLiteral("N"), companyName,
             QStringLiteral("本报表仅供内部使用, 请勿外传"), QStringLiteral("财务部 编制"), QStringLiteral("S01"),
             QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("制表:"), QStringLiteral("审核:"), QStringLiteral("核准:")},
        "report defaults");

    auto wa = insert(db, QStringLiteral("CMSMA"), 3);
    row(wa, {QStringLiteral("WEBREPORT"), QStringLiteral("http://127.0.0.1:8088"), QStringLiteral("报表网站")}, "web report");

    auto ph = insert(db, QStringLiteral("QMRPH"), 3);
    const char* const phrases[] = {"请于月底前完成坏账核销", "依董事会决议转销", "已取得法院终结执行裁定书"};
    int p = 0;
    for (const char* text : phrases) row(ph, {QStringLiteral("796"), ++p, QString::fromUtf8(text)}, "phrase");
    return n;
}

int fillDemoSignIns(QSqlDatabase db) {
    // The documented demo passwords, hashed once with argon2id (libsodium's interactive
    // costs): hashing them anew for every new database would cost a second each time.
    // "revevi60" for every demo user, "revevi60-admin" for the administrator DS.
    const char* const userHash =
        "$argon2id$v=19$m=65536,t=2,p=1$Xm4bpEio/MdduVflxrOdZA$mdg47SIGFyS24ovAgFdkacgGe/0UIEcCaPn2LAHHsdw";
    const char* const adminHash =
        "$argon2id$v=19$m=65536,t=2,p=1$yhpxrD/pUIjEuOAf86oF0w$Z9SK1WIlHOSM1dIAWmhbMKGLw1WG985tO1awhBbzjHc";
    QSqlQuery users(db);
    if (!users.exec(QStringLiteral("SELECT MA001 FROM QMRMA WHERE MA001 NOT IN (SELECT USER_ID FROM QMRPW) ORDER BY MA001")))
        throw ErpError(QStringLiteral("demo sign-ins: %1").arg(users.lastError().text()));
    QStringList codes;
    while (users.next()) codes << users.value(0).toString();
    users.finish();
    auto ins = insert(db, QStringLiteral("QMRPW"), 4);
    int n = 0;
    for (const QString& code : codes) {
        const bool admin = code == QLatin1String("DS");
        row(ins, {code, QString::fromLatin1(admin ? adminHash : userHash), admin ? QStringLiteral("ADMIN") : QString(),
                  QStringLiteral("2024-04-01 00:00:00.000")},
            "demo sign-in");
        ++n;
    }
    return n;
}

}  // namespace qlrp::erp
