#include "platform/text/dbcs.h"

namespace vel {

size_t CharLengthAt(const std::string& text, size_t at) {
    if (at >= text.size()) return 0;
    return IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

// A trail byte may look like a lead byte, so a position can only be judged by walking from
// the start of the text.
size_t CharStartAt(const std::string& text, size_t at) {
    if (at >= text.size()) return text.size();
    size_t i = 0;
    while (true) {
        size_t next = i + CharLengthAt(text, i);
        if (next > at) return i;
        i = next;
    }
}

size_t PrevCharStart(const std::string& text, size_t at) {
    if (at == 0) return 0;
    return CharStartAt(text, at > text.size() ? text.size() - 1 : at - 1);
}

size_t FitBytes(const std::string& text, size_t limit) {
    if (limit >= text.size()) return text.size();
    size_t i = 0;
    while (i + CharLengthAt(text, i) <= limit) i += CharLengthAt(text, i);
    return i;
}

size_t CharCount(const std::string& text, size_t bytes) {
    size_t n = 0;
    for (size_t i = 0; i < bytes && i < text.size(); i += CharLengthAt(text, i)) ++n;
    return n;
}

size_t ByteOffsetOfChar(const std::string& text, size_t chars) {
    size_t i = 0;
    for (size_t n = 0; n < chars && i < text.size(); ++n) i += CharLengthAt(text, i);
    return i;
}

}  // namespace vel
