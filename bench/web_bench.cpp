// The browser work center's cost over the module's own: a click (ticking "differences only"),
// also as a browser sends it (compressed answer), and OK up to the job-reference dialog, posted to `velhost web` over loopback HTTP and
// answered with the form's whole state, beside the same lines played by the script player in
// this process (the floor: no HTTP, no second process, no state to write). Both talk to one
// velserver over TCP on loopback, signed in as DS.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "module/include/dll_controller.h"
#include "platform/net/socket_signin.h"
#include "platform/ui/application.h"
#include "platform/ui/presenter.h"
#include "suite/host/client_setup.h"
#include "suite/host/host_app.h"
#include "suite/host/module_loader.h"
#include "suite/host/script_player.h"
#include "suite/host/server_link.h"
#include "tests/suite/host/web_http.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program started with its output on a pipe; its first line read; stopped with SIGTERM.
class Process {
public:
    Process(std::vector<std::string> args, const std::vector<std::string>& extraEnv) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') first_ += c;
        out_ = out[0];  // kept open: the program may write more
    }
    ~Process() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // The port at the end of the first line ("... listening on ...:PORT").
    int Port() const {
        size_t colon = first_.rfind(':');
        return colon == std::string::npos ? 0 : std::atoi(first_.c_str() + colon + 1);
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string first_;
};

struct Installation {
    std::string dir;
    std::unique_ptr<Process> server, gateway;

    Installation() {
        std::string pattern = (fs::temp_directory_path() / "velwebbench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        const std::string bin = VEL_BIN_DIR;
        server = std::make_unique<Process>(
            std::vector<std::string>{bin + "/velserver", "--address", "127.0.0.1", "--port", "0", "--db", dir + "/server.db"},
            std::vector<std::string>{});
        gateway = std::make_unique<Process>(
            std::vector<std::string>{bin + "/velhost", "web", "--listen", "127.0.0.1:0", "--server", Server()},
            std::vector<std::string>{"TMPDIR=" + dir});
    }
    ~Installation() {
        gateway.reset();
        server.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Server() const { return "localhost:" + std::to_string(server->Port()); }
};

Installation& Shared() {
    static Installation installation;
    return installation;
}

veltest::web::Browser SignedIn(benchmark::State& state) {
    veltest::web::Browser b{Shared().gateway->Port(), "", ""};
    if (!b.SignIn("DS", "demo") || b.FormState().empty()) state.SkipWithError("the gateway did not open the form");
    return b;
}

void BM_GatewayClick(benchmark::State& state) {
    veltest::web::Browser b = SignedIn(state);
    for (auto _ : state) {
        veltest::web::Reply r = b.Post("/api/input", "op=click&name=chk04");
        if (r.status != 200) state.SkipWithError("the click was not answered");
        benchmark::DoNotOptimize(r.body.size());
    }
    b.Post("/api/signout", "");
}
BENCHMARK(BM_GatewayClick)->Unit(benchmark::kMillisecond);

// The same click as a browser sends it, taking gzip, deflate and brotli: the answer comes
// compressed; "wire_bytes" is its size on the wire.
void BM_GatewayClickAsABrowser(benchmark::State& state) {
    veltest::web::Browser b = SignedIn(state);
    const std::string headers = "Cookie: " + b.cookie + "\r\nX-CSRF-Token: " + b.csrf +
                                "\r\nAccept-Encoding: gzip, deflate, br, zstd\r\n";
    size_t wire = 0;
    for (auto _ : state) {
        veltest::web::Reply r = veltest::web::Http(Shared().gateway->Port(), "POST", "/api/input", headers, "op=click&name=chk04");
        if (r.status != 200) state.SkipWithError("the click was not answered");
        wire = r.body.size();
    }
    state.counters["wire_bytes"] = static_cast<double>(wire);
    b.Post("/api/signout", "");
}
BENCHMARK(BM_GatewayClickAsABrowser)->Unit(benchmark::kMillisecond);

void BM_GatewayOkToDialog(benchmark::State& state) {
    veltest::web::Browser b = SignedIn(state);
    for (auto _ : state) {
        b.Post("/api/input", "op=type&name=ed01&text=2026/12");
        auto start = Clock::now();
        veltest::web::Reply r = b.Post("/api/input", "op=click&name=btnOk");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (r.body.find("\"dialog\":{") == std::string::npos) state.SkipWithError("no job-reference dialog");
        // The form closes after the job is submitted: a new one for the next round.
        b.Post("/api/input", "op=answer&name=ok");
        if (b.Post("/api/open", "program=QMLK07").status != 200) state.SkipWithError("the form did not open again");
    }
    b.Post("/api/signout", "");
}
BENCHMARK(BM_GatewayOkToDialog)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The floor: the module in this process, its form played by the script player.
class Floor {
public:
    Floor() : setup_(velhost::ClientSetup::Prepare(Shared().Server())), module_(std::string(VEL_BIN_DIR) + "/QMLK07C.so") {
        vel::net::SetServerCredential("DS", "demo");
        velhost::UseConfiguredAuthority();
    }
    // A new controller with its form shown.
    std::unique_ptr<TDLLBaseController> Open(velhost::HostAnswers& answers) {
        std::unique_ptr<TDLLBaseController> controller(module_.NewController());
        controller->HostApp = vel::Variant(std::make_shared<velhost::HostApplication>(&answers, std::make_shared<velhost::ServerLink>()));
        controller->Initialize(vel::Variant::Of({vel::Variant("DS"), vel::Variant("DEMO"), vel::Variant("DEMO"), vel::Variant(0), vel::Variant()}));
        vel::Application().ProcessMessages();
        controller->SetVisible(1);
        vel::Application().ProcessMessages();
        return controller;
    }

private:
    std::unique_ptr<velhost::ClientSetup> setup_;
    velhost::LoadedModule module_;
};

// The script player, noting when the first dialog was shown.
class TimedPlayer : public velhost::ScriptPlayer {
public:
    TimedPlayer(std::istream& script, std::ostream& out, velhost::HostAnswers& answers) : ScriptPlayer(script, out, answers) {}
    int MessageDialog(const vel::DialogRequest& request) override {
        if (dialogAt == Clock::time_point()) dialogAt = Clock::now();
        return ScriptPlayer::MessageDialog(request);
    }
    Clock::time_point dialogAt;
};

std::string Play(TDLLBaseController& controller, velhost::HostAnswers& answers, const std::string& lines) {
    std::istringstream script(lines);
    std::ostringstream out;
    TimedPlayer player(script, out, answers);
    vel::SetPresenter(&player);
    player.SetMainForm(controller.GetHandle());
    player.Run();
    vel::SetPresenter(nullptr);
    return out.str();
}

void BM_ScriptClick(benchmark::State& state) {
    Floor floor;
    velhost::HostAnswers answers;
    std::ostringstream sink;
    answers.out = &sink;
    auto controller = floor.Open(answers);
    // The click is played, not dropped: the box's value turns.
    Play(*controller, answers, "type ed01 2026/12\n");
    std::string before = Play(*controller, answers, "value chk04\n"), after = Play(*controller, answers, "click chk04\nvalue chk04\n");
    if (before == after || before.rfind("chk04=", 0) != 0)
        state.SkipWithError("the click did not reach the form");
    for (auto _ : state) Play(*controller, answers, "click chk04\n");
    controller->FreeForm();
    vel::Application().ProcessMessages();
}
BENCHMARK(BM_ScriptClick)->Unit(benchmark::kMillisecond);

void BM_ScriptOkToDialog(benchmark::State& state) {
    Floor floor;
    velhost::HostAnswers answers;
    std::ostringstream sink;
    answers.out = &sink;
    for (auto _ : state) {
        auto controller = floor.Open(answers);
        Play(*controller, answers, "type ed01 2026/12\n");
        std::istringstream script("click btnOk\n");
        std::ostringstream out;
        TimedPlayer player(script, out, answers);
        vel::SetPresenter(&player);
        player.SetMainForm(controller->GetHandle());
        auto start = Clock::now();
        player.Run();
        vel::SetPresenter(nullptr);
        if (player.dialogAt == Clock::time_point()) state.SkipWithError("no job-reference dialog");
        state.SetIterationTime(std::chrono::duration<double>(player.dialogAt - start).count());
        controller->FreeForm();
        vel::Application().ProcessMessages();
    }
}
BENCHMARK(BM_ScriptOkToDialog)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
