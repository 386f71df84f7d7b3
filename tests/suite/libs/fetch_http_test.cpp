// Fetching an archive over HTTP: the body lands in the destination, and a transfer that is
// refused, too large, too slow or redirected away from HTTP leaves nothing behind.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "suite/libs/VelDownLoad/fetch.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Serves five routes on a loopback port from a background thread for the length of each test;
// members are built in declaration order, so dir exists before secret is written into it.
struct HttpFetchTest : ::testing::Test {
    void SetUp() override {
        server.Get("/a.zip", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("archive bytes", "application/zip");
        });
        // At 4096 bytes this body is above the 1000-byte cap that AFailedTransferLeavesNothing
        // passes, so the size check is what fails it.
        server.Get("/big.zip", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4096, 'b'), "application/zip");
        });
        server.Get("/slow.zip", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            res.set_content("late", "application/zip");
        });
        // The redirect points at a file that exists, so a refusal can only come from the scheme,
        // not from a missing target.
        server.Get("/to-file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file://" + secret);
        });
        server.Get("/to-a", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/a.zip"); });
        // Binding first gives Url() its port before listen_after_bind starts serving; the loop
        // after the thread start waits until the server runs, so no request races the listener.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void TearDown() override {
        // stop() makes listen_after_bind return, which lets the thread be joined.
        server.stop();
        if (thread.joinable()) thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    veltest::TempDir dir;
    std::string secret = dir.Write("secret.txt", "not for the archive");
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

}  // namespace

TEST_F(HttpFetchTest, TheBodyBecomesTheArchive) {
    std::string error;
    // Both paths use the same destination: the redirected fetch must replace the first copy and
    // still hold the body of /a.zip.
    for (const char* path : {"/a.zip", "/to-a"}) {
        std::string copy = dir.File("copy.zip");
        ASSERT_TRUE(veldl::FetchFile(Url(path), copy, 5, error)) << path << ": " << error;
        EXPECT_EQ(veltest::FileBytes(copy), "archive bytes") << path;
    }
}

TEST_F(HttpFetchTest, AFailedTransferLeavesNothing) {
    struct Case {
        const char* path;
        long timeout;
        const char* reason;
    } cases[] = {
        {"/none.zip", 5, "404"},
        {"/big.zip", 5, "larger than 1000 bytes"},
        {"/slow.zip", 1, "imed out"},
        {"/to-file", 5, "rotocol"},
    };
    for (const Case& c : cases) {
        std::string error, copy = dir.File("copy.zip");
        // The reasons are substrings, so "imed out" and "rotocol" match either case of the first
        // letter; 1000 is the size cap, and a limit of 1 is shorter than the handler's 2.5 s delay
        // while 5 is not.
        EXPECT_FALSE(veldl::FetchFile(Url(c.path), copy, c.timeout, error, 1000)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
        EXPECT_FALSE(fs::exists(copy)) << c.path;
    }
}
