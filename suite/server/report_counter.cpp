/*
 * Serves a report-counter automation object whose methods are registered by name in the
 * constructor as lambdas over the shared ServerStore. Every call passes through Invoke, which
 * stores any exception's text in lastError_ for ErrorDescript and raises it again as an
 * OleException. who_ holds the signed-in identity: without one, or for an administrator, MayActFor
 * lets any user through; otherwise only the signed-in user. The scheme methods answer an error
 * text through Answer instead of raising. LoadTable must precede the provider's GetRecords call,
 * which reads the scope it leaves on the object.
 */
#include "suite/server/report_counter.h"

#include <algorithm>
#include <cstdint>

#include "platform/net/client_dataset.h"
#include "platform/net/wire.h"
#include "platform/system/inifile.h"
#include "platform/text/codepage.h"
#include "suite/server/data_text.h"
#include "suite/server/job_params.h"
#include "suite/server/periodic_schedule.h"
#include "suite/server/report_passes.h"

namespace velserver {

using vel::Variant;

namespace {

// Limits on what a client may store; far above real use, low enough to keep one client
// from filling the disk through a single field.
constexpr size_t kMaxNameBytes = 200;
// 1 << 20 is 1048576 bytes. It bounds the status messages, a scheme's properties and values, and a
// parameter set once encoded.
constexpr size_t kMaxFieldBytes = 1u << 20;

// The elements of a one-dimensional array argument, at least `count` of them.
std::vector<std::string> TextArray(const Variant& v, size_t count, const char* operation) {
    // More elements than `count` are accepted and the extras ignored, so an array of 7 passes a
    // check for 6. A scalar, a two-dimensional array or a shorter array raises.
    if (!v.IsArray() || v.DimCount() != 1 || v.ArrayData().items.size() < count)
        throw vel::Exception(std::string(operation) + " expects an array of " + std::to_string(count) + " elements");
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) out.push_back(DataText(v.ArrayData().items[i]));
    return out;
}

void RequireArgs(const std::vector<Variant>& args, size_t count, const char* operation) {
    if (args.size() < count)
        throw vel::Exception(std::string(operation) + " expects " + std::to_string(count) + " arguments");
}

// An empty text also counts as blank, since find_first_not_of then finds nothing.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Only the shape is checked: eight digits, so "20261399" passes as a date.
bool IsYmd(const std::string& s) { return s.size() == 8 && s.find_first_not_of("0123456789") == std::string::npos; }

// Returns an empty text when the name is acceptable, which is the form Answer treats as success.
std::string CheckName(const std::string& name) {
    if (Blank(name)) return "The scheme name is empty";
    if (name.size() > kMaxNameBytes) return "The scheme name is too long";
    return "";
}

// A date of 0 or less means the job has not reached that step, and the client gets Empty for it
// rather than a date.
Variant DateOrEmpty(double value) { return value > 0 ? Variant::FromDate(value) : Variant(); }

const char* ModeName(int mode) {
    switch (mode) {
        case kRealTime: return "realtime";
        case kAtTime: return "timed";
        default: return "queue";
    }
}

// [reference, program, user, mode, status, submitted, run at, started, finished, error, outputs,
// rows]; rows is empty for a job whose report was not counted (not done, or done before the
// server counted rows).
Variant JobRow(const JobRecord& j) {
    // A negative rows value means the report was not counted and gives Empty. Larger counts are
    // clamped to INT32_MAX before the cast to int, so the cast cannot overflow.
    return Variant::Of({Variant(j.reference), Variant(j.program), Variant(j.user), Variant(ModeName(j.mode)),
                        Variant(j.status), DateOrEmpty(j.submitted), DateOrEmpty(j.runAt), DateOrEmpty(j.started),
                        DateOrEmpty(j.finished), Variant(j.error), Variant(j.outputs),
                        j.rows >= 0 ? Variant(static_cast<int>(std::min<long long>(j.rows, INT32_MAX))) : Variant()});
}

Variant TextRow(const std::vector<std::string>& row) {
    Variant a = Variant::Array(0, static_cast<int>(row.size()) - 1);
    for (size_t i = 0; i < row.size(); ++i) a[static_cast<int>(i)] = Variant(row[i]);
    return a;
}

}  // namespace

ReportCounter::ReportCounter(std::shared_ptr<ServerStore> store, std::optional<Identity> who)
    : store_(std::move(store)), who_(std::move(who)) {
    // Answers 1 whatever arguments it is given.
    AddMethod("SQLType", [](std::vector<Variant>&) { return Variant(1); });

    // Nothing clears lastError_, so after a successful call this still returns the text of the
    // last failure.
    AddMethod("ErrorDescript", [this](std::vector<Variant>&) { return Variant(lastError_); });

    AddMethod("GetPower", [this](std::vector<Variant>& args) {
        RequireArgs(args, 1, "GetPower");
        auto k = TextArray(args[0], 3, "GetPower");
        // The second of the three elements is taken as the user, and only that user (or an
        // administrator) may read it.
        RequireOwn(k[1]);
        return store_->GetPower(k[0], k[1], k[2]);
    });

    AddMethod("Request", [this](std::vector<Variant>& args) {
        RequireArgs(args, 1, "Request");
        // Request passes no computer text; Request1 takes it from its second argument.
        return SubmitJob("Request", args[0], "");
    });

    AddMethod("Request1", [this](std::vector<Variant>& args) {
        RequireArgs(args, 2, "Request1");
        return SubmitJob("Request1", args[0], DataText(args[1]));
    });

    AddMethod("UpdateStatus1", [this](std::vector<Variant>& args) {
        RequireArgs(args, 3, "UpdateStatus1");
        std::string reference = DataText(args[0]);
        // An Empty third argument is passed to the store as a time of 0.
        double when = args[2].IsEmpty() ? 0 : args[2].ToDate();
        // Ownership is checked before the size of the messages, so another user's job is reported
        // missing even when the messages are too large.
        OwnJob(reference);
        std::string messages = DataText(args[1]);
        if (messages.size() > kMaxFieldBytes)
            throw vel::Exception("The status messages are too large: " + std::to_string(messages.size()) +
                                 " bytes, at most " + std::to_string(kMaxFieldBytes));
        if (!store_->UpdateJobStatus(reference, messages, when))
            throw vel::Exception("Job " + reference + " does not exist");
        return Variant();
    });

    // Only for the user signed in, not even an administrator's for another: the pass opens the
    // web report site as that user.
    AddMethod("ReportPass", [this](std::vector<Variant>& args) {
        RequireArgs(args, 1, "ReportPass");
        std::string user = DataText(args[0]);
        // With an identity, the name must be the signed-in user's. Without one, the name only has
        // to be a user the store finds.
        if (who_ ? who_->user != user : !store_->FindUser(user))
            throw vel::Exception("A pass to the web report site is only for the user signed in");
        return Variant(IssueReportPass(*store_, user));
    });

    AddMethod("JobList", [this](std::vector<Variant>& args) {
        // An omitted or Empty first argument means every user. A named user must be one the caller
        // may act for.
        std::string user = args.empty() || args[0].IsEmpty() ? "" : DataText(args[0]);
        if (!user.empty()) RequireOwn(user);
        else if (who_ && !who_->admin) user = who_->user;  // "every user" is every user it may see
        std::vector<JobRecord> jobs = store_->ListJobs(user);
        Variant rows = Variant::Array(0, static_cast<int>(jobs.size()) - 1);
        for (size_t i = 0; i < jobs.size(); ++i) rows[static_cast<int>(i)] = JobRow(jobs[i]);
        return rows;
    });

    AddMethod("JobStatus", [this](std::vector<Variant>& args) {
        RequireArgs(args, 1, "JobStatus");
        return JobRow(OwnJob(DataText(args[0])));
    });

    AddMethod("JobOutput", [this](std::vector<Variant>& args) {
        RequireArgs(args, 1, "JobOutput");
        std::string reference = DataText(args[0]);
        // The format defaults to "csv" and is lower-cased, so "HTML" and "html" fetch the same
        // output.
        std::string format = args.size() < 2 || args[1].IsEmpty() ? "csv" : DataText(args[1]);
        for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // OwnJob raises for a missing or foreign job, so the optional always holds a value below.
        auto job = std::optional<JobRecord>(OwnJob(reference));
        if (job->status == kJobFailed) throw vel::Exception("Job " + reference + " failed: " + job->error);
        if (job->status != kJobDone) throw vel::Exception("Job " + reference + " is " + job->status + ", not done");
        auto body = store_->GetJobOutput(reference, format);
        if (!body) {
            // Only the CSV is always made; the HTML only when the form's HTML output was ticked.
            std::string why = format == "html" ? ": the HTML output was not ticked when the job was submitted" : "";
            throw vel::Exception("Job " + reference + " has no " + format + " output" + why);
        }
        // A document, so a wide text: every client gets its characters whatever its code page.
        return Variant(vel::Utf8ToWide(*body));
    });

    AddMethod("InsertConTable", [this](std::vector<Variant>& args) {
        RequireArgs(args, 1, "InsertConTable");
        const Variant& a = args[0];
        auto f = TextArray(a, 6, "InsertConTable");
        // TextArray reads only six texts because the seventh is a flag read with ToBool. Its
        // absence is answered as text, not raised.
        if (a.ArrayData().items.size() < 7) return Answer("InsertConTable expects an array of 7 elements");
        SchemeRecord s{f[0], f[1], f[3], f[4], f[5], f[2]};
        // Each refusal below returns its reason through Answer. It is stored for ErrorDescript and
        // sent back as the result.
        if (!MayActFor(s.creator)) return Answer(RefusalFor(s.creator));
        if (std::string e = CheckName(s.name); !e.empty()) return Answer(e);
        if (Blank(s.creator) || Blank(s.program)) return Answer("The scheme has no user or program");
        if (!IsYmd(s.createDate)) return Answer("The creation date " + s.createDate + " is not a yyyymmdd date");
        if (s.properties.size() > kMaxFieldBytes || s.values.size() > kMaxFieldBytes)
            return Answer("The scheme is too large");
        return Answer(store_->InsertScheme(s, a.ArrayData().items[6].ToBool()));
    });

    AddMethod("LoadTable", [this](std::vector<Variant>& args) {
        RequireArgs(args, 1, "LoadTable");
        auto k = TextArray(args[0], 2, "LoadTable");
        RequireOwn(k[0]);
        // The scope lives on this object only and stays until the next LoadTable. The empty text
        // returned means success.
        scopeUser_ = k[0];
        scopeProgram_ = k[1];
        schemesScoped_ = true;
        return Variant(std::string());
    });

    AddMethod("DeleteConTable", [this](std::vector<Variant>& args) {
        RequireArgs(args, 1, "DeleteConTable");
        auto k = TextArray(args[0], 3, "DeleteConTable");
        // The second element is the creator, and only that creator or an administrator may delete
        // the scheme.
        if (!MayActFor(k[1])) return Answer(RefusalFor(k[1]));
        return Answer(store_->DeleteScheme(k[0], k[1], k[2]));
    });

    AddMethod("ChangeConName", [this](std::vector<Variant>& args) {
        RequireArgs(args, 2, "ChangeConName");
        auto from = TextArray(args[0], 3, "ChangeConName");
        auto to = TextArray(args[1], 3, "ChangeConName");
        if (!MayActFor(from[1])) return Answer(RefusalFor(from[1]));
        // A rename stays within one user's and program's schemes.
        if (from[1] != to[1] || from[2] != to[2]) return Answer("A scheme cannot move to another user or program");
        if (std::string e = CheckName(to[0]); !e.empty()) return Answer(e);
        return Answer(store_->RenameScheme(from[0], to[0], from[1], from[2]));
    });

    AddMethod(vel::net::kProviderGetRecords, [this](std::vector<Variant>& args) {
        RequireArgs(args, 1, vel::net::kProviderGetRecords);
        std::string provider = DataText(args[0]);
        if (!vel::SameText(provider, kSchemeProviderName)) throw vel::Exception("Provider " + provider + " not found");
        Variant names = Variant::Of({Variant("NCONDITION"), Variant("CREATOR"), Variant("PROGRAMME"),
                                     Variant("SCONDITION"), Variant("VCONDITION"), Variant("CREATE_DATE")});
        std::vector<SchemeRecord> list;
        // Before any LoadTable the provider answers the six column names with no rows.
        if (schemesScoped_) list = store_->LoadSchemes(scopeUser_, scopeProgram_);
        Variant rows = Variant::Array(0, static_cast<int>(list.size()) - 1);
        for (size_t i = 0; i < list.size(); ++i) {
            const SchemeRecord& s = list[i];
            rows[static_cast<int>(i)] = TextRow({s.name, s.creator, s.program, s.properties, s.values, s.createDate});
        }
        return Variant::Of({names, rows});
    });

    AddMethod("GetMessageText", [this](std::vector<Variant>& args) {
        RequireArgs(args, 2, "GetMessageText");
        std::string type = DataText(args[0]), id = DataText(args[1]);
        auto text = store_->GetMessage(type, id);
        if (!text) throw vel::Exception("Message " + type + ";" + id + " does not exist");
        return Variant(*text);
    });

    AddMethod("GetSysInfo", [this](std::vector<Variant>& args) {
        RequireArgs(args, 1, "GetSysInfo");
        auto settings = store_->GetSysInfo(DataText(args[0]));
        Variant all = Variant::Array2(0, 1, 0, static_cast<int>(settings.size()) - 1);
        for (size_t j = 0; j < settings.size(); ++j) {
            all.At(0, static_cast<int>(j)) = Variant(settings[j].first);
            all.At(1, static_cast<int>(j)) = Variant(settings[j].second);
        }
        return all;
    });

    auto query = [this](std::vector<Variant>& args, const char* operation) {
        // args[0] and args[1] go to QueryRow as given. args[3] is one key or an array of keys.
        RequireArgs(args, 4, operation);
        std::vector<std::string> keys;
        if (args[3].IsArray()) {
            for (const Variant& v : args[3].ArrayData().items) keys.push_back(DataText(v));
        } else {
            keys.push_back(DataText(args[3]));
        }
        // The scheme lookup names a user: another user's schemes are not even confirmed.
        if (vel::SameText(DataText(args[0]), "GENES") && keys.size() >= 2) RequireOwn(keys[1]);
        auto row = store_->QueryRow(DataText(args[0]), DataText(args[1]), keys);
        // Both answer the row by reference: a check that finds a code also hands back what
        // the code stands for (the footer lines of a footer code, say).
        if (args.size() >= 5) args[4] = row ? TextRow(*row) : Variant();
        return Variant(row.has_value());
    };
    AddMethod("QueryData", [query](std::vector<Variant>& args) { return query(args, "QueryData"); });
    AddMethod("CheckValue", [query](std::vector<Variant>& args) { return query(args, "CheckValue"); });

    // Rows as an array of arrays of byte texts.
    auto rowsVariant = [](const std::vector<std::vector<std::string>>& rows) {
        Variant out = Variant::Array(0, static_cast<int>(rows.size()) - 1);
        for (size_t i = 0; i < rows.size(); ++i) out[static_cast<int>(i)] = TextRow(rows[i]);
        return out;
    };
    // A scalar or a one-dimensional array as texts.
    auto texts = [](const Variant& v) {
        std::vector<std::string> out;
        if (v.IsArray()) {
            // Empty and Null give an empty list. A multi-dimensional array raises.
            if (v.DimCount() != 1) throw vel::Exception("Expected a list of texts");
            for (const Variant& item : v.ArrayData().items) out.push_back(DataText(item));
        } else if (!v.IsEmpty() && !v.IsNull()) {
            out.push_back(DataText(v));
        }
        return out;
    };
    AddMethod("LookupData", [this, rowsVariant, texts](std::vector<Variant>& args) {
        RequireArgs(args, 3, "LookupData");
        // The fourth argument is optional; without it the lookup gets no parameters.
        std::vector<std::string> params = args.size() >= 4 ? texts(args[3]) : std::vector<std::string>();
        return rowsVariant(store_->LookupRows(DataText(args[0]), DataText(args[1]), DataText(args[2]), params));
    });
    AddMethod("SelectRows", [this, rowsVariant, texts](std::vector<Variant>& args) {
        RequireArgs(args, 4, "SelectRows");
        std::vector<std::string> names = texts(args[2]), values = texts(args[3]);
        // Names and values pair by position: names ["A","B"] with values ["1","2"] give the
        // conditions A=1 and B=2.
        if (names.size() != values.size()) throw vel::Exception("SelectRows needs one value per condition column");
        std::vector<std::pair<std::string, std::string>> conditions;
        for (size_t i = 0; i < names.size(); ++i) conditions.emplace_back(names[i], values[i]);
        return rowsVariant(store_->SelectRows(DataText(args[0]), texts(args[1]), conditions));
    });

    AddMethod("GetPhrase", [this](std::vector<Variant>& args) {
        RequireArgs(args, 1, "GetPhrase");
        RequireOwn(DataText(args[0]));
        std::string text;
        // Every phrase is followed by CRLF, including the last: "a" and "b" give "a\r\nb\r\n". No
        // phrases give an empty text.
        for (const std::string& p : store_->GetPhrases(DataText(args[0]))) text += p + "\r\n";
        return Variant(text);
    });

    AddMethod("NextCounter", [this](std::vector<Variant>& args) {
        RequireArgs(args, 1, "NextCounter");
        std::string name = DataText(args[0]);
        // Blank names and names longer than 200 bytes are refused before the store sees them.
        if (Blank(name) || name.size() > kMaxNameBytes) throw vel::Exception("Invalid counter name");
        return Variant(store_->NextCounter(name));
    });

    // More methods are registered after these. A later registration under a name already used
    // would depend on how AddMethod treats duplicates.
    AddPeriodicJobMethods();
    AddReportPreviewMethods();
}

Variant ReportCounter::Invoke(const std::string& name, vel::InvokeKind kind, std::vector<Variant>& args) {
    try {
        return DispatchObject::Invoke(name, kind, args);
    } catch (const std::exception& e) {
        // Every exception from a method, whatever its type, leaves its text for ErrorDescript
        // before the caller sees it.
        lastError_ = e.what();
        throw vel::OleException(lastError_);
    }
}

Variant ReportCounter::Answer(const std::string& error) {
    // An empty text is success and leaves the previous error in place.
    if (!error.empty()) lastError_ = error;
    return Variant(error);
}

Variant ReportCounter::SubmitJob(const char* kind, const Variant& params, const std::string& computer) {
    if (!params.IsArray()) throw vel::Exception(std::string(kind) + " expects the parameter set as an array");
    // Without an identity, or for an administrator, the user named in the parameter set is not
    // read or checked.
    if (who_ && !who_->admin) {
        // A job runs as the user its parameter set names: only the signed-in one.
        std::string user;
        try {
            user = ReadEnvironment(params).user;
        } catch (const std::exception& e) {
            // A parameter set whose environment cannot be read is refused with the method's kind
            // prefixed, for example "Request: ...".
            throw vel::Exception(std::string(kind) + ": " + e.what());
        }
        RequireOwn(user);
    }
    std::string encoded = vel::net::EncodeVariant(params);
    // The limit applies to the encoded form, so it counts what the store would keep.
    if (encoded.size() > kMaxFieldBytes)
        throw vel::Exception("The parameter set is too large: " + std::to_string(encoded.size()) + " bytes, at most " +
                             std::to_string(kMaxFieldBytes));
    // A periodic job that could never run is refused here, where the person sending it hears
    // why, rather than taken with a reference and failed out of sight.
    if (std::string(kind) == "Request" && ScheduleOf(encoded, 0).periodic) {
        // Only FirstRunOfJob's exception matters here. It raises with the reason, and the
        // first-run time it finds is not used.
        double first = 0;
        FirstRunOfJob(params, NowDateValue(), first);
    }
    return Variant(store_->AddJob(kind, encoded, computer));
}

}  // namespace velserver

namespace velserver {

// True without an identity, for an administrator, or when the user is the signed-in one.
bool ReportCounter::MayActFor(const std::string& user) const { return !who_ || who_->admin || user == who_->user; }

std::string ReportCounter::RefusalFor(const std::string& user) const {
    return "User " + user + " is not the signed-in user " + (who_ ? who_->user : std::string());
}

void ReportCounter::RequireOwn(const std::string& user) const {
    if (!MayActFor(user)) throw vel::Exception(RefusalFor(user));
}

JobRecord ReportCounter::OwnJob(const std::string& reference) {
    auto job = store_->GetJob(reference);
    // Another user's job is answered as missing, so references cannot be probed.
    if (!job || !MayActFor(job->user)) throw vel::Exception("Job " + reference + " does not exist");
    // Returns the record by value, so callers may keep it after the store changes.
    return *job;
}

}  // namespace velserver
