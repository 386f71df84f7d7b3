// What decoding may cost: every bounds pair the decoder accepts travels both ways, and the
// memory a payload claims stays a small multiple of its size, however its counts lie.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/net/wire.h"

using vel::Variant;
namespace net = vel::net;

namespace {

// Live and peak bytes allocated through operator new by this process.
std::atomic<long long> g_live{0}, g_peak{0};

void Note(long long delta) {
    long long now = g_live += delta;
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

// Peak bytes above the live ones while f runs.
template <typename F>
long long PeakDuring(F f) {
    long long start = g_live.load();
    g_peak = start;
    f();
    return g_peak.load() - start;
}

std::string Be32(size_t n) { return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; }

}  // namespace

void* operator new(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    Note(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    Note(-static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

TEST(WireLimits, EveryBoundsPairTheDecoderAcceptsIsBuiltEncodedAndDecoded) {
    struct Case {
        int low1, high1, low2, high2;  // low2 > high2 + 1: one dimension
        bool twoDims;
    };
    const Case cases[] = {
        {INT_MIN, INT_MIN, 0, 0, false},         {INT_MIN, INT_MIN + 1, 0, 0, false},
        {INT_MAX, INT_MAX, 0, 0, false},         {INT_MAX - 1, INT_MAX, 0, 0, false},
        {INT_MAX, INT_MAX - 1, 0, 0, false},     {INT_MIN + 1, INT_MIN, 0, 0, false},
        {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX, true}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN, true},
        {0, -1, INT_MIN, INT_MIN + 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low1) + ".." + std::to_string(c.high1));
        Variant a = c.twoDims ? Variant::Array2(c.low1, c.high1, c.low2, c.high2) : Variant::Array(c.low1, c.high1);
        for (size_t i = 0; i < a.ArrayData().items.size(); ++i) a.ArrayData().items[i] = Variant(static_cast<int>(i));
        Variant back = net::DecodeVariant(net::EncodeVariant(a));
        EXPECT_EQ(back, a);
        EXPECT_EQ(back.LowBound(), c.low1);
        EXPECT_EQ(back.HighBound(), c.high1);
    }
    // Bounds that count fewer than no elements, or not the elements sent, are refused.
    auto array = [](int low, int high, const std::string& items) {
        return std::string("\x93\xcd\x20\x00\x92\xd2", 6) + Be32(uint32_t(low)) + "\xd2" + Be32(uint32_t(high)) + items;
    };
    EXPECT_THROW(net::DecodeVariant(array(INT_MAX, INT_MAX - 2, "\x90")), vel::Exception);
    EXPECT_THROW(net::DecodeVariant(array(INT_MIN, INT_MIN, "\x90")), vel::Exception);
    EXPECT_EQ(net::DecodeVariant(array(INT_MIN, INT_MIN, "\x91\xc0")).LowBound(), INT_MIN);
}

TEST(WireLimits, DecodingCostsASmallMultipleOfThePayload) {
    // A call of 1 MiB of nils, one byte each.
    std::string head = "\x95\x01\x01\xa7SQLType";
    head += '\0';
    size_t n = (size_t(1) << 20) - head.size() - 5;
    std::string nils = head + "\xdd" + Be32(n) + std::string(n, '\xc0');
    long long peak = PeakDuring([&] {
        net::Message m = net::DecodePayload(nils);
        EXPECT_EQ(m.args.size(), n);
    });
    std::printf("[ memory   ] 1 MiB of nils: decoding peaked at %lld bytes (%.1f per payload byte)\n", peak,
                double(peak) / double(nils.size()));
    EXPECT_LE(peak, 20 * static_cast<long long>(nils.size()));

    // Nested arrays, each declaring as many elements as there are bytes left, then a nil.
    std::string nested;
    for (int d = 0; d < 30; ++d) nested += std::string("\x93\xcd\x20\x00\x92\x00", 6) + "\xce" + Be32(99999) + "\xdd" + Be32(100000);
    nested += std::string(200000, '\xc0');
    long long nestedPeak = PeakDuring([&] { EXPECT_THROW(net::DecodeVariant(nested), vel::Exception); });
    EXPECT_LE(nestedPeak, 40 * static_cast<long long>(nested.size())) << nestedPeak;

    // More values than a message may hold.
    const size_t count = net::kMaxValues;
    std::string many = std::string("\x93\xcd\x20\x00\x92\x00", 6) + "\xce" + Be32(count - 1) + "\xdd" + Be32(count) +
                       std::string(count, '\xc0');
    try {
        net::DecodeVariant(many);
        FAIL() << "too many values";
    } catch (const vel::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("more than"), std::string::npos) << e.what();
    }
}
