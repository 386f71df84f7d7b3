#pragma once
// Writes all of `data` to `fd`, through short writes and interruptions; false on an error.
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace veldl {

inline bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace veldl
