/*
 * Loads an INI file once, at construction, into memory as a list of sections, each holding
 * key/value entries in file order. Section and key names are matched ignoring ASCII case, and the
 * first match wins. Each write changes the in-memory copy and then rewrites the whole file from
 * it, so comments, skipped lines and the original layout are lost on the first write. SavedValue
 * and Parse are paired so that a value written by WriteString reads back unchanged.
 */
#include "platform/system/inifile.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace vel {

// Equal only when the lengths match; strncasecmp then compares exactly that many bytes ignoring
// case, so "Abc" matches "aBC" but not "Abcd".
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Strips blanks, tabs, CR and LF from both ends, so "  a b \r" gives "a b"; an empty or all-blank
// text gives "".
std::string TrimText(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

// Lines are trimmed before they are judged, so an indented header or comment counts as one.
std::vector<IniFile::Section> IniFile::Parse(const std::string& text) {
    std::vector<Section> sections;
    std::istringstream in(text);
    std::string line;
    Section* current = nullptr;
    bool first = true;
    while (std::getline(in, line)) {
        if (first) {  // a UTF-8 byte order mark is not part of the first line
            first = false;
            if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        }
        std::string t = TrimText(line);
        // Empty lines and lines whose first non-blank character is ';' are comments.
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            // The name is the text between '[' and the first ']', trimmed, and anything after the
            // ']' is ignored; with no ']' the rest of the line is taken, so "[ Main " gives
            // "Main".
            std::string name = TrimText(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            current = nullptr;
            // A header that repeats an earlier name in any case reopens that section, so its later
            // keys join the first one.
            for (auto& s : sections)
                if (SameText(s.name, name)) current = &s;
            if (!current) {
                sections.push_back(Section{name, {}});
                // The pointer is taken only after push_back, because push_back may move every
                // earlier section.
                current = &sections.back();
            }
            continue;
        }
        // Key lines before the first header belong to no section and are dropped.
        if (!current) continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string key = TrimText(t.substr(0, eq));
        std::string value = TrimText(t.substr(eq + 1));
        // Exactly one matching pair of outer quotes is removed after trimming, so ' x ' keeps its
        // inner blanks as " x "; mixed quotes such as "a' stay as they are.
        if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                                  (value.front() == '\'' && value.back() == '\'')))
            value = value.substr(1, value.size() - 2);
        // Within a section the first entry for a key wins, and later duplicates are ignored.
        bool seen = false;
        for (const auto& e : current->entries)
            if (SameText(e.key, key)) seen = true;
        if (!seen) current->entries.push_back(Entry{key, value});
    }
    return sections;
}

// A missing or unreadable file leaves exists_ false and no sections, and reads then return their
// defaults.
IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {
    std::ifstream in(fileName_, std::ios::binary);
    if (!in) return;
    exists_ = true;
    std::stringstream buffer;
    buffer << in.rdbuf();
    sections_ = Parse(buffer.str());
}

const IniFile::Section* IniFile::FindSection(const std::string& section) const {
    for (const auto& s : sections_)
        if (SameText(s.name, section)) return &s;
    return nullptr;
}

bool IniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    const Section* s = FindSection(section);
    if (!s) return false;
    for (const auto& e : s->entries)
        if (SameText(e.key, key)) return true;
    return false;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    const Section* s = FindSection(section);
    if (!s) return defaultValue;
    for (const auto& e : s->entries)
        if (SameText(e.key, key)) return e.value;
    return defaultValue;
}

// The whole value must be a decimal number that fits in 32 bits. "-7" gives -7, while "12abc", ""
// and "3000000000" all give defaultValue.
int IniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
    std::string v = ReadString(section, key, "");
    if (v.empty()) return defaultValue;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(v.c_str(), &end, 10);
    if (!end || *end != '\0' || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return defaultValue;
    return static_cast<int>(n);
}

// Any nonzero integer is true; words such as "true" are not numbers, so they yield defaultValue.
bool IniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section))
        for (const auto& e : s->entries) keys.push_back(e.key);
    return keys;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& s : sections_) names.push_back(s.name);
    return names;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // A line break would start a new key or section of the caller's choosing when read back.
    auto breaks = [](const std::string& t) { return t.find_first_of("\r\n") != std::string::npos; };
    // Rejects names that Parse would read back differently: a ']' in the section ends the header
    // early, an '=' splits the key, and blanks at the edges would be trimmed away. A key starting
    // with ';' or '[' would read as a comment or a header, and an empty key is refused.
    if (breaks(section) || breaks(key) || breaks(value) || section.find(']') != std::string::npos ||
        key.find('=') != std::string::npos || TrimText(key).empty() || TrimText(key) != key ||
        key.front() == ';' || key.front() == '[' || TrimText(section) != section)
        throw Exception("Cannot write [" + section + "] " + key + " to " + fileName_ + ": the name or value does not fit an INI line");
    // An existing section found in any case keeps its stored spelling; only a new one takes the
    // caller's.
    Section* target = nullptr;
    for (auto& s : sections_)
        if (SameText(s.name, section)) target = &s;
    if (!target) {
        sections_.push_back(Section{section, {}});
        target = &sections_.back();
    }
    bool done = false;
    for (auto& e : target->entries)
        if (SameText(e.key, key)) { e.value = value; done = true; }
    if (!done) target->entries.push_back(Entry{key, value});
    // The in-memory change is already made when Save throws; exists_ is set only once the file has
    // been written.
    Save();
    exists_ = true;
}

namespace {

// A value whose edges the reader would take away (blanks, a pair of quotes) is saved quoted,
// so it reads back as written.
std::string SavedValue(const std::string& value) {
    // For example, " a" is saved as "\" a\"", and 'x' (with its quotes) is saved double-quoted, so
    // Parse strips exactly that outer pair back off.
    bool blankEdge = !value.empty() && (TrimText(value).size() != value.size());
    bool quotedEdge = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    return blankEdge || quotedEdge ? '"' + value + '"' : value;
}

}  // namespace

// Truncates the file and writes every section in memory order, including empty ones, each followed
// by a blank line.
void IniFile::Save() const {
    std::ofstream out(fileName_, std::ios::binary | std::ios::trunc);
    if (!out) throw Exception("Cannot write " + fileName_);
    for (const auto& s : sections_) {
        out << '[' << s.name << "]\n";
        for (const auto& e : s.entries) out << e.key << '=' << SavedValue(e.value) << '\n';
        out << '\n';
    }
}

}  // namespace vel
