// A report of kind "F" on a Big5 screen: the captions of its three font conditions are the
// screen's text, converted once, and reach the server in the database's code page.
#include <gtest/gtest.h>

#include "forms/programs/frm_qmlk07.h"
#include "platform/automation/dispatch.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/presenter.h"
#include "tests/support/client_install.h"

using namespace vel;

namespace vel {

// Differs from the concrete form only in its report kind, "F", which brings in the three font
// conditions.
class TfrmFontCaptionsQMLK07 : public TfrmQMLK07 {
    VEL_CLASS(TfrmFontCaptionsQMLK07, TfrmQMLK07)
public:
    using TfrmQMLK07::TfrmQMLK07;
    // The base declares its fields first, so setting ReportKind after that call overwrites
    // whatever the base chose.
    void DeclareFields() override {
        TfrmQMLK07::DeclareFields();
        ReportKind = "F";
    }
};

VEL_DEFINE_FORM(TfrmFontCaptionsQMLK07, (void)b)

}  // namespace vel

namespace {

class Service : public DispatchObject {
public:
    using DispatchObject::AddMethod;
};

// Only what the form needs to open: the user's date style and message texts.
class FakeHost : public DispatchObject {
public:
    // GetSysInfo answers a 2×2 array: the first index picks name or value and the second picks the
    // entry, so Sys001 gives "1" and Sys002 gives "/".
    FakeHost() {
        counter->AddMethod("GetSysInfo", [](std::vector<Variant>&) {
            Variant all = Variant::Array2(0, 1, 0, 1);
            all.At(0, 0) = Variant("Sys001");
            all.At(1, 0) = Variant("1");
            all.At(0, 1) = Variant("Sys002");
            all.At(1, 1) = Variant("/");
            return all;
        });
        // Both validator calls answer false, so every lookup the form makes finds no row.
        for (const char* op : {"QueryData", "CheckValue"})
            validator->AddMethod(op, [](std::vector<Variant>&) { return Variant(false); });
        // Echoes its first two arguments, e.g. ("E", "000037") gives "E;000037;%s", so a shown
        // message names its code.
        AddMethod("GetMessage", [](std::vector<Variant>& args) {
            return Variant(args.at(0).ToString() + ";" + args.at(1).ToString() + ";%s");
        });
        AddMethod("Com_Counter", [this](std::vector<Variant>&) { return Variant(DispatchPtr(counter)); });
        AddMethod("Com_Validator", [this](std::vector<Variant>&) { return Variant(DispatchPtr(validator)); });
    }
    std::shared_ptr<Service> counter = std::make_shared<Service>();
    std::shared_ptr<Service> validator = std::make_shared<Service>();
};

// Turns a UTF-8 literal into Big5 bytes, so expected captions compare byte for byte with what the
// server receives.
std::string Big5(const char* utf8) { return Utf8ToCodePage(utf8, kCodePageBig5); }

}  // namespace

TEST(ReportFontCaptions, OnABig5ScreenTheyAreConvertedOnce) {
    struct Case {
        const char* name;
        const char* dbCodePage;
        bool languageFile;          // the traditional folder words the font size itself
        std::string expected[3];    // the three captions as the server receives them
    } cases[] = {
        {"GB database", "936", false, {CN("字型"), CN("字型大小"), CN("报表可印宽度")}},
        {"Big5 database", "950", false, {Big5("字型"), Big5("字型大小"), Big5("報表可印寬度")}},
        {"language file, GB database", "936", true, {CN("字型"), CN("字体大小"), CN("报表可印宽度")}},
    };
    ScriptedPresenter presenter;
    SetPresenter(&presenter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh install per case, so one case's ini and language file never reach the next.
        veltest::ClientInstall install;
        install.Dir().Write("client/VantrelC.ini",
                            "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n[CodePage]\nUICodePage=950\n"
                            "DBCodePage=" + std::string(c.dbCodePage) + "\n");
        // Only the third case writes the traditional word for the font size; its second expected
        // caption then follows that word, converted to GB, not the built-in one.
        if (c.languageFile)
            install.Dir().Write("client/MultiLanguage/CHT/TfrmBaseRpt.Lng",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><frmBaseRpt><sFontSize Msg=\"字體大小\"/></frmBaseRpt>");
        auto host = std::make_shared<FakeHost>();
        auto* form = CreateForm<TfrmFontCaptionsQMLK07>(nullptr);
        // Kept so that at the end the form is freed only while a window with this handle still
        // exists.
        HWND handle = form->Handle();
        form->HostApp = Variant(DispatchPtr(host));
        form->ModuleFile = "/opt/vel/QMLK07C.so";
        ASSERT_TRUE(form->InitializeForm(Variant::Of({Variant("DS"), Variant("DEMO"), Variant("DEMO"), Variant(0), Variant()})));
        ASSERT_EQ(form->VelConverter->ScreenMode(), 2);
        form->Show();
        // Fills the required year-month, without which BuildParameters refuses and shows a message
        // instead.
        form->ed01->SetMaskedText("2024/03");
        ASSERT_TRUE(form->BuildParameters()) << (presenter.shown.empty() ? "" : presenter.shown.back().request.text);
        const Variant& texts = form->Parameters[1];
        // The captions follow the entries up to own = 4, at 5, 6 and 7; each is a pair whose
        // second element must be empty.
        const int own = 4;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(texts[own + 1 + i][0].ToString(), c.expected[i]) << i;
            EXPECT_EQ(texts[own + 1 + i][1].ToString(), "") << i;
        }
        // ProcessMessages drains queued messages before the next case opens its form.
        if (FindControl(handle)) FreeComponent(form);
        Application().ProcessMessages();
    }
    SetPresenter(nullptr);
}
