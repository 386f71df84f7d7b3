#include "suite/host/client_setup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/exception.h"
#include "platform/net/socket_signin.h"
#include "platform/system/inifile.h"
#include "platform/system/registry_store.h"
#include "runtime/vantrel_ini.h"
#include "suite/host/server_packages.h"

namespace fs = std::filesystem;

namespace velhost {
namespace {

std::string ProgramDirectory() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw vel::Exception("Cannot write " + file.string());
}

// The viewer built beside velhost as the archive qmlk07s.so.zip in `packages`; false (and no
// archive) when there is no viewer.
bool PublishViewer(const fs::path& packages) {
    std::string viewer = ProgramDirectory() + "/QMLK07S.so";
    std::error_code ec;
    if (!fs::is_regular_file(viewer, ec)) return false;
    fs::create_directories(packages, ec);
    std::string error;
    if (!MakePackageArchive(viewer, (packages / "qmlk07s.so.zip").string(), error)) {
        std::fprintf(stderr, "velhost: no viewer archive: %s\n", error.c_str());
        return false;
    }
    return true;
}

// What the installation made here keeps of the installed client, if there is one: choosing
// another server keeps the person's screen and data code pages ([CodePage]) and language packs.
struct InstalledClient {
    std::string codePages;  // the [CodePage] section, or ""
    fs::path languages;     // its MultiLanguage directory, or empty
};

InstalledClient ReadInstalledClient() {
    InstalledClient client;
    if (!fs::exists(vel::RegistryStorePath())) return client;
    vel::TVantrelIniC installed;
    if (installed.IniFileName.empty()) return client;
    vel::IniFile ini(installed.IniFileName);
    std::string section;
    for (const char* key : {"UICodePage", "DBCodePage"}) {
        std::string value = ini.ReadString("CodePage", key, "");
        if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
            section += std::string(key) + "=" + value + "\n";
    }
    if (!section.empty()) client.codePages = "[CodePage]\n" + section;
    std::error_code ec;
    fs::path languages = fs::path(installed.ClientPath) / "MultiLanguage";
    if (!installed.ClientPath.empty() && fs::is_directory(languages, ec)) client.languages = fs::absolute(languages, ec);
    return client;
}

}  // namespace

std::unique_ptr<ClientSetup> ClientSetup::Prepare(const std::string& server) {
    if (server.empty() && fs::exists(vel::RegistryStorePath())) return nullptr;
    std::string address = "127.0.0.1", port = "211";
    if (!server.empty() && server != "local") {
        size_t colon = server.rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == server.size() ||
            server.find_first_not_of("0123456789", colon + 1) != std::string::npos || server.size() - colon > 6)
            throw vel::Exception("--server wants ADDRESS:PORT, not " + server);
        address = server.substr(0, colon);
        port = server.substr(colon + 1);
    }
    std::unique_ptr<ClientSetup> setup(new ClientSetup);
    std::string pattern = (fs::temp_directory_path() / "velhost-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw vel::Exception("Cannot make a temporary client directory");
    setup->dir_ = pattern;
    fs::path dir(pattern);
    // The server installation's package directory holds the program's viewer as the server
    // would publish it, an archive; the viewer itself arrives through the self-update on its
    // first run, which this installation takes (the upgrader key), when there is an archive.
    bool updates = PublishViewer(dir / "server" / "S_PKG");
    WriteFile(dir / "registry.ini",
              "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nClientPath=" + (dir / "client").string() +
                  "\nServerPath=" + (dir / "server").string() +
                  "\n\n[HKEY_CLASSES_ROOT\\ReportCounterS.dmReportCounter]\nLibrary=" + ProgramDirectory() +
                  "/ReportCounterS.so\n" +
                  // The queue manager that opens a design run's report.
                  "\n[HKEY_CLASSES_ROOT\\QueueManagerC.Class1]\nLibrary=" + ProgramDirectory() + "/QueueManagerC.so\n" +
                  (updates ? "\n[HKEY_LOCAL_MACHINE\\Software\\Tresk\\Orlen]\nGoAhead=1\n" : ""));
    InstalledClient installed = ReadInstalledClient();
    WriteFile(dir / "client" / "VantrelC.ini",
              "[Server Information]\nComputerName=" + address + "\nServerPort=" + port + "\n" + installed.codePages);
    // The packs are linked, not copied: they stay the installed client's, and removing this
    // installation leaves them alone.
    std::error_code ec;
    if (!installed.languages.empty()) fs::create_directory_symlink(installed.languages, dir / "client" / "MultiLanguage", ec);
    ::setenv("VEL_REGISTRY", (dir / "registry.ini").c_str(), 1);
    return setup;
}

void UseConfiguredAuthority() {
    if (!vel::net::ServerAuthority().empty()) return;
    vel::TVantrelIniC config;
    if (config.IniFileName.empty()) return;
    std::string file = vel::IniFile(config.IniFileName).ReadString("Server Information", "TLSAuthority", "");
    if (!file.empty()) vel::net::SetServerAuthority(vel::MakeAbsolutePath(file, config.ClientPath));
}

ClientSetup::~ClientSetup() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

}  // namespace velhost
