// A viewer whose run fails with the platform's exception and whose error text is empty.
#include "module/include/dll_svr_controller.h"
#include "platform/core/exception.h"

namespace {

class ThrowingViewer : public TDLLBaseSvrController {
public:
    void GetErrorText(std::u16string& text) override { text.clear(); }
    void Execute(const vel::Variant&) override { throw vel::Exception("The report J7-1 has no rows to show"); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) TDLLBaseSvrController* GetSvrController() {
    return new ThrowingViewer;
}
