/*
 * Holds the behaviour shared by every form: the streamed resource each form inherits, a pass over
 * the owned components at creation, translation from language packages, and a one-time conversion
 * of texts. FormShow translates through TranslateSelf, TranslateComponent and TranslateWith;
 * TranslateWith also records which packages were read before conversion. ConvertTexts runs the
 * converter once and then re-reads those recorded packages, keeping the caption. Code pages, modes
 * and dialogs go through VelConverter when it is set, and fall back to fixed values otherwise.
 */
#include "forms/vel_form.h"

#include <sys/stat.h>

#include "controls/glyph_owner.h"
#include "forms/disabled_glyph.h"
#include "platform/ui/buttons.h"
#include "platform/ui/resource.h"

namespace vel {

// Scaled always reads false and ignores writes, so the resource's "Scaled = False" streams in
// without storing anything.
VEL_DEFINE_FORM(TVelForm,
    b.Field("VelConverter", &TVelForm::VelConverter);
    b.Field("LangController", &TVelForm::LangController);
    b.Method<TNotifyEvent>("FormCreate", &TVelForm::FormCreate);
    b.Method<TNotifyEvent>("FormShow", &TVelForm::FormShow);
    b.Bool("Scaled", [](TVelForm&) { return false; }, [](TVelForm&, bool) {}))

static FormResource kVelFormResource("TVelForm", R"(
object VelForm: TVelForm
  Caption = 'VelForm'
  Width = 400
  Height = 191
  Color = clBtnFace
  Font.Charset = 1
  Font.Color = clWindowText
  Font.Height = -13
  Font.Name = '宋体'
  KeyPreview = True
  Position = poScreenCenter
  Scaled = False
  ShowHint = True
  OnCreate = FormCreate
  OnShow = FormShow
  object VelConverter: TCodeConverter
    DesignType = dtClient
  end
  object LangController: TVelLangController
    Active = False
  end
end
)");

TVelForm::TVelForm(TComponent* owner) : TForm(owner) {}

void TVelForm::FormCreate(TComponent*) {
    textsConverted_ = false;
    translateOnShow_ = true;
    // Code page 437 selects the font settings below. Without VelConverter the page reads as 936,
    // so they are never applied.
    const bool english = UICodePage() == "437";
    std::vector<TComponent*> owned = ComponentList();
    for (TComponent* c : owned) {
        if (IsPublishedProp(*c, "ImeName")) SetPropValue(*c, "ImeName", Variant(""));
        if (english && IsPublishedProp(*c, "Font")) {
            SetPropValue(*c, "Font.Charset", Variant(134));
            SetPropValue(*c, "Font.Name", Variant("Tahoma"));
        }
        // A glyph-button owner supplies its own buttons. Only a component that is not an owner is
        // checked as a speed button, then as a bit button. A button with at most one glyph and a
        // non-empty bitmap gets a disabled image and NumGlyphs 2, so a later pass skips it.
        if (auto* owner = dynamic_cast<IGlyphButtonOwner*>(c)) {
            for (TSpeedButton* button : owner->GlyphButtons())
                if (button && button->NumGlyphs() <= 1 && !button->Glyph().Empty()) {
                    AddDisabledImage(button->Glyph());
                    button->SetNumGlyphs(2);
                }
        } else if (auto* speed = dynamic_cast<TSpeedButton*>(c)) {
            if (speed->NumGlyphs() <= 1 && !speed->Glyph().Empty()) {
                AddDisabledImage(speed->Glyph());
                speed->SetNumGlyphs(2);
            }
        } else if (auto* bit = dynamic_cast<TBitBtn*>(c)) {
            if (bit->NumGlyphs() <= 1 && !bit->Glyph().Empty()) {
                AddDisabledImage(bit->Glyph());
                bit->SetNumGlyphs(2);
            }
        }
    }
}

// A language file that cannot be read leaves the form in its designed language: the user
// is told why once, and the form shows all the same.
void TVelForm::FormShow(TComponent*) {
    // This check uses the flag that SetTranslateOnShow can clear and that FormCreate sets back to
    // true.
    if (!translateOnShow_) return;
    try {
        TranslateSelf(true);
    } catch (const LanguageControllerError& e) {
        std::string fault = (LangController ? LangController->FileName() + ": " : std::string()) + e.what();
        // Only the last reported fault text is kept. The same fault on the next show stays silent,
        // but a different one replaces it and is shown.
        if (fault == reportedLanguageFault_) return;
        reportedLanguageFault_ = fault;
        ShowDialog(fault, TMsgDlgType::mtError, mbOK);
    }
}

void TVelForm::TranslateSelf(bool wholeChain) { TranslateComponent(*this, wholeChain); }

// Parents are walked upward and each name is put in front. For example, TfrmRunningWinC → TVelForm
// → TForm gives {TVelForm, TfrmRunningWinC}, or just {TfrmRunningWinC} with stopAtBase.
std::vector<std::string> TVelForm::PackageChain(const ClassInfo& cls, bool wholeChain, bool stopAtBase) {
    if (!wholeChain) return {cls.name};
    std::vector<std::string> names;
    for (const ClassInfo* c = &cls; c; c = c->parent) {
        if (c->name == "TForm" || c->name == "TCustomForm") break;
        if (stopAtBase && c->name == "TVelForm") break;
        names.insert(names.begin(), c->name);
    }
    return names;
}

// Does nothing without a controller. Each package is read only when its file name is a regular
// file, so a missing package is skipped and later packages read over earlier ones. Exceptions from
// the controller pass to the caller.
void TVelForm::TranslateWith(TComponent& target, const std::vector<std::string>& packages) {
    if (!LangController) return;
    for (const auto& name : packages) {
        LangController->SetLangPackageName(name);
        struct stat st {};
        if (::stat(LangController->FileName().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            LangController->SetActive(true);
            LangController->ReadComponent(target);
            // The whole list is kept whenever any package of it was read into this form before
            // conversion; reads into other targets are not recorded.
            if (&target == this && !textsConverted_) readBeforeConversion_ = packages;
        }
    }
}

void TVelForm::TranslateComponent(TComponent& target, bool wholeChain) {
    TranslateWith(target, PackageChain(target.Class(), wholeChain, false));
}

void TVelForm::TranslateComponentBelowBase(TComponent& target, bool wholeChain) {
    TranslateWith(target, PackageChain(target.Class(), wholeChain, true));
}

// Language files hold the screen's own text, so what the form walk converted a second time
// is read from them again; the caption is the form's own by now and stays.
void TVelForm::ConvertTexts() {
    if (textsConverted_) return;
    if (VelConverter) VelConverter->ConvertForm(*this);
    // The flag is set before the re-read so that TranslateWith no longer records packages.
    textsConverted_ = true;
    std::vector<std::string> packages;
    // The swap empties the recorded list whatever happens next.
    packages.swap(readBeforeConversion_);
    // The re-read needs recorded packages, a converter and a nonzero screen mode.
    if (packages.empty() || !VelConverter || VelConverter->ScreenMode() == 0) return;
    // The caption is saved here and restored after the re-read, so no language file can replace
    // it.
    std::string caption = Caption();
    try {
        TranslateWith(*this, packages);
    } catch (const LanguageControllerError&) {
        // Read without fault a moment ago; a file changed since keeps the converted texts.
    }
    SetCaption(caption);
}

int TVelForm::ShowDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    // Without a converter no dialog appears and 0 is returned.
    return VelConverter ? VelConverter->ShowConverterMessage(text, type, buttons) : 0;
}

// Without a converter both code pages read as 936 and both modes as 0.
std::string TVelForm::SystemCodePage() const { return VelConverter ? VelConverter->SystemCodePage() : "936"; }
std::string TVelForm::UICodePage() const { return VelConverter ? VelConverter->UICodePage() : "936"; }
uint8_t TVelForm::UiConversionMode() const { return VelConverter ? VelConverter->ScreenMode() : 0; }
uint8_t TVelForm::DbConversionMode() const { return VelConverter ? VelConverter->DataMode() : 0; }

void TVelForm::GetLangText(const std::string& className, const std::string& key, std::string& text, bool convert,
                           const std::string& defaultText) {
    // The default is converted only when convert is set and a converter exists. The controller's
    // design type, or dtClient without a controller, tells GetLangString where to look.
    std::string fallback = convert && VelConverter ? VelConverter->ConvertAuthoringToScreen(defaultText) : defaultText;
    text = GetLangString(LangController ? LangController->DesignType() : TDesignType::dtClient, className, key, fallback);
}

std::string TVelForm::LangText(const std::string& className, const std::string& key, const std::string& defaultText) {
    std::string text;
    GetLangText(className, key, text, true, defaultText);
    return text;
}

}  // namespace vel
