// The work center's reading of what a browser sends: the input is a Cookie header, a line
// break, an Accept-Encoding header, a line break and a form body (urlencoded, as the page posts
// its sign-in and its inputs). Nothing crashes; a session id found is one the header carries; a
// sign-in that may be tried reaches its processes as one line; an input the gateway lets
// through is one script line that the host reads back as the same command, name and text.
#include <httplib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/core/exception.h"
#include "platform/text/json.h"
#include "suite/host/gzip_stream.h"
#include "suite/host/web_request.h"

using namespace velhost;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "web_request_fuzz: %s\n", what);
        std::abort();
    }
}

std::string TakeLine(std::string& rest) {
    size_t end = rest.find('\n');
    std::string line = rest.substr(0, end);
    rest = end == std::string::npos ? "" : rest.substr(end + 1);
    return line;
}

bool OneLine(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

// How the host splits a script line: the command, the name, and the rest after one space.
void SplitLikeTheHost(const std::string& line, std::string& cmd, std::string& name, std::string& rest) {
    std::istringstream in(line);
    in >> cmd >> name;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
}

void CheckCookie(const std::string& header) {
    const std::string id = SessionCookie(header);
    if (!id.empty()) {
        Check(id.size() == 48 && id.find_first_not_of("0123456789abcdef") == std::string::npos, "a malformed session id");
        Check(header.find("vel_session=" + id) != std::string::npos, "a session id the header does not carry");
    }
    // Whatever came before it, a well-formed cookie of its own is found.
    const std::string own(48, 'a');
    Check(!SessionCookie(header + "; vel_session=" + own).empty(), "a session cookie after others was missed");
}

void CheckInput(const PageInput& in) {
    const std::string line = InputLine(in);
    if (line.empty()) return;
    Check(OneLine(line), "an input is not one line");
    std::string cmd, name, rest;
    SplitLikeTheHost(line, cmd, name, rest);
    Check(cmd == in.op, "an input became another command");
    if (in.op == "type" || in.op == "set" || in.op == "key") {
        Check(name == in.name && rest == in.text, "an input's name or text changed on the way");
    } else if (in.op == "click" || in.op == "dblclick" || in.op == "answer") {
        Check(name == in.name && rest.empty(), "a click's name changed on the way");
    } else if (in.op == "pick" && in.text != "none") {
        // The session reads a pick as JSON: an array of numbers, or a refusal.
        try {
            vel::Variant pick = vel::ParseJson(in.text);
            Check(pick.IsArray(), "a pick read as something else than a list");
        } catch (const vel::Exception&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string rest(reinterpret_cast<const char*>(data), size);
    const std::string cookie = TakeLine(rest);
    const std::string acceptEncoding = TakeLine(rest);
    CheckCookie(cookie);
    AcceptsGzip(acceptEncoding);

    // The body's fields as the HTTP library gives them to the handlers: the first of each name.
    httplib::Params params;
    httplib::detail::parse_query_text(rest, params);
    auto field = [&](const char* key) {
        auto it = params.find(key);
        return it == params.end() ? std::string() : it->second;
    };
    const std::string user = field("user"), password = field("password");
    if (SignInFieldsAcceptable(user, password))
        Check(password.find('\n') == std::string::npos && OneLine(user) && user.find(' ') == std::string::npos,
              "a sign-in would not reach its processes as one line and one argument");
    CheckInput({field("op"), field("name"), field("text"), field("index"), field("start"), field("length")});
    if (JobReference(field("ref"))) Check(field("ref").find_first_of(" \"/\\") == std::string::npos, "a job reference leaves its place");
    if (ProgramId(field("program"))) Check(OneLine(field("program")) && field("program").find(' ') == std::string::npos, "a program id leaves its place");
    return 0;
}
