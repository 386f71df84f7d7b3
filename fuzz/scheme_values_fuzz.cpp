// A scheme's values text (and its property list) as the server hands them back, on the real
// condition form: opening either works or reports failure, and the values the form then
// saves open again to the same values.
#include <cstdint>
#include <string>

#include "fuzz/form_fixture.h"

using namespace vel;
using velfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TfrmQMLK07& form = velfuzz::ConditionForm();
    std::string text(reinterpret_cast<const char*>(data), size);
    // "properties RS values" names its own properties; a plain text is values for the form's.
    std::string properties = velfuzz::kSchemeProperties, values = text;
    size_t rs = text.find('\x1e');
    if (rs != std::string::npos) {
        properties = text.substr(0, rs);
        values = text.substr(rs + 1);
    }
    (void)form.LoadScheme(properties, values);
    std::string saved = form.BuildSchemeValues(velfuzz::kSchemeProperties);
    Check(form.LoadScheme(velfuzz::kSchemeProperties, saved));
    Check(form.BuildSchemeValues(velfuzz::kSchemeProperties) == saved);
    Application().ProcessMessages();
    return 0;
}
