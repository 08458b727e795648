/*
 * Loads the translator library once, at construction, from the first folder in a fixed search
 * order that holds its file, and looks up its conversion entry points. GBtoBIG5 and BIG5toGB both
 * pass through one helper that sends the text to the library as UTF-8 and reads the answer back.
 * The library stays loaded until the object is destroyed. A failure to load it, or to find either
 * conversion, throws before a usable object exists.
 */
#include "runtime/translator.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace qlrp {

QStringList TTranslator::searchFolders() {
    const QString configured = qEnvironmentVariable("QLRP_TRANSLATOR_DIR");
    // A set QLRP_TRANSLATOR_DIR gives that folder alone, so the constructor never falls back to
    // other folders.
    if (!configured.isEmpty()) return {platform::withTrailingSlash(configured)};
    QStringList out;
    const QString program = platform::hostProgramDir();
    out << program << program + QStringLiteral("../lib/");
    // The address of this function gives the file of the library that holds this code.
    const QString self = platform::moduleFileName(reinterpret_cast<const void*>(&TTranslator::searchFolders));
    if (!self.isEmpty()) {
        const QString dir = platform::withTrailingSlash(QFileInfo(self).absolutePath());
        out << dir << dir + QStringLiteral("../");
    }
    return out;
}

TTranslator::TTranslator(const QString& baseName) {
    const QString file = platform::libraryFileName(baseName);
    QString chosen;
    const bool pinned = !qEnvironmentVariableIsEmpty("QLRP_TRANSLATOR_DIR");
    for (const QString& folder : searchFolders()) {
        const QString candidate = folder + file;
        if (QFileInfo(candidate).isFile()) {
            chosen = QDir::cleanPath(candidate);
            break;
        }
    }
    // With a pinned folder a miss leaves chosen empty, so nothing is loaded and the throw below
    // fires.
    if (chosen.isEmpty() && !pinned) chosen = file;  // the loader's search path
    if (!chosen.isEmpty()) m_handle = platform::loadLibrary(chosen);
    if (!m_handle) throw TranslatorError(QStringLiteral("Load Library %1 Error!").arg(file));
    m_path = chosen;

    auto entry = [this](const char* name) {
        return reinterpret_cast<DivezivivuConvertFn>(platform::findExport(m_handle, name));
    };
    m_gbToBig5 = entry("GBtoBIG5");
    m_big5ToGb = entry("BIG5toGB");
    m_getBig5Data = entry("GetBIG5Data");
    m_getGbData = entry("GetGBData");
    m_saveOrder = entry("SaveOrder");
    // Only the two conversions are required; the other three may stay null. The library is freed
    // here because a constructor that throws never runs the destructor.
    if (!m_gbToBig5 || !m_big5ToGb) {
        platform::freeLibrary(m_handle);
        m_handle = nullptr;
        throw TranslatorError(QStringLiteral("Get Library Procedure Address Error!"));
    }
}

TTranslator::~TTranslator() { platform::freeLibrary(m_handle); }

QString TTranslator::GBtoBIG5(const QString& text) const { return call(m_gbToBig5, text); }

QString TTranslator::BIG5toGB(const QString& text) const { return call(m_big5ToGb, text); }

// Example: a 9-byte UTF-8 source gets a 25-byte buffer. If fn answers 30, the buffer grows to 30
// and fn is called again. A negative answer, or one still larger than the buffer, gives back the
// source text.
QString TTranslator::call(DivezivivuConvertFn fn, const QString& text) const {
    if (!fn || text.isEmpty()) return text;
    const QByteArray src = text.toUtf8();
    // A source above the library's size limit is returned unchanged and is never passed to it.
    if (src.size() > DIVEZIVIVU_MAX_SOURCE) return text;
    // Most conversions keep the byte length; start with some room and ask once more
    // with the exact size when the library says it needs more.
    QByteArray out(src.size() + 16, Qt::Uninitialized);
    int n = fn(src.constData(), int(src.size()), out.data(), int(out.size()));
    if (n > out.size()) {
        out.resize(n);
        n = fn(src.constData(), int(src.size()), out.data(), int(out.size()));
    }
    if (n < 0 || n > out.size()) return text;
    out.truncate(n);
    return QString::fromUtf8(out);
}

}  // namespace qlrp
