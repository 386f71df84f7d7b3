// The store's side of periodic jobs: the schedule rows, the runs made from them, and the
// owner's pause, resume and cancel.
#include <sqlite3.h>

#include <cstdio>

#include "platform/net/wire.h"
#include "platform/text/codepage.h"
#include "suite/server/job_params.h"
#include "suite/server/periodic_schedule.h"
#include "suite/server/server_store.h"
#include "suite/server/sqlite_util.h"

namespace velserver {

// NEXT_INDEX is the rule's occurrence the next run is made for, NEXT_RUN its time (0: no
// further run), RUNS how many runs were made. A run's primary key (its job and occurrence)
// keeps an occurrence from being made twice whatever else goes wrong.
extern const char* const kPeriodicJobsSchema = R"sql(
CREATE TABLE PERIODIC_JOBS (REF TEXT PRIMARY KEY, NEXT_INDEX INTEGER NOT NULL, NEXT_RUN REAL NOT NULL,
  RUNS INTEGER NOT NULL DEFAULT 0, SUBMITTED REAL NOT NULL);
CREATE TABLE PERIODIC_RUNS (PARENT TEXT NOT NULL, RUN_INDEX INTEGER NOT NULL, RUN_REF TEXT NOT NULL,
  RUN_AT REAL NOT NULL, PRIMARY KEY (PARENT, RUN_INDEX));
CREATE INDEX PERIODIC_DUE ON PERIODIC_JOBS (NEXT_RUN);
)sql";

namespace {

std::string YmdText(double value) {
    int y, s;
    unsigned m, d;
    if (!SplitDateValue(value, y, m, d, s)) return "00000000";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", y, m, d);
    return buf;
}

// Errors are written in UTF-8 (they may quote captions); the store keeps texts in 936.
std::string StoredError(const std::string& utf8) {
    try {
        return vel::Utf8ToCodePage(utf8, vel::kCodePageGB);
    } catch (const std::exception&) {
        return utf8;
    }
}

PeriodPlan PlanOf(const std::string& encoded) { return ReadPeriodPlan(vel::net::DecodeVariant(encoded)); }

}  // namespace

void ServerStore::StartPeriodicJob(const std::string& reference, const std::string& parameters, double now) {
    double first = 0;
    long long index = 0;
    std::string error;
    try {
        // Request refuses such a set before it gets here; a set stored some other way still
        // fails at once with the reason rather than at its first run.
        index = FirstRunOfJob(vel::net::DecodeVariant(parameters), now, first);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty()) {
        Stmt(db_, "UPDATE JOBS SET STATUS='failed', FINISHED=?2, ERROR=?3 WHERE REF=?1").Text(1, reference)
            .Real(2, now).Text(3, StoredError(error)).Run();
        return;
    }
    Stmt(db_, "INSERT INTO PERIODIC_JOBS (REF, NEXT_INDEX, NEXT_RUN, RUNS, SUBMITTED) VALUES (?1, ?2, ?3, 0, ?4)")
        .Text(1, reference).Int(2, index).Real(3, first).Real(4, now).Run();
    // The job's "run at" is its first run.
    Stmt(db_, "UPDATE JOBS SET RUN_AT=?2 WHERE REF=?1").Text(1, reference).Real(2, first).Run();
}

int ServerStore::MakeDuePeriodicRuns(double now) {
    // A long backlog (a server down for weeks under an hourly job) is made a batch at a
    // time, so the worker runs jobs in between rather than only making them.
    constexpr int kMaxRunsAtOnce = 50;
    int made = 0;
    while (made < kMaxRunsAtOnce) {
        std::lock_guard lock(mutex_);
        Transaction tx(db_);
        std::string parent, params, user, program;
        long long index;
        double runAt, submitted;
        int runs;
        {
            Stmt q(db_, "SELECT P.REF, P.NEXT_INDEX, P.NEXT_RUN, P.RUNS, P.SUBMITTED, J.PARAMS, J.USERID, J.PROGRAM "
                        "FROM PERIODIC_JOBS P JOIN JOBS J ON J.REF = P.REF "
                        "WHERE J.STATUS = 'periodic' AND P.NEXT_RUN > 0 AND P.NEXT_RUN <= ?1 "
                        "ORDER BY P.NEXT_RUN, P.REF LIMIT 1");
            q.Real(1, now);
            if (!q.Step()) return made;
            parent = q.Col(0);
            index = q.ColInt(1);
            runAt = q.ColReal(2);
            runs = static_cast<int>(q.ColInt(3));
            submitted = q.ColReal(4);
            params = q.Col(5);
            user = q.Col(6);
            program = q.Col(7);
        }
        PeriodPlan plan;
        std::string runParams = params, error;
        try {
            plan = PlanOf(params);
            runParams = vel::net::EncodeVariant(RunParameters(vel::net::DecodeVariant(params), runAt));
        } catch (const std::exception& e) {
            error = e.what();
        }
        // A run that cannot even be prepared is recorded failed; the next one is still made.
        Stmt(db_, "INSERT INTO JOBS (KIND, PARAMS, CREATED, STATUS, USERID, PROGRAM, MODE, RUN_AT, SUBMITTED, "
                  "FINISHED, ERROR) VALUES ('Request', ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
            .Blob(1, runParams).Text(2, YmdText(now)).Text(3, error.empty() ? kJobQueued : kJobFailed).Text(4, user)
            .Text(5, program).Int(6, kAtTime).Real(7, runAt).Real(8, now).Real(9, error.empty() ? 0 : now)
            .Text(10, StoredError(error))
            .Run();
        long long id = sqlite3_last_insert_rowid(db_);
        char ref[40];
        std::snprintf(ref, sizeof ref, "J%s-%06lld", YmdText(now).c_str(), id);
        Stmt(db_, "UPDATE JOBS SET REF=?1 WHERE ID=?2").Text(1, ref).Int(2, id).Run();
        Stmt(db_, "INSERT INTO PERIODIC_RUNS (PARENT, RUN_INDEX, RUN_REF, RUN_AT) VALUES (?1, ?2, ?3, ?4)")
            .Text(1, parent).Int(2, index).Text(3, ref).Real(4, runAt).Run();

        // The next occurrence; those already past when the job arrived are not made.
        double next = 0;
        long long nextIndex = index + 1;
        if (!plan.rule.IsEmpty()) nextIndex = FirstRunFrom(plan, index + 1, submitted, next);
        ++runs;
        if (next > 0 && !WithinRange(plan, next, runs)) next = 0;
        Stmt(db_, "UPDATE PERIODIC_JOBS SET NEXT_INDEX=?2, NEXT_RUN=?3, RUNS=?4 WHERE REF=?1 AND NEXT_INDEX=?5")
            .Text(1, parent).Int(2, nextIndex).Real(3, next).Int(4, runs).Int(5, index).Run();
        if (sqlite3_changes(db_) != 1) return made;  // rolled back: made elsewhere meanwhile
        if (next == 0)
            Stmt(db_, "UPDATE JOBS SET STATUS='ended', FINISHED=?2 WHERE REF=?1").Text(1, parent).Real(2, now).Run();
        tx.Commit();
        ++made;
    }
    return made;
}

double ServerStore::NextPeriodicRun() {
    std::lock_guard lock(mutex_);
    Stmt q(db_, "SELECT MIN(P.NEXT_RUN) FROM PERIODIC_JOBS P JOIN JOBS J ON J.REF = P.REF "
                "WHERE J.STATUS = 'periodic' AND P.NEXT_RUN > 0");
    return q.Step() ? q.ColReal(0) : 0;
}

std::optional<PeriodicJobRecord> ServerStore::GetPeriodicJob(const std::string& reference) {
    auto job = GetJob(reference);
    if (!job) return std::nullopt;
    std::lock_guard lock(mutex_);
    PeriodicJobRecord r;
    {
        Stmt q(db_, "SELECT NEXT_INDEX, NEXT_RUN, RUNS FROM PERIODIC_JOBS WHERE REF=?1");
        q.Text(1, reference);
        if (!q.Step()) return std::nullopt;
        r.nextIndex = q.ColInt(0);
        r.nextRun = q.ColReal(1);
        r.runsMade = static_cast<int>(q.ColInt(2));
    }
    r.job = std::move(*job);
    Stmt q(db_, "SELECT R.RUN_INDEX, R.RUN_REF, R.RUN_AT, IFNULL(J.STATUS, ''), IFNULL(J.ERROR, '') "
                "FROM PERIODIC_RUNS R LEFT JOIN JOBS J ON J.REF = R.RUN_REF WHERE R.PARENT=?1 ORDER BY R.RUN_INDEX");
    q.Text(1, reference);
    while (q.Step())
        r.runs.push_back({static_cast<int>(q.ColInt(0)), q.Col(1), q.ColReal(2), q.Col(3), q.Col(4)});
    return r;
}

std::string ServerStore::ChangePeriodicJob(const std::string& reference, const std::string& user,
                                           PeriodicAction action, double now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    std::string status, owner, params;
    long long index;
    int runs;
    {
        Stmt q(db_, "SELECT J.STATUS, J.USERID, J.PARAMS, P.NEXT_INDEX, P.RUNS FROM JOBS J "
                    "JOIN PERIODIC_JOBS P ON P.REF = J.REF WHERE J.REF=?1");
        q.Text(1, reference);
        if (!q.Step()) return "Job " + reference + " is not a periodic job";
        status = q.Col(0);
        owner = q.Col(1);
        params = q.Col(2);
        index = q.ColInt(3);
        runs = static_cast<int>(q.ColInt(4));
    }
    if (owner != user) return "Job " + reference + " belongs to another user";
    if (status == kJobCancelled || status == kJobEnded) return "Job " + reference + " is " + status;
    if (action == PeriodicAction::Pause) {
        if (status != kJobPeriodic) return "Job " + reference + " is " + status;
        Stmt(db_, "UPDATE JOBS SET STATUS='paused' WHERE REF=?1").Text(1, reference).Run();
    } else if (action == PeriodicAction::Resume) {
        if (status != kJobPaused) return "Job " + reference + " is " + status + ", not paused";
        // The runs that fell into the pause are not made.
        double next = 0;
        PeriodPlan plan = PlanOf(params);
        long long nextIndex = FirstRunFrom(plan, index, now, next);
        if (next > 0 && !WithinRange(plan, next, runs)) next = 0;
        Stmt(db_, "UPDATE PERIODIC_JOBS SET NEXT_INDEX=?2, NEXT_RUN=?3 WHERE REF=?1").Text(1, reference)
            .Int(2, nextIndex).Real(3, next).Run();
        Stmt(db_, "UPDATE JOBS SET STATUS=?2, FINISHED=?3 WHERE REF=?1").Text(1, reference)
            .Text(2, next > 0 ? kJobPeriodic : kJobEnded).Real(3, next > 0 ? 0 : now).Run();
    } else {
        Stmt(db_, "UPDATE PERIODIC_JOBS SET NEXT_RUN=0 WHERE REF=?1").Text(1, reference).Run();
        Stmt(db_, "UPDATE JOBS SET STATUS='cancelled', FINISHED=?2 WHERE REF=?1").Text(1, reference).Real(2, now).Run();
    }
    tx.Commit();
    return "";
}

}  // namespace velserver
