// velhost web refuses a listening address it cannot use, saying which, before it starts anything.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/shell.h"

// Each address here has no address part, or a port that is not a number from 0 to 65535; for
// example, 70000 is too large.
TEST(WebListen, AnAddressWithoutAUsablePortIsRefused) {
    for (const char* listen : {"nonsense", "127.0.0.1:70000", "127.0.0.1:abc", ":8080", "127.0.0.1:-1", "127.0.0.1:"}) {
        int code = -1;
        // 2>&1 lets the message be found on either output stream.
        std::string out = veltest::ShellOutput(veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") +
                                                   " web --local --listen " + veltest::ShellQuote(listen) + " 2>&1",
                                               &code);
        EXPECT_NE(code, 0) << listen;
        EXPECT_NE(out.find("--listen needs ADDRESS:PORT (port 0 to 65535), not " + std::string(listen)), std::string::npos)
            << listen << "\n" << out;
        // No "listening" shows the refusal came before anything started.
        EXPECT_EQ(out.find("listening"), std::string::npos) << listen << "\n" << out;
    }
}
