/*
 * Turns an address whose path begins with the report page into a Pass page link. The link carries
 * a fresh pass and the original path and query as Next. Any other address, a thrown pass, or a
 * malformed pass gives the address back unchanged.
 */
#include "suite/host/report_pass_link.h"

#include <cctype>
#include <exception>

namespace velhost {
namespace {

constexpr const char* kReportPage = "/server/reportview.aspx?";

// Keeps letters, digits and - _ . ~; every other byte becomes upper-case %XX, so "/a?b=1" becomes
// "%2Fa%3Fb%3D1".
std::string PercentEncode(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else out += std::string{'%', digits[c >> 4], digits[c & 15]};
    }
    return out;
}

}  // namespace

std::string ReportLinkWithPass(const std::string& address, const std::function<std::string()>& pass) {
    size_t scheme = address.find("://");
    size_t path = scheme == std::string::npos ? std::string::npos : address.find('/', scheme + 3);
    if (path == std::string::npos) return address;
    std::string lower;
    // Only the prefix's length is compared, lowercased, so "/Server/ReportView.aspx?id=1" matches.
    for (size_t i = path; i < address.size() && lower.size() < std::char_traits<char>::length(kReportPage); ++i)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(address[i])));
    if (lower != kReportPage) return address;
    std::string token;
    try {
        token = pass();
    } catch (const std::exception&) {
        return address;
    }
    // The pass must be exactly 64 lower-case hex characters.
    if (token.size() != 64 || token.find_first_not_of("0123456789abcdef") != std::string::npos) return address;
    return address.substr(0, path) + "/Server/Pass.aspx?Pass=" + token + "&Next=" + PercentEncode(address.substr(path));
}

}  // namespace velhost
