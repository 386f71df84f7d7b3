// The tools' JSON reader (velhost --params, velctl call, script picks) on arbitrary bytes: it
// raises vel::Exception or gives a value whose JSON reads again; from there on, reading and
// writing is stable (the first pass may settle a number's form: -0 becomes 0, 2.0 becomes 2).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/json.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string json;
    try {
        json = ToJson(ParseJson(text));
    } catch (const Exception&) {
        return 0;
    }
    try {
        std::string settled = ToJson(ParseJson(json));
        if (ToJson(ParseJson(settled)) != settled) std::abort();
    } catch (const Exception&) {
        std::abort();  // its own output must read
    }
    return 0;
}
