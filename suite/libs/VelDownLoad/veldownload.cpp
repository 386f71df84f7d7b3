// The download library's exports: thin C wrappers that never let an exception out.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/abi/veldownload_abi.h"
#include "suite/libs/VelDownLoad/fetch.h"
#include "suite/libs/VelDownLoad/unzip.h"

// Gives each export C linkage and default visibility, so it is reachable under its plain,
// unmangled name.
#define VELDL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// An empty text still writes a terminating NUL, so a call that succeeds leaves an empty message in
// the caller's buffer.
void PutError(char* buffer, const std::string& text) {
    if (!buffer) return;
    // Copies at most VELDL_ERROR_SIZE - 1 bytes so the terminating NUL always fits; longer text is
    // cut.
    size_t n = text.size() < VELDL_ERROR_SIZE - 1 ? text.size() : VELDL_ERROR_SIZE - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Null pointers read as empty strings.
std::string Text(const char* p) { return p ? p : ""; }

}  // namespace

VELDL_EXPORT bool CompareFileToDown(const char* modifyText, const char* localFile) {
    try {
        // Any exception counts as needing the fetch.
        return veldl::NeedsFetch(Text(modifyText), Text(localFile));
    } catch (...) {
        return true;
    }
}

VELDL_EXPORT bool VelDownLoadFileEx(void*, const char*, const char*, const char* timeoutText, const char* source,
                                    const char* destination, int32_t*, char* errorText, int32_t*, uint8_t) {
    try {
        // Missing or non-numeric text gives a timeout of 0; parsing stops at the first non-digit,
        // so "30s" gives 30.
        long timeout = std::strtol(Text(timeoutText).c_str(), nullptr, 10);
        std::string error;
        bool ok = veldl::FetchFile(Text(source), Text(destination), timeout, error);
        PutError(errorText, error);
        return ok;
    } catch (const std::exception& e) {
        PutError(errorText, e.what());
        return false;
    }
}

VELDL_EXPORT bool UnZipFilesOrDir(const char* archive, const char* targetDirectory, char* errorText, int32_t*) {
    try {
        std::string error;
        bool ok = veldl::UnpackArchive(Text(archive), Text(targetDirectory), error);
        PutError(errorText, error);
        return ok;
    } catch (const std::exception& e) {
        PutError(errorText, e.what());
        return false;
    }
}

// These exports take no arguments and answer false without doing anything.
VELDL_EXPORT bool CompareFileToDownEx() { return false; }
VELDL_EXPORT bool NeedDownLoad() { return false; }
VELDL_EXPORT bool UnZipFilesList() { return false; }
VELDL_EXPORT bool UnZipFilesXML() { return false; }
VELDL_EXPORT bool GetFileList() { return false; }
