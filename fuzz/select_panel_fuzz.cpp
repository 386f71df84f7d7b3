// The selection panel's saved texts on arbitrary bytes, in each style, with and without date
// values: reading one either fails cleanly or leaves a panel whose own saved text reads back
// to the same panel.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/select_panel.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"

using namespace vel;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Panels {
    Panels() {
        form = new TForm(nullptr);
        const TSelectStyle styles[] = {TSelectStyle::sp_Range, TSelectStyle::sp_Discrete, TSelectStyle::sp_UserChoice};
        for (int i = 0; i < 6; ++i) {
            panel[i] = new TSelectPanel(form);
            panel[i]->SetParent(form);
            panel[i]->SetStyle(styles[i % 3]);
            if (i >= 3) panel[i]->UseDateValues(1 + i % 5, i == 4 ? "-" : "/");
        }
        form->Show();
    }
    TForm* form;
    TSelectPanel* panel[6];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Panels panels;
    if (size == 0) return 0;
    TSelectPanel& p = *panels.panel[data[0] % 6];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    bool read = false;
    try {
        read = p.RestorePanelSavedText(text);
    } catch (const Exception&) {
    }
    (void)p.PanelValue();
    std::string saved = p.PanelSavedText();
    if (read) {
        bool again = false;
        try {
            again = p.RestorePanelSavedText(saved);
        } catch (const Exception&) {
        }
        Check(again);
        Check(p.PanelSavedText() == saved);
    }
    Application().ProcessMessages();
    return 0;
}
