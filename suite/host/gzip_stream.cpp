/*
 * Wraps one zlib deflate stream in gzip format behind a State held by pointer, so zlib's header
 * stays out of the interface. Write compresses each piece with a sync flush, which ends the piece
 * on a byte boundary so the reader can decode it at once. Finish writes the trailer once and marks
 * the stream ended; after that, Write throws and Finish returns nothing. AcceptsGzip reads an
 * Accept-Encoding header to decide whether such a stream may be sent.
 */
#include "suite/host/gzip_stream.h"

#include <zlib.h>

#include <cctype>
#include <stdexcept>

namespace velhost {

struct GzipStream::State {
    z_stream z{};
    bool finished = false;
};

GzipStream::GzipStream() : state_(std::make_unique<State>()) {
    // 15 + 16: a 32 KB window with the gzip header and trailer; level 6 costs about a
    // millisecond for a 50 KB state.
    if (deflateInit2(&state_->z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot start a gzip stream");
}

GzipStream::~GzipStream() { deflateEnd(&state_->z); }

namespace {

// Feeds all of `text` to deflate and collects the output 16 KB at a time.
std::string Deflate(z_stream& z, const std::string& text, int flush) {
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    unsigned char buffer[16384];
    int rc;
    // A full buffer means deflate may have more to give, so the loop repeats. When finishing, it
    // also repeats until deflate reports the stream's end, because the trailer can need more than
    // one pass.
    do {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR) throw std::runtime_error("zlib failed in a gzip stream");
        out.append(reinterpret_cast<char*>(buffer), sizeof buffer - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    return out;
}

}  // namespace

std::string GzipStream::Write(const std::string& text) {
    if (state_->finished) throw std::runtime_error("The gzip stream has ended");
    return Deflate(state_->z, text, Z_SYNC_FLUSH);
}

std::string GzipStream::Finish() {
    if (state_->finished) return "";
    state_->finished = true;
    return Deflate(state_->z, "", Z_FINISH);
}

bool AcceptsGzip(const std::string& acceptEncoding) {
    // The names in the list, each without its parameters; "gzip;q=0" refuses it.
    size_t start = 0;
    // Example: "deflate, GZIP ; q=0.5" gives true, because names are lowercased and spaces are
    // dropped, while "gzip;q=0" gives false. The first gzip or x-gzip item decides; "*" does not
    // count, and an empty header gives false.
    while (start <= acceptEncoding.size()) {
        size_t end = acceptEncoding.find(',', start);
        if (end == std::string::npos) end = acceptEncoding.size();
        std::string item = acceptEncoding.substr(start, end - start);
        std::string name, params;
        size_t semi = item.find(';');
        for (char c : item.substr(0, semi))
            if (!std::isspace(static_cast<unsigned char>(c))) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (semi != std::string::npos)
            for (char c : item.substr(semi + 1))
                if (!std::isspace(static_cast<unsigned char>(c))) params += c;
        if (name == "gzip" || name == "x-gzip") {
            bool refused = params == "q=0" || params == "q=0.0" || params == "q=0.00" || params == "q=0.000";
            return !refused;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace velhost
