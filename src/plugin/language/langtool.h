#pragma once

// The traditional-Chinese language files are made from the simplified-Chinese ones by
// the same translator the code converter uses, so the two never drift apart. The tool
// qlrp-langtool runs this over data/MultiLanguage/CHS into data/MultiLanguage/CHT, and a
// test checks that the committed CHT files are exactly what it writes.

#include "core/export.h"
#include "runtime/translator.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

QLRP_INTERFACE_BEGIN

namespace qlrp::lang {

// The CHT document for a CHS document: every attribute value and text converted from
// simplified to traditional characters, character sets GB2312 turned into Big5; element
// and attribute names (components, property paths, message keys) kept. Written as UTF-8
// with a two-space indent. Empty, with the parser's reason, when the input is not a
// well-formed document.
QByteArray ToTraditionalLanguageFile(const QByteArray& chs, const TTranslator& translator, QString* error = nullptr);

// Every "*.Lng" of `chsFolder` converted into `chtFolder` (created when missing). The
// names of the files written, or an error text in `error` and what was written so far.
QStringList WriteTraditionalLanguageFiles(const QString& chsFolder, const QString& chtFolder,
                                          const TTranslator& translator, QString* error = nullptr);

}  // namespace qlrp::lang

QLRP_INTERFACE_END
