// The wire decoder on arbitrary payloads: it raises vel::Exception or returns a message, and
// whatever it accepts encodes again to bytes that decode to the same encoding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/net/wire.h"

using namespace vel;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        net::Message m = net::DecodePayload(bytes);
        std::string frame = net::EncodeFrame(m);
        Check(frame.size() >= 4 && net::FrameLength(reinterpret_cast<const unsigned char*>(frame.data())) == frame.size() - 4);
        net::Message again = net::DecodePayload(std::string_view(frame).substr(4));
        Check(net::EncodeFrame(again) == frame);
    } catch (const Exception&) {
    }
    try {
        Variant v = net::DecodeVariant(bytes);
        std::string encoded = net::EncodeVariant(v);
        Check(net::EncodeVariant(net::DecodeVariant(encoded)) == encoded);
    } catch (const Exception&) {
    }
    return 0;
}
