#pragma once
// The first look at each frame a connection sends: it is decoded, and answered on the spot
// when it is malformed, asks for sign-in, or comes before sign-in; only a signed-in
// connection's opening of the server object and its calls go on to the object. Kept apart
// from the socket so the whole handshake can be driven frame by frame.
#include <string_view>

#include "platform/net/wire.h"
#include "suite/server/auth.h"

namespace velserver {

struct FrameStep {
    enum class Action {
        Answer,          // send `reply`, then read the next frame
        AnswerAndClose,  // send `reply`, then close the connection
        OpenObject,      // open the server object (signed in, and its class is served here)
        CallObject,      // run `request` on the connection's server object
    };
    Action action = Action::Answer;
    vel::net::Message request;
    vel::net::Message reply;
    // This frame signed the connection in: it takes a signed-in place before its answer goes.
    bool signedInNow = false;
};

FrameStep GateFrame(std::string_view payload, ConnectionAuth& auth);

}  // namespace velserver
