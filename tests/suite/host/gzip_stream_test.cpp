// The work center's compressed event stream: each piece decodes as soon as it is sent, the
// finished stream is whole gzip, and only a browser that takes gzip gets one.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "suite/host/gzip_stream.h"

namespace {

// Decodes as much of a gzip stream as has arrived; `ended` tells whether its trailer came.
std::string Gunzip(const std::string& bytes, bool* ended = nullptr) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char buffer[4096];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_SYNC_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    if (ended) *ended = rc == Z_STREAM_END;
    inflateEnd(&z);
    return out;
}

TEST(GzipStream, EachPieceDecodesAsItArrivesAndTheEndIsWholeGzip) {
    velhost::GzipStream gzip;
    const std::string state(50000, 'x'), first = "data: {\"seq\":1," + state + "}\n\n", second = "data: {\"seq\":2," + state + "}\n\n";
    std::string wire = gzip.Write(first);
    bool ended = true;
    EXPECT_EQ(Gunzip(wire, &ended), first);
    EXPECT_FALSE(ended);
    wire += gzip.Write(second);
    EXPECT_EQ(Gunzip(wire), first + second);
    EXPECT_LT(wire.size() * 20, first.size() + second.size());
    wire += gzip.Finish();
    EXPECT_EQ(Gunzip(wire, &ended), first + second);
    EXPECT_TRUE(ended);
    EXPECT_THROW(gzip.Write("late"), std::runtime_error);
}

TEST(GzipStream, OnlyABrowserThatTakesGzipGetsIt) {
    struct Case {
        const char* acceptEncoding;
        bool gzip;
    } cases[] = {
        {"gzip, deflate, br, zstd", true}, {"GZIP;q=0.5", true}, {"x-gzip", true}, {"deflate , gzip", true},
        {"", false}, {"br", false}, {"deflate, gzip;q=0", false}, {"gzip ; q=0.000", false}, {"gzipped", false},
    };
    for (const Case& c : cases) EXPECT_EQ(velhost::AcceptsGzip(c.acceptEncoding), c.gzip) << c.acceptEncoding;
}

}  // namespace
