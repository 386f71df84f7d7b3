// Language files on arbitrary bytes, read as the client reads them: the controller opens the
// form's file and re-labels a fresh condition form, and single texts are looked up by key.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/form_fixture.h"
#include "fuzz/scratch_dir.h"
#include "lang/lang_controller.h"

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
        return dir + "/client/MultiLanguage/CHS/TfrmQMLK07.Lng";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& file = LangFile();
    Write(file, std::string(reinterpret_cast<const char*>(data), size));

    auto* form = CreateForm<TfrmQMLK07>(nullptr);
    auto* controller = new TVelLangController(form);
    try {
        controller->SetLangPackageName("TfrmQMLK07");
        controller->SetActive(true);
        controller->ReadComponent(*form);
    } catch (const Exception&) {
    }
    FreeComponent(form);
    for (const char* key : {"TfrmQMLK07", "ed01", "Msg1", "lbl01"})
        (void)GetLangString(TDesignType::dtClient, "TfrmQMLK07", key, "default");
    Application().ProcessMessages();
    return 0;
}
