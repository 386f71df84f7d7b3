#pragma once
// When a suite HTTP listener speaks TLS, by the server's rule: always on an address that is not
// this machine's loopback, and on loopback too when told to. Clear text never leaves the
// machine.
#include <httplib.h>

#include <memory>
#include <string>

namespace velsuite {

// "localhost", "::1" and 127.0.0.0/8; anything else (0.0.0.0 and "::" included) reaches
// beyond the machine.
bool IsLoopbackAddress(const std::string& address);
inline bool NeedsTls(const std::string& address, bool forced) { return forced || !IsLoopbackAddress(address); }

// An HTTPS server (TLS 1.2 or later) with the certificate chain and its private key (PEM
// files). Raises std::runtime_error naming the file and the library's reason when either
// cannot be used, or when the key is not the certificate's.
std::unique_ptr<httplib::SSLServer> MakeTlsServer(const std::string& certificateFile, const std::string& keyFile);

}  // namespace velsuite
