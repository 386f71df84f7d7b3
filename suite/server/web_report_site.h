#pragma once
// The web report site: an HTTP listener answering GET /Server/ReportView.aspx with the report
// of the job the query names, as an HTML page in the culture asked for.
//
// Query keys (values percent-encoded): UserID, CompanyID, DbName, Culture (zh-CHS, zh-CHT, en;
// anything else is zh-CHS), ReportID, ExtName, MainTable (ReportID + job reference + report key
// + ExtName, the report key being the reference's first eight characters and "0001"),
// IsPageBreak ('Y' or 'N', quotes optional) and SendKey (yyyymmddhhmmss). A key missing,
// repeated or unknown, or a value that is not what it should be, is a malformed query (400).
//
// The address carries no secret, so it opens nothing by itself: the site first asks for a
// sign-in (the server's users and passwords; a cookie from then on) or takes a single-use pass
// the work center got for its user (GET /Server/Pass.aspx?Pass=...&Next=report address). It
// shows a job only to its own user, signed in and named by UserID, within the job's company; a
// job that does not exist and another's answer alike (404). It speaks plain HTTP, so it listens
// on loopback unless configured otherwise.
#include <memory>
#include <optional>
#include <string>

#include "suite/server/server_store.h"

namespace velserver {

inline constexpr const char* kReportViewPath = "/Server/ReportView.aspx";

struct WebReportOptions {
    std::string address;  // empty: no site
    int port = 0;         // 0 picks a free port
    int maxConnections = 16;
    int timeoutMs = 10000;  // reading a request, writing an answer, an idle kept-alive connection
    bool Enabled() const { return !address.empty(); }
};

// "ADDR:PORT" into options; raises vel::Exception when it is not that.
void ParseWebReportListen(const std::string& text, WebReportOptions& options);

// The job reference inside a MainTable value, or nothing when the value is not ReportID +
// reference + its report key + ExtName.
std::optional<std::string> JobReferenceOfMainTable(const std::string& mainTable, const std::string& reportId,
                                                   const std::string& extName);

struct WebReportAnswer {
    int status = 200;
    std::string html;  // UTF-8
};

// The answer to one request for the report page from the signed-in `viewer`; the raw query as
// it came, without "?".
WebReportAnswer AnswerReportView(ServerStore& store, const std::string& rawQuery, const std::string& viewer);

class WebReportSite {
public:
    WebReportSite(std::shared_ptr<ServerStore> store, WebReportOptions options);
    ~WebReportSite();
    WebReportSite(const WebReportSite&) = delete;
    WebReportSite& operator=(const WebReportSite&) = delete;

    // Binds; answers the port bound. Raises when it cannot.
    int Listen();
    // Serves on a thread of its own until Stop.
    void Start();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velserver
