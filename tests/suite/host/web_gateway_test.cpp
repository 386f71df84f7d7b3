// velhost web driven over loopback HTTP as a browser would: sign-in against the server's
// users, the session cookie and token, the form's control tree at the resource's bounds, the
// input path down to the job-reference dialog, and one session's host process per session.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/suite/host/gateway_suite.h"
#include "tests/suite/host/web_gateway_process.h"
#include "tests/suite/host/web_http.h"
#include "tests/support/temp_dir.h"

namespace {

using veltest::web::Browser;
using veltest::web::Connect;
using veltest::web::SendAll;
using veltest::web::Field;
using veltest::web::Http;
using veltest::web::Reply;

// The pids of the `velhost session` processes `parent` started.
std::vector<pid_t> Sessions(pid_t parent) { return veltest::ChildPids(parent, {"session"}); }

// The body of a chunked HTTP/1.1 answer, as far as its chunks have arrived.
std::string Dechunked(const std::string& body) {
    std::string out;
    size_t at = 0;
    while (true) {
        size_t line = body.find("\r\n", at);
        if (line == std::string::npos) break;
        size_t size = std::strtoul(body.substr(at, line - at).c_str(), nullptr, 16);
        if (size == 0 || line + 2 + size > body.size()) break;
        out += body.substr(line + 2, size);
        at = line + 2 + size + 2;
    }
    return out;
}

// What a gzip stream's bytes so far decode to; `ended` tells whether its trailer came.
std::string Gunzipped(const std::string& bytes, bool* ended = nullptr) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "";
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_SYNC_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (z.avail_in == 0 && z.avail_out != 0) break;
    }
    if (ended) *ended = rc == Z_STREAM_END;
    inflateEnd(&z);
    return out;
}

// `name` with its bounds from the form resource, as the control tree writes them.
std::string TreeBounds(const std::string& name) {
    std::vector<std::string> b = veltest::ResourceBounds(name);
    if (b.size() != 4) return "";
    return "\"name\":\"" + name + "\",\"left\":" + b[0] + ",\"top\":" + b[1] + ",\"width\":" + b[2] + ",\"height\":" + b[3];
}

class WebGateway : public veltest::GatewaySuite {};

TEST_F(WebGateway, SignInChecksThePasswordAndKeepsTheSessionInAStrictCookie) {
    const int port = gateway_->Port();
    struct Case {
        const char* what;
        std::string headers, body;
    } refused[] = {
        {"wrong password", "X-Requested-With: velweb\r\n", "user=DS&password=wrong"},
        {"unknown user", "X-Requested-With: velweb\r\n", "user=NOBODY&password=demo"},
        {"no password", "X-Requested-With: velweb\r\n", "user=DS&password="},
        {"a password of two lines", "X-Requested-With: velweb\r\n", "user=DS&password=demo%0Aclick%20btnOk"},
        {"a plain form post from anywhere", "", "user=DS&password=demo"},
    };
    for (const Case& c : refused) {
        Reply r = Http(port, "POST", "/api/signin", c.headers, c.body);
        EXPECT_EQ(r.status, 403) << c.what << "\n" << r.body;
        EXPECT_EQ(r.headers.find("Set-Cookie"), std::string::npos) << c.what;
    }
    EXPECT_EQ(Http(port, "GET", "/api/state").status, 401);

    Reply ok = Http(port, "POST", "/api/signin", "X-Requested-With: velweb\r\n", "user=DS&password=demo");
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_NE(ok.headers.find("HttpOnly"), std::string::npos) << ok.headers;
    EXPECT_NE(ok.headers.find("SameSite=Strict"), std::string::npos) << ok.headers;
    // Over clear text on loopback a Secure cookie would never come back.
    EXPECT_EQ(ok.headers.find("Secure"), std::string::npos) << ok.headers;
    Browser b = NewBrowser();
    ASSERT_TRUE(b.SignIn("DS", "demo"));
    Reply session = b.Get("/api/session");
    EXPECT_EQ(Field(session.body, "user"), "DS");
    EXPECT_EQ(Field(session.body, "csrf"), b.csrf);
    EXPECT_EQ(b.Post("/api/signout", "").status, 200);
}

TEST_F(WebGateway, TheFormArrivesAsItsControlTreeAtTheResourceBoundsAndAsEvents) {
    Browser b = NewBrowser();
    ASSERT_TRUE(b.SignIn("DS", "demo"));
    std::string state = b.FormState();
    ASSERT_FALSE(state.empty());
    EXPECT_NE(state.find("\"class\":\"TfrmQMLK07\""), std::string::npos) << state.substr(0, 300);
    for (const char* name : {"ed01", "sp02", "sp03", "chk04"}) {
        std::string bounds = TreeBounds(name);
        ASSERT_FALSE(bounds.empty()) << name;
        EXPECT_NE(state.find(bounds), std::string::npos) << bounds;
    }
    EXPECT_NE(state.find("\"dialog\":null"), std::string::npos);
    // A browser gets the state compressed, a fraction of its size, and in gzip, which is fast.
    Reply packed = Http(gateway_->Port(), "GET", "/api/state",
                        "Cookie: " + b.cookie + "\r\nAccept-Encoding: gzip, deflate, br, zstd\r\n");
    EXPECT_EQ(packed.status, 200);
    EXPECT_NE(packed.headers.find("Content-Encoding: gzip"), std::string::npos) << packed.headers;
    EXPECT_LT(packed.body.size() * 4, state.size()) << packed.body.size() << " of " << state.size();

    // The same state as a Server-Sent Event.
    int fd = Connect(gateway_->Port());
    ASSERT_GE(fd, 0);
    SendAll(fd, "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + b.cookie + "\r\n\r\n");
    std::string stream;
    char buf[65536];
    ssize_t n;
    while (stream.find("\"form\":{") == std::string::npos && (n = recv(fd, buf, sizeof buf, 0)) > 0)
        stream.append(buf, static_cast<size_t>(n));
    close(fd);
    EXPECT_NE(stream.find("text/event-stream"), std::string::npos) << stream.substr(0, 300);
    EXPECT_NE(stream.find("data: {\"type\":\"state\""), std::string::npos) << stream.substr(0, 300);

    // A browser taking gzip gets the stream compressed, each event decodable as it arrives.
    fd = Connect(gateway_->Port());
    ASSERT_GE(fd, 0);
    SendAll(fd, "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip, deflate, br\r\nCookie: " +
                    b.cookie + "\r\n\r\n");
    std::string wire, events;
    while (events.find("\"form\":{") == std::string::npos && (n = recv(fd, buf, sizeof buf, 0)) > 0) {
        wire.append(buf, static_cast<size_t>(n));
        size_t blank = wire.find("\r\n\r\n");
        if (blank != std::string::npos) events = Gunzipped(Dechunked(wire.substr(blank + 4)));
    }
    EXPECT_NE(wire.find("Content-Encoding: gzip"), std::string::npos) << wire.substr(0, 300);
    EXPECT_EQ(events.rfind("data: {\"type\":\"state\"", 0), 0u) << events.substr(0, 300);
    EXPECT_LT(wire.size() * 4, events.size()) << wire.size() << " bytes for " << events.size();
    // Signing out ends the stream with its end event and a whole gzip stream.
    b.Post("/api/signout", "");
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) wire.append(buf, static_cast<size_t>(n));
    close(fd);
    bool whole = false;
    events = Gunzipped(Dechunked(wire.substr(wire.find("\r\n\r\n") + 4)), &whole);
    EXPECT_TRUE(whole);
    const std::string end = "event: end\ndata: {}\n\n";
    EXPECT_EQ(events.substr(events.size() - std::min(events.size(), end.size())), end);
}

TEST_F(WebGateway, PostsWithoutTheSessionTokenOrWithMalformedInputAreRefused) {
    Browser b = NewBrowser();
    ASSERT_TRUE(b.SignIn("DS", "demo"));
    ASSERT_FALSE(b.FormState().empty());
    EXPECT_EQ(b.Post("/api/input", "op=click&name=btnOk", false).status, 403);
    Browser forged = b;
    forged.csrf = std::string(48, '0');
    EXPECT_EQ(forged.Post("/api/input", "op=click&name=btnOk").status, 403);
    EXPECT_EQ(b.Post("/api/signout", "", false).status, 403);
    // One input is one line: no name, key list or text can carry a second command.
    for (const char* body : {"op=click&name=ed01%0Aclick%20btnOk", "op=key&name=ed01&text=F2%0Aclick",
                             "op=type&name=ed01&text=1%0Aclick%20btnOk", "op=run&name=ed01", "op=select&name=cb01&index=x"})
        EXPECT_EQ(b.Post("/api/input", body).status, 400) << body;
    // None of it reached the form: OK was never pressed.
    std::string state = b.Get("/api/state").body;
    EXPECT_NE(state.find("\"dialog\":null"), std::string::npos) << state.substr(0, 300);
    EXPECT_EQ(b.Post("/api/signout", "").status, 200);
}

TEST_F(WebGateway, TypingTheYearMonthAndPressingOkShowsTheJobReference) {
    Browser b = NewBrowser();
    ASSERT_TRUE(b.SignIn("DS", "demo"));
    ASSERT_FALSE(b.FormState().empty());
    Reply typed = b.Post("/api/input", "op=type&name=ed01&text=2026/12");
    ASSERT_EQ(typed.status, 200);
    Reply ok = b.Post("/api/input", "op=click&name=btnOk");
    ASSERT_EQ(ok.status, 200);
    EXPECT_NE(ok.body.find("\"dialog\":{\"kind\":\"information\""), std::string::npos) << ok.body.substr(0, 400);
    EXPECT_TRUE(std::regex_search(ok.body, std::regex("作业编号：J\\d{8}-\\d+"))) << Field(ok.body, "text");
    EXPECT_NE(ok.body.find("\"buttons\":[\"ok\"]"), std::string::npos);
    // While the dialog is up it takes only its own answer.
    Reply other = b.Post("/api/input", "op=click&name=btnOk");
    EXPECT_NE(other.body.find("answer the dialog first"), std::string::npos) << other.body.substr(0, 400);
    Reply answered = b.Post("/api/input", "op=answer&name=ok");
    EXPECT_NE(answered.body.find("\"dialog\":null"), std::string::npos) << answered.body.substr(0, 400);
    EXPECT_EQ(b.Post("/api/signout", "").status, 200);
}

// The host's lookup window and calendar are up until the person answers them, and take only
// their own answer; a pick or date sent while none is up answers nothing later.
TEST_F(WebGateway, TheLookupWindowAndTheCalendarTakeOnlyTheirOwnAnswers) {
    Browser b = NewBrowser();
    ASSERT_TRUE(b.SignIn("DS", "demo"));
    ASSERT_FALSE(b.FormState().empty());
    EXPECT_NE(b.Post("/api/input", "op=pick&text=[1]").body.find("no lookup window or calendar is open"), std::string::npos);
    Reply lookup = b.Post("/api/input", "op=click&name=sp03.btnBegin");
    EXPECT_NE(lookup.body.find("\"window\":{\"type\":\"lookup\",\"kind\":\"CMSMC\",\"variant\":\"01\",\"multiple\":false"),
              std::string::npos) << lookup.body.substr(lookup.body.find("\"window\""), 300);
    EXPECT_NE(lookup.body.find("[\"W01\",\"原料仓\",\"1\"]"), std::string::npos);
    EXPECT_NE(b.Post("/api/input", "op=click&name=btnOk").body.find("pick from the lookup window first"), std::string::npos);
    EXPECT_NE(b.Post("/api/input", "op=page&name=pgOption&index=1").body.find("\"activePage\":0"), std::string::npos);
    for (const char* body : {"op=pick&text=[0]%0Aclick%20btnOk", "op=pick&text=[a]", "op=pick&text=0", "op=date&text=2026123"})
        EXPECT_EQ(b.Post("/api/input", body).status, 400) << body;
    Reply picked = b.Post("/api/input", "op=pick&text=[1]");
    EXPECT_NE(picked.body.find("\"window\":null"), std::string::npos);
    EXPECT_TRUE(std::regex_search(picked.body, std::regex("\"name\":\"edBegin\",\"left\":\\d+,\"top\":\\d+,\"width\":\\d+,\"height\":\\d+,\"caption\":\"W02\"")));

    Reply calendar = b.Post("/api/input", "op=key&name=edPrintDate&text=F2");
    EXPECT_TRUE(std::regex_search(calendar.body, std::regex("\"window\":\\{\"type\":\"date\",\"start\":\"\\d{8}\"\\}"))) << calendar.body.substr(0, 300);
    Reply dated = b.Post("/api/input", "op=date&text=20261231");
    EXPECT_NE(dated.body.find("\"window\":null"), std::string::npos);
    EXPECT_TRUE(std::regex_search(dated.body, std::regex("\"name\":\"edPrintDate\",[^}]*\"caption\":\"2026.12.31\""))) << dated.body.substr(0, 300);
    // Files the module opens are served by names the session gives out, to its cookie only.
    const std::string unknown = "/api/open/" + std::string(48, 'a');
    EXPECT_EQ(b.Get(unknown).status, 404);
    EXPECT_EQ(Http(gateway_->Port(), "GET", unknown).status, 401);
    EXPECT_EQ(b.Post("/api/signout", "").status, 200);
}

TEST_F(WebGateway, EachSessionHasItsOwnProcessWhichEndsWithIt) {
    const pid_t gateway = gateway_->Pid();
    std::vector<pid_t> before = Sessions(gateway);
    Browser a = NewBrowser(), b = NewBrowser();
    ASSERT_TRUE(a.SignIn("DS", "demo"));
    ASSERT_FALSE(a.FormState().empty());
    std::vector<pid_t> withA = Sessions(gateway);
    ASSERT_EQ(withA.size(), before.size() + 1);
    pid_t processA = 0;
    for (pid_t p : withA)
        if (std::find(before.begin(), before.end(), p) == before.end()) processA = p;
    ASSERT_TRUE(b.SignIn("ADMIN", "admin"));
    ASSERT_FALSE(b.FormState().empty());
    ASSERT_EQ(Sessions(gateway).size(), before.size() + 2);

    // One session's process dying shows that session the end and leaves the other working.
    kill(processA, SIGKILL);
    int gone = 0;
    for (int i = 0; i < 100 && gone != 410; ++i) {
        gone = a.Get("/api/state").status;
        if (gone != 410) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(gone, 410);
    EXPECT_EQ(a.Post("/api/input", "op=click&name=btnOk").status, 410);
    EXPECT_EQ(b.Post("/api/input", "op=type&name=ed01&text=2026/12").status, 200);

    // Signing out ends the session's process.
    EXPECT_EQ(b.Post("/api/signout", "").status, 200);
    EXPECT_EQ(b.Get("/api/state").status, 401);
    EXPECT_EQ(Sessions(gateway).size(), before.size());
    a.Post("/api/signout", "");
}

TEST_F(WebGateway, ThePageSetsServerTextsAsTextOnly) {
    Reply page = Http(gateway_->Port(), "GET", "/");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.headers.find("Content-Security-Policy"), std::string::npos);
    EXPECT_NE(page.body.find("textContent"), std::string::npos);
    EXPECT_EQ(page.body.find("innerHTML"), std::string::npos);
    EXPECT_EQ(page.body.find("insertAdjacentHTML"), std::string::npos);
}

}  // namespace
