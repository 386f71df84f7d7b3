#pragma once
// The run parameters the condition form hands the viewer (a variant array from 0):
//   12 elements: [job reference, extension text, company, user, company db, condition values,
//                 an integer (1), report kind, report key, output flags, query flag, UI code page]
//    7 elements: [job reference, company, user, condition values, company db, report key,
//                 output flags] for report kind "B"
// Output flags are the form's: 1 the report (csv, always written), 2 html as well.
#include <string>

#include "platform/variant/variant.h"

namespace velviewer {

struct ViewerRun {
    std::string jobReference;  // texts in the data code page (936)
    std::string extension;
    std::string company;
    std::string user;
    std::string companyDb;
    vel::Variant values;       // the form's option values, counted from 1
    std::string reportKind;    // upper case
    std::string reportKey;
    int outputFlags = 1;
    int queryFlag = 0;         // 1: a direct query, shown at once
    std::string uiCodePage;
};

// Raises vel::Exception saying which element is missing or of the wrong kind.
ViewerRun ReadViewerRun(const vel::Variant& params);

// Whether the run is a direct query whose report is shown at once (not a design or web run).
bool ShowsAtOnce(const ViewerRun& run);
// Whether the run writes html beside the csv.
bool WantsHtml(const ViewerRun& run);

}  // namespace velviewer
