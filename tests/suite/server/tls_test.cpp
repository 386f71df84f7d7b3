// TLS between client and server, forced on loopback: a client that trusts the server's
// authority works, one that trusts another refuses the server, a plain client gets nowhere;
// and a server that would listen beyond loopback without a certificate does not start.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <string>

#include "platform/net/socket_connection.h"
#include "platform/net/socket_signin.h"
#include "tests/suite/server/server_process.h"
#include "tests/support/demo_users.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/shell.h"

using vel::Variant;
namespace net = vel::net;
using veltest::ShellQuote;

namespace {

// Two authorities made for the test; the server's certificate (localhost and 127.0.0.1) comes
// from the first.
class Certificates {
public:
    Certificates() {
        std::string d = ShellQuote(dir_.path.string());
        std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        std::string script =
            "cd " + d + " && printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > ext && "
            "openssl req -x509 " + key + " -keyout ca.key -out ca.pem -days 2 -subj /CN=TestAuthority && "
            "openssl req -x509 " + key + " -keyout other.key -out other.pem -days 2 -subj /CN=OtherAuthority && "
            "openssl req " + key + " -keyout server.key -out server.csr -subj /CN=localhost && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
            "-extfile ext";
        veltest::ShellOutput("(" + script + ") >/dev/null 2>&1", &rc_);
    }
    bool Made() const { return rc_ == 0; }
    std::string File(const char* name) const { return dir_.File(name); }

private:
    TempDir dir_;
    int rc_ = -1;
};

class TlsServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(certs_.Made()) << "openssl could not make the test certificates";
        server_ = std::make_unique<ServerProcess>(
            db_.File("server.db"),
            std::vector<std::string>{"--tls", "--tls-cert", certs_.File("server.pem"), "--tls-key", certs_.File("server.key")});
    }
    void TearDown() override {
        net::SetServerAuthority("");
        net::ClearServerCredential();
    }
    // Connects trusting `authority` ("" = plain); answers the error text, empty when it worked.
    std::string TryConnect(const std::string& authority) {
        net::SetServerAuthority(authority);
        net::TSocketConnection con;
        try {
            ConnectTo(con, server_->Port());
            std::vector<Variant> none;
            EXPECT_EQ(con.AppServer().Call("SQLType", none).ToInt(), 1);
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    Certificates certs_;
    TempDir db_;
    std::unique_ptr<ServerProcess> server_;
};

TEST_F(TlsServer, OnlyAClientTrustingTheServersAuthorityTalksToIt) {
    EXPECT_EQ(TryConnect(certs_.File("ca.pem")), "");
    std::string other = TryConnect(certs_.File("other.pem"));
    EXPECT_NE(other.find("not trusted"), std::string::npos) << other;
    std::string plain = TryConnect("");
    EXPECT_FALSE(plain.empty()) << "a plain client was answered by a TLS server";
    std::string missing = TryConnect(certs_.File("none.pem"));
    EXPECT_NE(missing.find("Cannot read the certificate authority"), std::string::npos) << missing;
}

TEST_F(TlsServer, LargeCallsAndAnswersCrossTheSecureChannelWhole) {
    net::SetServerAuthority(certs_.File("ca.pem"));
    net::TSocketConnection con;
    ConnectTo(con, server_->Port());
    Variant s = con.AppServer();
    std::string values;
    for (int i = 0; values.size() < 600000; ++i) values += std::to_string(i) + ";";
    Variant scheme = Variant::Of({Variant("big"), Variant("ADMIN"), Variant("20261210"), Variant("QMLK07"),
                                  Variant("p"), Variant(values), Variant(false)});
    ASSERT_EQ(s.Call("InsertConTable", {scheme}).ToString(), "");
    s.Call("LoadTable", {Variant::Of({Variant("ADMIN"), Variant("QMLK07")})});
    Variant records = s.Call("ProviderGetRecords", {Variant("pvdConSave")});
    const Variant& rows = records[records.LowBound() + 1];
    ASSERT_EQ(rows.HighBound() - rows.LowBound(), 0);
    const Variant& row = rows[rows.LowBound()];
    EXPECT_TRUE(row[row.LowBound() + 4].ToString() == values);
}

TEST_F(TlsServer, ToolsTrustTheAuthorityTheyAreGiven) {
    const std::string port = std::to_string(server_->Port());
    const std::string velctl = ShellQuote(std::string(VEL_BIN_DIR) + "/velctl");
    int rc = 0;
    std::string out = veltest::ShellOutput("VEL_PASSWORD=demo " + velctl + " call --port " + port + " --user DS --ca " +
                                               ShellQuote(certs_.File("ca.pem")) + " SQLType 2>&1",
                                           &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "1\n");
    out = veltest::ShellOutput("VEL_PASSWORD=demo " + velctl + " call --port " + port + " --user DS --ca " +
                                   ShellQuote(certs_.File("other.pem")) + " SQLType 2>&1",
                               &rc);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("not trusted"), std::string::npos) << out;
    // velhost finds the authority in the environment and reaches the server by name.
    out = veltest::ShellOutput("VEL_PASSWORD=demo VEL_TLS_AUTHORITY=" + ShellQuote(certs_.File("ca.pem")) + " " +
                                   ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") + " jobs --port " + port +
                                   " --user DS 2>&1",
                               &rc);
    EXPECT_EQ(rc, 0) << out;
}

// Over TLS as in clear text, sockets that never sign in get their own small share: twelve
// silent ones from one address, of which the share for an address (8) waits for its sign-in
// deadline and the rest are closed at once, without a clear-text word a TLS client would take
// for a broken channel. A signed-in person and a new sign-in are not held up meanwhile.
TEST_F(TlsServer, SocketsThatNeverSignInHoldNoOnesPlaceAndAreTurnedAwayInSilence) {
    net::SetServerAuthority(certs_.File("ca.pem"));
    net::TSocketConnection person;
    ConnectTo(person, server_->Port());
    Variant s = person.AppServer();
    std::vector<std::unique_ptr<veltest::LoopbackPeer>> silent;
    for (int i = 0; i < 12; ++i)
        silent.push_back(std::make_unique<veltest::LoopbackPeer>(veltest::LoopbackSource(7), server_->Port()));
    // How many have ended by `ms` from now, and whether any said anything before it ended.
    std::vector<bool> over(silent.size(), false);
    auto ended = [&](int ms, bool& spoke) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (size_t i = 0; i < silent.size(); ++i) {
            if (over[i]) continue;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{silent[i]->Fd(), POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) continue;
            char c;
            if (recv(silent[i]->Fd(), &c, 1, MSG_DONTWAIT) > 0) spoke = true;
            over[i] = true;
        }
        return std::count(over.begin(), over.end(), true);
    };
    bool spoke = false;
    EXPECT_EQ(ended(1500, spoke), 4) << "beyond the address's share of 8";
    EXPECT_FALSE(spoke) << "a refusal in clear text on a TLS listener";

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(s.Call("SQLType").ToInt(), 1);
    net::TSocketConnection fresh;
    ConnectTo(fresh, server_->Port());
    EXPECT_EQ(fresh.AppServer().Call("SQLType").ToInt(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(ended(8000, spoke), 12) << "every silent socket ends at its sign-in deadline";
}

TEST(TlsRequired, AServerBeyondLoopbackWithoutACertificateDoesNotStart) {
    int rc = 0;
    std::string out = veltest::ShellOutput(ShellQuote(std::string(VEL_BIN_DIR) + "/velserver") +
                                               " --address 0.0.0.0 --port 0 --db :memory: 2>&1",
                                           &rc);
    EXPECT_NE(rc, 0) << out;
    EXPECT_NE(out.find("needs TLS"), std::string::npos) << out;
}

}  // namespace
