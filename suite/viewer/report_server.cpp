#include "suite/viewer/report_server.h"

#include "module/remote_names.h"
#include "platform/automation/dispatch.h"
#include "platform/net/socket_signin.h"
#include "platform/system/inifile.h"
#include "runtime/vantrel_ini.h"
#include "suite/common/sign_in.h"

namespace velviewer {

namespace {
// Compared as exact text, so any other spelling of the loopback address goes the socket way.
constexpr const char* kLocalAddress = "127.0.0.1";
}

ReportServer::ReportServer(const std::string& user) {
    vel::TVantrelIniC config;
    if (!config.ErrorCode.empty())
        throw vel::Exception("The client configuration cannot be read (" + config.ErrorCode + ")");
    const vel::Variant& servers = config.Servers;
    // The table must be two-dimensional with at least one entry in its second dimension; only the
    // first column is read.
    if (!servers.IsArray() || servers.DimCount() != 2 || servers.HighBound(2) < servers.LowBound(2))
        throw vel::Exception("The client configuration names no application server");
    std::string address = servers.At(servers.LowBound(1), servers.LowBound(2)).ToString();
    int port = servers.At(servers.LowBound(1) + 1, servers.LowBound(2)).ToInt();
    if (address == kLocalAddress) {
        server_ = vel::CreateOleObject(vel::remote::kReportCounterClass);
    } else {
        if (!vel::net::HasServerCredential()) velsuite::UseSignIn(user, "");
        // The authority the client configuration trusts, unless the process has one.
        if (vel::net::ServerAuthority().empty() && !config.IniFileName.empty()) {
            std::string file = vel::IniFile(config.IniFileName).ReadString("Server Information", "TLSAuthority", "");
            if (!file.empty()) vel::net::SetServerAuthority(vel::MakeAbsolutePath(file, config.ClientPath));
        }
        connection_.Address = address;
        connection_.Port = port;
        connection_.ServerName = vel::remote::kReportCounterClass;
        connection_.Connect();
        server_ = connection_.AppServer();
    }
    // Both branches end here, so a constructed ReportServer always holds a dispatch object for
    // Call.
    if (!server_.IsDispatch()) throw vel::Exception("The server gave no report-counter object");
}

vel::Variant ReportServer::Call(const std::string& operation, std::vector<vel::Variant> args) {
    return server_.Call(operation, args);
}

}  // namespace velviewer
