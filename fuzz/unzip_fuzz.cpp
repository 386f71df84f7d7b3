// The download library's unpacking on arbitrary archives: whatever the bytes, nothing is
// written beside the target directory, nothing inside it is a link, and a refusal says why.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/scratch_dir.h"
#include "suite/libs/VelDownLoad/unzip.h"

namespace fs = std::filesystem;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = velfuzz::ScratchDir();
    std::string archive = dir + "/in.zip";
    std::string target = dir + "/out";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::error_code ec;
    fs::remove_all(target, ec);
    fs::create_directories(target);

    std::string error;
    bool ok = veldl::UnpackArchive(archive, target, error, {1 << 20, 64});
    Check(ok || !error.empty());

    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        Check(name == "in.zip" || name == "out");
    }
    uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(target)) {
        Check(!e.is_symlink());
        if (e.is_regular_file()) total += e.file_size();
    }
    Check(total <= (1 << 20));
    fs::remove_all(target, ec);
    return 0;
}
