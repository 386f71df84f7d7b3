#pragma once
// The report-counter object "ReportCounterS.dmReportCounter": one per client connection
// (or per local-mode creation), over the shared store. It remembers the connection's last
// error (ErrorDescript) and which user's and program's schemes the provider "pvdConSave"
// serves (LoadTable).
//
// Operations and answers:
//   SQLType                          -> 1 (SQLite)
//   GetPower([db, user, program, ""]) -> [program, "f1,..,f6", text, text, text, [n, v1..vn]]
//   Request(params)                  -> job reference; the parameter set is stored and queued
//   Request1(params, computer)       -> job reference; stored as a logged client run
//   JobList(user)                    -> rows [ref, program, user, mode, status, submitted,
//                                       run at, started, finished, error, outputs]; "" = all users
//   JobStatus(ref)                   -> one such row; raises for an unknown job
//   JobOutput(ref, format)           -> a done job's "csv" or "html" output as a wide text
//   ErrorDescript                    -> last error text of this object
//   UpdateStatus1(ref, texts, when)  -> empty; raises for an unknown job
//   InsertConTable([name, user, date, program, props, values, replace]) -> "" or the reason
//   LoadTable([user, program])       -> ""; scopes "pvdConSave"
//   DeleteConTable([name, user, program])               -> "" or the reason
//   ChangeConName([old, user, program], [new, user, program]) -> "" or the reason
//   ProviderGetRecords(provider)     -> [field names, rows]
//   GetMessageText(type, number)     -> message text; raises for an unknown message
//   GetSysInfo(companyId)            -> 2-D array, row 0 names, row 1 values
//   QueryData / CheckValue(table, key, db, keyValues, result) -> found; both fill result
//   LookupData(kind, variant, typed[, params]) -> rows of a master table for the lookup window
//   SelectRows(table, columns, names, values)  -> rows of named columns where names = values
//   GetPhrase(user)                  -> the user's phrases, one per line
//   NextCounter(name)                -> next integer of the counter
//   PeriodicJob(ref[, count])        -> a periodic job: its rule in words, next runs, runs made
//   PausePeriodicJob / ResumePeriodicJob / CancelPeriodicJob(ref, user) -> ""; the owner only
//   ReportPass(user)                 -> a single-use pass to the web report site; own user only
//   PreviewReport(run, values)       -> [[format, text], ...]: a run's report, not queued
// Texts go out as byte texts in the data code page (936); wide texts coming in are
// converted to it.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/automation/dispatch.h"
#include "suite/server/auth.h"
#include "suite/server/job_params.h"
#include "suite/server/server_store.h"

namespace velserver {

inline constexpr const char* kReportCounterClass = "ReportCounterS.dmReportCounter";
inline constexpr const char* kSchemeProviderName = "pvdConSave";

class ReportCounter : public vel::DispatchObject {
public:
    // `who`: the connection's signed-in user, whose own schemes and jobs are all it reaches
    // (an administrator reaches every user's); none in local mode, where the database file's
    // permissions are the guard.
    explicit ReportCounter(std::shared_ptr<ServerStore> store, std::optional<Identity> who = std::nullopt);

    // Records a failure as this object's last error before it reaches the caller.
    vel::Variant Invoke(const std::string& name, vel::InvokeKind kind, std::vector<vel::Variant>& args) override;

    const std::string& LastError() const { return lastError_; }

    // What bounds a report this object runs on the spot (PreviewReport) as it bounds the
    // server's jobs: the server's stop flag (none: never told to stop) and the job time limit.
    void SetRunLimit(const std::atomic<bool>* stop, double seconds) {
        runStop_ = stop;
        runSeconds_ = seconds;
    }

protected:
    std::string ClassName() const override { return kReportCounterClass; }

private:
    // An operation that answers its failure as text also records it.
    vel::Variant Answer(const std::string& error);
    vel::Variant SubmitJob(const char* kind, const vel::Variant& params, const std::string& computer);
    // Whether the signed-in user may act for `user`; Own raises the refusal when not.
    bool MayActFor(const std::string& user) const;
    void RequireOwn(const std::string& user) const;
    std::string RefusalFor(const std::string& user) const;
    // The job, when it exists and is the signed-in user's to see; else raises "does not exist".
    JobRecord OwnJob(const std::string& reference);
    void AddPeriodicJobMethods();  // periodic_operations.cpp
    void AddReportPreviewMethods();  // report_preview.cpp

    std::shared_ptr<ServerStore> store_;
    std::optional<Identity> who_;
    std::string lastError_;
    const std::atomic<bool>* runStop_ = nullptr;
    double runSeconds_ = kDefaultJobTimeoutSeconds;
    bool schemesScoped_ = false;
    std::string scopeUser_;
    std::string scopeProgram_;
};

}  // namespace velserver
