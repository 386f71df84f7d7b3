// Language files on arbitrary bytes, read as the client reads them: the controller opens the
// form's file and re-labels a fresh form of everyday controls (the report's own form takes
// milliseconds to build, which would starve the search), and single texts are looked up by key.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/form_fixture.h"
#include "fuzz/scratch_dir.h"
#include "lang/lang_controller.h"
#include "platform/ui/combo.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

using namespace vel;

namespace {

void Write(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// A client installation whose language folder holds the file under test.
const std::string& LangFile() {
    static const std::string file = [] {
        velfuzz::ConditionForm();  // presenter and environment first
        std::string dir = velfuzz::ScratchDir();
        Write(dir + "/registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nClientPath=" + dir + "/client\n");
        ::setenv("VEL_REGISTRY", (dir + "/registry.ini").c_str(), 1);
        ::setenv("VEL_ACP", "936", 1);
        for (const char* sub : {"/client", "/client/MultiLanguage", "/client/MultiLanguage/CHS"})
            ::mkdir((dir + sub).c_str(), 0700);
        Write(dir + "/client/VantrelC.ini", "[CodePage]\nUICodePage=936\n");
        return dir + "/client/MultiLanguage/CHS/TfrmFuzz.Lng";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& file = LangFile();
    Write(file, std::string(reinterpret_cast<const char*>(data), size));

    auto* form = new TForm(nullptr);
    form->SetName("TfrmFuzz");
    auto add = [form](TComponent* c, const char* name) {
        c->SetName(name);
        if (auto* control = dynamic_cast<TControl*>(c)) control->SetParent(form);
    };
    add(new TLabel(form), "lbl01");
    add(new TEdit(form), "ed01");
    add(new TCheckBox(form), "chk04");
    auto* combo = new TComboBox(form);
    add(combo, "cbo05");
    combo->Items().Add("one");
    auto* panel = new TPanel(form);
    add(panel, "pn06");
    auto* inner = new TButton(panel);
    inner->SetName("btnOk");
    inner->SetParent(panel);
    auto* controller = new TVelLangController(form);
    controller->ExcludeControls().Add("chk04");
    try {
        controller->SetLangPackageName("TfrmFuzz");
        controller->SetActive(true);
        controller->ReadComponent(*form);
    } catch (const Exception&) {
    }
    FreeComponent(form);
    for (const char* key : {"TfrmFuzz", "ed01", "Msg1", "lbl01"})
        (void)GetLangString(TDesignType::dtClient, "TfrmFuzz", key, "default");
    Application().ProcessMessages();
    return 0;
}
