#pragma once
// Runs one of velhost's commands in this process, as its main would, with what it printed.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace veltest {

struct Captured {
    int rc;
    std::string out, err;
};

inline Captured RunCaptured(int (*command)(int, char**), std::vector<std::string> args) {
    std::ostringstream out, err;
    auto* oldOut = std::cout.rdbuf(out.rdbuf());
    auto* oldErr = std::cerr.rdbuf(err.rdbuf());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = command(static_cast<int>(args.size()), argv.data());
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    return {rc, out.str(), err.str()};
}

}  // namespace veltest
