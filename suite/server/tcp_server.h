#pragma once
// The server loop: accepts TCP connections and gives each its own thread and its own
// report-counter object. A connection first opens the object by class name, then sends
// calls; each call gets one reply. A frame that cannot be read (too large, malformed) gets
// an error reply with sequence 0 and the connection is closed; other connections go on.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/net/socket.h"
#include "platform/net/socket_tls.h"
#include "suite/server/job_params.h"
#include "suite/server/server_store.h"

namespace velserver {

struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 211;
    uint32_t maxFrame = vel::net::kDefaultMaxFrame;
    // Signed-in connections. Connections that have not signed in yet have a share of their own,
    // smaller and capped per address, so anonymous sockets can never take a signed-in user's place.
    int maxConnections = 256;
    int maxUnsignedConnections = 64;
    int maxUnsignedPerAddress = 8;
    // A connection must sign in within signInMs of being accepted, whatever it sends meanwhile.
    int signInMs = 5000;
    // TLS (see tls.h): on for any address but loopback, or when forced.
    bool forceTls = false;
    std::string tlsCertificate;
    std::string tlsKey;
    // A connection that sends no frame for idleMs is closed; so is one whose frame, once
    // begun, is not complete within frameMs, or that takes longer than frameMs to read a reply.
    int idleMs = 300000;
    int frameMs = 30000;
    // How long a report may run, whether queued or run on the spot for a connection.
    double jobTimeoutSeconds = kDefaultJobTimeoutSeconds;
};

class SignInGate;
struct Identity;

class TcpServer {
public:
    TcpServer(std::shared_ptr<ServerStore> store, ServerOptions options);
    ~TcpServer();

    // Binds and listens; answers the port actually bound. Raises when it cannot listen.
    int Listen();
    // Serves until Stop; then closes every connection and waits for their threads.
    void Run();
    // Safe from any thread (not from a signal handler).
    void Stop();

private:
    struct Connection {
        vel::net::Socket socket;
        std::string peer;  // the address it came from, for the share per address and the log
        std::thread thread;
        std::atomic<bool> done{false};
        bool signedIn = false;  // guarded by mutex_, as is `who`
        std::string user, ticketDigest;
        double ticketExpires = 0;
    };

    void Serve(Connection& connection);
    void ReapFinished(bool all);
    // Under mutex_: why a new connection from `peer` is not taken, or empty when it is.
    std::string AcceptRefusal(const std::string& peer) const;
    // Moves a connection that just signed in to the signed-in share; false when that is full.
    bool TakeSignedInPlace(Connection& connection, const Identity& who);
    // Ends the connections whose sign-in no longer stands (the user disabled, given a new
    // password or their tickets revoked since).
    void EndWithdrawnSignIns();

    std::shared_ptr<ServerStore> store_;
    ServerOptions options_;
    std::shared_ptr<SignInGate> gate_;
    std::unique_ptr<vel::net::TlsServerContext> tls_;
    vel::net::Socket listener_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::list<std::unique_ptr<Connection>> connections_;
    std::chrono::steady_clock::time_point nextStandingCheck_{};
};

}  // namespace velserver
