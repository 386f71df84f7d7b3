#pragma once
// Synchronous HTTP requests through libcurl, and the system's request object
// "Msxml2.XMLHTTP" built on them (open, send, status, statusText, responseText, readyState).
// Only a failure to reach the site raises: an answer of any HTTP status, 404 included, is
// an answer. Every request is bounded in time, so a site that accepts and never answers
// cannot hold the caller's window for long.
#include <chrono>
#include <string>

#include "platform/core/exception.h"

namespace vel::net {

// The bound of one request, connecting included.
inline constexpr std::chrono::milliseconds kHttpTimeout{10000};
// Answers beyond this size are refused rather than kept in memory.
inline constexpr size_t kHttpMaxAnswer = 64u << 20;

// The automation class name of the request object.
inline constexpr const char* kXmlHttpClass = "Msxml2.XMLHTTP";

struct HttpAnswer {
    long status = 0;
    std::string statusText;
    std::string body;
};

// One request ("GET", "HEAD" or "POST"; `body` is sent with POST) to an http or https
// address, following at most five redirects to http or https addresses. Raises
// vel::Exception with the address and the reason when the site cannot be reached, the
// request takes longer than `timeout`, the address is not http(s) or the answer is too large.
VEL_API HttpAnswer HttpRequest(const std::string& method, const std::string& url, const std::string& body = "",
                               std::chrono::milliseconds timeout = kHttpTimeout);

}  // namespace vel::net
