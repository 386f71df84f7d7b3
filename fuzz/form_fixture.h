#pragma once
// One condition form for the form-level fuzz targets, made once per process: the report's
// own form with its edit, two selection panels and check box, no server behind it.
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/programs/frm_qmlk07.h"
#include "platform/ui/application.h"
#include "platform/ui/presenter.h"

namespace velfuzz {

inline vel::TfrmQMLK07& ConditionForm() {
    static vel::TfrmQMLK07* form = [] {
        // No registry store: nothing from this machine's installation leaks into a run.
        ::setenv("VEL_REGISTRY", "/nonexistent/registry.ini", 1);
        static vel::ScriptedPresenter presenter;
        vel::SetPresenter(&presenter);
        auto* f = vel::CreateForm<vel::TfrmQMLK07>(nullptr);
        f->SetDateFields("sp03");
        return f;
    }();
    return *form;
}

// The properties every scheme of the form names.
inline const std::string kSchemeProperties = "ed01.text;sp02.style;sp03.style;chk04.checked;";

// Splits at `sep`.
inline std::vector<std::string> SplitAt(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(sep, start);
        out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

inline void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace velfuzz
