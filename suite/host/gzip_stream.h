#pragma once
// A gzip stream written piece by piece, each piece flushed so the reader can decode it at once:
// the work center's event stream sends every form state through one, and a state differs from
// the one before in a few texts, so each compresses to a fraction of its size.
#include <memory>
#include <string>

namespace velhost {

class GzipStream {
public:
    GzipStream();
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // The compressed bytes of `text`, flushed; raises std::runtime_error when zlib fails.
    std::string Write(const std::string& text);
    // The stream's last bytes (the gzip trailer); nothing may be written after.
    std::string Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether the request's Accept-Encoding names gzip.
bool AcceptsGzip(const std::string& acceptEncoding);

}  // namespace velhost
