// velctl call: one raw call to the application server's report-counter object.
//
//   velctl call [--host H] --port P [--server CLASS] [--user U] [--ticket FILE] [--ca FILE]
//               [--args] METHOD [ARG...]
//   velctl call [--user U] [--ticket FILE] [--ca FILE] [--args] HOST:PORT [CLASS] METHOD [ARG...]
//
// Signs in as --user (else VEL_USER) with the ticket in FILE, else VEL_PASSWORD, else a
// password asked on the terminal; --ca (else VEL_TLS_AUTHORITY) names the authority a TLS
// server's certificate must come from.
//
// The second form is the address as velserver prints it ("127.0.0.1:PORT"); a word with a
// dot after it names the server class (ReportCounterS.dmReportCounter), as a ProgID does.
// Each ARG is a JSON literal: "text", 12, 1.5, true, null, ["a", ["b", 2]]; any other word
// (also one with leading zeros such as 000006) is a text, so
// `velctl call --port 211 GetMessageText E 000006` works.
// Texts are sent as byte texts in the machine's code page. The result is printed as JSON
// (texts in UTF-8); with --args the arguments after the call follow, one per line, so
// by-reference results can be seen.
#include <cstdlib>
#include <exception>
#include <regex>
#include <string>
#include <vector>

#include "platform/net/socket_connection.h"
#include "platform/net/socket_signin.h"
#include "suite/common/sign_in.h"
#include "platform/text/codepage.h"
#include "platform/text/json.h"
#include "suite/ctl/command.h"

namespace {

constexpr const char* kDefaultServer = "ReportCounterS.dmReportCounter";
constexpr const char* kUsage =
    "velctl call [--host H] --port P [--server CLASS] [--user U] [--ticket FILE] [--ca FILE] [--args] METHOD [ARG...] | "
    "call [--user U] [--ticket FILE] [--ca FILE] [--args] HOST:PORT [CLASS] METHOD [ARG...]   "
    "(ARGs: JSON literals or plain words)";

// JSON only when the word looks like JSON; "000006" stays the text a message number is.
vel::Variant ParseArg(const std::string& text) {
    static const std::regex number(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?)");
    bool json = text == "true" || text == "false" || text == "null" || std::regex_match(text, number) ||
                (!text.empty() && (text[0] == '"' || text[0] == '['));
    if (json) {
        try {
            return vel::ParseJson(text);
        } catch (const vel::Exception&) {
        }
    }
    return vel::Variant(vel::Utf8ToAnsi(text));
}

// A port number 1..65535 written whole.
bool ReadPort(const std::string& text, int& port) {
    try {
        size_t used = 0;
        port = std::stoi(text, &used);
        return used == text.size() && port > 0 && port <= 65535;
    } catch (const std::exception&) {
        return false;
    }
}

// A wrong argument: what was wrong and the usage line; exit code 2.
int Refuse(std::ostream& err, const std::string& why) {
    err << "velctl call: " << why << "\nusage: " << kUsage << "\n";
    return 2;
}

int RunCall(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    static const std::regex address(R"(([^\s:\[\]]+|\[[^\]]+\]):([0-9]+))");
    std::string host = "127.0.0.1", server = kDefaultServer, method, user, ticket, authority;
    int port = 0;
    bool showArgs = false, addressWord = false, classWord = false;
    std::vector<vel::Variant> callArgs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::smatch m;
        if (method.empty() && (a == "--host" || a == "--port" || a == "--server" || a == "--user" || a == "--ticket" ||
                               a == "--ca")) {
            if (i + 1 >= args.size()) return Refuse(err, a + " needs a value");
            const std::string& v = args[++i];
            if (a == "--host") host = v;
            else if (a == "--server") server = v;
            else if (a == "--user") user = v;
            else if (a == "--ticket") ticket = v;
            else if (a == "--ca") authority = v;
            else if (!ReadPort(v, port)) return Refuse(err, "invalid port " + v);
        } else if (method.empty() && a == "--args") {
            showArgs = true;
        } else if (method.empty() && !addressWord && std::regex_match(a, m, address)) {
            addressWord = true;
            host = m[1].str();
            if (host.front() == '[') host = host.substr(1, host.size() - 2);
            if (!ReadPort(m[2].str(), port)) return Refuse(err, "invalid port " + m[2].str());
        } else if (method.empty() && addressWord && !classWord && a.find('.') != std::string::npos) {
            classWord = true;
            server = a;
        } else if (method.empty()) {
            method = a;
        } else {
            callArgs.push_back(ParseArg(a));
        }
    }
    if (method.empty() || port == 0) return Refuse(err, "a port (--port P or HOST:PORT) and a method are required");
    try {
        velsuite::UseSignIn(vel::Utf8ToAnsi(user), ticket);
        if (!authority.empty()) vel::net::SetServerAuthority(authority);
        vel::net::TSocketConnection con;
        con.Address = host;
        con.Port = port;
        con.ServerName = server;
        vel::Variant result = con.AppServer().Call(method, callArgs);
        out << vel::ToJson(result) << "\n";
        if (showArgs)
            for (const vel::Variant& v : callArgs) out << vel::ToJson(v) << "\n";
    } catch (const std::exception& e) {
        err << "velctl call: " << vel::AnsiToUtf8(e.what()) << "\n";
        const char* envUser = std::getenv("VEL_USER");
        if (user.empty() && !(envUser && *envUser) && !vel::net::HasServerCredential())
            err << "velctl call: no user was given to sign in as: --user U or VEL_USER\n";
        return 1;
    }
    return 0;
}

velctl::Registrar registerCall({"call",
                                kUsage,
                                &RunCall});

}  // namespace
