// Signed-in users: nothing but signing in before it, each user reaching only his own schemes
// and jobs (the administrator every one), refused wrong passwords and guessing stopped, tickets, and
// the users velctl keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/net/client_dataset.h"
#include "platform/net/socket_connection.h"
#include "platform/net/socket_signin.h"
#include "platform/text/json.h"
#include "tests/suite/server/server_process.h"
#include "tests/support/demo_users.h"
#include "tests/support/shell.h"

using vel::Variant;
namespace net = vel::net;
using veltest::ShellQuote;

namespace {

// The class opened on a channel once signed in; opening it before sign-in is refused.
constexpr const char* kClass = "ReportCounterS.dmReportCounter";

// A job of `user` for December 2026, as velctl takes it and as a variant.
std::string JobJson(const std::string& user) {
    // The job's three arrays, each led by null: the environment row with `user` in its sixth
    // field, the condition names, and the values. The same text goes to velctl shell-quoted and
    // into Variant calls through ParseJson.
    return R"([[null,"QMLK07",14,8,"DEMO",")" + user + R"(","DEMO",0,"QMLK07S.Class1","R",0,0,"",3,""],)"
           R"([null,["month","ed01"],["items","sp02"],["warehouses","sp03"],["differences","chk04"]],)"
           R"([null,"202612",["\u0004","",""],["\u0004","",""],"Y"]])";
}

// Seven scheme fields: name, user, date, program code, two texts and a flag. The tests address a
// scheme by name, user and program code, as at key below.
std::string SchemeJson(const std::string& name, const std::string& user) {
    return R"([")" + name + R"(",")" + user + R"(","20261210","QMLK07","p","v",false])";
}

// Runs velctl under `env`, so `env` may set a variable (VEL_PASSWORD=x) or unset one (-u
// VEL_USER). Stderr is merged into the returned text so refusals and usage messages can be
// searched, and the exit status lands in rc.
std::string Velctl(const std::string& words, const std::string& env, int* rc) {
    return veltest::ShellOutput("env " + env + " " + ShellQuote(std::string(VEL_BIN_DIR) + "/velctl") + " " + words +
                                    " 2>&1",
                                rc);
}

// Each test gets its own database in a fresh temp directory and its own server. DS (password demo)
// and ADMIN (password admin) are used without being created here.
class SignedInUsers : public ::testing::Test {
protected:
    // CLERK is written into the database file before ServerProcess starts on it; a failed ASSERT
    // here ends the test before any server runs.
    void SetUp() override {
        // A second plain user, made the way an administrator would, before the server starts.
        int rc = 0;
        std::string out = Velctl("user add CLERK --name Clerk --db " + ShellQuote(db_), "VEL_PASSWORD=clerk", &rc);
        ASSERT_EQ(rc, 0) << out;
        server_ = std::make_unique<ServerProcess>(db_);
    }
    // As sets the credential before each connection, so clearing it keeps one test's user from
    // signing in the next test's connections.
    void TearDown() override { net::ClearServerCredential(); }

    // A connection signed in as `user` with `password`.
    Variant As(net::TSocketConnection& con, const std::string& user, const std::string& password) {
        // The credential must be set before ConnectTo, since connecting is where the sign-in
        // happens; a refused sign-in comes out of here as an OleException, which the password test
        // relies on.
        net::SetServerCredential(user, password);
        ConnectTo(con, server_->Port());
        return con.AppServer();
    }
    // Runs `velctl call` against this server as `user`, passing the password through VEL_PASSWORD
    // rather than the command line.
    std::string Call(const std::string& user, const std::string& password, const std::string& words, int* rc) {
        return Velctl("call --port " + std::to_string(server_->Port()) + " --user " + user + " " + words,
                      "VEL_PASSWORD=" + ShellQuote(password), rc);
    }

    // dir_ must stay declared before db_, because members are initialised in declaration order and
    // db_'s initialiser uses dir_.
    TempDir dir_;
    std::string db_ = dir_.File("server.db");
    std::unique_ptr<ServerProcess> server_;
};

TEST_F(SignedInUsers, AnUnsignedConnectionCanDoNothingButSignIn) {
    // A bare Channel with no sign-in step, unlike TSocketConnection, so every request below
    // arrives unsigned.
    net::Channel channel(net::ConnectTcp("127.0.0.1", server_->Port(), 10000), "test", net::kDefaultMaxFrame);
    // Each operation, even with no arguments, must be refused with "Sign in first" rather than
    // with an argument error.
    for (const char* op : {"SQLType", "JobList", "GetSysInfo", "DeleteConTable", "ProviderGetRecords"}) {
        std::vector<Variant> args;
        try {
            channel.Call(op, vel::InvokeKind::Method, args);
            ADD_FAILURE() << op << " answered before sign-in";
        } catch (const vel::OleException& e) {
            EXPECT_NE(std::string(e.what()).find("Sign in first"), std::string::npos) << op << ": " << e.what();
        }
    }
    EXPECT_THROW(channel.Open(kClass), vel::OleException);
    // The same connection may still sign in, and then works.
    std::vector<Variant> credential = {Variant("DS"), Variant("demo"), Variant("password")};
    // A successful sign-in answers a non-empty string; afterwards Open and SQLType work on this
    // same socket.
    EXPECT_FALSE(channel.Call(net::kSignInCall, vel::InvokeKind::Method, credential).ToString().empty());
    channel.Open(kClass);
    std::vector<Variant> none;
    EXPECT_EQ(channel.Call("SQLType", vel::InvokeKind::Method, none).ToInt(), 1);

    // A tool without a user is refused too.
    int rc = 0;
    // `-u VEL_USER` strips the user from velctl's environment, so it calls unsigned and must exit
    // with 1.
    std::string out = Velctl("call --port " + std::to_string(server_->Port()) + " SQLType", "-u VEL_USER", &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("Sign in first"), std::string::npos) << out;
}

TEST_F(SignedInUsers, AUserCannotReachAnotherUsersSchemesOrJobs) {
    std::string job;
    {
        net::TSocketConnection con;
        Variant clerk = As(con, "CLERK", "clerk");
        // An empty answer means the scheme was stored.
        ASSERT_EQ(clerk.Call("InsertConTable", {vel::ParseJson(SchemeJson("mine", "CLERK"))}).ToString(), "");
        job = clerk.Call("Request", {vel::ParseJson(JobJson("CLERK"))}).ToString();
    }
    // The scheme's key: name, user and program code.
    const std::string key = R"(["mine","CLERK","QMLK07"])";
    struct Attempt {
        const char* what;
        std::string words;
    };
    // Every attempt is made by DS against CLERK's job or scheme.
    const std::vector<Attempt> attempts = {
        {"list his jobs", "JobList CLERK"},
        {"read a job's row", "JobStatus " + job},
        {"read a job's output", "JobOutput " + job + " csv"},
        {"write a job's status", "UpdateStatus1 " + job + " x null"},
        {"submit as him", ShellQuote("Request") + " " + ShellQuote(JobJson("CLERK"))},
        {"list his schemes", ShellQuote("LoadTable") + " " + ShellQuote(R"(["CLERK","QMLK07"])")},
        {"check his scheme", "CheckValue GENES 01 DEMO " + ShellQuote(key)},
        {"overwrite his scheme", "InsertConTable " + ShellQuote(R"(["mine","CLERK","20261210","QMLK07","x","x",true])")},
        {"rename his scheme", "ChangeConName " + ShellQuote(key) + " " + ShellQuote(R"(["taken","CLERK","QMLK07"])")},
        {"delete his scheme", "DeleteConTable " + ShellQuote(key)},
        {"read his rights", "GetPower " + ShellQuote(R"(["DEMO","CLERK","QMLK07",""])")},
        {"read his phrases", "GetPhrase CLERK"},
    };
    for (const Attempt& a : attempts) {
        int rc = 0;
        std::string out = Call("DS", "demo", a.words, &rc);
        // Operations that answer their failure as text answer the refusal; the others raise.
        bool refused = rc == 1 || out.find("is not the signed-in user") != std::string::npos;
        EXPECT_TRUE(refused) << a.what << ": " << out;
        // velctl prints `""` for an empty-string answer, which means success (see the own scheme
        // below), so it must not appear.
        EXPECT_EQ(out.find("\"\"\n"), std::string::npos) << a.what << " succeeded: " << out;
    }
    // Listing every job shows only his own; his own work goes on.
    int rc = 0;
    // JobList without a user lists everything DS may see, which must exclude CLERK's job.
    std::string all = Call("DS", "demo", "JobList", &rc);
    EXPECT_EQ(rc, 0) << all;
    EXPECT_EQ(all.find(job), std::string::npos) << all;
    EXPECT_EQ(Call("DS", "demo", "InsertConTable " + ShellQuote(SchemeJson("own", "DS")), &rc), "\"\"\n");

    // Nothing of the other user's changed; the administrator sees it all.
    net::TSocketConnection con;
    Variant clerk = As(con, "CLERK", "clerk");
    // CheckValue still finding the key shows the overwrite, rename and delete attempts left
    // CLERK's scheme in place.
    EXPECT_TRUE(clerk.Call("CheckValue", {Variant("GENES"), Variant("01"), Variant("DEMO"),
                                          vel::ParseJson(key)}).ToBool());
    EXPECT_EQ(clerk.Call("JobStatus", {Variant(job)})[0].ToString(), job);
    // The administrator reads CLERK's job row, owner included.
    std::string admin = Call("ADMIN", "admin", "JobStatus " + job, &rc);
    EXPECT_EQ(rc, 0) << admin;
    EXPECT_NE(admin.find("CLERK"), std::string::npos) << admin;
}

TEST_F(SignedInUsers, WrongPasswordsAreRefusedAndAfterFiveEvenTheRightOneFromThatAddress) {
    // Returns an empty string when sign-in succeeds, otherwise the refusal text.
    auto attempt = [&](const std::string& password) {
        net::TSocketConnection con;
        std::string error;
        try {
            As(con, "DS", password);
        } catch (const vel::OleException& e) {
            error = e.what();
        }
        return error;
    };
    // Each of the first five wrong passwords is refused in the ordinary way.
    for (int i = 1; i <= 5; ++i) {
        std::string error = attempt("wrong");
        EXPECT_NE(error.find("Sign-in refused"), std::string::npos) << i << ": " << error;
    }
    // Guessing from here has stopped: the right password is refused unchecked for a while.
    EXPECT_NE(attempt("demo").find("too many failed sign-ins"), std::string::npos);
    // Another user's sign-in is not held up by these; an unknown user is refused like a wrong password.
    net::TSocketConnection other;
    // All sign-ins come from loopback, so the hold on DS must not block CLERK from the same
    // address.
    EXPECT_NO_THROW(As(other, "CLERK", "clerk"));
    net::TSocketConnection unknown;
    EXPECT_THROW(As(unknown, "NOBODY", "demo"), vel::OleException);
}

TEST_F(SignedInUsers, TicketsStandInForThePasswordUntilTheUserIsDisabled) {
    int rc = 0;
    // velctl writes CLERK's ticket into this file after signing in with the password.
    std::string ticketFile = dir_.File("ticket");
    std::string out = Velctl("ticket --port " + std::to_string(server_->Port()) + " --user CLERK " +
                                 ShellQuote(ticketFile),
                             "VEL_PASSWORD=clerk", &rc);
    ASSERT_EQ(rc, 0) << out;
    auto withTicket = [&] {
        // Unsetting VEL_PASSWORD leaves the ticket as the only way to sign in.
        return Velctl("call --port " + std::to_string(server_->Port()) + " --user CLERK --ticket " +
                          ShellQuote(ticketFile) + " JobList",
                      "-u VEL_PASSWORD", &rc);
    };
    // A new database holds no jobs of CLERK's, hence an empty list.
    EXPECT_EQ(withTicket(), "[]\n");
    EXPECT_EQ(rc, 0);
    // Another user cannot use it.
    out = Velctl("call --port " + std::to_string(server_->Port()) + " --user DS --ticket " + ShellQuote(ticketFile) +
                     " JobList",
                 "-u VEL_PASSWORD", &rc);
    // The ticket is bound to CLERK, so DS cannot use it.
    EXPECT_EQ(rc, 1) << out;

    // Disabling works on the database file while the server runs, and the server must honour it
    // for both the ticket and the password.
    out = Velctl("user disable CLERK --db " + ShellQuote(db_), "", &rc);
    EXPECT_EQ(out, "user CLERK disabled\n");
    out = withTicket();
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("Sign-in refused"), std::string::npos) << out;
    // "velctl call: " is 13 characters, so the refusal must start at offset 13, directly after
    // velctl's own prefix.
    EXPECT_EQ(Call("CLERK", "clerk", "JobList", &rc).find("Sign-in refused"), 0u + std::string("velctl call: ").size());

    // Enabled again with a new password: the old one no longer signs in.
    Velctl("user enable CLERK --db " + ShellQuote(db_), "", &rc);
    // passwd takes the new password from VEL_PASSWORD.
    out = Velctl("user passwd CLERK --db " + ShellQuote(db_), "VEL_PASSWORD=fresh", &rc);
    EXPECT_EQ(rc, 0) << out;
    Call("CLERK", "clerk", "JobList", &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(Call("CLERK", "fresh", "JobList", &rc), "[]\n");

    // Columns are separated by two spaces: name, role, state and then the display name, if any.
    std::string list = Velctl("user list --db " + ShellQuote(db_), "", &rc);
    EXPECT_NE(list.find("ADMIN  admin  enabled"), std::string::npos) << list;
    EXPECT_NE(list.find("CLERK  user  enabled  Clerk"), std::string::npos) << list;
    EXPECT_NE(list.find("DS  user  enabled"), std::string::npos) << list;
}

TEST_F(SignedInUsers, VelhostSignsInAsItsUserWithAPasswordOrATicket) {
    const std::string velhost = ShellQuote(std::string(VEL_BIN_DIR) + "/velhost");
    const std::string jobs = " jobs --port " + std::to_string(server_->Port()) + " --user DS";
    struct Case {
        const char* what;
        std::string command;
        int rc;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"right password", "VEL_PASSWORD=demo " + velhost + jobs, 0, ""},
        {"wrong password", "VEL_PASSWORD=wrong " + velhost + jobs, 1, "Sign-in refused"},
        {"missing ticket file", velhost + jobs + " --ticket " + ShellQuote(dir_.File("none")), 1, "Cannot read a ticket"},
        // No password anywhere and no terminal to ask on.
        {"no password", "env -u VEL_PASSWORD setsid -w " + velhost + jobs, 1, "No password"},
    };
    for (const Case& c : cases) {
        int rc = 0;
        // Stdin comes from /dev/null, and the last case also uses setsid so velhost has no
        // terminal; without both it could wait for a typed password.
        std::string out = veltest::ShellOutput(c.command + " 2>&1 </dev/null", &rc);
        EXPECT_EQ(rc, c.rc) << c.what << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.what << "\n" << out;
    }
}

// Disabling a user, a new password and revoking the user's tickets each end the connections the
// user has open within a second, while other users' connections go on.
TEST_F(SignedInUsers, WithdrawingASignInEndsTheUsersOpenConnections) {
    // DS stays connected through every case to show that only CLERK's connections end.
    net::TSocketConnection ds;
    Variant dsServer = As(ds, "DS", "demo");
    struct Case {
        const char* action;   // velctl words, run on the server's database
        const char* env;
        const char* restore;  // puts CLERK back as it was
    };
    // Revoking comes last and needs no restore; the restore after passwd gives CLERK back "clerk",
    // which the next case signs in with.
    const Case cases[] = {
        {"user disable CLERK", "", "user enable CLERK"},
        {"user passwd CLERK", "VEL_PASSWORD=other", "user passwd CLERK"},
        {"ticket revoke CLERK", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        net::TSocketConnection clerk;
        // A new CLERK connection for each case, proven live before the action runs.
        Variant clerkServer = As(clerk, "CLERK", "clerk");
        EXPECT_EQ(clerkServer.Call("SQLType").ToString(), "1");
        int rc = 0;
        std::string out = Velctl(std::string(c.action) + " --db " + ShellQuote(db_), c.env, &rc);
        ASSERT_EQ(rc, 0) << out;
        auto start = std::chrono::steady_clock::now();
        bool ended = false;
        // Polls every 50 ms for up to 3 s; the first call that throws marks the connection ended,
        // and the time taken must stay under 1.5 s.
        while (!ended && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
            try {
                clerkServer.Call("SQLType");
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            } catch (const std::exception&) {
                ended = true;
            }
        }
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_TRUE(ended) << "CLERK's connection still answers";
        EXPECT_LT(took, std::chrono::milliseconds(1500)) << "ended after " << took.count() << " ms";
        EXPECT_EQ(dsServer.Call("SQLType").ToString(), "1") << "DS's connection ended too";
        if (c.restore) {
            // VEL_PASSWORD=clerk is the password `user passwd` sets back.
            out = Velctl(std::string(c.restore) + " --db " + ShellQuote(db_), "VEL_PASSWORD=clerk", &rc);
            ASSERT_EQ(rc, 0) << out;
        }
    }
    int rc = 0;
    // Revoking the tickets of an unknown user fails with status 1.
    EXPECT_NE(Velctl("ticket revoke NOBODY --db " + ShellQuote(db_), "", &rc).find("does not exist"), std::string::npos);
    EXPECT_EQ(rc, 1);
}

// The database file is new, yet the first case expects DS to exist already.
TEST(VelctlUser, WrongInputIsRefused) {
    TempDir dir;
    std::string db = ShellQuote(dir.File("users.db"));
    struct Case {
        std::string words;
        std::string env;
        int rc;
        const char* says;
    };
    // Status 1 marks refused input and status 2 a usage error, such as an unknown role, a missing
    // name or an unknown subcommand.
    const std::vector<Case> cases = {
        {"user add DS --db " + db, "VEL_PASSWORD=x", 1, "already exists"},
        {"user add NEW --role boss --db " + db, "VEL_PASSWORD=x", 2, "usage"},
        {"user add --db " + db, "VEL_PASSWORD=x", 2, "usage"},
        {"user passwd NOBODY --db " + db, "VEL_PASSWORD=x", 1, "does not exist"},
        {"user disable NOBODY --db " + db, "", 1, "does not exist"},
        {"user rename DS --db " + db, "", 2, "usage"},
        {"user add 'TWO WORDS' --db " + db, "VEL_PASSWORD=x", 2, "without blanks"},
    };
    for (const Case& c : cases) {
        int rc = 0;
        std::string out = Velctl(c.words, c.env, &rc);
        EXPECT_EQ(rc, c.rc) << c.words << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.words << "\n" << out;
    }
}

}  // namespace
