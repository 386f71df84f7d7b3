/*
 * Keeps one cached server object and hands it to every call, reaching it either in this process or
 * over a socket connection. Server() builds that object on first use from the client
 * configuration. Call() goes through it, and forgets it when a call fails for any reason other
 * than the server's own answer, so the next call connects again. Reconnect() forgets it at once.
 */
#include "suite/host/server_link.h"

#include "module/remote_names.h"
#include "platform/automation/dispatch.h"
#include "runtime/vantrel_ini.h"

namespace velhost {

vel::Variant ServerLink::Server() {
    if (server_.IsDispatch()) return server_;
    vel::TVantrelIniC config;
    if (!config.ErrorCode.empty()) throw vel::OleException("The client configuration cannot be read (" + config.ErrorCode + ")");
    const vel::Variant& servers = config.Servers;
    // The first index picks the field and the second the server entry: the address is at (low1,
    // low2) and the port at (low1+1, low2). Only the first entry is used.
    if (!servers.IsArray() || servers.DimCount() != 2 || servers.HighBound(2) < servers.LowBound(2))
        throw vel::OleException("The client configuration names no application server");
    std::string address = servers.At(servers.LowBound(1), servers.LowBound(2)).ToString();
    int port = servers.At(servers.LowBound(1) + 1, servers.LowBound(2)).ToInt();
    if (address == "127.0.0.1") {
        server_ = vel::CreateOleObject(vel::remote::kReportCounterClass);
    } else {
        // Any earlier connection is closed before the new address and port are set on it.
        connection_.Disconnect();
        connection_.Address = address;
        connection_.Port = port;
        connection_.ServerName = vel::remote::kReportCounterClass;
        connection_.Connect();
        server_ = connection_.AppServer();
    }
    return server_;
}

void ServerLink::Reconnect() {
    server_ = vel::Variant();
    connection_.Disconnect();
    Server();
}

vel::Variant ServerLink::Call(const std::string& operation, std::vector<vel::Variant>& args) {
    vel::Variant server = Server();
    try {
        return server.Call(operation, args);
    } catch (const vel::OleException&) {
        throw;  // the server answered with its reason; the link is fine
    } catch (const std::exception& e) {
        // A broken connection: drop it so the next call connects again.
        server_ = vel::Variant();
        connection_.Disconnect();
        throw vel::OleException(e.what());
    }
}

}  // namespace velhost
