#pragma once
// A private directory for targets that read their input from a file: memory-backed when the
// machine has /dev/shm (a file is written per input), removed when the run ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velfuzz {

inline const std::string& ScratchDir() {
    // Kept on the heap: the removal at exit runs after static strings are gone.
    static const std::string* dir = [] {
        std::string made;
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/vel_fuzz_XXXXXX";
            if (::mkdtemp(pattern.data())) {
                made = pattern;
                break;
            }
        }
        if (made.empty()) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchDir(), ec);
        });
        return new std::string(made);
    }();
    return *dir;
}

}  // namespace velfuzz
