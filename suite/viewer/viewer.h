#pragma once
// The viewer of program QMLK07: one run computes the report the server would give a job with
// the run's condition values (the server's own report code, asked through PreviewReport),
// writes it into the job's report directory (report_files.h) and, for a direct query, shows
// it through the presenter's shell "open". A design or web run leaves it for the queue
// manager or the site to open.
#include <string>

#include "suite/viewer/viewer_params.h"

namespace velviewer {

inline constexpr const char* kViewerProgram = "QMLK07";

struct ViewerResult {
    std::string directory;
    std::string csv;    // paths of the files written
    std::string html;   // empty when not asked for
    std::string shown;  // the file opened, empty when none
};

// Raises vel::Exception (texts in UTF-8) with the reason the run failed.
ViewerResult RunViewer(const ViewerRun& run);

}  // namespace velviewer
