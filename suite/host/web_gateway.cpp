#include "suite/host/web_gateway.h"

#include <httplib.h>

#include <csignal>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <regex>
#include <set>
#include <thread>
#include <unistd.h>

#include "platform/system/registry_store.h"
#include "runtime/vantrel_ini.h"
#include "suite/common/http_compression.h"
#include "suite/common/http_guard.h"
#include "suite/common/http_tls.h"
#include "suite/host/gzip_stream.h"
#include "suite/host/web_center_page.h"
#include "suite/host/web_page.h"
#include "suite/host/web_processes.h"
#include "suite/host/web_request.h"
#include "suite/host/web_tree.h"

namespace velhost {
namespace {

using web::AccountHost;
using web::Child;
using web::FormHost;
using web::Session;

// A session unused this long ends; VEL_WEB_IDLE_SECONDS sets another limit (tests use a short one).
std::chrono::seconds IdleLimit() {
    const char* env = std::getenv("VEL_WEB_IDLE_SECONDS");
    int seconds = env && *env ? std::atoi(env) : 0;
    return seconds > 0 ? std::chrono::seconds(seconds) : std::chrono::seconds(30 * 60);
}
constexpr int kMaxSigningIn = 4;
constexpr size_t kMaxSessions = 64;
// One person's sign-ins beyond this end that person's own least recently used session, so
// one user cannot fill the work center.
constexpr size_t kMaxSessionsPerUser = 4;
// Open pages of one session (tabs): each holds a worker for its event stream.
constexpr int kMaxStreamsPerSession = 2;

std::string RandomToken() {
    unsigned char bytes[24];
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) throw std::runtime_error("no random source");
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string Directory(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string SelfPath(const std::string& argv0) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : argv0;
}

struct Options {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8080;
    std::string server;  // HOST:PORT; empty with --local
    std::string module;
    bool forceTls = false;  // TLS on loopback too
    std::string tlsCertificate, tlsKey;
};

std::string CookieSession(const httplib::Request& req) { return SessionCookie(req.get_header_value("Cookie")); }

PageInput InputOf(const httplib::Request& req) {
    return {req.get_param_value("op"),    req.get_param_value("name"),  req.get_param_value("text"),
            req.get_param_value("index"), req.get_param_value("start"), req.get_param_value("length")};
}

void Json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    // JSON is UTF-8 by definition; the bare type is also what lets the answer be compressed.
    res.set_content(body, "application/json");
}
void Error(httplib::Response& res, int status, const std::string& why) {
    Json(res, status, "{\"error\":" + JsonString(why) + "}");
}

// The server of the installed client's configuration, "" when none is installed or it names
// local mode (the server object inside the process, which would check no password).
std::string InstalledServer() {
    if (!std::filesystem::exists(vel::RegistryStorePath())) return "";
    vel::TVantrelIniC config;
    const vel::Variant& servers = config.Servers;
    if (!servers.IsArray() || servers.DimCount() != 2 || servers.HighBound(2) < servers.LowBound(2)) return "";
    std::string address = servers.At(0, servers.LowBound(2)).ToString();
    std::string port = servers.At(1, servers.LowBound(2)).ToString();
    if (address.empty() || address == "127.0.0.1" || port.empty()) return "";
    return address + ":" + port;
}

// The JSON of an account answer {"ok":true,KEY:VALUE} as VALUE, else "" and the answer's
// error (a JSON string).
std::string AccountValue(const std::string& answer, const std::string& key, std::string& error) {
    std::string prefix = "{\"ok\":true,\"" + key + "\":";
    if (answer.rfind(prefix, 0) == 0 && answer.back() == '}') return answer.substr(prefix.size(), answer.size() - prefix.size() - 1);
    static const std::regex why("\\{\"ok\":false,\"error\":(\".*\")\\}");
    std::smatch m;
    error = std::regex_match(answer, m, why) ? m[1].str() : JsonString("The session's account process has ended");
    return "";
}

}  // namespace

int RunWeb(const std::vector<std::string>& args, const std::string& argv0) {
    Options o;
    bool local = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--listen" && i + 1 < args.size()) {
            std::string l = args[++i];
            size_t colon = l.rfind(':');
            std::string port = colon == std::string::npos ? "" : l.substr(colon + 1);
            char* end = nullptr;
            long number = port.empty() ? -1 : std::strtol(port.c_str(), &end, 10);
            if (colon == 0 || number < 0 || number > 65535 || *end != '\0')
                throw std::runtime_error("--listen needs ADDRESS:PORT (port 0 to 65535), not " + l);
            o.listenHost = l.substr(0, colon);
            o.listenPort = static_cast<int>(number);
        } else if (a == "--server" && i + 1 < args.size()) {
            o.server = args[++i];
        } else if (a == "--module" && i + 1 < args.size()) {
            o.module = args[++i];
        } else if (a == "--local") {
            local = true;
        } else if (a == "--tls") {
            o.forceTls = true;
        } else if (a == "--tls-cert" && i + 1 < args.size()) {
            o.tlsCertificate = args[++i];
        } else if (a == "--tls-key" && i + 1 < args.size()) {
            o.tlsKey = args[++i];
        } else {
            std::cerr << "usage: velhost web [--listen ADDR:PORT] [--server HOST:PORT | --local] [--module PATH/MODULE.so]\n"
                         "                   [--tls] [--tls-cert FILE --tls-key FILE]\n";
            return 2;
        }
    }
    if (local && !o.server.empty()) {
        std::cerr << "velhost: --server and --local exclude each other\n";
        return 2;
    }
    // Passwords and session cookies never cross the network in clear text: beyond loopback the
    // work center speaks TLS or does not start, before it starts anything else.
    const bool tls = velsuite::NeedsTls(o.listenHost, o.forceTls);
    if (tls && (o.tlsCertificate.empty() || o.tlsKey.empty()))
        throw std::runtime_error("Listening on " + o.listenHost +
                                 " needs TLS: name the certificate and its key with --tls-cert FILE and --tls-key FILE");
    std::unique_ptr<httplib::Server> listener =
        tls ? velsuite::MakeTlsServer(o.tlsCertificate, o.tlsKey) : std::make_unique<httplib::Server>();
    // A cookie set over TLS is never sent back in clear text.
    const std::string cookieAttributes = std::string("; Path=/; HttpOnly; SameSite=Strict") + (tls ? "; Secure" : "");
    const std::string self = SelfPath(argv0);
    const std::string bin = Directory(self);
    if (o.module.empty()) o.module = bin + "/QMLK07C.so";
    const auto idleLimit = IdleLimit();
    const bool showPids = std::getenv("VEL_WEB_SHOW_PIDS") && std::string(std::getenv("VEL_WEB_SHOW_PIDS")) == "1";

    // Stop signals go to one waiting thread; every other thread, and no child, sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Without --server or --local: the installed client's server, else local mode.
    if (o.server.empty() && !local) o.server = InstalledServer();
    Child privateServer;
    std::string privateDir;  // a fresh demo database's folder, removed at the end
    if (o.server.empty()) {
        std::string db;
        if (const char* env = std::getenv("VEL_SERVER_DB"); env && *env) {
            db = env;
        } else {
            char dir[] = "/tmp/velweb-XXXXXX";
            if (!mkdtemp(dir)) throw std::runtime_error("cannot make a temporary directory");
            privateDir = dir;
            db = privateDir + "/velserver.db";
        }
        privateServer.Start({bin + "/velserver", "--address", "127.0.0.1", "--port", "0", "--db", db, "--stop-with-input"}, {});
        std::string line, pending;
        size_t colon;
        if (!privateServer.ReadLine(line, pending, 30000) || line.rfind("velserver listening on ", 0) != 0 ||
            (colon = line.rfind(':')) == std::string::npos)
            throw std::runtime_error("the private velserver did not start: " + line);
        // "localhost", not 127.0.0.1: the client configuration reads that address as the
        // server object inside the host, which would check no password.
        o.server = "localhost:" + line.substr(colon + 1);
        close(privateServer.out);  // nothing more is read from it
        privateServer.out = -1;
    }

    std::mutex sessionsMutex;
    std::map<std::string, std::shared_ptr<Session>> sessions;
    int signingIn = 0;
    // The sweeper ends idle sessions, and at once those whose sign-in the server withdrew.
    bool stopping = false, withdrawals = false;
    std::mutex stopMutex;
    std::condition_variable stopCv;
    auto noticeWithdrawal = [&] {
        std::lock_guard<std::mutex> lock(stopMutex);
        withdrawals = true;
        stopCv.notify_all();
    };
    // `touch`: the request is the person's doing; a page refreshing by itself keeps no
    // session from ending when idle.
    auto find = [&](const httplib::Request& req, bool touch = true) -> std::shared_ptr<Session> {
        std::string id = CookieSession(req);
        std::lock_guard<std::mutex> lock(sessionsMutex);
        auto it = sessions.find(id);
        // A withdrawn sign-in is signed out, also in the moment before the sweeper ends it.
        if (id.empty() || it == sessions.end() || it->second->Withdrawn()) return nullptr;
        if (touch) it->second->Touch();
        return it->second;
    };
    auto drop = [&](const httplib::Request& req) {
        std::shared_ptr<Session> s;
        {
            std::lock_guard<std::mutex> lock(sessionsMutex);
            auto it = sessions.find(CookieSession(req));
            if (it == sessions.end()) return;
            s = it->second;
            sessions.erase(it);
        }
        s->End();
    };
    auto csrfOk = [](const httplib::Request& req, const Session& s) {
        std::string token = req.get_header_value("X-CSRF-Token");
        return !token.empty() && token == s.Csrf();
    };
    const std::string gone = "The program of this session has ended";

    // Routes go through the guard (http.Get, http.Post); the server's own settings through ->.
    velsuite::RequestGuard http(*listener, velsuite::GuardLimitsFromEnvironment());
    std::map<const Session*, int> streams;  // under sessionsMutex, as are the two below
    std::set<std::string> signingFrom;
    velsuite::FailureCounter signInFailures;
    // Headers and body go out in separate writes; without this a small answer waits for the
    // browser's delayed acknowledgement (tens of milliseconds a click).
    http->set_tcp_nodelay(true);
    velsuite::AnswerInGzip(*http);
    http->set_default_headers({{"X-Content-Type-Options", "nosniff"},
                               {"X-Frame-Options", "DENY"},
                               {"Referrer-Policy", "no-referrer"}});
    http.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self' data:; "
                       "frame-src 'self'; frame-ancestors 'none'");
        res.set_header("Cache-Control", "no-store");
        res.set_content(WebPage(), "text/html; charset=utf-8");
    });
    http.Get("/center.js", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(WebCenterScript(), "text/javascript; charset=utf-8");
    });
    http.Post("/api/signin", [&](const httplib::Request& req, httplib::Response& res) {
        // A custom header cannot be sent across sites without the gateway's consent (which it
        // never gives), so no other site can sign a browser in.
        if (req.get_header_value("X-Requested-With") != "velweb") return Error(res, 403, "Refused");
        std::string user = req.get_param_value("user"), password = req.get_param_value("password");
        if (!SignInFieldsAcceptable(user, password)) return Error(res, 403, "Wrong user or password");
        // Every sign-in starts a process: a few at a time, one at a time from an address, and
        // none from an address that keeps failing, so neither a flood of sign-ins nor a guesser
        // can exhaust the machine or keep others out.
        const std::string from = req.remote_addr;
        {
            std::lock_guard<std::mutex> lock(sessionsMutex);
            if (signInFailures.Locked(from))
                return Error(res, 429, "Too many failed sign-ins from this address; try again later");
            if (signingIn >= kMaxSigningIn || signingFrom.count(from) || sessions.size() >= kMaxSessions)
                return Error(res, 503, "Too many sessions; try again later");
            ++signingIn;
            signingFrom.insert(from);
        }
        struct Done {
            std::mutex& m;
            int& n;
            std::set<std::string>& from;
            std::string address;
            ~Done() {
                std::lock_guard<std::mutex> lock(m);
                --n;
                from.erase(address);
            }
        } done{sessionsMutex, signingIn, signingFrom, from};
        auto session = std::make_shared<Session>(user, RandomToken());
        try {
            session->SignIn({self, "account", "--server", o.server, "--user", user}, password, from, noticeWithdrawal);
        } catch (const std::exception& e) {
            std::string why = e.what();
            if (why.rfind("refused:", 0) != 0) return Error(res, 403, why);
            std::lock_guard<std::mutex> lock(sessionsMutex);
            signInFailures.Add(from);
            return Error(res, 403, "Wrong user or password");
        }
        std::string id = RandomToken();
        std::shared_ptr<Session> displaced;
        {
            std::lock_guard<std::mutex> lock(sessionsMutex);
            auto oldest = sessions.end();
            size_t own = 0;
            for (auto it = sessions.begin(); it != sessions.end(); ++it) {
                if (it->second->User() != user) continue;
                ++own;
                if (oldest == sessions.end() || it->second->LastUse() < oldest->second->LastUse()) oldest = it;
            }
            if (own >= kMaxSessionsPerUser) {
                displaced = oldest->second;
                sessions.erase(oldest);
            }
            sessions[id] = session;
        }
        if (displaced) displaced->End();
        if (session->Withdrawn()) noticeWithdrawal();  // before it was listed: the sweeper looks again
        res.set_header("Set-Cookie", "vel_session=" + id + cookieAttributes);
        Json(res, 200, "{\"user\":" + JsonString(user) + ",\"csrf\":" + JsonString(session->Csrf()) + "}");
    });
    http.Get("/api/session", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        std::string pid;
        if (showPids) {
            auto form = s->Form();
            pid = ",\"formPid\":" + std::to_string(form ? form->Pid() : -1);
        }
        Json(res, 200, "{\"user\":" + JsonString(s->User()) + ",\"csrf\":" + JsonString(s->Csrf()) + pid + "}");
    });
    http.Get("/api/programs", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        std::string error, programs = AccountValue(s->Ask("programs"), "programs", error);
        if (programs.empty()) return Json(res, 502, "{\"error\":" + error + "}");
        Json(res, 200, "{\"programs\":" + programs + "}");
    });
    http.Post("/api/open", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        if (!csrfOk(req, *s)) return Error(res, 403, "Refused: the request carries no valid token");
        // Only a program the server lists for this user opens.
        std::string program = req.get_param_value("program"), error;
        std::string programs = AccountValue(s->Ask("programs"), "programs", error);
        if (programs.empty()) return Json(res, 502, "{\"error\":" + error + "}");
        if (!ProgramId(program) || programs.find("{\"id\":" + JsonString(program) + ",") == std::string::npos)
            return Error(res, 403, "You may not run program " + program);
        if (program != "QMLK07") return Error(res, 501, "This work center has no module for program " + program);
        std::shared_ptr<FormHost> form;
        try {
            form = s->Open({self, "session", "--server", o.server, "--user", s->User(), o.module});
        } catch (const std::exception& e) {
            std::string why = e.what();
            if (why.rfind("refused:", 0) == 0) return Error(res, 403, "The server refused the sign-in; sign in again");
            return Error(res, 502, "The program could not be started: " + why);
        }
        if (!form->WaitFirstState(std::chrono::seconds(30))) return Error(res, 410, gone);
        bool ended;
        std::string state = form->State(ended);
        if (ended) return Error(res, 410, gone);
        Json(res, 200, state);
    });
    http.Get("/api/jobs", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req, false);
        if (!s) return Error(res, 401, "Not signed in");
        std::string error, jobs = AccountValue(s->Ask("jobs"), "jobs", error);
        if (jobs.empty()) return Json(res, 502, "{\"error\":" + error + "}");
        Json(res, 200, "{\"jobs\":" + jobs + "}");
    });
    // A job's report: its HTML for a frame in the page (server text, so the frame is
    // sandboxed and its policy lets nothing run or load), or its CSV to save.
    http.Get("/api/report", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        std::string ref = req.get_param_value("ref"), format = req.get_param_value("format");
        if (format.empty()) format = "html";
        if (!JobReference(ref) || (format != "html" && format != "csv")) return Error(res, 400, "Malformed request");
        std::string error, document = s->AskDocument("report " + ref + " " + format, error);
        if (!error.empty()) return Json(res, 404, "{\"error\":" + error + "}");
        res.set_header("Cache-Control", "no-store");
        if (format == "csv") {
            res.set_header("Content-Disposition", "attachment; filename=\"" + ref + ".csv\"");
            res.set_content(document, "text/csv; charset=utf-8");
            return;
        }
        res.set_header("Content-Security-Policy",
                       "sandbox; default-src 'none'; style-src 'unsafe-inline'; img-src data:; frame-ancestors 'self'");
        res.headers.erase("X-Frame-Options");  // this one page may be framed, by the work center only
        res.set_header("X-Frame-Options", "SAMEORIGIN");
        res.set_content(document, "text/html; charset=utf-8");
    });
    http.Get("/api/state", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        auto form = s->Form();
        if (!form) return Json(res, 200, "null");  // no program opened yet
        bool ended;
        std::string state = form->State(ended);
        if (ended) return Error(res, 410, gone);
        Json(res, 200, state);
    });
    http.Get("/api/events", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req, false);
        if (!s) return Error(res, 401, "Not signed in");
        {
            std::lock_guard<std::mutex> lock(sessionsMutex);
            if (streams[s.get()] >= kMaxStreamsPerSession)
                return Error(res, 429, "This session is open in too many pages; close one and reload");
            ++streams[s.get()];
        }
        // Given back when the stream ends, however it ends.
        auto release = [&, key = s.get()](bool) {
            std::lock_guard<std::mutex> lock(sessionsMutex);
            if (--streams[key] <= 0) streams.erase(key);
        };
        res.set_header("Cache-Control", "no-store");
        struct Seen {
            std::shared_ptr<FormHost> form;
            long version = 0;
            // Each event is a whole form state, little changed from the one before: the
            // stream is compressed when the browser takes gzip.
            std::unique_ptr<GzipStream> gzip;
            bool ended = false;
            // The library may ask for more after the end; nothing may throw out of here, or
            // the gateway ends.
            bool Send(httplib::DataSink& sink, const std::string& text) {
                if (ended) return false;
                try {
                    std::string bytes = gzip ? gzip->Write(text) : text;
                    return sink.write(bytes.data(), bytes.size());
                } catch (const std::exception&) {
                    return false;
                }
            }
            void End(httplib::DataSink& sink, const std::string& text) {
                if (ended) return;
                ended = true;
                try {
                    std::string bytes = text;
                    if (gzip) {
                        bytes = gzip->Write(text);
                        bytes += gzip->Finish();  // after the text: the trailer closes the stream
                    }
                    sink.write(bytes.data(), bytes.size());
                } catch (const std::exception&) {
                }
                sink.done();
            }
        };
        auto seen = std::make_shared<Seen>();
        if (AcceptsGzip(req.get_header_value("Accept-Encoding"))) {
            seen->gzip = std::make_unique<GzipStream>();
            res.set_header("Content-Encoding", "gzip");
        }
        res.set_chunked_content_provider("text/event-stream", [s, seen](size_t, httplib::DataSink& sink) {
            if (seen->ended) return false;
            if (!seen->form) {
                // Before a program is opened the stream only says it is there.
                seen->form = s->WaitForm(std::chrono::seconds(15));
                if (!seen->form && s->Ended()) {
                    seen->End(sink, "event: end\ndata: {}\n\n");
                    return true;
                }
                if (!seen->form) return seen->Send(sink, ": still here\n\n");
            }
            std::string state;
            long before = seen->version;
            if (!seen->form->WaitNewer(seen->version, state, std::chrono::seconds(15))) {
                if (auto next = s->Form(); next && next != seen->form) {
                    seen->form = next;  // a program opened anew: its states follow
                    seen->version = 0;
                    return seen->Send(sink, ": next form\n\n");
                }
                seen->End(sink, "event: end\ndata: {}\n\n");
                return true;
            }
            s->Touch();
            return seen->Send(sink, seen->version > before ? "data: " + state + "\n\n" : ": still here\n\n");
        }, release);
    });
    http.Post("/api/input", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        if (!csrfOk(req, *s)) return Error(res, 403, "Refused: the request carries no valid token");
        std::string line = InputLine(InputOf(req));
        if (line.empty()) return Error(res, 400, "Malformed input");
        auto form = s->Form();
        if (!form) return Error(res, 409, "Open a program first");
        std::string state = form->Send(line);
        if (state.empty()) return Error(res, 410, gone);
        Json(res, 200, state);
    });
    // A file the session's module opened (a report), to that session only.
    http.Get(R"(/api/open/([0-9a-f]{48}))", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        auto form = s->Form();
        std::string path = form ? form->OpenedFile(req.matches[1].str()) : "";
        std::ifstream in(path, std::ios::binary);
        if (path.empty() || !in) return Error(res, 404, "No such file");
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string ext = std::filesystem::path(path).extension().string();
        for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const char* type = ext == ".html" || ext == ".htm" ? "text/html; charset=utf-8" : ext == ".csv" ? "text/csv; charset=utf-8"
                           : ext == ".txt" ? "text/plain; charset=utf-8" : ext == ".pdf" ? "application/pdf" : "application/octet-stream";
        // A report's page gets an origin of its own: nothing in it can act for the session.
        res.set_header("Content-Security-Policy", "sandbox");
        res.set_header("Cache-Control", "no-store");
        res.set_content(body, type);
    });
    http.Post("/api/signout", [&](const httplib::Request& req, httplib::Response& res) {
        auto s = find(req);
        if (!s) return Error(res, 401, "Not signed in");
        if (!csrfOk(req, *s)) return Error(res, 403, "Refused: the request carries no valid token");
        drop(req);
        res.set_header("Set-Cookie", "vel_session=" + cookieAttributes + "; Max-Age=0");
        Json(res, 200, "{}");
    });

    int port = o.listenPort == 0 ? http->bind_to_any_port(o.listenHost)
                                 : (http->bind_to_port(o.listenHost, o.listenPort) ? o.listenPort : -1);
    if (port <= 0) {
        privateServer.Stop(5000, SIGTERM);
        std::cerr << "velhost: cannot listen on " << o.listenHost << ':' << o.listenPort << '\n';
        return 1;
    }
    http.Watch(port);
    std::cout << "velhost web listening on " << (tls ? "https://" : "http://") << o.listenHost << ':' << port << std::endl;

    const auto sweepEvery = std::min<std::chrono::seconds>(std::chrono::seconds(30), std::max<std::chrono::seconds>(std::chrono::seconds(1), idleLimit / 4));
    std::thread sweeper([&] {
        std::unique_lock<std::mutex> lock(stopMutex);
        auto idleSweep = std::chrono::steady_clock::now() + sweepEvery;
        for (;;) {
            stopCv.wait_until(lock, idleSweep, [&] { return stopping || withdrawals; });
            if (stopping) break;
            const bool idleTurn = std::chrono::steady_clock::now() >= idleSweep;
            if (idleTurn) idleSweep = std::chrono::steady_clock::now() + sweepEvery;
            withdrawals = false;
            // Unlocked while sessions end: a session's process may be telling of a withdrawal.
            lock.unlock();
            std::vector<std::shared_ptr<Session>> over;
            {
                std::lock_guard<std::mutex> g(sessionsMutex);
                for (auto it = sessions.begin(); it != sessions.end();)
                    if (it->second->Withdrawn() || (idleTurn && it->second->IdleLongerThan(idleLimit))) {
                        over.push_back(it->second);
                        it = sessions.erase(it);
                    } else {
                        ++it;
                    }
            }
            for (auto& s : over) s->End();
            lock.lock();
        }
    });
    // Ending the sessions first also ends their event streams, which would hold the server's
    // workers otherwise.
    auto endAll = [&] {
        std::map<std::string, std::shared_ptr<Session>> all;
        {
            std::lock_guard<std::mutex> lock(sessionsMutex);
            all.swap(sessions);
        }
        for (auto& [id, s] : all) s->End();
    };
    std::thread waiter([&] {
        int sig;
        sigwait(&stopSignals, &sig);
        endAll();
        http->stop();
    });
    http->listen_after_bind();
    {
        std::lock_guard<std::mutex> lock(stopMutex);
        stopping = true;
    }
    stopCv.notify_all();
    sweeper.join();
    endAll();
    privateServer.Stop(5000, SIGTERM);
    if (!privateDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(privateDir, ignored);
    }
    // The waiter may still wait when the server stopped by itself; it ends with the process.
    waiter.detach();
    return 0;
}

}  // namespace velhost
