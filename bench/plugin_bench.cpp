// Opening the bad-debt dialog: from GetController through Execute and showing to the
// first paint, on the embedded default (application server in process, demo database),
// next to a bare Qt form with the same widget tree built in the same run.

#include "erp/appserver/storage.h"
#include "erp/client/hostobject.h"
#include "erp/database/erpdatabase.h"
#include "plugin/host/dllrpctrller.h"
#include "plugin/report/qlrp44cf.h"
#include "vcl/forms.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace qlrp;

namespace {

struct Installation {
    QTemporaryDir dir;
    std::shared_ptr<erp::ErpDatabase> db;
    DispatchPtr host;

    Installation() {
        const QString base = dir.path();
        QDir().mkpath(base + QStringLiteral("/client"));
        // Written an hour ago, as an installation's files are: profiles that just changed
        // are read afresh every time.
        auto write = [](const QString& file, const QString& text) {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly)) return;
            f.write(text.toUtf8());
            f.flush();  // else closing writes the buffered text, and the time, anew
            f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        };
        write(base + QStringLiteral("/registry.ini"),
              QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\QMR\\Drovane]\nClientPath=%1/client/\n").arg(base));
        write(base + QStringLiteral("/client/DrovaneC.ini"),
              QStringLiteral("[CodePage]\nUICodePage=936\nDBCodePage=936\n[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n"));
        qputenv("QLRP_REGISTRY", (base + QStringLiteral("/registry.ini")).toLocal8Bit());
        qputenv("QLRP_APPSERVER_DB", (QStringLiteral("sqlite:") + base + QStringLiteral("/appserver.sqlite3")).toLocal8Bit());
        appserver::StorageConfig c;
        c.engine = appserver::StorageConfig::Engine::SQLite;
        c.sqlitePath = base + QStringLiteral("/erp.sqlite3");
        db = std::make_shared<erp::ErpDatabase>(c);
        host = erp::createHostObject(erp::makeHostContext(db));
        DLLModuleFileName = QStringLiteral("/opt/qlrp/QLRP44C.so");
        frmBaseGeneClass = []() -> TfrmBaseGene* { return vcl::CreateForm<TfrmQLRP44>(nullptr); };
    }
};

Installation& installation() {
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "qlrp_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    static Installation* i = new Installation;
    return *i;
}

// A plain Qt widget standing for `w`: the nearest stock class, same geometry, text and
// look (check boxes and framed panels draw what the dialog's draw).
QWidget* plainTwin(const QWidget* w, QWidget* parent) {
    QWidget* t = nullptr;
    if (auto* e = qobject_cast<const QLineEdit*>(w)) t = new QLineEdit(e->text(), parent);
    else if (auto* b = qobject_cast<const QToolButton*>(w)) {
        auto* tb = new QToolButton(parent);
        tb->setIcon(b->icon());
        tb->setIconSize(b->iconSize());
        tb->setAutoRaise(b->autoRaise());
        tb->setPopupMode(b->popupMode());
        t = tb;
    } else if (auto* rb = qobject_cast<const QRadioButton*>(w)) {
        auto* twin = new QRadioButton(rb->text(), parent);
        twin->setChecked(rb->isChecked());
        t = twin;
    } else if (auto* cb = qobject_cast<const QCheckBox*>(w)) {
        auto* twin = new QCheckBox(cb->text(), parent);
        twin->setChecked(cb->isChecked());
        t = twin;
    } else if (auto* b2 = qobject_cast<const QAbstractButton*>(w)) {
        auto* pb = new QPushButton(b2->icon(), b2->text(), parent);
        t = pb;
    } else if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        auto* twin = new QComboBox(parent);
        twin->setEditable(combo->isEditable());
        for (int i = 0; i < combo->count(); ++i) twin->addItem(combo->itemText(i));
        twin->setCurrentIndex(combo->currentIndex());
        if (combo->isEditable()) twin->setEditText(combo->currentText());
        t = twin;
    } else if (auto* spin = qobject_cast<const QSpinBox*>(w)) {
        auto* twin = new QSpinBox(parent);
        twin->setRange(spin->minimum(), spin->maximum());
        twin->setValue(spin->value());
        t = twin;
    } else if (auto* l = qobject_cast<const QLabel*>(w)) t = new QLabel(l->text(), parent);
    else if (auto* g = qobject_cast<const QGroupBox*>(w)) t = new QGroupBox(g->title(), parent);
    else if (auto* view = qobject_cast<const QAbstractItemView*>(w)) {
        // The same items, shown the same way.
        auto* list = new QListWidget(parent);
        if (auto* lv = qobject_cast<const QListView*>(view)) {
            list->setViewMode(lv->viewMode());
            list->setFlow(lv->flow());
            list->setWrapping(lv->isWrapping());
            list->setGridSize(lv->gridSize());
            list->setIconSize(lv->iconSize());
        }
        if (const QAbstractItemModel* m = view->model()) {
            for (int r = 0; r < m->rowCount(); ++r) {
                const QModelIndex i = m->index(r, 0);
                auto* item = new QListWidgetItem(i.data().toString(), list);
                const QVariant d = i.data(Qt::DecorationRole);
                item->setIcon(d.canConvert<QIcon>() ? qvariant_cast<QIcon>(d) : QIcon(qvariant_cast<QPixmap>(d)));
            }
        }
        t = list;
    }
    else if (w->property("Checked").isValid() && w->property("Caption").isValid()) {
        // A check box that draws itself: Qt's own, with the same caption and state.
        auto* cb = new QCheckBox(w->property("Caption").toString(), parent);
        cb->setChecked(w->property("Checked").toBool());
        t = cb;
    } else if (auto* f = qobject_cast<const QFrame*>(w)) {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(f->frameStyle());
        t = frame;
    }
    else if (auto* tabs = qobject_cast<const QTabWidget*>(w)) {
        auto* tt = new QTabWidget(parent);
        for (int i = 0; i < tabs->count(); ++i) {
            auto* page = new QWidget;
            for (QObject* c : tabs->widget(i)->children())
                if (auto* cw = qobject_cast<QWidget*>(c); cw && !cw->isWindow()) plainTwin(cw, page);
            tt->addTab(page, tabs->tabText(i));
        }
        t = tt;
    }
    else t = new QWidget(parent);
    t->setGeometry(w->geometry());
    t->setVisible(w->isVisibleTo(w->window()));
    // Children of item views, tab widgets, combo and spin boxes are their own parts, made
    // by the twin itself.
    if (!qobject_cast<const QAbstractItemView*>(w) && !qobject_cast<const QTabWidget*>(w) &&
        !qobject_cast<const QComboBox*>(w) && !qobject_cast<const QAbstractSpinBox*>(w))
        for (QObject* c : w->children())
            if (auto* cw = qobject_cast<QWidget*>(c); cw && !cw->isWindow()) plainTwin(cw, t);
    return t;
}

std::unique_ptr<QWidget> s_template;

// The first paint as a user sees it: the event loop turns until the window system has
// exposed the window and the window has painted itself.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void firstPaint(QWidget* window) {
    PaintWatch watch;
    window->installEventFilter(&watch);
    for (int turn = 0; turn < 50 && !watch.painted; ++turn) QCoreApplication::processEvents();
    window->removeEventFilter(&watch);
}

// Opening the dialog as the ERP client does it, up to the first paint; returns the open
// controller, or null when something failed.
Q_NEVER_INLINE std::unique_ptr<TDLLBaseController> openDialog(Installation& inst) {
    std::unique_ptr<TDLLBaseController> c(CreateController());
    c->HostObject = Variant(inst.host);
    if (c->Execute(Variant::arrayOf({"796", "REVevi60", "REVevi60", 0, QString()})) != 0) return nullptr;
    c->SetFormVisible(1);
    QWidget* form = static_cast<TDLLRPCtrller*>(c.get())->Form.data();
    if (!form) return nullptr;
    firstPaint(form);
    return c;
}

Q_NEVER_INLINE void closeDialog(std::unique_ptr<TDLLBaseController> c) {
    c.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The same widget tree in plain Qt widgets, shown and painted.
Q_NEVER_INLINE std::unique_ptr<QWidget> openBareForm() {
    auto w = std::make_unique<QWidget>();
    w->resize(s_template->size());
    // The dialog's texts in the dialog's font, set once on the window as a Qt form would.
    w->setFont(s_template->font());
    for (QObject* ch : s_template->children())
        if (auto* cw = qobject_cast<QWidget*>(ch)) plainTwin(cw, w.get());
    w->show();
    firstPaint(w.get());
    return w;
}

Q_NEVER_INLINE void elapsedNs(qint64& total, const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    total += t.nsecsElapsed();
}

// The dialog and the bare form alternate within each iteration, so that load on the
// machine falls on both alike; "ratio" is the dialog's time to its first paint over the
// bare form's. Closing is timed apart ("close_ms"). One untimed opening of each first
// leaves out what a process does once (the demo database, the font database, pictures
// loaded once).
void BM_OpenDialog(benchmark::State& state) {
    Installation& inst = installation();
    std::unique_ptr<TDLLBaseController> c = openDialog(inst);
    if (!c) {
        state.SkipWithError("the dialog did not open");
        return;
    }
    auto* form = static_cast<TDLLRPCtrller*>(c.get())->Form.data();
    s_template.reset(new QWidget);
    s_template->resize(form->size());
    s_template->setFont(form->font());
    for (QObject* ch : form->children())
        if (auto* cw = qobject_cast<QWidget*>(ch); cw && !cw->isWindow()) plainTwin(cw, s_template.get());
    // QLRP_BENCH_SHOTS=<folder>: pictures of both forms, to see that they show the same.
    const QString shots = qEnvironmentVariable("QLRP_BENCH_SHOTS");
    if (!shots.isEmpty()) form->grab().save(shots + QStringLiteral("/dialog.png"));
    closeDialog(std::move(c));
    {
        std::unique_ptr<QWidget> bare = openBareForm();
        if (!shots.isEmpty()) bare->grab().save(shots + QStringLiteral("/bare.png"));
    }

    qint64 dialogNs = 0, bareNs = 0, closeNs = 0;
    bool ok = true;
    for (auto _ : state) {
        elapsedNs(dialogNs, [&] { c = openDialog(inst); });
        state.PauseTiming();
        ok = ok && c;
        elapsedNs(closeNs, [&] { closeDialog(std::move(c)); });
        std::unique_ptr<QWidget> bare;
        elapsedNs(bareNs, [&] { bare = openBareForm(); });
        bare.reset();
        state.ResumeTiming();
    }
    if (!ok) state.SkipWithError("the dialog did not open");
    const double n = double(state.iterations());
    state.counters["bare_ms"] = double(bareNs) / 1e6 / n;
    state.counters["close_ms"] = double(closeNs) / 1e6 / n;
    state.counters["ratio"] = bareNs > 0 ? double(dialogNs) / double(bareNs) : 0.0;
}
BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
