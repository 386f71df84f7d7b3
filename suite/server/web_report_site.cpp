#include "suite/server/web_report_site.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include "lang/translator.h"
#include "platform/net/wire.h"
#include "platform/system/inifile.h"
#include "platform/text/codepage.h"
#include "suite/common/http_compression.h"
#include "suite/common/http_guard.h"
#include "suite/server/cost_difference_report.h"
#include "suite/server/data_text.h"
#include "suite/server/html_text.h"
#include "suite/server/job_params.h"
#include "suite/server/report_site_access.h"

namespace velserver {

namespace {

constexpr size_t kMaxValueBytes = 1024;
const char* const kKeys[] = {"UserID",    "CompanyID", "DbName",      "Culture", "ReportID",
                             "ExtName",   "MainTable", "IsPageBreak", "SendKey"};
const char* const kRequiredKeys[] = {"UserID", "CompanyID", "DbName", "ReportID", "MainTable"};

// A short page for an answer that is not the report; the reason is UTF-8.
WebReportAnswer Refusal(int status, const std::string& reason) {
    const char* title = status == 400 ? "Bad request" : status == 403 ? "Forbidden" : status == 404 ? "Not found"
                                                       : status == 409 ? "Not available" : "Error";
    return {status, "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                        std::string(title) + "</title>\n</head>\n<body>\n<h1>" + title + "</h1>\n<p>" + HtmlText(reason) +
                        "</p>\n</body>\n</html>\n"};
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding of one key or value ("+" is a space); a "%" without two hex digits after
// it is malformed.
std::optional<std::string> Decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%') {
            int hi = i + 2 < s.size() ? HexDigit(s[i + 1]) : -1, lo = hi >= 0 ? HexDigit(s[i + 2]) : -1;
            if (lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Printable for a reason: the data code page's bytes as UTF-8.
std::string Shown(const std::string& data) { return DataToUtf8(data); }

struct Query {
    std::map<std::string, std::string> values;  // by the key's own spelling
    std::string Get(const char* key) const {
        auto it = values.find(key);
        return it == values.end() ? "" : it->second;
    }
};

// Keys are compared without case, as the site's clients were written against; each at most
// once and no other key, so a value that was not encoded cannot smuggle in a key of its own.
std::variant<Query, std::string> ParseQuery(const std::string& raw) {
    Query q;
    size_t start = 0;
    while (start <= raw.size()) {
        size_t end = raw.find('&', start);
        if (end == std::string::npos) end = raw.size();
        std::string pair = raw.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        auto key = Decode(pair.substr(0, eq));
        auto value = Decode(eq == std::string::npos ? "" : pair.substr(eq + 1));
        if (!key || !value) return std::string("A query value is not properly percent-encoded");
        const char* known = nullptr;
        for (const char* k : kKeys)
            if (vel::SameText(*key, k)) known = k;
        if (!known) return "Unknown query key " + Shown(*key);
        if (eq == std::string::npos) return "The query key " + std::string(known) + " has no value";
        if (value->size() > kMaxValueBytes) return "The value of " + std::string(known) + " is too long";
        if (!q.values.emplace(known, *value).second) return "The query key " + std::string(known) + " appears twice";
    }
    for (const char* k : kRequiredKeys)
        if (q.Get(k).empty()) return "The query has no " + std::string(k);
    std::string sendKey = q.Get("SendKey");
    if (!sendKey.empty() && (sendKey.size() != 14 || sendKey.find_first_not_of("0123456789") != std::string::npos))
        return "SendKey is " + Shown(sendKey) + ", not yyyymmddhhmmss";
    return q;
}

enum class Culture { Simplified, Traditional, English };

Culture CultureOf(const std::string& text) {
    if (vel::SameText(text, "en")) return Culture::English;
    if (vel::SameText(text, "zh-CHT")) return Culture::Traditional;
    return Culture::Simplified;
}

// 'Y' or 'N', the quotes optional; blank is 'N'.
std::optional<bool> PageBreakOf(std::string text) {
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
    if (text.empty() || vel::SameText(text, "N")) return false;
    if (vel::SameText(text, "Y")) return true;
    return std::nullopt;
}

// The page in traditional characters, through the suite's GB/Big5 library: the markup is ASCII
// and passes unchanged.
std::string Traditional(const std::string& utf8) {
    vel::TTranslator translator;
    std::string big5 = translator.ConvertGBToBig5(vel::Utf8ToCodePage(utf8, vel::kCodePageGB));
    return vel::CodePageToUtf8(big5, vel::kCodePageBig5);
}

}  // namespace

void ParseWebReportListen(const std::string& text, WebReportOptions& options) {
    size_t colon = text.rfind(':');
    std::string port = colon == std::string::npos ? "" : text.substr(colon + 1);
    char* end = nullptr;
    long p = std::strtol(port.c_str(), &end, 10);
    if (colon == 0 || colon == std::string::npos || port.empty() || *end != '\0' || p < 0 || p > 65535)
        throw vel::Exception("The web report address " + text + " is not ADDRESS:PORT");
    options.address = text.substr(0, colon);
    options.port = static_cast<int>(p);
}

std::optional<std::string> JobReferenceOfMainTable(const std::string& mainTable, const std::string& reportId,
                                                   const std::string& extName) {
    if (mainTable.size() < reportId.size() + extName.size() ||
        !vel::SameText(mainTable.substr(0, reportId.size()), reportId) ||
        mainTable.compare(mainTable.size() - extName.size(), extName.size(), extName) != 0)
        return std::nullopt;
    // reference + its first eight characters (all of a shorter one) + "0001"
    std::string middle = mainTable.substr(reportId.size(), mainTable.size() - reportId.size() - extName.size());
    if (middle.size() < 4 || middle.compare(middle.size() - 4, 4, "0001") != 0) return std::nullopt;
    std::string core = middle.substr(0, middle.size() - 4);
    std::string reference;
    if (core.size() >= 16 && core.compare(core.size() - 8, 8, core, 0, 8) == 0) {
        reference = core.substr(0, core.size() - 8);
    } else if (core.size() % 2 == 0 && core.size() < 16 && core.compare(0, core.size() / 2, core, core.size() / 2) == 0) {
        reference = core.substr(0, core.size() / 2);
    }
    if (reference.empty()) return std::nullopt;
    return reference;
}

WebReportAnswer AnswerReportView(ServerStore& store, const std::string& rawQuery, const std::string& viewer) {
    auto parsed = ParseQuery(rawQuery);
    if (auto* why = std::get_if<std::string>(&parsed)) return Refusal(400, *why);
    const Query& q = std::get<Query>(parsed);
    std::optional<bool> pageBreaks = PageBreakOf(q.Get("IsPageBreak"));
    if (!pageBreaks) return Refusal(400, "IsPageBreak is " + Shown(q.Get("IsPageBreak")) + ", not 'Y' or 'N'");
    const std::string reportId = q.Get("ReportID");
    auto reference = JobReferenceOfMainTable(q.Get("MainTable"), reportId, q.Get("ExtName"));
    if (!reference) return Refusal(400, "MainTable does not name a job of report " + Shown(reportId));

    // Only the job's own user, signed in, and the address must name that user: another's job,
    // another company's and one that does not exist answer alike, so guessing tells nothing.
    const auto nothing = [&] { return Refusal(404, "There is no report of job " + Shown(*reference) + " for you"); };
    auto job = store.GetJob(*reference);
    if (!job || job->user != viewer || q.Get("UserID") != viewer) return nothing();

    vel::Variant params;
    JobEnvironment env;
    try {
        params = vel::net::DecodeVariant(job->parameters);
        env = ReadEnvironment(params);
    } catch (const std::exception& e) {
        return Refusal(409, "The report of job " + Shown(*reference) + " cannot be made: " + e.what());
    }
    if (!vel::SameText(env.company, q.Get("CompanyID")) || !vel::SameText(env.companyDb, q.Get("DbName")))
        return nothing();
    if (!vel::SameText(env.program, reportId) || env.program != kCostDifferenceProgram)
        return Refusal(404, "Job " + Shown(*reference) + " has no report " + Shown(reportId));
    // A job the server ran shows its report as of its run; a job the client ran itself (logged)
    // as of its submission.
    double asOf = 0;
    if (job->status == kJobDone) asOf = job->finished;
    else if (job->status == kJobLogged) asOf = job->submitted;
    else
        return Refusal(409, "The report of job " + Shown(*reference) + " is not ready: the job is " + job->status +
                                (job->error.empty() ? "" : " (" + job->error + ")"));

    Culture culture = CultureOf(q.Get("Culture"));
    ReportLabels labels = culture == Culture::English ? kReportLabelsEnglish : kReportLabelsChinese;
    if (culture == Culture::Traditional) labels.lang = "zh-Hant";
    std::string page;
    try {
        page = CostDifferenceHtml(store, params, env, *reference, asOf, labels, *pageBreaks);
    } catch (const std::exception& e) {
        return Refusal(409, "The report of job " + Shown(*reference) + " cannot be made: " + e.what());
    }
    if (culture == Culture::Traditional) {
        try {
            page = Traditional(page);
        } catch (const std::exception& e) {
            return Refusal(500, std::string("The page cannot be written in traditional characters: ") + e.what());
        }
    }
    return {200, page};
}

// ---- the listener ------------------------------------------------------------------------

// At most so many connections are served at once; a few times as many wait for a free worker.
class Workers : public httplib::TaskQueue {
public:
    explicit Workers(int count) : waitingLimit_(static_cast<size_t>(count) * 4) {
        for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
    }
    ~Workers() override { shutdown(); }
    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard lock(mutex_);
            if (jobs_.size() < waitingLimit_) {
                jobs_.push_back(std::move(fn));
                fn = nullptr;
            }
        }
        // A full queue serves the connection on the accepting thread: nothing more is accepted
        // meanwhile, so waiting connections stay in the system's bounded backlog, not here.
        if (fn) fn();
        else wake_.notify_one();
    }
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    void Work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                fn = std::move(jobs_.front());
                jobs_.pop_front();
            }
            fn();
        }
    }
    size_t waitingLimit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The site's limits: a request must arrive whole within the timeout, however slowly it comes
// (the per-read timeout alone lets a socket trickle one line at a time for ever), a few
// connections from one address wait at once, and no body but a small sign-in form.
velsuite::GuardLimits SiteLimits(const WebReportOptions& options) {
    velsuite::GuardLimits limits;
    limits.requestDeadline = std::chrono::milliseconds(std::max(1, options.timeoutMs));
    limits.connectionsPerAddress = std::max(2, options.maxConnections / 2);
    limits.maxBody = 32 * 1024;  // the sign-in form, with the report's address to go on to
    return limits;
}

struct WebReportSite::Impl {
    Impl(std::shared_ptr<ServerStore> s, const WebReportOptions& o)
        : store(std::move(s)), access(store), options(o), http(SiteLimits(o)) {}
    std::shared_ptr<ServerStore> store;
    ReportSiteAccess access;
    WebReportOptions options;
    velsuite::GuardedServer http;
    std::thread thread;
};

WebReportSite::WebReportSite(std::shared_ptr<ServerStore> store, WebReportOptions options)
    : impl_(std::make_unique<Impl>(std::move(store), options)) {
    velsuite::GuardedServer& http = impl_->http;
    const int connections = std::max(1, options.maxConnections);
    http.new_task_queue = [connections] { return new Workers(connections); };
    const time_t sec = options.timeoutMs / 1000, usec = (options.timeoutMs % 1000) * 1000;
    http.set_read_timeout(sec, usec);
    http.set_write_timeout(sec, usec);
    http.set_keep_alive_timeout(std::max<time_t>(1, sec));
    http.set_keep_alive_max_count(20);
    velsuite::AnswerInGzip(http);
    http.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                              {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'"},
                              // Same-origin, not none: a browser then names this site as the origin of its own sign-in form.
                              {"Referrer-Policy", "same-origin"},
                              {"Cache-Control", "no-store"}});
    ServerStore* raw = impl_->store.get();
    ReportSiteAccess* access = &impl_->access;
    auto send = [](httplib::Response& res, const SiteAnswer& a) {
        res.status = a.status;
        if (!a.cookie.empty()) res.set_header("Set-Cookie", a.cookie);
        if (!a.location.empty()) res.set_header("Location", a.location);
        res.set_content(a.html, "text/html; charset=utf-8");
    };
    auto page = [raw, access, send](const httplib::Request& req, httplib::Response& res) {
        WebReportAnswer answer;
        if (vel::SameText(req.path, kReportPassPath)) {
            return send(res, access->Redeem(req.get_param_value("Pass"), req.get_param_value("Next"), req.remote_addr));
        } else if (!vel::SameText(req.path, kReportViewPath)) {
            answer = Refusal(404, "There is no page " + req.path);
        } else if (auto viewer = access->UserOf(req.get_header_value("Cookie")); !viewer) {
            // Nobody is shown a report, nor told whether it exists, before signing in.
            return send(res, access->AskSignIn(req.target));
        } else {
            size_t mark = req.target.find('?');
            try {
                answer = AnswerReportView(*raw, mark == std::string::npos ? "" : req.target.substr(mark + 1), *viewer);
            } catch (const std::exception& e) {
                answer = Refusal(500, e.what());
            }
        }
        res.status = answer.status;
        res.set_content(answer.html, "text/html; charset=utf-8");
    };
    http.Get(".*", page);
    http.Post(".*", [access, send](const httplib::Request& req, httplib::Response& res) {
        WebReportAnswer refused;
        if (!vel::SameText(req.path, kReportSignInPath)) {
            refused = Refusal(404, "There is no page " + req.path);
        } else if (std::string origin = req.get_header_value("Origin");
                   !origin.empty() && origin != "http://" + req.get_header_value("Host")) {
            // Another site's page may not sign its visitor in here.
            refused = Refusal(403, "The sign-in form was sent from another site");
        } else {
            return send(res, access->SignIn(req.get_param_value("UserID"), req.get_param_value("Password"),
                                            req.get_param_value("Next"), req.remote_addr));
        }
        res.status = refused.status;
        res.set_content(refused.html, "text/html; charset=utf-8");
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        WebReportAnswer a = Refusal(res.status, "The request was refused (" + std::to_string(res.status) + ")");
        res.set_content(a.html, "text/html; charset=utf-8");
    });
}

WebReportSite::~WebReportSite() { Stop(); }

int WebReportSite::Listen() {
    const WebReportOptions& o = impl_->options;
    int port = o.port == 0 ? impl_->http.bind_to_any_port(o.address)
                           : (impl_->http.bind_to_port(o.address, o.port) ? o.port : -1);
    if (port <= 0) throw vel::Exception("Cannot listen for the web report site on " + o.address + ":" + std::to_string(o.port));
    impl_->http.Watch(port);
    return port;
}

void WebReportSite::Start() {
    if (impl_->thread.joinable()) return;
    impl_->thread = std::thread([this] { impl_->http.listen_after_bind(); });
    // Until the loop runs, a stop would not reach it.
    for (int i = 0; i < 5000 && !impl_->http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void WebReportSite::Stop() {
    if (!impl_ || !impl_->thread.joinable()) return;
    impl_->http.stop();
    impl_->thread.join();
}

}  // namespace velserver
