#pragma once
// Where the viewer keeps a run's outputs and the queue manager finds them:
//
//   <temp dir>/VelReports-<uid>/<user>/<job reference>/<PROGRAM>.csv  (and .html)
//
// keyed by the job reference, which the server makes unique (a report key is not: it is only
// the reference's first eight characters). <uid> is the operating-system user's number, so
// users sharing a temporary directory never share this tree. <user> and <job reference> are
// written with every byte but letters, digits, "_" and "-" as %XX, so no text climbs out of
// its place or lands in another's. A run without a job (an empty reference, or "ERROR" from a
// registration that failed) gets a directory of its own, "@run-" and a random name, which no
// encoded reference can take.
//
// Every directory of the tree is this user's, mode 0700, and is reached without following
// links; one owned by someone else is refused. Files are written by a temporary name and
// renamed into place, so a reader sees the old file or the new one, never half of one.
#include <optional>
#include <string>

namespace velviewer {

class ReportDirectory {
public:
    // The job's directory, made as needed; a fresh one for a run without a job.
    static ReportDirectory ForJob(const std::string& user, const std::string& jobReference);
    // The job's directory when it exists; never makes anything.
    static std::optional<ReportDirectory> Find(const std::string& user, const std::string& jobReference);
    // Whether the reference names a job (not empty, not "ERROR").
    static bool NamesJob(const std::string& jobReference);
    // The name a text takes in the tree.
    static std::string Encode(const std::string& text);
    // <temp dir>/VelReports-<uid>
    static std::string Root();

    ReportDirectory(ReportDirectory&& other) noexcept;
    ReportDirectory& operator=(ReportDirectory&&) = delete;
    ReportDirectory(const ReportDirectory&) = delete;
    ~ReportDirectory();

    const std::string& Path() const { return path_; }
    // Answers the file's path. Raises vel::Exception with the reason when it cannot.
    std::string Write(const std::string& name, const std::string& content);
    void Remove(const std::string& name);
    // The file's path when the directory holds it as a regular file.
    std::optional<std::string> File(const std::string& name) const;
    // The first regular file (by name) whose name ends with `suffix`.
    std::optional<std::string> FirstWithSuffix(const std::string& suffix) const;

private:
    ReportDirectory(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_ = -1;
    std::string path_;
};

}  // namespace velviewer
