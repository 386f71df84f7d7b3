/*
 * Escapes the five markup characters byte by byte; all other bytes, UTF-8 sequences included, are
 * copied as they are.
 */
#include "suite/server/html_text.h"

namespace velserver {

std::string HtmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += ch;
        }
    }
    return out;
}

}  // namespace velserver
