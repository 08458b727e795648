// Filling a selection panel's list row by row, as a multi-select lookup does, next to
// filling a plain QTreeWidget with the same rows in the same run. The "ratio" counter
// is the panel's time over the tree's (the goal is at most 2).
#include "plugin/controls/selectpnl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "qlrp_bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may be gone before a static would be.
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

const QList<QStringList>& sampleRows() {
    static const QList<QStringList> rows = [] {
        QList<QStringList> out;
        for (int i = 0; i < kRows; ++i) {
            out.append({QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("客户名称%1").arg(i),
                        QStringLiteral("D%1").arg(i % 37), QStringLiteral("业务员%1").arg(i % 101)});
        }
        return out;
    }();
    return rows;
}

qint64 fillTree() {
    QElapsedTimer t;
    t.start();
    QTreeWidget tree;
    tree.setColumnCount(4);
    for (const QStringList& r : sampleRows()) new QTreeWidgetItem(&tree, r);
    benchmark::DoNotOptimize(tree.topLevelItemCount());
    return t.nsecsElapsed();
}

void BM_Baseline_QTreeWidgetRows(benchmark::State& state) {
    ensureApplication();
    for (auto _ : state) fillTree();
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Baseline_QTreeWidgetRows)->Unit(benchmark::kMillisecond);

void BM_SelectPanelAddListItem(benchmark::State& state) {
    ensureApplication();
    qint64 panelNs = 0;
    qint64 treeNs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TSelectPanel panel;
        panel.SetStyle(qlrp::controls::sp_Discrete);
        TOrbListView* lv = panel.ListView();
        for (const QStringList& r : sampleRows()) lv->AddListItem(r);
        benchmark::DoNotOptimize(lv->Items()->Count());
        panelNs += t.nsecsElapsed();
        state.PauseTiming();
        treeNs += fillTree();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["ratio"] = treeNs > 0 ? double(panelNs) / double(treeNs) : 0.0;
}
BENCHMARK(BM_SelectPanelAddListItem)->Unit(benchmark::kMillisecond);

}  // namespace
