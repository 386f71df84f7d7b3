/*
 * Performs one blocking HTTP request with libcurl and exposes it through an automation object
 * registered under kXmlHttpClass. HttpRequest checks the verb and sets up a curl handle: its write
 * callback collects the body up to kHttpMaxAnswer, and its header callback keeps the reason
 * phrase. It throws only when the transfer itself fails. XmlHttpRequest wraps this in a small
 * state machine: open records the method and address and sets readyState to 1, send runs
 * HttpRequest and sets it to 4, and the answer properties throw until the state is 4.
 */
#include "platform/net/http_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "platform/automation/dispatch.h"

namespace vel::net {
namespace {

std::string Upper(std::string s) {
    // The lambda takes unsigned char because toupper is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

void GlobalInit() {
    static std::once_flag once;
    // call_once runs the process-wide libcurl setup only for the first request, even when several
    // threads start requests at the same moment.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Received {
    std::string body;
    bool tooLarge = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* received = static_cast<Received*>(user);
    size_t bytes = size * count;
    // Checked before appending. For example, with 10 bytes left under the limit, a 16-byte chunk
    // is refused. Returning a count other than the one given makes curl stop with a write error,
    // and tooLarge lets HttpRequest report the size instead of curl's own text.
    if (received->body.size() + bytes > kHttpMaxAnswer) {
        received->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    received->body.append(data, bytes);
    return bytes;
}

// The reason phrase of the last status line ("HTTP/1.1 404 Not Found" -> "Not Found").
size_t StatusLine(char* data, size_t size, size_t count, void* user) {
    size_t bytes = size * count;
    std::string line(data, bytes);
    // Called for each header line, including the header lines of each redirect answer; every
    // status line overwrites the text, so the last answer's phrase is kept.
    if (line.rfind("HTTP/", 0) == 0) {
        auto* text = static_cast<std::string*>(user);
        size_t code = line.find(' ');
        // The reason starts after the second space; a status line with no phrase, such as "HTTP/2
        // 200", gives an empty text.
        size_t reason = code == std::string::npos ? std::string::npos : line.find(' ', code + 1);
        *text = reason == std::string::npos ? "" : line.substr(reason + 1);
        while (!text->empty() && (text->back() == '\r' || text->back() == '\n')) text->pop_back();
    }
    return bytes;
}

// The system's request object. Only synchronous requests: the caller waits for the answer.
class XmlHttpRequest : public DispatchObject {
public:
    XmlHttpRequest() {
        AddMethod("open", [this](std::vector<Variant>& args) {
            if (args.size() < 2) throw OleException("open needs a method and an address");
            // The object's own default is asynchronous; only the waiting kind is provided here.
            bool async = args.size() < 3 || args[2].IsEmpty() || args[2].ToBool();
            if (async) throw OleException("Asynchronous requests are not supported");
            method_ = Upper(args[0].ToString());
            url_ = args[1].ToString();
            // Any earlier answer is dropped and the state goes back to 1, so the answer properties
            // throw until the next send.
            answer_ = HttpAnswer();
            state_ = 1;
            return Variant();
        });
        AddMethod("send", [this](std::vector<Variant>& args) {
            if (state_ != 1) throw OleException("send comes after open");
            // A missing, empty or null body is sent as an empty string.
            std::string body = args.empty() || args[0].IsEmpty() || args[0].IsNull() ? "" : args[0].ToString();
            // If HttpRequest throws, the state stays at 1 and send can be called again.
            answer_ = HttpRequest(method_, url_, body);
            state_ = 4;
            return Variant();
        });
        AddProperty("readyState", [this] { return Variant(state_); });
        AddProperty("status", [this] { return Variant(static_cast<int>(Answered().status)); });
        AddProperty("statusText", [this] { return Variant(Answered().statusText); });
        AddProperty("responseText", [this] { return Variant(Answered().body); });
    }

protected:
    std::string ClassName() const override { return kXmlHttpClass; }

private:
    const HttpAnswer& Answered() const {
        if (state_ != 4) throw OleException("The data necessary to complete this operation is not yet available");
        return answer_;
    }
    std::string method_, url_;
    HttpAnswer answer_;
    int state_ = 0;
};

// The request object is part of the system, as it is where the module was designed to run.
const bool kRegistered = [] {
    // Runs during static initialisation, so the class can be created by name before main.
    RegisterClassFactory(kXmlHttpClass, [] { return std::make_shared<XmlHttpRequest>(); });
    return true;
}();

}  // namespace

HttpAnswer HttpRequest(const std::string& method, const std::string& url, const std::string& body,
                       std::chrono::milliseconds timeout) {
    const std::string verb = Upper(method);
    // The verb is compared in upper case, so "get" is accepted; the error message quotes the
    // caller's spelling.
    if (verb != "GET" && verb != "HEAD" && verb != "POST") throw Exception("Unsupported request method " + method);
    GlobalInit();
    // The deleter frees the handle on every path out, including each throw below.
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw Exception("Cannot start a request to " + url);
    CURL* c = curl.get();
    Received received;
    HttpAnswer answer;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Site addresses come from configuration data: nothing but the web is fetched.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect targets are limited in the same way, so a redirect cannot lead to any other scheme.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // The same bound applies to connecting and to the whole transfer, and the whole-transfer bound
    // includes the connect time.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // Keeps libcurl from using signals for its timeouts, which matters when requests run on
    // threads other than the main one.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, StatusLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &answer.statusText);
    if (verb == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    if (verb == "POST") {
        // libcurl does not copy POSTFIELDS; body is a parameter, so it lives until perform
        // returns.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // The oversize reason comes first, then curl's detailed buffer, then the generic text for
        // the code.
        std::string reason = received.tooLarge ? "the answer is larger than " + std::to_string(kHttpMaxAnswer) + " bytes"
                             : error[0]       ? std::string(error)
                                              : std::string(curl_easy_strerror(rc));
        throw Exception("Cannot reach " + url + ": " + reason);
    }
    // Any HTTP status, 404 or 500 included, is returned as an answer without raising.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(received.body);
    return answer;
}

}  // namespace vel::net
