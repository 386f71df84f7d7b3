#pragma once
// TfrmBaseRpt: the report form. Output options, the date type reports print dates in,
// footer and sign-off blocks looked up in the server's tables, three framework conditions,
// two environment settings, and the availability of the direct query, design and web
// report buttons.
#include "forms/base_opt.h"
#include "controls/bit_check_box.h"
#include "platform/ui/combo.h"

#include <ctime>

namespace vel {

class TfrmRunningWinC;

class TfrmBaseRpt : public TfrmBaseOpt {
    VEL_CLASS(TfrmBaseRpt, TfrmBaseOpt)
public:
    explicit TfrmBaseRpt(TComponent* owner);

    TGroupBox* grpGenType = nullptr;
    TBitCheckBox* chkView = nullptr;
    TBitCheckBox* chkHTML = nullptr;
    TBitCheckBox* chkDirectPrint = nullptr;
    TLabel* lblDateType = nullptr;
    TComboBox* cboDateType = nullptr;
    TGroupBox* grpNote = nullptr;
    TEdit* edNoteID = nullptr;
    TEdit* edNote1 = nullptr;
    TEdit* edNote2 = nullptr;
    TEdit* edNote3 = nullptr;
    TBitCheckBox* chkNoteEPPrint = nullptr;
    TF2Button* btnNote = nullptr;
    TGroupBox* grpSignIn = nullptr;
    TEdit* edSignInID = nullptr;
    TEdit* edSignIn1 = nullptr;
    TEdit* edSignIn2 = nullptr;
    TEdit* edSignIn3 = nullptr;
    TBitCheckBox* chkSignInEPPrint = nullptr;
    TF2Button* btnSignIn = nullptr;
    TButton* btnQuery = nullptr;
    TButton* btnDesign = nullptr;
    TButton* btnWebDesign = nullptr;

    // The report form's system page (forms/base_rpt_layout.cpp).
    void ArrangeLayout() override;
    void DeclareFields() override;
    bool InitializeForm(const Variant& params) override;
    bool PackOptionValues(Variant& values, int ownCount) override;
    bool PackEnvSettings(Variant& env, int count) override;
    bool PackOptionTexts(Variant& texts, int ownCount) override;
    void CollectSchemeProperties() override;
    // The dates, then the footer and sign-off codes: a typed code must exist.
    bool CheckConditionFields() override;

    void FormCreate(TComponent* sender);
    void FormShow(TComponent* sender);
    // F2 in the footer or sign-off code looks the code up; elsewhere as the option form.
    void HandleF2(uint16_t key, TWinControl* control) override;
    void chkViewClick(TComponent* sender);
    void edNoteIDEnter(TComponent* sender);
    void edNoteIDExit(TComponent* sender);
    void edSignInIDExit(TComponent* sender);
    void btnPeriodClick(TComponent* sender);

    // The three immediate runs (forms/base_rpt_runs.cpp): direct query through the viewer
    // library, design through the queue manager, and the web report site.
    void btnQueryClick(TComponent* sender);
    void btnDesignClick(TComponent* sender);
    void btnWebDesignClick(TComponent* sender);
    // Mode 3 designs, mode 4 queries; every mode then closes the form.
    bool RunByHostMode(int mode) override;
    // The first eight characters of the job reference followed by "0001".
    static std::string ReportKeyOf(const std::string& jobRef);
    // The page of the web report site for a job; every query value is percent-encoded.
    std::string WebReportAddress(const std::string& site, const std::string& jobRef, std::time_t when) const;

    // Footer (`signOff` false) or sign-off code check; false when the code is unknown.
    bool CheckCode(bool signOff);
    void LoadFooterDefaults();
    // Enables direct query and design for a local server unless the program's row forbids the query.
    void UpdateRunButtons();

    uint8_t OutputFlags = 1;
    std::string ExtensionText;
    std::string DefaultFontName;
    int FontSize = 0;
    int PrintableWidth = 0;
    std::string LastCode;

private:
    // Steps shared by the runs.
    std::string RegisterRun();
    std::string ServerErrorText();
    bool RunLocally(const std::string& jobRef);
    // Design and web runs after registering: the viewer's run of a registered job (under report
    // kind `kind`, the form's own when empty), or the server's reason for refusing it; then the status and the waiting
    // window. False when the viewer's run ended the handler.
    bool RunRegistered(const std::string& jobRef, const std::string& kind);
    void RecordRunStatus(const std::string& jobRef);
    void ShowFailure(const std::string& fixedText);
    void OpenWithQueueManager(const std::string& jobRef);
    void OpenWebReport(const std::string& jobRef);
    void ShowRunningWindow();
    void FreeRunningWindow();
    // Frees the waiting window when a run ends, however it ends.
    struct RunningWindowScope {
        TfrmBaseRpt& form;
        ~RunningWindowScope() { form.FreeRunningWindow(); }
    };
    TfrmRunningWinC* RunningWin = nullptr;
};

}  // namespace vel
