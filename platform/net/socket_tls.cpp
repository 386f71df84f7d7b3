/*
 * Wraps a TCP connection in TLS with OpenSSL while callers keep reading and writing a plain
 * socket. ConnectTls and TlsServerContext::Wrap each put an SSL object on a non-blocking network
 * socket and pass it, with its context, to StartPump. StartPump returns one end of a local socket
 * pair and starts a detached thread that runs Pump between the other end and the network. The
 * handshake and the pump wait with poll, in the direction SSL_get_error asks for. A process-wide
 * count of running pumps, with an atexit hook added on first use, lets exit wait up to two seconds
 * for them.
 */
#include "platform/net/socket_tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vel::net {
namespace {

using Clock = std::chrono::steady_clock;

// A peer that stops reading for this long has gone; its pump gives up.
constexpr int kStallMs = 120000;

// Takes the oldest error on this thread's library queue and discards the rest, so a later failure
// does not report a stale reason.
std::string LibraryReason() {
    unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (e == 0) return "no further detail";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

// Waits until fd is ready for what the library asked (read or write); false on timeout.
bool WaitFor(int fd, int sslError, int timeoutMs) {
    // WANT_WRITE waits for POLLOUT and any other code for POLLIN; a timeout or a poll error other
    // than EINTR returns false.
    pollfd p{fd, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
    int n;
    do n = poll(&p, 1, timeoutMs);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

// Clamped at zero, so a passed deadline means no time left rather than poll's negative "wait
// forever".
int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Runs SSL_accept or SSL_connect on a non-blocking socket until done or the deadline.
bool Handshake(SSL* ssl, int fd, bool server, int timeoutMs) {
    // A timeout of zero or less falls back to kStallMs, so a handshake is always bounded. One
    // deadline covers every wait: a 10000 ms limit is shared by all the handshake's round trips,
    // not granted to each.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : kStallMs);
    for (;;) {
        int rc = server ? SSL_accept(ssl) : SSL_connect(ssl);
        if (rc == 1) return true;
        int err = SSL_get_error(ssl, rc);
        // Any error other than a wish to read or write, such as a failed certificate check, ends
        // the handshake and leaves the reason for the caller.
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return false;
        int left = RemainingMs(deadline);
        if (left == 0 || !WaitFor(fd, err, left)) return false;
    }
}

bool WriteAllTls(SSL* ssl, int fd, const char* data, int size) {
    while (size > 0) {
        int n = SSL_write(ssl, data, size);
        if (n > 0) {
            data += n;
            size -= n;
            continue;
        }
        int err = SSL_get_error(ssl, n);
        // A socket that stays unready for kStallMs counts as a failure, as does any other library
        // error.
        if ((err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) || !WaitFor(fd, err, kStallMs)) return false;
    }
    return true;
}

// Moves bytes both ways until either side ends; then ends the other.
void Pump(SSL* ssl, int netFd, int plainFd) {
    char buf[16384];
    bool open = true;
    while (open) {
        pollfd fds[2] = {{netFd, POLLIN, 0}, {plainFd, POLLIN, 0}};
        // Records the library has already decrypted do not make the socket readable, so while any
        // are pending, poll is skipped and the network side is treated as ready. Otherwise poll
        // blocks without a timeout until either side has data, a hang-up or an error.
        if (SSL_pending(ssl) == 0) {
            int n = poll(fds, 2, -1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
        } else {
            fds[0].revents = POLLIN;
        }
        if (fds[0].revents) {
            for (;;) {
                // Reads until the library wants more network input. If forwarding to the plain
                // side fails, because it is closed or stopped reading past its send timeout, the
                // pump ends.
                int n = SSL_read(ssl, buf, sizeof buf);
                if (n > 0) {
                    if (!SendAll(plainFd, buf, static_cast<size_t>(n))) open = false;
                    if (!open) break;
                    continue;
                }
                int err = SSL_get_error(ssl, n);
                if (err == SSL_ERROR_WANT_READ) break;
                if (err == SSL_ERROR_WANT_WRITE && WaitFor(netFd, err, kStallMs)) continue;
                open = false;
                break;
            }
        }
        // A receive of zero bytes means the caller closed its end; that, a receive error or a
        // failed encrypted write ends the pump.
        if (open && fds[1].revents) {
            ssize_t n;
            do n = ::recv(plainFd, buf, sizeof buf, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0 || !WriteAllTls(ssl, netFd, buf, static_cast<int>(n))) open = false;
        }
    }
    // Sends the TLS close notice without waiting for the peer's, then shuts the plain side so the
    // caller's end reads end of stream.
    SSL_shutdown(ssl);
    ::shutdown(plainFd, SHUT_RDWR);
}

struct SslFree {
    void operator()(SSL* s) const { SSL_free(s); }
};

// Starts the pump for a connection whose handshake is done (client) or still to do (server).
// The pump threads still running. At exit the process waits a moment for them, before the
// library's own clean-up runs: a pump ending after that clean-up would leave its per-thread
// state behind. Never destroyed, since a pump may outlive the wait.
struct PumpCount {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
};

PumpCount& Pumps() {
    static PumpCount* pumps = new PumpCount;
    return *pumps;
}

void WaitForPumps() {
    PumpCount& p = Pumps();
    std::unique_lock<std::mutex> lock(p.mutex);
    // Waits at most two seconds; pumps still running then are not waited for.
    p.done.wait_for(lock, std::chrono::seconds(2), [&p] { return p.running == 0; });
}

// The caller gets pair[0]. The thread owns pair[1], the network socket, the SSL object and a share
// of the context, so the context outlives the TlsServerContext that made it. On the server side
// the thread runs the handshake first; if it fails, the pump is skipped and everything is closed,
// which the caller sees as end of stream.
Socket StartPump(std::shared_ptr<ssl_ctx_st> ctx, std::unique_ptr<SSL, SslFree> ssl, Socket net, bool handshake,
                 int handshakeMs) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw Exception(std::string("Cannot make a local socket pair: ") + std::strerror(errno));
    Socket plain(pair[0]);
    // A side that stops reading while the other keeps sending must not hold the pump forever.
    timeval stall{kStallMs / 1000, 0};
    // kStallMs of 120000 gives a timeval of 120 s and 0 µs.
    setsockopt(pair[1], SOL_SOCKET, SO_SNDTIMEO, &stall, sizeof stall);
    // Registered after the library has started (this connection's context exists), so it runs
    // before the library's clean-up at exit.
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(WaitForPumps); });
    {
        std::lock_guard<std::mutex> lock(Pumps().mutex);
        // Counted before the thread starts, so a WaitForPumps that runs at once already sees this
        // pump.
        ++Pumps().running;
    }
    std::thread([ctx = std::move(ctx), ssl = std::move(ssl), net = std::move(net), inner = Socket(pair[1]), handshake,
                 handshakeMs]() mutable {
        if (!handshake || Handshake(ssl.get(), net.Fd(), true, handshakeMs)) Pump(ssl.get(), net.Fd(), inner.Fd());
        // The SSL object, sockets and context are released, and the thread's library state is
        // freed, all before the count drops.
        ssl.reset();
        net = Socket();
        inner = Socket();
        ctx.reset();
        OPENSSL_thread_stop();  // this thread's error queue and the like, freed now
        PumpCount& p = Pumps();
        std::lock_guard<std::mutex> lock(p.mutex);
        if (--p.running == 0) p.done.notify_all();
    }).detach();
    return plain;
}

bool IsAddress(const std::string& host) {
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

// Refuses protocols older than TLS 1.2. The chain file may hold intermediate certificates after
// the server's own, and the key must match that certificate or construction throws.
TlsServerContext::TlsServerContext(const std::string& certificateFile, const std::string& keyFile) {
    ctx_.reset(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!ctx_) throw Exception("Cannot start TLS: " + LibraryReason());
    SSL_CTX_set_min_proto_version(ctx_.get(), TLS1_2_VERSION);
    // No session tickets: nothing but application data travels after the handshake.
    SSL_CTX_set_num_tickets(ctx_.get(), 0);
    if (SSL_CTX_use_certificate_chain_file(ctx_.get(), certificateFile.c_str()) != 1)
        throw Exception("Cannot use the TLS certificate " + certificateFile + ": " + LibraryReason());
    if (SSL_CTX_use_PrivateKey_file(ctx_.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw Exception("Cannot use the TLS key " + keyFile + ": " + LibraryReason());
    if (SSL_CTX_check_private_key(ctx_.get()) != 1)
        throw Exception("The TLS key " + keyFile + " does not belong to the certificate " + certificateFile);
}

TlsServerContext::~TlsServerContext() = default;

Socket TlsServerContext::Wrap(int acceptedFd, int handshakeMs) {
    // The Socket owns the descriptor from here, so it is closed if SSL setup throws. The handshake
    // runs in the pump thread, so Wrap returns without waiting for the client.
    Socket net(acceptedFd);
    std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx_.get()));
    if (!ssl || SSL_set_fd(ssl.get(), net.Fd()) != 1) throw Exception("Cannot start TLS: " + LibraryReason());
    SetNonBlocking(net.Fd());
    return StartPump(ctx_, std::move(ssl), std::move(net), true, handshakeMs);
}

Socket ConnectTls(const std::string& host, int port, int timeoutMs, const std::string& authorityFile) {
    std::string where = host + ":" + std::to_string(port);
    // The context trusts only the given authority file; no default locations are loaded. With
    // SSL_VERIFY_PEER, the handshake fails when the server's certificate does not verify.
    std::shared_ptr<ssl_ctx_st> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!ctx) throw Exception("Cannot start TLS: " + LibraryReason());
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_load_verify_locations(ctx.get(), authorityFile.c_str(), nullptr) != 1)
        throw Exception("Cannot read the certificate authority " + authorityFile + ": " + LibraryReason());
    Socket net = ConnectTcp(host, port, timeoutMs);
    std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx.get()));
    if (!ssl || SSL_set_fd(ssl.get(), net.Fd()) != 1) throw Exception("Cannot start TLS: " + LibraryReason());
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl.get());
    // A literal address is matched against the certificate's IP entries; a name is sent as SNI and
    // checked against its host names.
    if (IsAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl.get(), host.c_str());
        SSL_set1_host(ssl.get(), host.c_str());
    }
    SetNonBlocking(net.Fd());
    if (!Handshake(ssl.get(), net.Fd(), false, timeoutMs)) {
        // A verify result other than X509_V_OK separates an untrusted certificate from other
        // handshake failures. Clearing the queue afterwards keeps leftover errors out of this
        // thread's next LibraryReason.
        long verify = SSL_get_verify_result(ssl.get());
        std::string reason = verify != X509_V_OK
                                 ? std::string("its certificate is not trusted (") + X509_verify_cert_error_string(verify) + ")"
                                 : "the secure connection failed (" + LibraryReason() + ")";
        ERR_clear_error();
        throw Exception("Cannot connect to " + where + ": " + reason);
    }
    Socket plain = StartPump(std::move(ctx), std::move(ssl), std::move(net), false, 0);
    // The timeouts go on the caller's plain end, so frame reads and writes there stay bounded even
    // though the encrypted socket is serviced by the pump thread. For example, 1500 ms gives a
    // timeval of 1 s and 500000 µs. Without a positive timeout the plain end blocks indefinitely.
    if (timeoutMs > 0) {
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        setsockopt(plain.Fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(plain.Fd(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    return plain;
}

}  // namespace vel::net
