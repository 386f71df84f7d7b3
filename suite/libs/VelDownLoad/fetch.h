#pragma once
// Fetching one archive and comparing a local file with its entry in the file list.
#include <cstdint>
#include <string>

namespace veldl {

// Copies an absolute file path, or a file://, http:// or https:// address (through libcurl), to
// `destination`, which is created exclusively and never through an existing link; a stale
// file of that name is removed first. At most `maxBytes` bytes and `timeoutSeconds` seconds.
// A partial copy is removed. False with a one-line reason in `error`.
bool FetchFile(const std::string& source, const std::string& destination, long timeoutSeconds, std::string& error,
               uint64_t maxBytes = 256ull << 20);

// Seconds since 1970 (UTC) of "YYYY-MM-DD HH:MM:SS" ("/" also separates the date), or of a
// plain count of seconds; false when the text is neither.
bool ParseModifyText(const std::string& text, int64_t& seconds);

// True when the local file is missing, or older than the modification text says.
bool NeedsFetch(const std::string& modifyText, const std::string& localFile);

}  // namespace veldl
