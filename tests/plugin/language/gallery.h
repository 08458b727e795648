#pragma once

// The demo form of the language tests, benchmarks and fuzzer: one of each stock control
// with simplified-Chinese texts, as a product form is designed. Its language files are
// data/MultiLanguage/{CHS,CHT,ENG}/TfrmLangGallery.Lng.

#include "vcl/forms.h"

#include <QByteArray>

class TfrmLangGallery : public TForm {
    Q_OBJECT
public:
    explicit TfrmLangGallery(QObject* owner = nullptr);
    void AfterConstruction() override;
};

namespace qlrp::lang::test {

// A new gallery form (the stock classes and the description registered on first use).
TfrmLangGallery* CreateGallery();

// A form of about `count` components (labels, edits, combo boxes, check boxes, list
// views, grids) with simplified-Chinese texts, for the speed tests; and a language
// document with one element for each of them.
TForm* CreateLargeForm(int count);
QByteArray LargeLanguageDocument(int count);

}  // namespace qlrp::lang::test
