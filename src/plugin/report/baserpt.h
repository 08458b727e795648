#pragma once

// The report option form: what every report dialog adds to the option form on the
// system page (date style of the printout, output choice, page footer and sign-off with
// their lookups and checks), the report buttons and when they are offered, and the
// report's share of the job request.

#include "core/export.h"
#include "plugin/schedule/baseopt.h"

QLRP_INTERFACE_BEGIN

class TComboBox;
class TCustomEdit;

class TfrmBaseRpt : public TfrmBaseOpt {
    Q_OBJECT
public:
    explicit TfrmBaseRpt(QObject* owner = nullptr);

    void DefineProgram() override;
    bool InitializeFromHost(const qlrp::Variant& Params) override;
    void ArrangeSystemPage() override;
    bool FillConditionTexts(qlrp::Variant& Texts, int Count) override;
    bool FillConditionValues(qlrp::Variant& Values, int Count) override;
    bool FillEnvironment(qlrp::Variant& Env, int Count) override;
    void F2Lookup(int Key, QObject* Control) override;
    bool HostCommand(int Code) override;
    void SpareHookB() override;
    // The footer and sign-off settings travel with schemes too, although they sit on
    // the system page: the edits and check boxes directly inside grpNote and grpSignIn.
    void ListSchemeFields() override;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void chkViewClick(QObject* Sender);
    void edNoteIDEnter(QObject* Sender);
    void edNoteIDExit(QObject* Sender);
    void edSignInIDExit(QObject* Sender);
    // Direct query, design and web report: placed and offered, their actions come later.
    void btnQueryClick(QObject* Sender);
    void btnDesignClick(QObject* Sender);
    void btnWebDesignClick(QObject* Sender);

    // Checks a footer ("1") or sign-off ("2") code edit against the company's list;
    // false (warning shown, focus back) for a code the list does not hold.
    bool CheckFooterCode(const QString& Kind);

    quint8 FOutputFlags = 1;
    QString FExtName;
    QString FEnteredCode;

private:
    // The edit prefix of a kind: "edNote" for footers, "edSignIn" for sign-offs.
    static QString PrefixOf(const QString& Kind);
    void ApplyProgramDefaults();
    // Removes the Republic of China styles when the company does not use that calendar.
    void TrimDateStyles();
    void ApplyButtonAvailability();

    QString m_rejectedCode;
};

QLRP_INTERFACE_END
