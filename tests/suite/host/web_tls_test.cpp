// The work center beyond loopback: it does not start in clear text, it speaks HTTPS with the
// certificate it is given and marks its cookie Secure, a clear-text request gets no page, and
// sockets that never finish a handshake are ended by the request deadline while a signed-in
// person is served.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/suite/host/web_gateway_process.h"
#include "tests/suite/host/web_http.h"
#include "tests/suite/host/web_tls_certificate.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using veltest::Certificate;
using veltest::MakeCertificate;
using veltest::TlsMode;

// A browser over HTTPS that trusts only the test's certificate (which names 127.0.0.1).
struct TlsBrowser {
    TlsBrowser(int port, std::string authority) : port(port), authority(std::move(authority)) {}
    int port;
    std::string authority;
    std::string cookie, csrf;

    std::unique_ptr<httplib::SSLClient> Client() const {
        auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
        client->set_ca_cert_path(authority.c_str());
        client->enable_server_certificate_verification(true);
        client->set_connection_timeout(10);
        client->set_read_timeout(30);
        return client;
    }
    httplib::Result SignIn(const std::string& user, const std::string& password) {
        auto r = Client()->Post("/api/signin", {{"X-Requested-With", "velweb"}}, "user=" + user + "&password=" + password,
                                "application/x-www-form-urlencoded");
        if (r && r->status == 200) {
            std::string set = r->get_header_value("Set-Cookie");
            cookie = set.substr(0, set.find(';'));
            csrf = veltest::web::Field(r->body, "csrf");
        }
        return r;
    }
    httplib::Result Get(const std::string& path) const { return Client()->Get(path, {{"Cookie", cookie}}); }
    httplib::Result Post(const std::string& path) const {
        return Client()->Post(path, {{"Cookie", cookie}, {"X-CSRF-Token", csrf}}, "", "application/x-www-form-urlencoded");
    }
};

// `velhost web` started by the shell; its exit code and everything it printed.
std::string WebStartRefused(const std::vector<std::string>& options, int& code) {
    std::string command = "timeout 20 " + veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") + " web --local";
    for (const std::string& o : options) command += " " + veltest::ShellQuote(o);
    return veltest::ShellOutput(command + " </dev/null 2>&1", &code);
}

}  // namespace

// Clear text only on loopback: elsewhere, or when told to use TLS, the work center does not
// start without a usable certificate and key, and says which options it needs.
TEST(WebTls, WithoutAUsableCertificateItDoesNotStartBeyondLoopback) {
    veltest::TempDir dir;
    const Certificate c = MakeCertificate(dir), other = MakeCertificate(dir, "other");
    const std::string needs = " needs TLS: name the certificate and its key with --tls-cert FILE and --tls-key FILE";
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--listen", "0.0.0.0:0"}, "Listening on 0.0.0.0" + needs},
        {{"--listen", "0.0.0.0:0", "--tls-cert", c.cert}, "Listening on 0.0.0.0" + needs},
        {{"--listen", "0.0.0.0:0", "--tls-key", c.key}, "Listening on 0.0.0.0" + needs},
        {{"--listen", "127.0.0.1:0", "--tls"}, "Listening on 127.0.0.1" + needs},
        {{"--listen", "0.0.0.0:0", "--tls-cert", dir.File("missing.pem"), "--tls-key", c.key},
         "Cannot use the TLS certificate " + dir.File("missing.pem")},
        {{"--listen", "0.0.0.0:0", "--tls-cert", c.cert, "--tls-key", other.key}, "Cannot use the TLS key " + other.key},
    };
    for (const Case& k : cases) {
        int code = -1;
        std::string out = WebStartRefused(k.options, code);
        EXPECT_EQ(code, 1) << k.message << "\n" << out;
        EXPECT_NE(out.find(k.message), std::string::npos) << out;
        EXPECT_EQ(out.find("listening"), std::string::npos) << out;
    }
}

// With its certificate it speaks HTTPS beyond loopback (and on loopback with --tls): the page,
// a sign-in whose cookie is Secure, HttpOnly and SameSite, the session, the sign-out. A request
// in clear text to the same port gets no page back, nor any HTTP at all.
TEST(WebTls, WithItsCertificateItSpeaksHttpsAndItsCookieIsSecure) {
    veltest::TempDir dir;
    const Certificate c = MakeCertificate(dir);
    for (const std::vector<std::string>& mode : {TlsMode(c, "0.0.0.0:0"), [&] {
             auto m = TlsMode(c, "127.0.0.1:0");
             m.push_back("--tls");
             return m;
         }()}) {
        const std::string where = mode[2];
        veltest::Gateway gateway(dir, {}, mode);
        ASSERT_GT(gateway.Port(), 0) << where;
        TlsBrowser ds{gateway.Port(), c.cert};

        auto page = ds.Client()->Get("/");
        ASSERT_TRUE(page) << where << ": " << httplib::to_string(page.error());
        EXPECT_EQ(page->status, 200) << where;
        EXPECT_NE(page->body.find("<html"), std::string::npos) << where;

        auto signIn = ds.SignIn("DS", "demo");
        ASSERT_TRUE(signIn && signIn->status == 200) << where;
        const std::string set = signIn->get_header_value("Set-Cookie");
        for (const char* attribute : {"; Secure", "; HttpOnly", "; SameSite=Strict"})
            EXPECT_NE(set.find(attribute), std::string::npos) << where << ": " << set;
        auto session = ds.Get("/api/session");
        ASSERT_TRUE(session) << where;
        EXPECT_EQ(session->status, 200) << where;
        EXPECT_EQ(veltest::web::Field(session->body, "user"), "DS") << where;
        auto out = ds.Post("/api/signout");
        ASSERT_TRUE(out && out->status == 200) << where;
        EXPECT_NE(out->get_header_value("Set-Cookie").find("; Secure"), std::string::npos) << where;

        int fd = veltest::web::Connect(gateway.Port());
        ASSERT_GE(fd, 0);
        veltest::web::SendAll(fd, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        std::string answer;
        char buf[4096];
        for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
        close(fd);
        EXPECT_EQ(answer.find("HTTP/"), std::string::npos) << where << ": " << answer;
        EXPECT_EQ(answer.find("<html"), std::string::npos) << where;
    }
}

// Sockets that connect and never begin a handshake, and sockets that stop halfway through
// their greeting, are ended at the request deadline (4 s here), sooner for those beyond their
// address's share of waiting connections; meanwhile the signed-in person's page and session
// answer within a second.
TEST(WebTls, HandshakesThatNeverFinishAreEndedAndHoldNoOneUp) {
    veltest::TempDir dir;
    const Certificate c = MakeCertificate(dir);
    veltest::Gateway gateway(dir, {"VEL_WEB_REQUEST_SECONDS=4"}, TlsMode(c, "0.0.0.0:0"));
    ASSERT_GT(gateway.Port(), 0);
    TlsBrowser ds(gateway.Port(), c.cert);
    auto signIn = ds.SignIn("DS", "demo");
    ASSERT_TRUE(signIn && signIn->status == 200);

    // Beyond the 32 connections one address may keep waiting.
    std::vector<std::unique_ptr<veltest::LoopbackPeer>> silent, stalled;
    // A handshake record that announces 512 bytes and brings four.
    const std::string partialHello("\x16\x03\x01\x02\x00\x01\x00\x01", 8);
    // In small groups: the listener's queue is short, and a connection beyond it waits a second
    // or more for its turn, which would spread the deadlines over that time.
    for (int i = 0; i < 56; ++i) {
        if (i % 4 == 0) std::this_thread::sleep_for(milliseconds(50));
        if (i < 40) {
            silent.push_back(std::make_unique<veltest::LoopbackPeer>(veltest::LoopbackSource(2), gateway.Port()));
        } else {
            stalled.push_back(std::make_unique<veltest::LoopbackPeer>(veltest::LoopbackSource(3 + i % 2), gateway.Port()));
            stalled.back()->Send(partialHello);
        }
    }
    const auto connected = Clock::now();
    std::this_thread::sleep_for(milliseconds(300));
    auto start = Clock::now();
    auto page = ds.Client()->Get("/");
    auto session = ds.Get("/api/session");
    auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    EXPECT_TRUE(page && page->status == 200);
    EXPECT_TRUE(session && session->status == 200);
    EXPECT_LT(took, milliseconds(1000)) << "the person waited for the sockets";

    // Well before the deadline, the address's surplus is gone and its share is not.
    std::this_thread::sleep_until(connected + milliseconds(1000));
    int early = 0;
    for (auto& s : silent) early += s->ClosedWithin(5) ? 1 : 0;
    EXPECT_EQ(early, 8) << "the address's share is 32";

    int ended = 0;
    for (auto& s : silent) ended += s->ClosedWithin(6000) ? 1 : 0;
    for (auto& s : stalled) ended += s->ClosedWithin(6000) ? 1 : 0;
    EXPECT_EQ(ended, 56) << "sockets outlived the request deadline";
    auto after = ds.Get("/api/session");
    EXPECT_TRUE(after && after->status == 200);
}

// A body declared as 1 GiB over TLS is refused by its length and never kept: the gateway stays
// its size while 64 MiB of it are offered, and the person is served after.
TEST(WebTls, AHugeBodyIsRefusedBeforeItIsRead) {
    veltest::TempDir dir;
    const Certificate c = MakeCertificate(dir);
    veltest::Gateway gateway(dir, {"VEL_WEB_REQUEST_SECONDS=5"}, TlsMode(c, "0.0.0.0:0"));
    ASSERT_GT(gateway.Port(), 0);
    TlsBrowser ds(gateway.Port(), c.cert);
    auto signIn = ds.SignIn("DS", "demo");
    ASSERT_TRUE(signIn && signIn->status == 200);
    const long before = veltest::ResidentKb(gateway.Pid());

    const std::string chunk(1 << 20, 'a');
    size_t offered = 0;
    auto big = ds.Client()->Post(
        "/api/input", {{"Cookie", ds.cookie}, {"X-CSRF-Token", ds.csrf}}, size_t{1} << 30,
        [&](size_t, size_t, httplib::DataSink& sink) {
            if (offered >= 64 || !sink.write(chunk.data(), chunk.size())) return false;
            ++offered;
            return true;
        },
        "application/x-www-form-urlencoded");
    const long growth = veltest::ResidentKb(gateway.Pid()) - before;
    EXPECT_LT(growth, 16 * 1024) << "the gateway grew by " << growth << " kB";
    EXPECT_TRUE(!big || big->status == 413) << big->status;
    auto session = ds.Get("/api/session");
    EXPECT_TRUE(session && session->status == 200);
}
