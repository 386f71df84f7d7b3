// ReportCounterS.so: the report-counter object in-process, for local mode. Every object
// created in the process shares one store (see LocalModeDatabase for which file).
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/automation/dispatch.h"
#include "platform/system/inifile.h"
#include "suite/server/job_runner.h"
#include "suite/server/report_counter.h"
#include "suite/server/server_config.h"
#include "suite/server/web_report_site.h"

namespace {

// The store and, in local mode, the server's job workers run inside the client's process:
// a job submitted here runs here. The runner is destroyed before the store (reverse order of
// construction) and lets a running job finish.
// The configured job time limit bounds the jobs run here and the reports run on the spot.
std::shared_ptr<velserver::ServerStore> SharedStore(double& jobTimeout) {
    static std::mutex mutex;
    static std::shared_ptr<velserver::ServerStore> store;
    static std::unique_ptr<velserver::JobRunner> runner;
    static std::unique_ptr<velserver::WebReportSite> site;
    static double timeout = velserver::kDefaultJobTimeoutSeconds;
    std::lock_guard lock(mutex);
    if (!store) {
        // A bad limit is no reason to keep the user from the data: it is said, and the
        // default holds.
        try {
            timeout = velserver::LocalModeJobTimeout();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velserver: %s; the job time limit stays %g seconds\n", e.what(), timeout);
        }
        store = std::make_shared<velserver::ServerStore>(velserver::LocalModeDatabase());
        runner = std::make_unique<velserver::JobRunner>(store, 1.0, true);
        runner->SetTimeLimit(timeout);
        runner->Start();
        // The configured web report site serves while this process lives; when another
        // process on the same database already serves it, that one answers.
        if (auto options = velserver::LocalModeWebReport(); options.Enabled()) {
            try {
                auto s = std::make_unique<velserver::WebReportSite>(store, options);
                s->Listen();
                s->Start();
                site = std::move(s);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "velserver: no web report site in this process: %s\n", e.what());
            }
        }
    }
    jobTimeout = timeout;
    return store;
}

}  // namespace

// Leaves *out empty for another class; a store that cannot be opened raises
// vel::OleException with the reason, which reaches CreateOleObject's caller.
extern "C" __attribute__((visibility("default"))) void VelCreateObject(const char* progId, vel::DispatchPtr* out) {
    if (!progId || !out || !vel::SameText(progId, velserver::kReportCounterClass)) return;
    try {
        double jobTimeout = 0;
        auto object = std::make_shared<velserver::ReportCounter>(SharedStore(jobTimeout));
        object->SetRunLimit(nullptr, jobTimeout);
        *out = object;
    } catch (const std::exception& e) {
        throw vel::OleException(e.what());
    }
}
