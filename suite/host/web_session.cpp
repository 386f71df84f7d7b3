#include "suite/host/web_session.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>

#include "module/remote_names.h"
#include "platform/net/socket_connection.h"
#include "platform/net/socket_signin.h"
#include "platform/text/codepage.h"
#include "platform/text/json.h"
#include "platform/ui/application.h"
#include "platform/ui/comctrls.h"
#include "suite/host/client_setup.h"
#include "suite/host/host_app.h"
#include "suite/host/module_loader.h"
#include "suite/host/report_pass_link.h"
#include "suite/host/script_player.h"
#include "suite/host/web_tree.h"

namespace velhost {
namespace {

bool IsWebAddress(const std::string& target) {
    auto starts = [&](const char* scheme) {
        size_t n = std::strlen(scheme);
        if (target.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(target[i])) != scheme[i]) return false;
        return true;
    };
    return (starts("http://") || starts("https://")) &&
           target.find_first_of(std::string("\0\r\n\"<> ", 7)) == std::string::npos;
}

void Emit(const std::string& json) { std::cout << json << '\n' << std::flush; }

std::string RandomHex(size_t bytes) {
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::string raw(bytes, '\0');
    if (!random.read(raw.data(), static_cast<std::streamsize>(bytes))) throw std::runtime_error("no randomness");
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char ch : raw) out += std::string{digits[ch >> 4], digits[ch & 15]};
    return out;
}

// The player's script: lines from the gateway. Before it blocks for the next line the
// previous one has been processed, so that is when the session shows the browser its state.
// Lines only the browser sends are taken here and never reach the player.
class GatewayLines : public std::streambuf {
public:
    GatewayLines(std::function<void()> beforeRead, std::function<bool(const std::string&)> ownLine)
        : beforeRead_(std::move(beforeRead)), ownLine_(std::move(ownLine)) {}

protected:
    int_type underflow() override {
        while (true) {
            beforeRead_();
            if (!std::getline(std::cin, line_)) return traits_type::eof();
            if (ownLine_(line_)) continue;
            line_ += '\n';
            setg(line_.data(), line_.data(), line_.data() + line_.size());
            return traits_type::to_int_type(line_[0]);
        }
    }

private:
    std::function<void()> beforeRead_;
    std::function<bool(const std::string&)> ownLine_;
    std::string line_;
};

struct ButtonName {
    int flag;
    const char* name;
    int result;
};
const ButtonName kButtons[] = {{vel::mbYes, "yes", vel::mrYes},       {vel::mbNo, "no", vel::mrNo},
                               {vel::mbOK, "ok", vel::mrOk},          {vel::mbCancel, "cancel", vel::mrCancel},
                               {vel::mbAbort, "abort", vel::mrAbort}, {vel::mbRetry, "retry", vel::mrRetry},
                               {vel::mbIgnore, "ignore", vel::mrIgnore}};

// The script player with the browser as the person: dialogs wait for the browser's answer
// instead of taking a queued one, and modal forms are tracked so the state shows the top one.
class SessionPlayer : public ScriptPlayer {
public:
    SessionPlayer(std::istream& script, std::ostream& log, HostAnswers& answers)
        : ScriptPlayer(script, log, answers), script_(script) {}

    int MessageDialog(const vel::DialogRequest& request) override {
        std::vector<std::pair<std::string, int>> buttons;
        for (const ButtonName& b : kButtons)
            if (request.buttons & b.flag) buttons.push_back({b.name, b.result});
        if (buttons.empty()) buttons.push_back({"ok", vel::mrOk});
        // The title bar is the machine's; the text and the buttons are drawn in the dialog's font.
        const ScreenText& screen = Screen();
        std::vector<std::string> captions;
        for (const std::string& c : request.buttonCaptions) captions.push_back(screen.DialogToUtf8(c, request.fontCharset));
        return Ask(vel::DialogTypeName(request.type), vel::AnsiToUtf8(request.caption),
                   screen.DialogToUtf8(request.text, request.fontCharset), buttons, captions);
    }

    int MessageBox(const std::string& text, const std::string& caption, int flags) override {
        int icon = flags & 0xF0;
        const char* kind = icon == vel::MB_ICONERROR ? "error" : icon == vel::MB_ICONWARNING ? "warning"
                           : icon == vel::MB_ICONQUESTION ? "confirmation" : icon == vel::MB_ICONINFORMATION ? "information" : "custom";
        int kindButtons = flags & 0x0F;
        std::vector<std::pair<std::string, int>> buttons;
        if (kindButtons == vel::MB_YESNO || kindButtons == vel::MB_YESNOCANCEL) buttons = {{"yes", vel::mrYes}, {"no", vel::mrNo}};
        else buttons = {{"ok", vel::mrOk}};
        if (kindButtons == vel::MB_YESNOCANCEL || kindButtons == vel::MB_OKCANCEL) buttons.push_back({"cancel", vel::mrCancel});
        // A message box is the machine's own window.
        return Ask(kind, vel::AnsiToUtf8(caption), vel::AnsiToUtf8(text), buttons);
    }

    bool WaitForInput(vel::TCustomForm& form) override {
        modal_.push_back(form.Handle());
        bool more = ScriptPlayer::WaitForInput(form);
        modal_.pop_back();
        return more;
    }

    // "popup MENU" opens a menu the form names; anything else is a file the person opens.
    void ShellOpen(const std::string& target, const std::string& parameters) override {
        if (target == "popup") {
            popup_ = vel::AnsiToUtf8(parameters);
            return;
        }
        ScriptPlayer::ShellOpen(target, parameters);
        // A web page (the web report site's) opens in a new tab as it is; no other scheme is
        // handed to the browser.
        if (IsWebAddress(target)) {
            // The link the browser follows carries a pass; the one the person reads is the report's.
            std::string url = vel::AnsiToUtf8(ReportLinkWithPass(target, reportPass_));
            opened_ = "{\"url\":" + JsonString(url) + ",\"name\":" + JsonString(vel::AnsiToUtf8(target)) + "}";
            return;
        }
        // The path names the file in the bytes the module has; only its shown name is UTF-8.
        std::error_code ec;
        const std::string& path = target;
        if (!std::filesystem::is_regular_file(path, ec)) return;
        // The gateway serves the file under an unguessable name to this session only; the
        // browser learns the name, never the path.
        std::string token = RandomHex(24), hexPath;
        static const char digits[] = "0123456789abcdef";
        for (unsigned char ch : path) hexPath += std::string{digits[ch >> 4], digits[ch & 15]};
        Emit("{\"type\":\"open\",\"token\":\"" + token + "\",\"path\":\"" + hexPath + "\"}");
        opened_ = "{\"url\":" + JsonString("/api/open/" + token) + ",\"name\":" +
                  JsonString(vel::AnsiToUtf8(std::filesystem::path(path).filename().string())) + "}";
    }
    // How the session gets a pass to the web report site for its user.
    void SetReportPass(std::function<std::string()> pass) { reportPass_ = std::move(pass); }
    std::string TakeOpened() {
        std::string o;
        o.swap(opened_);
        return o;
    }
    std::string TakePopup() {
        std::string p;
        p.swap(popup_);
        return p;
    }

    // The host's own window (lookup table, calendar) stays up until the person answers it
    // with a "pick" or "date" line or closes it ("pick none", "date none"); other input is
    // refused meanwhile.
    void AskWindow(const std::string& window, HostAnswers& answers) {
        std::string saved = window_;
        window_ = window;
        std::string line;
        while (std::getline(script_, line)) {
            std::istringstream in(line);
            std::string cmd, rest;
            in >> cmd;
            std::getline(in, rest);
            size_t b = rest.find_first_not_of(' ');
            rest = b == std::string::npos ? "" : rest.substr(b);
            bool lookup = window.find("\"type\":\"lookup\"") != std::string::npos;
            if (lookup && cmd == "pick") {
                try {
                    if (rest != "none") answers.picks.push_back(vel::ParseJson(rest));
                    break;
                } catch (const std::exception& e) {
                    refused_ = std::string("not a pick: ") + e.what();
                    continue;
                }
            }
            if (!lookup && cmd == "date") {
                if (rest.size() == 8 && rest.find_first_not_of("0123456789") == std::string::npos) {
                    answers.dates.push_back(rest);
                    break;
                }
                if (rest == "none") break;
                refused_ = "not a date: " + rest;
                continue;
            }
            refused_ = lookup ? "pick from the lookup window first" : "pick a date first";
        }
        window_ = saved;
    }
    const std::string& Window() const { return window_; }

    vel::TCustomForm* ShownForm(vel::HWND mainForm) const {
        for (auto it = modal_.rbegin(); it != modal_.rend(); ++it)
            if (auto* form = dynamic_cast<vel::TCustomForm*>(vel::FindControl(*it))) return form;
        return dynamic_cast<vel::TCustomForm*>(vel::FindControl(mainForm));
    }
    const std::string& Dialog() const { return dialog_; }

private:
    // Shows the dialog with the next state and waits for an "answer" line naming one of its
    // buttons; anything else is refused while the dialog is up. No more input: cancel.
    int Ask(const std::string& kind, const std::string& captionUtf8, const std::string& textUtf8,
            const std::vector<std::pair<std::string, int>>& buttons, const std::vector<std::string>& captionsUtf8 = {}) {
        std::string saved = dialog_;
        dialog_ = "{\"kind\":" + JsonString(kind) + ",\"caption\":" + JsonString(captionUtf8) +
                  ",\"text\":" + JsonString(textUtf8) + ",\"buttons\":[";
        for (size_t i = 0; i < buttons.size(); ++i) dialog_ += (i ? "," : "") + JsonString(buttons[i].first);
        dialog_ += "]";
        // The captions the caller gave its buttons, in button order.
        if (!captionsUtf8.empty()) {
            dialog_ += ",\"captions\":[";
            for (size_t i = 0; i < captionsUtf8.size(); ++i) dialog_ += (i ? "," : "") + JsonString(captionsUtf8[i]);
            dialog_ += "]";
        }
        dialog_ += "}";
        int result = vel::mrCancel;
        std::string line;
        while (std::getline(script_, line)) {
            std::istringstream in(line);
            std::string cmd, name;
            in >> cmd >> name;
            bool found = false;
            for (const auto& [n, r] : buttons)
                if (cmd == "answer" && name == n) {
                    result = r;
                    found = true;
                }
            if (found) break;
            refused_ = "answer the dialog first";
        }
        dialog_ = saved;
        return result;
    }

public:
    std::string TakeRefusal() {
        std::string r;
        r.swap(refused_);
        return r;
    }

private:
    std::istream& script_;
    std::vector<vel::HWND> modal_;
    std::string dialog_;
    std::string window_;
    std::string popup_;
    std::string opened_;
    std::function<std::string()> reportPass_;
    std::string refused_;
};

// "page pcMain 2": the page control's tab, clicked as a person would, so its checks run.
bool PageLine(const std::string& line, vel::TCustomForm* form, std::ostream& log) {
    std::istringstream in(line);
    std::string cmd, name;
    int index = -1;
    in >> cmd >> name >> index;
    if (cmd != "page") return false;
    auto* pages = form ? dynamic_cast<vel::TPageControl*>(form->FindComponent(name)) : nullptr;
    if (!pages || index < 0 || index >= pages->PageCount()) {
        log << "error: no page " << index << " in " << name << std::endl;
        return true;
    }
    vel::TTabSheet* sheet = pages->Pages(index);
    vel::Application().PostCallback([pages, sheet] {
        if (sheet->TabIndex() >= 0) pages->ClickTab(sheet->TabIndex());
    });
    vel::Application().ProcessMessages();
    return true;
}

std::string LogJson(std::ostringstream& log) {
    std::istringstream lines(log.str());
    log.str("");
    log.clear();
    std::string out = "[", line;
    bool first = true;
    while (std::getline(lines, line)) {
        out += (first ? "" : ",") + JsonString(line);
        first = false;
    }
    return out + "]";
}

}  // namespace

int RunSession(const std::vector<std::string>& args) {
    std::string user, company = "DEMO", db = "DEMO", server, module;
    bool ticketOnInput = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--ticket-on-input")
            ticketOnInput = true;
        else if ((a == "--user" || a == "--company" || a == "--db" || a == "--server") && i + 1 < args.size())
            (a == "--user" ? user : a == "--company" ? company : a == "--db" ? db : server) = args[++i];
        else if (module.empty())
            module = a;
        else
            return 2;
    }
    size_t colon = server.rfind(':');
    if (module.empty() || user.empty() || colon == std::string::npos) return 2;

    auto setup = ClientSetup::Prepare(server);
    // The password (or with --ticket-on-input a sign-in's ticket) is the first line of the
    // input: unlike the environment or the arguments, no other process can read it there.
    std::string secret;
    std::getline(std::cin, secret);
    if (ticketOnInput) vel::net::SetServerCredential(user, "", secret);
    else vel::net::SetServerCredential(user, secret);
    std::fill(secret.begin(), secret.end(), '\0');
    UseConfiguredAuthority();
    // The password is checked here, once: a refused sign-in ends the session before any form.
    try {
        vel::net::TSocketConnection check;
        check.Address = server.substr(0, colon);
        check.Port = std::stoi(server.substr(colon + 1));
        check.ServerName = vel::remote::kReportCounterClass;
        check.TimeoutMs = 15000;
        check.Connect();
        check.Disconnect();
    } catch (const std::exception& e) {
        Emit("{\"type\":\"signin\",\"ok\":false,\"error\":" + JsonString(e.what()) + "}");
        return 1;
    }
    Emit("{\"type\":\"signin\",\"ok\":true}");

    std::ostringstream log;
    HostAnswers answers;
    answers.out = &log;
    vel::HWND mainForm = 0;
    SessionPlayer* playerRef = nullptr;
    long seq = 0;
    GatewayLines lines(
        [&] {
            vel::TCustomForm* form = playerRef ? playerRef->ShownForm(mainForm) : nullptr;
            if (playerRef)
                if (std::string r = playerRef->TakeRefusal(); !r.empty()) log << "error: " << r << std::endl;
            std::string dialog = playerRef && !playerRef->Dialog().empty() ? playerRef->Dialog() : "null";
            std::string window = playerRef && !playerRef->Window().empty() ? playerRef->Window() : "null";
            std::string popup = playerRef ? playerRef->TakePopup() : "";
            std::string opened = playerRef ? playerRef->TakeOpened() : "";
            Emit("{\"type\":\"state\",\"seq\":" + std::to_string(++seq) + ",\"form\":" +
                 (form ? FormTreeJson(*form, answers.screen) : std::string("null")) + ",\"dialog\":" + dialog + ",\"window\":" + window +
                 ",\"popup\":" + (popup.empty() ? std::string("null") : JsonString(popup)) +
                 ",\"open\":" + (opened.empty() ? std::string("null") : opened) + ",\"log\":" + LogJson(log) + "}");
        },
        [&](const std::string& line) {
            // A pick or a date answers the host's window that is up; queued ahead of one, it
            // would answer a later window the person has not seen.
            if ((line.rfind("pick", 0) == 0 || line.rfind("date", 0) == 0) && playerRef && playerRef->Window().empty()) {
                log << "error: no lookup window or calendar is open" << std::endl;
                return true;
            }
            // Behind a message dialog or the host's window the form takes no input.
            if (line.rfind("page", 0) == 0 && playerRef && (!playerRef->Dialog().empty() || !playerRef->Window().empty())) {
                log << "error: answer the dialog first" << std::endl;
                return true;
            }
            return PageLine(line, playerRef ? playerRef->ShownForm(mainForm) : nullptr, log);
        });
    std::istream script(&lines);
    SessionPlayer player(script, log, answers);
    playerRef = &player;
    answers.ask = [&](const std::string& window) { player.AskWindow(window, answers); };
    vel::SetPresenter(&player);
    vel::Application().OnException = [&log](const std::exception& e) { log << "exception " << e.what() << std::endl; };
    LoadedModule loaded(module);
    std::unique_ptr<TDLLBaseController> controller(loaded.NewController());
    auto link = std::make_shared<ServerLink>();
    player.SetReportPass([link, user] { return link->Call("ReportPass", {vel::Variant(vel::Utf8ToAnsi(user))}).ToString(); });
    controller->HostApp = vel::Variant(std::make_shared<HostApplication>(&answers, link));
    controller->OnNotify = [&log](int32_t code, TDLLBaseController*) { log << "notify " << code << std::endl; };
    vel::Variant params = vel::Variant::Of({vel::Variant(vel::Utf8ToAnsi(user)), vel::Variant(vel::Utf8ToAnsi(company)),
                                            vel::Variant(vel::Utf8ToAnsi(db)), vel::Variant(0), vel::Variant()});
    int32_t rc = controller->Initialize(params);
    log << "initialize " << rc << std::endl;
    vel::Application().ProcessMessages();
    if (!controller->FormIsNil()) {
        mainForm = controller->GetHandle();
        player.SetMainForm(mainForm);
        player.SetPush([&controller](const vel::Variant& payload) { return controller->HostCommand(5, 0, payload); });
        controller->SetVisible(1);
        vel::Application().ProcessMessages();
    }
    player.Run();
    controller->FreeForm();
    vel::Application().ProcessMessages();
    controller.reset();
    vel::SetPresenter(nullptr);
    return 0;
}

}  // namespace velhost
