#pragma once
// The demo company's users with their known passwords, and signing a test in as one: every
// server connection the test process opens presents the credential, and tools the test starts
// find it in VEL_USER and VEL_PASSWORD.
#include <string>

#include "platform/net/socket_signin.h"
#include "tests/support/temp_dir.h"

namespace veltest {

inline constexpr const char* kDemoUser = "DS";
inline constexpr const char* kDemoPassword = "demo";
inline constexpr const char* kDemoAdmin = "ADMIN";
inline constexpr const char* kDemoAdminPassword = "admin";

inline std::string DemoPasswordOf(const std::string& user) {
    return user == kDemoAdmin ? kDemoAdminPassword : kDemoPassword;
}

class DemoSignIn {
public:
    explicit DemoSignIn(const std::string& user = kDemoUser)
        : user_("VEL_USER", user), password_("VEL_PASSWORD", DemoPasswordOf(user)) {
        vel::net::SetServerCredential(user, DemoPasswordOf(user));
    }
    ~DemoSignIn() { vel::net::ClearServerCredential(); }
    DemoSignIn(const DemoSignIn&) = delete;
    DemoSignIn& operator=(const DemoSignIn&) = delete;

private:
    ScopedEnv user_;
    ScopedEnv password_;
};

}  // namespace veltest
