#pragma once
// What keeps one connection from holding the server: deadlines on reading a frame, a buffer
// that grows only with the bytes that arrived, an accept loop that pauses when descriptors
// run out, and the by-reference results of a call found without copying its arguments.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/variant/variant.h"

namespace velserver {

enum class FrameRead { Ok, Closed, Idle, Slow, TooLarge, Truncated };

// Reads one frame's payload from a blocking socket: waits at most idleMs for its first byte
// and at most frameMs for the rest once it began. The payload grows as bytes arrive, so a
// prefix declaring a large frame costs nothing until the frame's bytes are here.
FrameRead ReadFrameWithin(int fd, std::string& payload, uint32_t maxFrame, int idleMs, int frameMs);

// Bounds how long sending a reply may block on a peer that does not read.
void SetSendDeadline(int fd, int ms);

// After accept failed: when it failed for want of descriptors or memory, waits (up to
// pauseMs, or until wakeFd is readable) instead of polling the still-pending connection
// again at once. Other failures return at once.
void PauseAfterAcceptFailure(int error, int wakeFd, int pauseMs = 200);

// A digest of each argument's type and value (doubles by their bits, so NaN equals itself).
std::vector<uint64_t> ArgumentDigests(const std::vector<vel::Variant>& args);
uint64_t ValueDigest(const vel::Variant& value);

}  // namespace velserver
