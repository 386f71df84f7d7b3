// Every message code the module's sources can raise has a text in the shipped catalog, and the
// server's message table (seeded from it) answers each one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/text/codepage.h"
#include "suite/common/message_catalog.h"
#include "suite/server/server_store.h"

namespace fs = std::filesystem;

namespace {

using Code = std::pair<std::string, std::string>;  // type letter, six-digit number

// The codes written in the module's sources, with one place each was seen. Codes appear as
// "E;000005" texts (a "-" before the number keeps a message quiet but still fetches it) and
// as a type letter and number handed to GetMessageText or ShowMessageByCode, where the
// number may be chosen by a condition ("R", x ? "100236" : "100235").
std::map<Code, std::string> CodesInModuleSources() {
    static const std::regex literal(R"re("([CDWEIQR]);-?([0-9]{6}))re");
    static const std::regex call(R"re((GetMessageText|ShowMessageByCode)\(\s*"([A-Z])"\s*,)re");
    static const std::regex number(R"re("([0-9]{6})")re");
    std::map<Code, std::string> codes;
    for (const char* dir : {"forms", "controls", "runtime", "lang", "module", "notify"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(VEL_SOURCE_DIR) / dir)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path());
            std::stringstream buffer;
            buffer << in.rdbuf();
            const std::string text = buffer.str();
            const std::string where = fs::relative(entry.path(), VEL_SOURCE_DIR).string();
            for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m)
                codes.emplace(Code{(*m)[1], (*m)[2]}, where);
            for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
                // The rest of the call, up to its closing parenthesis.
                size_t pos = m->position() + m->length();
                int depth = 1;
                size_t stop = pos;
                while (stop < text.size() && depth > 0) {
                    if (text[stop] == '(') ++depth;
                    if (text[stop] == ')') --depth;
                    ++stop;
                }
                const std::string args = text.substr(pos, stop - pos);
                for (std::sregex_iterator n(args.begin(), args.end(), number), nend; n != nend; ++n)
                    codes.emplace(Code{(*m)[2], (*n)[1]}, where);
            }
        }
    }
    return codes;
}

}  // namespace

TEST(MessageCatalog, EveryCodeTheModuleRaisesHasAText) {
    const auto codes = CodesInModuleSources();
    // The scan itself works: codes from plain texts, from calls and from a chosen number.
    for (const Code& known : {Code{"E", "000005"}, Code{"R", "200235"}, Code{"R", "100236"}, Code{"I", "000005"}})
        EXPECT_TRUE(codes.count(known)) << known.first << ";" << known.second;

    velserver::ServerStore store(":memory:");
    for (const auto& [code, where] : codes) {
        SCOPED_TRACE(code.first + ";" + code.second + " (" + where + ")");
        std::string text;
        ASSERT_TRUE(velsuite::FindBuiltInMessage(code.first, code.second, text));
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("Can not Get Message"), std::string::npos);
        auto served = store.GetMessage(code.first, code.second);
        ASSERT_TRUE(served.has_value());
        EXPECT_EQ(vel::CodePageToUtf8(*served, vel::kCodePageGB), text);
    }
}

TEST(MessageCatalog, EachCodeOnceWithAWellFormedNumber) {
    std::set<Code> seen;
    for (const velsuite::MessageText& m : velsuite::BuiltInMessages()) {
        SCOPED_TRACE(std::string(m.type) + ";" + m.id);
        EXPECT_TRUE(seen.insert({m.type, m.id}).second) << "listed twice";
        EXPECT_TRUE(std::regex_match(std::string(m.id), std::regex("[0-9]{6}")));
        EXPECT_NE(std::string(m.text), "");
    }
}
