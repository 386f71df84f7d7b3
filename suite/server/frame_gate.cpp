/*
 * Sorts one incoming frame into an action for the connection loop. Decoding errors, sign-in
 * traffic and anything sent before sign-in are answered here through ConnectionAuth. Only an Open
 * of the report counter class, or a Call that auth does not handle, is passed on, carrying the
 * decoded request and any prepared reply.
 */
#include "suite/server/frame_gate.h"

#include <exception>

#include "platform/system/inifile.h"
#include "suite/server/report_counter.h"

namespace velserver {

using vel::net::Message;
using vel::net::MessageKind;

namespace {

FrameStep Refuse(FrameStep::Action action, uint32_t seq, std::string error) {
    FrameStep step;
    step.action = action;
    step.reply.seq = seq;
    step.reply.error = std::move(error);
    return step;
}

}  // namespace

FrameStep GateFrame(std::string_view payload, ConnectionAuth& auth) {
    using Action = FrameStep::Action;
    FrameStep step;
    try {
        step.request = vel::net::DecodePayload(payload);
    } catch (const std::exception& e) {
        // Nothing after an unreadable frame can be trusted to start where a frame starts.
        return Refuse(Action::AnswerAndClose, 0, e.what());
    }
    const Message& request = step.request;
    if (request.kind == MessageKind::Open) {
        // Answered but left open, so the client can still sign in on this connection.
        if (!auth.SignedIn()) return Refuse(Action::Answer, 0, kSignInFirst);
        if (!vel::SameText(request.name, kReportCounterClass))
            return Refuse(Action::AnswerAndClose, 0, "Class " + request.name + " is not served here");
        step.action = Action::OpenObject;
        return step;
    }
    if (request.kind != MessageKind::Call) return Refuse(Action::AnswerAndClose, 0, "Unexpected message");
    const bool before = auth.SignedIn();
    // Set before Handles so that any reply auth fills in carries this call's sequence number.
    step.reply.seq = request.seq;
    if (!auth.Handles(request, step.reply)) {
        step.action = Action::CallObject;
        return step;
    }
    step.signedInNow = !before && auth.SignedIn();
    step.action = auth.Closing() ? Action::AnswerAndClose : Action::Answer;
    return step;
}

}  // namespace velserver
