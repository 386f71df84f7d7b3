#pragma once
// The client's queue manager, class "QueueManagerC.Class1" (plug-in QueueManagerC.so).
//
//   OpenReport([[job reference, report key, user, number], user, true]) -> 0 | 1 | 2
//
// opens the report of the job named: the viewer's output for that job when this client has
// it (report_files.h), else the server's output of the finished job, fetched as the signed-in
// user (the server answers another user's job as missing) and kept in the same place. It is
// shown through the presenter's shell "open", html before csv. Answers 0 when a report was
// shown, 1 when there is none to show (no such job, not finished, failed, or a run the server
// never ran) and 2 for a request it cannot read; the property LastError says why.
#include <string>

#include "platform/automation/dispatch.h"

namespace velviewer {

inline constexpr const char* kQueueManagerClass = "QueueManagerC.Class1";

enum OpenReportAnswer { kReportShown = 0, kNoReport = 1, kBadRequest = 2 };

class QueueManager : public vel::DispatchObject {
public:
    QueueManager();

protected:
    std::string ClassName() const override { return kQueueManagerClass; }

private:
    int OpenReport(const vel::Variant& request);
    int Fail(int answer, const std::string& why);

    std::string lastError_;
};

}  // namespace velviewer
