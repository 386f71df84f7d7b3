// The server's handling of what a connection sends before and during its sign-in, against a
// real store with known users. The input is a peer byte (odd: this machine, so a gateway's
// "person's address" is taken; even: elsewhere) and then the connection's frames, each a
// record: a raw payload (so the decoder's refusals are met too), or a SignIn, an Open or
// another call built from texts ending in line breaks (so a password is one edit away from
// another). Nothing crashes; before sign-in nothing reaches the server object; a sign-in stands
// only for the right secret of an enabled user, and once made it never changes.
#include <sodium.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/scratch_dir.h"
#include "platform/net/socket_signin.h"
#include "platform/text/codepage.h"
#include "suite/server/auth.h"
#include "suite/server/data_text.h"
#include "suite/server/frame_gate.h"
#include "suite/server/job_params.h"
#include "suite/server/server_store.h"

using namespace velserver;
using vel::net::Message;
using vel::net::MessageKind;

namespace {

constexpr const char* kUser = "fz_user";
constexpr const char* kDisabled = "fz_off";
constexpr const char* kNoPassword = "fz_none";
constexpr const char* kPassword = "right horse";
// A connection that keeps failing is closed after a few: a handful of frames covers it.
constexpr int kMaxFrames = 8;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "sign_in_fuzz: %s\n", what);
        std::abort();
    }
}

struct Fixture {
    std::shared_ptr<ServerStore> store;
    std::string ticket;  // a valid ticket of kUser (kDisabled's was issued before it was disabled)
};

// The known users' hashes are made at the library's least cost, so a right or wrong password
// for them is checked quickly; the unknown names still cost the server's full check.
std::string CheapHash(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0)
        std::abort();
    return out;
}

std::string Digest(const std::string& ticket) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(ticket.data()), ticket.size(),
                       nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

const Fixture& Setup() {
    static const Fixture* fixture = [] {
        if (sodium_init() < 0) std::abort();
        auto* f = new Fixture;
        f->store = std::make_shared<ServerStore>(velfuzz::ScratchDir() + "/server.db");
        const std::string hash = CheapHash(kPassword);
        for (const char* id : {kUser, kDisabled, kNoPassword}) {
            UserRecord u;
            u.id = id;
            u.passwordHash = std::string(id) == kNoPassword ? "" : hash;
            Check(f->store->AddUser(u).empty(), "cannot add the known users");
        }
        // Known tickets, stored as the server stores those it issues (by generic hash), so
        // the seeds can carry one.
        const double now = NowDateValue();
        f->ticket = std::string(64, 'f');
        f->store->StoreTicket(Digest(f->ticket), kUser, now, now + 1);
        f->store->StoreTicket(Digest(std::string(64, 'e')), kDisabled, now, now + 1);
        f->store->SetUserDisabled(kDisabled, true);
        return f;
    }();
    return *fixture;
}

std::optional<std::string> Text(const vel::Variant& v) {
    try {
        return DataText(v);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether a SignIn call carries a credential that must be let in. The person's address is
// read only from a caller on this machine, and must then be a text.
bool RightCredential(const Message& call, const Fixture& f, bool loopback) {
    if (call.args.size() != 3 && call.args.size() != 4) return false;
    if (call.args.size() == 4 && loopback && !Text(call.args[3])) return false;
    auto user = Text(call.args[0]), secret = Text(call.args[1]), kind = Text(call.args[2]);
    if (!user || !secret || !kind || *user != kUser) return false;
    return (*kind == "password" && *secret == kPassword) || (*kind == "ticket" && *secret == f.ticket);
}

bool IsTicket(const vel::Variant& v) {
    if (v.Type() != vel::VarType::String) return false;
    const std::string& t = v.Bytes();
    return t.size() == 64 && t.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The connection's frames, as described at the top.
class Frames {
public:
    Frames(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next frame's payload; false at the end of the input.
    bool Next(std::string& payload) {
        uint8_t record;
        if (!Byte(record)) return false;
        Message m;
        switch (record % 4) {
            case 0: {  // a raw payload, at most what may come before sign-in
                uint8_t high, low;
                if (!Byte(high) || !Byte(low)) return false;
                size_t length = size_t(high) << 8 | low;
                if (length > size_ - at_) return false;  // still on its way
                payload.assign(reinterpret_cast<const char*>(data_ + at_), length);
                at_ += length;
                return true;
            }
            case 1: {  // SignIn: 3, 4, 2 or 5 arguments, byte or wide texts, the last maybe a number
                m.name = vel::net::kSignInCall;
                static constexpr int kCounts[] = {3, 4, 2, 5};
                const int count = kCounts[record >> 2 & 3];
                const bool wide = record & 0x10, number = record & 0x20;
                for (int i = 0; i < count; ++i) {
                    std::string text = Field();
                    if (number && i == count - 1) m.args.emplace_back(static_cast<int>(text.size()));
                    else if (wide) m.args.emplace_back(Wide(text));
                    else m.args.emplace_back(text);
                }
                break;
            }
            case 2:
                m.kind = MessageKind::Open;
                m.name = Field();
                break;
            default:
                m.name = Field();
                break;
        }
        m.seq = record;
        try {
            payload = vel::net::EncodeFrame(m).substr(4);
        } catch (const vel::Exception&) {
            payload.clear();  // a text the wire cannot carry: an empty frame instead
        }
        return true;
    }

private:
    // Wide when the text is UTF-8, else as it is.
    static vel::Variant Wide(const std::string& text) {
        try {
            return vel::Variant(vel::Utf8ToWide(text));
        } catch (const vel::Exception&) {
            return vel::Variant(text);
        }
    }
    bool Byte(uint8_t& b) {
        if (at_ >= size_) return false;
        b = data_[at_++];
        return true;
    }
    std::string Field() {
        size_t start = at_;
        while (at_ < size_ && data_[at_] != '\n') ++at_;
        std::string text(reinterpret_cast<const char*>(data_ + start), at_ - start);
        if (at_ < size_) ++at_;
        return text;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Fixture& f = Setup();
    if (size < 1) return 0;
    const bool loopback = data[0] & 1;
    const std::string peer = loopback ? "127.0.0.1" : "192.0.2.7";
    SignInLimits limits;
    limits.connectionDelay = std::chrono::milliseconds(0);
    limits.maxConnectionDelay = std::chrono::milliseconds(0);
    SignInGate gate(f.store, limits);
    ConnectionAuth auth(gate, peer);

    Frames frames(data + 1, size - 1);
    std::string payload;
    int failures = 0;
    std::optional<std::string> who;
    for (int n = 0; n < kMaxFrames && frames.Next(payload); ++n) {
        const bool before = auth.SignedIn();
        FrameStep step = GateFrame(payload, auth);
        using Action = FrameStep::Action;
        const Message& request = step.request;
        const bool signInCall = request.kind == MessageKind::Call && request.name == vel::net::kSignInCall;

        if (!before) {
            Check(step.action != Action::OpenObject && step.action != Action::CallObject,
                  "a frame reached the server object before sign-in");
            if (step.signedInNow) {
                Check(signInCall && RightCredential(request, f, loopback), "signed in without the right secret");
                Check(step.reply.ok && IsTicket(step.reply.result), "a sign-in answered without its ticket");
                Check(auth.Who() && auth.Who()->user == kUser, "signed in as someone else");
                who = auth.Who()->user;
            } else {
                Check(!auth.SignedIn(), "signed in without saying so");
                Check(!step.reply.ok && !step.reply.error.empty(), "a refusal looks like success");
                if (signInCall) {
                    Check(!RightCredential(request, f, loopback), "the right secret was refused");
                    ++failures;
                }
            }
        } else {
            Check(!step.signedInNow && auth.Who() && auth.Who()->user == *who, "a signed-in connection changed hands");
            if (signInCall) Check(!step.reply.ok && step.action == Action::Answer, "a second sign-in was taken");
        }
        if (request.kind == MessageKind::Call && step.action != Action::CallObject)
            Check(step.reply.seq == request.seq, "an answer lost its call's sequence");
        Check(failures <= gate.Limits().failuresPerConnection, "a failing connection was not closed");
        if (step.action == Action::AnswerAndClose) break;
    }
    return 0;
}
