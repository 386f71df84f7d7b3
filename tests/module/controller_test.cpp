/*
 * Tests the library's controller: the classes registered at load, the base controller's abstract
 * operations, and how TDLLRPCtrller creates, shows, hides and frees its program form while
 * reporting each step to OnNotify. Each ControllerTest installs a scripted presenter so error
 * dialogs are recorded rather than shown, builds a LibraryController answering a fixed library
 * name, and logs every notification code it receives. Most tests call Initialize first, since the
 * form exists only after it succeeds. TearDown destroys the controller and then drains the message
 * queue, so close requests posted by the form run while the presenter is still set.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "module/dll_rp_ctrller.h"
#include "platform/ui/application.h"
#include "platform/ui/presenter.h"
#include "tests/support/client_install.h"
#include "tests/support/echo_host.h"

using vel::Variant;

namespace {

Variant HostParams(int count = 5) {
    // Bounds are 0..count-1; elements past the three strings and element 3 stay empty, so
    // HostParams(4) is one element shorter than the default five.
    Variant p = Variant::Array(0, count - 1);
    const char* values[] = {"DS", "DEMO", "DEMO"};
    for (int i = 0; i < count && i < 3; ++i) p[i] = Variant(values[i]);
    if (count > 3) p[3] = Variant(0);
    return p;
}

// In-process the running file is the test program; the controller is told the library's name.
class LibraryController : public TDLLRPCtrller {
protected:
    // The fixed name is what ProgramId QMLK07 and ServerObjectName QMLK07S.Class1 are derived
    // from.
    std::string LibraryFileName() const override { return "/opt/vel/QMLK07C.so"; }
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vel::SetPresenter(&presenter);
        controller = std::make_unique<LibraryController>();
        controller->HostApp = veltest::EchoMessageHost();
        // Captured so each notification can be checked to come from this controller.
        TDLLBaseController* self = controller.get();
        controller->OnNotify = [this, self](int32_t code, TDLLBaseController* sender) {
            codes.push_back(code);
            EXPECT_EQ(sender, self);
        };
    }
    void TearDown() override {
        // The controller is destroyed first, then queued messages are processed so anything it
        // posted runs before the presenter is reset.
        delete controller.release();
        vel::Application().ProcessMessages();
        vel::SetPresenter(nullptr);
    }

    // Declared first, so it is destroyed after the controller that uses it.
    veltest::ClientInstall install;  // local mode: the server object runs in this process
    vel::ScriptedPresenter presenter;
    std::unique_ptr<TDLLRPCtrller> controller;
    std::vector<int32_t> codes;
};

}  // namespace

TEST(Registration, LoadRegistersControllerThenProgramForm) {
    ASSERT_NE(DLLControllerClass, nullptr);
    ASSERT_NE(frmBaseGeneClass, nullptr);
    EXPECT_EQ(frmBaseGeneClass->name, "TfrmQMLK07");
    EXPECT_EQ(NotAssignedError("DLLControllerClass"), "Vel DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
}

TEST(Registration, BaseControllerOperationsAreAbstract) {
    // A plain base controller throws AbstractError from its operations, while Spare and
    // NotifyExtra return without throwing.
    TDLLBaseController base;
    std::u16string stamp;
    EXPECT_THROW(base.GetVersionStamp(stamp), vel::AbstractError);
    EXPECT_THROW(base.Initialize(Variant()), vel::AbstractError);
    EXPECT_THROW(base.FormIsNil(), vel::AbstractError);
    base.Spare();  // the tail operations have bodies
    base.NotifyExtra();
}

TEST_F(ControllerTest, WithoutAFormEveryOperationIsHarmless) {
    std::u16string stamp = u"unchanged";
    // Without a form, the stamp and info are left as passed in, GetVisible and GetHandle return 0,
    // ShowModal returns 2, and GetInfo, PushConditions and HostCommand return -1.
    controller->GetVersionStamp(stamp);
    EXPECT_EQ(stamp, u"unchanged");
    EXPECT_EQ(controller->GetVisible(), 0);
    controller->SetVisible(1);
    EXPECT_EQ(controller->GetHandle(), 0);
    EXPECT_EQ(controller->ShowModal().ToInt(), 2);
    Variant info("untouched");
    EXPECT_EQ(controller->GetInfo(info), -1);
    EXPECT_EQ(info.ToString(), "untouched");
    EXPECT_TRUE(controller->FormIsNil());
    EXPECT_EQ(controller->PushConditions(Variant::Of({Variant(0), Variant()})), -1);
    EXPECT_EQ(controller->HostCommand(5, 0, Variant()), -1);
    controller->FreeForm();
    // Nothing was notified, not even by FreeForm.
    EXPECT_TRUE(codes.empty());
}

TEST_F(ControllerTest, InitializeCreatesHooksAndAnswersForTheForm) {
    bool createdBeforeParams = false;
    controller->OnNotify = [&](int32_t code, TDLLBaseController*) {
        codes.push_back(code);
        // 256 arrives before the form has read the host parameters.
        if (code == ncFormCreated) createdBeforeParams = controller->Form && controller->Form->CompanyId.empty();
    };
    ASSERT_EQ(controller->Initialize(HostParams()), 0);
    EXPECT_TRUE(createdBeforeParams);
    ASSERT_FALSE(controller->FormIsNil());
    EXPECT_EQ(controller->GetVisible(), 0);

    std::u16string stamp;
    controller->GetVersionStamp(stamp);
    EXPECT_EQ(stamp, u"870401-0.00.00");
    EXPECT_NE(controller->GetHandle(), 0);

    Variant info;
    // The info array has bounds 0..3: host parameters 0 and 1 come back as given and element 2 is
    // the form's ProgramId.
    ASSERT_EQ(controller->GetInfo(info), 0);
    EXPECT_EQ(info.LowBound(), 0);
    EXPECT_EQ(info.HighBound(), 3);
    EXPECT_EQ(info[0].ToString(), "DS");
    EXPECT_EQ(info[1].ToString(), "DEMO");
    EXPECT_EQ(info[2].ToString(), controller->Form->ProgramId);

    controller->SetVisible(-2);  // any non-zero value shows
    // Visibility reads back as -1 whatever non-zero value was set.
    EXPECT_EQ(controller->GetVisible(), -1);
    controller->SetVisible(0);
    EXPECT_EQ(controller->GetVisible(), 0);
    EXPECT_EQ(codes, (std::vector<int32_t>{ncFormCreated, ncFormShown, ncFormHidden}));
}

TEST_F(ControllerTest, SavedFormHandlersRunBeforeTheNotification) {
    ASSERT_EQ(controller->Initialize(HostParams()), 0);
    std::vector<std::string> order;
    // SavedOnShow holds the form's own OnShow handler, which the controller calls before it
    // notifies the host.
    controller->SavedOnShow = vel::TNotifyEvent("own", nullptr, [&](vel::TComponent*) { order.push_back("form"); });
    controller->OnNotify = [&](int32_t code, TDLLBaseController*) { order.push_back(std::to_string(code)); };
    controller->SetVisible(1);
    EXPECT_EQ(order, (std::vector<std::string>{"form", "272"}));
    // The handler captures `order` by reference, so it is removed before the vector goes out of
    // scope.
    controller->OnNotify = nullptr;  // `order` ends with this test
}

TEST_F(ControllerTest, DestroyedFormLeavesItsOutcome) {
    ASSERT_EQ(controller->Initialize(HostParams()), 0);
    controller->Form->ResultCode = 1;
    controller->Form->ResultData = Variant("JOB-1");
    // ResultCode and ResultData are copied to the controller before the form is destroyed.
    controller->FreeForm();
    EXPECT_TRUE(controller->FormIsNil());
    EXPECT_EQ(controller->ResultCode, 1);
    EXPECT_EQ(controller->ResultData.ToString(), "JOB-1");
    EXPECT_EQ(codes.back(), ncFormDestroyed);
}

TEST_F(ControllerTest, CancelClosesAndFreesTheFormThroughTheQueue) {
    ASSERT_EQ(controller->Initialize(HostParams()), 0);
    controller->SetVisible(1);
    // The click is only queued; ProcessMessages runs it and the close and free that follow.
    vel::Application().PostClick(*controller->Form->btnCancel);
    vel::Application().ProcessMessages();
    EXPECT_TRUE(controller->FormIsNil());
    EXPECT_EQ(codes.back(), ncFormDestroyed);
}

TEST_F(ControllerTest, PushAndCommandRefuseWhatTheyDoNotHandle) {
    ASSERT_EQ(controller->Initialize(HostParams()), 0);
    EXPECT_EQ(controller->PushConditions(Variant::Null()), -1);
    EXPECT_EQ(controller->PushConditions(Variant("not an array")), -1);
    EXPECT_EQ(controller->HostCommand(7, 0, Variant::Of({Variant(0)})), -1);
    // Null, a non-array and command 7 were all refused without passing anything to the form.
    EXPECT_EQ(controller->Form->PushedPayload.Type(), vel::VarType::Null);  // nothing reached the form

    // Mode 0 with a name the form has: checked, not run.
    Variant names = Variant::Of({Variant::Of({Variant("caption"), Variant("btnOk")})});
    // Mode 0 followed by a flag and a list of names plus an empty list.
    Variant payload = Variant::Of({Variant(0), Variant::Of({Variant(true), Variant::Of({names, Variant::Of({})})})});
    // The host's array carries the payload as its element 1.
    EXPECT_EQ(controller->PushConditions(Variant::Of({Variant(), payload})), 0);
    EXPECT_FALSE(controller->Form->AutoRun);
    EXPECT_TRUE(controller->Form->PushedPayload == payload);
    // Command 9 is accepted and answers 0.
    EXPECT_EQ(controller->HostCommand(9, 12345, payload), 0);
}

TEST_F(ControllerTest, MissingHostValueReportsAndClosesTheForm) {
    // Initialize still returns 0; the missing value is reported through the presenter, not the
    // return code.
    EXPECT_EQ(controller->Initialize(HostParams(4)), 0);
    ASSERT_FALSE(presenter.shown.empty());
    EXPECT_EQ(presenter.shown[0].request.text.substr(0, 8), "E;000038");
    vel::Application().ProcessMessages();  // the posted close request frees the form
    EXPECT_TRUE(controller->FormIsNil());
}

TEST_F(ControllerTest, NoServerMeansNoForm) {
    // TCP to a port nobody listens on, then a client without any configuration.
    for (const char* address : {"localhost", ""}) {
        SCOPED_TRACE(address);
        // Port 1 with "localhost" gives a refused connection; the empty address, together with a
        // registry path that does not exist, leaves the client unconfigured.
        auto refused = std::make_unique<veltest::ClientInstall>(address, 1);
        std::unique_ptr<veltest::ScopedEnv> unconfigured;
        if (!*address) unconfigured = std::make_unique<veltest::ScopedEnv>("VEL_REGISTRY", "/nonexistent/registry.ini");
        presenter.shown.clear();
        auto other = std::make_unique<LibraryController>();
        other->HostApp = veltest::EchoMessageHost();
        EXPECT_EQ(other->Initialize(HostParams()), -1);
        ASSERT_FALSE(presenter.shown.empty());
        // The two failures report different error codes.
        EXPECT_EQ(presenter.shown.back().request.text.substr(0, 8), *address ? "E;000006" : "E;000015");
        vel::Application().ProcessMessages();
        EXPECT_TRUE(other->FormIsNil());
    }
}

TEST_F(ControllerTest, LocalModeConnectsToTheInProcessServer) {
    ASSERT_EQ(controller->Initialize(HostParams()), 0);
    EXPECT_TRUE(controller->Form->LocalServer);
    EXPECT_TRUE(controller->Form->AppServer.IsDispatch());
}

TEST_F(ControllerTest, ProgramIdentityComesFromTheLibraryName) {
    ASSERT_EQ(controller->Initialize(HostParams()), 0);
    EXPECT_EQ(controller->Form->ProgramId, "QMLK07");
    EXPECT_EQ(controller->Form->ServerObjectName, "QMLK07S.Class1");
    EXPECT_TRUE(controller->Form->IsLibraryModule());
}

TEST_F(ControllerTest, SecondInitialisationIsRefusedByTheForm) {
    ASSERT_EQ(controller->Initialize(HostParams()), 0);
    EXPECT_EQ(controller->Form->InitializeForm(HostParams()), false);
}

TEST_F(ControllerTest, SecondInitializeKeepsTheFormWorkingAndNotifiesOnce) {
    ASSERT_EQ(controller->Initialize(HostParams()), 0);
    // Kept so the test can confirm that a refused second Initialize does not overwrite the form's
    // saved handler with the controller's own.
    const vel::TNotifyEvent formOwnShow = controller->SavedOnShow;
    EXPECT_EQ(controller->Initialize(HostParams()), -1);  // the form refuses a second initialisation
    EXPECT_TRUE(controller->SavedOnShow == formOwnShow);  // not the controller's own hook
    ASSERT_FALSE(controller->FormIsNil());

    controller->SetVisible(1);  // used to recurse until the stack ran out
    EXPECT_EQ(controller->GetVisible(), -1);
    controller->SetVisible(0);
    controller->FreeForm();
    // Each notification arrives once, even though Initialize was called twice.
    EXPECT_EQ(codes, (std::vector<int32_t>{ncFormCreated, ncFormShown, ncFormHidden, ncFormDestroyed}));
}

TEST_F(ControllerTest, ABigFiveScreenWithoutTheLanguageLibraryGetsNoForm) {
    // UICodePage 950, with VEL_LIBRARY_PATH pointing at an empty directory, means the language
    // library cannot be found.
    install.Dir().Write("client/VantrelC.ini", "[Server Information]\nComputerName=127.0.0.1\n[CodePage]\nUICodePage=950\n");
    veltest::TempDir empty;
    veltest::ScopedEnv path("VEL_LIBRARY_PATH", empty.Path());
    // The failure reaches the host, as every failure of Initialize but the unassigned class.
    try {
        controller->Initialize(HostParams());
        ADD_FAILURE() << "Initialize did not raise";
    } catch (const vel::Exception& e) {
        EXPECT_STREQ(e.what(), "Load Library Vellanguage.so Error!");
    }
    // After the exception no form remains.
    EXPECT_TRUE(controller->FormIsNil());
}
