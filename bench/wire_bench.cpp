// What the wire codec costs on the request every report action sends, against two
// baselines run in the same process: Qt's own QDataStream on an equivalent QVariantList
// (what a hand-written protocol would use) and a plain memcpy of the frame's size (the
// floor). The wire benchmarks show the ratios as the counters vs_qdatastream and
// vs_memcpy: 1.0 is as fast as the baseline, 2.0 twice as slow.
#include "core/wire.h"

#include <QDataStream>
#include <QIODevice>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>

using namespace qlrp;
using namespace qlrp::wire;

namespace {

// A job request as the condition dialog builds it: environment [1..14], ten condition
// texts [1..10], ten condition values [1..10], among them ranges [chr(4), begin, end]
// and a customer list [chr(5), row, ...] of 200 rows [code, name].
Variant jobRequest() {
    Variant env = Variant::array(1, 14);
    const Variant envValues[] = {"DS", "QM01", "DEMO", 0, "QLRP44", "PC-01", 1, Variant::fromDate(45321.6),
                                 "20240131", "1", "0", "936", "CHS", ""};
    for (int i = 1; i <= 14; ++i) env[i] = envValues[i - 1];

    Variant texts = Variant::array(1, 10);
    Variant values = Variant::array(1, 10);
    const char* names[] = {"客户编号", "部门", "业务员", "坏账日期", "币种", "单据号", "备注", "区域", "类别", "客户列表"};
    for (int i = 1; i <= 10; ++i) {
        texts[i] = QString::fromUtf8(names[i - 1]);
        if (i % 3 == 1)
            values[i] = Variant::arrayOf({QString(QChar(4)), QStringLiteral("A%1").arg(i), QStringLiteral("Z%1").arg(i)});
        else
            values[i] = QStringLiteral("V%1").arg(i);
    }
    QList<Variant> list{QString(QChar(5))};
    for (int r = 0; r < 200; ++r)
        list.append(Variant::arrayOf({QStringLiteral("C%1").arg(r, 5, 10, QLatin1Char('0')),
                                      QStringLiteral("客户名称 %1 有限公司").arg(r)}));
    values[10] = Variant::arrayOf(list);
    return Variant::arrayOf({env, texts, values});
}

Call requestCall() {
    Call c;
    c.requestId = 42;
    c.objectName = "DevodiVuzuredS.dmDevodiVuzured";
    c.member = "Request1";
    c.args = {jobRequest(), "PC-01"};
    return c;
}

// The same data as Qt's own variants; bounds have no place there, which only makes the
// baseline's job easier.
QVariant toQVariant(const Variant& v) {
    switch (v.type()) {
    case VarType::Bool: return v.toBool();
    case VarType::Int: return v.toInt64();
    case VarType::Double:
    case VarType::Date: return v.toDouble();
    case VarType::String: return v.toString();
    case VarType::AnsiString: return v.toAnsiBytes();
    case VarType::Array: {
        QVariantList l;
        l.reserve(v.elementCount());
        for (const Variant& e : v.elements()) l.append(toQVariant(e));
        return l;
    }
    default: return {};
    }
}

QVariantList requestAsQVariants() {
    const Call c = requestCall();
    QVariantList args;
    for (const Variant& a : c.args) args.append(toQVariant(a));
    return {qulonglong(c.requestId), c.objectName, c.member, int(c.kind), args};
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds one run of `f` takes, measured once for about 0.3 s.
template <typename F>
double secondsPerRun(F&& f) {
    f();
    long runs = 0;
    const double start = threadCpuSeconds();
    double elapsed = 0;
    do {
        for (int k = 0; k < 16; ++k) f();
        runs += 16;
        elapsed = threadCpuSeconds() - start;
    } while (elapsed < 0.3);
    return elapsed / double(runs);
}

const QByteArray& wireBytes() {
    static const QByteArray bytes = encodeFrame(requestCall());
    return bytes;
}

QByteArray streamEncode(const QVariantList& list) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << list;
    return out;
}

const QByteArray& streamBytes() {
    static const QByteArray bytes = streamEncode(requestAsQVariants());
    return bytes;
}

double memcpySeconds() {
    static const double s = [] {
        const QByteArray& src = wireBytes();
        QByteArray dst(src.size(), Qt::Uninitialized);
        return secondsPerRun([&] {
            std::memcpy(dst.data(), src.constData(), size_t(src.size()));
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        });
    }();
    return s;
}

// Runs the benchmark loop and sets the ratios of its CPU time per iteration to the
// baselines' seconds per run.
template <typename F>
void runAgainst(benchmark::State& state, double stream, F&& body) {
    const double start = threadCpuSeconds();
    for (auto _ : state) body();
    const double perIteration = (threadCpuSeconds() - start) / double(state.iterations());
    state.counters["vs_qdatastream"] = perIteration / stream;
    state.counters["vs_memcpy"] = perIteration / memcpySeconds();
}

void BM_WireEncodeRequest(benchmark::State& state) {
    const Call call = requestCall();
    const QVariantList list = requestAsQVariants();
    static const double stream = secondsPerRun([&] { benchmark::DoNotOptimize(streamEncode(list)); });
    runAgainst(state, stream, [&] { benchmark::DoNotOptimize(encodeFrame(call)); });
    state.SetBytesProcessed(state.iterations() * wireBytes().size());
    state.counters["bytes"] = double(wireBytes().size());
}
BENCHMARK(BM_WireEncodeRequest);

void BM_WireDecodeRequest(benchmark::State& state) {
    const QByteArray& bytes = wireBytes();
    static const double stream = secondsPerRun([] {
        QDataStream s(streamBytes());
        QVariantList l;
        s >> l;
        benchmark::DoNotOptimize(l);
    });
    runAgainst(state, stream, [&] { benchmark::DoNotOptimize(decodeFrame(bytes)); });
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_WireDecodeRequest);

// The baselines on their own, for the absolute figures.
void BM_QDataStreamEncodeRequest(benchmark::State& state) {
    const QVariantList list = requestAsQVariants();
    for (auto _ : state) benchmark::DoNotOptimize(streamEncode(list));
    state.SetBytesProcessed(state.iterations() * streamBytes().size());
    state.counters["bytes"] = double(streamBytes().size());
}
BENCHMARK(BM_QDataStreamEncodeRequest);

void BM_QDataStreamDecodeRequest(benchmark::State& state) {
    for (auto _ : state) {
        QDataStream s(streamBytes());
        QVariantList l;
        s >> l;
        benchmark::DoNotOptimize(l);
    }
    state.SetBytesProcessed(state.iterations() * streamBytes().size());
    state.counters["bytes"] = double(streamBytes().size());
}
BENCHMARK(BM_QDataStreamDecodeRequest);

void BM_MemcpyRequestSize(benchmark::State& state) {
    const QByteArray& src = wireBytes();
    QByteArray dst(src.size(), Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.constData(), size_t(src.size()));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * src.size());
}
BENCHMARK(BM_MemcpyRequestSize);

}  // namespace
