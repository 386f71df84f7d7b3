#include "suite/host/screen_text.h"

#include "lang/translator.h"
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

std::string ScreenText::ReportPage(const std::string& utf8Html) const {
    if (codePage_ != vel::kCodePageBig5) return utf8Html;
    // The markup is ASCII and passes unchanged; the database's texts are GB, so the page
    // goes through GB on its way to Big5 and back to UTF-8.
    vel::TTranslator translator;
    std::string big5 = translator.ConvertGBToBig5(vel::Utf8ToCodePage(utf8Html, vel::kCodePageGB));
    return vel::CodePageToUtf8(big5, vel::kCodePageBig5);
}

}  // namespace velhost
