// Converting a form of 150 components for a Big5 interface and applying a language file
// of 150 elements to it, next to the bare cost of writing one caption per component, so
// the output reads as a ratio. The targets are 10 ms for each.
#include "gallery.h"

#include "core/codepage.h"
#include "plugin/language/codeconverter.h"
#include "plugin/language/languagecontroller.h"
#include "vcl/propbyname.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace qlrp;

namespace {

constexpr int kComponents = 150;

// One application and one installation with a Big5 interface for the whole run.
struct World {
    World() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "qlrp_bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
        codepage::setSystemAnsiCodePage(QStringLiteral("950"));
        QFile reg(dir.filePath(QStringLiteral("registry.ini")));
        if (reg.open(QIODevice::WriteOnly))
            reg.write(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nClientPath=%1/\n").arg(dir.path()).toUtf8());
        reg.close();
        qputenv("QLRP_REGISTRY", reg.fileName().toUtf8());
    }
    QTemporaryDir dir;
    std::unique_ptr<QApplication> app;
};

World& world() {
    static World w;
    return w;
}

void BM_Baseline_SetCaptions(benchmark::State& state) {
    world();
    std::unique_ptr<TForm> form(lang::test::CreateLargeForm(kComponents));
    auto* owner = vcl::AsComponent(form.get());
    const QString text = QStringLiteral("客戶名稱");
    for (auto _ : state)
        for (int i = 0; i < owner->ComponentCount(); ++i)
            SetStrPropByName(owner->Components(i), QStringLiteral("Hint"), text);
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_Baseline_SetCaptions)->Unit(benchmark::kMillisecond);

void BM_ConvertForm(benchmark::State& state) {
    world();
    std::unique_ptr<TForm> form(lang::test::CreateLargeForm(kComponents));
    auto* converter = new TCodeConverter(form.get());
    if (converter->UIConvertKind() != 2) state.SkipWithError("interface kind is not 2");
    for (auto _ : state) converter->ConvertForm(form.get(), QString(), true);
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_ConvertForm)->Unit(benchmark::kMillisecond);

void BM_ApplyLanguageFile(benchmark::State& state) {
    world();
    std::unique_ptr<TForm> form(lang::test::CreateLargeForm(kComponents));
    auto* lc = new TQmLangController(form.get());
    lc->XMLText()->SetText(QString::fromUtf8(lang::test::LargeLanguageDocument(kComponents)));
    lc->SetActive(true);
    for (auto _ : state) lc->GetReader()->ReadComponent(form.get());
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_ApplyLanguageFile)->Unit(benchmark::kMillisecond);

}  // namespace
