/*
 * Makes traditional-Chinese language files from simplified-Chinese ones: each document is parsed
 * with pugixml, every attribute value and text-like node goes through the translator's GBtoBIG5,
 * character-set attributes get Big5 identifiers instead, and the tree is saved as UTF-8.
 * WriteTraditionalLanguageFiles runs ToTraditionalLanguageFile over a folder's "*.Lng" files and
 * stops at the first one it cannot read, parse or write.
 */
#include "plugin/language/langtool.h"

#include <pugixml.hpp>

#include <QDir>
#include <QFile>

#include <sstream>

namespace qlrp::lang {
namespace {

QString fromPugi(const char* s) { return QString::fromUtf8(s); }

// True when the last dotted segment is "Charset" in any case, so "Font.Charset" and
// "TitleFont.charset " both count, at any nesting depth.
bool isCharsetPath(const QString& path) {
    return path.section(QLatin1Char('.'), -1).trimmed().compare(QLatin1String("Charset"), Qt::CaseInsensitive) == 0;
}

void convertNode(pugi::xml_node node, const TTranslator& translator) {
    // Iterative: a deep document must not exhaust the stack.
    QList<pugi::xml_node> pending{node};
    while (!pending.isEmpty()) {
        pugi::xml_node n = pending.takeLast();
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            const QString value = fromPugi(a.value());
            QString out;
            if (isCharsetPath(fromPugi(a.name()))) {
                const QString v = value.trimmed();
                // Character sets are mapped, not translated: "GB2312_CHARSET" (any case, spaces
                // ignored) becomes "CHINESEBIG5_CHARSET" and "134" becomes "136"; any other value
                // stays exactly as written.
                out = v.compare(QLatin1String("GB2312_CHARSET"), Qt::CaseInsensitive) == 0 ? QStringLiteral("CHINESEBIG5_CHARSET")
                      : v == QLatin1String("134")                                             ? QStringLiteral("136")
                                                                                              : value;
            } else {
                out = translator.GBtoBIG5(value);
            }
            if (out != value) a.set_value(out.toUtf8().constData());
        }
        // Text, CDATA and comment contents are translated; element names are never touched.
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata || n.type() == pugi::node_comment)
            n.set_value(translator.GBtoBIG5(fromPugi(n.value())).toUtf8().constData());
        // Children go on the stack last to first, so takeLast hands them out in document order.
        for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) pending.append(c);
    }
}

}  // namespace

QByteArray ToTraditionalLanguageFile(const QByteArray& chs, const TTranslator& translator, QString* error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result r =
        doc.load_buffer(chs.constData(), size_t(chs.size()), pugi::parse_default | pugi::parse_declaration | pugi::parse_comments);
    if (!r) {
        if (error) *error = fromPugi(r.description());
        return {};
    }
    convertNode(doc, translator);
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string s = out.str();
    return QByteArray(s.data(), qsizetype(s.size()));
}

QStringList WriteTraditionalLanguageFiles(const QString& chsFolder, const QString& chtFolder,
                                          const TTranslator& translator, QString* error) {
    QStringList written;
    const QDir in(chsFolder);
    if (!in.exists()) {
        if (error) *error = QStringLiteral("no folder %1").arg(chsFolder);
        return written;
    }
    QDir().mkpath(chtFolder);
    // Sorted by name, so the returned list and the file where an error stops the run do not depend
    // on directory order.
    const QStringList files = in.entryList({QStringLiteral("*.Lng")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile src(in.filePath(name));
        if (!src.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("cannot read %1").arg(src.fileName());
            return written;
        }
        QString why;
        const QByteArray cht = ToTraditionalLanguageFile(src.readAll(), translator, &why);
        // An empty result is how a parse failure comes back; the names already written are
        // returned with the error.
        if (cht.isEmpty()) {
            if (error) *error = QStringLiteral("%1: %2").arg(src.fileName(), why);
            return written;
        }
        QFile dst(QDir(chtFolder).filePath(name));
        // A short write fails the same way as a failed open.
        if (!dst.open(QIODevice::WriteOnly | QIODevice::Truncate) || dst.write(cht) != cht.size()) {
            if (error) *error = QStringLiteral("cannot write %1").arg(dst.fileName());
            return written;
        }
        written << dst.fileName();
    }
    return written;
}

}  // namespace qlrp::lang
