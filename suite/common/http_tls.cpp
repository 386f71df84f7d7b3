/*
 * Decides whether a listener address stays on this machine, and builds an HTTPS server from PEM
 * files while turning OpenSSL's queued errors into readable exceptions. MakeTlsServer sets up the
 * context inside the server's setup callback and records the first step that fails in a local
 * message. After construction it checks is_valid and throws either that message or the library's
 * reason.
 */
#include "suite/common/http_tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <stdexcept>

namespace velsuite {
namespace {

// The library's reason for the latest failure, emptying its error queue.
std::string LibraryReason() {
    unsigned long code = ERR_get_error();
    // A zero code means the queue was empty. A code with no registered text still gives a reason
    // instead of a null pointer.
    std::string reason = code ? ERR_reason_error_string(code) ? ERR_reason_error_string(code) : "unknown reason" : "no reason given";
    ERR_clear_error();
    return reason;
}

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

std::unique_ptr<httplib::SSLServer> MakeTlsServer(const std::string& certificateFile, const std::string& keyFile) {
    std::string error;
    auto server = std::make_unique<httplib::SSLServer>([&](SSL_CTX& ctx) {
        // Clears errors left by earlier calls, so the reason read after a failure belongs to this
        // setup.
        ERR_clear_error();
        SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
        if (SSL_CTX_use_certificate_chain_file(&ctx, certificateFile.c_str()) != 1) {
            error = "Cannot use the TLS certificate " + certificateFile + ": " + LibraryReason();
            return false;
        }
        if (SSL_CTX_use_PrivateKey_file(&ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            error = "Cannot use the TLS key " + keyFile + ": " + LibraryReason();
            return false;
        }
        if (SSL_CTX_check_private_key(&ctx) != 1) {
            error = "The TLS key " + keyFile + " does not belong to the certificate " + certificateFile;
            ERR_clear_error();
            return false;
        }
        return true;
    });
    // error is still empty when the callback returned true or never ran, so the fallback reads
    // whatever the library queued.
    if (!server->is_valid()) throw std::runtime_error(error.empty() ? "Cannot start TLS: " + LibraryReason() : error);
    return server;
}

}  // namespace velsuite
