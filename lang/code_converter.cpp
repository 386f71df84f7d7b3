/*
 * Converts texts and variants between GB and Big5 through an optional translator, picking the
 * direction from the installation's screen and data modes. SetDesignType reads a side's settings
 * and ApplySettings stores them. Any existing translator is discarded, and a new one is created
 * only when the screen mode is not 0. SetTranslator can replace it afterwards. Every conversion
 * ends in ConvertText, which returns its input unchanged when there is no translator.
 */
#include "lang/code_converter.h"

#include "platform/ui/forms.h"
#include "platform/ui/strings.h"

namespace vel {

VEL_DEFINE_COMPONENT(TCodeConverter,
    b.Enum("DesignType", {"dtClient", "dtServer"}, [](TCodeConverter& c) { return static_cast<int>(c.DesignType()); },
           [](TCodeConverter& c, int v) { c.SetDesignType(static_cast<TDesignType>(v)); }))

TCodeConverter::TCodeConverter(TComponent* owner) : TComponent(owner) { SetDesignType(TDesignType::dtClient); }

TCodeConverter::~TCodeConverter() = default;

void TCodeConverter::SetDesignType(TDesignType type) {
    designType_ = type;
    // Settings are applied again even when the type is unchanged, so a translator given through
    // SetTranslator is dropped and rebuilt from the settings.
    ApplySettings(ReadCodePageSettings(type));
}

void TCodeConverter::ApplySettings(const CodePageSettings& settings) {
    settings_ = settings;
    // The old translator goes first, so if CreateLanguageTranslator raises, the new settings stay
    // with no translator and every conversion returns its input.
    translator_.reset();
    if (settings_.screenMode != 0) translator_ = CreateLanguageTranslator();
}

void TCodeConverter::SetTranslator(std::unique_ptr<ITextTranslator> translator) { translator_ = std::move(translator); }

std::string TCodeConverter::ConvertText(int type, const std::string& text) const {
    if (!translator_ || text.empty()) return text;
    if (type == kBig5ToGB) return translator_->ConvertBig5ToGB(text);
    if (type == kGBToBig5) return translator_->ConvertGBToBig5(text);
    return text;
}

Variant TCodeConverter::ConvertVariant(int type, const Variant& value) const {
    Variant copy = value;
    if (type == 0 || !translator_ || value.IsEmpty() || value.IsNull()) return copy;
    // A non-zero type other than the two conversions still walks one-dimensional arrays, turning
    // each non-array item into its string form untranslated: type 3 on an array holding 5 yields
    // the string "5".
    bool converts = type == kBig5ToGB || type == kGBToBig5;
    if (copy.IsArray()) {
        auto& items = copy.ArrayData().items;
        if (copy.DimCount() == 1) {
            for (auto& item : items) {
                if (item.IsArray()) item = ConvertVariant(type, item);
                else if (converts) item = Variant(ConvertText(type, item.ToString()));
                else item = Variant(item.ToString());
            }
        } else if (copy.DimCount() == 2) {
            // Each element of a two-dimensional array goes back through ConvertVariant; arrays of
            // any other dimension count come back as copied.
            for (auto& item : items) item = ConvertVariant(type, item);
        }
        return copy;
    }
    if (converts) return Variant(ConvertText(type, copy.ToString()));
    return copy;
}

Variant TCodeConverter::ConvertDataToScreen(const Variant& value) const {
    int mode = settings_.dataMode;
    // Translator exceptions reach the caller here, while the three directions below return the
    // original value instead; mode 1 turns Big5 into GB, mode 2 the reverse, other modes pass the
    // value through.
    return mode == 1 ? ConvertVariant(kBig5ToGB, value) : mode == 2 ? ConvertVariant(kGBToBig5, value) : value;
}

Variant TCodeConverter::ConvertScreenToData(const Variant& value) const {
    try {
        int mode = settings_.dataMode;
        return mode == 1 ? ConvertVariant(kGBToBig5, value) : mode == 2 ? ConvertVariant(kBig5ToGB, value) : value;
    } catch (const std::exception&) {
        return value;
    }
}

Variant TCodeConverter::ConvertAuthoringToScreen(const Variant& value) const {
    try {
        int mode = settings_.screenMode;
        return mode == 1 ? ConvertVariant(kBig5ToGB, value) : mode == 2 ? ConvertVariant(kGBToBig5, value) : value;
    } catch (const std::exception&) {
        return value;
    }
}

Variant TCodeConverter::ConvertScreenToAuthoring(const Variant& value) const {
    try {
        int mode = settings_.screenMode;
        return mode == 1 ? ConvertVariant(kGBToBig5, value) : mode == 2 ? ConvertVariant(kBig5ToGB, value) : value;
    } catch (const std::exception&) {
        return value;
    }
}

std::string TCodeConverter::ConvertAuthoringToScreen(const std::string& text) const {
    return ConvertAuthoringToScreen(Variant(text)).ToString();
}

std::string TCodeConverter::Big5ToGBText(const std::string& text) const { return ConvertText(kBig5ToGB, text); }
std::string TCodeConverter::GBToBig5Text(const std::string& text) const { return ConvertText(kGBToBig5, text); }

void TCodeConverter::SetModeFont(int mode, TFont& font) {
    // Both branches set the same name and differ only in charset; any other mode leaves the font
    // untouched.
    if (mode == 0 || mode == 1 || mode == 4) {
        font.name = "SimSun";
        font.charset = 134;
    } else if (mode == 2 || mode == 3) {
        font.name = "SimSun";
        font.charset = 136;
    }
}

int TCodeConverter::ShowConverterMessage(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons) {
    if (text.empty()) return 0;
    DialogRequest request;
    request.text = text;
    if (settings_.uiCodePage == "936" || settings_.systemCodePage == "936") request.text += "      ";
    request.type = kind;
    request.buttons = buttons;
    // When the owner is a form, a minimized form is restored before the dialog and lends its
    // caption; otherwise no caption is set.
    auto* form = dynamic_cast<TCustomForm*>(Owner());
    if (form) {
        if (form->WindowState() == TWindowState::wsMinimized) form->SetWindowState(TWindowState::wsNormal);
        request.caption = form->Caption();
    }
    TFont font;
    SetModeFont(settings_.screenMode, font);
    request.fontName = font.name;
    request.fontCharset = font.charset;
    return Presenter().MessageDialog(request);
}

}  // namespace vel
