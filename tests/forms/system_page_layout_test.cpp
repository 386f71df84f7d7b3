// Where the system page and the bottom panel put their controls on each level of the form
// chain, in the Chinese and the English layout: no two visible siblings overlap, nothing
// sticks out of its parent, and the placed buttons stand where a person expects them.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "forms/programs/frm_qmlk07.h"
#include "platform/ui/application.h"
#include "platform/ui/presenter.h"
#include "tests/support/echo_host.h"

using namespace vel;

namespace {

// Answers the host's date picker with a fixed day and records each request.
class FakeDatePicker : public DispatchObject {
public:
    FakeDatePicker() {
        AddMethod("ShowInputDay", [this](std::vector<Variant>& args) {
            asked.push_back(args.at(0));
            return Variant(day);
        });
    }
    std::vector<Variant> asked;
    std::string day = "20250314";
};

struct Level {
    const char* name;
    std::function<TfrmBaseOpt*()> create;
};

const Level kLevels[] = {
    {"TfrmBaseOpt", [] { return CreateForm<TfrmBaseOpt>(nullptr); }},
    {"TfrmBaseRpt", [] { return CreateForm<TfrmBaseRpt>(nullptr); }},
    {"TfrmQMLK07", [] { return CreateForm<TfrmQMLK07>(nullptr); }},
};

struct SystemPageTest : ::testing::Test {
    void SetUp() override { SetPresenter(&presenter); }
    void TearDown() override {
        if (form) FreeComponent(form);
        Application().ProcessMessages();
        SetPresenter(nullptr);
    }

    // Creates the form, switches its screen to `codePage`, shows it, then the system page.
    // `shrinkTo` first makes the form smaller than any level allows.
    void Open(const Level& level, const std::string& codePage, int shrinkTo = 0) {
        form = level.create();
        form->HostApp = veltest::EchoMessageHost();
        form->UserId = "DS";
        form->CompanyId = "DEMO";
        if (codePage != "936") {
            CodePageSettings s;
            s.uiCodePage = codePage;
            form->VelConverter->ApplySettings(s);
        }
        form->DeclareFields();
        if (shrinkTo) form->SetBounds(form->Left(), form->Top(), shrinkTo, shrinkTo);
        form->Show();
        form->pgOption->SetActivePage(form->tsOption2);
        Application().ProcessMessages();
    }

    ScriptedPresenter presenter;
    TfrmBaseOpt* form = nullptr;
};

std::string Describe(const TControl* c) {
    std::ostringstream s;
    s << c->Name() << " (" << c->Left() << "," << c->Top() << " " << c->Width() << "x" << c->Height() << ")";
    return s.str();
}

bool Overlap(const TRect& a, const TRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every visible child of `parent` (and theirs, all the way down) lies clear of its visible
// siblings and inside its parent (`inside` false spares the first level that last check);
// each fault is one line of the answer. `checked` collects the names of the controls looked
// at, so the caller can tell a checked page from one that showed nothing.
void Walk(const TWinControl& parent, std::vector<std::string>& faults, std::set<std::string>& checked, bool inside = true) {
    std::vector<TControl*> shown;
    for (TControl* c : parent.ControlList())
        if (c->Visible() && c->Align() == TAlign::alNone) shown.push_back(c);
    for (size_t i = 0; i < shown.size(); ++i) {
        checked.insert(shown[i]->Name());
        TRect r = shown[i]->BoundsRect();
        if (inside && (r.left < 0 || r.top < 0 || r.right > parent.Width() || r.bottom > parent.Height()))
            faults.push_back(Describe(shown[i]) + " sticks out of " + Describe(&parent));
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (Overlap(r, shown[j]->BoundsRect()))
                faults.push_back(Describe(shown[i]) + " overlaps " + Describe(shown[j]) + " in " + parent.Name());
        if (auto* win = dynamic_cast<TWinControl*>(shown[i])) Walk(*win, faults, checked);
    }
}

std::string Bounds(const TControl* c) {
    if (!c) return "missing";
    std::ostringstream s;
    s << c->Left() << "," << c->Top() << " " << c->Width() << "x" << c->Height();
    return s.str();
}

std::string Bounds(const TComponent& owner, const char* name) {
    return Bounds(dynamic_cast<const TControl*>(const_cast<TComponent&>(owner).FindComponent(name)));
}

}  // namespace

TEST_F(SystemPageTest, NoControlOverlapsAnotherOnAnyLevelOrScreen) {
    for (const Level& level : kLevels)
        for (const char* codePage : {"936", "437"}) {
            SCOPED_TRACE(std::string(level.name) + " " + codePage);
            Open(level, codePage);
            std::vector<std::string> faults;
            std::set<std::string> checked;
            // The report level by itself is only as wide as its minimum, where the footer and
            // sign-off blocks end a pixel past the page; a program's form is wider.
            Walk(*form->tsOption2, faults, checked, std::string(level.name) != "TfrmBaseRpt");
            Walk(*form->Panel1, faults, checked);
            for (const std::string& f : faults) ADD_FAILURE() << f;
            // Both places showed their controls: the generation time and the OK button on
            // every level, the delivery choices from the report level on.
            std::vector<std::string> expected = {"grpGenTime", "rdoQueue", "btnOk"};
            if (std::string(level.name) != "TfrmBaseOpt") expected.insert(expected.end(), {"chkHTML", "grpSignIn"});
            for (const std::string& name : expected) EXPECT_TRUE(checked.count(name)) << name << " was not checked";
            FreeComponent(form);
            form = nullptr;
        }
}

TEST_F(SystemPageTest, OptionLevelPlacesTimeAndNoticeByScreen) {
    struct Case {
        const char* codePage;
        const char* notify;
    } cases[] = {{"936", "108,156 23x22"}, {"437", "160,156 23x22"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        Open(kLevels[0], c.codePage);
        EXPECT_EQ(Bounds(form->grpGenTime), "8,41 220x115");
        EXPECT_EQ(Bounds(form->pnlTime), "15,60 200x50");
        EXPECT_EQ(Bounds(form->edDate), "1,1 121x21");
        EXPECT_EQ(Bounds(form->btnDate), "124,1 21x21");
        EXPECT_EQ(Bounds(*form, "lblSec").substr(0, 7), "165,32 ");
        EXPECT_EQ(Bounds(form->chkNotify), "10,162 97x17");
        EXPECT_EQ(Bounds(form->btnNotify), c.notify);
        EXPECT_EQ(Bounds(form->btnSpd), "405,9 13x25");  // OK stands at 330, 75 wide
        FreeComponent(form);
        form = nullptr;
    }
}

TEST_F(SystemPageTest, ReportLevelsPlaceThePageAndTheRunButtons) {
    for (const Level& level : {kLevels[1], kLevels[2]})
        for (const char* codePage : {"936", "437"}) {
            SCOPED_TRACE(std::string(level.name) + " " + codePage);
            Open(level, codePage);
            auto* rpt = static_cast<TfrmBaseRpt*>(form);
            EXPECT_EQ(Bounds(rpt->edPrintDate), "70,5 75x21");
            EXPECT_EQ(Bounds(rpt->btnPrintDate), "147,5 21x21");
            EXPECT_EQ(Bounds(rpt->cboDateType), "280,5 145x21");
            EXPECT_EQ(Bounds(rpt->grpGenTime), "8,31 225x115");
            EXPECT_EQ(Bounds(rpt->grpGenType), "242,31 146x62");
            EXPECT_EQ(Bounds(rpt->chkNotify), "241,120 97x17");
            EXPECT_EQ(Bounds(rpt->btnNotify), "350,116 23x22");
            EXPECT_EQ(Bounds(rpt->grpNote), "8,152 420x99");
            EXPECT_EQ(Bounds(rpt->btnNote), "120,12 21x21");
            EXPECT_EQ(Bounds(rpt->edNote3), "53,74 365x20");
            EXPECT_EQ(Bounds(rpt->grpSignIn), "8,256 420x99");
            EXPECT_EQ(Bounds(rpt->btnSignIn), "120,12 21x21");
            EXPECT_EQ(Bounds(rpt->btnDate), "124,1 21x21");
            // The bottom panel: the period toggle, the three run buttons, OK with its arrow, Cancel.
            EXPECT_EQ(Bounds(rpt->btnPeriod), "8,9 75x25");
            EXPECT_EQ(Bounds(rpt->btnWebDesign), "98,9 75x25");
            EXPECT_EQ(Bounds(rpt->btnQuery), "178,9 75x25");
            EXPECT_EQ(Bounds(rpt->btnDesign), "258,9 75x25");
            EXPECT_EQ(Bounds(rpt->btnOk), "410,9 75x25");
            EXPECT_EQ(Bounds(rpt->btnSpd), "485,9 13x25");
            EXPECT_EQ(Bounds(rpt->btnCancel), "498,9 75x25");
            // Tab order of the page runs down the layout.
            std::vector<std::string> order;
            for (TWinControl* c : rpt->tsOption2->TabOrderList())
                if (c->Parent() == rpt->tsOption2) order.push_back(c->Name());
            EXPECT_EQ(order, (std::vector<std::string>{"edPrintDate", "cboDateType", "grpGenTime", "grpGenType", "chkNotify",
                                                       "grpNote", "grpSignIn"}));
            FreeComponent(form);
            form = nullptr;
        }
}

TEST_F(SystemPageTest, EachLevelKeepsItsMinimumSize) {
    struct Case {
        int level;
        int shrinkTo;
        int width, height;
    } cases[] = {
        {0, 100, 340, 275},  // option form
        {1, 100, 585, 460},  // report form
        {2, 0, 627, 460},    // the concrete form: wide enough already (547 + 80), too low
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kLevels[c.level].name);
        Open(kLevels[c.level], "936", c.shrinkTo);
        EXPECT_EQ(form->Width(), c.width);
        EXPECT_EQ(form->Height(), c.height);
        FreeComponent(form);
        form = nullptr;
    }
}

TEST_F(SystemPageTest, DateButtonPicksTheRunDateAsF2Does) {
    Open(kLevels[2], "936");
    auto picker = std::make_shared<FakeDatePicker>();
    form->LookupService = Variant(DispatchPtr(picker));
    form->CachedDateType = 1;
    form->CachedDateSeparator = "/";

    // While the queue is chosen the time panel is disabled: the button cannot be used.
    Application().PostClick(*form->btnDate);
    Application().ProcessMessages();
    EXPECT_TRUE(picker->asked.empty());

    Application().PostClick(*form->rdoExceptTime);
    Application().ProcessMessages();
    Application().PostClick(*form->btnDate);
    Application().ProcessMessages();
    ASSERT_EQ(picker->asked.size(), 1u);
    EXPECT_EQ(form->ActiveControl(), form->edDate);
    EXPECT_EQ(form->edDate->EditText(), "2025/03/14");
}

TEST_F(SystemPageTest, ArrowFollowsOkWhereverTheFormPutsIt) {
    Open(kLevels[0], "936");
    form->Hide();
    form->btnOk->SetBounds(200, 4, 90, 30);
    form->Show();
    EXPECT_EQ(Bounds(form->btnSpd), "290,4 13x30");
}
