#pragma once
// TfrmBaseOpt: decides when a job runs and who hears of it — the generation time on the
// system page, the notice on completion, the OK drop-down — and submits the run to the
// report-counter object with Request.
#include <string>

#include "controls/f2_button.h"
#include "controls/vel_spin_edit.h"
#include "forms/base_gene.h"
#include "platform/ui/combo.h"
#include "platform/ui/menus.h"

namespace vel {

class TfrmBaseOpt : public TfrmBaseGene {
    VEL_CLASS(TfrmBaseOpt, TfrmBaseGene)
public:
    explicit TfrmBaseOpt(TComponent* owner);

    // Published components of the system page and the bottom panel.
    TGroupBox* grpGenTime = nullptr;
    TRadioButton* rdoRealTime = nullptr;
    TRadioButton* rdoQueue = nullptr;
    TRadioButton* rdoExceptTime = nullptr;
    TPanel* pnlTime = nullptr;
    TMaskEdit* edDate = nullptr;
    TF2Button* btnDate = nullptr;
    TWinControl* edHour = nullptr;
    TWinControl* edMin = nullptr;
    TWinControl* edSec = nullptr;
    TCheckBox* chkNotify = nullptr;
    TControl* btnNotify = nullptr;
    TSpeedButton* btnPeriod = nullptr;
    TSpeedButton* btnSpd = nullptr;
    TBitBtn* btnOK02 = nullptr;
    TPopupMenu* pmOKExit = nullptr;
    TMenuItem* miOKExit = nullptr;
    TMenuItem* miOKNoExit = nullptr;

    // Template operations overridden here.
    // The generation time and the notice on the system page (forms/base_opt_layout.cpp).
    void ArrangeLayout() override;
    void DeclareFields() override;
    bool InitializeForm(const Variant& params) override;
    bool PackEnvSettings(Variant& env, int count) override;
    void AfterRightsLoaded() override;
    void PrepareConnection() override;
    // The concrete form's required fields; the form merges its own lists into them.
    void SetRequiredFields(const std::string& list) override;
    // F2 in the run date and the period dates picks a date.
    void HandleF2(uint16_t key, TWinControl* control) override;
    // The scheme save dialog, then the store and the refreshed list.
    void SaveSchemeFromDialog() override;

    // Template operations added here, in slot order.
    virtual void LoadUserRights();
    virtual void InitPeriodPage();
    virtual void BuildSchedule();
    virtual void StoreDynamicField();
    virtual void CollectSchemeProperties();

    // Handlers.
    void FormCreate(TComponent* sender);
    // Inherited show, then the OK drop-down button joins OK's right edge.
    void FormShow(TComponent* sender);
    void btnOkClick(TComponent* sender);
    void btnCancelClick(TComponent* sender);
    void btnSpdClick(TComponent* sender);
    void miOKExitClick(TComponent* sender);
    void miOKNoExitClick(TComponent* sender);
    void rdoQueueClick(TComponent* sender);
    void rdoExceptTimeClick(TComponent* sender);
    void chkNotifyClick(TComponent* sender);

    // The name of this computer, "Unknown" when it cannot be read.
    static std::string LocalComputerName();
    // The recipient document naming only the current user.
    std::string DefaultRecipientXml() const;
    bool PeriodDown() const { return btnPeriod && btnPeriod->Down(); }

    bool ExitAfterOk = true;
    std::string RecipientXml;
    int SQLTypeAnswer = 0;
    std::string GenerationTimeFields;
    std::string DerivedRequiredFields;
    // Rebuilds RequiredFields from the concrete form's list and the generation-time list.
    void RebuildRequiredFields();
    std::string SchemeProperties;
    // The generation mode packed last: 0 queue, 1 real time, 2 at a given time.
    int GenerationMode = 0;

    // ---- The periodic page (forms/base_opt_period*.cpp) ----
    TTabSheet* tsPeriodOption = nullptr;
    TVelSpinEdit *sePeriodHour = nullptr, *sePeriodMin = nullptr;
    TGroupBox *gbCycleStyle = nullptr, *gbCycleRang = nullptr, *gbDynamicFields = nullptr;
    TRadioButton *rdoEveryday = nullptr, *rdoEveryWeek = nullptr, *rdoEveryMonth = nullptr, *rbEveryHour = nullptr;
    TPanel *pnDay = nullptr, *pnWeek = nullptr, *pnMonth = nullptr, *pnEveryHour = nullptr;
    TMaskEdit *meDay = nullptr, *meWeek = nullptr, *meMonth_M1 = nullptr, *meMonth_D = nullptr, *meMonth_M2 = nullptr;
    TComboBox *cboDayofWeek = nullptr, *cbo1Month_M2 = nullptr, *cbo2Month_M2 = nullptr;
    TRadioButton *rdomonth_1 = nullptr, *rdomonth_2 = nullptr;
    TEdit* edEveryHour = nullptr;
    TMaskEdit *meStartDate = nullptr, *meEndDate = nullptr, *meCycleRang_2 = nullptr;
    TF2Button *btnStartDate = nullptr, *btnEndDate = nullptr;
    TRadioButton *rbCycleRang_1 = nullptr, *rbCycleRang_2 = nullptr, *rbCycleRang_3 = nullptr;
    TLabel* lblPeriod11 = nullptr;
    TComboBox* cbocondition = nullptr;
    TPanel *pnSp = nullptr, *pnEdit = nullptr;
    TCheckBox *spChangeDate_B = nullptr, *spChangeDate_E = nullptr, *edChangeDate = nullptr;
    TVelSpinEdit *seDay_B1 = nullptr, *seDay_B2 = nullptr, *seDay_E1 = nullptr, *seDay_E2 = nullptr;
    TVelSpinEdit *seDay1 = nullptr, *seDay2 = nullptr;
    TComboBox *cboDay_B1 = nullptr, *cboDay_B2 = nullptr, *cboDay_E1 = nullptr, *cboDay_E2 = nullptr;
    TComboBox *cboDay1 = nullptr, *cboDay2 = nullptr;

    static void DescribePeriodPage(PropBuilder<TfrmBaseOpt>& b);
    void btnPeriodClick(TComponent* sender);
    void pgOptionChange(TComponent* sender);
    void tsPeriodOptionShow(TComponent* sender);
    void rdoEverydayClick(TComponent* sender);
    void rdoEveryWeekClick(TComponent* sender);
    void rdoEveryMonthClick(TComponent* sender);
    void rdomonth_1Click(TComponent* sender);
    void rdomonth_2Click(TComponent* sender);
    void rbEveryHourClick(TComponent* sender);
    void rbCycleRang_1Click(TComponent* sender);
    void rbCycleRang_2Click(TComponent* sender);
    void rbCycleRang_3Click(TComponent* sender);
    void meCycleRang_2Change(TComponent* sender);
    void meEndDateChange(TComponent* sender);
    void meEndDateExit(TComponent* sender);
    void meDayExit(TComponent* sender);
    void meMonth_DExit(TComponent* sender);
    void sePeriodHourExit(TComponent* sender);
    void edEveryHourExit(TComponent* sender);
    void edEveryHourKeyPress(TComponent* sender, char& key);
    void cboconditionChange(TComponent* sender);
    void spChangeDate_BClick(TComponent* sender);
    void spChangeDate_EClick(TComponent* sender);
    void edChangeDateClick(TComponent* sender);
    void cboDay2Change(TComponent* sender);
    void cboDay_B2Change(TComponent* sender);
    void cboDay_E2Change(TComponent* sender);
    void seDay1Change(TComponent* sender);
    void seDay1Enter(TComponent* sender);
    void seDay_B1Change(TComponent* sender);
    void seDay_B1Enter(TComponent* sender);
    void seDay_B1Exit(TComponent* sender);

    // The framework's required lists while the page is in use: the cycle kind's fields and
    // the cycle range's field ("meCycleRang_2" or "meEndDate").
    std::string CycleKindFields = "meDay,meStartDate";
    std::string CycleRangeFields;
    // The schedule rule [kind, parameters] and the first run ("yyyymmdd", empty for hourly).
    Variant ScheduleRule;
    std::string FirstRunDate;
    // One relative-date record per item of cbocondition (no positions).
    TStringList DynamicFields;
    bool PeriodEditing = false;
    bool PeriodFirstOpening = true;
    // The period package [Y, hh:mm, rule, range] of the start date on the page; throws when
    // the start (or, with an end, the end) date cannot be read.
    Variant BuildPeriodPackage();
    // Extends Parameters for a periodic job; false (with the message shown) on failure.
    bool BuildParameters() override;
    bool ExtendPeriodicParameters();
    // The generation time of a periodic job: the first run at the page's time of day in
    // edDate, edHour, edMin, edSec, and as a date value in `start` (0 for the hourly kind,
    // which starts when sent). False, with the page's field named and focused, when there
    // is no first run.
    bool PreparePeriodicStart(double& start);
    // OK pressed with the focus still in a field of the periodic page (or after a field was
    // filled without being entered) corrects what leaving the fields would have corrected.
    bool CheckConditionFields() override;
    void CorrectPeriodFields();
    bool HourlySchedule() const;
    // The dynamic fields: one record per date and year-month condition of the derived form.
    void FillDynamicFields();

private:
    void ShowCyclePanel(TPanel* panel, int left, int top);
    // An end date before the start: says so, puts the focus on meEndDate and answers true.
    bool RefuseEndBeforeStart();
    void LoadDynamicRow(int which, const std::string& record, int first);
    void DynamicRowTicked(int which, TComponent* sender);
    void DynamicModeChanged(int which);
    std::string DynamicRecordFromRows(bool range, const std::string& name, const std::string& kind) const;
    void AddDynamicField(TComponent* component, const std::string& kind, const Variant& captions);
    bool periodLoading_ = false;
};

}  // namespace vel
