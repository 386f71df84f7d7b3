#pragma once
// How the suite's tools sign in to the application server: the user from --user (or
// VEL_USER), the secret from a ticket file (--ticket FILE, as `velctl ticket` writes it), else
// VEL_PASSWORD, else a prompt on the terminal that does not echo. The password is asked only
// when a connection to a server needs it; local mode never asks.
#include <string>

namespace velsuite {

// Sets the process's credential for every later connection. An empty user (and no VEL_USER)
// sets none. Raises vel::Exception when the ticket file cannot be read.
void UseSignIn(const std::string& user, const std::string& ticketFile);

// Reads a line from the terminal with echo off; raises when there is no terminal.
std::string PromptPassword(const std::string& prompt);

}  // namespace velsuite
