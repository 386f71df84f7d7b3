// The system's request object "Msxml2.XMLHTTP" and the HTTP request under it: what a site
// answers is an answer whatever its status; only an unreachable, too slow or non-web
// address fails.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/automation/dispatch.h"
#include "platform/net/http_request.h"
#include "tests/support/http_listener.h"

using namespace vel;

// The third argument false to open asks for a synchronous request, so send returns only once the
// answer is in; that is why readyState is already 4 just after it. The statuses 404 and 500 must
// come back like 200, with the body readable, and not as exceptions.
TEST(XmlHttp, ASynchronousGetAnswersWhateverTheStatus) {
    veltest::HttpListener site;
    for (int status : {200, 404, 500}) {
        SCOPED_TRACE(status);
        site.Answer(status, "page " + std::to_string(status));
        // A new object is made for each status and must start at readyState 0, before open.
        Variant request = CreateOleObject(net::kXmlHttpClass);
        EXPECT_EQ(request.Get("readyState").ToInt(), 0);
        // The method is written "Get" in mixed case, and the target carries a query with an
        // escaped ampersand; the listener must see that exact target once per status.
        request.Call("open", {Variant("Get"), Variant(site.Site() + "/a/b?x=1&y=%26"), Variant(false)});
        request.Call("send");
        EXPECT_EQ(request.Get("readyState").ToInt(), 4);
        EXPECT_EQ(request.Get("status").ToInt(), status);
        EXPECT_EQ(request.Get("responseText").ToString(), "page " + std::to_string(status));
    }
    EXPECT_EQ(site.Targets(), std::vector<std::string>(3, "/a/b?x=1&y=%26"));  // sent as given
}

TEST(XmlHttp, UnreachableNonWebAndAsynchronousRequestsFail) {
    struct Case {
        const char* name;
        std::string address;
        bool async;
    };
    const Case cases[] = {
        {"nothing listens", "http://127.0.0.1:" + std::to_string(veltest::ClosedPort()) + "/x", false},
        {"no site in the address", "/Server/ReportView.aspx?UserID=DS", false},
        {"a local file", "file:///etc/hostname", false},
        {"asynchronous", "http://127.0.0.1:1/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Variant request = CreateOleObject(net::kXmlHttpClass);
        // The braces put open and send in one statement, so the case passes whichever of the two
        // throws.
        EXPECT_THROW(
            {
                request.Call("open", {Variant("Get"), Variant(c.address), Variant(c.async)});
                request.Call("send");
            },
            Exception);
        // After the failed request, reading status must throw as well, not give 0.
        EXPECT_THROW(request.Get("status"), Exception);  // no answer to read
    }
}

TEST(XmlHttp, ASiteThatDoesNotAnswerInTimeFails) {
    veltest::HttpListener site;
    site.Answer(200, "late", std::chrono::milliseconds(1500));
    auto start = std::chrono::steady_clock::now();
    // The listener holds its answer for 1500 ms while the request allows 300 ms.
    EXPECT_THROW(net::HttpRequest("GET", site.Site() + "/slow", "", std::chrono::milliseconds(300)), Exception);
    // A bound of 1200 ms, well under the listener's 1500 ms delay, shows that the call gave up
    // near its own limit instead of waiting for the late answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
}
