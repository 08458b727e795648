// The scheme list beside the option pages: saving the current conditions under a name,
// opening, renaming and deleting schemes, and capturing and restoring condition values.

#include "plugin/framework/basegene.h"

#include "dataaccess/clientdataset.h"

using namespace qlrp;

TClientDataSet* TfrmBaseGene::ClientDataSet1() {
    if (!m_clientDataSet1) m_clientDataSet1 = std::make_unique<TClientDataSet>();
    return m_clientDataSet1.get();
}

void TfrmBaseGene::btnInsertClick(QObject*) {}
void TfrmBaseGene::btnOpenClick(QObject*) {}
void TfrmBaseGene::btnDeleteClick(QObject*) {}

// Nothing is listed or saved yet.
bool TfrmBaseGene::RefreshSchemeList() { return false; }
bool TfrmBaseGene::SaveScheme(const QString&, const QString&, bool) { return false; }
bool TfrmBaseGene::RestoreConditionValues(const QString&, const QString&) { return false; }
bool TfrmBaseGene::AfterSchemeOpened() { return true; }
void TfrmBaseGene::BeforeRestoreValue(QObject*, const QString&) {}
void TfrmBaseGene::AfterRestoreValue(QObject*, const QString&) {}

TfrmBaseGene::FieldEntry TfrmBaseGene::ParseFieldEntry(const QString&) { return {}; }
QString TfrmBaseGene::ListText(TSelectPanel*) { return {}; }
bool TfrmBaseGene::RestoreList(TSelectPanel*, const QString&, int) { return true; }
QString TfrmBaseGene::CaptureDateValue(QObject*) { return {}; }
QString TfrmBaseGene::CaptureConditionValues(const QString&) { return {}; }
void TfrmBaseGene::SetupSchemeColumns() {}
void TfrmBaseGene::lstConditionEdited(QObject*, VariantList&) {}
void TfrmBaseGene::lstConditionKeyDown(QObject*, VariantList&) {}
