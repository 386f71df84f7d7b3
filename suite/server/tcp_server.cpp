/*
 * Runs the connection server. Run polls the listener and a wake pipe, checks each accepted socket
 * against the quotas for connections that have not signed in, wraps it in TLS when a context
 * exists, and starts a thread that runs Serve. Serve reads frames under limits that stay tighter
 * until sign-in, passes each frame to GateFrame, and then answers, opens a ReportCounter, or
 * invokes a call on it. Threads set done when they end; Run reaps them on each loop and, at most
 * every 500 ms, shuts connections whose sign-in no longer stands. Stop only sets stopping_ and
 * writes to the pipe so that poll wakes at once.
 */
#include "suite/server/tcp_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <vector>
#include <chrono>
#include <cstring>

#include "platform/net/socket_signin.h"
#include "platform/system/inifile.h"
#include "suite/server/auth.h"
#include "suite/server/connection_limits.h"
#include "suite/server/frame_gate.h"
#include "suite/server/report_counter.h"
#include "suite/server/tls.h"

namespace velserver {

using vel::net::Message;
using vel::net::MessageKind;

namespace {

// Forces the kind to Reply before encoding. If encoding throws, a reply carrying only the same seq
// and an error text is sent, so the client still gets an answer under its sequence number. Returns
// false when the socket write fails, and callers treat that as the end of the connection.
bool SendReply(int fd, Message& reply) {
    reply.kind = MessageKind::Reply;
    std::string frame;
    try {
        frame = vel::net::EncodeFrame(reply);
    } catch (const std::exception& e) {
        // The answer itself cannot travel (e.g. it holds an object): say so instead.
        Message failure;
        failure.kind = MessageKind::Reply;
        failure.seq = reply.seq;
        failure.error = std::string("The answer cannot be sent: ") + e.what();
        frame = vel::net::EncodeFrame(failure);
    }
    return vel::net::SendAll(fd, frame.data(), frame.size());
}

// Callers pass seq 0 when the frame could not be read, because no request number is known then.
bool SendError(int fd, uint32_t seq, const std::string& error) {
    Message reply;
    reply.seq = seq;
    reply.error = error;
    return SendReply(fd, reply);
}

// A sign-in is a user, a secret and its kind: before it, no frame needs more than this, and an
// anonymous socket may not make the server hold more.
constexpr uint32_t kUnsignedMaxFrame = 64 * 1024;

// The same text serves two cases: a refused accept when the total share is full, and a refused
// sign-in when the signed-in share is full.
const std::string kBusy = std::string(vel::net::kServerBusy) + ": too many connections";

}  // namespace

// The wake pipe is non-blocking so Stop's write can never block. Close-on-exec keeps both ends out
// of child processes.
TcpServer::TcpServer(std::shared_ptr<ServerStore> store, ServerOptions options)
    : store_(std::move(store)), options_(std::move(options)), gate_(std::make_shared<SignInGate>(store_)) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw vel::Exception(std::string("pipe: ") + std::strerror(errno));
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
}

// Connection threads hold `this`, so every socket is shut and every thread joined before the pipe
// and the other members go away.
TcpServer::~TcpServer() {
    Stop();
    ReapFinished(true);
    close(wakeRead_);
    close(wakeWrite_);
}

// The TLS context is built before binding, so a missing certificate raises before any port is
// taken.
int TcpServer::Listen() {
    int bound = 0;
    tls_ = MakeServerTls(options_);
    listener_ = vel::net::ListenTcp(options_.address, options_.port, bound);
    return bound;
}

void TcpServer::Stop() {
    stopping_ = true;
    char b = 1;
    [[maybe_unused]] ssize_t n = write(wakeWrite_, &b, 1);
}

// Entries are moved out under the lock but joined after it is released, because a thread still
// running may need mutex_ (TakeSignedInPlace) to finish. With all set, each socket is shut first
// so a Serve blocked in a read returns.
void TcpServer::ReapFinished(bool all) {
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (all) (*it)->socket.Shutdown();
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished)
        if (c->thread.joinable()) c->thread.join();
}

void TcpServer::Run() {
    if (!listener_.Valid()) Listen();
    while (!stopping_) {
        pollfd fds[2] = {{listener_.Fd(), POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        // The 250 ms timeout lets reaping and the sign-in check run even when nothing arrives.
        int n = poll(fds, 2, 250);
        ReapFinished(false);
        // nextStandingCheck_ starts at the clock's epoch, so the first loop checks at once. After
        // that, checks happen at most every 500 ms.
        if (auto now = std::chrono::steady_clock::now(); now >= nextStandingCheck_) {
            nextStandingCheck_ = now + std::chrono::milliseconds(500);
            try {
                EndWithdrawnSignIns();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "velserver: cannot check sign-ins: %s\n", e.what());
            }
        }
        // EINTR just loops again. Any other poll error ends Run, which still closes the listener
        // and every connection.
        if (n < 0 && errno != EINTR) break;
        // A byte on the wake pipe alone only sends the loop back to test stopping_.
        if (n <= 0 || !(fds[0].revents & POLLIN)) continue;
        int fd = accept4(listener_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            PauseAfterAcceptFailure(errno, wakeRead_);
            continue;
        }
        int one = 1;
        // Disables Nagle's algorithm so each small reply frame goes out at once instead of waiting
        // to be merged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        SetSendDeadline(fd, options_.frameMs);
        std::string peer = PeerName(fd);
        // The lock covers the refusal count, the push_back and the thread assignment. Connection
        // threads change signedIn and done, and ReapFinished must never see an entry whose thread
        // member is still being set.
        std::lock_guard lock(mutex_);
        if (std::string refusal = AcceptRefusal(peer); !refusal.empty()) {
            // A secure listener's client reads nothing but TLS: a clear-text refusal would only
            // look like a broken channel to it, so it is closed without one.
            if (!tls_) SendError(fd, 0, refusal);
            close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->peer = peer;
        try {
            // A handshake still going at the sign-in deadline could not sign in in time anyway:
            // it ends then, not at the channel's own longer limit.
            connection->socket = tls_ ? tls_->Wrap(fd, std::min(10000, options_.signInMs)) : vel::net::Socket(fd);
        } catch (const std::exception&) {
            continue;  // no room for its secure channel: that client is dropped, the others go on
        }
        // The raw pointer stays valid because list nodes never move, and an entry is only erased
        // by ReapFinished, which then joins its thread.
        Connection* c = connection.get();
        connections_.push_back(std::move(connection));
        c->thread = std::thread([this, c] {
            try {
                Serve(*c);
            } catch (...) {
                // A connection's failure ends that connection only.
            }
            // The socket is shut before done is set, so the entry is only counted as finished once
            // the socket is shut.
            c->socket.Shutdown();
            c->done = true;
        });
    }
    listener_.Close();
    ReapFinished(true);
}

// Counts only connections that have neither signed in nor finished. The total is tested first, so
// its message wins. Example: with maxUnsignedPerAddress 8 and 8 such connections from one peer, a
// ninth from it is refused by name.
std::string TcpServer::AcceptRefusal(const std::string& peer) const {
    int unsignedTotal = 0, unsignedFromPeer = 0;
    for (const auto& c : connections_) {
        if (c->signedIn || c->done) continue;
        ++unsignedTotal;
        if (c->peer == peer) ++unsignedFromPeer;
    }
    if (unsignedTotal >= options_.maxUnsignedConnections) return kBusy;
    if (unsignedFromPeer >= options_.maxUnsignedPerAddress)
        return std::string(vel::net::kServerBusy) + ": too many connections from " + peer + " that have not signed in";
    return "";
}

// The count and the flag change happen under one lock, so two sign-ins arriving together cannot
// both take the last place. The calling connection is not yet signedIn, so it is not counted. With
// maxConnections 256 and 256 counted, it gets false.
bool TcpServer::TakeSignedInPlace(Connection& connection, const Identity& who) {
    std::lock_guard lock(mutex_);
    int signedIn = 0;
    for (const auto& c : connections_)
        if (c->signedIn && !c->done) ++signedIn;
    if (signedIn >= options_.maxConnections) return false;
    connection.signedIn = true;
    connection.user = who.user;
    connection.ticketDigest = who.ticketDigest;
    connection.ticketExpires = who.ticketExpires;
    return true;
}

// Copies user, digest and expiry of each open sign-in, asks the store once per distinct digest,
// and shuts the socket of each connection whose answer is false. Its Serve read then fails, its
// thread ends, and Run reaps it.
void TcpServer::EndWithdrawnSignIns() {
    struct SignIn {
        Connection* connection;
        std::string user, digest;
        double expires;
    };
    std::vector<SignIn> open;
    {
        std::lock_guard lock(mutex_);
        for (const auto& c : connections_)
            if (c->signedIn && !c->done) open.push_back({c.get(), c->user, c->ticketDigest, c->ticketExpires});
    }
    // The store is asked outside the lock; a connection found withdrawn is shut under it again,
    // as only this loop removes connections from the list.
    const double now = NowDateValue();
    std::map<std::string, bool> stands;
    std::vector<Connection*> ended;
    for (const SignIn& s : open) {
        // fresh is true only the first time a digest is seen, so connections sharing a ticket cost
        // one store query.
        auto [it, fresh] = stands.emplace(s.digest, true);
        if (fresh) it->second = store_->SignInStands(s.user, s.digest, s.expires, now);
        if (!it->second) ended.push_back(s.connection);
    }
    if (ended.empty()) return;
    std::lock_guard lock(mutex_);
    for (Connection* c : ended) {
        std::fprintf(stderr, "velserver: connection of %s from %s ended: its sign-in was withdrawn\n", c->user.c_str(),
                     c->peer.c_str());
        c->socket.Shutdown();
    }
}

// Loops reading one frame at a time until a read ends, a reply cannot be sent, or stopping_ is
// set. The auth object tracks sign-in for GateFrame, and object is the one ReportCounter that
// calls reach.
void TcpServer::Serve(Connection& connection) {
    using Clock = std::chrono::steady_clock;
    int fd = connection.socket.Fd();
    std::shared_ptr<ReportCounter> object;
    ConnectionAuth auth(*gate_, connection.peer);
    std::string payload;
    // The sign-in deadline runs from the accept: refused calls before it do not put it off.
    const auto signInBy = Clock::now() + std::chrono::milliseconds(options_.signInMs);
    while (!stopping_) {
        const bool signedIn = auth.SignedIn();
        int idleMs = options_.idleMs, frameMs = options_.frameMs;
        uint32_t maxFrame = options_.maxFrame;
        // Before sign-in, the idle wait is whatever remains of the deadline. Example: with
        // signInMs 5000 and 3200 ms gone, left is 1800, so idleMs and frameMs both become 1800 and
        // frames are capped at 64 KiB. Past the deadline, left is negative and is clamped to 0.
        if (!signedIn) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(signInBy - Clock::now()).count();
            idleMs = static_cast<int>(std::clamp<long long>(left, 0, idleMs));
            frameMs = std::min(frameMs, idleMs);
            maxFrame = std::min(maxFrame, kUnsignedMaxFrame);
        }
        FrameRead read = ReadFrameWithin(fd, payload, maxFrame, idleMs, frameMs);
        if (read == FrameRead::TooLarge) {
            SendError(fd, 0, "Frame exceeds the limit of " + std::to_string(maxFrame) + " bytes" +
                                 (signedIn ? "" : " before signing in"));
            return;
        }
        // Before sign-in, both timeouts report the sign-in limit rather than the shorter wait
        // actually used.
        if ((read == FrameRead::Idle || read == FrameRead::Slow) && !signedIn) {
            SendError(fd, 0, "Connection closed: not signed in within " + std::to_string(options_.signInMs) + " ms");
            return;
        }
        if (read == FrameRead::Idle) {
            SendError(fd, 0, "Connection closed: no request for " + std::to_string(idleMs) + " ms");
            return;
        }
        if (read == FrameRead::Slow) {
            SendError(fd, 0, "Connection closed: a frame was not complete within " + std::to_string(frameMs) + " ms");
            return;
        }
        // Any other read result ends the connection without a reply here.
        if (read != FrameRead::Ok) return;
        FrameStep step = GateFrame(payload, auth);
        // Swapping with an empty string frees the buffer's capacity, which clear would keep.
        std::string().swap(payload);  // the call may run long; its frame is no longer needed
        // Who() is used only once the gate reports a sign-in just now. If the signed-in share is
        // full, the busy reply carries the request's seq.
        if (step.signedInNow && !TakeSignedInPlace(connection, *auth.Who())) {
            SendError(fd, step.request.seq, kBusy);
            return;
        }
        switch (step.action) {
            case FrameStep::Action::Answer:
                if (!SendReply(fd, step.reply)) return;
                continue;
            case FrameStep::Action::AnswerAndClose:
                SendReply(fd, step.reply);
                return;
            // A second open replaces the earlier object on this connection.
            case FrameStep::Action::OpenObject: {
                object = std::make_shared<ReportCounter>(store_, auth.Who());
                // The object gets the server's stop flag and the job time limit for its runs.
                object->SetRunLimit(&stopping_, options_.jobTimeoutSeconds);
                Message reply;
                reply.ok = true;
                if (!SendReply(fd, reply)) return;
                continue;
            }
            case FrameStep::Action::CallObject:
                break;
        }
        Message& request = step.request;
        Message reply;
        reply.seq = request.seq;
        // A call before any open gets an error reply, but the connection stays open.
        if (!object) {
            reply.error = "No server object is open on this connection";
        } else {
            // The callee writes into the arguments themselves; what it wrote is found by digest,
            // so the argument list is never copied and an untouched NaN is not "changed".
            std::vector<vel::Variant>& args = request.args;
            std::vector<uint64_t> before = ArgumentDigests(args);
            try {
                // Example: invokeKind 0 is a method and 1 a property get; any other value, say 7,
                // is a property put.
                vel::InvokeKind kind = request.invokeKind == 0   ? vel::InvokeKind::Method
                                       : request.invokeKind == 1 ? vel::InvokeKind::PropertyGet
                                                                 : vel::InvokeKind::PropertyPut;
                reply.result = object->Invoke(request.name, kind, args);
                reply.ok = true;
            } catch (const std::exception& e) {
                reply.error = e.what();
            }
            // Runs whether or not Invoke threw, so arguments written before a failure still come
            // back. Each changed argument is moved into the reply with its index, and any index
            // past the digested count counts as changed.
            for (size_t i = 0; i < args.size(); ++i)
                if (i >= before.size() || ValueDigest(args[i]) != before[i])
                    reply.changed.emplace_back(static_cast<uint32_t>(i), std::move(args[i]));
        }
        if (!SendReply(fd, reply)) return;
    }
}

}  // namespace velserver
