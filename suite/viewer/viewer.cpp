/*
 * Runs one viewer pass. It connects as the run's user and asks PreviewReport with a seven-element
 * description of the run and the condition values. It checks the answer is a list of [format,
 * text] pairs and writes each csv or html text into the job's report directory. It then removes a
 * stale page and opens the result when the run is a direct query.
 */
#include "suite/viewer/viewer.h"

#include "platform/text/codepage.h"
#include "platform/ui/presenter.h"
#include "suite/viewer/report_files.h"
#include "suite/viewer/report_server.h"

namespace velviewer {

namespace {

// Wide texts convert from UTF-16; byte texts are read in the GB code page; anything else, even an
// empty variant, is refused.
std::string Utf8Of(const vel::Variant& v) {
    if (v.Type() == vel::VarType::OleStr) return vel::WideToUtf8(v.Wide());
    if (v.Type() == vel::VarType::String) return vel::CodePageToUtf8(v.Bytes(), vel::kCodePageGB);
    throw vel::Exception("The server's report holds a " + vel::VarTypeName(v.Type()) + " where a text belongs");
}

}  // namespace

ViewerResult RunViewer(const ViewerRun& run) {
    ReportServer server(run.user);
    // Bit 1 is always set and bit 2 only when html is wanted; a "CR" run therefore sends 3.
    int flags = 1 | (WantsHtml(run) ? 2 : 0);
    vel::Variant about = vel::Variant::Of({vel::Variant(run.jobReference), vel::Variant(kViewerProgram),
                                           vel::Variant(run.company), vel::Variant(run.user),
                                           vel::Variant(run.companyDb), vel::Variant(run.reportKind), vel::Variant(flags)});
    vel::Variant outputs = server.Call("PreviewReport", {about, run.values});
    if (!outputs.IsArray() || outputs.DimCount() != 1) throw vel::Exception("The server answered no report");

    // The directory is made only after the server answered a list, so a failed call leaves nothing
    // behind.
    ReportDirectory dir = ReportDirectory::ForJob(run.user, run.jobReference);
    ViewerResult result;
    result.directory = dir.Path();
    const std::string base = kViewerProgram;
    for (int64_t i = outputs.LowBound(); i <= outputs.HighBound(); ++i) {
        const vel::Variant& pair = outputs[i];
        if (!pair.IsArray() || pair.DimCount() != 1 || pair.HighBound() - pair.LowBound() != 1)
            throw vel::Exception("The server answered a report output that is not [format, text]");
        std::string format = Utf8Of(pair[pair.LowBound()]);
        // Formats other than "csv" and "html" are skipped; a repeated format rewrites the same
        // file and keeps the last path.
        if (format == "csv") result.csv = dir.Write(base + ".csv", Utf8Of(pair[pair.LowBound() + 1]));
        else if (format == "html") result.html = dir.Write(base + ".html", Utf8Of(pair[pair.LowBound() + 1]));
    }
    if (result.csv.empty()) throw vel::Exception("The server answered no csv report");
    // A page from an earlier run of the same job must not pass for this run's.
    if (result.html.empty()) dir.Remove(base + ".html");
    // The page is preferred when one was written, else the csv.
    if (ShowsAtOnce(run)) {
        result.shown = result.html.empty() ? result.csv : result.html;
        vel::Presenter().ShellOpen(result.shown, "");
    }
    return result;
}

}  // namespace velviewer
