// Restores arbitrary condition schemes into the bad-debt report's condition form. The
// first byte picks the user's date style and whether the currency edit counts as a
// year-month field; the rest is the field list, a NUL, and the value text (UTF-8).
// Whatever the texts hold, the restore must end without a crash or a hang, and the
// value text captured afterwards must still have exactly one line per entry: that is
// what keeps a stored scheme readable.
#include "plugin/report/qlrp44cf.h"
#include "runtime/textutils.h"
#include "vcl/forms.h"

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace qlrp;

namespace {

QApplication* application() {
    static int argc = 1;
    static char name[] = "scheme_restore_fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return &app;
}

// Held by a plain pointer on purpose: at exit the component layer's own statics go
// before a static owner would, so the last form is left to the process's end.
TfrmQLRP44*& form() {
    static TfrmQLRP44* f = nullptr;
    return f;
}

void renewForm() {
    delete form();
    form() = vcl::CreateForm<TfrmQLRP44>(nullptr);
    // What defining the program does for this form, without a host.
    form()->SetDateFields(QStringLiteral("sp04"));
}

int entryCount(QString fields) {
    int n = 0;
    while (!fields.isEmpty()) {
        CutToken(fields, QStringLiteral(";"));
        ++n;
    }
    return n;
}

}  // namespace

// The font machinery keeps what it loaded for the life of the process: every pattern
// fontconfig matched, and the engines, faces, glyphs and shaping plans of every font and
// script a text needed (restored list rows can hold any script). Qt's own allocations
// stack only one frame deep here (it has no frame pointers), so its glyph caches are
// known by the library alone; what this code allocates shows its own frames.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libharfbuzz\nleak:libfreetype\nleak:QFontEngine\nleak:QFontCache\n"
           "leak:QFontconfigDatabase\nleak:QFreetypeFace\nleak:QFontDatabasePrivate\nleak:libQt6Gui.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    application();
    // The currency check after a restore reports through message dialogs: answered at once.
    vcl::SetModalHook([](TForm* dialog) {
        static bool painted = false;
        if (!painted) dialog->grab();
        painted = true;
        return int(vcl::mrOk);
    });
    renewForm();
    form()->grab();
    // A refused currency shows a message: its fonts are loaded before the leak checks.
    form()->RestoreConditionValues(QStringLiteral("ed05.text"), QStringLiteral("ZZZ\r\n"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // One form for many inputs keeps the rate up; a fresh one now and then keeps the
    // messages earlier inputs recorded from piling up.
    static int uses = 0;
    if (++uses % 256 == 0) renewForm();
    TfrmQLRP44* f = form();

    f->FDateStyle = 1 + data[0] % 5;
    f->FDateSeparator = (data[0] & 0x20) ? QStringLiteral("-") : QStringLiteral("/");
    f->FYearMonthFields = (data[0] & 0x40) ? QStringLiteral("ed05") : QString();

    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype nul = rest.indexOf('\0');
    const QString fields = QString::fromUtf8(nul < 0 ? rest : rest.left(nul));
    const QString values = nul < 0 ? QString() : QString::fromUtf8(rest.mid(nul + 1));

    f->RestoreConditionValues(fields, values);
    const QString captured = f->CaptureConditionValues(fields);
    if (captured.count(QStringLiteral("\r\n")) != entryCount(fields)) {
        std::fprintf(stderr, "captured %d lines for %d entries\n", int(captured.count(QStringLiteral("\r\n"))),
                     entryCount(fields));
        std::abort();
    }
    f->RestoreConditionValues(fields, captured);
    // Message dialogs are freed later, from the event loop, as in the dialog itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
