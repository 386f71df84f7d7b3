#pragma once
// A throwaway self-signed certificate for the work center's HTTPS in tests, and the options
// that start the gateway with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace veltest {

struct Certificate {
    std::string cert, key;  // PEM files; the certificate names 127.0.0.1 and localhost
};

inline Certificate MakeCertificate(const TempDir& dir, const std::string& name = "web") {
    Certificate c{dir.File(name + ".pem"), dir.File(name + ".key")};
    int code = -1;
    std::string out = ShellOutput("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                  " -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
                                      ShellQuote(c.key) + " -out " + ShellQuote(c.cert) + " 2>&1",
                                  &code);
    EXPECT_EQ(code, 0) << out;
    return c;
}

// `velhost web --local` on `listen` with the certificate (veltest::Gateway's mode).
inline std::vector<std::string> TlsMode(const Certificate& c, const std::string& listen) {
    return {"--local", "--listen", listen, "--tls-cert", c.cert, "--tls-key", c.key};
}

}  // namespace veltest
