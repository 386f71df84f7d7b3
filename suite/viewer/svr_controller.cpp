// QMLK07S.so: the viewer controller the condition form loads and drives, and the library's
// only export.
#include "module/include/dll_svr_controller.h"
#include "platform/text/codepage.h"
#include "suite/viewer/viewer.h"

namespace {

// Well-formed UTF-8 (GB text seldom is).
bool IsUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (n == 9 || i + n >= s.size() + (n == 0)) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

class TQMLK07SvrController : public TDLLBaseSvrController {
public:
    void GetErrorText(std::u16string& text) override { text = errors_; }

    // Errors are kept for GetErrorText and thrown, in the machine's code page as the form's
    // texts are.
    void Execute(const vel::Variant& params) override {
        errors_.clear();
        try {
            velviewer::RunViewer(velviewer::ReadViewerRun(params));
        } catch (const std::exception& e) {
            // The viewer's own texts and the report's are UTF-8; a server may answer in its
            // data code page.
            std::string text = e.what();
            bool utf8 = IsUtf8(text);
            std::u16string wide = utf8 ? vel::Utf8ToWide(text) : vel::CodePageToWide(text, vel::kCodePageGB);
            if (!errors_.empty()) errors_ += u"\r\n";
            errors_ += wide;
            throw vel::Exception(vel::WideToCodePage(wide, vel::SystemCodePage()));
        }
    }

private:
    std::u16string errors_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) TDLLBaseSvrController* GetSvrController() {
    return new TQMLK07SvrController();
}
