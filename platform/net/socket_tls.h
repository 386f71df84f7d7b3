#pragma once
// TLS for the server connection. The encrypted stream is kept out of the frame code: each TLS
// connection gets a pump thread that moves bytes between the network socket (encrypted) and
// one end of a local socket pair (plain); the caller reads and writes frames on the other end
// as on any socket, so deadlines and frame limits work unchanged.
#include <memory>
#include <string>

#include "platform/net/socket.h"

struct ssl_ctx_st;

namespace vel::net {

// The server side: a certificate chain and its private key (PEM files).
class VEL_API TlsServerContext {
public:
    // Raises vel::Exception naming the file and the library's reason when either cannot be used.
    TlsServerContext(const std::string& certificateFile, const std::string& keyFile);
    ~TlsServerContext();
    TlsServerContext(const TlsServerContext&) = delete;
    TlsServerContext& operator=(const TlsServerContext&) = delete;

    // Takes an accepted connection and answers the plain end; the handshake runs in the pump
    // thread and must finish within handshakeMs, else the connection is closed.
    Socket Wrap(int acceptedFd, int handshakeMs = 10000);

private:
    std::shared_ptr<ssl_ctx_st> ctx_;
};

// The client side: connects, verifies the server's certificate against the authority file
// (PEM) and the host name or address, and answers the plain end. Raises vel::Exception saying
// why the server was not trusted.
VEL_API Socket ConnectTls(const std::string& host, int port, int timeoutMs, const std::string& authorityFile);

}  // namespace vel::net
