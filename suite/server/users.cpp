// The server's users and their sign-in tickets (ServerStore's part for them).
#include <sqlite3.h>

#include "platform/text/codepage.h"
#include "suite/server/server_store.h"
#include "suite/server/sqlite_util.h"

namespace velserver {

// The demo company's two users, with passwords everybody knows ("demo" and "admin"): the
// hashes are made once, so a new database costs no hashing.
void SeedDemoUsers(sqlite3* db) {
    struct DemoUser {
        const char* id;
        const char* name;
        const char* role;
        const char* hash;
    };
    const DemoUser users[] = {
        {"DS", "演示用户", kRoleUser,
         "$argon2id$v=19$m=65536,t=2,p=1$+C9VRDb6Zc8d4TmxBF3HFw$FIYp9iBsA7Vey5Eme+xTImNT2+v0YzIe2gQ+UCcWzcM"},
        {"ADMIN", "系统管理员", kRoleAdmin,
         "$argon2id$v=19$m=65536,t=2,p=1$KCjwB8YHbITv5hXEXxhroA$frp5aw3hdk2mCKr10WqFOZsqhlArwAZ5TaYaZhD9s/8"},
    };
    // Names are converted to the GB code page before storage, so MA002 holds code-page text rather
    // than UTF-8.
    for (const DemoUser& u : users)
        Stmt(db, "INSERT INTO VelMA (MA001, MA002, ROLE, PWHASH) VALUES (?1, ?2, ?3, ?4)")
            .Text(1, u.id).Text(2, vel::Utf8ToCodePage(u.name, vel::kCodePageGB)).Text(3, u.role).Text(4, u.hash)
            .Run();
}

namespace {

// The column indexes must follow kUserColumns' order. Any nonzero DISABLED reads as disabled.
UserRecord UserFrom(Stmt& q) {
    UserRecord u;
    u.id = q.Col(0);
    u.name = q.Col(1);
    u.role = q.Col(2);
    u.passwordHash = q.Col(3);
    u.disabled = q.ColInt(4) != 0;
    return u;
}

constexpr const char* kUserColumns = "SELECT MA001, MA002, ROLE, PWHASH, DISABLED FROM VelMA";

}  // namespace

// Returns nullopt when no row has that id.
std::optional<UserRecord> ServerStore::FindUser(const std::string& id) {
    std::lock_guard lock(mutex_);
    Stmt q(db_, (std::string(kUserColumns) + " WHERE MA001=?1").c_str());
    q.Text(1, id);
    if (!q.Step()) return std::nullopt;
    return UserFrom(q);
}

std::vector<UserRecord> ServerStore::ListUsers() {
    std::lock_guard lock(mutex_);
    Stmt q(db_, (std::string(kUserColumns) + " ORDER BY MA001").c_str());
    std::vector<UserRecord> out;
    while (q.Step()) out.push_back(UserFrom(q));
    return out;
}

// The existence check and the insert run under one lock and one transaction. A duplicate id
// returns its error text with the transaction left uncommitted, and an empty string means the user
// was added.
std::string ServerStore::AddUser(const UserRecord& u) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    {
        Stmt q(db_, "SELECT 1 FROM VelMA WHERE MA001=?1");
        q.Text(1, u.id);
        if (q.Step()) return "User " + u.id + " already exists";
    }
    Stmt(db_, "INSERT INTO VelMA (MA001, MA002, ROLE, PWHASH, DISABLED) VALUES (?1, ?2, ?3, ?4, ?5)")
        .Text(1, u.id).Text(2, u.name).Text(3, u.role).Text(4, u.passwordHash).Int(5, u.disabled ? 1 : 0)
        .Run();
    tx.Commit();
    return "";
}

bool ServerStore::SetUserPassword(const std::string& id, const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    Stmt(db_, "UPDATE VelMA SET PWHASH=?2 WHERE MA001=?1").Text(1, id).Text(2, passwordHash).Run();
    // sqlite3_changes counts the rows of the UPDATE just run, so false means there is no such
    // user, and tickets are only touched when the user was found.
    bool found = sqlite3_changes(db_) > 0;
    // A new password ends the sessions the old one opened.
    if (found) Stmt(db_, "DELETE FROM VEL_TICKETS WHERE USERID=?1").Text(1, id).Run();
    return found;
}

bool ServerStore::SetUserDisabled(const std::string& id, bool disabled) {
    std::lock_guard lock(mutex_);
    Stmt(db_, "UPDATE VelMA SET DISABLED=?2 WHERE MA001=?1").Text(1, id).Int(2, disabled ? 1 : 0).Run();
    bool found = sqlite3_changes(db_) > 0;
    // Enabling a user deletes nothing.
    if (found && disabled) Stmt(db_, "DELETE FROM VEL_TICKETS WHERE USERID=?1").Text(1, id).Run();
    return found;
}

void ServerStore::StoreTicket(const std::string& digest, const std::string& user, double now, double expires) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    // Expired tickets are swept on each store. INSERT OR REPLACE lets the same digest overwrite
    // its earlier row.
    Stmt(db_, "DELETE FROM VEL_TICKETS WHERE EXPIRES < ?1").Real(1, now).Run();
    Stmt(db_, "INSERT OR REPLACE INTO VEL_TICKETS (DIGEST, USERID, EXPIRES) VALUES (?1, ?2, ?3)")
        .Text(1, digest).Text(2, user).Real(3, expires)
        .Run();
    tx.Commit();
}

std::optional<std::string> ServerStore::TicketUser(const std::string& digest, double now) {
    std::lock_guard lock(mutex_);
    // A ticket counts only while EXPIRES is strictly after now and its user is enabled. One
    // expiring exactly at now is refused, yet it is not swept until a later store.
    Stmt q(db_, "SELECT T.USERID FROM VEL_TICKETS T JOIN VelMA U ON U.MA001 = T.USERID "
                "WHERE T.DIGEST=?1 AND T.EXPIRES > ?2 AND U.DISABLED = 0");
    q.Text(1, digest).Real(2, now);
    if (!q.Step()) return std::nullopt;
    return q.Col(0);
}

void ServerStore::StoreReportPass(const std::string& digest, const std::string& user, double now, double expires,
                                  int perUser) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    Stmt(db_, "DELETE FROM VEL_TICKETS WHERE EXPIRES < ?1").Real(1, now).Run();
    Stmt(db_, "INSERT OR REPLACE INTO VEL_TICKETS (DIGEST, USERID, EXPIRES) VALUES (?1, ?2, ?3)")
        .Text(1, digest).Text(2, user).Real(3, expires)
        .Run();
    // Keeps only the perUser latest-expiring "pass:" digests of this user. Example: with perUser 3
    // and 4 passes, the one expiring first is deleted.
    Stmt(db_, "DELETE FROM VEL_TICKETS WHERE USERID=?1 AND DIGEST LIKE 'pass:%' AND DIGEST NOT IN "
              "(SELECT DIGEST FROM VEL_TICKETS WHERE USERID=?1 AND DIGEST LIKE 'pass:%' ORDER BY EXPIRES DESC LIMIT ?2)")
        .Text(1, user).Int(2, perUser)
        .Run();
    tx.Commit();
}

std::optional<std::string> ServerStore::TakeReportPass(const std::string& digest, double now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    std::optional<std::string> user;
    {
        Stmt q(db_, "SELECT T.USERID FROM VEL_TICKETS T JOIN VelMA U ON U.MA001 = T.USERID "
                    "WHERE T.DIGEST=?1 AND T.EXPIRES > ?2 AND U.DISABLED = 0");
        q.Text(1, digest).Real(2, now);
        if (q.Step()) user = q.Col(0);
    }
    // The row is deleted whether or not it was valid, in the same transaction as the check, so a
    // pass can be taken only once.
    Stmt(db_, "DELETE FROM VEL_TICKETS WHERE DIGEST=?1").Text(1, digest).Run();
    tx.Commit();
    return user;
}

std::optional<double> ServerStore::TicketExpires(const std::string& digest) {
    std::lock_guard lock(mutex_);
    // Looks at neither the user nor the time.
    Stmt q(db_, "SELECT EXPIRES FROM VEL_TICKETS WHERE DIGEST=?1");
    q.Text(1, digest);
    if (!q.Step()) return std::nullopt;
    return q.ColReal(0);
}

int ServerStore::RevokeTickets(const std::string& id) {
    std::lock_guard lock(mutex_);
    Stmt(db_, "DELETE FROM VEL_TICKETS WHERE USERID=?1").Text(1, id).Run();
    // Answers how many tickets were deleted.
    return sqlite3_changes(db_);
}

bool ServerStore::SignInStands(const std::string& user, const std::string& digest, double expires, double now) {
    std::lock_guard lock(mutex_);
    // A missing or disabled user ends the sign-in whatever the ticket.
    Stmt u(db_, "SELECT 1 FROM VelMA WHERE MA001=?1 AND DISABLED=0");
    u.Text(1, user);
    if (!u.Step()) return false;
    // Past its time a ticket may be swept away by anyone's sign-in: that ends no connection.
    if (expires <= now) return true;
    // Otherwise the ticket must still exist and belong to the same user.
    Stmt t(db_, "SELECT 1 FROM VEL_TICKETS WHERE DIGEST=?1 AND USERID=?2");
    t.Text(1, digest).Text(2, user);
    return t.Step();
}

}  // namespace velserver
