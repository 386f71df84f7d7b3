/*
 * Runs claimed jobs and drives the two worker threads that claim them. RunJob decodes a job's
 * stored parameter set, reads its environment and hands it to the cost difference report, checking
 * the limit before and after. Each worker loops: it claims a job for its lane from the store and
 * runs it through RunClaimed, or sleeps on the condition variable until Wake bumps the counter,
 * Stop sets stopping_, or the poll interval passes. The prompt lane shortens that interval to the
 * next timed or periodic start. RunClaimed records each job's end as done or failed.
 */
#include "suite/server/job_runner.h"

#include <chrono>
#include <cstdio>

#include "platform/net/wire.h"
#include "suite/server/cost_difference_report.h"
#include "suite/server/data_text.h"
#include "suite/server/job_params.h"

namespace velserver {

ReportResult RunJob(ServerStore& store, const JobRecord& job, double now, const JobLimit& limit) {
    vel::Variant params;
    try {
        params = vel::net::DecodeVariant(job.parameters);
    } catch (const std::exception& e) {
        // The decode error is rewrapped so the recorded failure says which stage broke.
        throw vel::Exception(std::string("The stored parameter set cannot be read: ") + e.what());
    }
    if (!params.IsArray() || params.DimCount() != 1)
        throw vel::Exception("The parameter set is not an array [environment settings, option texts, option values]");
    JobEnvironment env = ReadEnvironment(params);
    // A periodic job's own row is never claimed; reaching here means its schedule was lost.
    if (env.periodic) throw vel::Exception("A periodic job is run through its runs, not itself");
    // Checking before the program test lets a job claimed just as the server stops give up before
    // any report work.
    limit.Check();
    if (env.program != kCostDifferenceProgram)
        throw vel::Exception("This server has no report program " + DataToUtf8(env.program));
    ReportResult result = RunCostDifferenceReport(store, params, env, job.reference, now, limit);
    // A report that ends after its limit is spent still raises here, so it is recorded failed
    // rather than done.
    limit.Check();
    return result;
}

JobRunner::JobRunner(std::shared_ptr<ServerStore> store, double pollSeconds)
    : store_(std::move(store)), pollSeconds_(pollSeconds) {}

JobRunner::JobRunner(std::shared_ptr<ServerStore> store, double pollSeconds, bool sharedDatabase)
    : store_(std::move(store)), pollSeconds_(pollSeconds), sharedDatabase_(sharedDatabase) {}

JobRunner::~JobRunner() { Stop(); }

void JobRunner::Start() {
    if (!workers_.empty()) return;
    // With a shared database a running job may be another process's, so nothing is failed and n
    // stays 0.
    int n = sharedDatabase_ ? 0 : store_->FailInterruptedJobs(kInterruptedError, NowDateValue());
    if (n > 0) std::fprintf(stderr, "velserver: %d interrupted job(s) recorded as failed\n", n);
    stopping_ = false;
    // The listener is set before the workers exist, so a job queued meanwhile already raises
    // wakeCount_.
    store_->SetJobListener([this] { Wake(); });
    workers_.emplace_back([this] { Work(JobLane::Queue); });
    workers_.emplace_back([this] { Work(JobLane::Prompt); });
}

void JobRunner::Stop() {
    store_->SetJobListener(nullptr);
    {
        std::lock_guard lock(mutex_);
        // stopping_ is set under the mutex so a worker between testing its wait predicate and
        // blocking cannot miss the notify below.
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_)
        if (w.joinable()) w.join();
    workers_.clear();
}

void JobRunner::Wake() {
    {
        std::lock_guard lock(mutex_);
        // A counter, not a flag: each worker compares it with the value it read before looking at
        // the store, so a wake during that look still keeps it from sleeping.
        ++wakeCount_;
    }
    wake_.notify_all();
}

void JobRunner::Work(JobLane lane) {
    while (!stopping_) {
        unsigned long seen;
        {
            std::lock_guard lock(mutex_);
            // Read before querying the store, so a job queued during the query ends the coming
            // wait at once.
            seen = wakeCount_;
        }
        double wait = pollSeconds_;
        try {
            // A periodic job's due runs become timed jobs, which this lane then takes.
            if (lane == JobLane::Prompt) store_->MakeDuePeriodicRuns(NowDateValue());
            if (auto job = store_->ClaimJob(lane, NowDateValue())) {
                RunClaimed(*job);
                // After a job, look again without waiting; more may be due.
                continue;
            }
            if (lane == JobLane::Prompt) {
                // Sleep no longer than until the next timed job is due.
                double next = store_->NextTimedStart(), periodic = store_->NextPeriodicRun();
                if (periodic > 0 && (next == 0 || periodic < next)) next = periodic;
                // Date values are days, so the gap times 86400 is seconds: a job due 0.0001 days
                // ahead gives 8.64 s, cut to 1 s by the default poll; a past start gives 0.
                if (next > 0) wait = std::min(wait, std::max(0.0, (next - NowDateValue()) * 86400.0));
            }
        } catch (const std::exception& e) {
            // The database failed (e.g. busy for too long): try again after the pause.
            std::fprintf(stderr, "velserver: job worker: %s\n", e.what());
        }
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::duration<double>(wait), [&] { return stopping_ || wakeCount_ != seen; });
    }
}

void JobRunner::RunClaimed(const JobRecord& job) {
    std::string error;
    try {
        // With a shared database the limit watches neverStop_, which stays false, so Stop does not
        // interrupt the job and only waits for it to end.
        JobLimit limit(sharedDatabase_ ? neverStop_ : stopping_, timeLimit_);
        ReportResult result = RunJob(*store_, job, job.started, limit);
        // If FinishJob raises, the handlers below record the job failed instead.
        store_->FinishJob(job.reference, result.outputs, result.rows, NowDateValue());
        return;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "The job failed for an unknown reason";
    }
    if (error.empty()) error = "The job failed";
    // Errors are written in UTF-8 (they quote captions); the store keeps texts in 936.
    try {
        // If the text cannot be converted, the UTF-8 text is stored as it is.
        error = vel::Utf8ToCodePage(error, vel::kCodePageGB);
    } catch (const std::exception&) {
    }
    try {
        store_->FailJob(job.reference, error, NowDateValue());
    } catch (const std::exception& e) {
        // Left running; the next start records it as interrupted.
        std::fprintf(stderr, "velserver: cannot record the failure of %s: %s\n", job.reference.c_str(), e.what());
    }
}

}  // namespace velserver
