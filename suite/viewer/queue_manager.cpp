/*
 * Serves the queue manager's automation object: the constructor registers OpenReport as a method
 * and LastError as a property, and OpenReport reads a nested Variant request, looks first for a
 * report this client already wrote in the user's report directory, and otherwise asks the report
 * server for the finished job's output, writes it into that same directory and opens it through
 * the presenter. OpenReport clears lastError_ on entry and every refusal sets it through Fail, so
 * LastError only describes the latest call.
 */
#include "suite/viewer/queue_manager.h"

#include "platform/text/codepage.h"
#include "platform/ui/presenter.h"
#include "suite/viewer/report_files.h"
#include "suite/viewer/report_server.h"

namespace velviewer {

namespace {

// Texts of the request and the server, in the data code page.
std::string DataText(const vel::Variant& v) {
    // A narrow String is taken as already in the data code page and a wide OleStr is converted to
    // GB; empty or null reads as "", and any other type raises, which OpenReport turns into
    // kBadRequest.
    if (v.Type() == vel::VarType::String) return v.Bytes();
    if (v.Type() == vel::VarType::OleStr) return vel::WideToCodePage(v.Wide(), vel::kCodePageGB);
    if (v.IsEmpty() || v.IsNull()) return "";
    throw vel::Exception("a " + vel::VarTypeName(v.Type()) + " where a text belongs");
}

const vel::Variant* Item(const vel::Variant& a, int64_t index) {
    // The index counts from the array's low bound, so index 0 of an array bounded 1..4 is element
    // 1; a non-array, a multi-dimensional array or an index past the end gives nullptr.
    if (!a.IsArray() || a.DimCount() != 1 || index > a.HighBound() - a.LowBound()) return nullptr;
    return &a[a.LowBound() + index];
}

// Wide texts go straight to UTF-8; narrow ones are read as GB bytes through DataText.
std::string Utf8Of(const vel::Variant& v) {
    if (v.Type() == vel::VarType::OleStr) return vel::WideToUtf8(v.Wide());
    return vel::CodePageToUtf8(DataText(v), vel::kCodePageGB);
}

// Columns of the server's job row.
constexpr int kJobProgram = 1, kJobStatus = 4, kJobError = 9, kJobOutputs = 10;

}  // namespace

QueueManager::QueueManager() {
    AddMethod("OpenReport", [this](std::vector<vel::Variant>& args) {
        // With no argument OpenReport gets an empty Variant, which Item rejects, so the answer is
        // kBadRequest.
        return vel::Variant(OpenReport(args.empty() ? vel::Variant() : args[0]));
    });
    AddProperty("LastError", [this] { return vel::Variant(vel::Utf8ToWide(lastError_)); });
}

// Returns its first argument, so "return Fail(...)" records the reason and answers in one step.
int QueueManager::Fail(int answer, const std::string& why) {
    lastError_ = why;
    return answer;
}

int QueueManager::OpenReport(const vel::Variant& request) {
    lastError_.clear();
    std::string reference, user;
    try {
        const vel::Variant* job = Item(request, 0);
        // request[0] must be an array whose element 0 is the job reference.
        if (!job || !Item(*job, 0)) throw vel::Exception("no [job reference, report key, user, number] first");
        reference = DataText(*Item(*job, 0));
        if (const vel::Variant* u = Item(request, 1)) user = DataText(*u);
        // The user comes from request[1], and when that is absent or blank from job[2].
        if (user.empty() && Item(*job, 2)) user = DataText(*Item(*job, 2));
        if (user.empty()) throw vel::Exception("no user");
    } catch (const std::exception& e) {
        return Fail(kBadRequest, std::string("The open-report request cannot be read: ") + e.what());
    }
    if (!ReportDirectory::NamesJob(reference)) return Fail(kNoReport, "The request names no job");
    const std::string shownRef = vel::CodePageToUtf8(reference, vel::kCodePageGB);
    try {
        // What the viewer wrote for this job on this client.
        if (auto dir = ReportDirectory::Find(user, reference)) {
            auto file = dir->FirstWithSuffix(".html");
            if (!file) file = dir->FirstWithSuffix(".csv");
            if (file) {
                vel::Presenter().ShellOpen(*file, "");
                return kReportShown;
            }
        }
        // Else the server's output of the finished job.
        ReportServer server(user);
        vel::Variant row;
        try {
            // A failed server call answers kNoReport with the server's own message.
            row = server.Call("JobStatus", {vel::Variant(reference)});
        } catch (const vel::OleException& e) {
            return Fail(kNoReport, e.what());
        }
        auto column = [&](int c) { return Item(row, c) ? Utf8Of(*Item(row, c)) : std::string(); };
        std::string status = column(kJobStatus);
        if (status == "failed") return Fail(kNoReport, "Job " + shownRef + " failed: " + column(kJobError));
        if (status == "logged") return Fail(kNoReport, "Job " + shownRef + " was run by its client; the server has no output");
        if (status != "done") return Fail(kNoReport, "Job " + shownRef + " is " + status + ", not done");
        // html is fetched when the outputs column mentions it anywhere, else csv.
        std::string format = column(kJobOutputs).find("html") != std::string::npos ? "html" : "csv";
        std::string body = Utf8Of(server.Call("JobOutput", {vel::Variant(reference), vel::Variant(format)}));
        ReportDirectory dir = ReportDirectory::ForJob(user, reference);
        std::string program = column(kJobProgram);
        // Writing into the job's directory lets the next call's Find open this file without asking
        // the server again; a blank program name gives "report.html".
        std::string file = dir.Write(ReportDirectory::Encode(program.empty() ? "report" : program) + "." + format, body);
        vel::Presenter().ShellOpen(file, "");
        return kReportShown;
    } catch (const std::exception& e) {
        return Fail(kNoReport, e.what());
    }
}

}  // namespace velviewer
