#pragma once
// The application server's data: one SQLite database holding the demo company's master
// tables, messages, system settings, rights, condition schemes, the job queue and the jobs'
// outputs.
//
// Texts: every text in the database is a byte text in the data code page, 936, as the
// clients send and expect them: scheme fields are kept byte for byte as they arrive, and the
// seeded demo data (authored in UTF-8) is converted once when it is written. The store's
// answers are therefore 936 bytes too. Job outputs are documents and stored as UTF-8.
//
// Every statement is parameterised; table and column names only ever come from the fixed
// query list in the store, never from a caller. One connection serves all threads, guarded
// by a mutex; writes commit durably (WAL, synchronous FULL).
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/variant/variant.h"

struct sqlite3;

namespace velserver {

struct SchemeRecord {
    std::string name;        // NCONDITION
    std::string creator;     // CREATOR
    std::string program;     // PROGRAMME
    std::string properties;  // SCONDITION
    std::string values;      // VCONDITION
    std::string createDate;  // CREATE_DATE, yyyymmdd
};

// Job states. A job the server runs goes queued -> running -> done or failed, once; a
// Request1 job is a run the client performs itself and stays logged.
inline constexpr const char* kJobQueued = "queued";
inline constexpr const char* kJobRunning = "running";
inline constexpr const char* kJobDone = "done";
inline constexpr const char* kJobFailed = "failed";
inline constexpr const char* kJobLogged = "logged";
// A periodic job's own row is never run; each of its runs is a job of its own. Its state:
// periodic (making runs), paused, cancelled, ended (past its range); failed when its
// schedule cannot be read.
inline constexpr const char* kJobPeriodic = "periodic";
inline constexpr const char* kJobPaused = "paused";
inline constexpr const char* kJobCancelled = "cancelled";
inline constexpr const char* kJobEnded = "ended";

struct JobRecord {
    std::string reference;
    std::string kind;          // "Request" or "Request1"
    std::string computer;      // Request1's computer name
    std::string parameters;    // the encoded parameter set (not filled by ListJobs)
    std::string status;        // one of the job states above
    std::string messages;      // accumulated message texts from UpdateStatus1
    double statusTime = 0;     // date-time of the last UpdateStatus1
    std::string user;          // from the parameter set
    std::string program;
    int mode = 0;              // 0 queue, 1 real time, 2 at a given time
    double runAt = 0;          // not started before this date-time
    double submitted = 0;
    double started = 0;
    double finished = 0;
    std::string error;         // why a failed job failed
    std::string outputs;       // formats produced, comma-separated ("csv,html")
    long long rows = -1;       // rows the report of a done job holds; -1 when not counted
};

// A user of the server (table VelMA, which the recipients lookup reads too). The password
// is kept as an Argon2id hash; role "user" sees its own schemes and jobs, "admin" every one.
inline constexpr const char* kRoleUser = "user";
inline constexpr const char* kRoleAdmin = "admin";

struct UserRecord {
    std::string id;            // MA001
    std::string name;          // MA002
    std::string role = kRoleUser;
    std::string passwordHash;  // crypto_pwhash_str form; empty: cannot sign in
    bool disabled = false;
};

// One item in one warehouse at a month's end: the ledger summed up to and including the
// month, and the standard unit cost in force then.
struct LedgerBalance {
    std::string item;
    std::string itemName;
    std::string warehouse;
    std::string warehouseName;
    double quantity = 0;
    double amount = 0;
    bool movedInMonth = false;
    bool hasStandard = false;
    double standardCost = 0;
};

// One run made for a periodic job.
struct PeriodicRun {
    int index = 0;           // the rule's occurrence (0 = the first)
    std::string reference;   // the run's own job
    double runAt = 0;
    std::string status;
    std::string error;
};

struct PeriodicJobRecord {
    JobRecord job;           // the periodic job's own row, with its parameters
    long long nextIndex = 0;
    double nextRun = 0;      // 0 when no further run will be made
    int runsMade = 0;
    std::vector<PeriodicRun> runs;
};

enum class PeriodicAction { Pause, Resume, Cancel };

// What one user may keep on the server; 0 leaves that side unbounded. Bytes: every text of the
// user's schemes and jobs (parameter set, computer name, status messages, error, outputs) as
// stored, plus kQuotaRowBytes for each row. Pending jobs: those not finished (queued, running,
// and periodic jobs making runs or paused). The data's owner is charged, whoever writes it.
inline constexpr long long kQuotaRowBytes = 256;
inline constexpr long long kDefaultQuotaBytes = 64ll << 20;
inline constexpr long long kDefaultPendingJobs = 200;

struct UserQuota {
    long long bytes = 0;
    long long pendingJobs = 0;
};

struct UserUsage {
    long long bytes = 0;
    long long pendingJobs = 0;
};

// Which jobs a worker takes: the queue in order of arrival, or the prompt ones (real time,
// and those at a given time once that time has come).
enum class JobLane { Queue, Prompt };

class ServerStore {
public:
    static constexpr int kSchemaVersion = 9;

    // Opens (creating when needed) the database at path (":memory:" for a private one),
    // brings its schema up to date and seeds the demo company into a new database.
    explicit ServerStore(const std::string& path);
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    int SchemaVersion();

    // The bound on each user's data (storage_quota.cpp); none until set. A write that would
    // take a user past it is refused with the reason and leaves nothing behind; writes that
    // shrink or free (deleting, replacing by less) always pass. Runs of periodic jobs and the
    // outputs of jobs the server runs are made whatever the quota: they count once stored.
    void SetUserQuota(const UserQuota& quota);
    UserUsage Usage(const std::string& user);

    // Schemes. Each answers the empty text on success, otherwise the reason.
    std::string InsertScheme(const SchemeRecord& scheme, bool replace);
    std::vector<SchemeRecord> LoadSchemes(const std::string& creator, const std::string& program);
    std::string DeleteScheme(const std::string& name, const std::string& creator, const std::string& program);
    std::string RenameScheme(const std::string& oldName, const std::string& newName, const std::string& creator,
                             const std::string& program);

    // Jobs. AddJob answers the new job's unique reference; a "Request" job is queued for the
    // server to run, any other kind is only logged. Past the user's quota it raises the reason. The job listener, if set, hears of every
    // queued job after it is committed.
    std::string AddJob(const std::string& kind, const std::string& parameters, const std::string& computer);
    void SetJobListener(std::function<void()> listener);
    std::optional<JobRecord> GetJob(const std::string& reference);
    // Records a client's status messages; the run state is not touched. False when there is no
    // such job; raises when the longer messages would take the job's user past the quota.
    bool UpdateJobStatus(const std::string& reference, const std::string& messages, double when);
    int JobCount();
    // Jobs of one user (all users for the empty text), oldest first, without their parameters.
    std::vector<JobRecord> ListJobs(const std::string& user);

    // Running jobs. ClaimJob marks the lane's next job running (atomically, so no job is run
    // twice, even by two servers on one database) and answers it with its parameters.
    std::optional<JobRecord> ClaimJob(JobLane lane, double now);
    // The earliest start time of a waiting timed job; 0 when there is none.
    double NextTimedStart();
    // Stores the outputs (format, body) and the report's row count and marks the job done, in
    // one transaction.
    void FinishJob(const std::string& reference, const std::vector<std::pair<std::string, std::string>>& outputs,
                   long long rows, double now);
    void FailJob(const std::string& reference, const std::string& error, double now);
    // Jobs left running by a server that stopped during their run become failed with the
    // given reason; answers how many.
    int FailInterruptedJobs(const std::string& reason, double now);
    std::optional<std::string> GetJobOutput(const std::string& reference, const std::string& format);

    // Periodic jobs (periodic_store.cpp). Makes the next run of each periodic job that is due
    // by now, in order, each in one transaction with the advance of its job, so a run is made
    // once even with several workers or servers; runs missed while no server ran are made
    // too, a batch per call. Answers how many runs were made. Each run is a timed job due at
    // its run time.
    int MakeDuePeriodicRuns(double now);
    // The earliest next run of a periodic job that makes runs; 0 when there is none.
    double NextPeriodicRun();
    std::optional<PeriodicJobRecord> GetPeriodicJob(const std::string& reference);
    // Pause, resume or cancel a periodic job of that user: "" done, else the reason. A
    // resumed job makes no runs for the time it was paused.
    std::string ChangePeriodicJob(const std::string& reference, const std::string& user, PeriodicAction action,
                                  double now);

    // Report data: every item and warehouse with ledger rows up to the month (yyyymm), ordered
    // by item and warehouse. Names are empty for unknown items or warehouses.
    std::vector<LedgerBalance> MonthEndBalances(const std::string& yearMonth);

    // Rights of a user for a program: [program, "f1,...,f6", text, text, text, counted array];
    // the row of user "*" applies when the user has none. Raises when neither exists.
    vel::Variant GetPower(const std::string& companyDb, const std::string& user, const std::string& program);

    // Message text by type letter and number.
    std::optional<std::string> GetMessage(const std::string& type, const std::string& id);
    // All settings of a company (name, value), the defaults where it has no own value.
    std::vector<std::pair<std::string, std::string>> GetSysInfo(const std::string& companyId);
    // A validation query: table and query key pick one of a fixed list of lookups; the key
    // values fill its parameters. Answers the row's columns (texts) or nothing. An unknown
    // table or key, or the wrong number of key values, raises.
    std::optional<std::vector<std::string>> QueryRow(const std::string& table, const std::string& key,
                                                     const std::vector<std::string>& keyValues);
    // Rows of a master table for the lookup window: kind (table) and variant pick one of a
    // fixed list of lookups; the typed text matches the start of the code or any part of the
    // name (as plain text, no wildcards); `params` fill the lookup's own conditions. At most
    // kMaxLookupRows rows, ordered by code. An unknown kind or variant raises.
    static constexpr int kMaxLookupRows = 500;
    std::vector<std::vector<std::string>> LookupRows(const std::string& kind, const std::string& variant,
                                                     const std::string& typed, const std::vector<std::string>& params);
    // The named columns of the rows of a readable table whose named columns equal the values.
    // Table and column names are checked against the schema and a fixed list of readable
    // tables; values are bound. Anything else raises.
    std::vector<std::vector<std::string>> SelectRows(const std::string& table, const std::vector<std::string>& columns,
                                                     const std::vector<std::pair<std::string, std::string>>& conditions);
    // The user's phrases (the "*" phrases for everybody come after the user's own).
    std::vector<std::string> GetPhrases(const std::string& user);
    // Next value of a named counter (created at 1).
    int NextCounter(const std::string& name);

    // Users (users.cpp). AddUser answers "" or the reason; the setters answer false for an
    // unknown user.
    std::optional<UserRecord> FindUser(const std::string& id);
    std::vector<UserRecord> ListUsers();
    std::string AddUser(const UserRecord& user);
    bool SetUserPassword(const std::string& id, const std::string& passwordHash);
    bool SetUserDisabled(const std::string& id, bool disabled);
    // Sign-in tickets, kept by digest only; a ticket of a disabled user no longer counts.
    // Storing one also drops the tickets expired by `now`.
    void StoreTicket(const std::string& digest, const std::string& user, double now, double expires);
    std::optional<std::string> TicketUser(const std::string& digest, double now);
    std::optional<double> TicketExpires(const std::string& digest);
    // Single-use passes to the web report site, kept with the tickets under a digest no ticket
    // has. Storing one drops what has expired and keeps at most `perUser` of the user's newest.
    void StoreReportPass(const std::string& digest, const std::string& user, double now, double expires, int perUser);
    // The user of an unexpired pass of an enabled user, which is gone from then on.
    std::optional<std::string> TakeReportPass(const std::string& digest, double now);
    // Ends every ticket of the user; answers how many there were.
    int RevokeTickets(const std::string& id);
    // Whether a sign-in made with (or issuing) the ticket `digest`, valid until `expires`, still
    // stands: the user is there and enabled, and the ticket was not taken back before it expired
    // (disabling, a new password and revoking all take the user's tickets back).
    bool SignInStands(const std::string& user, const std::string& digest, double expires, double now);

private:
    void Migrate();
    void Seed();
    void Exec(const char* sql);
    // Inside AddJob's transaction: schedules a periodic job, or fails it with the reason.
    void StartPeriodicJob(const std::string& reference, const std::string& parameters, double now);
    // The user's totals, with the mutex held.
    UserUsage UsageLocked(const std::string& user);
    // Inside a write's transaction, after the write: the reason to refuse it when it took the
    // user past the quota (measured against the usage `before` it), else "".
    std::string QuotaRefusal(const std::string& user, const UserUsage& before);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    UserQuota quota_;
    std::mutex listenerMutex_;
    std::function<void()> jobListener_;
};

}  // namespace velserver
