/*
 * Implements the connection guards: socket reads with deadlines built from poll and non-blocking
 * recv, a send timeout, a pause when accept runs out of resources, and 64-bit digests of call
 * arguments. ReadFrameWithin drives RecvSome, which waits through WaitReadable before each recv.
 * The first read uses the idle deadline and every later one a single frame deadline. ValueDigest
 * folds a value's type and contents into one hash through Mix and MixBytes, recursing into arrays.
 */
#include "suite/server/connection_limits.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/net/wire.h"

namespace velserver {
namespace {

using Clock = std::chrono::steady_clock;

// First allocation for a payload; it doubles from there as bytes keep arriving.
constexpr size_t kFirstChunk = 64 * 1024;

int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped to the range 0 to 2^30 ms so the count fits poll's int timeout; a deadline already
    // passed gives 0, and poll then returns at once.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

enum class Wait { Ready, TimedOut, Failed };

Wait WaitReadable(int fd, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, MsLeft(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Wait::Failed;
        if (n == 0) return Clock::now() >= deadline ? Wait::TimedOut : Wait::Failed;
        return Wait::Ready;  // data, end of stream or an error: recv tells which
    }
}

// Reads up to size bytes that arrive before the deadline; answers the count, 0 at end of
// stream, -1 on error, -2 on timeout.
long RecvSome(int fd, char* data, size_t size, Clock::time_point deadline) {
    for (;;) {
        Wait w = WaitReadable(fd, deadline);
        if (w == Wait::TimedOut) return -2;
        if (w == Wait::Failed) return -1;
        // MSG_DONTWAIT keeps a readiness that turns out empty from blocking past the deadline;
        // EAGAIN then loops back to poll with the same deadline.
        ssize_t n = ::recv(fd, data, size, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return n;
    }
}

void Mix(uint64_t& h, uint64_t v) {
    // Folds v into h so that both the values and the order they are mixed in change the result.
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

void MixBytes(uint64_t& h, const void* data, size_t size) {
    uint64_t f = 1469598103934665603ull;  // FNV-1a
    const auto* p = static_cast<const unsigned char*>(data);
    // The bytes are hashed apart from h, then their length is mixed in as well.
    for (size_t i = 0; i < size; ++i) f = (f ^ p[i]) * 1099511628211ull;
    Mix(h, f);
    Mix(h, size);
}

}  // namespace

FrameRead ReadFrameWithin(int fd, std::string& payload, uint32_t maxFrame, int idleMs, int frameMs) {
    payload.clear();
    unsigned char prefix[4];
    long n = RecvSome(fd, reinterpret_cast<char*>(prefix), 4, Clock::now() + std::chrono::milliseconds(idleMs));
    if (n == -2) return FrameRead::Idle;
    if (n <= 0) return FrameRead::Closed;
    // The frame deadline starts only once the first bytes have arrived: a connection that sends
    // nothing is Idle, and a frame that stalls midway is Slow.
    auto deadline = Clock::now() + std::chrono::milliseconds(frameMs);
    size_t have = static_cast<size_t>(n);
    while (have < 4) {
        n = RecvSome(fd, reinterpret_cast<char*>(prefix) + have, 4 - have, deadline);
        if (n == -2) return FrameRead::Slow;
        if (n <= 0) return FrameRead::Truncated;
        have += static_cast<size_t>(n);
    }
    uint32_t size = vel::net::FrameLength(prefix);
    if (size > maxFrame) return FrameRead::TooLarge;
    have = 0;
    while (have < size) {
        // The buffer grows only when it is full: a 200000-byte frame goes through 65536, 131072
        // and then 200000 bytes, never past the declared size.
        if (have == payload.size()) payload.resize(std::min<size_t>(size, std::max(kFirstChunk, have * 2)));
        n = RecvSome(fd, payload.data() + have, payload.size() - have, deadline);
        if (n == -2) return FrameRead::Slow;
        if (n <= 0) return FrameRead::Truncated;
        have += static_cast<size_t>(n);
    }
    payload.resize(size);
    return FrameRead::Ok;
}

void SetSendDeadline(int fd, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void PauseAfterAcceptFailure(int error, int wakeFd, int pauseMs) {
    if (error != EMFILE && error != ENFILE && error != ENOBUFS && error != ENOMEM) return;
    // told is shared by every caller, so the message is printed once per process however many
    // failures follow.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        std::fprintf(stderr, "velserver: cannot accept a connection (%s); pausing before the next try\n",
                     std::strerror(error));
    pollfd p{wakeFd, POLLIN, 0};
    // poll returns early when wakeFd becomes readable, so a write to it cuts the pause short.
    poll(&p, 1, pauseMs);
}

uint64_t ValueDigest(const vel::Variant& v) {
    // The type seeds the hash, so equal numbers held in different types digest differently.
    uint64_t h = static_cast<uint64_t>(v.Type());
    switch (v.Type()) {
        case vel::VarType::Empty:
        case vel::VarType::Null: break;
        case vel::VarType::Double:
        case vel::VarType::Date: {
            double d = v.ToDate();
            uint64_t bits;
            // Digesting the bits also makes 0.0 and -0.0 differ.
            std::memcpy(&bits, &d, sizeof bits);
            Mix(h, bits);
            break;
        }
        case vel::VarType::String: MixBytes(h, v.Bytes().data(), v.Bytes().size()); break;
        case vel::VarType::OleStr: MixBytes(h, v.Wide().data(), v.Wide().size() * sizeof(char16_t)); break;
        // Objects digest by pointer, so only the same object gives the same digest.
        case vel::VarType::Dispatch: Mix(h, reinterpret_cast<uintptr_t>(v.ToDispatch().get())); break;
        case vel::VarType::Array: {
            const vel::VarArrayData& a = v.ArrayData();
            for (const vel::ArrayBound& b : a.bounds) {
                // Bounds go in before items, so arrays holding the same items under different
                // bounds differ.
                Mix(h, static_cast<uint32_t>(b.low));
                Mix(h, static_cast<uint32_t>(b.high));
            }
            for (const vel::Variant& item : a.items) Mix(h, ValueDigest(item));
            break;
        }
        // Every other type digests by its ToInt value.
        default: Mix(h, static_cast<uint64_t>(static_cast<int64_t>(v.ToInt()))); break;
    }
    return h;
}

std::vector<uint64_t> ArgumentDigests(const std::vector<vel::Variant>& args) {
    std::vector<uint64_t> out;
    out.reserve(args.size());
    for (const vel::Variant& a : args) out.push_back(ValueDigest(a));
    return out;
}

}  // namespace velserver
