#pragma once
// When the server speaks TLS: always when it listens on anything but this machine's loopback
// address, and on loopback too when told to (ForceTLS=1, --tls). The certificate and its key
// are named in the configuration (TLSCertificate, TLSKey).
#include <memory>
#include <string>

#include "platform/net/socket_tls.h"

namespace velserver {

struct ServerOptions;

bool IsLoopbackAddress(const std::string& address);
bool NeedsTls(const ServerOptions& options);
// The context to wrap connections with, or nullptr for plain connections. Raises when TLS is
// needed and the certificate or key is missing or unusable.
std::unique_ptr<vel::net::TlsServerContext> MakeServerTls(const ServerOptions& options);

}  // namespace velserver
