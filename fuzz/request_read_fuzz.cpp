// Feeds arbitrary values to the bad-debt report's request reader, as a report worker or
// a direct query would hand them over: bytes are decoded as a wire value first, so the
// fuzzer reaches arrays of every shape and bound. The reader must answer every value
// with a request it fully checked or with an error text, and never crash or hang.
//
// Besides the libFuzzer flags it understands one of its own:
//   request_read_fuzz --write-seeds=DIR   writes report and batch requests into DIR
#include "core/wire.h"
#include "erp/counterpart/reportrequest.h"
#include "runtime/dateutils.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace qlrp;
using namespace qlrp::counterpart;

namespace {

// Deep enough for a list of rows, small enough that the fuzzer spends its time on shape.
wire::Limits fuzzLimits() { return wire::Limits{1 << 20, 8, 8192, 16384, 1 << 12}; }

bool goodDate(const QString& ymd) { return ymd.isEmpty() || (ymd.size() == 8 && YmdToDate(ymd) != 0); }

bool goodFilter(const CodeFilter& f) {
    switch (f.kind) {
    case CodeFilter::Kind::All:
        return f.codes.isEmpty();
    case CodeFilter::Kind::Range:
        return (!f.begin.isEmpty() || !f.end.isEmpty()) && (f.begin.isEmpty() || f.end.isEmpty() || f.begin <= f.end);
    case CodeFilter::Kind::List:
        return !f.codes.isEmpty() && f.codes.size() <= kMaxListCodes;
    }
    return false;
}

void check(const Variant& v) {
    ReportRequest r;
    QString error;
    if (!readRequest(v, &r, &error)) {
        if (error.isEmpty()) std::abort();
        return;
    }
    const ReportConditions& c = r.conditions;
    if (!error.isEmpty()) std::abort();
    if (r.companyId.trimmed().isEmpty() || r.userId.trimmed().isEmpty() || r.dbName.trimmed().isEmpty()) std::abort();
    if (!r.batch && r.codePage != QLatin1String("936") && r.codePage != QLatin1String("950") && r.codePage != QLatin1String("437")) std::abort();
    if (c.dateStyle < 1 || c.dateStyle > 5) std::abort();
    if (!goodDate(c.dateBegin) || !goodDate(c.dateEnd) || !goodDate(c.printDate)) std::abort();
    if (!c.dateBegin.isEmpty() && !c.dateEnd.isEmpty() && c.dateBegin > c.dateEnd) std::abort();
    if (!goodFilter(c.customer) || !goodFilter(c.department) || !goodFilter(c.salesperson)) std::abort();
    if (c.currency.size() > 4 || c.signOff.lines.size() != 3 || c.footer.lines.size() != 3) std::abort();
}

Variant values() {
    const QString r4(QChar(4)), r5(QChar(5));
    return Variant::arrayOf({Variant::arrayOf({r4, "C00007", "C00120"}),
                             Variant::arrayOf({r5, Variant::arrayOf({"B01", "业务一部"}), Variant::arrayOf({"B20", "华南营业所"})}),
                             Variant::arrayOf({r5}), Variant::arrayOf({r4, "20230201", "20241130"}), "USD",
                             Variant::arrayOf({"签核", true, "S01", "制表", "审核", "核准"}),
                             Variant::arrayOf({"页脚", false, "F01", "本报表仅供内部使用", "", ""}), Variant::arrayOf({4, "民国年 YYMMDD"}),
                             "20240131"},
                            1);
}

int writeSeeds(const QString& dir) {
    QDir().mkpath(dir);
    const Variant report = Variant::arrayOf({"2024040100000001", "", "REVevi60", "796", "REVevi60", values(), 1, "R", "202404010001", 0, 1, "950"});
    const Variant batch = Variant::arrayOf({"2024040100000001", "REVevi60", "796", values(), "REVevi60", "202404010001", 0});
    const std::pair<const char*, Variant> seeds[] = {{"report", report}, {"batch", batch}};
    for (const auto& [name, v] : seeds) {
        QFile f(QDir(dir).filePath(QString::fromLatin1(name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(wire::encodeVariant(v, nullptr, fuzzLimits())) < 0) return 1;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "--write-seeds=", 14) == 0) std::exit(writeSeeds(QString::fromLocal8Bit((*argv)[i] + 14)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Variant v;
    try {
        v = wire::decodeVariant(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), nullptr, fuzzLimits());
    } catch (const wire::WireError&) {
        return 0;
    }
    check(v);
    return 0;
}
