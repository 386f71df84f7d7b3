// The report form's immediate runs: what the server, the viewer library, the queue manager,
// the web report site and the browser are asked, in which order, and what the person sees
// when one of them fails; and the host's run modes 3 and 4.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "forms/programs/frm_qmlk07.h"
#include "forms/running_win.h"
#include "platform/automation/dispatch.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/presenter.h"
#include "tests/support/client_install.h"
#include "tests/support/http_listener.h"

using namespace vel;

namespace vel {

// The concrete form with a viewer that records what it was asked to run and says or throws
// what the test tells it to.
class TfrmRunsQMLK07 : public TfrmQMLK07 {
    VEL_CLASS(TfrmRunsQMLK07, TfrmQMLK07)
public:
    using TfrmQMLK07::TfrmQMLK07;
    // One recorded viewer call: the texts in the listed order, the run number, the packed values
    // and the form's QueryFlag at that moment.
    struct LocalRun {
        std::vector<std::string> texts;  // job, program, key, db, kind, server class, user, company, extension
        int number = 0;
        Variant values;
        int queryFlag = -1;
    };
    // Records the call first, so runs holds it even when the viewer then reports or throws. A
    // non-empty viewerSays goes through ReportRawError and makes the run return false.
    // viewerThrows raises after that report, so "no library" with a throw shows as one error under
    // the form's prefix.
    bool RunReportLocally(const std::string& jobRef, const std::string& programId, const std::string& reportKey,
                          int number, const Variant& values, const std::string& companyDb, const std::string& reportKind,
                          const std::string& serverClass, const std::string& userId, const std::string& companyId,
                          const std::string& extensionText) override {
        runs.push_back({{jobRef, programId, reportKey, companyDb, reportKind, serverClass, userId, companyId, extensionText},
                        number, values, QueryFlag});
        if (!viewerSays.empty()) ReportRawError(viewerSays);
        if (viewerThrows) throw Exception("viewer stopped");
        return viewerSays.empty();
    }
    std::vector<LocalRun> runs;
    std::string viewerSays;
    bool viewerThrows = false;
};

VEL_DEFINE_FORM(TfrmRunsQMLK07, (void)b)

// The same with the font conditions of a report of kind "F".
class TfrmRunsQMLK07F : public TfrmRunsQMLK07 {
    VEL_CLASS(TfrmRunsQMLK07F, TfrmRunsQMLK07)
public:
    using TfrmRunsQMLK07::TfrmRunsQMLK07;
    // Base fields first, then the kind "F", which overwrites whatever the base set.
    void DeclareFields() override {
        TfrmRunsQMLK07::DeclareFields();
        ReportKind = "F";
    }
};

VEL_DEFINE_FORM(TfrmRunsQMLK07F, (void)b)

}  // namespace vel

namespace {

// Builds a zero-based string row, e.g. {"a","b"} gives bounds 0..1, the shape used for validator
// rows and host pushes.
Variant Texts(std::initializer_list<std::string> values) {
    Variant row = Variant::Array(0, static_cast<int>(values.size()) - 1);
    int i = 0;
    for (const std::string& v : values) row[i++] = Variant(v);
    return row;
}

class Service : public DispatchObject {
public:
    using DispatchObject::AddMethod;
    using DispatchObject::AddProperty;
};

// Message texts are their codes ("E;000013;disk full"); the validator answers rows keyed
// "TABLE key values".
class FakeHost : public DispatchObject {
public:
    FakeHost() {
        counter->AddMethod("GetSysInfo", [](std::vector<Variant>&) {
            Variant all = Variant::Array2(0, 1, 0, 1);
            all.At(0, 0) = Variant("Sys001");
            all.At(1, 0) = Variant("1");
            all.At(0, 1) = Variant("Sys002");
            all.At(1, 1) = Variant("/");
            return all;
        });
        // Both validator calls build one key: arguments 0 and 1 joined by a blank, then each
        // element of argument 3, the first after a blank and the rest after "/". For example,
        // ("ADMMB", "01", {"QMLK07"}) gives "ADMMB 01 QMLK07". IsArray is checked on every pass,
        // so a non-array argument 3 adds nothing.
        for (const char* op : {"QueryData", "CheckValue"})
            validator->AddMethod(op, [this](std::vector<Variant>& args) {
                std::string key = args.at(0).ToString() + " " + args.at(1).ToString();
                const Variant& k = args.at(3);
                for (int64_t i = k.LowBound(); k.IsArray() && i <= k.HighBound(); ++i) key += (i > k.LowBound() ? "/" : " ") + k[i].ToString();
                // A found row is written into argument 4 and true returned; a missing key answers
                // false and leaves argument 4 as it was.
                auto row = rows.find(key);
                if (row == rows.end()) return Variant(false);
                args.at(4) = row->second;
                return Variant(true);
            });
        AddMethod("GetMessage", [](std::vector<Variant>& args) {
            return Variant(args.at(0).ToString() + ";" + args.at(1).ToString() + ";%s");
        });
        AddMethod("Com_Counter", [this](std::vector<Variant>&) { return Variant(DispatchPtr(counter)); });
        AddMethod("Com_Validator", [this](std::vector<Variant>&) { return Variant(DispatchPtr(validator)); });
    }
    std::shared_ptr<Service> counter = std::make_shared<Service>();
    std::shared_ptr<Service> validator = std::make_shared<Service>();
    // Rows the validator answers, keyed as above; SetUp fills two, and a test may replace or erase
    // the site row.
    std::map<std::string, Variant> rows;
};

// The report-counter object: Request1 answers from a queue ("throw" raises), UpdateStatus1
// is recorded.
class FakeServer : public DispatchObject {
public:
    // Request1 keeps the sent set and computer name before deciding, so both can be checked even
    // when it throws. ErrorDescript always answers "disk full", which GetMessage turns into
    // "E;000013;disk full". UpdateStatus1 logs and stamps the time before throwing for job
    // "ERROR", so a failed registration's status still appears in calls.
    FakeServer() {
        AddMethod("Request1", [this](std::vector<Variant>& a) {
            calls.push_back("Request1");
            sent = a.at(0);
            computer = a.at(1).ToString();
            if (answer == "throw") throw OleException("server down");
            return Variant(answer);
        });
        AddMethod("ErrorDescript", [](std::vector<Variant>&) { return Variant("disk full"); });
        AddMethod("UpdateStatus1", [this](std::vector<Variant>& a) {
            calls.push_back("UpdateStatus1 " + a.at(0).ToString() + " [" + a.at(1).ToString() + "]");
            statusTime = a.at(2).ToDate();
            if (a.at(0).ToString() == "ERROR") throw OleException("Job ERROR does not exist");
            return Variant();
        });
    }
    std::string answer = "J20261212-000001";
    std::vector<std::string> calls;
    Variant sent;
    std::string computer;
    double statusTime = 0;
};

// A queue manager whose OpenReport answers a set value and records what it was asked, and
// whether the waiting window was up over the form meanwhile.
class FakeQueueManager : public DispatchObject {
public:
    // OpenReport logs the job's first three texts and whether its fourth equals the form's handle
    // (1 or 0). It also logs r[1], r[2] as a bool, and " waiting" when a running window among the
    // form's components is visible and animating. The log is the server's calls, so it lands after
    // Request1 and UpdateStatus1 in one ordered list.
    explicit FakeQueueManager(TCustomForm* form, int answer, std::vector<std::string>& log) {
        AddMethod("OpenReport", [form, answer, &log](std::vector<Variant>& a) {
            const Variant& r = a.at(0);
            const Variant& job = r[0];
            bool waiting = false;
            for (TComponent* c : form->ComponentList())
                if (auto* w = dynamic_cast<TfrmRunningWinC*>(c)) waiting = w->Visible() && w->Animate1->Active();
            log.push_back("OpenReport " + job[0].ToString() + " " + job[1].ToString() + " " + job[2].ToString() + " " +
                          std::to_string(job[3].ToInt() == form->Handle()) + " " + r[1].ToString() + " " +
                          std::to_string(r[2].ToBool()) + (waiting ? " waiting" : ""));
            return Variant(answer);
        });
    }
};

// Local time as 14 digits, YYYYMMDDhhmmss; the fixed width lets it compare with the address's
// SendKey as text.
std::string SendKeyNow() {
    std::time_t t = std::time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &local);
    return buf;
}

// Days since 30 Dec 1899, local time, as the form stamps a status.
double DateNow() {
    std::time_t t = std::time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    return (timegm(&local) / 86400.0) + 25569.0;
}

struct ReportRunsTest : ::testing::Test {
    void SetUp() override {
        SetPresenter(&presenter);
        // The program row looked up for QMLK07, and the web site row pointing at this fixture's
        // listener, so web runs reach it.
        host->rows["ADMMB 01 QMLK07"] = Texts({CN("成本差异分析表"), "QML", "R", "1.0", "Y"});
        host->rows["CMSMA 02 "] = Texts({site.Site(), "DEFAULT", "web"});
    }
    // Unregistering both factories keeps a queue manager or browser registered by one test out of
    // the next.
    void TearDown() override {
        if (form && FindControl(handle)) FreeComponent(form);
        Application().ProcessMessages();
        SetPresenter(nullptr);
        UnregisterClassFactory("QueueManagerC.Class1");
        UnregisterClassFactory("InternetExplorer.Application");
    }
    // The form as a person finds it, the year-month typed in (unless `yearMonth` is empty).
    template <class Form = TfrmRunsQMLK07>
    Form* Open(const std::string& user = "DS", const std::string& yearMonth = "2026/12") {
        if (form && FindControl(handle)) FreeComponent(form);
        auto* f = CreateForm<Form>(nullptr);
        form = f;
        handle = form->Handle();
        form->HostApp = Variant(DispatchPtr(host));
        form->ModuleFile = "/opt/vel/QMLK07C.so";
        EXPECT_TRUE(form->InitializeForm(Variant::Of({Variant(user), Variant("DEMO"), Variant("DEMO"), Variant(0), Variant()})));
        form->Show();
        form->AppServer = Variant(DispatchPtr(server));
        form->ed01->SetMaskedText(yearMonth);
        presenter.shown.clear();
        return f;
    }
    // Shell opens read "open <address>", dialogs their type name and text, e.g. "error E;000037;".
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (const auto& s : presenter.shown)
            out.push_back(s.kind == "open" ? "open " + s.request.text
                                           : std::string(DialogTypeName(s.request.type)) + " " + s.request.text);
        return out;
    }
    // True while any running window is still among the form's components; each run must have
    // removed it by the time the click returns.
    bool HasRunningWindow() const {
        for (TComponent* c : form->ComponentList())
            if (dynamic_cast<TfrmRunningWinC*>(c)) return true;
        return false;
    }
    // The factory captures this and reads form when the manager is created, so it watches the form
    // open then and logs into server->calls.
    void UseQueueManager(int answer) {
        RegisterClassFactory("QueueManagerC.Class1",
                             [this, answer] { return std::make_shared<FakeQueueManager>(form, answer, server->calls); });
    }

    veltest::ClientInstall install;  // local mode, so the query and design buttons are on
    veltest::HttpListener site;
    ScriptedPresenter presenter;
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    TfrmRunsQMLK07* form = nullptr;
    HWND handle = 0;
};

}  // namespace

// Request1 is asked only when WantLog is set, and its answer becomes the job reference and key.
// Without a log the reference is empty and the key "0001"; on a throw they are "ERROR" and
// "ERROR0001", with nothing shown. Whatever the viewer does, exactly one local run happens and the
// button is enabled again.
TEST_F(ReportRunsTest, DirectQueryLogsWhenTheProgramAsksAndRunsTheViewer) {
    struct Case {
        const char* name;
        bool wantLog;
        std::string answer;      // Request1's answer
        std::string viewerSays;  // what the viewer leaves in the message list
        bool viewerThrows;
        std::vector<std::string> calls;
        std::string jobRef, key;
        std::vector<std::string> shown;
    };
    const std::string failed = CN("产生报表失败! 原因: ");
    const Case cases[] = {
        {"logged", true, "J20261212-000001", "", false, {"Request1"}, "J20261212-000001", "J20261210001", {}},
        {"not logged", false, "J20261212-000001", "", false, {}, "", "0001", {}},
        {"server down", true, "throw", "", false, {"Request1"}, "ERROR", "ERROR0001", {}},
        {"viewer warns", true, "J20261212-000001", "no rows", false, {"Request1"}, "J20261212-000001", "J20261210001",
         {"information no rows; "}},
        {"viewer throws", false, "", "no library", true, {}, "", "0001", {"error " + failed + "\rno library; "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->calls.clear();
        server->answer = c.answer;
        Open();
        form->WantLog = c.wantLog;
        form->viewerSays = c.viewerSays;
        form->viewerThrows = c.viewerThrows;
        ASSERT_TRUE(form->btnQuery->Enabled());
        form->btnQuery->Click();

        EXPECT_EQ(server->calls, c.calls);
        if (c.wantLog) {
            EXPECT_EQ(server->sent[0][1].Type(), VarType::OleStr);  // the set travels as wide texts
            EXPECT_EQ(server->computer, TfrmBaseOpt::LocalComputerName());
        }
        ASSERT_EQ(form->runs.size(), 1u);
        const auto& run = form->runs[0];
        // Reference, program, key, database, kind, server class, user, company, then an empty
        // extension.
        EXPECT_EQ(run.texts, (std::vector<std::string>{c.jobRef, "QMLK07", c.key, "DEMO", "R", form->ServerObjectName, "DS",
                                                       "DEMO", ""}));
        EXPECT_EQ(run.number, 1);
        EXPECT_EQ(run.queryFlag, 1);
        // The conditions in the machine's code page again, as packed.
        EXPECT_EQ(run.values[1].Type(), VarType::String);
        EXPECT_EQ(run.values[1].ToString(), "202612");
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(form->ResultCode, 0);  // a query hands nothing back to the host
        EXPECT_TRUE(form->btnQuery->Enabled());
    }
}

// An empty year-month stops both buttons at E;000037 before any server call or viewer run. A
// manager is registered so design cannot fail for lack of one instead.
TEST_F(ReportRunsTest, QueryAndDesignCheckTheRequiredFieldsFirst) {
    UseQueueManager(0);
    for (bool design : {false, true}) {
        SCOPED_TRACE(design ? "design" : "query");
        server->calls.clear();
        Open("DS", "");
        (design ? form->btnDesign : form->btnQuery)->Click();
        EXPECT_EQ(Shown(), std::vector<std::string>{"error E;000037;"});
        EXPECT_TRUE(server->calls.empty());
        EXPECT_TRUE(form->runs.empty());
    }
}

// Design registers with Request1 and stamps UpdateStatus1 before the manager opens the job under
// the waiting window. Answer 7 and a missing manager each show their own error but keep result 1.
// A Request1 throw stamps job "ERROR" with the message and opens it anyway, giving result 0 and no
// viewer run.
TEST_F(ReportRunsTest, DesignRegistersRunsAndOpensThroughTheQueueManager) {
    struct Case {
        const char* name;
        std::string answer;
        int manager;  // OpenReport's answer; -1: no queue manager registered
        std::vector<std::string> calls;
        std::vector<std::string> shown;
        int resultCode;
    };
    const std::string job = "J20261212-000001";
    const Case cases[] = {
        {"opened", job, 0, {"Request1", "UpdateStatus1 " + job + " []", "OpenReport " + job + " J20261210001 DS 1 DS 1 waiting"}, {}, 1},
        {"nothing to show", job, 7, {"Request1", "UpdateStatus1 " + job + " []", "OpenReport " + job + " J20261210001 DS 1 DS 1 waiting"},
         {"error " + CN("开启报表失败! ")}, 1},
        {"no queue manager", job, -1, {"Request1", "UpdateStatus1 " + job + " []"}, {"error " + CN("启动队列管理员失败! ")}, 1},
        // A failed registration is said, recorded and still opened, for the job "ERROR".
        {"server down", "throw", 0,
         {"Request1", "UpdateStatus1 ERROR [E;000013;disk full; ]", "OpenReport ERROR ERROR0001 DS 1 DS 1 waiting"},
         {"error E;000013;disk full"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->calls.clear();
        server->answer = c.answer;
        // The else branch drops a factory left registered by an earlier case.
        if (c.manager >= 0) UseQueueManager(c.manager);
        else UnregisterClassFactory("QueueManagerC.Class1");
        Open();
        // Taken just before the click; the stamp may be up to one second (1/86400 of a day)
        // earlier.
        double before = DateNow();
        form->btnDesign->Click();

        EXPECT_EQ(server->calls, c.calls);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(form->ResultCode, c.resultCode);
        EXPECT_EQ(form->ResultData.ToString(), c.resultCode ? job : "");
        EXPECT_GE(server->statusTime, before - 1.0 / 86400);
        ASSERT_EQ(form->runs.size(), c.answer == "throw" ? 0u : 1u);  // no viewer run for a failed registration
        if (!form->runs.empty()) {
            EXPECT_EQ(form->runs[0].texts[0], job);
            EXPECT_EQ(form->runs[0].texts[4], "R");
            EXPECT_EQ(form->runs[0].queryFlag, 0);
        }
        EXPECT_FALSE(HasRunningWindow());
        EXPECT_TRUE(form->btnDesign->Enabled());
    }
}

// One request goes to the site, carrying the user, the culture and MainTable, which is QMLK07, job
// and key joined; the shell then opens that address. The UI code page picks the culture: 936
// zh-CHS, 437 en, 950 zh-CHT.
TEST_F(ReportRunsTest, WebReportAsksTheSiteThenOpensItsPage) {
    struct Case {
        const char* name;
        const char* uiCodePage;
        std::string user;
        std::string userInAddress;
        std::string culture;
    };
    // The user is percent-encoded after conversion to GB: "&" gives %26, a blank %20, and a
    // Chinese name its GB bytes.
    const Case cases[] = {
        {"simplified", "936", "DS", "DS", "zh-CHS"},
        {"english", "437", "DS", "DS", "en"},
        {"traditional", "950", "DS", "DS", "zh-CHT"},
        // A value never ends early or adds a key of its own.
        {"ampersand", "936", "A&B", "A%26B", "zh-CHS"},
        {"blank, hash, equals", "936", "a b#c=d", "a%20b%23c%3Dd", "zh-CHS"},
        {"GB bytes", "936", CN("张三"), "%D5%C5%C8%FD", "zh-CHS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten before Open so the new form reads this case's UI code page.
        install.Dir().Write("client/VantrelC.ini", std::string("[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n") +
                                                       "[CodePage]\nUICodePage=" + c.uiCodePage + "\nDBCodePage=936\n");
        server->calls.clear();
        // Counts earlier requests so exactly one new one is expected from this click.
        size_t asked = site.Targets().size();
        Open(c.user);
        // before and after bracket the click, so the 14-digit SendKey must fall between them as
        // text.
        std::string before = SendKeyNow();
        form->btnWebDesign->Click();
        std::string after = SendKeyNow();

        std::vector<std::string> targets = site.Targets();
        ASSERT_EQ(targets.size(), asked + 1) << ::testing::PrintToString(Shown());
        std::smatch m;
        const std::string target = targets.back();
        ASSERT_TRUE(std::regex_match(target, m,
                                     std::regex("/Server/ReportView\\.aspx\\?UserID=" + c.userInAddress +
                                                "&CompanyID=DEMO&DbName=DEMO&Culture=" + c.culture +
                                                "&ReportID=QMLK07&ExtName=&MainTable=QMLK07J20261212-000001J20261210001"
                                                "&IsPageBreak='N'&SendKey=([0-9]{14})")))
            << target;
        EXPECT_GE(m[1].str(), before);
        EXPECT_LE(m[1].str(), after);
        EXPECT_EQ(Shown(), std::vector<std::string>{"open " + site.Site() + target});
        ASSERT_EQ(form->runs.size(), 1u);
        // The viewer runs with kind "CR", while the form's own ReportKind reads "R" again
        // afterwards.
        EXPECT_EQ(form->runs[0].texts[4], "CR");
        EXPECT_EQ(form->runs[0].queryFlag, 0);
        EXPECT_EQ(form->ReportKind, "R");
        EXPECT_EQ(server->calls, std::vector<std::string>({"Request1", "UpdateStatus1 J20261212-000001 []"}));
        EXPECT_EQ(form->ResultData.ToString(), "J20261212-000001");
        EXPECT_FALSE(HasRunningWindow());
        EXPECT_TRUE(form->btnWebDesign->Enabled());
    }
}

// A closed port or an empty address gives the site message alone. No site row gives the
// missing-row message, then open-failed. None leaves a waiting window or a disabled button.
TEST_F(ReportRunsTest, WebReportFailuresOpenNothing) {
    const std::string openFailed = "error " + CN("开启报表失败! ");
    struct Case {
        const char* name;
        bool siteRow;
        std::string siteAddress;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"site down", true, "http://127.0.0.1:" + std::to_string(veltest::ClosedPort()),
         {"error " + CN("web报表网址配置不正确或无法访问！") + "\r"}},
        {"no site configured", true, "", {"error " + CN("web报表网址配置不正确或无法访问！") + "\r"}},
        {"no site row", false, "",
         {"error WebReportSiteUrl not Exists, Please Check the table WebReportConfig", openFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.siteRow) host->rows["CMSMA 02 "] = Texts({c.siteAddress, "DEFAULT", "web"});
        else host->rows.erase("CMSMA 02 ");
        Open();
        form->btnWebDesign->Click();
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_FALSE(HasRunningWindow());
        EXPECT_TRUE(form->btnWebDesign->Enabled());
    }
}

// With an InternetExplorer.Application factory, the form sets eight properties in order and
// navigates to the site address instead of a shell open.
TEST_F(ReportRunsTest, WebReportUsesTheBrowserObjectWhenThereIsOne) {
    auto browser = std::make_shared<Service>();
    std::vector<std::string> said;
    for (const char* p : {"Visible", "left", "top", "height", "width", "menubar", "addressbar", "toolbar"}) {
        std::string name = p;
        // Getters answer empty; each setter logs "name=value", so the order of the sets is
        // checked.
        browser->AddProperty(name, [] { return Variant(); }, [&said, name](const Variant& v) { said.push_back(name + "=" + v.ToString()); });
    }
    browser->AddMethod("Navigate", [&said](std::vector<Variant>& a) {
        said.push_back("Navigate " + a.at(0).ToString());
        return Variant();
    });
    RegisterClassFactory("InternetExplorer.Application", [browser] { return browser; });
    Open();
    form->btnWebDesign->Click();
    ASSERT_EQ(said.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(said.begin(), said.end() - 1),
              (std::vector<std::string>{"Visible=True", "left=0", "top=0", "height=720", "width=1024", "menubar=False",
                                        "addressbar=False", "toolbar=False"}));
    EXPECT_EQ(said.back(), "Navigate " + site.Site() + site.Targets().back());
    EXPECT_TRUE(Shown().empty());  // no shell open besides
}

// Same CR run as a plain report, but the form keeps kind "F" afterwards.
TEST_F(ReportRunsTest, AWebRunLeavesAFontReportItsKind) {
    Open<TfrmRunsQMLK07F>();
    form->btnWebDesign->Click();
    ASSERT_EQ(form->runs.size(), 1u);
    EXPECT_EQ(form->runs[0].texts[4], "CR");
    EXPECT_EQ(form->ReportKind, "F");
}

// Mode 4 runs the query and mode 3 the design; the form closes either way, even when an empty
// year-month stops the query before any call.
TEST_F(ReportRunsTest, HostModesRunTheirButtonAndCloseTheForm) {
    UseQueueManager(0);
    struct Case {
        const char* name;
        int mode;
        const char* yearMonth;
        size_t localRuns;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"query", 4, "2026/12", 1, {"Request1"}},
        {"query refused", 4, "", 0, {}},
        {"design", 3, "2026/12", 1,
         {"Request1", "UpdateStatus1 J20261212-000001 []", "OpenReport J20261212-000001 J20261210001 DS 1 DS 1 waiting"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->calls.clear();
        Open("DS", c.yearMonth);
        form->WantLog = true;
        // The mode, then true with the field names {"ed01"} and values {"202612"} as two rows.
        Variant payload = Variant::Of({Variant(c.mode), Variant::Of({Variant(true), Variant::Of({Texts({"ed01"}), Texts({"202612"})})})});
        form->HostPush(Variant::Of({Variant(true), payload}));
        EXPECT_EQ(form->runs.size(), c.localRuns);
        EXPECT_EQ(server->calls, c.calls);
        // Lets the queued close and free run; form is cleared so TearDown does not free it again.
        Application().ProcessMessages();
        EXPECT_EQ(FindControl(handle), nullptr);  // closed and freed, whatever the run did
        form = nullptr;
    }
}

// The viewer's text arrives already in Big5 and must show unchanged, while the form's failure
// prefix appears in its Big5 form.
TEST_F(ReportRunsTest, OnABig5ScreenTheViewersWordsAreShownAsTheyCame) {
    install.Dir().Write("client/VantrelC.ini",
                        "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n[CodePage]\nUICodePage=950\nDBCodePage=936\n");
    Open();
    ASSERT_EQ(form->VelConverter->ScreenMode(), 2);
    const std::string said = Utf8ToCodePage("找不到報表程式庫", kCodePageBig5);  // already in the screen's code page
    form->viewerSays = said;
    form->viewerThrows = true;
    form->btnQuery->Click();
    const std::string fixed = Utf8ToCodePage("產生報表失敗! 原因: ", kCodePageBig5);
    EXPECT_EQ(Shown(), std::vector<std::string>{"error " + fixed + "\r" + said + "; "});
}
