// The periodic page inside the form: the required lists it merges, the dynamic-field
// records, the end-date check in a month-first date style, and what a periodic job sends.
#include <gtest/gtest.h>

#include <set>

#include "forms/programs/frm_qmlk07.h"
#include "platform/automation/dispatch.h"
#include "platform/text/codepage.h"
#include "platform/text/json.h"
#include "platform/ui/application.h"
#include "platform/ui/presenter.h"
#include "platform/ui/resource.h"
#include "runtime/libstrs.h"
#include "tests/forms/four_conditions_form.h"
#include "tests/support/echo_host.h"


namespace vel {

// A program form with a date range (a selection panel) and a single date as its conditions.
class TfrmPeriodDates : public TfrmBaseRpt {
    VEL_CLASS(TfrmPeriodDates, TfrmBaseRpt)
public:
    using TfrmBaseRpt::TfrmBaseRpt;
    void DeclareFields() override {
        // The base declares its fields first; this form then names its two date conditions, the
        // panel sp01 and the edit ed02. The periodic page lists them in this order, as indexes 1
        // and 2 of the option arrays filled below.
        TfrmBaseRpt::DeclareFields();
        SetDateFields("sp01,ed02");
        SetConditionCount(2);
    }
    // A refusal from the base is passed on unchanged. Each slot holds a caption and a component
    // name, and the captions become the cbocondition items the DateConditionsTest expects.
    bool PackOptionTexts(Variant& texts, int own) override {
        if (!TfrmBaseRpt::PackOptionTexts(texts, own)) return false;
        texts[1] = Variant::Of({Variant(CN("单据日期")), Variant("sp01")});
        texts[2] = Variant::Of({Variant(CN("到期日")), Variant("ed02")});
        return true;
    }
    // Slot 1 is a range: a one-character code, then a start and an end date as yyyymmdd. Slot 2 is
    // a single date. The test later reads the rebased range from elements 1 and 2 and the single
    // date from slot 2.
    bool PackOptionValues(Variant& values, int own) override {
        if (!TfrmBaseRpt::PackOptionValues(values, own)) return false;
        values[1] = Variant::Of({Variant(std::string(1, '\x04')), Variant("20240101"), Variant("20240131")});
        values[2] = Variant("20240115");
        return true;
    }
};

VEL_DEFINE_FORM(TfrmPeriodDates, (void)b)

static FormResource kPeriodDatesResource("TfrmPeriodDates", R"(
inherited frmPeriodDates: TfrmPeriodDates
  Width = 547
  Height = 441
  inherited tsOption1: TTabSheet
    object sp01: TSelectPanel
      Left = 8
      Top = 8
      Width = 200
      Height = 98
      Caption = '单据日期'
    end
    object ed02: TMaskEdit
      Left = 8
      Top = 120
    end
  end
end
)");

}  // namespace vel

using namespace vel;

namespace {

// Answers Request with a job reference and keeps what it was sent.
class RecordingCounter : public DispatchObject {
public:
    RecordingCounter() {
        // Each request's first argument is kept in arrival order, and the reply counts up: J1,
        // then J2. SQLType always answers 3.
        AddMethod("Request", [this](std::vector<Variant>& a) {
            requests.push_back(a.at(0));
            return Variant("J" + std::to_string(requests.size()));
        });
        AddMethod("SQLType", [](std::vector<Variant>&) { return Variant(3); });
    }
    std::vector<Variant> requests;
};

// The separator between fields of a dynamic-field record, used to build the expected records.
const std::string kSep = kFieldSepText;

// One setup is shared by the program form, a form without date conditions and the two-date form
// above.
template <class Form>
struct PeriodFixture : ::testing::Test {
    void SetUp() override {
        // The presenter is set before the form is created, so any dialog raised during creation or
        // show is recorded.
        SetPresenter(&presenter);
        form = CreateForm<Form>(nullptr);
        form->HostApp = veltest::EchoMessageHost();
        form->ModuleFile = "/opt/vel/QMLK07C.so";
        form->UserId = "DS";
        form->CompanyId = "DEMO";
        form->CompanyDb = "DEMO";
        // Fields are declared here, before the server is attached and the form is shown, so the
        // periodic page finds its date conditions.
        form->DeclareFields();
        server = std::make_shared<RecordingCounter>();
        form->AppServer = Variant(server);
        // The handle is kept so TearDown can tell whether the form still exists after a test.
        handle = form->Handle();
        form->Show();
    }
    void TearDown() override {
        // Pending messages run first. If the form has already been destroyed, FindControl finds no
        // control for the handle and it is not freed a second time.
        Application().ProcessMessages();
        if (FindControl(handle)) FreeComponent(form);
        SetPresenter(nullptr);
    }
    void GoPeriodic() {
        // btnPeriod toggles the periodic page. A failed assertion here ends only this helper, not
        // the calling test.
        form->btnPeriod->Click();
        ASSERT_TRUE(form->btnPeriod->Down());
    }
    // An empty string when nothing was shown, so the prefix check at the call site is simply
    // false.
    std::string LastDialog() const { return presenter.shown.empty() ? "" : presenter.shown.back().request.text; }

    ScriptedPresenter presenter;
    Form* form = nullptr;
    std::shared_ptr<RecordingCounter> server;
    HWND handle = 0;
};

using PeriodPageTest = PeriodFixture<TfrmQMLK07>;
using NoDateFieldsTest = PeriodFixture<TfrmFourConditions>;
using DateConditionsTest = PeriodFixture<TfrmPeriodDates>;

}  // namespace

TEST_F(PeriodPageTest, RequiredListsFollowTheCycleKindRangeAndMode) {
    // ed01 is given a value first. ed01 heads every list, followed by the page's own fields, and
    // edDate always comes last.
    form->ed01->SetMaskedText("2024/3");
    GoPeriodic();
    EXPECT_EQ(form->RequiredFields, "ed01,meDay,meStartDate,edDate");
    struct Case {
        TRadioButton* radio;
        const char* expected;
    } cases[] = {
        {form->rdoEveryWeek, "ed01,meWeek,meStartDate,edDate"},
        {form->rdoEveryMonth, "ed01,meMonth_M1,meMonth_D,meStartDate,edDate"},
        {form->rdomonth_2, "ed01,meMonth_M2,meStartDate,edDate"},
        {form->rbCycleRang_3, "ed01,meMonth_M2,meStartDate,meEndDate,edDate"},
        {form->rbCycleRang_2, "ed01,meMonth_M2,meStartDate,meCycleRang_2,edDate"},
        {form->rbEveryHour, "ed01,edEveryHour,meStartDate,meCycleRang_2,edDate"},
        {form->rbCycleRang_1, "ed01,edEveryHour,meStartDate,edDate"},
    };
    // The clicks build on each other, so the order matters. For example, rbEveryHour keeps
    // meCycleRang_2 from the case before it, and rbCycleRang_1 then drops it again.
    for (const Case& c : cases) {
        c.radio->Click();
        EXPECT_EQ(form->RequiredFields, c.expected) << c.radio->Name();
    }
    // The derived form's own list changes without touching the page's.
    form->SetRequiredFields("sp02");
    // Only the form's own part, ed01, is replaced. The page's part stays.
    EXPECT_EQ(form->RequiredFields, "sp02,edEveryHour,meStartDate,edDate");
    form->btnPeriod->Click();
    // Leaving the periodic page leaves just the form's own list.
    EXPECT_EQ(form->RequiredFields, "sp02");
}

TEST_F(PeriodPageTest, YearMonthConditionIsOneMonthlyDynamicField) {
    form->ed01->SetMaskedText("2024/3");
    GoPeriodic();
    ASSERT_EQ(form->cbocondition->Items().Count(), 1);
    EXPECT_EQ(form->cbocondition->Items()[0], CN("选择年月"));
    EXPECT_TRUE(form->gbDynamicFields->Enabled());
    EXPECT_FALSE(form->pnSp->Visible());
    EXPECT_TRUE(form->pnEdit->Visible());
    // An eight-field record for the year-month condition. Its third field, N, turns to Y when the
    // row is ticked, as checked below.
    EXPECT_EQ(form->DynamicFields[0], "1" + kSep + "ed01" + kSep + "N" + kSep + "0" + kSep + "1" + kSep + "0" + kSep + "0" + kSep + "M");
    // Ticking the row: only the month count follows the tick.
    form->edChangeDate->Click();
    EXPECT_TRUE(form->seDay1->Enabled());
    EXPECT_FALSE(form->cboDay1->Enabled());
    EXPECT_FALSE(form->seDay2->Enabled());
    EXPECT_EQ(form->DynamicFields[0].substr(0, 9), "1" + kSep + "ed01" + kSep + "Y" + kSep);
}

TEST_F(NoDateFieldsTest, WithoutDateConditionsTheGroupIsOffAndTheListEmpty) {
    // The plain form is set to 509x355 so the growth on entering the page can be measured.
    form->SetBounds(form->Left(), form->Top(), 509, 355);
    GoPeriodic();
    // The page needs more room than the plain form.
    EXPECT_EQ(form->Width(), 538);
    EXPECT_EQ(form->Height(), 424);
    EXPECT_FALSE(form->gbDynamicFields->Enabled());
    ASSERT_TRUE(form->BuildParameters());
    // The first element is the record count, here zero with no further elements.
    EXPECT_EQ(ToJson(form->Parameters[4]), "[0]");
}

TEST_F(PeriodPageTest, EndDateComparesDatesNotTheirTextsInMonthFirstStyle) {
    form->ed01->SetMaskedText("2024/3");
    GoPeriodic();
    // Date type 2 is month-first. The masks are set again because they were built for the date
    // type read at creation.
    form->CachedDateType = 2;
    form->meStartDate->SetEditMask(form->DateEditMask());
    form->meEndDate->SetEditMask(form->DateEditMask());
    form->meStartDate->SetMaskedText("12/01/2024");
    form->rbCycleRang_3->Click();
    struct Case {
        const char* end;
        bool refused;
    } cases[] = {{"01/15/2025", false}, {"11/30/2024", true}, {"12/01/2024", false}};
    for (const Case& c : cases) {
        // Cleared per case, so LastDialog reflects only this exit.
        presenter.shown.clear();
        form->meEndDate->SetMaskedText(c.end);
        form->meEndDateExit(form->meEndDate);
        EXPECT_EQ(form->CheckFailed, c.refused) << c.end;
        EXPECT_EQ(LastDialog().rfind("E;100082;", 0) == 0, c.refused) << c.end << " " << LastDialog();
    }
    form->meEndDate->SetMaskedText("01/15/2025");
    Variant package = form->BuildPeriodPackage();
    // The start and end go out as yyyymmdd around the middle element, which is 2 here.
    EXPECT_EQ(ToJson(package[3]), R"(["20241201",2,"20250115"])");
}

TEST_F(PeriodPageTest, TwoJobsWithoutLeavingEachCarryOnePosition) {
    form->ed01->SetMaskedText("2024/3");
    GoPeriodic();
    form->meStartDate->SetMaskedText("2024/12/04");
    // Two runs without closing. Each one packs the record afresh.
    form->miOKNoExitClick(form);
    form->miOKNoExitClick(form);
    ASSERT_EQ(server->requests.size(), 2u);
    for (const Variant& sent : server->requests) {
        ASSERT_EQ(sent.HighBound(), 4);
        // The record sent is the page's eight fields plus a ninth, 1, for its position. The second
        // job does not carry the first job's appended position.
        std::string record = VarWideToCodePage(sent[4][1], 936).ToString();
        EXPECT_EQ(record, "1" + kSep + "ed01" + kSep + "N" + kSep + "0" + kSep + "1" + kSep + "0" + kSep + "0" + kSep + "M" + kSep + "1");
    }
    EXPECT_EQ(form->DynamicFields[0].back(), 'M');  // the page's own record keeps no position
}

TEST_F(PeriodPageTest, HourlyJobsMoveDateFieldsFromToday) {
    form->ed01->SetMaskedText("2024/3");
    GoPeriodic();
    form->edChangeDate->Click();
    // Set before the edits, as in the two-date test below.
    form->PeriodEditing = true;
    form->seDay1->SetCaption("-1");
    form->rbEveryHour->Click();
    form->edEveryHour->SetCaption("2");
    ASSERT_TRUE(form->BuildParameters());
    EXPECT_EQ(form->FirstRunDate, "");
    // A month offset of -1 on a year-month moves today's month back one, compared as its first six
    // characters yyyymm.
    std::string lastMonth = ShiftYmd(Variant(TodayYmd()), "M", -1).substr(0, 6);
    EXPECT_EQ(form->Parameters[2][1].ToString(), lastMonth);
    // The hour count typed, 2, is the second element.
    EXPECT_EQ(ToJson(form->Parameters[3][2]), "[3,2]");
}

TEST_F(PeriodPageTest, ARecordThatCannotBeRebasedStopsTheJob) {
    form->ed01->SetMaskedText("2024/3");
    GoPeriodic();
    form->meStartDate->SetMaskedText("2024/12/04");
    // A range record on a single year-month: its value has no start and end to move.
    form->DynamicFields.Put(0, "0" + kSep + "ed01" + kSep + "Y" + kSep + "0" + kSep + "1" + kSep + "0" + kSep + "0" + kSep + "N" +
                                   kSep + "0" + kSep + "1" + kSep + "0" + kSep + "0" + kSep + "M");
    form->btnOkClick(form);
    EXPECT_TRUE(server->requests.empty());
    // No job is sent, and the result code stays 0; the reason is added to the message list.
    EXPECT_EQ(form->ResultCode, 0);
    EXPECT_NE(form->Messages().MessageTextList.find(CN("变动字段无法按首次运行日期换算")), std::string::npos);
}

TEST_F(PeriodPageTest, ReopeningKeepsTheStyleAndResetsTheStartToToday) {
    form->ed01->SetMaskedText("2024/3");
    GoPeriodic();
    form->rdoEveryWeek->Click();
    form->cboDayofWeek->SetItemIndex(3);
    form->meStartDate->SetMaskedText("2024/12/04");
    // Leaving the page hides its tab and falls back to the queue option.
    form->btnPeriod->Click();
    EXPECT_FALSE(form->tsPeriodOption->TabVisible());
    EXPECT_TRUE(form->rdoQueue->Checked());
    GoPeriodic();
    EXPECT_TRUE(form->rdoEveryWeek->Checked());
    EXPECT_TRUE(form->pnWeek->Visible());
    EXPECT_FALSE(form->pnDay->Visible());
    EXPECT_EQ(form->cboDayofWeek->ItemIndex(), 3);
    // The cycle style and weekday survive the round trip, but the start date is reset to today,
    // which matches edDate's shown text.
    EXPECT_EQ(form->meStartDate->MaskedText(), form->edDate->MaskedText());
    EXPECT_EQ(form->NormalizeDate(form->meStartDate->EditText()), TodayYmd());
    EXPECT_EQ(form->RequiredFields, "ed01,meWeek,meStartDate,edDate");
}

namespace {

std::string Describe(const TControl* c) {
    return c->Name() + " (" + std::to_string(c->Left()) + "," + std::to_string(c->Top()) + " " + std::to_string(c->Width()) +
           "x" + std::to_string(c->Height()) + ")";
}

bool Overlap(const TRect& a, const TRect& b) {
    // The comparisons are strict, so controls that only share an edge do not count. For example,
    // a.right = 10 and b.left = 10 gives 10 < 10, which is false.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Visible children clear of their visible siblings and inside their parent, all the way down.
// `checked` collects the names of the controls looked at, so a caller can tell a page whose
// controls were all checked from one that showed none.
void Walk(const TWinControl& parent, std::vector<std::string>& faults, std::set<std::string>& checked) {
    std::vector<TControl*> shown;
    // Aligned controls are left out. Only visible controls placed by their own bounds are
    // compared.
    for (TControl* c : parent.ControlList())
        if (c->Visible() && c->Align() == TAlign::alNone) shown.push_back(c);
    for (size_t i = 0; i < shown.size(); ++i) {
        checked.insert(shown[i]->Name());
        TRect r = shown[i]->BoundsRect();
        // Bounds are measured against the parent's width and height from its origin.
        if (r.left < 0 || r.top < 0 || r.right > parent.Width() || r.bottom > parent.Height())
            faults.push_back(Describe(shown[i]) + " sticks out of " + Describe(&parent));
        // Each pair is compared once, since j starts after i.
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (Overlap(r, shown[j]->BoundsRect())) faults.push_back(Describe(shown[i]) + " overlaps " + Describe(shown[j]));
        // Only windowed controls can hold children, so only they are descended into.
        if (auto* win = dynamic_cast<TWinControl*>(shown[i])) Walk(*win, faults, checked);
    }
}

}  // namespace

TEST_F(PeriodPageTest, EveryCycleStyleFitsThePageOfTheProgramsForm) {
    form->ed01->SetMaskedText("2024/3");
    GoPeriodic();
    Application().ProcessMessages();
    const std::pair<TRadioButton*, std::vector<std::string>> styles[] = {
        {form->rdoEveryday, {"pnDay", "meDay"}},
        {form->rdoEveryWeek, {"pnWeek", "meWeek", "cboDayofWeek"}},
        {form->rdoEveryMonth, {"pnMonth", "meMonth_M1", "meMonth_D"}},
        {form->rbEveryHour, {"edEveryHour"}},
    };
    for (const auto& [style, own] : styles) {
        style->Click();
        std::vector<std::string> faults;
        std::set<std::string> checked;
        Walk(*form->tsPeriodOption, faults, checked);
        // Each fault is reported on its own, so every style is still checked after a failure.
        for (const std::string& f : faults) ADD_FAILURE() << style->Name() << ": " << f;
        // The style's own controls and the range's were among those checked.
        for (const std::string& name : own) EXPECT_TRUE(checked.count(name)) << style->Name() << ": " << name << " not checked";
        EXPECT_TRUE(checked.count("meStartDate")) << style->Name();
    }
}

TEST_F(DateConditionsTest, RangeAndSingleDatesMoveWithTheFirstRun) {
    GoPeriodic();
    // The two conditions listed in PackOptionTexts. A range condition shows pnSp, while a single
    // date shows pnEdit.
    ASSERT_EQ(form->cbocondition->Items().Count(), 2);
    EXPECT_EQ(form->cbocondition->Items()[0], CN("单据日期"));
    EXPECT_EQ(form->cbocondition->Items()[1], CN("到期日"));
    EXPECT_TRUE(form->pnSp->Visible());
    EXPECT_FALSE(form->pnEdit->Visible());
    std::vector<std::string> faults;
    std::set<std::string> checked;
    Walk(*form->tsPeriodOption, faults, checked);
    for (const std::string& f : faults) ADD_FAILURE() << f;
    EXPECT_TRUE(checked.count("pnSp") && checked.count("cbocondition")) << "the date conditions' controls were not checked";
    // The range: from the first to the last day of the run's month.
    form->spChangeDate_B->Click();
    EXPECT_TRUE(form->cboDay_B2->Enabled());
    form->PeriodEditing = true;
    form->cboDay_B1->SetItemIndex(1);
    form->cboDay_B2->SetItemIndex(1);
    // With this day selection the day count stays disabled.
    EXPECT_FALSE(form->seDay_B2->Enabled());  // days count only when added
    form->spChangeDate_E->Click();
    form->cboDay_E1->SetItemIndex(1);
    form->cboDay_E2->SetItemIndex(2);
    // The single date: a week after the run, less a day.
    form->cbocondition->SetItemIndex(1);
    EXPECT_FALSE(form->pnSp->Visible());
    EXPECT_TRUE(form->pnEdit->Visible());
    form->edChangeDate->Click();
    form->PeriodEditing = true;
    form->seDay1->SetCaption("1");
    form->seDay2->SetCaption("-1");
    // Back on the range, its rows show what was stored.
    form->cbocondition->SetItemIndex(0);
    // Switching conditions reloads the controls from the stored range record, so the tick and the
    // selection come back.
    EXPECT_TRUE(form->spChangeDate_E->Checked());
    EXPECT_EQ(form->cboDay_E2->ItemIndex(), 2);

    form->meStartDate->SetMaskedText("2025/02/12");
    // Start 2025/02/12. The range becomes 20250201 to 20250228, and the single date is 12 + 7 - 1,
    // giving 20250218.
    ASSERT_TRUE(form->BuildParameters());
    const Variant& v = form->Parameters[2];
    EXPECT_EQ(v[1][1].ToString(), "20250201");
    EXPECT_EQ(v[1][2].ToString(), "20250228");
    EXPECT_EQ(v[2].ToString(), "20250218");
    const Variant& list = form->Parameters[4];
    ASSERT_EQ(list[0].ToInt(), 2);
    // Positions are appended after each record's own fields. The range record has thirteen fields,
    // so its position 1 is field 14; the single date has eight, so its position 2 is field 9.
    EXPECT_EQ(GetDelimitedField(list[1].ToString(), kSep, 14), "1");
    EXPECT_EQ(GetDelimitedField(list[2].ToString(), kSep, 9), "2");
}
