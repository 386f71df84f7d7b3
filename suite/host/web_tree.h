#pragma once
// The form as the browser draws it: one JSON object per control with its class, name, bounds
// relative to its parent, texts (UTF-8), state, font and colour, children in z-order. The
// session process writes it after every input it has processed.
#include <string>

#include "platform/ui/forms.h"

namespace velhost {

// A JSON string literal (quotes included) of UTF-8 text.
std::string JsonString(const std::string& utf8);

// The control tree of `form`; the control holding the focus carries "focus": true.
std::string FormTreeJson(vel::TCustomForm& form);

}  // namespace velhost
