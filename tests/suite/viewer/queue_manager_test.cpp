// "QueueManagerC.Class1" as a design run uses it: created by class name through the registry
// store, OpenReport opens the viewer's output of the job named, else the server's output of the
// finished job; nothing to show, another user's job or an unreadable request is not 0.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/host/client_setup.h"
#include "tests/suite/viewer/viewer_fixture.h"

using namespace viewertest;
namespace fs = std::filesystem;

namespace {

// [[job reference, report key, user, number], user, true]
Variant OpenRequest(const std::string& ref, const std::string& user = "DS") {
    std::string key = (ref.size() > 8 ? ref.substr(0, 8) : ref) + "0001";
    return Variant::Of({Variant::Of({Variant(ref), Variant(key), Variant(user), Variant(0)}), Variant(user), Variant(true)});
}

class QueueManagerClient : public ViewerClient {
protected:
    int Open(const Variant& request) {
        Variant manager = vel::CreateOleObject("QueueManagerC.Class1");
        int answer = manager.Call("OpenReport", {request}).ToInt();
        lastError_ = vel::WideToUtf8(manager.Get("LastError").ToWide());
        return answer;
    }
    std::string lastError_;
};

}  // namespace

TEST_F(QueueManagerClient, OpensTheViewersOutputOfTheJobNamed) {
    Variant values = Values("202612", "Y");
    for (const char* ref : {"J20261211-000001", "J20261211-000002"})
        ASSERT_EQ(Execute(RunParams(ref, "DS", values, 3, 0)), "");  // design runs: not shown
    ASSERT_TRUE(Opened().empty());
    // Both jobs share the report key "J20261210001"; each opens its own page.
    EXPECT_EQ(Open(OpenRequest("J20261211-000002")), 0) << lastError_;
    EXPECT_EQ(Open(OpenRequest("J20261211-000001")), 0) << lastError_;
    EXPECT_EQ(Opened(), (std::vector<std::string>{ReportRoot() + "/DS/J20261211-000002/QMLK07.html",
                                                  ReportRoot() + "/DS/J20261211-000001/QMLK07.html"}));
}

TEST_F(QueueManagerClient, OpensTheServersOutputOfAFinishedJobAndNothingElse) {
    std::string ref = FinishedJob(Values("202612", "N"), 3);
    EXPECT_EQ(Open(OpenRequest(ref)), 0) << lastError_;
    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_EQ(Opened()[0], ReportRoot() + "/DS/" + ref + "/QMLK07.html");
    EXPECT_EQ(veltest::FileBytes(Opened()[0]), JobOutput(ref, "html"));

    std::string admins = FinishedJob(Values("202612", "N"), 3, "ADMIN");
    struct Case {
        const char* what;
        Variant request;
        int answer;
        const char* says;
    } cases[] = {
        {"unknown job", OpenRequest("J20991231-999999"), 1, "does not exist"},
        {"another user's job", OpenRequest(admins), 1, "does not exist"},
        {"another user's job asked as that user", OpenRequest(admins, "ADMIN"), 1, "does not exist"},
        {"no job", OpenRequest(""), 1, "names no job"},
        {"failed registration", OpenRequest("ERROR"), 1, "names no job"},
        {"no array", Variant("J20261211-000001"), 2, "cannot be read"},
        {"reference a number", Variant::Of({Variant::Of({Variant(5)}), Variant("DS"), Variant(true)}), 2, "cannot be read"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Open(c.request), c.answer) << c.what;
        EXPECT_NE(lastError_.find(c.says), std::string::npos) << c.what << ": " << lastError_;
    }
    EXPECT_EQ(Opened().size(), 1u);
    EXPECT_FALSE(fs::exists(ReportRoot() + "/DS/" + admins));
}

TEST_F(QueueManagerClient, AJobNotFinishedOrRunByItsClientHasNothingToShow) {
    // A logged run (Request1) the viewer never wrote for this client.
    vel::net::TSocketConnection con;
    ConnectTo(con, server_.Port());
    std::string logged = con.AppServer().Call("Request1", {JobParameters("DS", Values("202612", "Y"), 1), Variant("pc")}).ToString();
    EXPECT_EQ(Open(OpenRequest(logged)), 1);
    EXPECT_NE(lastError_.find("was run by its client"), std::string::npos) << lastError_;
    EXPECT_TRUE(Opened().empty());
}

// velhost's private installation (--server, --local) registers the queue manager; an installed
// client without it has no such class.
TEST(QueueManagerRegistration, ThePrivateInstallationOfVelhostRegistersIt) {
    veltest::TempDir dir;
    dir.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nClientPath=" + dir.File("client") + "\n");
    {
        veltest::ScopedEnv registry("VEL_REGISTRY", dir.File("registry.ini"));
        EXPECT_THROW(vel::CreateOleObject("QueueManagerC.Class1"), vel::Exception);
    }
    veltest::ScopedEnv restore("VEL_REGISTRY", "");
    auto setup = velhost::ClientSetup::Prepare("localhost:211");
    Variant manager = vel::CreateOleObject("QueueManagerC.Class1");
    EXPECT_EQ(manager.Call("OpenReport", {OpenRequest("")}).ToInt(), 1);
}
