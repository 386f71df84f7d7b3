#pragma once
// The module self-update: before a library from the server's package directories is loaded,
// its entry in the host's file list says when the server's archive was made and where it
// lies; when this machine's upgrader setting allows it and the local copy is older, the
// archive is fetched and unpacked over it by the download library (VelDownLoad.so).
// Failures go to the update log "VelDownLoadNewFileU"; the retry dialog is the only thing a
// person sees.
#include <string>

#include "platform/abi/veldownload_abi.h"
#include "platform/system/dynlib.h"

namespace vel {

inline constexpr const char* kDownLoadLibrary = "VelDownLoad.dll";
inline constexpr const char* kUpdateLogName = "VelDownLoadNewFileU";
inline constexpr const char* kUpgraderKey = "Software\\Tresk\\Orlen";

// One binding of the download library, for one update: loaded when created, released when
// destroyed. An export the library lacks (or every export, when it is missing) stays null.
class TVelDownLoad {
public:
    TVelDownLoad();
    ~TVelDownLoad();
    TVelDownLoad(const TVelDownLoad&) = delete;
    TVelDownLoad& operator=(const TVelDownLoad&) = delete;

    // True when the local file must be fetched anew; raises when the library cannot compare.
    bool CompareWithServer(const std::string& modifyText, const std::string& localFile);
    bool DownLoadArchive(const std::string& source, const std::string& destination, std::string& errorText);
    bool UnZipArchive(const std::string& archive, const std::string& targetDirectory, std::string& errorText);

    LibraryHandle Library = nullptr;
    VelDownLoadFileExProc DownLoadEntry = nullptr;
    UnZipFilesOrDirProc UnZipEntry = nullptr;
    CompareFileToDownProc CompareEntry = nullptr;
    void* CompareExEntry = nullptr;
    void* NeedDownLoadEntry = nullptr;
    void* UnZipListEntry = nullptr;
    void* UnZipXmlEntry = nullptr;
    void* GetFileListEntry = nullptr;
    std::string ExtraText;
};

// HKEY_LOCAL_MACHINE\Software\Tresk\Orlen, value GoAhead, trimmed, is exactly "1". A missing
// key is logged.
bool IsUpgradeAllowed();

// The two fields of a file-list entry: "<Modify>..</Modify>" or "Modify = '..'", and
// "<Path>..</Path>" or "Path = '..'"; the tagged layout wins whenever its opening marker is
// anywhere in the entry. Empty when missing or unclosed.
std::string FileListField(const std::string& entry, const std::string& field);
// "a/b/c.so" -> "a/b/" (either separator); empty without one.
std::string DirectoryPart(const std::string& path);

// True when the local file may be used: it is current, was brought up to date, or this
// machine does not take updates. `interactive` offers Retry/Abort when a step fails.
bool CheckModuleFile(const std::string& fileListEntry, const std::string& localFile, std::string& errorText,
                     bool interactive);
bool UpdateModuleFile(const std::string& modifyText, const std::string& serverDirectory, const std::string& localFile,
                      std::string& errorText, bool interactive);

}  // namespace vel
