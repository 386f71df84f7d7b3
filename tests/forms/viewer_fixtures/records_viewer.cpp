// A viewer that appends, to the file VEL_TEST_VIEWER_OUT, its own file name and the run's
// parameters, and reports VEL_TEST_VIEWER_ERROR (when set) as its error text.
#include <cstdlib>
#include <fstream>

#include "module/include/dll_svr_controller.h"
#include "platform/system/dynlib.h"

namespace {

class RecordingViewer : public TDLLBaseSvrController {
public:
    void GetErrorText(std::u16string& text) override {
        const char* error = std::getenv("VEL_TEST_VIEWER_ERROR");
        text = error ? std::u16string(error, error + std::char_traits<char>::length(error)) : u"";
    }
    void Execute(const vel::Variant& params) override {
        const char* out = std::getenv("VEL_TEST_VIEWER_OUT");
        if (!out) return;
        std::ofstream(out, std::ios::app) << vel::ModuleFileName(reinterpret_cast<const void*>(&GetSvrController))
                                          << "\n" << params.Describe() << "\n";
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) TDLLBaseSvrController* GetSvrController() {
    return new RecordingViewer;
}
