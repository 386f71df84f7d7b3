/*
 * Sets up the process-wide server credential for the suite's tools. UseSignIn picks the user, then
 * the secret in a fixed order: ticket file, then VEL_PASSWORD, then a deferred terminal prompt.
 * PromptPassword does the prompting, and Trimmed cleans both tickets and typed passwords.
 */
#include "suite/common/sign_in.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/core/exception.h"
#include "platform/net/socket_signin.h"

namespace velsuite {
namespace {

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    // Only spaces are removed from the front, and tabs stay. For example, " ab \r\n" becomes "ab".
    size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : s.substr(start);
}

}  // namespace

std::string PromptPassword(const std::string& prompt) {
    int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw vel::Exception("No password: set VEL_PASSWORD, give --ticket FILE or run on a terminal");
    termios old{};
    // If the attributes cannot be read, echo is left on and the line is still read.
    bool restore = tcgetattr(fd, &old) == 0;
    if (restore) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also throws away input typed before the prompt appeared.
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    [[maybe_unused]] ssize_t w = ::write(fd, prompt.data(), prompt.size());
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    // Echo is restored before the closing newline, whatever the read loop ended on.
    if (restore) tcsetattr(fd, TCSAFLUSH, &old);
    w = ::write(fd, "\n", 1);
    ::close(fd);
    return Trimmed(line);
}

void UseSignIn(const std::string& userGiven, const std::string& ticketFile) {
    std::string user = userGiven;
    if (user.empty())
        if (const char* env = std::getenv("VEL_USER")) user = env;
    // With no user at all, no credential is set.
    if (user.empty()) return;
    if (!ticketFile.empty()) {
        std::ifstream in(ticketFile);
        std::string ticket;
        if (!in || !std::getline(in, ticket) || Trimmed(ticket).empty())
            throw vel::Exception("Cannot read a ticket from " + ticketFile);
        // A ticket goes in the third argument, with an empty password.
        vel::net::SetServerCredential(user, "", Trimmed(ticket));
        return;
    }
    // An empty VEL_PASSWORD counts as unset.
    if (const char* env = std::getenv("VEL_PASSWORD"); env && *env) {
        vel::net::SetServerCredential(user, env);
        return;
    }
    vel::net::SetServerCredential(user, "");
    // The lambda holds its own copy of user and prompts each time it is called.
    vel::net::SetServerPasswordSource([user] { return PromptPassword("Password for " + user + ": "); });
}

}  // namespace velsuite
