#pragma once

// The translator library Divezivivu, loaded by name: GB and Big5 texts converted both ways.

#include "core/export.h"
#include "core/exception.h"
#include "core/platform.h"
#include "libs/divezivivu/divezivivu.h"

#include <QString>

QLRP_INTERFACE_BEGIN

// Access to the translator library "Divezivivu", loaded by name at run time.
//
// Where the library is looked for, first match wins:
//   1. QLRP_TRANSLATOR_DIR, when set: that folder and no other (an installation that
//      names its folder means it);
//   2. the running program's folder and its "../lib/" folder (the ERP client's layout);
//   3. the folder of the library holding this code and its parent (a plug-in built
//      into lib/current/ or lib/earlier/ finds lib/Divezivivu.so);
//   4. the loader's own search path.
namespace qlrp {

// The general error of the translator: the library or one of its entry points is missing.
class TranslatorError : public Exception {
public:
    using Exception::Exception;
    QString message() const { return Message(); }
};

class TTranslator {
public:
    // Loads the library and looks up its five entry points. Raises TranslatorError
    // "Load Library %s Error!" (with the library's file name) when it cannot be loaded,
    // and "Get Library Procedure Address Error!" when "GBtoBIG5" or "BIG5toGB" is missing.
    explicit TTranslator(const QString& baseName = QStringLiteral("Divezivivu"));
    ~TTranslator();
    TTranslator(const TTranslator&) = delete;
    TTranslator& operator=(const TTranslator&) = delete;

    // The library's conversions. An entry point that is missing, or that refuses the text
    // (not convertible), gives the source back unchanged, as the original copies it.
    QString GBtoBIG5(const QString& text) const;
    QString BIG5toGB(const QString& text) const;

    // The file the library was loaded from.
    QString libraryPath() const { return m_path; }
    // The folders searched, in order (for messages and the configuration doctor).
    static QStringList searchFolders();

private:
    QString call(DivezivivuConvertFn fn, const QString& text) const;

    platform::LibraryHandle m_handle = nullptr;
    QString m_path;
    DivezivivuConvertFn m_gbToBig5 = nullptr;
    DivezivivuConvertFn m_big5ToGb = nullptr;
    DivezivivuConvertFn m_getBig5Data = nullptr;
    DivezivivuConvertFn m_getGbData = nullptr;
    DivezivivuConvertFn m_saveOrder = nullptr;
};

}  // namespace qlrp

QLRP_INTERFACE_END
