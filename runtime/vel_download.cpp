/*
 * Binds the download library's exports by name and runs one module update. The upgrader setting is
 * read first, then the library compares the file list's modify text with the local file. A stale
 * file's archive is fetched into a private scratch directory and unpacked beside the local file.
 * Each of those two steps repeats for as long as the person answers Retry. Any exception after the
 * setting check ends as false, with its text in errorText and the update log. The binding and the
 * scratch directory live only for one UpdateModuleFile call.
 */
#include "runtime/vel_download.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/core/exception.h"
#include "platform/system/registry_store.h"
#include "platform/ui/presenter.h"
#include "runtime/libstrs.h"
#include "runtime/logs.h"
#include "runtime/vantrel_ini.h"

namespace vel {
namespace {

// Any address inside this module: the library is looked for beside the module as well.
const char kModuleAnchor = 0;

void UpdateLog(const std::string& text) { WriteUpdateLog(kUpdateLogName, text, "D"); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A path with neither separator comes back whole, so "lib.so" stays "lib.so".
std::string FilePart(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string LowerAscii(std::string s) {
    // The cast keeps code page bytes above 127 from reaching tolower as negative values.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A share path ("\\server\dir" or "//server/dir") is not replaced from here.
bool IsNetworkPath(const std::string& path) {
    // A doubled backslash counts anywhere in the path, but a doubled slash only as its prefix, so
    // "a//b" is local.
    return path.find("\\\\") != std::string::npos || path.rfind("//", 0) == 0;
}

// Between("x<P>a</P>", "<P>", "</P>") is "a". The close marker is searched only after the open
// one, and a missing marker of either kind gives empty.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    size_t b = text.find(open);
    if (b == std::string::npos) return "";
    b += open.size();
    size_t e = text.find(close, b);
    return e == std::string::npos ? std::string() : text.substr(b, e - b);
}

// A private directory for the fetched archive: the temporary directory is shared by every
// user and every run on this system, so a fixed name there could be taken or swapped.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = IncludeTrailingSeparator(TrimBlanks(GetTempDirectory())) + "veldownload-XXXXXX";
        // mkdtemp fills in the six X's in place and creates the directory for its owner only. When
        // it fails, the update ends through the catch in UpdateModuleFile.
        if (!::mkdtemp(pattern.data())) throw Exception("Cannot make a temporary directory " + pattern);
        path_ = pattern + "/";
    }
    ~ScratchDirectory() {
        std::error_code ec;
        // The error-code overload keeps the destructor from throwing, so a directory that cannot
        // be removed stays behind silently.
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// One failed step: raised as it is, or offered again when a person is there to answer.
void FailedStep(const std::string& text, bool interactive) {
    // Returning tells the caller's loop to repeat the step. Abort, or a run without a person,
    // raises the text instead.
    if (interactive) {
        DialogRequest request;
        request.text = text;
        request.type = TMsgDlgType::mtError;
        request.buttons = mbAbort | mbRetry;
        if (Presenter().MessageDialog(request) == mrRetry) return;
    }
    throw Exception(text);
}

}  // namespace

TVelDownLoad::TVelDownLoad() {
    Library = LoadLibraryByName(kDownLoadLibrary, &kModuleAnchor);
    // A failed load is only logged: every entry stays null, and each call below then reports its
    // export as not found.
    if (!Library) {
        UpdateLog("Load library " + PlatformLibraryName(kDownLoadLibrary) + " failed: " + LastLibraryError());
        return;
    }
    DownLoadEntry = reinterpret_cast<VelDownLoadFileExProc>(GetProcAddress(Library, "VelDownLoadFileEx"));
    UnZipEntry = reinterpret_cast<UnZipFilesOrDirProc>(GetProcAddress(Library, "UnZipFilesOrDir"));
    CompareEntry = reinterpret_cast<CompareFileToDownProc>(GetProcAddress(Library, "CompareFileToDown"));
    CompareExEntry = GetProcAddress(Library, "CompareFileToDownEx");
    NeedDownLoadEntry = GetProcAddress(Library, "NeedDownLoad");
    UnZipListEntry = GetProcAddress(Library, "UnZipFilesList");
    UnZipXmlEntry = GetProcAddress(Library, "UnZipFilesXML");
    GetFileListEntry = GetProcAddress(Library, "GetFileList");
}

TVelDownLoad::~TVelDownLoad() { FreeLibrary(Library); }

bool TVelDownLoad::CompareWithServer(const std::string& modifyText, const std::string& localFile) {
    if (!CompareEntry) throw Exception("function VelDownLoad.CompareFileToDown not found!");
    return CompareEntry(modifyText.c_str(), localFile.c_str());
}

bool TVelDownLoad::DownLoadArchive(const std::string& source, const std::string& destination, std::string& errorText) {
    if (!DownLoadEntry) {
        errorText = "function VelDownLoad.VelDownLoadFile not found!";
        return false;
    }
    // The extra zeroed byte keeps the text terminated even when the library fills all
    // VELDL_ERROR_SIZE bytes.
    char buffer[VELDL_ERROR_SIZE + 1] = {0};
    int32_t status1 = 0, status2 = 0;
    bool ok = DownLoadEntry(nullptr, ExtraText.c_str(), "Tresk", "60", source.c_str(), destination.c_str(), &status1,
                            buffer, &status2, 0);
    errorText = buffer;
    return ok;
}

bool TVelDownLoad::UnZipArchive(const std::string& archive, const std::string& targetDirectory, std::string& errorText) {
    if (!UnZipEntry) {
        errorText = "function VelDownLoad.UnZipFilesOrDir not found!";
        return false;
    }
    char buffer[VELDL_ERROR_SIZE + 1] = {0};
    int32_t status = 0;
    bool ok = UnZipEntry(archive.c_str(), targetDirectory.c_str(), buffer, &status);
    errorText = buffer;
    return ok;
}

bool IsUpgradeAllowed() {
    try {
        Registry registry;
        // An existing key with any value other than "1" refuses the update without a log line.
        if (registry.KeyExists(kLocalMachine, kUpgraderKey))
            return TrimBlanks(registry.ReadValue(kLocalMachine, kUpgraderKey, "GoAhead").value_or("")) == "1";
    } catch (const std::exception&) {
        // A store that cannot be read has no key.
    }
    // Reached when the key is missing or reading the store threw.
    UpdateLog("Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH");
    return false;
}

std::string FileListField(const std::string& entry, const std::string& field) {
    std::string open = "<" + field + ">";
    // The tagged layout wins whenever its opening tag occurs in the entry, even if that tag is
    // never closed.
    if (entry.find(open) != std::string::npos) return Between(entry, open, "</" + field + ">");
    return Between(entry, field + " = '", "'");
}

std::string DirectoryPart(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    // The separator is kept, so a file name can be appended directly.
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool CheckModuleFile(const std::string& fileListEntry, const std::string& localFile, std::string& errorText,
                     bool interactive) {
    std::string modify = FileListField(fileListEntry, "Modify");
    std::string serverPath = FileListField(fileListEntry, "Path");
    // Only the directory of the entry's Path is used; the archive's name comes from the local
    // file.
    return UpdateModuleFile(modify, DirectoryPart(serverPath), localFile, errorText, interactive);
}

bool UpdateModuleFile(const std::string& modifyText, const std::string& serverDirectory, const std::string& localFile,
                      std::string& errorText, bool interactive) {
    // A machine that takes no updates may use its local copy as it is.
    if (!IsUpgradeAllowed()) return true;
    try {
        TVelDownLoad library;
        if (!library.CompareWithServer(modifyText, localFile)) return true;
        // Thrown only after the comparison found the copy stale; the catch below turns it into
        // false.
        if (IsNetworkPath(localFile)) throw Exception("Net File can't update![" + localFile + "]");

        // The server's archives carry lower-case names; its directory is used as given, since
        // directory names here are case-sensitive.
        std::string name = FilePart(localFile);
        std::string directory = TrimBlanks(serverDirectory);
        if (!directory.empty() && !IsSeparator(directory.back())) directory += "/";
        // With directory "pkg" and local file "Report.so", the source is "pkg/report.so.zip". An
        // empty directory gives the bare name "report.so.zip".
        std::string source = directory + LowerAscii(name) + ".zip";
        ScratchDirectory scratch;
        std::string destination = scratch.Path() + name + ".zip";

        for (;;) {
            // Cleared so that text from a failed attempt does not carry into a later success.
            errorText.clear();
            if (library.DownLoadArchive(source, destination, errorText)) break;
            FailedStep("DownLoad new file[" + localFile + "] failed. " + errorText, interactive);
        }
        std::string target = DirectoryPart(localFile);
        // A bare file name unpacks into the current directory.
        if (target.empty()) target = "./";
        for (;;) {
            errorText.clear();
            if (library.UnZipArchive(destination, target, errorText)) break;
            FailedStep("Unzip new file[" + localFile + "] failed. " + errorText, interactive);
        }
        // The scratch directory and the fetched archive are removed as this scope ends, after
        // unpacking.
        return true;
    } catch (const std::exception& e) {
        // Catches failures from the scratch directory, the comparison, the network-path check and
        // an aborted step alike.
        errorText = e.what();
        UpdateLog(errorText);
        return false;
    }
}

}  // namespace vel
