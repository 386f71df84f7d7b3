// velserver: the application server. Prints the address it listens on as its first line (and
// the web report site's, when configured, as its second),
// serves and runs the submitted jobs until SIGTERM or SIGINT, then closes every connection,
// stops the job workers and exits 0.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <unistd.h>
#include <thread>

#include "suite/server/job_runner.h"
#include "suite/server/server_config.h"
#include "suite/server/test_clock.h"
#include "suite/server/tls.h"
#include "suite/server/web_report_site.h"

int main(int argc, char** argv) {
    using namespace velserver;
    std::vector<std::string> args(argv + 1, argv + argc);
    ServerConfig config;
    try {
        bool help = false;
        config = ParseServerArgs(args, help);
        if (help) {
            std::cout << kServerUsage;
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "velserver: " << e.what() << "\n" << kServerUsage;
        return 2;
    }

    // Signals go to one waiting thread, never interrupt the workers.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        if (TestClockNow() > 0) std::fprintf(stderr, "velserver: running on the test clock VEL_SERVER_NOW\n");
        auto store = std::make_shared<ServerStore>(config.database);
        store->SetUserQuota(config.quota);
        TcpServer server(store, config.options);
        int port = server.Listen();
        std::unique_ptr<WebReportSite> site;
        int sitePort = 0;
        if (config.webReport.Enabled()) {
            site = std::make_unique<WebReportSite>(store, config.webReport);
            sitePort = site->Listen();
        }
        JobRunner jobs(store);
        jobs.SetTimeLimit(config.options.jobTimeoutSeconds);
        jobs.Start();
        std::printf("velserver listening on %s:%d\n", config.options.address.c_str(), port);
        if (site) {
            site->Start();
            std::printf("velserver web report site on http://%s:%d\n", config.webReport.address.c_str(), sitePort);
            if (!IsLoopbackAddress(config.webReport.address))
                std::fprintf(stderr,
                             "velserver: the web report site on %s is reachable from other machines; its sign-ins and "
                             "reports travel in clear text\n",
                             config.webReport.address.c_str());
        }
        std::fflush(stdout);
        if (config.stopWithInput) {
            // Ends with the parent: its end of the pipe closes when it exits, even by SIGKILL.
            std::thread([] {
                char buffer[256];
                while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
                }
                kill(getpid(), SIGTERM);
            }).detach();
        }
        std::thread waiter([&server, stopSignals] {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            server.Stop();
        });
        server.Run();
        // Run also ends when listening fails; make sure the waiter can finish.
        if (waiter.joinable()) {
            pthread_kill(waiter.native_handle(), SIGTERM);
            waiter.join();
        }
        if (site) site->Stop();
        jobs.Stop();
        std::fprintf(stderr, "velserver stopped\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velserver: %s\n", e.what());
        return 1;
    }
    return 0;
}
