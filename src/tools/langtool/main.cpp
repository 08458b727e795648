// qlrp-langtool: writes the traditional-Chinese language files from the simplified ones.
//
//   qlrp-langtool <CHS folder> <CHT folder>
//   qlrp-langtool --help | --version
//   qlrp-langtool                 the repository's data/MultiLanguage/CHS into .../CHT
//                                 (run from the repository's root)
//
// Run it after editing a CHS file and commit both; a test fails while they differ.

#include "core/version.h"
#include "plugin/language/langtool.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the traditional-Chinese language files from the simplified ones."));
    parser.addPositionalArgument(QStringLiteral("folders"),
                                 QStringLiteral("The folder of the simplified files and the folder to write (default: "
                                                "data/MultiLanguage/CHS and .../CHT, from the repository's root)."),
                                 QStringLiteral("[<CHS folder> <CHT folder>]"));
    QTextStream err(stderr);
    const bool parsed = qlrp::parseCommandLine(parser);
    QStringList args = parser.positionalArguments();
    if (!parsed || (args.size() != 0 && args.size() != 2)) {
        if (!parsed) err << parser.errorText() << '\n';
        err << "usage: qlrp-langtool [<CHS folder> <CHT folder>]\n";
        return 2;
    }
    if (args.isEmpty()) args = {QStringLiteral("data/MultiLanguage/CHS"), QStringLiteral("data/MultiLanguage/CHT")};
    try {
        const qlrp::TTranslator translator;
        QString error;
        const QStringList written = qlrp::lang::WriteTraditionalLanguageFiles(args[0], args[1], translator, &error);
        QTextStream out(stdout);
        for (const QString& f : written) out << f << '\n';
        if (!error.isEmpty()) {
            err << error << '\n';
            return 1;
        }
    } catch (const qlrp::TranslatorError& e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}
