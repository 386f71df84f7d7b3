#pragma once
// Signing in to the application server. A process signs in once: the host sets the user and
// the password (or a ticket) here, and every connection the process opens, whoever opens it,
// presents that credential right after connecting, before it opens its object. The first
// sign-in with a password gets a ticket from the server, which later connections present
// instead, so the password is checked once per process.
//
// The process's TLS authority is kept here too: with one set, connections speak TLS and trust
// only servers whose certificate that authority signed.
#include <functional>
#include <string>

#include "platform/core/exception.h"

namespace vel::net {

class Channel;

// The sign-in call: [user, secret, "password" | "ticket"] -> the session's ticket (byte text).
inline constexpr const char* kSignInCall = "SignIn";
// How every refusal for want of room starts; a client may try again a little later.
inline constexpr const char* kServerBusy = "The server is busy";
// The environment variable naming the address of the person a process signs in for (the work
// center's session processes); the server takes it from connections on loopback only.
inline constexpr const char* kSignInOriginVariable = "VEL_SIGN_IN_ORIGIN";

// Either secret may be empty. Replaces any earlier credential and ticket.
VEL_API void SetServerCredential(const std::string& user, const std::string& password, const std::string& ticket = "");
// Asked for the password when a connection first needs one (none set, no ticket), so a tool
// prompts only when it really talks to a server. It may raise to say why there is none.
VEL_API void SetServerPasswordSource(std::function<std::string()> source);
VEL_API void ClearServerCredential();
VEL_API bool HasServerCredential();
// The ticket of the last successful sign-in (or the one set); empty before.
VEL_API std::string ServerTicket();

// A PEM file of the authorities to trust; empty: plain connections. When never set, the
// environment variable VEL_TLS_AUTHORITY is used.
VEL_API void SetServerAuthority(const std::string& authorityFile);
VEL_API std::string ServerAuthority();

// Presents the process's credential on a new channel; does nothing without one. Raises
// vel::OleException with the server's reason when the server refuses it.
VEL_API void SignInChannel(Channel& channel);

}  // namespace vel::net
