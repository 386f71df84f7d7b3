#pragma once
// Unpacking an untrusted zip archive into one directory, and nothing outside it.
#include <cstdint>
#include <string>

namespace veldl {

struct UnpackLimits {
    uint64_t totalBytes = 512ull << 20;  // all files together, as unpacked
    uint64_t entries = 10000;
};

// Every entry is checked before anything is written: an absolute name, a drive, a ".."
// component, a symbolic link or an encrypted entry refuses the whole archive, and so does a
// total size above the limit. Directories are walked without following links, files are
// written to a temporary name beside their final one and renamed into place. False with a
// one-line reason in `error` on any failure.
bool UnpackArchive(const std::string& archive, const std::string& targetDirectory, std::string& error,
                   const UnpackLimits& limits = {});

}  // namespace veldl
