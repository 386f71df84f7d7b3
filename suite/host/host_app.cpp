/*
 * Builds the host's application object, a dispatch object whose methods the loaded module calls by
 * name, and the three service objects it hands out: a counter, a validator and a lookup window.
 * Server-backed methods forward to one shared ServerLink and throw an OLE exception when there is
 * none. Lookup, date and phrase answers come from the HostAnswers queues, and reports go to its
 * output stream when one is set. Message texts fall back on the shipped catalog when the server
 * cannot answer.
 */
#include "suite/host/host_app.h"

#include <ostream>

#include "platform/text/codepage.h"
#include "platform/text/json.h"
#include "suite/common/message_catalog.h"
#include "suite/host/lookup_window.h"
#include "suite/host/server_packages.h"
#include "suite/host/simple_sql.h"

namespace velhost {
namespace {

// A dispatch object whose class name is chosen at construction, with AddMethod made public for the
// builder functions below.
class HostService : public vel::DispatchObject {
public:
    explicit HostService(std::string name) : name_(std::move(name)) {}
    using vel::DispatchObject::AddMethod;

protected:
    std::string ClassName() const override { return name_; }

private:
    std::string name_;
};

// Called inside each method, so a host without a server fails only when a server-backed method is
// actually used.
ServerLink& Linked(const std::shared_ptr<ServerLink>& link) {
    if (!link) throw vel::OleException("The host has no application server");
    return *link;
}

// Missing trailing arguments read as an empty variant, so callers may leave optional ones out.
vel::Variant Arg(std::vector<vel::Variant>& args, size_t i) { return i < args.size() ? args[i] : vel::Variant(); }

std::shared_ptr<HostService> MakeCounter(std::shared_ptr<ServerLink> link) {
    auto service = std::make_shared<HostService>("Counter");
    service->AddMethod("GetSysInfo", [link](std::vector<vel::Variant>& args) {
        return Linked(link).Call("GetSysInfo", {Arg(args, 0)});
    });
    // GetCounter(name, value, [company, db]): "SIMPLESQL" reads rows; any other name is a
    // numbering counter of the server.
    service->AddMethod("GetCounter", [link](std::vector<vel::Variant>& args) {
        std::string name = Arg(args, 0).ToString();
        // SIMPLESQL is chosen by the name alone; only the second argument goes to RunSimpleSql,
        // and the rest are ignored.
        if (name == "SIMPLESQL") return RunSimpleSql(Linked(link), Arg(args, 1));
        return Linked(link).Call("NextCounter", {vel::Variant(name)});
    });
    return service;
}

std::shared_ptr<HostService> MakeValidator(std::shared_ptr<ServerLink> link) {
    auto service = std::make_shared<HostService>("Validator");
    for (const char* operation : {"QueryData", "CheckValue"}) {
        std::string op = operation;
        service->AddMethod(op, [link, op](std::vector<vel::Variant>& args) {
            // The server always gets five arguments, the fifth an empty slot. If the caller passed
            // five, the slot's value after the call is copied into args[4], the caller's own
            // argument list.
            std::vector<vel::Variant> call{Arg(args, 0), Arg(args, 1), Arg(args, 2), Arg(args, 3), vel::Variant()};
            vel::Variant found = Linked(link).Call(op, call);
            if (args.size() > 4) args[4] = call[4];
            return found;
        });
    }
    return service;
}

std::shared_ptr<HostService> MakeLookupWindow(HostAnswers* answers, std::shared_ptr<ServerLink> link) {
    auto service = std::make_shared<HostService>("F2Window");
    service->AddMethod("F2GetData", [answers, link](std::vector<vel::Variant>& args) {
        return AnswerLookup(answers, link.get(), Arg(args, 0));
    });
    service->AddMethod("ShowInputDay", [answers](std::vector<vel::Variant>& args) {
        if (answers && answers->out) *answers->out << "lookup date " << vel::ToJson(Arg(args, 0)) << std::endl;
        // The calendar opens at the request's start date (yyyymmdd).
        vel::Variant request = Arg(args, 0);
        // The start date is the request array's second element. A shorter request, or a start that
        // is not eight digits, leaves it empty, which gives "start":"" in the window text.
        std::string start = request.IsArray() && request.HighBound() >= request.LowBound() + 1 ? request[request.LowBound() + 1].ToString() : "";
        if (start.size() != 8 || start.find_first_not_of("0123456789") != std::string::npos) start.clear();
        // Without an answers object the result is an empty date; otherwise TakeDate may first show
        // this window through ask.
        return vel::Variant(answers ? answers->TakeDate("{\"type\":\"date\",\"start\":\"" + start + "\"}") : std::string());
    });
    // GetPhrase(user, db, window): the user's phrases are offered; the person picks one text.
    service->AddMethod("GetPhrase", [answers, link](std::vector<vel::Variant>& args) {
        vel::Variant phrases = Linked(link).Call("GetPhrase", {Arg(args, 0)});
        if (answers && answers->out)
            *answers->out << "lookup phrase " << vel::ToJson(phrases) << std::endl;
        vel::Variant pick;
        // TakePick gets no window here, so ask is never used and only an already queued pick
        // counts. An array pick, no pick, or no answers object all yield an empty text.
        if (!answers || !answers->TakePick(pick) || pick.IsArray()) return vel::Variant("");
        return pick;
    });
    return service;
}

}  // namespace

HostApplication::HostApplication(HostAnswers* answers, std::shared_ptr<ServerLink> link)
    : link_(std::move(link)),
      counter_(MakeCounter(link_)),
      validator_(MakeValidator(link_)),
      lookup_(MakeLookupWindow(answers, link_)) {
    // Message texts: the server's table first, the shipped catalog when the server is out of reach.
    AddMethod("GetMessage", [this](std::vector<vel::Variant>& args) {
        std::string type = Arg(args, 0).ToString(), id = Arg(args, 1).ToString();
        if (link_) {
            // Any std::exception from the server call falls through to the catalog instead of
            // failing the method.
            try {
                return link_->Call("GetMessageText", {vel::Variant(type), vel::Variant(id)});
            } catch (const std::exception&) {
            }
        }
        std::string text;
        if (!velsuite::FindBuiltInMessage(type, id, text)) throw vel::OleException("No message " + type + ";" + id);
        // Reached when there is no link or its call threw; the catalog's UTF-8 text is converted
        // to the GB code page.
        return vel::Variant(vel::Utf8ToCodePage(text, vel::kCodePageGB));
    });
    // Each call returns the same service object built at construction, so all three keep one
    // identity for the host's lifetime and share link_.
    AddMethod("Com_Counter", [this](std::vector<vel::Variant>&) { return vel::Variant(counter_); });
    AddMethod("Com_Validator", [this](std::vector<vel::Variant>&) { return vel::Variant(validator_); });
    AddMethod("Com_F2Window", [this](std::vector<vel::Variant>&) { return vel::Variant(lookup_); });
    AddMethod("CallHelp", [answers](std::vector<vel::Variant>& args) {
        if (answers && answers->out) *answers->out << "help " << vel::ToJson(Arg(args, 0)) << std::endl;
        return vel::Variant();
    });
    // GetFileList([names]): the server's archives of the named files (suite/host/server_packages.h).
    AddMethod("GetFileList", [](std::vector<vel::Variant>& args) {
        vel::Variant asked = Arg(args, 0);
        std::vector<std::string> names;
        // A one-dimensional array gives one name per element, and any other non-empty value gives
        // a single name. An empty value passes an empty list to FileListEntries.
        if (asked.IsArray() && asked.DimCount() == 1) {
            for (int64_t i = asked.LowBound(); i <= asked.HighBound(); ++i) names.push_back(asked[i].ToString());
        } else if (!asked.IsEmpty()) {
            names.push_back(asked.ToString());
        }
        return vel::Variant(FileListEntries(names));
    });
}

}  // namespace velhost
