#pragma once
// A client for the viewer and the queue manager: a real velserver, a client installation
// that names it (and registers the queue manager plug-in), a private temporary directory for
// the report tree, the demo user signed in, a recording presenter, and QMLK07S.so loaded as
// the form loads it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "module/include/dll_svr_controller.h"
#include "platform/automation/dispatch.h"
#include "platform/net/socket_connection.h"
#include "platform/system/dynlib.h"
#include "platform/text/codepage.h"
#include "platform/ui/presenter.h"
#include "tests/suite/server/server_process.h"
#include "tests/support/demo_users.h"
#include "tests/support/temp_dir.h"

namespace viewertest {

using vel::Variant;

inline Variant W(const char* utf8) { return Variant(vel::Utf8ToWide(utf8)); }
inline Variant G(const char* utf8) { return Variant(vel::Utf8ToCodePage(utf8, vel::kCodePageGB)); }

// The report form's option values for QMLK07 (data code page bytes, as the form hands them
// to the viewer), and the texts that go with them in a job's parameter set.
inline Variant Values(const char* month, const char* only, const char* firstItem = "", const char* lastItem = "") {
    Variant v = Variant::Array(1, 8);
    v[1] = G(month);
    v[2] = Variant::Of({G("\x04"), G(firstItem), G(lastItem)});
    v[3] = Variant::Of({G("\x05")});
    v[4] = G(only);
    v[5] = Variant::Of({G("每页打印签核"), Variant(false), G(""), G("制表"), G("审核"), G("")});
    v[6] = Variant::Of({G("每页打印页脚"), Variant(false), G(""), G(""), G(""), G("")});
    v[7] = Variant::Of({Variant(1), G("公历")});
    v[8] = G("20261231");
    return v;
}

inline Variant JobParameters(const std::string& user, const Variant& values, int flags) {
    Variant e = Variant::Array(1, 14);
    e[1] = G("QMLK07");
    e[2] = Variant(14);
    e[3] = Variant(8);
    e[4] = G("DEMO");
    e[5] = G(user.c_str());
    e[6] = G("DEMO");
    e[7] = Variant::FromDate(46000.5);
    e[8] = G("QMLK07S.Class1");
    e[9] = G("R");
    e[10] = Variant(1);
    e[11] = Variant::FromDate(46000.5);
    e[12] = G("");
    e[13] = Variant(flags);
    e[14] = G("");
    const char* t[][2] = {{"选择年月", "ed01"}, {"选择品号", "sp02"}, {"选择仓库", "sp03"},
                          {"仅打印有差异者", "chk04"}, {"签核", "grpSignIn"}, {"页脚", "grpNote"},
                          {"日期类型", "cboDateType"}, {"制表日期", "edPrintDate"}};
    Variant texts = Variant::Array(1, 8);
    for (int i = 0; i < 8; ++i) texts[i + 1] = Variant::Of({G(t[i][0]), G(t[i][1])});
    return Variant::Of({e, texts, values});
}

// The 12-element run parameters of a direct query (query flag 1) or a design run (0).
inline Variant RunParams(const std::string& ref, const std::string& user, const Variant& values, int flags,
                         int queryFlag, const char* kind = "R") {
    std::string key = (ref.size() > 8 ? ref.substr(0, 8) : ref) + "0001";
    return Variant::Of({Variant(ref), G(""), G("DEMO"), Variant(user), G("DEMO"), values, Variant(1), G(kind),
                        Variant(key), Variant(flags), Variant(queryFlag), G("936")});
}

class ViewerClient : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nClientPath=" + dir_.File("client") +
                                       "\n\n[HKEY_CLASSES_ROOT\\ReportCounterS.dmReportCounter]\nLibrary=" VEL_BIN_DIR
                                       "/ReportCounterS.so\n\n[HKEY_CLASSES_ROOT\\QueueManagerC.Class1]\nLibrary=" VEL_BIN_DIR
                                       "/QueueManagerC.so\n");
        dir_.Write("client/VantrelC.ini", "[Server Information]\nComputerName=localhost\nServerPort=" +
                                              std::to_string(server_.Port()) + "\n");
        vel::SetPresenter(&presenter_);
        library_ = vel::LoadLibraryByName(VEL_BIN_DIR "/QMLK07S.so");
        ASSERT_TRUE(library_) << vel::LastLibraryError();
        auto get = reinterpret_cast<GetSvrControllerFn>(vel::GetProcAddress(library_, "GetSvrController"));
        ASSERT_TRUE(get);
        viewer_.reset(get());
    }
    void TearDown() override {
        viewer_.reset();
        if (library_) vel::FreeLibrary(library_);
        vel::SetPresenter(nullptr);
    }

    // A finished server job of `user` with these values; answers its reference. The process
    // is the demo user's again afterwards.
    std::string FinishedJob(const Variant& values, int flags = 3, const std::string& user = veltest::kDemoUser) {
        vel::net::SetServerCredential(user, veltest::DemoPasswordOf(user));
        vel::net::TSocketConnection con;
        ConnectTo(con, server_.Port());
        vel::net::SetServerCredential(veltest::kDemoUser, veltest::kDemoPassword);
        Variant s = con.AppServer();
        std::string ref = s.Call("Request", {JobParameters(user, values, flags)}).ToString();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            std::string status = s.Call("JobStatus", {Variant(ref)})[4].ToString();
            if (status == "done") return ref;
            if (status == "failed" || std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << ref << " is " << status;
                return ref;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::string JobOutput(const std::string& ref, const char* format) {
        vel::net::TSocketConnection con;
        ConnectTo(con, server_.Port());
        return vel::WideToUtf8(con.AppServer().Call("JobOutput", {Variant(ref), Variant(format)}).ToWide());
    }
    // What Execute raised ("" when nothing), and the viewer's error text after it.
    std::string Execute(const Variant& params, std::string* errorText = nullptr) {
        std::string raised;
        try {
            viewer_->Execute(params);
        } catch (const std::exception& e) {
            raised = vel::AnsiToUtf8(e.what());
        }
        std::u16string text;
        viewer_->GetErrorText(text);
        if (errorText) *errorText = vel::WideToUtf8(text);
        return raised;
    }
    // The files the presenter was asked to open, in order.
    std::vector<std::string> Opened() const {
        std::vector<std::string> out;
        for (const auto& s : presenter_.shown)
            if (s.kind == "open") out.push_back(s.request.text);
        return out;
    }
    // Written out here rather than asked of the library: the place is a promise to others.
    std::string ReportRoot() const { return dir_.Path() + "/VelReports-" + std::to_string(::geteuid()); }

    veltest::TempDir dir_;
    veltest::ScopedEnv registry_{"VEL_REGISTRY", dir_.File("registry.ini")};
    veltest::ScopedEnv temp_{"TMPDIR", dir_.Path()};
    veltest::DemoSignIn signIn_;
    ServerProcess server_{dir_.File("server.db")};
    vel::ScriptedPresenter presenter_;
    vel::LibraryHandle library_{};
    std::unique_ptr<TDLLBaseSvrController> viewer_;
};

}  // namespace viewertest
