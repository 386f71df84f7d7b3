#pragma once
// The browser tests' common ground: the headless Chromium and the playwright-core driver
// that scripts/setup installs, and a run of one of the driver scripts in browser/.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace veltest {

inline std::string BrowserScripts() { return std::string(VEL_SOURCE_DIR) + "/tests/suite/host/browser"; }

// Why this machine cannot run the browser tests; "" when it can.
inline std::string MissingBrowser() {
    const char* env = std::getenv("VEL_CHROMIUM");
    const std::string chromium = env && *env ? env : "/usr/bin/chromium";
    if (access(chromium.c_str(), X_OK) != 0 ||
        access((BrowserScripts() + "/node_modules/playwright-core").c_str(), R_OK) != 0 ||
        ShellOutput("command -v node").empty())
        return "no headless browser here: scripts/setup installs chromium, node and " + BrowserScripts() + "/node_modules";
    return "";
}

// Runs browser/`script` with `args` in `dir` (its home too); answers what it printed.
inline std::string RunBrowserScript(const TempDir& dir, const std::string& script, const std::string& args, int* code) {
    return ShellOutput("cd " + ShellQuote(dir.Path()) + " && HOME=" + ShellQuote(dir.Path()) + " node " +
                           ShellQuote(BrowserScripts() + "/" + script) + " " + args + " 2>&1",
                       code);
}

// Whether `out` holds `line` as a whole line.
inline bool HasLine(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
}

}  // namespace veltest
