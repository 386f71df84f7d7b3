#pragma once
// The application server the client is configured for, reached as the module's forms reach
// it: the client configuration (VantrelC.ini) names the address and port; 127.0.0.1 means the
// report-counter object inside this process (local mode), anything else the socket
// connection, which signs in with the process's credential. A process that holds none (the
// library loaded by another host) signs in as the run's user with VEL_PASSWORD.
#include <string>
#include <vector>

#include "platform/net/socket_connection.h"
#include "platform/variant/variant.h"

namespace velviewer {

class ReportServer {
public:
    // Connects; raises vel::Exception with the reason when the server cannot be reached.
    explicit ReportServer(const std::string& user);
    // Raises vel::OleException with the server's text when the server refuses.
    vel::Variant Call(const std::string& operation, std::vector<vel::Variant> args);

private:
    vel::net::TSocketConnection connection_;
    vel::Variant server_;
};

}  // namespace velviewer
