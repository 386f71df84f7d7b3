#pragma once
// The QMLK07 form of a local-mode client installation, initialized as DS and shown, with a
// script player on `script` as the presenter (until the end of the test).
#include <memory>
#include <sstream>
#include <string>

#include "module/include/dll_controller.h"
#include "platform/ui/presenter.h"
#include "suite/host/module_loader.h"
#include "suite/host/script_player.h"
#include "tests/support/client_install.h"

namespace veltest {

struct PlayedForm {
    explicit PlayedForm(const std::string& text) : script(text) {
        vel::SetPresenter(&player);
        initialized = controller->Initialize(vel::Variant::Of({vel::Variant("DS"), vel::Variant("DEMO"), vel::Variant("DEMO"),
                                                               vel::Variant(0), vel::Variant()})) == 0;
        if (!initialized) return;
        player.SetMainForm(controller->GetHandle());
        controller->SetVisible(1);
    }
    ~PlayedForm() { vel::SetPresenter(nullptr); }

    // In this order: the installation is in place before the module and the player read it.
    ClientInstall install;
    velhost::LoadedModule module{VEL_BIN_DIR "/QMLK07C.so"};
    std::unique_ptr<TDLLBaseController> controller{module.NewController()};
    std::istringstream script;
    std::ostringstream out;
    velhost::HostAnswers answers;
    velhost::ScriptPlayer player{script, out, answers};
    bool initialized = false;
};

}  // namespace veltest
