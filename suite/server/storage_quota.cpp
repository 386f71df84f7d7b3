// What each user keeps on the server, and the bound on it. A running total per user is kept
// by triggers on the tables that hold a user's data, so every write (whichever operation or
// worker makes it) moves the total in its own transaction: the total is exact after a crash
// as after a clean stop, and reading it costs one row, however much the user stores.
#include <sqlite3.h>

#include <initializer_list>
#include <string>

#include "suite/server/server_store.h"
#include "suite/server/sqlite_util.h"

namespace velserver {

namespace {

// The bytes a row takes: its texts as stored, and a fixed charge for the row and its index
// entries, so a flood of empty rows is not free.
std::string BytesOf(const char* row, std::initializer_list<const char*> columns) {
    std::string sum = "(" + std::to_string(kQuotaRowBytes);
    for (const char* c : columns) sum += std::string(" + length(CAST(") + row + "." + c + " AS BLOB))";
    return sum + ")";
}

std::string SchemeBytes(const char* row) {
    return BytesOf(row, {"NCONDITION", "CREATOR", "PROGRAMME", "SCONDITION", "VCONDITION", "CREATE_DATE"});
}

std::string JobBytes(const char* row) {
    return BytesOf(row, {"COMPUTER", "PARAMS", "MESSAGES", "ERROR", "USERID", "PROGRAM"});
}

std::string OutputBytes(const char* row) { return BytesOf(row, {"FORMAT", "BODY"}); }

// An output belongs to its job's user.
std::string OutputUser(const char* row) { return std::string("(SELECT USERID FROM JOBS WHERE REF = ") + row + ".REF)"; }

// A job not finished yet: waiting, running, or a periodic job that makes (or will again make)
// runs.
std::string JobPending(const char* row) {
    return std::string("(") + row + ".STATUS IN ('queued', 'running', 'periodic', 'paused'))";
}

std::string Add(const std::string& user, const std::string& bytes, const std::string& pending) {
    return "INSERT INTO VEL_USAGE (USERID, BYTES, PENDING) VALUES (" + user + ", " + bytes + ", " + pending +
           ") ON CONFLICT (USERID) DO UPDATE SET BYTES = BYTES + excluded.BYTES, PENDING = PENDING + excluded.PENDING;\n";
}

std::string Subtract(const std::string& user, const std::string& bytes, const std::string& pending) {
    return "UPDATE VEL_USAGE SET BYTES = BYTES - " + bytes + ", PENDING = PENDING - " + pending +
           " WHERE USERID = " + user + ";\n";
}

std::string Trigger(const std::string& name, const std::string& event, const std::string& body) {
    return "CREATE TRIGGER " + name + " AFTER " + event + " BEGIN\n" + body + "END;\n";
}

void Exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw vel::Exception("Database error: " + m);
    }
}

}  // namespace

// Schema step: the totals table, filled from the data already stored, and the triggers that
// keep it. Made anew when run again on a database whose steps were wound back.
void AddStorageUsage(sqlite3* db) {
    std::string sql = "DROP TABLE IF EXISTS VEL_USAGE;\n";
    for (const char* table : {"CONSAVE", "JOBS", "JOB_OUTPUT"})
        for (const char* event : {"INSERT", "DELETE", "UPDATE"})
            sql += std::string("DROP TRIGGER IF EXISTS ") + table + "_USAGE_" + event + ";\n";
    sql +=
        "CREATE TABLE VEL_USAGE (USERID TEXT PRIMARY KEY, BYTES INTEGER NOT NULL DEFAULT 0, "
        "PENDING INTEGER NOT NULL DEFAULT 0);\n"
        "INSERT INTO VEL_USAGE (USERID, BYTES, PENDING) SELECT USERID, SUM(B), SUM(P) FROM ("
        "SELECT C.CREATOR AS USERID, " + SchemeBytes("C") + " AS B, 0 AS P FROM CONSAVE C UNION ALL "
        "SELECT J.USERID, " + JobBytes("J") + ", " + JobPending("J") + " FROM JOBS J UNION ALL "
        "SELECT J.USERID, " + OutputBytes("O") + ", 0 FROM JOB_OUTPUT O JOIN JOBS J ON J.REF = O.REF"
        ") GROUP BY USERID;\n";
    sql += Trigger("CONSAVE_USAGE_INSERT", "INSERT ON CONSAVE", Add("NEW.CREATOR", SchemeBytes("NEW"), "0"));
    sql += Trigger("CONSAVE_USAGE_DELETE", "DELETE ON CONSAVE", Subtract("OLD.CREATOR", SchemeBytes("OLD"), "0"));
    sql += Trigger("CONSAVE_USAGE_UPDATE", "UPDATE ON CONSAVE",
                   Subtract("OLD.CREATOR", SchemeBytes("OLD"), "0") + Add("NEW.CREATOR", SchemeBytes("NEW"), "0"));
    sql += Trigger("JOBS_USAGE_INSERT", "INSERT ON JOBS", Add("NEW.USERID", JobBytes("NEW"), JobPending("NEW")));
    sql += Trigger("JOBS_USAGE_DELETE", "DELETE ON JOBS", Subtract("OLD.USERID", JobBytes("OLD"), JobPending("OLD")));
    // Only the columns counted: setting a job's reference or times moves nothing.
    sql += Trigger("JOBS_USAGE_UPDATE",
                   "UPDATE OF COMPUTER, PARAMS, MESSAGES, ERROR, USERID, PROGRAM, STATUS ON JOBS",
                   Subtract("OLD.USERID", JobBytes("OLD"), JobPending("OLD")) +
                       Add("NEW.USERID", JobBytes("NEW"), JobPending("NEW")));
    sql += Trigger("JOB_OUTPUT_USAGE_INSERT", "INSERT ON JOB_OUTPUT", Add(OutputUser("NEW"), OutputBytes("NEW"), "0"));
    sql += Trigger("JOB_OUTPUT_USAGE_DELETE", "DELETE ON JOB_OUTPUT", Subtract(OutputUser("OLD"), OutputBytes("OLD"), "0"));
    sql += Trigger("JOB_OUTPUT_USAGE_UPDATE", "UPDATE ON JOB_OUTPUT",
                   Subtract(OutputUser("OLD"), OutputBytes("OLD"), "0") + Add(OutputUser("NEW"), OutputBytes("NEW"), "0"));
    Exec(db, sql);
}

void ServerStore::SetUserQuota(const UserQuota& quota) {
    std::lock_guard lock(mutex_);
    quota_ = quota;
}

UserUsage ServerStore::Usage(const std::string& user) {
    std::lock_guard lock(mutex_);
    return UsageLocked(user);
}

UserUsage ServerStore::UsageLocked(const std::string& user) {
    Stmt q(db_, "SELECT BYTES, PENDING FROM VEL_USAGE WHERE USERID=?1");
    q.Text(1, user);
    if (!q.Step()) return {};
    return {q.ColInt(0), q.ColInt(1)};
}

std::string ServerStore::QuotaRefusal(const std::string& user, const UserUsage& before) {
    // Only what grows is held to the quota: data already over a lowered quota can still be
    // replaced by less, renamed shorter, deleted, and its jobs finish.
    UserUsage after = UsageLocked(user);
    if (quota_.bytes > 0 && after.bytes > quota_.bytes && after.bytes > before.bytes)
        return "The storage quota of user " + user + " is used up: " + std::to_string(before.bytes) +
               " bytes stored, at most " + std::to_string(quota_.bytes) + "; this needs " +
               std::to_string(after.bytes - before.bytes) + " more";
    if (quota_.pendingJobs > 0 && after.pendingJobs > quota_.pendingJobs && after.pendingJobs > before.pendingJobs)
        return "User " + user + " has " + std::to_string(before.pendingJobs) + " pending jobs, at most " +
               std::to_string(quota_.pendingJobs);
    return "";
}

}  // namespace velserver
