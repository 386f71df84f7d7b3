#pragma once
// Compression of the suite's HTTP answers. The HTTP library compresses an answer with brotli
// at its highest quality whenever the browser accepts brotli, which every browser does: about
// 75 ms for a form's 50 KB state and seconds of a worker for a large report. gzip takes about
// 1 ms for the state and is nearly as small, so the servers answer in gzip.
#include <httplib.h>

#include <cctype>
#include <string>

namespace velsuite {

// What a browser accepts, less brotli (the library takes any "br" in the list for brotli).
inline std::string WithoutBrotli(const std::string& acceptEncoding) {
    std::string kept, token;
    auto keep = [&] {
        std::string lower;
        for (char c : token) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find("br") == std::string::npos && token.find_first_not_of(" \t") != std::string::npos)
            kept += (kept.empty() ? "" : ",") + token;
        token.clear();
    };
    for (char c : acceptEncoding) {
        if (c == ',') keep();
        else token += c;
    }
    keep();
    return kept;
}

// Makes `http` answer in gzip where the browser would otherwise get brotli.
inline void AnswerInGzip(httplib::Server& http) {
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        // The request is the server's own object for this exchange; the library hands it to
        // the handlers read-only and reads Accept-Encoding again when it writes the answer.
        auto& headers = const_cast<httplib::Headers&>(req.headers);
        auto [first, last] = headers.equal_range("Accept-Encoding");  // names compare without case
        for (auto it = first; it != last; ++it) it->second = WithoutBrotli(it->second);
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

}  // namespace velsuite
