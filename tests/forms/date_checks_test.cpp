// Date, year-month and code fields before a run: what leaving a field refuses, OK and the
// scheme save refuse too, in the user's date style and separator.
#include <gtest/gtest.h>

#include "tests/support/echo_host.h"
#include "tests/support/temp_dir.h"

#include "forms/programs/frm_qmlk07.h"
#include "platform/system/sysinfo.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/presenter.h"
#include "runtime/libstrs.h"

using namespace vel;

namespace {

class FakeObject : public DispatchObject {
public:
    using DispatchObject::AddMethod;
};

// The host: message texts that name their code (EchoHost), a counter with the company's
// settings and a validator that knows the footer code F02 and the sign-off code S01.
class FakeHost : public veltest::EchoHost {
public:
    FakeHost() {
        auto counter = std::make_shared<FakeObject>();
        counter->AddMethod("GetSysInfo", [this](std::vector<Variant>&) {
            Variant all = Variant::Array2(0, 1, 0, 1);
            all.At(0, 0) = Variant("Sys001");
            all.At(1, 0) = Variant(dateType);
            all.At(0, 1) = Variant("Sys002");
            all.At(1, 1) = Variant(separator);
            return all;
        });
        auto validator = std::make_shared<FakeObject>();
        for (const char* method : {"CheckValue", "QueryData"})
            validator->AddMethod(method, [this, method](std::vector<Variant>& a) {
                calls.push_back(std::string(method) + " " + a.at(0).ToString());
                const Variant& keys = a.at(3);
                if (a.at(0).ToString() == "CMSMS") {
                    std::string kind = keys[keys.LowBound()].ToString(), code = keys[keys.LowBound() + 1].ToString();
                    return Variant((kind == "1" && code == "F02") || (kind == "2" && code == "S01"));
                }
                a[4] = Variant::Of({Variant("A"), Variant("B")});
                return Variant(a.at(0).ToString() == "KNOWN");
            });
        AddMethod("Com_Counter", [counter](std::vector<Variant>&) { return Variant(DispatchPtr(counter)); });
        AddMethod("Com_Validator", [validator](std::vector<Variant>&) { return Variant(DispatchPtr(validator)); });
    }
    std::string dateType = "1", separator = "/";
    std::vector<std::string> calls;
};

// Counts the jobs OK sends.
class FakeReportCounter : public DispatchObject {
public:
    FakeReportCounter() {
        AddMethod("Request", [this](std::vector<Variant>&) {
            ++requests;
            return Variant("J1");
        });
    }
    int requests = 0;
};

struct DateChecks : ::testing::Test {
    void SetUp() override {
        SetPresenter(&presenter);
        form = CreateForm<TfrmQMLK07>(nullptr);
        form->HostApp = Variant(DispatchPtr(host));
        form->ModuleFile = "/opt/vel/QMLK07C.so";
        form->UserId = "DS";
        form->CompanyId = "DEMO";
        form->CompanyDb = "DEMO";
        form->AppServer = Variant(DispatchPtr(server));
        handle = form->Handle();
    }
    // The host's settings read, the fields declared and hooked, the form on screen.
    void Open() {
        form->AttachHostServices();
        form->Show();
        form->miOKNoExitClick(form);  // stays open after a run, so a test sees the next one
        server->requests = 0;
        presenter.shown.clear();
    }
    void TearDown() override {
        Application().ProcessMessages();
        if (FindControl(handle)) FreeComponent(form);
        SetPresenter(nullptr);
    }
    std::vector<std::string> Dialogs() const {
        std::vector<std::string> texts;
        for (const auto& s : presenter.shown) texts.push_back(s.request.text);
        return texts;
    }

    ScriptedPresenter presenter;
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::shared_ptr<FakeReportCounter> server = std::make_shared<FakeReportCounter>();
    TfrmQMLK07* form = nullptr;
    HWND handle = 0;
};

}  // namespace

// Every field a run reads is checked on OK as leaving it would check it: the run stops with
// the field's message, on its page, with the focus in it, and nothing reaches the server.
TEST_F(DateChecks, OkRefusesWhatLeavingAFieldRefuses) {
    struct Case {
        const char* dateType;
        const char* field;
        const char* text;
        const char* code;  // expected message, or "" when the job goes
    } cases[] = {
        {"1", "ed01", "2024/13", "E;000005"},
        {"1", "ed01", "1752/12", "E;000005"},  // before the first storable date
        {"1", "ed01", "2024/", "E;000005"},
        {"1", "edPrintDate", "2024/02/30", "E;000005"},
        {"1", "edPrintDate", "2023/02/29", "E;000005"},
        {"1", "edDate", "2024/13/01", "E;000005"},
        {"4", "ed01", "113/13", "E;000005"},
        {"4", "ed01", "00/05", "E;000005"},  // year 0 of the ROC calendar
        {"5", "ed01", "113/00", "E;000005"},
        {"5", "edPrintDate", "113/02/30", "E;000005"},
        {"1", "edNoteID", "ZZZ", "W;000004;R;100235"},
        {"1", "edSignInID", "F02", "W;000004;R;100236"},  // a footer code is no sign-off code
        {"1", "edPrintDate", "2024/02/29", ""},
        {"4", "ed01", "113/05", ""},
        {"5", "edPrintDate", "113/02/29", ""},
        {"1", "edNoteID", "F02", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dateType) + " " + c.field + " " + c.text);
        TearDown();
        SetUp();
        host->dateType = c.dateType;
        Open();
        bool roc = std::string(c.dateType) != "1";
        form->ed01->SetMaskedText(roc ? "113/05" : "2024/05");
        if (std::string(c.field) == "edDate") form->rdoExceptTime->SetChecked(true);
        auto* field = dynamic_cast<TWinControl*>(form->FindComponent(c.field));
        ASSERT_NE(field, nullptr);
        field->SetCaption(c.text);
        form->btnOk->Click();
        if (!*c.code) {
            EXPECT_EQ(server->requests, 1) << ::testing::PrintToString(Dialogs());
            continue;
        }
        EXPECT_EQ(server->requests, 0);
        ASSERT_EQ(Dialogs().size(), 1u) << ::testing::PrintToString(Dialogs());
        EXPECT_EQ(Dialogs()[0].substr(0, std::string(c.code).size()), c.code);
        EXPECT_EQ(form->ActiveControl(), field);
        EXPECT_TRUE(form->CheckFailed);
    }
}

// A disabled generation date is not read by the run, so its text does not stop it.
TEST_F(DateChecks, ADisabledDateFieldDoesNotStopTheRun) {
    Open();
    form->ed01->SetMaskedText("2024/05");
    form->edDate->SetCaption("2024/13/01");
    ASSERT_FALSE(form->pnlTime->Enabled());
    form->btnOk->Click();
    EXPECT_EQ(server->requests, 1) << ::testing::PrintToString(Dialogs());
}

// The field being edited is checked first, so focusing another bad field does not run its
// exit check and show a second message.
TEST_F(DateChecks, TheFieldBeingEditedIsReportedFirstAndOnce) {
    Open();
    form->ed01->SetFocus();
    form->ed01->SetCaption("2024/13");
    form->edPrintDate->SetCaption("2024/02/30");
    form->btnOk->Click();
    ASSERT_EQ(Dialogs().size(), 1u) << ::testing::PrintToString(Dialogs());
    EXPECT_EQ(form->ActiveControl(), form->ed01);
    EXPECT_EQ(server->requests, 0);
}

// Turning the page checks the field being edited; the message shows once even when the
// focus came to the field from another control.
TEST_F(DateChecks, APageChangeWithABadDateSaysSoOnce) {
    Open();
    form->chk04->SetFocus();
    form->ed01->SetFocus();
    form->ed01->SetCaption("2024/13");
    Application().PostKey(*form->ed01, VK_TAB, ssCtrl);
    Application().ProcessMessages();
    ASSERT_EQ(Dialogs().size(), 1u) << ::testing::PrintToString(Dialogs());
    EXPECT_EQ(Dialogs()[0].substr(0, 8), "E;000005");
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption1);
    EXPECT_EQ(form->ActiveControl(), form->ed01);
}

// Saving a scheme runs the leave-check of the field being edited once, and refuses any
// other field that holds no valid date.
TEST_F(DateChecks, SchemeSaveShowsOneMessageAndStops) {
    Open();
    auto& app = Application();
    app.PostFocus(*form->ed01);
    app.ProcessMessages();
    for (char c : std::string("2024/13")) app.PostChar(*form->ed01, c);
    app.ProcessMessages();
    form->btnInsert->Click();
    app.ProcessMessages();
    ASSERT_EQ(Dialogs().size(), 1u) << ::testing::PrintToString(Dialogs());
    EXPECT_EQ(Dialogs()[0].substr(0, 8), "E;000005");
    EXPECT_EQ(form->ActiveControl(), form->ed01);

    presenter.shown.clear();
    form->ed01->SetMaskedText("2024/05");
    form->edPrintDate->SetCaption("2024/02/30");
    form->btnInsert->Click();
    app.ProcessMessages();
    ASSERT_EQ(Dialogs().size(), 1u) << ::testing::PrintToString(Dialogs());
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption2);
    EXPECT_EQ(form->ActiveControl(), form->edPrintDate);
}

// Masks, blank texts, typed dates and the dates shown follow the company's date type and
// separator as the counter service gives them.
TEST_F(DateChecks, DateStyleFollowsTheTypeAndSeparatorSettings) {
    const double may7 = YmdToDate("20240507");
    struct Case {
        const char* type;
        const char* separator;
        const char* mask;
        const char* ymMask;
        const char* shown;
    } cases[] = {
        {"1", "/", "9999/99/99;1; ", "9999/99;1; ", "2024/05/07"}, {"1", "-", "9999-99-99;1; ", "9999-99;1; ", "2024-05-07"},
        {"1", ".", "9999.99.99;1; ", "9999.99;1; ", "2024.05.07"}, {"2", "/", "99/99/9999;1; ", "99/9999;1; ", "05/07/2024"},
        {"2", "-", "99-99-9999;1; ", "99-9999;1; ", "05-07-2024"}, {"3", "/", "99/99/9999;1; ", "99/9999;1; ", "07/05/2024"},
        {"3", ".", "99.99.9999;1; ", "99.9999;1; ", "07.05.2024"}, {"4", "/", "99/99/99;1; ", "99/99;1; ", "113/05/07"},
        {"4", "-", "99-99-99;1; ", "99-99;1; ", "113-05-07"},      {"5", "/", "999/99/99;1; ", "999/99;1; ", "113/05/07"},
        {"5", ".", "999.99.99;1; ", "999.99;1; ", "113.05.07"},    {"1", "", "9999/99/99;1; ", "9999/99;1; ", "2024/05/07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " [" + c.separator + "]");
        TearDown();
        SetUp();
        host->dateType = c.type;
        host->separator = c.separator;
        Open();
        EXPECT_EQ(form->DateEditMask(), c.mask);
        EXPECT_EQ(form->YearMonthEditMask(), c.ymMask);
        std::string sep = *c.separator ? c.separator : "/";
        EXPECT_EQ(form->CachedDateSeparator, sep);
        int type = std::stoi(c.type);
        EXPECT_EQ(FormatDisplayDate(type, form->CachedDateSeparator, may7), c.shown);
        EXPECT_EQ(form->NormalizeDate(c.shown), "20240507");
        EXPECT_EQ(form->NormalizeYearMonth(FormatDisplayYearMonth(type, form->CachedDateSeparator, may7)), "202405");
        EXPECT_EQ(form->NormalizeDate(form->BlankDateText()), "");
        // Entering the year-month field gives it the mask; a wrong month in this style is refused.
        form->ed01->SetFocus();
        EXPECT_EQ(form->ed01->EditMaskText(), c.ymMask);
        std::string badMonth = type == 2 || type == 3 ? "13" + sep + "2024" : (type == 1 ? "2024" : "113") + sep + "13";
        form->ed01->SetCaption(badMonth);
        form->btnOk->Click();
        EXPECT_EQ(server->requests, 0);
        ASSERT_FALSE(Dialogs().empty());
        EXPECT_EQ(Dialogs().back().substr(0, 8), "E;000005");
    }
}

TEST_F(DateChecks, APrintDateCaptionThatCannotBePackedIsReported) {
    Open();
    Variant notAnArray("x");
    EXPECT_FALSE(form->PackOptionTexts(notAnArray, 0));
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0].substr(0, 17), "E;000030;I;000011");
}

// The index -2 asks the validator for the whole row; the severity picks the message.
TEST_F(DateChecks, TableChecksChooseTheQueryAndTheMessage) {
    Open();
    struct Case {
        const char* table;
        int index;
        const char* severity;
        const char* call;
        bool result;
        const char* dialog;
        const char* value;
    } cases[] = {
        {"NONE", -2, "E", "QueryData NONE", false, "E;000001;I;000008", ""},
        {"NONE", 1, "W", "CheckValue NONE", false, "W;000004;I;000008", ""},
        {"NONE", 1, "X", "CheckValue NONE", false, "", ""},
        {"KNOWN", 1, "E", "CheckValue KNOWN", true, "", "B"},
        {"KNOWN", -2, "E", "QueryData KNOWN", true, "", "[\"A\",\"B\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.index) + " " + c.severity);
        host->calls.clear();
        presenter.shown.clear();
        Variant value;
        EXPECT_EQ(form->CheckTableValue(c.table, "01", c.severity, c.index, value, Variant::Of({Variant("k")})), c.result);
        EXPECT_EQ(host->calls, std::vector<std::string>{c.call});
        if (*c.dialog) {
            ASSERT_EQ(Dialogs().size(), 1u);
            EXPECT_EQ(Dialogs()[0].substr(0, std::string(c.dialog).size()), c.dialog);
        } else {
            EXPECT_TRUE(Dialogs().empty()) << ::testing::PrintToString(Dialogs());
        }
        if (c.result) {
            EXPECT_EQ(value.IsArray() ? "[\"A\",\"B\"]" : value.ToString(), c.value);
        }
    }
    host->calls.clear();
    Variant value;
    EXPECT_TRUE(form->CheckTableValue("NONE", "01", "E", 1, value, Variant()));  // no key values: nothing asked
    EXPECT_TRUE(host->calls.empty());
}

TEST(DateChecksCreation, HintsStayUpAndABig5MachineTakesTheLocaleDateSeparator) {
    veltest::ScopedEnv acp("VEL_ACP", "950");
    // The machine's code page is read once per process; CTest runs this case in its own.
    if (SystemCodePage() != 950) GTEST_SKIP() << "the machine code page was fixed earlier in this process";
    veltest::ScopedEnv noClient("VEL_REGISTRY", "/nonexistent/registry.ini");
    ScriptedPresenter presenter;
    SetPresenter(&presenter);
    SetDateSeparator("x");
    Application().HintHidePause = 0;
    auto* form = CreateForm<TfrmQMLK07>(nullptr);
    EXPECT_EQ(DateSeparator(), LocaleDateSeparator());
    EXPECT_EQ(Application().HintHidePause, 500000);
    FreeComponent(form);
    SetPresenter(nullptr);
}
