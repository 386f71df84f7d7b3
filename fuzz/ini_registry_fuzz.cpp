// INI and registry-store files on arbitrary bytes: the parse of the text, the same file read
// through IniFile and the registry store, and a write that saves every section back, which
// must read again as what was there.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/scratch_dir.h"
#include "platform/system/inifile.h"
#include "platform/system/registry_store.h"

using namespace vel;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Same(const std::vector<IniFile::Section>& a, const std::vector<IniFile::Section>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].entries.size() != b[i].entries.size()) return false;
        for (size_t j = 0; j < a[i].entries.size(); ++j)
            if (a[i].entries[j].key != b[i].entries[j].key || a[i].entries[j].value != b[i].entries[j].value)
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<IniFile::Section> parsed = IniFile::Parse(text);

    std::string file = velfuzz::ScratchDir() + "/store.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    IniFile ini(file);
    Check(ini.Exists());
    std::vector<std::string> names = ini.ReadSections();
    Check(names.size() == parsed.size());
    Registry registry(file);
    for (const IniFile::Section& s : parsed) {
        Check(ini.SectionExists(s.name));
        for (const IniFile::Entry& e : s.entries) {
            (void)ini.ReadInteger(s.name, e.key, 7);
            (void)ini.ReadBool(s.name, e.key, true);
        }
        // A section "ROOT\key" is the registry key "key" under ROOT.
        size_t slash = s.name.find('\\');
        if (slash != std::string::npos && !s.entries.empty()) {
            std::string root = s.name.substr(0, slash);
            std::optional<std::string> value = registry.ReadValue(root, s.name.substr(slash + 1), s.entries[0].key);
            (void)value;
            (void)registry.ValueNames(root, s.name.substr(slash + 1));
        }
    }

    // Saving what was read keeps every section, key and value (first occurrences only).
    if (!parsed.empty() && !parsed[0].entries.empty()) {
        const IniFile::Entry& first = parsed[0].entries[0];
        try {
            ini.WriteString(parsed[0].name, first.key, first.value);
            std::ifstream in(file, std::ios::binary);
            std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Check(Same(IniFile::Parse(saved), parsed));
        } catch (const Exception&) {
            // A name the format cannot hold is refused.
        }
    }
    return 0;
}
