// velserver refusing to start on a configuration or database it cannot use: a message naming
// the file and the fault, a non-zero exit, and never a listening line.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "tests/suite/server/server_process.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

// A database the server made, with the root page of one of its tables overwritten: the file
// opens and its schema reads, only that table is damaged.
void DamageOneTable(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT MAX(rootpage) FROM sqlite_master WHERE type = 'table' AND name <> 'SCHEMA_VERSION'",
                                 -1, &q, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    int page = sqlite3_column_int(q, 0);
    sqlite3_stmt* size = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &size, nullptr);
    sqlite3_step(size);
    long pageSize = sqlite3_column_int(size, 0);
    sqlite3_finalize(size);
    sqlite3_finalize(q);
    sqlite3_close(db);
    ASSERT_GT(page, 1);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((page - 1) * pageSize);
    f << '\x0d' << std::string(static_cast<size_t>(pageSize) - 1, '\xff');
}

TEST(VelserverBadConfig, StartupRefusesWhatItCannotUse) {
    veltest::TempDir dir;
    {
        ServerProcess made(dir.File("damaged.db"));
    }
    DamageOneTable(dir.File("damaged.db"));
    dir.Write("conf.d/placeholder", "");
    dir.Write("garbage.db", std::string(8192, '\x5a'));
    dir.Write("badport.ini", "[Server]\nPort=abc\n");
    struct Case {
        std::string args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"--config " + dir.File("conf.d"), 2, "velserver: Config file " + dir.File("conf.d") + " cannot be read: Is a directory"},
        {"--config " + dir.File("absent.ini"), 2, "velserver: Config file " + dir.File("absent.ini") + " not found"},
        {"--config " + dir.File("badport.ini"), 2, "velserver: Invalid value for Port: abc"},
        {"--db " + dir.File("garbage.db"), 1,
         "velserver: Cannot use database " + dir.File("garbage.db") + ": Database error: file is not a database"},
        {"--db " + dir.File("damaged.db"), 1,
         "velserver: Cannot use database " + dir.File("damaged.db") + ": the database file is damaged ("},
        {"--db " + dir.File("no/such/dir.db"), 1, "velserver: Cannot open database " + dir.File("no/such/dir.db")},
    };
    for (const Case& c : cases) {
        int code = -1;
        std::string out = veltest::ShellOutput("timeout 20 " + veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velserver") +
                                                   " --port 0 " + c.args + " 2>" + veltest::ShellQuote(dir.File("stderr")),
                                               &code);
        std::ifstream e(dir.File("stderr"));
        std::stringstream err;
        err << e.rdbuf();
        EXPECT_EQ(code, c.code) << c.args << "\n" << err.str();
        EXPECT_EQ(out, "") << c.args;
        EXPECT_EQ(err.str().rfind(c.message, 0), 0u) << c.args << "\n" << err.str();
    }
}

// Without --config, an installed server's VantrelS.ini is the configuration: its [Server]
// section is read (a bad value there stops the start), and --config still wins over it.
TEST(VelserverBadConfig, TheInstalledServersVantrelSIniIsItsConfiguration) {
    veltest::TempDir dir;
    dir.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nServerPath=" + dir.File("server") + "\n");
    dir.Write("server/VantrelS.ini", "[Server]\nPort=abc\n");
    dir.Write("good.ini", "[Server]\nPort=0\n");
    veltest::ScopedEnv registry("VEL_REGISTRY", dir.File("registry.ini"));
    const std::string server = "timeout 20 " + veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velserver") + " --db " +
                               veltest::ShellQuote(dir.File("s.db"));
    int code = -1;
    std::string out = veltest::ShellOutput("env -u VEL_SERVER_CONFIG " + server + " 2>&1", &code);
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(out.find("Invalid value for Port: abc"), std::string::npos) << out;

    // --config names another file: the installed one is not read, the server starts. Its first
    // line is read as soon as it comes (a slow start included), within a deadline.
    const std::string fifo = veltest::ShellQuote(dir.File("out"));
    const std::string script = "mkfifo " + fifo + "; env -u VEL_SERVER_CONFIG " + server + " --config " +
                               veltest::ShellQuote(dir.File("good.ini")) + " >" + fifo + " 2>&1 & pid=$!; " +
                               "IFS= read -r -t 30 line <" + fifo + "; echo \"$line\"; kill $pid; wait $pid 2>/dev/null";
    out = veltest::ShellOutput("bash -c " + veltest::ShellQuote(script), &code);
    EXPECT_EQ(out.rfind("velserver listening on 127.0.0.1:", 0), 0u) << out;
}

}  // namespace
