/*
 * Decides whether TLS is required and builds the server's context. TLS is needed when forced or
 * when the address is not loopback; MakeServerTls returns null for plain connections and raises
 * when the certificate or key is not named.
 */
#include "suite/server/tls.h"

#include "suite/server/tcp_server.h"

namespace velserver {

// Judged by the text only: "localhost", "::1", or any address starting with "127.". An empty
// address is not loopback, so it needs TLS.
bool IsLoopbackAddress(const std::string& address) {
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

bool NeedsTls(const ServerOptions& options) { return options.forceTls || !IsLoopbackAddress(options.address); }

std::unique_ptr<vel::net::TlsServerContext> MakeServerTls(const ServerOptions& options) {
    if (!NeedsTls(options)) return nullptr;
    if (options.tlsCertificate.empty() || options.tlsKey.empty())
        throw vel::Exception("Listening on " + (options.address.empty() ? std::string("every address") : options.address) +
                             " needs TLS: name TLSCertificate and TLSKey in the configuration, or --tls-cert and --tls-key");
    return std::make_unique<vel::net::TlsServerContext>(options.tlsCertificate, options.tlsKey);
}

}  // namespace velserver
