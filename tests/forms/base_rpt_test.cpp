// The report form: footer and sign-off codes and their lookups, the date types, the output
// boxes, the extra run buttons and kind "F", on the real form chain with a host whose
// validator answers from a table and records what it was asked.
#include <gtest/gtest.h>

#include <map>

#include "controls/f2_button.h"
#include "forms/programs/frm_qmlk07.h"
#include "platform/automation/dispatch.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/presenter.h"
#include "tests/support/client_install.h"

using namespace vel;

namespace vel {

// The concrete form with the font conditions of a report of kind "F".
class TfrmQMLK07F : public TfrmQMLK07 {
    VEL_CLASS(TfrmQMLK07F, TfrmQMLK07)
public:
    using TfrmQMLK07::TfrmQMLK07;
    // Runs the base declarations first and then sets the report kind to "F"; the kind-F test shows
    // this adds three font conditions and hides the query button.
    void DeclareFields() override {
        TfrmQMLK07::DeclareFields();
        ReportKind = "F";
    }
};

VEL_DEFINE_FORM(TfrmQMLK07F, (void)b)

}  // namespace vel

namespace {

// Builds a zero-based array of strings with high bound size - 1; the validator rows and the lookup
// picks in these tests are made from it.
Variant Texts(std::initializer_list<const char*> values) {
    Variant row = Variant::Array(0, static_cast<int>(values.size()) - 1);
    int i = 0;
    for (const char* v : values) row[i++] = Variant(std::string(v));
    return row;
}

// Joins an array's elements with "/" starting at its low bound, so {"1", "F02"} gives "1/F02", the
// form used in validator keys. A non-array value is returned as its plain text.
std::string Joined(const Variant& values) {
    std::string out;
    if (!values.IsArray()) return values.ToString();
    for (int i = values.LowBound(); i <= values.HighBound(); ++i) out += (i > values.LowBound() ? "/" : "") + values[i].ToString();
    return out;
}

// The using-declaration makes AddMethod public on each service, so FakeHost can register methods
// on counter, validator and lookup.
class Service : public DispatchObject {
public:
    using DispatchObject::AddMethod;
};

// Message texts are their codes (a dialog reads "W000004 R100235 ..."); the counter answers
// the settings; the validator answers rows keyed "TABLE key values" and records each call as
// "operation TABLE key values"; the lookup window answers a queued value.
class FakeHost : public DispatchObject {
public:
    FakeHost() {
        // Returns a 2 by n array: row 0 holds setting names and row 1 their values, in the map's
        // sorted key order.
        counter->AddMethod("GetSysInfo", [this](std::vector<Variant>&) {
            Variant all = Variant::Array2(0, 1, 0, static_cast<int>(settings.size()) - 1);
            int j = 0;
            for (const auto& [name, value] : settings) {
                all.At(0, j) = Variant(name);
                all.At(1, j++) = Variant(value);
            }
            return all;
        });
        for (const char* op : {"QueryData", "CheckValue"}) {
            std::string name = op;
            // Both operations share one lambda, with name captured by value so each records its
            // own operation name. Argument 2 is not part of the key. The call is recorded first.
            // On a hit the row is written into argument 4 and true is returned; on a miss argument
            // 4 is left untouched and false is returned.
            validator->AddMethod(name, [this, name](std::vector<Variant>& args) {
                std::string key = args.at(0).ToString() + " " + args.at(1).ToString() + " " + Joined(args.at(3));
                calls.push_back(name + " " + key);
                auto row = rows.find(key);
                if (row == rows.end()) return Variant(false);
                args.at(4) = row->second;
                return Variant(true);
            });
        }
        // Records the whole request and returns the queued pick; the tests use an empty pick for
        // nothing chosen.
        lookup->AddMethod("F2GetData", [this](std::vector<Variant>& args) {
            requests.push_back(args.at(0));
            return pick;
        });
        // Joins the two code arguments and appends a format placeholder, so each dialog text
        // starts with its codes.
        AddMethod("GetMessage", [](std::vector<Variant>& args) {
            return Variant(args.at(0).ToString() + args.at(1).ToString() + " %s");
        });
        AddMethod("Com_Counter", [this](std::vector<Variant>&) { return Variant(DispatchPtr(counter)); });
        AddMethod("Com_Validator", [this](std::vector<Variant>&) { return Variant(DispatchPtr(validator)); });
        AddMethod("Com_F2Window", [this](std::vector<Variant>&) { return Variant(DispatchPtr(lookup)); });
    }
    std::shared_ptr<Service> counter = std::make_shared<Service>();
    std::shared_ptr<Service> validator = std::make_shared<Service>();
    std::shared_ptr<Service> lookup = std::make_shared<Service>();
    // Tests add or overwrite keys here, and the changes last for the rest of that test because the
    // host lives as long as the fixture.
    std::map<std::string, std::string> settings{{"Sys001", "1"}, {"Sys002", "/"}};
    // Keys follow the validator's format of table, key and joined values. The CMSMT row is the
    // program's own row and supplies the default footer F01 and sign-off S01 with their lines.
    std::map<std::string, Variant> rows{
        {"CMSMT 01 QMLK07", Texts({"F01", "Y", "", "n1", "n2", "n3", "S01", "Y", "", "s1", "s2", "s3"})},
        {"CMSMS 01 1/F02", Texts({"F02", "secret", "keep inside", "", "F02 desc"})},
        {"CMSMS 01 2/S02", Texts({"S02", "clerk", "head", "", "S02 desc"})},
        // The program's default codes exist too: a run checks every typed code.
        {"CMSMS 01 1/F01", Texts({"F01", "n1", "n2", "n3", "F01 desc"})},
        {"CMSMS 01 2/S01", Texts({"S01", "s1", "s2", "s3", "S01 desc"})},
    };
    std::vector<std::string> calls;
    std::vector<Variant> requests;
    Variant pick;
};

struct BaseRptTest : ::testing::Test {
    // A scripted presenter stands in for real dialogs for the whole test and records each one
    // shown.
    void SetUp() override { SetPresenter(&presenter); }
    void TearDown() override {
        // The form is freed only if it is still set and its window still exists, because most
        // tests free their forms themselves. Queued messages are drained before the presenter is
        // removed.
        if (form && FindControl(handle)) FreeComponent(form);
        Application().ProcessMessages();
        SetPresenter(nullptr);
        // A recorded lookup request may hold the host itself; let the host go.
        host->requests.clear();
        host->pick = Variant();
    }
    // Creates, initialises and shows the form on its system page.
    template <class Form = TfrmQMLK07>
    Form* Open() {
        // The handle is kept so TearDown can tell whether the window is still alive. The host is
        // attached before InitializeForm because initialisation already reads settings and
        // validator rows, as the direct-query test checks.
        auto* f = CreateForm<Form>(nullptr);
        // form keeps the base pointer for the helpers, while f keeps the concrete type for the
        // caller.
        form = f;
        handle = form->Handle();
        form->HostApp = Variant(DispatchPtr(host));
        form->ModuleFile = "/opt/vel/QMLK07C.so";
        EXPECT_TRUE(form->InitializeForm(Variant::Of({Variant("DS"), Variant("DEMO"), Variant("DEMO"), Variant(0), Variant()})));
        form->Show();
        form->pgOption->SetActivePage(form->tsOption2);
        return f;
    }
    // Packs the parameters with the concrete form's year-month filled in.
    static bool Build(TfrmQMLK07* f) {
        // Returns BuildParameters' result; callers print the last dialog when it fails.
        f->ed01->SetMaskedText("2024/03");
        return f->BuildParameters();
    }
    // Returns an empty string when no dialog was shown, so a prefix compared with an empty
    // expected string passes.
    std::string LastDialog() const { return presenter.shown.empty() ? "" : presenter.shown.back().request.text; }
    // Returns a block's code followed by its three lines: the sign-off block when signIn is set,
    // the footer otherwise.
    std::vector<std::string> Lines(bool signIn) const {
        if (signIn) return {form->edSignInID->Text(), form->edSignIn1->Text(), form->edSignIn2->Text(), form->edSignIn3->Text()};
        return {form->edNoteID->Text(), form->edNote1->Text(), form->edNote2->Text(), form->edNote3->Text()};
    }
    // Parameters[2] holds the condition values; Parameters[1] holds their texts, and Parameters[0]
    // holds general entries such as the output flag at 13.
    const Variant& Values() const { return form->Parameters[2]; }

    veltest::ClientInstall install;  // local mode: the server object runs in this process
    ScriptedPresenter presenter;
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    TfrmQMLK07* form = nullptr;
    HWND handle = 0;
};

}  // namespace

TEST_F(BaseRptTest, CodesAreCheckedWhenLeftChangedAndFillTheirLines) {
    struct Case {
        const char* name;
        bool signIn;
        const char* typed;
        std::vector<std::string> lines;  // code and three lines afterwards
        const char* call;                // the validator call, "" for none
        const char* dialog;              // start of the dialog, "" for none
    };
    const Case cases[] = {
        {"valid footer", false, "F02", {"F02", "secret", "keep inside", ""}, "CheckValue CMSMS 01 1/F02", ""},
        {"valid sign-off", true, "S02", {"S02", "clerk", "head", ""}, "CheckValue CMSMS 01 2/S02", ""},
        {"unknown footer", false, "F99", {"", "", "", ""}, "CheckValue CMSMS 01 1/F99", "W000004 R100235"},
        {"unknown sign-off", true, "S99", {"", "", "", ""}, "CheckValue CMSMS 01 2/S99", "W000004 R100236"},
        {"emptied footer", false, "", {"", "", "", ""}, "", ""},
        {"unchanged footer", false, "F01", {"F01", "n1", "n2", "n3"}, "", ""},
        {"unchanged sign-off", true, "S01", {"S01", "s1", "s2", "s3"}, "", ""},
    };
    // Each case opens a fresh form, and the call log and dialogs are cleared after Open so only
    // the check on leaving counts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        TEdit* code = c.signIn ? form->edSignInID : form->edNoteID;
        code->SetFocus();
        host->calls.clear();
        presenter.shown.clear();
        // Retyping the default code counts as unchanged and calls nothing. An emptied code clears
        // its lines without a call, and an unknown code raises a dialog and clears the block.
        code->SetCaption(c.typed);
        form->chkView->SetFocus();
        EXPECT_EQ(Lines(c.signIn), c.lines);
        EXPECT_EQ(host->calls, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        EXPECT_EQ(LastDialog().substr(0, std::string(c.dialog).size()), c.dialog);
        // A refused code keeps the focus; any other leaves it where the person went.
        EXPECT_EQ(form->ActiveControl(), *c.dialog ? static_cast<TWinControl*>(code) : form->chkView);
        EXPECT_EQ(Lines(!c.signIn)[0], c.signIn ? "F01" : "S01");  // the other block is left alone

        // Build must succeed in every case, the refused ones included, since their block is then
        // empty. The packed block holds the code and lines in elements 2 to 5 from its low bound.
        ASSERT_TRUE(Build(form)) << LastDialog();
        const Variant& block = Values()[c.signIn ? 5 : 6];  // [caption, every page, code, lines 1-3]
        std::vector<std::string> packed;
        for (int i = 2; i <= 5; ++i) packed.push_back(block[block.LowBound() + i].ToString());
        EXPECT_EQ(packed, c.lines);
        // The form is freed and form reset here, so TearDown skips it and the next case starts
        // clean.
        FreeComponent(form);
        form = nullptr;
    }
}

TEST_F(BaseRptTest, LookupButtonsPutThePickedCodeAndLinesIntoTheirBlock) {
    Open();
    // Two rows are picked but only the first is used: its code F02 and its fields 2 to 4 as lines.
    // Field 1, the description, appears in no line.
    host->pick = Variant::Of({Texts({"F02", "F02 desc", "l1", "l2", "l3"}), Texts({"F01", "x", "y", "z", "w"})});
    form->btnNote->Click();
    ASSERT_EQ(host->requests.size(), 1u);
    const Variant& request = host->requests[0];
    // The request carries the table, the key, block type 1 for the footer, a false flag and the
    // current code F01.
    EXPECT_EQ(request[0].ToString(), "CMSMS");
    EXPECT_EQ(request[1].ToString(), "01");
    EXPECT_EQ(Joined(request[2]), "1");
    EXPECT_FALSE(request[3].ToBool());
    EXPECT_EQ(request[4].ToString(), "F01");
    EXPECT_EQ(Lines(false), (std::vector<std::string>{"F02", "l1", "l2", "l3"}));
    EXPECT_EQ(form->ActiveControl(), form->edNoteID);

    // The picked code counts as entered: leaving it checks nothing.
    host->calls.clear();
    form->chkView->SetFocus();
    EXPECT_TRUE(host->calls.empty());
    EXPECT_EQ(Lines(false)[1], "l1");

    host->pick = Variant::Of({Texts({"S02", "S02 desc", "a", "b", ""})});
    form->btnSignIn->Click();
    ASSERT_EQ(host->requests.size(), 2u);
    // The sign-off lookup asks for block type 2.
    EXPECT_EQ(Joined(host->requests[1][2]), "2");
    EXPECT_EQ(Lines(true), (std::vector<std::string>{"S02", "a", "b", ""}));

    // Nothing picked: the block stays as it was.
    host->pick = Variant();
    form->btnSignIn->Click();
    EXPECT_EQ(Lines(true), (std::vector<std::string>{"S02", "a", "b", ""}));
}

TEST_F(BaseRptTest, TheProgramRowFixesABlockOrLeavesBothOpen) {
    struct Case {
        const char* name;
        Variant row;  // empty: no row for the program
        std::vector<std::string> note, signIn;
        bool noteOpen, signInOpen;
    };
    // In the program row, the flag after each block's code decides whether that block is editable:
    // the footer's Y leaves it open and the sign-off's N fixes it. Without a row both blocks are
    // blank and open.
    const Case cases[] = {
        {"sign-off fixed", Texts({"F01", "Y", "", "n1", "n2", "n3", "S01", "N", "", "s1", "s2", "s3"}),
         {"F01", "n1", "n2", "n3"}, {"S01", "s1", "s2", "s3"}, true, false},
        {"no row", Variant(), {"", "", "", ""}, {"", "", "", ""}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are changed before Open because the program row is read during initialisation.
        if (c.row.IsEmpty()) host->rows.erase("CMSMT 01 QMLK07");
        else host->rows["CMSMT 01 QMLK07"] = c.row;
        Open();
        EXPECT_EQ(Lines(false), c.note);
        EXPECT_EQ(Lines(true), c.signIn);
        EXPECT_EQ(form->btnNote->Enabled(), c.noteOpen);
        EXPECT_EQ(form->btnSignIn->Enabled(), c.signInOpen);
        for (TEdit* e : {form->edNoteID, form->edNote1, form->edNote2, form->edNote3}) EXPECT_EQ(e->ReadOnly(), !c.noteOpen);
        for (TEdit* e : {form->edSignInID, form->edSignIn1, form->edSignIn2, form->edSignIn3})
            EXPECT_EQ(e->ReadOnly(), !c.signInOpen);
        // Neither the fixed block's button nor F2 in its code changes it.
        host->pick = Variant::Of({Texts({"S02", "d", "a", "b", "c"})});
        form->btnSignIn->Click();
        form->HandleF2(VK_F2, form->edSignInID);
        EXPECT_EQ(Lines(true)[0], c.signInOpen ? "S02" : "S01");
        FreeComponent(form);
        form = nullptr;
    }
}

TEST_F(BaseRptTest, DateTypesFollowSys026AndTheUsersDateType) {
    struct Case {
        const char* sys026;
        const char* dateType;
        int items, index;
    };
    // With SYS026 set to 1 or empty, the list has five entries and the user's date type picks the
    // index: 4 gives 3 and 1 gives 0. With 2 only three entries remain, so type 2 gives 1, while
    // types 4 and 5 give -1.
    const Case cases[] = {{"1", "4", 5, 3}, {"2", "2", 3, 1}, {"2", "4", 3, -1}, {"2", "5", 3, -1}, {"", "1", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sys026) + " " + c.dateType);
        // SYS026 and Sys001 are separate keys in the case-sensitive map. Both are set in every
        // case, so no case depends on the one before.
        host->settings["SYS026"] = c.sys026;
        host->settings["Sys001"] = c.dateType;
        Open();
        EXPECT_EQ(form->cboDateType->Items().Count(), c.items);
        EXPECT_EQ(form->cboDateType->ItemIndex(), c.index);
        FreeComponent(form);
        form = nullptr;
    }
}

TEST_F(BaseRptTest, WebReportButtonFollowsSys181) {
    // Only N hides the web design button; Y and an empty value both show it.
    for (const auto& [value, visible] : std::vector<std::pair<const char*, bool>>{{"N", false}, {"Y", true}, {"", true}}) {
        SCOPED_TRACE(value);
        host->settings["SYS181"] = value;
        Open();
        EXPECT_EQ(form->btnWebDesign->Visible(), visible);
        FreeComponent(form);
        form = nullptr;
    }
}

TEST_F(BaseRptTest, DirectQueryFollowsTheProgramRowAndPeriodicMode) {
    struct Case {
        const char* name;
        Variant row;
        bool query;
    };
    // The fourth field of the ADMMB row bars direct query when it is Y. N, a missing row, or a row
    // too short to hold that field all allow it.
    const Case cases[] = {
        {"barred", Texts({"QMLK07", "name", "R", "Y"}), false},
        {"allowed", Texts({"QMLK07", "name", "R", "N"}), true},
        {"no row", Variant(), true},
        {"short row", Texts({"QMLK07", "name", "R"}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.row.IsEmpty()) host->rows.erase("ADMMB 11 QMLK07");
        else host->rows["ADMMB 11 QMLK07"] = c.row;
        host->calls.clear();
        Open();
        // The recorded call shows the row is checked during Open.
        EXPECT_NE(std::find(host->calls.begin(), host->calls.end(), "CheckValue ADMMB 11 QMLK07"), host->calls.end());
        EXPECT_TRUE(form->LocalServer);
        EXPECT_EQ(form->btnQuery->Enabled(), c.query);
        EXPECT_TRUE(form->btnDesign->Enabled());
        EXPECT_TRUE(form->btnWebDesign->Enabled());

        // Periodic mode: none of the three; back up, as before.
        form->btnPeriod->SetDown(true);
        // The click handler is called directly after the down state is set. Periodic mode disables
        // query and both design buttons, and leaving it restores query to what the row allowed.
        form->btnPeriodClick(form->btnPeriod);
        EXPECT_FALSE(form->btnQuery->Enabled() || form->btnDesign->Enabled() || form->btnWebDesign->Enabled());
        form->btnPeriod->SetDown(false);
        form->btnPeriodClick(form->btnPeriod);
        EXPECT_EQ(form->btnQuery->Enabled(), c.query);
        EXPECT_TRUE(form->btnDesign->Enabled() && form->btnWebDesign->Enabled());
        FreeComponent(form);
        form = nullptr;
    }
}

TEST_F(BaseRptTest, KindFPutsThreeFontConditionsBeforeTheFrameworkOnes) {
    Open();
    ASSERT_TRUE(Build(form)) << LastDialog();
    // own is the last index before the framework conditions; in kind R the sign-off group sits at
    // own + 1.
    const int own = 4;
    EXPECT_EQ(form->Parameters[1][own + 1][1].ToString(), "grpSignIn");
    // Kept in a local variable, not a reference, because the form is freed on the next line and
    // kind F is compared with these values afterwards.
    const Variant kindR = form->Parameters;
    FreeComponent(form);

    // Open reassigns form, so TearDown later frees the kind-F form.
    auto* f = Open<TfrmQMLK07F>();
    EXPECT_FALSE(f->btnQuery->Visible());
    ASSERT_TRUE(Build(f)) << LastDialog();
    const Variant& texts = f->Parameters[1];
    const Variant& values = f->Parameters[2];
    // Kind F adds exactly three conditions, at own + 1 to own + 3, each with its text in element
    // 0. Their values start with a font name followed by two zeros.
    ASSERT_EQ(texts.HighBound(), kindR[1].HighBound() + 3);
    EXPECT_EQ(texts[own + 1][0].ToString(), CN("字型"));
    EXPECT_EQ(texts[own + 2][0].ToString(), CN("字型大小"));
    EXPECT_EQ(texts[own + 3][0].ToString(), CN("报表可印宽度"));
    EXPECT_EQ(values[own + 1].ToString(), CN("宋体"));
    EXPECT_EQ(values[own + 2].ToInt(), 0);
    EXPECT_EQ(values[own + 3].ToInt(), 0);
    for (int i = 1; i <= 4; ++i) {  // sign-off, footer, date type and print date, three further on
        // Every later condition moves up by three, with its text and value unchanged.
        EXPECT_TRUE(texts[own + 3 + i] == kindR[1][own + i]) << i;
        EXPECT_TRUE(values[own + 3 + i] == kindR[2][own + i]) << i;
    }
}

TEST_F(BaseRptTest, OutputBoxesKeepTheLastNonEmptyChoice) {
    Open();
    // A new form starts with output flag 1.
    EXPECT_EQ(form->OutputFlags, 1);
    struct Step {
        // A member pointer names which box each step clicks; it is applied to form with ->*.
        TBitCheckBox* TfrmBaseRpt::*box;
        int flags;
        bool message;
    };
    // Ticking HTML raises the flags from 1 to 3, and unticking the view leaves 2. Unticking HTML
    // as well would leave no output, so it is refused with a dialog and the flags stay 2. Ticking
    // the view next gives 1.
    const Step steps[] = {
        {&TfrmQMLK07::chkHTML, 3, false},
        {&TfrmQMLK07::chkView, 2, false},
        {&TfrmQMLK07::chkHTML, 2, true},  // none ticked: refused, the last flags stay
        {&TfrmQMLK07::chkView, 1, false},
    };
    for (const Step& s : steps) {
        presenter.shown.clear();
        (form->*s.box)->Click();
        EXPECT_EQ(form->OutputFlags, s.flags);
        EXPECT_EQ(LastDialog().substr(0, 7), s.message ? "I000005" : "");
    }
    // These clicks end on the same refused empty choice, so the packed output flag is the kept 2,
    // not 0.
    form->chkHTML->Click();
    form->chkView->Click();
    form->chkHTML->Click();
    ASSERT_TRUE(Build(form)) << LastDialog();
    EXPECT_EQ(form->Parameters[0][13].ToInt(), 2);
}
