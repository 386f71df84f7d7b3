#pragma once
// Walking texts of a double-byte code page (936 and 950 alike): a byte from 0x81 to 0xFE
// opens a character of two bytes, any other byte is a character by itself. Positions are
// byte offsets; none of these ever lands inside a character.
#include <cstddef>
#include <string>

#include "platform/core/exception.h"

namespace vel {

inline bool IsLeadByte(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x81 && u <= 0xFE;
}

// The length of the character at `at` (a lead byte at the very end stands alone).
VEL_API size_t CharLengthAt(const std::string& text, size_t at);
// The start of the character that holds byte `at`, or `text.size()` when `at` is past the end.
VEL_API size_t CharStartAt(const std::string& text, size_t at);
// The start of the character before the one at `at` (0 stays 0).
VEL_API size_t PrevCharStart(const std::string& text, size_t at);
// The longest head of `text` that fits in `limit` bytes without cutting a character.
VEL_API size_t FitBytes(const std::string& text, size_t limit);
// Characters of the head of `text` that is `bytes` long, and the byte offset of character
// number `chars` (both clamped to the text).
VEL_API size_t CharCount(const std::string& text, size_t bytes);
VEL_API size_t ByteOffsetOfChar(const std::string& text, size_t chars);

}  // namespace vel
