/*
 * Carries automation calls to a remote server over one socket. TSocketConnection::Connect opens a
 * plain or TLS socket, signs it in, asks the server to open ServerName, and wraps the Channel in a
 * RemoteObject proxy whose Invoke becomes Channel::Call. Channel serialises its callers with a
 * mutex: each Open or Call sends one frame and reads one reply while holding the lock. A transport
 * or protocol failure closes the socket before throwing, so after such a failure IsOpen reports
 * false. AppServer connects on demand and returns the proxy.
 */
#include "platform/net/socket_connection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/net/socket_signin.h"
#include "platform/net/socket_tls.h"

namespace vel::net {
namespace {

class RemoteObject : public IDispatch {
public:
    explicit RemoteObject(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
    Variant Invoke(const std::string& name, InvokeKind kind, std::vector<Variant>& args) override {
        return channel_->Call(name, kind, args);
    }

private:
    // Shared with TSocketConnection, so a copy of the proxy keeps the Channel alive after
    // Disconnect; its calls then throw "Not connected".
    std::shared_ptr<Channel> channel_;
};

}  // namespace

Channel::Channel(Socket socket, std::string where, uint32_t maxFrame)
    : socket_(std::move(socket)), where_(std::move(where)), maxFrame_(maxFrame) {}

bool Channel::IsOpen() const {
    std::lock_guard lock(mutex_);
    return socket_.Valid();
}

int Channel::Fd() const {
    std::lock_guard lock(mutex_);
    return socket_.Fd();
}

void Channel::Close() {
    std::lock_guard lock(mutex_);
    socket_.Close();
}

void Channel::FailLocked(const std::string& why) {
    // Closing keeps a later call from reading the rest of a broken exchange as its own answer.
    socket_.Close();
    throw Exception("Connection to server " + where_ + " " + why);
}

namespace {
// Process-wide; relaxed ordering is enough because no other data is read through this count.
std::atomic<uint64_t> roundTrips{0};
}

uint64_t RoundTripCount() { return roundTrips.load(std::memory_order_relaxed); }

// Caller holds mutex_.
Message Channel::RoundTrip(const Message& request) {
    if (!socket_.Valid()) throw Exception("Not connected to server " + where_);
    // Counted before sending, so attempts that fail are counted too.
    roundTrips.fetch_add(1, std::memory_order_relaxed);
    std::string frame = EncodeFrame(request);
    // The frame includes its 4-byte prefix, so the limit applies to the payload, as in ReadFrame.
    // The socket stays open because nothing has been sent yet.
    if (frame.size() - 4 > maxFrame_) throw Exception("Call " + request.name + " is too large to send");
    if (!SendAll(socket_.Fd(), frame.data(), frame.size())) FailLocked("was lost while sending");
    std::string payload;
    switch (ReadFrame(socket_.Fd(), payload, maxFrame_)) {
        case FrameStatus::Ok: break;
        // FailLocked always throws, so these cases never fall through.
        case FrameStatus::Closed: FailLocked("was closed by the server");
        case FrameStatus::Truncated: FailLocked("was lost while waiting for the answer");
        case FrameStatus::TooLarge: FailLocked("sent an answer larger than the frame limit");
    }
    Message reply;
    try {
        reply = DecodePayload(payload);
    } catch (const Exception& e) {
        FailLocked(std::string("sent a malformed answer (") + e.what() + ")");
    }
    // A reply carrying another sequence number would belong to a different call.
    if (reply.kind != MessageKind::Reply || reply.seq != request.seq) {
        // The server answers a frame it could not read with seq 0 and its reason.
        if (reply.kind == MessageKind::Reply && !reply.ok && reply.seq == 0) FailLocked("refused the call: " + reply.error);
        FailLocked("answered out of order");
    }
    return reply;
}

void Channel::Open(const std::string& className) {
    std::lock_guard lock(mutex_);
    Message m;
    m.kind = MessageKind::Open;
    m.name = className;
    Message reply = RoundTrip(m);
    // A failure reported by the server throws, but the channel stays open for other calls.
    if (!reply.ok) throw OleException(reply.error);
}

Variant Channel::Call(const std::string& name, InvokeKind kind, std::vector<Variant>& args) {
    std::lock_guard lock(mutex_);
    Message m;
    m.kind = MessageKind::Call;
    m.seq = ++seq_;
    // After the counter wraps around past the largest value, it skips 0 and goes to 1.
    if (m.seq == 0) m.seq = ++seq_;  // 0 is reserved for the server's protocol errors
    m.name = name;
    // 0 for a method, 1 for a property read, 2 for any other kind.
    m.invokeKind = kind == InvokeKind::Method ? 0 : kind == InvokeKind::PropertyGet ? 1 : 2;
    m.args = args;
    Message reply = RoundTrip(m);
    // By-reference arguments the server changed are written back before the ok check, so they are
    // updated even when the call fails; indexes past the caller's arguments are ignored.
    for (auto& [index, value] : reply.changed)
        if (index < args.size()) args[index] = std::move(value);
    if (!reply.ok) throw OleException(reply.error);
    return std::move(reply.result);
}

TSocketConnection::~TSocketConnection() { Disconnect(); }

void TSocketConnection::Connect() {
    if (Connected()) return;
    if (ServerName.empty()) throw Exception("Cannot connect to " + Address + ":" + std::to_string(Port) + ": no server name");
    std::string where = Address + ":" + std::to_string(Port);
    // With an authority configured the connection is TLS; the process's credential signs it
    // in before anything else travels.
    std::string authority = ServerAuthority();
    // The server gives connections that have not signed in a small share per address: a process
    // holds at most one of them at a time, and when the share is full it tries again for a while.
    static std::mutex connecting;
    // The deadline is at least one second: a TimeoutMs of 300 still allows retries for 1000 ms.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(TimeoutMs, 1000));
    std::chrono::milliseconds pause(50);
    std::shared_ptr<Channel> channel;
    for (;;) {
        try {
            // Held across connecting and signing in, so the process has at most one connection
            // that is not yet signed in.
            std::lock_guard one(connecting);
            Socket socket =
                authority.empty() ? ConnectTcp(Address, Port, TimeoutMs) : ConnectTls(Address, Port, TimeoutMs, authority);
            channel = std::make_shared<Channel>(std::move(socket), where, MaxFrame);
            SignInChannel(*channel);
            break;
        } catch (const Exception& e) {
            // Refused at the door (an answer with sequence 0) or at sign-in: the same words.
            if (std::string(e.what()).find(kServerBusy) == std::string::npos ||
                std::chrono::steady_clock::now() + pause > giveUp)
                throw;
        }
        // Reached only after a busy answer with time left. The pauses are 50, 100, 200 and 400 ms,
        // then 800 ms each time; the loop gives up once the next pause would pass the deadline.
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(800));
    }
    // Runs outside the connecting lock; if it throws, channel_ stays unset and Connected stays
    // false.
    channel->Open(ServerName);
    channel_ = std::move(channel);
    proxy_ = Variant(DispatchPtr(std::make_shared<RemoteObject>(channel_)));
}

void TSocketConnection::Disconnect() {
    // Closed before the reset, so proxies held elsewhere see a closed channel and do not use a
    // dead link.
    if (channel_) channel_->Close();
    channel_.reset();
    proxy_ = Variant();
}

bool TSocketConnection::Connected() const { return channel_ && channel_->IsOpen(); }

// -1 when no connection exists.
int TSocketConnection::Descriptor() const { return channel_ ? channel_->Fd() : -1; }

Variant TSocketConnection::AppServer() {
    if (!Connected()) Connect();
    return proxy_;
}

}  // namespace vel::net
