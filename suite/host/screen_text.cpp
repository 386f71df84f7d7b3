#include "suite/host/screen_text.h"

#include "platform/text/codepage.h"
#include "runtime/vantrel_ini.h"

namespace velhost {
namespace {

constexpr int kGBCharset = 134;
constexpr int kBig5Charset = 136;

}  // namespace

ScreenText ScreenText::OfInstalledClient() {
    vel::TVantrelIniC config;
    // Without a readable configuration the screen is the machine's own, as the module's is.
    const std::string& ui = config.UICodePage.empty() ? vel::MachineCodePageText() : config.UICodePage;
    return ScreenText(ui == "950" ? vel::kCodePageBig5 : vel::kCodePageGB);
}

std::string ScreenText::ToUtf8(const std::string& text) const { return vel::CodePageToUtf8(text, codePage_); }

std::string ScreenText::FromUtf8(const std::string& utf8) const { return vel::Utf8ToCodePage(utf8, codePage_); }

std::string ScreenText::DialogToUtf8(const std::string& text, int fontCharset) const {
    if (fontCharset == kGBCharset) return vel::CodePageToUtf8(text, vel::kCodePageGB);
    if (fontCharset == kBig5Charset) return vel::CodePageToUtf8(text, vel::kCodePageBig5);
    return ToUtf8(text);
}

}  // namespace velhost
