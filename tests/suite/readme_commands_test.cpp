// The commands the READMEs show in their code blocks run as written, against a velserver of the
// test's own, with PORT, SCRIPT and REF filled in; the few that cannot run on a test machine
// are listed below with the reason. They run from a folder holding only what scripts/demo
// builds, as a newcomer's tree after the demo does: a program the demo leaves unbuilt is
// missing there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/suite/server/server_process.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct ReadmeCommand {
    std::string file;
    std::string text;
};

// Commands shown but not run here, by how they begin.
const std::vector<std::pair<std::string, std::string>> kNotRunHere = {
    {"scripts/demo", "installs packages and builds; demo_shows_no_error_dialog runs its steps"},
    {"scripts/test", "runs every test, this one included"},
    {"scripts/fuzz", "a long fuzzing run with its own clang build; scripts/test runs every target briefly"},
    {"build/bin/velserver --port 0", "runs until stopped; the test starts the demo's velserver exactly so"},
    {"velserver --port 2110 --db /tmp/demo.db &", "the same server start, in the background"},
    {"velserver [--config FILE]", "the synopsis of velserver's options, not a command"},
};

// Placeholders and optional parts of the shown commands, as a user would fill them in.
// PORT, SCRIPT, REF and the programs' folder are filled in by the test itself.
const std::vector<std::pair<std::string, std::string>> kFillIns = {
    {R"(--params '(.*)' \.\.\.)", "--params '$1' --local build/bin/QMLK07C.so SCRIPT"},
    {R"(\[--user U\])", "--user DS"},
    {R"(\[--format csv\|html\])", "--format csv"},
    {R"(\[--wait\])", "--wait"},
    {R"(--port 2110\b)", "--port PORT"},  // the server README's example port
};

bool StartsCommand(const std::string& line) {
    static const std::regex start(R"((build/bin/|scripts/|velserver|velctl|velhost|printf |nm |export ).*)");
    return std::regex_match(line, start);
}

bool QuotesBalanced(const std::string& text) {
    bool single = false, dbl = false;
    for (char c : text) {
        if (c == '\'' && !dbl) single = !single;
        else if (c == '"' && !single) dbl = !dbl;
    }
    return !single && !dbl;
}

// A trailing "  # comment" outside quotes is the README's note, not part of the command.
std::string WithoutComment(const std::string& line) {
    for (size_t pos = line.find("  #"); pos != std::string::npos; pos = line.find("  #", pos + 1))
        if (QuotesBalanced(line.substr(0, pos))) return std::regex_replace(line.substr(0, pos), std::regex(R"(\s+$)"), "");
    return line;
}

// Fenced blocks and indented blocks (four spaces or more after a blank line); a command whose
// quotes are still open goes on over the next lines.
std::vector<ReadmeCommand> CommandsOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> code;
    bool fenced = false, indented = false, blankBefore = true;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            if (fenced) code.push_back("");  // a block ends any command before it
            blankBefore = false;
            continue;
        }
        bool blank = line.find_first_not_of(' ') == std::string::npos;
        if (!fenced) indented = !blank && line.rfind("    ", 0) == 0 && (indented || blankBefore);
        if (fenced || indented) code.push_back(line.substr(std::min(line.find_first_not_of(' '), line.size())));
        else if (!blank || !code.empty()) code.push_back("");
        blankBefore = blank;
    }
    std::vector<ReadmeCommand> out;
    const std::string name = fs::relative(file, VEL_SOURCE_DIR).string();
    for (size_t i = 0; i < code.size(); ++i) {
        if (!StartsCommand(code[i])) continue;
        std::string text = code[i];
        while (!QuotesBalanced(text) && i + 1 < code.size()) text += "\n" + code[++i];
        out.push_back({name, WithoutComment(text)});
    }
    return out;
}

std::vector<ReadmeCommand> ReadmeCommands() {
    std::vector<fs::path> files = {fs::path(VEL_SOURCE_DIR) / "README.md"};
    for (const auto& dir : fs::directory_iterator(fs::path(VEL_SOURCE_DIR) / "suite"))
        if (fs::exists(dir.path() / "README.md")) files.push_back(dir.path() / "README.md");
    std::vector<ReadmeCommand> all;
    for (const auto& f : files)
        for (auto& c : CommandsOf(f)) all.push_back(std::move(c));
    return all;
}

// The files of the targets scripts/demo builds, copied from the build's folder into `bin`.
// An empty answer when every target has its file; else what is missing.
std::string CopyDemoTargets(const fs::path& bin) {
    int code = -1;
    std::string targets = veltest::ShellOutput("VEL_BUILD_DIR=" + veltest::ShellQuote(VEL_BUILD_DIR) + " bash " +
                                                   veltest::ShellQuote(std::string(VEL_SOURCE_DIR) + "/scripts/demo") +
                                                   " --targets",
                                               &code);
    if (code != 0 || targets.empty()) return "scripts/demo --targets failed";
    std::string missing;
    std::istringstream lines(targets);
    for (std::string t; std::getline(lines, t);) {
        bool found = false;
        for (const std::string& name : {t, t + ".so", "lib" + t + ".so"}) {
            fs::path file = fs::path(VEL_BIN_DIR) / name;
            if (!fs::exists(file)) continue;
            fs::copy_file(file, bin / name, fs::copy_options::overwrite_existing);
            found = true;
        }
        if (!found) missing += " " + t;
    }
    return missing.empty() ? "" : "demo targets without a file:" + missing;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

}  // namespace

TEST(ReadmeCommands, RunAsWritten) {
    const std::vector<ReadmeCommand> commands = ReadmeCommands();
    ASSERT_GE(commands.size(), 10u) << "the READMEs' code blocks were not found";

    veltest::TempDir work;
    const std::string bin = work.Path() + "/bin";
    fs::create_directories(bin);
    ASSERT_EQ(CopyDemoTargets(bin), "");
    ServerProcess server(work.Path() + "/server.db", {}, false, bin + "/velserver");
    const std::string port = std::to_string(server.Port());
    const std::string script = std::string(VEL_SOURCE_DIR) + "/suite/host/scripts/qmlk07_demo.txt";
    // Local mode keeps its database here; nothing of the user's is touched.
    // Libraries loaded by name come from the demo's folder only.
    std::string env = "PATH=" + veltest::ShellQuote(bin) + ":\"$PATH\" VEL_LIBRARY_PATH=" + veltest::ShellQuote(bin) +
                      " VEL_SERVER_DB=" +
                            veltest::ShellQuote(work.Path() + "/local.db") + " XDG_DATA_HOME=" +
                            veltest::ShellQuote(work.Path());
    static const std::regex reference(R"(J[0-9]{8}-[0-9]{6})");
    std::string ref;  // the last job reference the test's server gave
    std::set<std::string> skipsUsed;
    int ran = 0;

    for (const ReadmeCommand& c : commands) {
        SCOPED_TRACE(c.file + ": " + c.text);
        bool skip = false;
        for (const auto& [start, why] : kNotRunHere)
            if (c.text.rfind(start, 0) == 0) {
                skipsUsed.insert(start);
                skip = true;
            }
        if (skip) continue;

        std::string text = c.text;
        // An exported variable holds for the commands after it, as in the reader's shell.
        static const std::regex exported(R"(^export ((?:[A-Za-z_][A-Za-z0-9_]*=[^\s;&|]*\s*)+)$)");
        if (std::smatch m; std::regex_match(text, m, exported)) {
            env += " " + m[1].str();
            ++ran;
            continue;
        }
        for (const auto& [pattern, fill] : kFillIns) text = std::regex_replace(text, std::regex(pattern), fill);
        text = ReplaceAll(text, "build/bin/", bin + "/");
        text = std::regex_replace(text, std::regex(R"(\bPORT\b)"), port);
        text = std::regex_replace(text, std::regex(R"(\bSCRIPT\b)"), veltest::ShellQuote(script));
        const bool needsRef = std::regex_search(text, std::regex(R"(\bREF\b)")) || std::regex_search(text, reference);
        if (needsRef) {
            ASSERT_FALSE(ref.empty()) << "no job was submitted to the test's server before this command";
            text = std::regex_replace(text, std::regex(R"(\bREF\b)"), ref);
            text = std::regex_replace(text, reference, ref);
        }
        const bool toServer = text.find(port) != std::string::npos;

        int code = -1;
        std::string out = veltest::ShellOutput("cd " + veltest::ShellQuote(VEL_SOURCE_DIR) + " && " + env +
                                                   " timeout 120 bash -o pipefail -c " + veltest::ShellQuote(text) + " 2>&1",
                                               &code);
        EXPECT_EQ(code, 0) << text << "\n" << out;
        std::cout << "ran (" << c.file << "): " << text << "\n";
        ++ran;

        // A job the command submitted is the REF of the commands after it, once it has run.
        std::smatch m;
        if (toServer && !needsRef && std::regex_search(out, m, reference)) {
            ref = m.str();
            int waited = -1;
            veltest::ShellOutput(env + " timeout 120 " + veltest::ShellQuote(bin + "/velhost") + " report " + ref +
                                     " --server localhost:" + port + " --wait >/dev/null 2>&1",
                                 &waited);
            EXPECT_EQ(waited, 0) << "job " << ref << " did not finish";
        }
    }
    EXPECT_GE(ran, 10);
    // Every entry of the list still names a shown command.
    for (const auto& [start, why] : kNotRunHere) EXPECT_TRUE(skipsUsed.count(start)) << start << " is no longer shown";
}
