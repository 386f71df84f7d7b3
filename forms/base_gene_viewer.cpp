// The program's viewer library run on this machine: found in the server's package
// directories, brought up to date through the self-update, loaded, handed the run's
// parameters through its controller, and released again.
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "forms/base_gene.h"
#include "module/include/dll_svr_controller.h"
#include "module/remote_names.h"
#include "platform/system/dynlib.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "runtime/libstrs.h"
#include "runtime/vantrel_ini.h"
#include "runtime/vel_download.h"

namespace vel {
namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The library stays loaded while anything of it is in use; the controller goes first.
struct LoadedLibrary {
    LibraryHandle handle = nullptr;
    ~LoadedLibrary() { FreeLibrary(handle); }
};

Variant ViewerParameters(const std::string& jobRef, const std::string& reportKey, int number, const Variant& values,
                         const std::string& companyDb, const std::string& reportKind, const std::string& userId,
                         const std::string& companyId, const std::string& extensionText, int window,
                         uint8_t queryFlag, const std::string& uiCodePage) {
    std::string kind = Upper(reportKind);
    if (kind == "B")
        return Variant::Of({Variant(jobRef), Variant(companyId), Variant(userId), values, Variant(companyDb),
                            Variant(reportKey), Variant(window)});
    return Variant::Of({Variant(jobRef), Variant(extensionText), Variant(companyId), Variant(userId),
                        Variant(companyDb), values, Variant(number), Variant(kind), Variant(reportKey),
                        Variant(window), Variant(static_cast<int>(queryFlag)), Variant(uiCodePage)});
}

}  // namespace

bool TfrmBaseGene::RunReportLocally(const std::string& jobRef, const std::string& programId,
                                    const std::string& reportKey, int number, const Variant& values,
                                    const std::string& companyDb, const std::string& reportKind,
                                    const std::string& serverClass, const std::string& userId,
                                    const std::string& companyId, const std::string& extensionText) {
    TApplication::Instance().ProcessMessages();
    // What this run reports starts from empty lists, so a failure below is not taken for an
    // earlier one, and an earlier one not for this run's.
    ReportRawError("");

    std::vector<std::string> directories;
    TVantrelIniS().CopyWorkDLLPath(directories);
    const std::string fileName = programId + "S.so";
    // A path the update refused once (the person chose Abort, or it cannot be updated) stays
    // refused for this run: the fallback below may name the same file, and asking again
    // would offer the same failed update a second time.
    std::map<std::string, std::string> refused;
    auto accepted = [&](const std::string& path, std::string& reason) {
        const std::string key = std::filesystem::path(path).lexically_normal().string();
        if (auto it = refused.find(key); it != refused.end()) {
            reason = it->second;
            return false;
        }
        std::string entry;
        try {
            if (!HostApp.IsEmpty())
                entry = HostApp.Call(remote::kGetFileList, {Variant::Of({Variant(Lower(fileName))})}).ToString();
        } catch (const std::exception&) {
            entry.clear();  // no list: the copy on disk is judged on its own
        }
        if (CheckModuleFile(entry, path, reason, true)) return true;
        refused.emplace(key, reason);
        return false;
    };

    std::string library, reason;
    std::string packageDir;
    for (const std::string& dir : directories) {
        if (packageDir.empty() && Upper(dir).find("S_PKG") != std::string::npos) packageDir = dir;
        std::string path = IncludeTrailingSeparator(dir) + fileName;
        if (FileExists(path) && accepted(path, reason)) {
            library = path;
            break;
        }
    }
    if (library.empty()) {
        if (directories.empty()) {
            ReportRawError("Viewer library " + fileName + " not found: no package directory is configured");
            return false;
        }
        std::string path = IncludeTrailingSeparator(packageDir.empty() ? directories.front() : packageDir) + fileName;
        reason.clear();
        if (!accepted(path, reason)) {
            ReportRawError("Viewer library " + path + " cannot be brought up to date: " + reason);
            return false;
        }
        library = path;
    }
    if (!FileExists(library)) {
        ReportRawError("Viewer library " + library + " not found");
        return false;
    }

    LoadedLibrary loaded;
    loaded.handle = LoadLibraryByName(library);
    if (!loaded.handle) {
        ReportRawError("Viewer library " + library + " cannot be loaded: " + LastLibraryError());
        return false;
    }
    auto getController = reinterpret_cast<GetSvrControllerFn>(GetProcAddress(loaded.handle, "GetSvrController"));
    if (!getController) {
        ReportRawError("Viewer library " + library + " has no export GetSvrController");
        return false;
    }
    std::unique_ptr<TDLLBaseSvrController> controller;
    try {
        controller.reset(getController());
    } catch (const std::exception& e) {
        ReportRawError("Viewer library " + library + ": GetSvrController failed: " + e.what());
        return false;
    }
    if (!controller) {
        ReportRawError("Viewer library " + library + ": GetSvrController gave no controller");
        return false;
    }

    bool ran = true;
    try {
        controller->Execute(ViewerParameters(jobRef, reportKey, number, values, companyDb, reportKind, userId,
                                             companyId, extensionText, ViewerOutputFlags, QueryFlag, UICodePage()));
    } catch (const std::exception& e) {
        ReportRawError(e.what());
        ran = false;
    } catch (...) {
        ReportRawError("Viewer library " + library + " failed without a message");
        ran = false;
    }
    try {
        std::u16string errorText;
        controller->GetErrorText(errorText);
        // Only a text is recorded: an empty one would clear what Execute reported.
        std::string text = WideToCodePage(errorText, ::vel::SystemCodePage());
        if (!TrimBlanks(text).empty()) ReportRawError(text);
    } catch (const std::exception& e) {
        ReportRawError(e.what());
    }
    controller.reset();
    FreeLibrary(loaded.handle);
    loaded.handle = nullptr;
    TApplication::Instance().ProcessMessages();
    (void)serverClass;
    return ran;
}

}  // namespace vel
