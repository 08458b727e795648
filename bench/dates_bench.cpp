// Date styles and property lookup by name, each next to what Qt does with a fixed format
// or an exact name, so the output reads as a ratio.
#include "core/oledate.h"
#include "runtime/dateutils.h"
#include "vcl/propbyname.h"

#include <QDate>
#include <QObject>
#include <QStringList>

#include <benchmark/benchmark.h>


using namespace qlrp;

namespace {

// Each bench reads 4096 dates three days apart from the first of January 1995, about 33 years in
// all, so days, months and years all vary.
constexpr int kDates = 4096;

// Builds a new list on each call; every bench calls it before its timed loop, so building is never
// timed.
QList<double> sampleDates() {
    QList<double> dates;
    const double first = oledate::fromYmd(1995, 1, 1);
    // With k up to 4095, the last date is 12285 days after the first.
    for (int k = 0; k < kDates; ++k) dates << first + k * 3;
    return dates;
}

// The parse bench reads exactly what FormatDateByStyle writes with style 1 and "/", so parsing and
// formatting are measured on the same texts.
QStringList sampleTexts() {
    QStringList texts;
    for (double d : sampleDates()) texts << FormatDateByStyle(1, QStringLiteral("/"), d);
    return texts;
}

void BM_ParseDateByStyle(benchmark::State& state) {
    const QStringList texts = sampleTexts();
    const QString sep = QStringLiteral("/");
    // Every iteration handles all kDates entries, so SetItemsProcessed below multiplies iterations
    // by kDates to give a per-date rate comparable with the baseline.
    for (auto _ : state)
        for (const QString& t : texts) benchmark::DoNotOptimize(ParseDateByStyle(t, 1, sep));
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(BM_ParseDateByStyle);

void BM_Baseline_QDateFromString(benchmark::State& state) {
    const QStringList texts = sampleTexts();
    // The baseline reads the same texts with one fixed format, so the two rates read as a ratio.
    const QString format = QStringLiteral("yyyy/MM/dd");
    for (auto _ : state)
        for (const QString& t : texts) benchmark::DoNotOptimize(QDate::fromString(t, format));
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(BM_Baseline_QDateFromString);

void BM_FormatDateByStyle(benchmark::State& state) {
    const QList<double> dates = sampleDates();
    const QString sep = QStringLiteral("/");
    for (auto _ : state)
        for (double d : dates) benchmark::DoNotOptimize(FormatDateByStyle(1, sep, d));
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(BM_FormatDateByStyle);

void BM_Baseline_QDateToString(benchmark::State& state) {
    QList<QDate> dates;
    // Converting to QDate before the loop leaves only toString inside the timed part.
    for (double d : sampleDates()) dates << oledate::toQDate(d);
    const QString format = QStringLiteral("yyyy/MM/dd");
    for (auto _ : state)
        for (const QDate& d : dates) benchmark::DoNotOptimize(d.toString(format));
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(BM_Baseline_QDateToString);

// A component with about as many published properties as an edit of the component layer.
class BenchControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER caption)
    Q_PROPERTY(QString Text MEMBER text)
    Q_PROPERTY(QString Hint MEMBER hint)
    Q_PROPERTY(QString EditMask MEMBER editMask)
    Q_PROPERTY(int Left MEMBER left)
    Q_PROPERTY(int Top MEMBER top)
    Q_PROPERTY(int Width MEMBER width)
    Q_PROPERTY(int Height MEMBER height)
    Q_PROPERTY(int TabOrder MEMBER tabOrder)
    Q_PROPERTY(int Color MEMBER color)
    Q_PROPERTY(int MaxLength MEMBER maxLength)
    Q_PROPERTY(int ItemIndex MEMBER itemIndex)
    Q_PROPERTY(bool Enabled MEMBER enabled)
    Q_PROPERTY(bool Visible MEMBER visible)
    Q_PROPERTY(bool ReadOnly MEMBER readOnly)
    Q_PROPERTY(bool TabStop MEMBER tabStop)
    Q_PROPERTY(bool ShowHint MEMBER showHint)
    Q_PROPERTY(bool ParentFont MEMBER parentFont)
    Q_PROPERTY(QString ImeName MEMBER imeName)
    Q_PROPERTY(QString DataField MEMBER dataField)

public:
    // DataField holds a non-empty value, so each lookup returns real text rather than an empty
    // string.
    QString caption = QStringLiteral("x"), text, hint, editMask, imeName, dataField = QStringLiteral("field");
    int left = 0, top = 0, width = 0, height = 0, tabOrder = 0, color = 0, maxLength = 0, itemIndex = 0;
    bool enabled = true, visible = true, readOnly = false, tabStop = true, showHint = false, parentFont = true;
};

void BM_GetStrPropByName_AnyCase(benchmark::State& state) {
    BenchControl c;
    // Lower case against the declared "DataField" makes the lookup match regardless of case.
    const QString name = QStringLiteral("datafield");
    for (auto _ : state) benchmark::DoNotOptimize(GetStrPropByName(&c, name));
}
BENCHMARK(BM_GetStrPropByName_AnyCase);

void BM_Baseline_QObjectProperty_ExactName(benchmark::State& state) {
    BenchControl c;
    // QObject::property matches the exact declared name only, the cheapest path Qt offers.
    for (auto _ : state) benchmark::DoNotOptimize(c.property("DataField").toString());
}
BENCHMARK(BM_Baseline_QObjectProperty_ExactName);

// What the lookup would cost without the per-class index: a case-blind scan of the names.
void BM_Baseline_CaseBlindScan(benchmark::State& state) {
    BenchControl c;
    const QByteArray name = QByteArrayLiteral("datafield");
    for (auto _ : state) {
        const QMetaObject* meta = c.metaObject();
        QString value;
        // propertyCount includes QObject's own objectName at index 0, so DataField, declared last
        // of twenty, sits at index 20 and is found after 21 comparisons.
        for (int i = 0; i < meta->propertyCount(); ++i) {
            if (qstricmp(meta->property(i).name(), name.constData()) == 0) {
                // The property is fetched again by index and read through the meta-object, as a
                // found name would be.
                value = meta->property(i).read(&c).toString();
                break;
            }
        }
        // Keeps the read value alive so the whole scan stays in the timed loop.
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_Baseline_CaseBlindScan);

}  // namespace

#include "dates_bench.moc"
