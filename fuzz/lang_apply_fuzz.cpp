// Feeds arbitrary bytes as a language file to the demo form: parse (with the GB and Big5
// declarations decoded), then apply every element to the form and what it owns. Broken
// documents must be refused with a reason, anything that parses must apply without a
// crash, a hang or unbounded growth of the form's lists.
#include "gallery.h"

#include "plugin/language/languagecontroller.h"

#include <QApplication>

#include <cstdint>

using namespace qlrp;

namespace {

QApplication* application() {
    static int argc = 1;
    static char name[] = "lang_apply_fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return &app;
}

// Held by a plain pointer on purpose: at exit the component layer's own statics go
// before a static owner would, so the last form is left to the process's end.
TfrmLangGallery*& gallery() {
    static TfrmLangGallery* form = nullptr;
    return form;
}

void renewGallery() {
    delete gallery();
    gallery() = lang::test::CreateGallery();
}

}  // namespace

// Fontconfig keeps every font pattern it matched for the life of the process, and a
// language file that names a new font makes it match one: that is its cache, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// Fonts, styles and the platform plug-in keep caches for the life of the process; they are
// filled here, before the leak checks of the first input start.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    application();
    renewGallery();
    gallery()->grab();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One form for many inputs keeps the rate up; a fresh one now and then keeps what
    // earlier inputs left behind from piling up.
    static int uses = 0;
    if (++uses % 256 == 0) renewGallery();

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    pugi::xml_document doc;
    QString reason;
    if (!lang::ParseLanguageDocument(doc, bytes, &reason)) {
        if (reason.isEmpty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    lang::TLangReader reader(&doc, {QStringLiteral("btnCancel")}, {}, {});
    reader.ReadComponent(gallery());
    return 0;
}
