// The report form's immediate runs. Each builds the parameters as OK does, may register the
// run with the server (Request1), runs the program's viewer library on this machine, and
// opens the result: the viewer shows a direct query itself, a design opens through the
// queue manager, a web report opens the site's page in a browser.
#include <chrono>
#include <ctime>

#include "forms/base_rpt.h"
#include "forms/running_win.h"
#include "module/remote_names.h"
#include "platform/automation/dispatch.h"
#include "platform/net/http_request.h"
#include "platform/system/inifile.h"
#include "platform/text/codepage.h"
#include "platform/ui/presenter.h"
#include "runtime/libstrs.h"
#include "runtime/url_text.h"

namespace vel {
namespace {

constexpr const char* kClassName = "TfrmBaseRpt";
constexpr const char* kSiteMissing = "WebReportSiteUrl not Exists, Please Check the table WebReportConfig";

// Days since 30 Dec 1899 for a local time.
double DateValueOf(std::time_t t) {
    using namespace std::chrono;
    tm local{};
    localtime_r(&t, &local);
    auto days = sys_days{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                         day{static_cast<unsigned>(local.tm_mday)}};
    return static_cast<double>(days.time_since_epoch().count()) + 25569.0 +
           (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

// Disables a run button for the length of its run, then puts back the state it had.
class RunButtonGuard {
public:
    explicit RunButtonGuard(TControl* button) : button_(button), enabled_(button && button->Enabled()) {
        if (button_) button_->SetEnabled(false);
    }
    ~RunButtonGuard() {
        if (button_) button_->SetEnabled(enabled_);
    }
    RunButtonGuard(const RunButtonGuard&) = delete;
    RunButtonGuard& operator=(const RunButtonGuard&) = delete;

private:
    TControl* button_;
    bool enabled_;
};

}  // namespace

std::string TfrmBaseRpt::ReportKeyOf(const std::string& jobRef) { return jobRef.substr(0, 8) + "0001"; }

std::string TfrmBaseRpt::WebReportAddress(const std::string& site, const std::string& jobRef, std::time_t when) const {
    const std::string page = UICodePage();
    const std::string culture = page == "437" ? "en" : page == "936" ? "zh-CHS" : "zh-CHT";
    tm local{};
    localtime_r(&when, &local);
    char sendKey[16] = {};
    std::strftime(sendKey, sizeof sendKey, "%Y%m%d%H%M%S", &local);
    // Ids and names travel as values only: an "&" or "#" in one must not end it or add keys.
    return site + "/Server/ReportView.aspx?UserID=" + PercentEncode(UserId) + "&CompanyID=" + PercentEncode(CompanyId) +
           "&DbName=" + PercentEncode(CompanyDb) + "&Culture=" + culture + "&ReportID=" + PercentEncode(ProgramId) +
           "&ExtName=" + PercentEncode(ExtensionText) + "&MainTable=" +
           PercentEncode(ProgramId + jobRef + ReportKeyOf(jobRef) + ExtensionText) + "&IsPageBreak='N'" +
           "&SendKey=" + sendKey;
}

std::string TfrmBaseRpt::RegisterRun() {
    Parameters = VarCodePageToWide(Parameters, kCodePageGB);
    std::string reference;
    try {
        if (!AppServer.IsDispatch()) throw Exception("no application server");
        reference = AppServer.Call(remote::kRequest1, {Parameters, Variant(LocalComputerName())}).ToString();
    } catch (const std::exception&) {
        reference = "ERROR";
    }
    return reference;
}

std::string TfrmBaseRpt::ServerErrorText() {
    try {
        return AppServer.IsDispatch() ? AppServer.Call(remote::kErrorDescript).ToString() : "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

bool TfrmBaseRpt::RunLocally(const std::string& jobRef) {
    try {
        ViewerOutputFlags = OutputFlags;
        // The viewer's own verdict is not needed: what it had to say is in the message list.
        RunReportLocally(jobRef, ProgramId, ReportKeyOf(jobRef), 1, Parameters[2], CompanyDb, ReportKind,
                         ServerObjectName, UserId, CompanyId, ExtensionText);
        return true;
    } catch (const std::exception&) {
        std::string text;
        GetLangText(kClassName, "sFailedReason", text, false, CN("产生报表失败! 原因: "));
        ShowFailure(text);
        return false;
    }
}

void TfrmBaseRpt::ShowFailure(const std::string& fixedText) {
    // The fixed text is authored in GB; the message texts are already in the screen's code
    // page, so only the fixed part is converted.
    std::string fixed = VelConverter ? VelConverter->ConvertAuthoringToScreen(fixedText) : fixedText;
    Messages().ShowMessageDialog(fixed + "\r" + Messages().MessageTextList, TMsgDlgType::mtError, mbOK);
}

void TfrmBaseRpt::RecordRunStatus(const std::string& jobRef) {
    try {
        if (AppServer.IsDispatch())
            AppServer.Call(remote::kUpdateStatus1,
                           {Variant(jobRef), Variant(Messages().MessageTextList), Variant::FromDate(DateValueOf(std::time(nullptr)))});
    } catch (const std::exception&) {
        // The status is a record for the job list; the run itself goes on.
    }
}

void TfrmBaseRpt::ShowRunningWindow() {
    if (!RunningWin) RunningWin = CreateForm<TfrmRunningWinC>(this);
    RunningWin->Show();
    RunningWin->Repaint();
    if (RunningWin->Animate1) RunningWin->Animate1->SetActive(true);
}

void TfrmBaseRpt::FreeRunningWindow() {
    if (!RunningWin) return;
    RunningWin->Hide();
    FreeComponent(RunningWin);
    RunningWin = nullptr;
}

void TfrmBaseRpt::btnQueryClick(TComponent*) {
    RunButtonGuard guard(btnQuery);
    // The list then holds what this run reported, and nothing of earlier work on the form.
    Messages().MessageCodeList.clear();
    Messages().MessageTextList.clear();
    if (!BuildParameters()) return;
    std::string jobRef;
    if (WantLog) {
        jobRef = RegisterRun();
        Parameters = VarWideToCodePage(Parameters, kCodePageGB);
    }
    if (!RunLocally(jobRef)) return;
    std::string said = ReplaceAllText(Messages().MessageTextList, ";", "", true);
    if (!said.empty()) Messages().ShowMessageDialog(Messages().MessageTextList, TMsgDlgType::mtInformation, mbOK);
}

void TfrmBaseRpt::btnDesignClick(TComponent*) {
    RunButtonGuard guard(btnDesign);
    Messages().MessageCodeList.clear();
    Messages().MessageTextList.clear();
    if (!BuildParameters()) return;
    std::string jobRef = RegisterRun();
    if (!RunRegistered(jobRef, "")) return;
    RunningWindowScope waiting{*this};
    OpenWithQueueManager(jobRef);
}

bool TfrmBaseRpt::RunRegistered(const std::string& jobRef, const std::string& kind) {
    if (!SameText(jobRef, "ERROR")) {
        ResultCode = 1;
        ResultData = Variant(jobRef);
        Parameters = VarWideToCodePage(Parameters, kCodePageGB);
        QueryFlag = 0;
        if (!kind.empty()) ReportKind = kind;
        if (!RunLocally(jobRef)) return false;
    } else {
        std::string reason = ServerErrorText();
        ReportMessage("E;000013;" + (VelConverter ? VelConverter->ConvertAuthoringToScreen(reason) : reason));
    }
    RecordRunStatus(jobRef);
    ShowRunningWindow();
    return true;
}

void TfrmBaseRpt::OpenWithQueueManager(const std::string& jobRef) {
    Variant manager;
    try {
        manager = CreateOleObject(remote::kQueueManagerClass);
    } catch (const std::exception&) {
        Messages().ShowMessageDialog(LangText(kClassName, "sFailedRunJobQ", CN("启动队列管理员失败! ")), TMsgDlgType::mtError,
                                     mbOK);
        return;
    }
    // The job, its report key, the user, and this form's window for the manager to open over.
    Variant request = Variant::Of({Variant::Of({Variant(jobRef), Variant(ReportKeyOf(jobRef)), Variant(UserId),
                                                Variant(Handle())}),
                                   Variant(UserId), Variant(true)});
    bool opened = false;
    try {
        opened = manager.Call(remote::kOpenReport, {request}).ToInt() == 0;
    } catch (const std::exception&) {
        opened = false;
    }
    if (!opened)
        Messages().ShowMessageDialog(LangText(kClassName, "sFailedOpenRep", CN("开启报表失败! ")), TMsgDlgType::mtError, mbOK);
}

void TfrmBaseRpt::btnWebDesignClick(TComponent*) {
    RunButtonGuard guard(btnWebDesign);
    // The kind is "CR" only for the viewer's run; a form of kind "F" stays "F" afterwards.
    struct KindGuard {
        std::string& kind;
        std::string saved;
        ~KindGuard() { kind = saved; }
    } kindGuard{ReportKind, ReportKind};
    Messages().MessageCodeList.clear();
    Messages().MessageTextList.clear();
    if (!BuildParameters()) return;
    std::string jobRef = RegisterRun();
    if (!RunRegistered(jobRef, "CR")) return;
    RunningWindowScope waiting{*this};
    OpenWebReport(jobRef);
}

void TfrmBaseRpt::OpenWebReport(const std::string& jobRef) {
    Variant row;
    if (!CheckTableValue("CMSMA", "02", "N", -1, row, Variant::Of({Variant(std::string())}))) {
        Messages().ShowMessageDialog(kSiteMissing, TMsgDlgType::mtError, mbOK);
        Messages().ShowMessageDialog(LangText(kClassName, "sFailedOpenRep", CN("开启报表失败! ")), TMsgDlgType::mtError, mbOK);
        return;
    }
    std::string site = row.IsArray() && row.DimCount() == 1 && row.HighBound() >= row.LowBound() ? row[row.LowBound()].ToString() : "";
    const std::string address = WebReportAddress(site, jobRef, std::time(nullptr));
    // The site must answer before a browser is sent there; what it answers is not needed.
    try {
        Variant request = CreateOleObject(net::kXmlHttpClass);
        request.Call("open", {Variant("Get"), Variant(address), Variant(false)});
        request.Call("send");
    } catch (const std::exception&) {
        std::string text;
        GetLangText(kClassName, "sFailedReason", text, false, CN("web报表网址配置不正确或无法访问！"));
        ShowFailure(text);
        return;
    }
    try {
        Variant browser = CreateOleObject(remote::kBrowserClass);
        browser.Set("Visible", Variant(true));
        browser.Set("left", Variant(0));
        browser.Set("top", Variant(0));
        browser.Set("height", Variant(720));
        browser.Set("width", Variant(1024));
        browser.Set("menubar", Variant(false));
        browser.Set("addressbar", Variant(false));
        browser.Set("toolbar", Variant(false));
        browser.Call("Navigate", {Variant(address)});
    } catch (const std::exception&) {
        // No browser object on this machine: the system opens the address.
        Presenter().ShellOpen(address, "");
    }
}

bool TfrmBaseRpt::RunByHostMode(int mode) {
    bool result = TfrmBaseOpt::RunByHostMode(mode);
    // A click, so that the required fields are checked first, as for a person.
    if (mode == 3 && btnDesign) btnDesign->Click();
    else if (mode == 4 && btnQuery) btnQuery->Click();
    Close();
    return result;
}

}  // namespace vel
