// The remote operations on periodic jobs: what a job will do and has done, and its owner's
// pause, resume and cancel.
#include "platform/net/wire.h"
#include "suite/server/data_text.h"
#include "suite/server/job_params.h"
#include "suite/server/periodic_schedule.h"
#include "suite/server/report_counter.h"

namespace velserver {

using vel::Variant;

namespace {

constexpr int kMaxNextRuns = 1000;

Variant DateOrEmpty(double value) { return value > 0 ? Variant::FromDate(value) : Variant(); }

// The next `count` run times from the job's next occurrence, within its range.
Variant NextRuns(const PeriodicJobRecord& r, const PeriodPlan& plan, int count, double now) {
    std::vector<double> times;
    bool making = r.job.status == kJobPeriodic, paused = r.job.status == kJobPaused;
    for (long long i = r.nextIndex; (making || paused) && static_cast<int>(times.size()) < count; ++i) {
        double t = RunTimeOf(plan, i);
        if (t <= 0) break;
        // A paused job makes no runs for the past when it resumes.
        if (paused && t < now) continue;
        if (!WithinRange(plan, t, r.runsMade + static_cast<int>(times.size()))) break;
        times.push_back(t);
    }
    Variant out = Variant::Array(0, static_cast<int>(times.size()) - 1);
    for (size_t i = 0; i < times.size(); ++i) out[static_cast<int>(i)] = Variant::FromDate(times[i]);
    return out;
}

}  // namespace

void ReportCounter::AddPeriodicJobMethods() {
    // [reference, user, status, rule in words, next run, [next run times], [[run reference,
    // run at, status, error], ...]]
    AddMethod("PeriodicJob", [this](std::vector<Variant>& args) {
        if (args.empty()) throw vel::Exception("PeriodicJob expects a job reference");
        std::string reference = DataText(args[0]);
        int count = args.size() < 2 || args[1].IsEmpty() ? 1 : args[1].ToInt();
        if (count < 0 || count > kMaxNextRuns)
            throw vel::Exception("PeriodicJob lists 0 to " + std::to_string(kMaxNextRuns) + " next runs");
        OwnJob(reference);  // another user's job does not exist for this caller
        auto r = store_->GetPeriodicJob(reference);
        if (!r) throw vel::Exception("Job " + reference + " is not a periodic job");
        PeriodPlan plan = ReadPeriodPlan(vel::net::DecodeVariant(r->job.parameters));
        Variant next = NextRuns(*r, plan, count, NowDateValue());
        Variant runs = Variant::Array(0, static_cast<int>(r->runs.size()) - 1);
        for (size_t i = 0; i < r->runs.size(); ++i) {
            const PeriodicRun& run = r->runs[i];
            runs[static_cast<int>(i)] = Variant::Of({Variant(run.reference), DateOrEmpty(run.runAt),
                                                     Variant(run.status), Variant(run.error)});
        }
        Variant nextRun = r->job.status == kJobPeriodic ? DateOrEmpty(r->nextRun) : Variant();
        return Variant::Of({Variant(r->job.reference), Variant(r->job.user), Variant(r->job.status),
                            Variant(DescribePlan(plan)), nextRun, next, runs});
    });

    auto change = [this](const char* operation, PeriodicAction action) {
        AddMethod(operation, [this, operation, action](std::vector<Variant>& args) {
            if (args.size() < 2) throw vel::Exception(std::string(operation) + " expects a job reference and a user");
            // The user named must be the signed-in one (an administrator may act for anyone),
            // and the job that user's.
            RequireOwn(DataText(args[1]));
            OwnJob(DataText(args[0]));
            std::string error = store_->ChangePeriodicJob(DataText(args[0]), DataText(args[1]), action, NowDateValue());
            if (!error.empty()) throw vel::Exception(error);
            return Variant(std::string());
        });
    };
    change("PausePeriodicJob", PeriodicAction::Pause);
    change("ResumePeriodicJob", PeriodicAction::Resume);
    change("CancelPeriodicJob", PeriodicAction::Cancel);
}

}  // namespace velserver
